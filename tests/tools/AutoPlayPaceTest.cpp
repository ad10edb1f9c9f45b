// The automatic player at a person's pace: it looks at the town at most once
// a second, and what it decides at a look its hands then do, one thing at a
// time: the time to find the place, then a click after click, and the
// command (or the letter) is given at its last click. A play in which it
// tried a command with its hands busy, or one the play screen did not
// offer, fails. The commands are watched from outside the player as they are
// given, each with the look that chose it, on the game's clock.

#include "engine/core/CName.h"
#include "engine/core/CVector3d.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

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

// A command as the test saw it given (its place may be gone by the play's
// end: a pile taken).
struct Given {
    AutoPlayLanding landing;
    std::string what;
};

// A person's hands on the play screen, command by command: the click on the
// place (which opens its page), then the page's buttons and list entries.
int clicksOfAHand(const AutoPlayLanding& landing) {
    if (landing.letter)
        return 1;
    switch (landing.command.kind) {
    case GPlayerCommand::Build: // the group's button, the list's entry
        return 3;
    case GPlayerCommand::Feature: // the click on the building starts it
    case GPlayerCommand::Clear:
    case GPlayerCommand::Guide:
        return 1;
    default: // a button or an entry of the page
        return 2;
    }
}

} // namespace

// Level 9 brings letters, piles, trains and features: commands of every
// weight. At a person's pace each lands no sooner than the time to find its
// place and make its clicks after the look that chose it (the first command
// too, from the level's start), no look chooses two, none is chosen while the
// hands are on another, a letter is a command of one click like any, and
// the player looks at the town at most once a second. Unpaced, the player
// gives a command at any look, as it chooses it.
TEST(AutoPlayPace, EachCommandLandsAtItsLastClickAfterTheLookThatChoseIt) {
    const std::string source = BM_SOURCE_DIR;
    // The time to find the place, a click, and the least time between two
    // looks, in ms.
    const struct {
        AutoPlayPace pace;
        const char* what;
        uint64_t findMs;
        uint64_t clickMs;
        int lookMs;
    } paces[] = {{AutoPlayPace::Person, "a person", 2000, 1500, 1000},
                 {AutoPlayPace::Newcomer, "a newcomer", 3000, 2500, 1000},
                 {AutoPlayPace::Unpaced, "unpaced", 0, 0, 250}};
    for (const auto& row : paces) {
        SCOPED_TRACE(row.what);
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel("assets/levels/level9", 9));
        AutoPlayer player(world);
        player.setPace(row.pace);
        std::vector<Given> given;
        player.setCommandObserver([&](const AutoPlayLanding& landing) {
            EXPECT_EQ(landing.at, world.getElapsed()) << "told as it is given";
            given.push_back({landing, landing.letter ? "a letter" : AutoPlayer::describe(landing.command)});
        });
        const AutoPlayResult result = player.play(300 * 1000);
        EXPECT_EQ(result.hurried, 0);
        EXPECT_EQ(result.unoffered, 0);
        // The play holds what is under test: letters, and commands of one,
        // two and three clicks.
        std::set<int> weights;
        int letters = 0;
        for (const Given& one : given) {
            weights.insert(clicksOfAHand(one.landing));
            letters += one.landing.letter ? 1 : 0;
        }
        EXPECT_EQ(weights, (std::set<int>{1, 2, 3}));
        EXPECT_GT(letters, 0);
        EXPECT_EQ(letters, result.letters) << "every letter taken is told as a command of the hands";
        ASSERT_FALSE(given.empty());

        EXPECT_GE(result.leastLookGapMs, row.lookMs) << "looks come closer than a person's";
        uint64_t least = UINT64_MAX;
        for (size_t i = 0; i < given.size(); ++i) {
            const AutoPlayLanding& landing = given[i].landing;
            SCOPED_TRACE(testing::Message()
                         << given[i].what << " at " << landing.at << " ms, chosen at " << landing.lookedAt << " ms");
            const uint64_t hands = row.findMs + uint64_t(clicksOfAHand(landing)) * row.clickMs;
            EXPECT_GE(landing.at, landing.lookedAt + hands) << "sooner than its place found and its clicks made";
            if (i == 0)
                continue;
            const AutoPlayLanding& before = given[i - 1].landing;
            least = std::min(least, landing.at - before.at);
            if (row.pace == AutoPlayPace::Unpaced)
                continue;
            EXPECT_GE(landing.lookedAt, before.at) << "chosen while the hands were on the command before";
            EXPECT_NE(landing.lookedAt, before.lookedAt) << "two commands chosen at one look";
            EXPECT_GE(landing.at - before.at, hands);
        }
        if (row.pace == AutoPlayPace::Unpaced) {
            EXPECT_LT(least, 1000u) << "unpaced, the player gives commands as quickly as it looks";
        } else {
            EXPECT_EQ(uint64_t(result.leastGapMs), least);
        }
    }
}

