// Several levels played one after another in one process, as the automatic
// player plays the levels it is given and as a player plays level after
// level: each level, and each world done with, leaves nothing behind. A
// world's scene manager once kept itself, its engine and its level alive
// with an event for itself still queued at the level's end; the leak
// checker of the sanitized build reports such a world at the exit.

#include "tools/autoplay/AutoPlayWorld.h"

#include "game/world/GGameLevelScene.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlayedLevel {
    const char* folder;
    int number;
};

constexpr PlayedLevel kLevels[] = {{"tests/game/world/data/level1", 1}, {"assets/levels/level1", 1}};

} // namespace

TEST(AutoPlayWorld, LevelsPlayedToTheirEndOneAfterAnotherLeaveNothingBehind) {
    const std::string source = BM_SOURCE_DIR;
    // A world a level, as the automatic player makes them.
    for (const PlayedLevel& level : kLevels) {
        SCOPED_TRACE(level.folder);
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel(level.folder, level.number));
        AutoPlayer player(world);
        EXPECT_TRUE(player.play(20 * 60 * 1000).finished);
    }

    // One world, level after level: the level left is let go.
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    CRefHandle<GGameLevelScene> first;
    for (const PlayedLevel& level : kLevels) {
        SCOPED_TRACE(level.folder);
        ASSERT_TRUE(world.loadLevel(level.folder, level.number));
        if (!first)
            first = CRefHandle<GGameLevelScene>::share(world.getLevel());
        AutoPlayer player(world);
        EXPECT_TRUE(player.play(20 * 60 * 1000).finished);
    }
    ASSERT_NE(world.getLevel(), first.get());
    EXPECT_EQ(first->referenceCount(), 1) << "the first level is held only here";
}
