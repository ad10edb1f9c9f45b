// What the full player does besides building, because it pays: in Journey's
// End, a long winter town on the railway with few workers, who come cheap,
// it trades with the trains, buys workers, unique upgrades and features,
// and keeps the top rank. The casual player, who looks in only now and then,
// does none of the weighing: it buys no workers and starts no features.
// Neither gives a command the play screen does not offer. The report's row
// of each stage tells the paydays seen while that stage ran: a stage that
// asks for money and sees fewer than two was met by the first day's income.

#include "game/config/LevelConfiguration.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <string>

TEST(AutoPlayPays, TheFullPlayerTradesHiresUpgradesAndStartsFeaturesWhereTheyPay) {
    const std::string source = BM_SOURCE_DIR;
    for (AutoPlayStyle style : {AutoPlayStyle::Full, AutoPlayStyle::Casual}) {
        const bool full = style == AutoPlayStyle::Full;
        SCOPED_TRACE(full ? "full" : "casual");
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel("assets/levels/level47", 47));
        AutoPlayer player(world);
        player.setStyle(style);
        player.setStopBelowTop(!full);
        const AutoPlayResult result = player.play(60 * 60 * 1000);
        EXPECT_EQ(result.unoffered, 0) << "commands the play screen did not offer";
        EXPECT_EQ(result.hurried, 0) << "commands taken while the hands were busy, or two at one look";
        if (full) {
            ASSERT_TRUE(result.finished) << result.stuck;
            EXPECT_EQ(result.rank, 2);
            EXPECT_GT(result.trades, 0);
            EXPECT_GT(result.hires, 0);
            EXPECT_GT(result.upgrades, 0);
            EXPECT_GT(result.features, 0);
            // The day's end pays: as many paydays as whole days the stage
            // lasted, or one more.
            const int day = int(world.getLevelConfiguration()->DayLength);
            ASSERT_GT(day, 0);
            ASSERT_EQ(result.groupPaydays.size(), result.groupTimeUsed.size());
            for (size_t g = 0; g < result.groupPaydays.size(); ++g) {
                SCOPED_TRACE("stage " + std::to_string(g + 1) + " of " + std::to_string(result.groupTimeUsed[g]) +
                             " s");
                EXPECT_GE(result.groupPaydays[g], result.groupTimeUsed[g] / day);
                EXPECT_LE(result.groupPaydays[g], result.groupTimeUsed[g] / day + 1);
            }
        } else {
            EXPECT_EQ(result.hires, 0);
            EXPECT_EQ(result.features, 0);
        }
    }
}
