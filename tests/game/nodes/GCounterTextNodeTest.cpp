/*
 * Tests the counting text node, whose text moves from a start value to an end value as update adds
 * elapsed time, and is written out according to its display mode. counter() sets all four values
 * before any test turns counting on; setCounting(true) shows the start value at once, and update
 * advances the count, returning false once there is nothing left to count. The Dictionary struct
 * puts a money format and a thousands delimiter in the global dictionary for one test's scope, so
 * it must exist before the nodes whose text it affects. Further tests cover retargeting a running
 * count, scheduling through a scene clock, and reading, writing and cloning the count's
 * properties.
 */
#include "game/nodes/GCounterTextNode.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/scene/CPropertyBag.h"
#include "game/config/GNumberText.h"
#include "tests/game/nodes/GameNodesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the node's text into a std::u16string so EXPECT_EQ can compare it with u"" literals and
// print it on failure.
std::u16string shown(const GCounterTextNode& node) { return std::u16string(node.getText().view()); }

// All four values are set before counting starts, so each test begins from a fully set node.
CRefHandle<GCounterTextNode> counter(int start, int end, int time, int mode) {
    CRefHandle<GCounterTextNode> node(new GCounterTextNode(CObjectName(), nullptr, nullptr));
    node->setStartValue(start);
    node->setEndValue(end);
    node->setCountingTime(time);
    node->setValueDisplayMode(mode);
    return node;
}

// The dictionary's money format and thousands delimiter for one test, the
// delimiter taken from the dictionary as the game does at start-up.
struct Dictionary {
    // The delimiter goes in as ".", so 12000 shows as 12.000 here, while a test without this
    // struct sees 1,000.
    Dictionary() {
        CDictionary* dictionary = CEngineManagers::instance().getDictionary();
        dictionary->set("MoneyDollar", CStringW(u"$#p"));
        dictionary->set("ThousandsDelimiter", CStringW(u"."));
    }
    // The destructor clears the global dictionary so these entries do not carry into later tests.
    ~Dictionary() { CEngineManagers::instance().getDictionary()->clear(); }
};

} // namespace

TEST(GCounterTextNode, CountsToTheEndValueWithoutOvershootingIt) {
    // Steps of 37 over a count of 1000 reach the end on the 28th update, since 27 x 37 = 999 is
    // still short; the 50-step cap only stops a count that never ends.
    auto node = counter(0, 1000, 1000, GCounterTextNode::ShowNumber);
    node->setCounting(true);
    EXPECT_EQ(shown(*node), u"0") << "the start value shows at once";
    int previous = 0;
    for (int step = 0; step < 50 && node->isCounting(); ++step) {
        EXPECT_TRUE(node->update(37));
        std::string digits;
        const CString text(node->getText());
        // The default grouping puts a comma in 1,000, where std::stoi would stop, so commas are
        // removed first.
        for (char c : text.view())
            if (c != ',')
                digits += c;
        const int value = std::stoi(digits);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1000);
        previous = value;
    }
    EXPECT_FALSE(node->isCounting());
    EXPECT_FALSE(node->getStartCounting());
    EXPECT_EQ(shown(*node), u"1,000");
    EXPECT_FALSE(node->update(30)) << "the next update takes it out of the scheduler";
}

TEST(GCounterTextNode, ShowsEachModeAndCountsDownAsWell) {
    Dictionary dictionary;
    const struct {
        const char* what;
        int start, end, time, mode, elapsed;
        const char16_t* text;
    } cases[] = {
        {"half way down", 1000, 0, 1000, GCounterTextNode::ShowNumber, 500, u"500"},
        {"grouped by the dictionary", 0, 20000, 1000, GCounterTextNode::ShowNumber, 600, u"12.000"},
        {"money", 0, 1500, 100, GCounterTextNode::ShowMoney, 100, u"$1.500"},
        {"minutes and seconds", 0, 65000, 100, GCounterTextNode::ShowMinutesSeconds, 100, u"01:05"},
        {"truncated towards zero", 0, -10, 1000, GCounterTextNode::ShowNumber, 150, u"-1"},
        {"no time shows the end at once", 3, 7000, 0, GCounterTextNode::ShowNumber, 0, u"7.000"},
        {"negative time too", 3, 7, -5, GCounterTextNode::ShowNumber, 0, u"7"},
    };
    // Shown values follow start + (end - start) x elapsed / time: 1000 - 1000 x 500/1000 = 500,
    // 20000 x 600/1000 = 12000, and -10 x 150/1000 = -1.5 shown as -1; 65000 shows as 01:05, so
    // that value reads as milliseconds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = counter(c.start, c.end, c.time, c.mode);
        node->setCounting(true);
        // Elapsed 0 skips update, so the zero and negative time cases show the end value as soon
        // as counting is set.
        if (c.elapsed)
            (void)node->update(uint32_t(c.elapsed));
        EXPECT_EQ(shown(*node), c.text);
    }
}

