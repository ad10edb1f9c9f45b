// The automatic player at a person's pace: it gives no command sooner than a
// person's hands could, and a play in which it tried one, or tried a command
// the play screen did not offer, fails. The commands are watched from
// outside the player, as the screen would list them, on the game's clock.

#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct GivenCommand {
    uint64_t at = 0;
    GPlayerCommand::Kind kind = GPlayerCommand::Build;
};

// The first command the screen offers and the town hall would give at an
// empty place of the level, other than `besides`' place.
GPlayerCommand firstBuildOffered(AutoPlayWorld& world, const IPlayBuilding* besides) {
    for (GBuildingNode* place : world.getLevel()->getPlaces()) {
        if (place == besides || !place->isVisible() || !place->isReachable())
            continue;
        CArray<GPlayerCommand> listed;
        world.getTownHall()->listCommandsAt(place, listed);
        for (const GPlayerCommand& command : listed)
            if (command.kind == GPlayerCommand::Build && command.refusal == GRefusal::None)
                return command;
    }
    return GPlayerCommand();
}

// A person's hands, command by command: the clicks each kind takes (the
// place, then the page's or the list's buttons).
int clicksOfAHand(GPlayerCommand::Kind kind) {
    switch (kind) {
    case GPlayerCommand::Build:
    case GPlayerCommand::UniqueUpgrade:
        return 3;
    case GPlayerCommand::Feature:
    case GPlayerCommand::Clear:
    case GPlayerCommand::Guide:
        return 1;
    default:
        return 2;
    }
}

} // namespace

// Level 9 brings letters, piles, trains and features: commands of every
// weight. At a person's pace each command keeps the hands busy for the time
// to find the next place and its own clicks; unpaced, the player gives a
// command at any look.
TEST(AutoPlayPace, EachCommandWaitsForTheHandsOfTheOneBefore) {
    const std::string source = BM_SOURCE_DIR;
    // The time to find the place and the time a click takes, in ms.
    const struct {
        AutoPlayPace pace;
        const char* what;
        uint64_t findMs;
        uint64_t clickMs;
    } paces[] = {{AutoPlayPace::Person, "a person", 2000, 1500},
                 {AutoPlayPace::Newcomer, "a newcomer", 3000, 2500},
                 {AutoPlayPace::Unpaced, "unpaced", 0, 0}};
    for (const auto& row : paces) {
        SCOPED_TRACE(row.what);
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel("assets/levels/level9", 9));
        AutoPlayer player(world);
        player.setPace(row.pace);
        std::vector<GivenCommand> given;
        player.setCommandObserver([&](const GPlayerCommand& command) {
            given.push_back({world.getElapsed(), command.kind});
        });
        const AutoPlayResult result = player.play(300 * 1000);
        ASSERT_GT(given.size(), 20u);
        uint64_t least = UINT64_MAX;
        for (size_t i = 1; i < given.size(); ++i) {
            const uint64_t gap = given[i].at - given[i - 1].at;
            least = std::min(least, gap);
            EXPECT_GE(gap, row.findMs + uint64_t(clicksOfAHand(given[i - 1].kind)) * row.clickMs)
                << "command " << i << " at " << given[i].at << " ms";
        }
        EXPECT_EQ(result.hurried, 0);
        if (row.pace == AutoPlayPace::Unpaced) {
            EXPECT_LT(least, 1500u) << "unpaced, the player gives commands as quickly as it looks";
        } else {
            EXPECT_GE(least, 1500u) << "two commands within 1.5 s";
            EXPECT_EQ(uint64_t(result.leastGapMs), least) << "the letters fall between the commands";
        }
    }
}

// A command the screen does not offer is never given and fails the play,
// as does one given while the hands are busy with the last: the player's
// exit status says which.
TEST(AutoPlayPace, ACommandNotOfferedOrGivenWithBusyHandsFailsThePlay) {
    const std::string source = BM_SOURCE_DIR;
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    ASSERT_TRUE(world.loadLevel("tests/game/world/data/level1", 1));
    AutoPlayer player(world);
    const GPlayerCommand first = firstBuildOffered(world, nullptr);
    ASSERT_NE(first.place, nullptr);
    const GPlayerCommand second = firstBuildOffered(world, first.place);
    ASSERT_NE(second.place, nullptr);

    // Repair is offered on a broken building's page only.
    GPlayerCommand repair;
    repair.kind = GPlayerCommand::Repair;
    repair.place = first.place;
    EXPECT_FALSE(player.give(repair));
    EXPECT_TRUE(player.give(first));
    EXPECT_FALSE(player.give(second)) << "the hands are still on the first";
    const AutoPlayResult result = player.play(20 * 60 * 1000);
    ASSERT_TRUE(result.finished) << result.stuck;
    EXPECT_EQ(result.unoffered, 1);
    EXPECT_EQ(result.hurried, 1);

    const struct {
        const char* what;
        int unoffered;
        int hurried;
        bool finished;
        int verdict;
    } cases[] = {
        {"a clean play", 0, 0, true, 0},
        {"not finished", 0, 0, false, 1},
        {"a command not offered", 1, 0, true, 3},
        {"a command with busy hands", 0, 1, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoPlayResult play = result;
        play.unoffered = c.unoffered;
        play.hurried = c.hurried;
        play.finished = c.finished;
        EXPECT_EQ(autoPlayVerdict(play, nullptr), c.verdict);
        // The casual player's play beside counts alike.
        AutoPlayResult clean = result;
        clean.unoffered = 0;
        clean.hurried = 0;
        EXPECT_EQ(autoPlayVerdict(clean, &play), c.verdict == 1 ? 0 : c.verdict);
    }
}