// A command the screen does not offer is never given and fails the play,
// as does one taken while the hands are busy with the last: the player's
// exit status says which. A command the screen no longer offers at its last
// click is lost there, as a click on a button greyed meanwhile, and told.
TEST(AutoPlayPace, ACommandNotOfferedTakenWithBusyHandsOrLostAtItsLastClickIsTold) {
    const std::string source = BM_SOURCE_DIR;
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    ASSERT_TRUE(world.loadLevel("tests/game/world/data/level1", 1));
    AutoPlayer player(world);
    std::vector<AutoPlayLanding> given;
    player.setCommandObserver([&](const AutoPlayLanding& landing) { given.push_back(landing); });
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
    ASSERT_FALSE(given.empty());
    EXPECT_TRUE(given[0].command.sameAs(first)) << "the command in hand is given first";
    EXPECT_EQ(given[0].at, 2000u + 3 * 1500u) << "at its last click";

    // Money gone before its last click: the build is lost there.
    AutoPlayWorld broke;
    ASSERT_TRUE(broke.open(source + "/assets", source, 1));
    ASSERT_TRUE(broke.loadLevel("tests/game/world/data/level1", 1));
    AutoPlayer loser(broke);
    const GPlayerCommand build = firstBuildOffered(broke, nullptr);
    ASSERT_NE(build.place, nullptr);
    EXPECT_TRUE(loser.give(build));
    GMajorOfficeNode* townHall = broke.getTownHall();
    townHall->addResource(CName("Money"), -townHall->getMoney());
    const AutoPlayResult lost = loser.play(2000 + 3 * 1500 + 1000);
    EXPECT_EQ(lost.lost, 1);
    EXPECT_EQ(lost.hurried, 0);
    EXPECT_EQ(nodeCast<GBuildingNode>(build.place->getPlaceNode())->getTaskKind(), GBuildingNode::TaskNone)
        << "nothing started";

    const struct {
        const char* what;
        int unoffered;
        int hurried;
        int lost;
        bool finished;
        int verdict;
    } cases[] = {
        {"a clean play", 0, 0, 0, true, 0},
        {"not finished", 0, 0, 0, false, 1},
        {"a command not offered", 1, 0, 0, true, 3},
        {"a command with busy hands", 0, 1, 0, true, 4},
        {"a command lost at its last click, as a person's may be", 0, 0, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoPlayResult play = result;
        play.unoffered = c.unoffered;
        play.hurried = c.hurried;
        play.lost = c.lost;
        play.finished = c.finished;
        EXPECT_EQ(autoPlayVerdict(play, nullptr), c.verdict);
        // The casual player's play beside counts alike.
        AutoPlayResult clean = result;
        clean.unoffered = 0;
        clean.hurried = 0;
        EXPECT_EQ(autoPlayVerdict(clean, &play), c.verdict == 1 ? 0 : c.verdict);
    }
}

// The hands alone, on a clock the test moves: a person looks at most once a
// second and only with empty hands; a look takes one task, whose clicks
// fall after the time to find its place, click by click; a second task at
// the same look, or one taken between looks, is refused and told as
// hurried. The casual player looks only every five seconds.
TEST(AutoPlayPace, TheHandsTakeOneTaskALookAndClickItThrough) {
    const struct {
        AutoPlayPace pace;
        bool casual;
        const char* what;
        uint64_t lookMs;
        uint64_t findMs;
        uint64_t clickMs;
    } paces[] = {{AutoPlayPace::Person, false, "a person", 1000, 2000, 1500},
                 {AutoPlayPace::Newcomer, false, "a newcomer", 1000, 3000, 2500},
                 {AutoPlayPace::Person, true, "a casual person", 5000, 2000, 1500}};
    for (const auto& row : paces) {
        SCOPED_TRACE(row.what);
        AutoPlayHands hands(row.pace, row.casual);
        const uint64_t start = 10000;
        ASSERT_TRUE(hands.mayLook(start));
        hands.look(start);
        EXPECT_FALSE(hands.mayLook(start + row.lookMs - 20)) << "a look sooner than the last allows";
        // A build: the place, the group's button, the entry.
        AutoPlayTask build;
        build.command.kind = GPlayerCommand::Build;
        EXPECT_TRUE(hands.take(build, clicksOf(GPlayerCommand::Build), start));
        AutoPlayTask letter;
        // Never read: the hands only tell a letter from a command by it.
        letter.letter = reinterpret_cast<BaseNode*>(&hands);
        EXPECT_FALSE(hands.take(letter, kLetterClicks, start)) << "a second task at one look";
        EXPECT_EQ(hands.hurried(), 1);
        for (uint64_t click = 1; click <= 3; ++click) {
            const uint64_t due = start + row.findMs + click * row.clickMs;
            EXPECT_FALSE(hands.clickDue(due - 20)) << "click " << click;
            ASSERT_TRUE(hands.clickDue(due)) << "click " << click;
            EXPECT_EQ(hands.clicked(), click == 3);
            EXPECT_FALSE(hands.mayLook(due)) << "a look with full hands";
        }
        const uint64_t landed = start + row.findMs + 3 * row.clickMs;
        (void)hands.end(AutoPlayHands::End::Given, landed);
        EXPECT_TRUE(hands.mayLook(landed));
        // A letter is taken with one click, chosen at a look of its own.
        EXPECT_FALSE(hands.take(letter, kLetterClicks, landed)) << "taken with no look";
        EXPECT_EQ(hands.hurried(), 2);
        hands.look(landed);
        EXPECT_TRUE(hands.take(letter, kLetterClicks, landed));
        EXPECT_FALSE(hands.clickDue(landed + row.findMs + row.clickMs - 20));
        ASSERT_TRUE(hands.clickDue(landed + row.findMs + row.clickMs));
        EXPECT_TRUE(hands.clicked());
        (void)hands.end(AutoPlayHands::End::Given, landed + row.findMs + row.clickMs);
        EXPECT_EQ(uint64_t(hands.leastGapMs()), row.findMs + row.clickMs);
        EXPECT_EQ(uint64_t(hands.leastLookGapMs()), row.findMs + 3 * row.clickMs);
    }
    // Unpaced: no hands to wait for, four looks a second.
    AutoPlayHands unpaced(AutoPlayPace::Unpaced, false);
    unpaced.look(0);
    EXPECT_FALSE(unpaced.mayLook(240));
    EXPECT_TRUE(unpaced.mayLook(250));
}

// A press reaches a place only where the screen shows it in the open field:
// not off the screen, nor under the play screen's panels (the top bar, the
// action panel along the bottom). A place out of reach offers nothing; one
// that leaves the open field between the look that chose a command there and
// the command's last click loses it there.
TEST(AutoPlayPace, APlaceOffTheScreenOrUnderItsPanelsIsNotReached) {
    const std::string source = BM_SOURCE_DIR;
    // Where the top of the place's ground is moved on the screen, as a share
    // of its height above (negative) or below the screen's top, or from the
    // screen's bottom; and whether a press reaches it.
    const struct {
        const char* what;
        float fromTop;
        float fromBottom;
        bool reached;
    } cases[] = {
        {"in the open field", -1.0f, -1.0f, true},
        {"its top under the top bar, its bottom clear of it", 0.0f, -1.0f, true},
        {"half above the screen, the rest under the top bar", -0.4f, -1.0f, false},
        {"wholly under the action panel", -1.0f, 1.0f, false},
        {"half below the screen, the rest under the action panel", -1.0f, 0.5f, false},
    };
    for (const auto& c : cases) {
        for (bool atLastClick : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (atLastClick ? ", moved before the last click" : ""));
            AutoPlayWorld world;
            ASSERT_TRUE(world.open(source + "/assets", source, 1));
            ASSERT_TRUE(world.loadLevel("tests/game/world/data/level1", 1));
            AutoPlayer player(world);
            const GPlayerCommand build = firstBuildOffered(world, nullptr);
            ASSERT_NE(build.place, nullptr);
            auto* place = nodeCast<GBuildingNode>(build.place->getPlaceNode());
            auto move = [&] {
                if (c.fromTop < -0.5f && c.fromBottom < -0.5f)
                    return;
                GGameLevelScene* level = world.getLevel();
                level->updateAbsoluteTransformation();
                CVector3d top(0.0f, 0.0f, 0.0f);
                place->getAbsoluteTransformation().transformPoint(top);
                const float height = place->getBounds().y;
                const float wanted =
                    c.fromTop > -0.5f ? c.fromTop * height : level->getBounds().y - (1.0f - c.fromBottom) * height;
                CVector3d position = place->getPosition();
                position.y += wanted - top.y;
                place->setPosition(position);
            };
            if (!atLastClick) {
                move();
                EXPECT_EQ(player.give(build), c.reached);
                continue;
            }
            ASSERT_TRUE(player.give(build));
            move();
            const AutoPlayResult result = player.play(2000 + 3 * 1500 + 100);
            EXPECT_EQ(result.lost, c.reached ? 0 : 1);
            EXPECT_EQ(result.unoffered, 0);
        }
    }
}

