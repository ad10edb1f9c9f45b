// The automatic player's report of a level: a row for every group, each with
// the time the group really took. In the fixture level the second group's
// money goal is met by a letter collected between two steps of the clock,
// and the groups run one after another, so their rows add up to the time
// played.

#include "game/config/LevelConfiguration.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

TEST(AutoPlayReport, EveryGroupHasARowOfTheTimeItTook) {
    const std::string source = BM_SOURCE_DIR;
    for (AutoPlayStyle style : {AutoPlayStyle::Full, AutoPlayStyle::Casual}) {
        SCOPED_TRACE(style == AutoPlayStyle::Full ? "full" : "casual");
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel("tests/game/world/data/level1", 1));
        AutoPlayer player(world);
        player.setStyle(style);
        const AutoPlayResult result = player.play(20 * 60 * 1000);
        ASSERT_TRUE(result.finished) << result.stuck;
        EXPECT_EQ(result.groups, int(world.getLevelConfiguration()->getGroupCount()));
        EXPECT_EQ(result.groupsDone, result.groups);
        ASSERT_EQ(result.groupTimeUsed.size(), size_t(result.groups));
        ASSERT_EQ(result.groupTimeLeft.size(), size_t(result.groups));
        // Whole seconds each: a second lost to rounding per group at most,
        // and the wait of a new group's clock for the player's first click
        // (the casual player looks every five seconds).
        const int used = std::accumulate(result.groupTimeUsed.begin(), result.groupTimeUsed.end(), 0);
        const int slack = style == AutoPlayStyle::Full ? 1 : 6;
        EXPECT_LE(used, result.played);
        EXPECT_GE(used, result.played - slack * result.groups);
        for (int g = 0; g < result.groups; ++g)
            EXPECT_EQ(result.groupTimeLeft[size_t(g)] + result.groupTimeUsed[size_t(g)],
                      world.getLevelConfiguration()->getGroup(uint32_t(g))->Time)
                << "group " << g + 1;
        EXPECT_EQ(result.rank, 2);
    }
}
