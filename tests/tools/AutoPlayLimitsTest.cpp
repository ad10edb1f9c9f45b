// The automatic player over levels made to break it: money at the bottom of
// the int range plays on without a sum wrapping round, and stages whose clock
// is as long as a file can make it do not keep the player for weeks of game
// time.

#include "game/config/LevelConfiguration.h"
#include "tests/support/TestSupport.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The game's level 1, copied into `dir`/levels/altered1 (a name the game's
// assets do not hold) with `from` in its rules replaced by `to`.
void copyLevelOne(const TempDir& dir, const std::string& from, const std::string& to) {
    const fs::path source = fs::path(BM_SOURCE_DIR) / "assets/levels/level1";
    const fs::path target = dir.path() / "levels/altered1";
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(source / "LevelConfiguration.xml", std::ios::binary);
    std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = rules.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    rules.replace(at, from.size(), to);
    std::ofstream(target / "LevelConfiguration.xml", std::ios::binary) << rules;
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