// A place is reached only where the level's answer to a press names it: one
// wholly behind another (the later of the town's places stands in front)
// offers nothing, one whose middle lies behind another is pressed at a point
// of it that shows. One that goes behind another between the look that chose
// a command there and the click that would open its page loses the command at
// that click: the page does not open, and the hands are free for the next.
TEST(AutoPlayPace, APlaceBehindAnotherIsReachedOnlyWhereItShows) {
    const std::string source = BM_SOURCE_DIR;
    // How far the place stands to the right of the one in front, as a share
    // of its width, and whether a press reaches it.
    const struct {
        const char* what;
        float right;
        bool reached;
    } cases[] = {
        {"wholly behind another", 0.0f, false},
        {"its middle behind another, its right clear", 0.6f, true},
    };
    for (const auto& c : cases) {
        for (bool beforeItsPage : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (beforeItsPage ? ", moved before its page opens" : ""));
            AutoPlayWorld world;
            ASSERT_TRUE(world.open(source + "/assets", source, 1));
            ASSERT_TRUE(world.loadLevel("tests/game/world/data/level1", 1));
            GGameLevelScene* level = world.getLevel();
            AutoPlayer player(world);
            const GPlayerCommand build = firstBuildOffered(world, nullptr);
            ASSERT_NE(build.place, nullptr);
            auto* place = nodeCast<GBuildingNode>(build.place->getPlaceNode());
            // The last of the town's places after it stands in front of it.
            const CArray<GBuildingNode*>& places = level->getPlaces();
            GBuildingNode* front = nullptr;
            for (uint32_t i = places.indexOf(place) + 1; i < places.size(); ++i)
                if (places[i]->isVisible() && places[i]->isEnabled())
                    front = places[i];
            ASSERT_NE(front, nullptr);
            // The points of its ground a person would press, and whether the
            // level's answer to a press names it at any of them.
            const auto shows = [&] {
                level->updateAbsoluteTransformation();
                for (float fx : {0.25f, 0.5f, 0.75f})
                    for (float fy : {0.25f, 0.5f, 0.75f}) {
                        CVector3d point(place->getBounds().x * fx, place->getBounds().y * fy, 0.0f);
                        place->getAbsoluteTransformation().transformPoint(point);
                        if (level->findPlaceAt(int32_t(point.x), int32_t(point.y)) == place)
                            return true;
                    }
                return false;
            };
            const auto move = [&] {
                level->updateAbsoluteTransformation();
                CVector3d mine(0.0f, 0.0f, 0.0f);
                CVector3d theirs(0.0f, 0.0f, 0.0f);
                place->getAbsoluteTransformation().transformPoint(mine);
                front->getAbsoluteTransformation().transformPoint(theirs);
                CVector3d position = place->getPosition();
                position.x += theirs.x + c.right * place->getBounds().x - mine.x;
                position.y += theirs.y - mine.y;
                place->setPosition(position);
                ASSERT_EQ(shows(), c.reached) << "the town is not laid out as the case needs";
            };
            if (!beforeItsPage) {
                ASSERT_NO_FATAL_FAILURE(move());
                EXPECT_EQ(player.give(build), c.reached);
                EXPECT_EQ(player.play(1000).unoffered, c.reached ? 0 : 1);
                continue;
            }
            ASSERT_TRUE(player.give(build));
            ASSERT_NO_FATAL_FAILURE(move());
            // Just past the click on its place, well before its last.
            const AutoPlayResult result = player.play(2000 + 1500 + 100);
            EXPECT_EQ(result.lost, c.reached ? 0 : 1) << "lost at the click that would open its page";
            EXPECT_EQ(level->getFocusedBuilding() == place, c.reached) << "its page";
            EXPECT_EQ(result.unoffered, 0);
            EXPECT_EQ(result.hurried, 0);
        }
    }
}
