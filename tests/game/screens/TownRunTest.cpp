// The town under the player's hand: the real game, headless on its own
// assets, plays a level for a while with the automatic player, and a letter
// comes to one of its houses.
//
// The pause stops the town: the player presses Esc and leaves the pause menu
// up for ten minutes of the game's clock. Everything of the town a player can
// lose stands as it stood: the letters and their timers, broken and dirty
// buildings, the weather, the random events' timers, the money and the
// goods, the level's clock, the work under way, the trains and the walkers.
// Resumed, it all goes on from where it stopped.
//
// A letter is never lost to a click: the player presses the house that
// carries it, and the house breaks while the button is down; the click
// still takes the letter and its money.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CArray.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CString.h"
#include "engine/core/CVector3d.h"
#include "game/app/GBaseSceneNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/GTrainNode.h"
#include "tests/game/screens/LevelRunFixture.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The level: its first stage asks for houses, a shop and a water tower,
// and letters, breakdowns, dirt, piles of wood and rain come at it.
constexpr int kLevel = 18;
// How long the player plays before pausing, and how long the pause lasts.
constexpr uint64_t kPlayedMs = 60 * 1000;
constexpr uint32_t kPausedMs = 10 * 60 * 1000;
// After resuming, the town runs this long before it is looked at again.
constexpr uint32_t kResumedMs = 3000;

std::string nameOf(const BaseNode* node) { return node ? std::string(node->getName().str().c_str()) : "-"; }
std::string nameOf(const GBuildingConfig* type) { return type ? std::string(type->Name.str().c_str()) : "-"; }

// Everything of `town` a player can lose, a line a thing.
std::string snapshotOf(const GGameLevelScene* town) {
    std::ostringstream out;
    out << "clock " << town->getLevelTime() << " ms, stage " << town->getGroupIndex() << " at "
        << town->getGroupElapsed() << " ms, day at " << town->getDayTime() << " s\n";
    out << "income " << town->getLevelIncome() << ", guests " << town->getLevelGuests() << ", happiness "
        << town->getHappiness() << "\n";
    const auto* hall = nodeCast<GMajorOfficeNode>(town->getTownHall());
    if (hall) {
        out << "town hall:";
        for (const auto& entry : hall->getResources())
            out << " " << entry.key.str().c_str() << " " << entry.value;
        out << ", workers " << hall->getAllWorkers().size() << " (" << hall->getWorkersCount() << " free), order left "
            << hall->getOrderTimeLeft() << "\n";
    }
    const GWeatherParticlesNode* weather = town->getWeatherNode();
    out << "weather " << (weather && weather->isEnabled() ? "falling" : "dry") << ", " << town->getWeatherTimeLeft()
        << " ms left\n";
    for (const BaseNode* letter : town->getLetters()) {
        const auto* record = dynamic_cast<const GLetterRecord*>(letter->getUserData());
        if (record)
            out << "letter of " << record->money << " on " << nameOf(record->building) << ", " << record->elapsed
                << " of " << record->waitingTime << " ms\n";
    }
    for (const GBuildingNode* place : town->getPlaces()) {
        out << nameOf(place) << ": " << nameOf(place->getType()) << ", damage " << place->getDamageState() << ", task "
            << place->getTaskKind() << " at " << place->getTaskProgress() << ", since built "
            << place->getTimeSinceBuildOrRepair() << ", since letter " << place->getTimeSinceIncome() << ", pile timer "
            << place->getRandomResourceTimer() << ", train in " << place->getTrainCountdown();
        if (const GActiveFeatureList* features = place->getFeatures())
            for (uint32_t i = 0; i < features->size(); ++i)
                out << ", feature " << int(features->get(i)->getState()) << " at " << features->get(i)->getProgress();
        out << "\n";
    }
    for (const GBuildingNode* location : town->getLocations())
        out << "by the road " << nameOf(location) << ": " << nameOf(location->getType()) << ", state "
            << location->getWorkState() << "\n";
    for (const GObjectNode* node : town->getTrainPool()) {
        const auto* train = nodeCast<GTrainNode>(const_cast<GObjectNode*>(node));
        if (train && train->getState() != GTrainNode::StateIdle)
            out << "train " << train->getState() << " at " << train->getPosition().x << ", stood "
                << train->getStandTimer() << " ms\n";
    }
    for (const BaseNode* walker : town->getWalkerLayer()->getChildren())
        if (walker->isVisible())
            out << "walker at " << walker->getPosition().x << ", " << walker->getPosition().y << "\n";
    const RandomEvents* events = town->getLevelConfiguration()->getRandomEvents();
    for (uint32_t i = 0; i < events->size(); ++i) {
        const GRandomEventRequest* request = events->get(i);
        out << "event " << i << (request->isRunning() ? "" : " done") << (request->isPaused() ? " paused" : "")
            << ": next in " << request->getCountdown() << " ms, ends in " << request->getEndCountdown() << " ms\n";
    }
    return out.str();
}

} // namespace

