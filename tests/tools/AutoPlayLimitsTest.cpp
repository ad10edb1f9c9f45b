// The automatic player over levels made to break it: money at the bottom of
// the int range plays on without a sum wrapping round, stages whose clock is
// as long as a file can make it do not keep the player for weeks of game
// time, and a thousand of them add up to no more than an int holds.

#include "game/config/LevelConfiguration.h"
#include "tests/support/TestSupport.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(AutoPlayLimits, MoneyAtTheBottomOfItsRangePlaysOnWithoutWrappingRound) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(copyLevelOne(dir, "<Money Value=\"50000\" />", "<Money Value=\"-2147483648\" />"));
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(std::string(BM_SOURCE_DIR) + "/assets", dir.path().string(), 1));
    ASSERT_TRUE(world.loadLevel("levels/altered1", 1));
    AutoPlayer player(world);
    const AutoPlayResult result = player.play(60 * 1000);
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(result.played, 60);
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
// left, with a thousand stages more and every stage as long as a file can
// make it: the time left stops at the largest int.
TEST(AutoPlayLimits, AThousandStagesAtTheLongestAddUpWithoutWrappingRound) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(copyLevel(dir, 47, [](std::string& rules) {
        const std::string longest = std::to_string(LevelConfiguration::MaxGroupSecondsFromFile);
        std::string more;
        for (int i = 0; i < 1000; ++i)
            more += "<ObjectivesGroup Time=\"" + longest +
                    "\"><Objective Type=\"Income\" Value=\"999999\" />"
                    "</ObjectivesGroup>";
        rules = std::regex_replace(rules, std::regex("ObjectivesGroup Time=\"[0-9]+\""),
                                   "ObjectivesGroup Time=\"" + longest + "\"");
        const size_t end = rules.find("</Objectives>");
        ASSERT_NE(end, std::string::npos);
        rules.insert(end, more);
    }));
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(std::string(BM_SOURCE_DIR) + "/assets", dir.path().string(), 1));
    ASSERT_TRUE(world.loadLevel("levels/altered47", 47));
    AutoPlayer player(world);
    const AutoPlayResult result = player.play(60 * 1000);
    EXPECT_EQ(result.played, 60);
    EXPECT_GT(result.hires, 0) << "the time left was weighed";
}
