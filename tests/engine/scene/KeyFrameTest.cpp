/*
 * Tests KeyFrame animators read from XML. A key list gives each key a segment length t, an easing
 * i, an optional jump g and one value per listed property. loadKey reads one element into a fresh
 * KeyFrame. KeyFixture puts that key in a state of a RecordingNode inside a TestScene, so applying
 * and scheduling move the node and the key's reports land in the node's event log. Tests advance
 * the scene scheduler in fixed steps and check positions, visibility switches, looping, time
 * shift, load checks, saving and cloning.
 */
#include "engine/scene/KeyFrame.h"

#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CEventKeyFinished.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "tests/engine/scene/NodeTestSupport.h"
#include "tests/engine/scene/PropertyTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

CRefHandle<KeyFrame> loadKey(const std::string& xml) {
    CRefHandle<KeyFrame> key(new KeyFrame());
    // The reader starts on the animator element itself, and the tag name passed must match that
    // element's name.
    CRefHandle<CXmlStreamReader> reader = readerAtFirstElement(xml);
    key->load(reader.get(), nullptr, CStringW(u"Animator"));
    return key;
}

// Keys over Position (x only) and Visible.
std::string positionKeys(const std::string& attributes, const std::string& keys) {
    // Property order fixes the numbering: Value0 drives Position and Value1 drives Visible.
    return "<Animator Type=\"KeyFrame\"" + attributes +
           "><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" /><bool Name=\"Visible\" Value=\"true\" />"
           "</Properties>" +
           keys + "</Animator>";
}

// A key driving a node inside a scene, held by a state of the node so that
// its reports reach the node's event log.
struct KeyFixture {
    explicit KeyFixture(const CRefHandle<KeyFrame>& animation) : key(animation) {
        scene->setSceneManager(nullptr, scene.get());
        scene->addChild(node.get());
        // The key reaches the node only through this state, which is how getTarget later returns
        // the node.
        state->addKey(key.get());
        EXPECT_TRUE(node->addState(state.get()));
    }
    void start() {
        // Applies time 0, then schedules the key; start's result is dropped because tests check
        // scheduling through getScheduler.
        key->apply(0, true);
        static_cast<void>(key->start(scene->scheduler.get()));
    }
    [[nodiscard]] float x() const { return node->getPosition().x; }
    // Advances the scheduler steps times, by elapsed milliseconds each time.
    void run(uint32_t elapsed, int steps = 1) { runScheduler(scene->scheduler.get(), elapsed, steps); }
    [[nodiscard]] std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const std::string& line : node->events)
            if (line.rfind("74", 0) == 0)
                out.push_back(line);
        return out;
    }

    CRefHandle<KeyFrame> key;
    CRefHandle<TestScene> scene{new TestScene()};
    CRefHandle<RecordingNode> node{new RecordingNode("node")};
    CRefHandle<CNodeState> state{new CNodeState(CName("Run"))};
};

// The key runs 0 to 100 over 1000 ms, then to 300 over another 1000 ms, where Visible turns false:
// 2000 ms in all.
const char* const kThreeKeys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" Value1=\"true\" />"
                               "<KeyFrame t=\"1000\" i=\"0\" Value0=\"100;0;0\" Value1=\"true\" />"
                               "<KeyFrame t=\"1000\" i=\"0\" Value0=\"300;0;0\" Value1=\"false\" />";

} // namespace

TEST(KeyFrame, InterpolatesSegmentsAndReportsAtTheEnd) {
    KeyFixture f(loadKey(positionKeys("", kThreeKeys)));
    EXPECT_EQ(f.key->getDuration(), 2000);
    f.start();
    EXPECT_FLOAT_EQ(f.x(), 0.0f);
    f.run(500);
    // At 500 ms the key is halfway through the first segment: 0 + 0.5 × 100 = 50.
    EXPECT_FLOAT_EQ(f.x(), 50.0f);
    EXPECT_FLOAT_EQ(f.key->getTime(), 500.0f);
    f.run(1000);
    // At 1500 ms the key is halfway through the second segment: 100 + 0.5 × 200 = 200.
    EXPECT_FLOAT_EQ(f.x(), 200.0f);
    EXPECT_TRUE(f.node->isVisible()) << "a bool switches only at the end of its segment";
    EXPECT_THAT(f.reports(), IsEmpty());
    f.run(500);
    EXPECT_FLOAT_EQ(f.x(), 300.0f);
    EXPECT_FALSE(f.node->isVisible());
    EXPECT_THAT(f.reports(), ElementsAre("74:end"));
    // After the end the key is unscheduled, so another run adds no report.
    EXPECT_EQ(f.key->getScheduler(), nullptr);
    f.run(500);
    EXPECT_EQ(f.reports().size(), 1u);
}

