// The automatic player over levels made to break it: money at the bottom of
// the int range plays on without a sum wrapping round, stages whose clock is
// as long as a file can make it do not keep the player for weeks of game
// time, and a thousand of them add up to no more than an int holds. Where a
// wrap would only change the player's mind, the test compares what the
// player does, step by step, with a play where no sum comes near the edge.

#include "engine/core/CName.h"
#include "game/config/LevelConfiguration.h"
#include "game/world/GMajorOfficeNode.h"
#include "tests/support/TestSupport.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// The game's level `number`, copied into `dir`/levels/altered<number> (a
// name the game's assets do not hold) with its rules changed by `edit`.
void copyLevel(const TempDir& dir, int number, const std::function<void(std::string&)>& edit) {
    const fs::path source = fs::path(BM_SOURCE_DIR) / ("assets/levels/level" + std::to_string(number));
    const fs::path target = dir.path() / ("levels/altered" + std::to_string(number));
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(source / "LevelConfiguration.xml", std::ios::binary);
    std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    edit(rules);
    std::ofstream(target / "LevelConfiguration.xml", std::ios::binary) << rules;
}

// Level 1 with `from` in its rules replaced by `to`.
void copyLevelOne(const TempDir& dir, const std::string& from, const std::string& to) {
    copyLevel(dir, 1, [&](std::string& rules) {
        const size_t at = rules.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        rules.replace(at, from.size(), to);
    });
}

// What the player does while it plays on to `untilMs` of game time: its
// trace (each action, each change of what it waits for) and what it was
// stuck on at the end.
std::string tracedPlay(AutoPlayer& player, uint64_t untilMs) {
    player.setTrace(true);
    testing::internal::CaptureStdout();
    const AutoPlayResult result = player.play(untilMs);
    std::string trace = testing::internal::GetCapturedStdout();
    player.setTrace(false);
    return trace + "stuck on " + result.stuck + "\n";
}

} // namespace

// The money of a town at the bottom of the int range (the rules keep a
// level from starting there; the test takes the money away in play) leaves
// the player as hopeless as any deep debt does. What it has to spare after
// a building's cost must stop at the bottom too: wrapped round, it is a
// fortune the player would try to hire workers with.
TEST(AutoPlayLimits, MoneyAtTheBottomOfItsRangePlaysOnWithoutWrappingRound) {
    // Moments when workers are out at work and the player weighs buying more.
    const struct {
        int level;
        int brokeAtSeconds;
    } moments[] = {{47, 20}, {20, 30}};
    for (const auto& moment : moments) {
        SCOPED_TRACE("level " + std::to_string(moment.level) + " at " + std::to_string(moment.brokeAtSeconds) + " s");
        std::string traces[2];
        const int debts[] = {-1000000000, INT_MIN};
        for (int i = 0; i < 2; ++i) {
            AutoPlayWorld world;
            ASSERT_TRUE(world.open(std::string(BM_SOURCE_DIR) + "/assets", BM_SOURCE_DIR, 1));
            ASSERT_TRUE(world.loadLevel("assets/levels/level" + std::to_string(moment.level), moment.level));
            AutoPlayer player(world);
            (void)player.play(uint64_t(moment.brokeAtSeconds) * 1000);
            GMajorOfficeNode* townHall = world.getTownHall();
            townHall->addResource(CName("Money"), -townHall->getMoney());
            townHall->addResource(CName("Money"), debts[i]);
            // The trace tells the town's money, which differs by the debt.
            traces[i] = std::regex_replace(tracedPlay(player, uint64_t(moment.brokeAtSeconds + 60) * 1000),
                                           std::regex("money -?[0-9]+"), "money");
            EXPECT_LT(townHall->getMoney(), debts[0] / 2) << "a minute's income pays no debt this deep";
        }
        EXPECT_EQ(traces[1], traces[0]);
    }
}

TEST(AutoPlayLimits, APlayLastsTwiceTheStagesTimeBetweenTenMinutesAndTwoHours) {
    const struct {
        const char* what;
        const char* time;
        uint64_t limitMs;
    } cases[] = {
        {"short stages", "60", 600000},
        {"stages of an hour", "1800", 2 * (1800 + 130) * 1000},
        {"a stage as long as a file can make it", "2147483", 2 * 60 * 60 * 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(
            copyLevelOne(dir, "<ObjectivesGroup Time=\"60\"", std::string("<ObjectivesGroup Time=\"") + c.time + "\""));
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(std::string(BM_SOURCE_DIR) + "/assets", dir.path().string(), 1));
        ASSERT_TRUE(world.loadLevel("levels/altered1", 1));
        EXPECT_EQ(world.playLimitMs(), c.limitMs);
    }
}

// Level 47, where the player soon weighs buying workers against the time
// left, with every stage as long as a file can make it: a thousand stages
// more leave the time left at the largest int, and the player plays as with
// the four. Stages of a minute show that the time left is weighed at all.
TEST(AutoPlayLimits, AThousandStagesAtTheLongestAddUpWithoutWrappingRound) {
    const auto play = [](const std::string& stageTime, int moreStages) {
        TempDir dir;
        std::string trace;
        copyLevel(dir, 47, [&](std::string& rules) {
            rules = std::regex_replace(rules, std::regex("ObjectivesGroup Time=\"[0-9]+\""),
                                       "ObjectivesGroup Time=\"" + stageTime + "\"");
            std::string more;
            for (int i = 0; i < moreStages; ++i)
                more += "<ObjectivesGroup Time=\"" + stageTime +
                        "\"><Objective Type=\"Income\" Value=\"999999\" />"
                        "</ObjectivesGroup>";
            const size_t end = rules.find("</Objectives>");
            ASSERT_NE(end, std::string::npos);
            rules.insert(end, more);
        });
        AutoPlayWorld world;
        EXPECT_TRUE(world.open(std::string(BM_SOURCE_DIR) + "/assets", dir.path().string(), 1));
        if (!world.loadLevel("levels/altered47", 47)) {
            ADD_FAILURE() << "the level did not load";
            return trace;
        }
        AutoPlayer player(world);
        return tracedPlay(player, 60 * 1000);
    };
    const std::string longest = std::to_string(LevelConfiguration::MaxGroupSecondsFromFile);
    const std::string four = play(longest, 0);
    EXPECT_EQ(play(longest, 1000), four);
    EXPECT_NE(play("60", 0), four) << "a play of short stages goes the same way: the time left was never weighed";
}
