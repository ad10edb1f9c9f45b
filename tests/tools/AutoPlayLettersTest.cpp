// Money letters in the game's own levels: the town hall's modifier lets them
// arrive, so a level whose events send letters gets them at its houses, and
// the automatic player, collecting them as a player clicks them, is paid
// and counts each letter a click of its own took.

#include "engine/core/CArray.h"
#include "engine/core/CVector3d.h"
#include "game/config/LevelConfiguration.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "tools/autoplay/AutoPlayHands.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct LetterCase {
    const char* folder;
    int number;
    // Game time played (ms).
    uint64_t played;
    bool lettersCome;
};

// Level 9 with houses a first player put up before leaving, played on until
// the next letter waits by one of them, with no player looking.
void waitForALetter(AutoPlayWorld& world, const GLetterRecord*& record) {
    const std::string source = BM_SOURCE_DIR;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    ASSERT_TRUE(world.loadLevel("assets/levels/level9", 9));
    {
        AutoPlayer builder(world);
        (void)builder.play(150000);
    }
    const uint64_t until = world.getElapsed() + 240000;
    while (!record && world.getElapsed() < until) {
        world.step(GGameLevelScene::TickInterval);
        for (BaseNode* letter : world.getLevel()->getLetters())
            if (auto* waiting = dynamic_cast<GLetterRecord*>(letter->getUserData()))
                record = waiting;
    }
    ASSERT_NE(record, nullptr) << "no letter came";
}

} // namespace

TEST(AutoPlayLetters, LettersReachTheHousesOfALevelThatSendsThem) {
    const std::string source = BM_SOURCE_DIR;
    // Level 9 brings letters in; level 5 sends none.
    for (const LetterCase& row :
         {LetterCase{"assets/levels/level9", 9, 240000, true}, LetterCase{"assets/levels/level5", 5, 240000, false}}) {
        SCOPED_TRACE(row.folder);
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel(row.folder, row.number));
        // The town hall alone stands at the start and already lets them come.
        EXPECT_TRUE(world.getLevelConfiguration()->ModifierValues.CanReceiveMoneyLetters);
        AutoPlayer player(world);
        const AutoPlayResult result = player.play(row.played);
        if (row.lettersCome) {
            EXPECT_GT(result.letters, 0);
            EXPECT_GE(result.letterMoney, 100 * result.letters);
        } else {
            EXPECT_EQ(result.letters, 0);
        }
    }
}

// A click on a building takes the letter waiting by it, whatever else it is
// for: the click that opens a command's page (or starts a feature there)
// takes it too, and the player counts it as one it collected, with its money.
TEST(AutoPlayLetters, ALetterTakenByTheClickOfAnotherCommandIsCounted) {
    AutoPlayWorld world;
    const GLetterRecord* record = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForALetter(world, record));
    const int money = record->money;
    // A command of its building's page.
    CArray<GPlayerCommand> listed;
    world.getTownHall()->listCommandsAt(record->building, listed);
    const GPlayerCommand* paged = nullptr;
    for (const GPlayerCommand& command : listed)
        if (!paged && command.refusal == GRefusal::None && clicksOf(command.kind) > 1)
            paged = &command;
    ASSERT_NE(paged, nullptr) << "nothing to do on the page of the letter's building";
    AutoPlayer player(world);
    ASSERT_TRUE(player.give(*paged));
    // Up to just past the command's last click (the player reads the
    // stage's goals before its first look), well inside the letter's wait.
    const AutoPlayResult result = player.play(world.getElapsed() + 12000);
    EXPECT_EQ(result.letters, 1);
    EXPECT_EQ(result.letterMoney, money);
}

// A letter is taken with a press the level's answer names its house at (on
// its envelope, or on the house, whose click takes it too), as a command's
// place is reached: while its house lies off the screen no press reaches it,
// and the player leaves the letter; back in sight, the player takes it.
TEST(AutoPlayLetters, ALetterNoPressReachesIsLeft) {
    AutoPlayWorld world;
    const GLetterRecord* record = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForALetter(world, record));
    GGameLevelScene* level = world.getLevel();
    GBuildingNode* house = record->building;
    const auto waits = [&] {
        for (BaseNode* letter : level->getLetters())
            if (auto* waiting = dynamic_cast<GLetterRecord*>(letter->getUserData());
                waiting && waiting->building == house)
                return true;
        return false;
    };
    // The house and its letter below the screen's bottom edge.
    const CVector3d stood = house->getPosition();
    house->setPosition(CVector3d(stood.x, stood.y + level->getBounds().y + 200.0f, stood.z));
    {
        AutoPlayer player(world);
        bool letterTaken = false;
        player.setCommandObserver([&](const AutoPlayLanding& landing) { letterTaken = letterTaken || landing.letter; });
        const AutoPlayResult result = player.play(world.getElapsed() + 6000);
        EXPECT_FALSE(letterTaken) << "a letter no press reaches was clicked";
        EXPECT_EQ(result.letters, 0);
        EXPECT_EQ(result.unoffered, 0);
        ASSERT_TRUE(waits()) << "the letter went";
    }
    house->setPosition(stood);
    AutoPlayer player(world);
    const AutoPlayResult result = player.play(world.getElapsed() + 6000);
    EXPECT_EQ(result.letters, 1) << "the letter in sight is taken";
    EXPECT_FALSE(waits());
}