TEST(KeyFrame, BackwardJumpLoopsAndReportsOnce) {
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                             "<KeyFrame t=\"1000\" i=\"0\" Value0=\"100;0;0\" />"
                             "<KeyFrame t=\"1000\" i=\"0\" g=\"0\" Value0=\"300;0;0\" />";
    KeyFixture f(loadKey(positionKeys("", keys)));
    f.start();
    f.run(1900);
    // At 1900 ms the key is 900 of 1000 ms into the second segment: 100 + 0.9 × 200 = 280.
    EXPECT_FLOAT_EQ(f.x(), 280.0f);
    f.run(200);
    EXPECT_THAT(f.reports(), ElementsAre("74:looped"));
    // At 2100 ms the key is 100 ms past the end; g=0 jumps back, landing 100 ms into the first
    // segment: 10.
    EXPECT_FLOAT_EQ(f.x(), 10.0f) << "100 ms into the first segment again";
    EXPECT_EQ(f.key->getScheduler(), f.scene->scheduler.get());
    // Forty more steps loop many more times, yet the looped report is made only once and the key
    // stays scheduled.
    f.run(150, 40);
    EXPECT_EQ(f.reports().size(), 1u);
    EXPECT_EQ(f.key->getScheduler(), f.scene->scheduler.get());
}

TEST(KeyFrame, HoldSegmentKeepsTheValueThenJumps) {
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                             "<KeyFrame t=\"1000\" Value0=\"100;0;0\" />"
                             "<KeyFrame t=\"1000\" i=\"0\" Value0=\"300;0;0\" />";
    KeyFixture f(loadKey(positionKeys(" Period=\"1\"", keys)));
    f.start();
    f.run(999);
    // The second key has no i, so its segment holds 0 until 1000 ms and then jumps to 100.
    EXPECT_FLOAT_EQ(f.x(), 0.0f);
    f.run(1);
    // The third segment is linear, so at 1500 ms the value is 100 + 0.5 × 200 = 200.
    EXPECT_FLOAT_EQ(f.x(), 100.0f);
    f.run(500);
    EXPECT_FLOAT_EQ(f.x(), 200.0f);
}

TEST(KeyFrame, LongUpdateLandsInTheRightSegment) {
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                             "<KeyFrame t=\"100\" i=\"0\" Value0=\"10;0;0\" />"
                             "<KeyFrame t=\"100\" i=\"0\" Value0=\"20;0;0\" />"
                             "<KeyFrame t=\"100\" i=\"0\" Value0=\"30;0;0\" />"
                             "<KeyFrame t=\"100\" i=\"0\" Value0=\"40;0;0\" />";
    KeyFixture f(loadKey(positionKeys("", keys)));
    f.start();
    f.run(250);
    // With 100 ms segments, 250 ms falls in the third segment (index 2): 20 + 0.5 × 10 = 25.
    EXPECT_FLOAT_EQ(f.x(), 25.0f);
    EXPECT_EQ(f.key->getCurrentIndex(), 2u);
    EXPECT_FLOAT_EQ(f.key->getTime(), 250.0f);
}