class TownRun : public frontend::LevelRun {
protected:
    [[nodiscard]] GGameLevelScene* town() const {
        GGamePlayScene* screen = playScreen();
        return screen ? nodeCast<GGameLevelScene>(screen->getLevelScene()) : nullptr;
    }

    // The game's clock moved by `ms` in the main loop's longest steps,
    // without drawing (nothing here is looked at on the screen).
    void pass(uint32_t ms) {
        for (uint32_t left = ms; left > 0; left -= std::min(left, kStrideMs)) {
            CRefHandle<CEvent> update(new CEventUpdate(std::min(left, kStrideMs)));
            (void)m_game->getEngine()->postEvent(update.get());
        }
    }
    static constexpr uint32_t kStrideMs = 200;

    // Runs the main loop until the screen `name` is on top and settled.
    bool arriveOn(const std::string& name) {
        for (uint32_t waited = 0; !(currentSceneName() == name && isSettled()); waited += kStrideMs)
            if (waited > kPatienceMs || !step(kStrideMs)) {
                ADD_FAILURE() << "waiting for " << name << ", on " << currentSceneName();
                return false;
            }
        return true;
    }

    // The game started for "Ada" and level `number` opened as the map's
    // Play opens it, the tutorial off; its objectives window taken with
    // OK. (ASSERT_NO_FATAL_FAILURE)
    void enterLevel(int number) {
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
        ASSERT_TRUE(profiles->setActiveProfile(0));
        CProfileParameters* ada = profiles->getActiveProfile();
        ada->setBool("PlayFirstComics", false);
        ada->setBool("ShowTutorialMap1", false);
        ada->setInt("MaxUnlockedLevelIndex", number - 1);
        ada->setInt("LevelIndex", number - 1);
        ada->setBool("ShowTutorialOn", false);
        ada->setBool("ShowTipsOn", false);
        ada->setInt("ShowTutorialLevel", -1);
        ASSERT_TRUE(ada->save());
        ASSERT_TRUE(arriveOn("MainMenuScene"));
        auto* menu = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->goToIntro(IntroLevel, CStringW(), 0));
        ASSERT_TRUE(arriveOn("LevelObjectivesScene"));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(arriveOn("GamePlayScene"));
        ASSERT_NE(town(), nullptr);
        ASSERT_EQ(town()->getLevelNumber(), number);
    }

    // The level entered and played by the automatic player for a while.
    // (ASSERT_NO_FATAL_FAILURE)
    void playAWhile() {
        ASSERT_NO_FATAL_FAILURE(enterLevel(kLevel));
        AutoPlayWorld world;
        ASSERT_TRUE(world.attach(town(), [&](uint32_t ms) { pass(ms); }));
        AutoPlayer player(world);
        player.setPace(AutoPlayPace::Unpaced);
        (void)player.play(kPlayedMs);
    }

    // A letter comes to one of the town's houses, as the level's own
    // letters come. (ASSERT_NO_FATAL_FAILURE)
    void bringALetter() {
        GGameLevelScene* level = town();
        for (uint32_t waited = 0; level->getLetters().empty(); waited += kStrideMs) {
            ASSERT_LT(waited, 60000u) << "no house takes a letter";
            const CRefHandle<CEvent> letter(new GLetterEvent(CArray<CName>(), CArray<CName>(), false,
                                                             GFloatRange{0.5f, 1.5f}, GFloatRange{20000.0f, 25000.0f}));
            (void)level->getLevelReceiver()->handleEvent(letter.get());
            pass(kStrideMs);
        }
    }
};