TEST(GCounterTextNode, ARunningCountIsRetargetedNotRestarted) {
    auto node = counter(0, 100, 1000, GCounterTextNode::ShowNumber);
    node->setCounting(true);
    (void)node->update(500);
    EXPECT_EQ(shown(*node), u"50");
    node->setStartValue(1000);
    node->setCounting(true);
    EXPECT_EQ(node->getLifeTime(), 500) << "a second request is ignored";
    node->setStartValue(0);
    node->setEndValue(300);
    (void)node->update(250);
    // New start and end values mid-count keep the elapsed time: at 750 of 1000 ms, 0 + 300 x 0.75
    // = 225.
    EXPECT_EQ(shown(*node), u"225");
    node->setCounting(false);
    // Stopping freezes the text at its last value, and the next update reports false.
    EXPECT_FALSE(node->update(30));
    EXPECT_EQ(shown(*node), u"225");
}

TEST(GCounterTextNode, ARequestedCountKeepsTheNodeScheduledWhileItIsDrawn) {
    // SceneClock comes from the test support header; the checks below show that a node it adopts
    // has no scheduler after a draw until counting is requested.
    SceneClock clock;
    auto node = counter(0, 10, 100, GCounterTextNode::ShowNumber);
    clock.adopt(node.get());
    clock.draw();
    EXPECT_EQ(node->getScheduler(), nullptr);
    node->setCounting(true);
    clock.draw();
    EXPECT_EQ(node->getScheduler(), clock.scheduler.get());
    // Ten updates of 30 ms pass the 100 ms count, after which the node shows 10 and has left the
    // scheduler.
    for (int i = 0; i < 10; ++i)
        clock.scheduler->update(30);
    EXPECT_EQ(shown(*node), u"10");
    EXPECT_EQ(node->getScheduler(), nullptr);
}

TEST(GCounterTextNode, WritesWhatDiffersAndReadsTheRequestWithoutStartingIt) {
    auto node = counter(5, 100, 1000, GCounterTextNode::ShowMoney);
    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    // Start 5 and mode ShowMoney are written but end 100 and time 1000 are not; ShowMoney is
    // stored as 1.
    node->writeProperties(*bag);
    EXPECT_EQ(bag->getInt("StartValue"), 5);
    EXPECT_LT(bag->indexOf("EndValue"), 0);
    EXPECT_LT(bag->indexOf("CountingTime"), 0);
    EXPECT_EQ(bag->getInt("ValueDisplayMode"), 1);
    EXPECT_LT(bag->indexOf("StartCounting"), 0);

    bag->setBool("StartCounting", true);
    bag->setInt("LifeTime", 40);
    // EndValue stored as a string tests a value of the wrong type.
    bag->setString("EndValue", CString("many"));
    auto read = counter(0, 100, 1000, 0);
    // StartValue 5 and mode 1 come from the earlier write, so the clone below checks those as
    // well.
    read->readProperties(*bag);
    EXPECT_TRUE(read->getStartCounting());
    EXPECT_FALSE(read->isCounting()) << "read from a file, the request alone is set";
    EXPECT_EQ(read->getLifeTime(), 40);
    EXPECT_EQ(read->getEndValue(), 0) << "a value of another type reads 0";
    EXPECT_FALSE(read->update(30));

    // The clone carries the start value, mode, request and lifetime read from the bag.
    CRefHandle<BaseNode> copy(read->clone(nullptr, nullptr));
    const auto* copied = nodeCast<GCounterTextNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getStartValue(), 5);
    EXPECT_EQ(copied->getValueDisplayMode(), 1);
    EXPECT_TRUE(copied->getStartCounting());
    EXPECT_EQ(copied->getLifeTime(), 40);
}