TEST(KeyFrame, KeyTimeChangedMidSegmentTakesEffectAtTheNextTick) {
    // 250 ms into a 1000 ms segment from 0 to 100, the segment's length
    // changes; 50 ms later the position follows the new length.
    struct Case {
        int32_t length;
        float x;
        bool ended;
    };
    // At 300 ms a 500 ms segment gives 0.6 × 100 = 60 and a 2000 ms one gives 15; 200 ms has
    // already passed, so the key ends at 100.
    const Case cases[] = {{500, 60.0f, false}, {2000, 15.0f, false}, {200, 100.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        KeyFixture f(loadKey(positionKeys("", "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                                              "<KeyFrame t=\"1000\" i=\"0\" Value0=\"100;0;0\" />")));
        f.start();
        f.run(250);
        EXPECT_FLOAT_EQ(f.x(), 25.0f);
        f.key->setKeyTime(1, c.length);
        f.run(50);
        EXPECT_FLOAT_EQ(f.x(), c.x);
        EXPECT_EQ(f.key->getScheduler() == nullptr, c.ended);
    }
}

TEST(KeyFrame, EasedSegmentFollowsItsCurve) {
    // Curve 1 (quadratic in) at a quarter of the way: a sixteenth of the change.
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                             "<KeyFrame t=\"400\" i=\"1\" Value0=\"160;0;0\" />";
    KeyFixture f(loadKey(positionKeys("", keys)));
    f.start();
    f.run(100);
    // 100 of 400 ms is a quarter; squared that is 1/16, and 160 / 16 = 10.
    EXPECT_FLOAT_EQ(f.x(), 10.0f);
}

TEST(KeyFrame, TimeShiftStartsPartWayOrAtARandomTime) {
    KeyFixture shifted(loadKey(positionKeys(" TimeShift=\"500\"", kThreeKeys)));
    shifted.start();
    // Starting 500 ms in places the key halfway through the first segment: 50.
    EXPECT_FLOAT_EQ(shifted.x(), 50.0f);
    shifted.key->apply(1500, true);
    EXPECT_FLOAT_EQ(shifted.x(), 200.0f) << "an explicit time is taken as it is";

    // TimeShift -1 makes each apply(0, false) pick a start in whole milliseconds from 1 to 2000.
    // Over 200 tries, more than 100 distinct starts are expected.
    KeyFixture randomised(loadKey(positionKeys(" TimeShift=\"-1\"", kThreeKeys)));
    std::set<float> starts;
    for (int i = 0; i < 200; ++i) {
        randomised.key->apply(0, false);
        const float start = randomised.key->getTime();
        EXPECT_GE(start, 1.0f);
        EXPECT_LE(start, 2000.0f);
        EXPECT_EQ(start, float(int(start))) << "whole milliseconds";
        starts.insert(start);
    }
    EXPECT_GT(starts.size(), 100u);
}

TEST(KeyFrame, LoadReadsTimingAndValuesAndChecksThem) {
    const std::string keys = "<KeyFrame t=\"0\" i=\"31\" Value0=\"1;2;3\" />"
                             "<KeyFrame t=\"-50\" i=\"30\" g=\"7\" Value1=\"false\" />"
                             "<KeyFrame t=\"20\" i=\"-2\" g=\"0\" Value0=\"4;5;6\" Value1=\"true\" />";
    CRefHandle<KeyFrame> key = loadKey(positionKeys(" Period=\"40\" TimeShift=\"-5\"", keys));
    EXPECT_EQ(key->getPeriod(), 40);
    EXPECT_EQ(key->getUpdateInterval(), 40u);
    EXPECT_EQ(key->getTimeShift(), -5);
    const CArray<KeyFrame::Key>& records = key->getKeys();
    ASSERT_EQ(records.size(), 3u);
    // Each bad entry is checked on its own: an unknown easing becomes -1, and a negative length
    // becomes 0.
    EXPECT_EQ(records[0].i, -1) << "easing 31 does not exist";
    EXPECT_EQ(records[1].t, 0) << "a negative length reads as 0";
    EXPECT_EQ(records[1].i, 30);
    EXPECT_EQ(records[1].g, -1) << "a jump to a missing key is dropped";
    EXPECT_EQ(records[2].i, -1);
    // A jump to an existing key, here key 0, is kept.
    EXPECT_EQ(records[2].g, 0);
    ASSERT_EQ(records[1].values.size(), 2u);
    CString text;
    records[1].values[0]->toString(text);
    // The second key lacks Value0, so it gets the zero of vector3d.
    EXPECT_EQ(text, CString("0;0;0")) << "a missing value reads as the kind's zero";
}

TEST(KeyFrame, JumpBackOverZeroTimeEnds) {
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"1;0;0\" />"
                             "<KeyFrame t=\"0\" i=\"0\" Value0=\"2;0;0\" />"
                             "<KeyFrame t=\"0\" i=\"0\" g=\"0\" Value0=\"3;0;0\" />";
    KeyFixture f(loadKey(positionKeys("", keys)));
    f.start();
    f.run(20);
    // A cycle of zero-length keys yields one looped report after 20 ms instead of spinning.
    EXPECT_THAT(f.reports(), ElementsAre("74:looped"));

    // A cycle that does take time drops whole cycles at once.
    const std::string timed = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                              "<KeyFrame t=\"1\" i=\"0\" Value0=\"10;0;0\" />"
                              "<KeyFrame t=\"1\" i=\"0\" g=\"1\" Value0=\"20;0;0\" />";
    KeyFixture fast(loadKey(positionKeys("", timed)));
    fast.start();
    fast.key->setSpeed(1e6f);
    // At speed 1e6, a 200,000 ms run is a vast amount of key time; one report and a current time
    // under 1 ms show whole cycles skipped at once.
    fast.run(200000);
    EXPECT_THAT(fast.reports(), ElementsAre("74:looped"));
    EXPECT_LT(fast.key->getCurrentTime(), 1.0f);
}

TEST(KeyFrame, SaveWritesEveryKeyAndOnlyNonDefaultTiming) {
    const std::string timingOnly = "<Animator Type=\"KeyFrame\" Name=\"Wait\">\r\n"
                                   "\t<KeyFrame t=\"0\" />\r\n"
                                   "\t<KeyFrame t=\"750\" />\r\n"
                                   "</Animator>\r\n";
    CRefHandle<KeyFrame> wait = loadKey(timingOnly);
    // The expected text carries Name="Wait", so the name is set on the key before saving.
    wait->setName(CName("Wait"));
    const std::string written =
        writtenXml([&wait](CXmlStreamWriter* writer) { wait->save(writer, CStringW(u"Animator")); });
    // Keys with only a time write just t: no Properties block and no default i, g, Period or
    // TimeShift.
    EXPECT_EQ(written, timingOnly);
    EXPECT_EQ(loadKey(written)->getDuration(), 750) << "a key that only times keeps its length";

    const std::string full = "<EndAnimator Type=\"KeyFrame\" Period=\"40\" TimeShift=\"-1\">\r\n"
                             "\t<Properties>\r\n"
                             "\t\t<vector3d Name=\"Position\" Value=\"0;0;0\" />\r\n"
                             "\t\t<bool Name=\"Visible\" Value=\"true\" />\r\n"
                             "\t</Properties>\r\n"
                             "\t<KeyFrame t=\"0\" Value0=\"1;2;3\" Value1=\"true\" />\r\n"
                             "\t<KeyFrame t=\"20\" g=\"0\" i=\"5\" Value0=\"4;5;6\" Value1=\"false\" />\r\n"
                             "</EndAnimator>\r\n";
    CRefHandle<KeyFrame> key(new KeyFrame());
    CRefHandle<CXmlStreamReader> reader = readerAtFirstElement(full);
    key->load(reader.get(), nullptr, CStringW(u"EndAnimator"));
    // The save reproduces the input exactly, attribute order included (t, g, i), and so does a
    // clone.
    EXPECT_EQ(writtenXml([&key](CXmlStreamWriter* writer) { key->save(writer, CStringW(u"EndAnimator")); }), full);
    CRefHandle<Animator> copy = key->clone();
    EXPECT_EQ(writtenXml([&copy](CXmlStreamWriter* writer) { copy->save(writer, CStringW(u"EndAnimator")); }), full);
}

TEST(KeyFrame, NamesTheTargetLacksAreSkipped) {
    const std::string xml = "<Animator Type=\"KeyFrame\"><Properties><float Name=\"Wobble\" Value=\"0\" />"
                            "<vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>"
                            "<KeyFrame t=\"0\" Value0=\"1\" Value1=\"0;0;0\" />"
                            "<KeyFrame t=\"100\" i=\"0\" Value0=\"2\" Value1=\"8;0;0\" /></Animator>";
    KeyFixture f(loadKey(xml));
    f.start();
    f.run(50);
    // Wobble has no match on the node and is skipped, but Position is still driven: 50 of 100 ms
    // from 0 to 8 gives 4.
    EXPECT_FLOAT_EQ(f.x(), 4.0f);
    EXPECT_EQ(f.key->getTarget(), f.node.get());
}

TEST(KeyFrame, TimeShiftAtTheIntegerLimitSaturatesTheReportedTime) {
    // A node that keeps the time of each report it hears.
    class TimingNode : public RecordingNode {
    public:
        TimingNode() : RecordingNode("node") {}
        bool handleEvent(CEvent* event) override {
            if (event->getType() == CEventKeyFinished::TypeId)
                times.push_back(static_cast<CEventKeyFinished*>(event)->getTime());
            return RecordingNode::handleEvent(event);
        }
        std::vector<int32_t> times;
    };
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" Value1=\"true\" />"
                             "<KeyFrame t=\"10\" i=\"0\" Value0=\"100;0;0\" Value1=\"true\" />";
    CRefHandle<KeyFrame> key = loadKey(positionKeys(" TimeShift=\"2147483647\"", keys));
    CRefHandle<TestScene> scene(new TestScene());
    scene->setSceneManager(nullptr, scene.get());
    CRefHandle<TimingNode> node(new TimingNode());
    scene->addChild(node.get());
    CRefHandle<CNodeState> state(new CNodeState(CName("Run")));
    state->addKey(key.get());
    ASSERT_TRUE(node->addState(state.get()));

    key->apply(0, true);
    // A start at the integer limit lies past the last key, so apply places the node at the final
    // value.
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f) << "the start lies past the last key";
    ASSERT_TRUE(key->start(scene->scheduler.get()));
    runScheduler(scene->scheduler.get(), 20);
    // The reported time stops at the int32 maximum instead of wrapping.
    EXPECT_THAT(node->times, ElementsAre(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(key->getScheduler(), nullptr);
}

TEST(KeyFrame, PropertiesOfAnUnregisteredTypeAreDroppedSoASaveReadsBackTheSame) {
    const std::string xml = "<Animator Type=\"KeyFrame\"><Properties>"
                            "<vector4d Name=\"Skew\" Value=\"1;2;3;4\" />"
                            "<vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>"
                            "<KeyFrame t=\"0\" Value0=\"9;9;9;9\" Value1=\"1;2;3\" />"
                            "<KeyFrame t=\"100\" i=\"0\" Value0=\"8;8;8;8\" Value1=\"4;5;6\" /></Animator>";
    const std::string expected = "<Animator Type=\"KeyFrame\">\r\n"
                                 "\t<Properties>\r\n"
                                 "\t\t<vector3d Name=\"Position\" Value=\"0;0;0\" />\r\n"
                                 "\t</Properties>\r\n"
                                 "\t<KeyFrame t=\"0\" Value0=\"1;2;3\" />\r\n"
                                 "\t<KeyFrame t=\"100\" i=\"0\" Value0=\"4;5;6\" />\r\n"
                                 "</Animator>\r\n";
    CRefHandle<KeyFrame> key = loadKey(xml);
    // vector4d has no registered type, so Skew is dropped and Position becomes the only property.
    ASSERT_EQ(key->getProperties()->getCount(), 1);
    EXPECT_EQ(key->getProperties()->getNameAt(0), CString("Position"));
    const auto save = [](const CRefHandle<KeyFrame>& k) {
        return writtenXml([&k](CXmlStreamWriter* writer) { k->save(writer, CStringW(u"Animator")); });
    };
    const std::string first = save(key);
    // Value1 is renumbered to Value0, since values follow their property's new position.
    EXPECT_EQ(first, expected) << "each value keeps the number of its property";
    EXPECT_EQ(save(loadKey(first)), first);

    KeyFixture f(key);
    f.start();
    EXPECT_FLOAT_EQ(f.x(), 1.0f);
    f.run(50);
    // At 50 of 100 ms from 1 to 4: 1 + 0.5 × 3 = 2.5.
    EXPECT_FLOAT_EQ(f.x(), 2.5f) << "the values drive the property they belong to";
}

TEST(KeyFrame, CloneLoopsLikeItsSource) {
    const std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                             "<KeyFrame t=\"10\" i=\"0\" Value0=\"10;0;0\" />"
                             "<KeyFrame t=\"10\" i=\"0\" g=\"1\" Value0=\"20;0;0\" />";
    CRefHandle<Animator> copy = loadKey(positionKeys("", keys))->clone();
    // detach hands copy's reference to the new handle; the cast relies on clone of a KeyFrame
    // returning a KeyFrame.
    KeyFixture f(CRefHandle<KeyFrame>(static_cast<KeyFrame*>(copy.detach())));
    f.start();
    f.run(10005);
    EXPECT_THAT(f.reports(), ElementsAre("74:looped"));
    // After 10005 ms the clone has looped like its source: one report and a time still inside one
    // 10 ms segment.
    EXPECT_LT(f.key->getCurrentTime(), 10.0f);
}