TEST_F(TownRun, TenMinutesPausedLeaveTheTownAndItsTimersAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(playAWhile());
    GGameLevelScene* level = town();
    // A building ordered on an empty place as soon as the town hall can,
    // and a letter on a house, the workers on their way: the pause has
    // work under way and a letter's timer to keep.
    auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
    ASSERT_NE(hall, nullptr);
    GPlayerCommand build;
    for (uint32_t waited = 0; !build.place; waited += kStrideMs) {
        ASSERT_LT(waited, 60000u) << "nothing to build";
        for (GBuildingNode* place : level->getPlaces()) {
            CArray<GPlayerCommand> offered;
            hall->listCommandsAt(place, offered);
            for (const GPlayerCommand& command : offered)
                if (!build.place && command.kind == GPlayerCommand::Build && command.refusal == GRefusal::None)
                    build = command;
        }
        pass(kStrideMs);
    }
    ASSERT_TRUE(hall->give(build));
    ASSERT_NO_FATAL_FAILURE(bringALetter());
    pass(1500);

    ASSERT_TRUE(press(CEventKey::KeyEscape));
    ASSERT_TRUE(arriveOn("InGameMenuScene"));
    const std::string paused = snapshotOf(level);
    pass(kPausedMs);
    ASSERT_TRUE(arriveOn("InGameMenuScene"));
    EXPECT_EQ(snapshotOf(level), paused) << "the town moved under the pause menu";

    // Resumed, the clock and the events' timers go on from where they stood.
    const int clock = level->getLevelTime();
    const RandomEvents* events = level->getLevelConfiguration()->getRandomEvents();
    std::vector<int> countdowns;
    for (uint32_t i = 0; i < events->size(); ++i)
        countdowns.push_back(events->get(i)->getCountdown());
    ASSERT_TRUE(press(CEventKey::KeyEscape));
    ASSERT_TRUE(arriveOn("GamePlayScene"));
    pass(kResumedMs);
    const int ran = level->getLevelTime() - clock;
    EXPECT_GT(ran, 0) << "the town stands still after the pause";
    EXPECT_LE(ran, int(kResumedMs) + 2000);
    for (uint32_t i = 0; i < events->size(); ++i) {
        const GRandomEventRequest* request = events->get(i);
        // One far from its event counts down by what the clock ran, to the
        // grain of its updates.
        if (!request->isRunning() || request->isPaused() || countdowns[i] <= ran + 1000)
            continue;
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_NEAR(countdowns[i] - request->getCountdown(), ran,
                    int(GRandomEventRequest::UpdateIntervalMs) + int(GGameLevelScene::TickInterval));
    }
}

TEST_F(TownRun, ALetterClickedAsItsHouseBreaksPaysItsMoney) {
    ASSERT_NO_FATAL_FAILURE(playAWhile());
    ASSERT_NO_FATAL_FAILURE(bringALetter());
    GGameLevelScene* level = town();
    auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
    ASSERT_NE(hall, nullptr);
    const auto* record = dynamic_cast<const GLetterRecord*>(level->getLetters()[0]->getUserData());
    ASSERT_TRUE(record && record->building);
    GBuildingNode* house = record->building;
    const int letter = record->money;
    // Long enough standing that it may break.
    for (uint32_t waited = 0; house->getTimeSinceBuildOrRepair() < GGameLevelScene::BreakGuardMs; waited += kStrideMs) {
        ASSERT_LT(waited, uint32_t(GGameLevelScene::BreakGuardMs)) << "the house was just built";
        pass(kStrideMs);
    }
    ASSERT_EQ(level->getLetters().size(), 1u);
    const int money = hall->getMoney();

    // The player's click on the house: the pointer onto it and the button
    // down; while it is held, as a person holds it (a tenth of a second),
    // the house breaks; then the button comes up.
    const CVector2di at = middleOf(house);
    for (CEvent* event : {static_cast<CEvent*>(new CEventMouseMove(at.x, at.y)),
                          static_cast<CEvent*>(new CEventMouseLeftDown(at.x, at.y))}) {
        const CRefHandle<CEvent> held(event);
        (void)m_game->getEngine()->postEvent(event);
        ASSERT_TRUE(step());
    }
    ASSERT_TRUE(house->isPressed()) << "the press did not reach the house";
    CArray<CName> places;
    places.push_back(house->getName());
    const CRefHandle<CEvent> breaks(new GBrokenBuildingEvent(CArray<CName>(), places, true));
    ASSERT_TRUE(level->getLevelReceiver()->handleEvent(breaks.get()));
    ASSERT_EQ(house->getDamageState(), GBuildingNode::DamageBroken);
    ASSERT_TRUE(runFor(100));
    const CRefHandle<CEvent> up(new CEventMouseLeftUp(at.x, at.y));
    (void)m_game->getEngine()->postEvent(up.get());

    ASSERT_TRUE(runFor(2000));
    EXPECT_TRUE(level->getLetters().empty());
    EXPECT_EQ(hall->getMoney() - money, letter) << "the letter went without its money";
    EXPECT_EQ(house->getDamageState(), GBuildingNode::DamageBroken);
}
