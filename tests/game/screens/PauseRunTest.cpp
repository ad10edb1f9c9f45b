// The pause stops the town: the real game, headless on its own assets,
// plays a level for a while with the automatic player, then the player
// presses Esc and leaves the pause menu up for ten minutes of the game's
// clock. Everything of the town a player can lose stands as it stood:
// the letters and their timers, broken and dirty buildings, the weather,
// the random events' timers, the money and the goods, the level's clock,
// the work under way, the trains and the walkers. Resumed, it all goes on
// from where it stopped.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CString.h"
#include "engine/core/CVector3d.h"
#include "game/app/GBaseSceneNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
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

// The level: its first stage asks for houses and a shop, and letters,
// breakdowns, dirt, piles of wood and rain come at it.
constexpr int kLevel = 18;
// How long the player plays before pausing, and how long the pause lasts.
constexpr uint64_t kPlayedMs = 100 * 1000;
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

class PauseRun : public frontend::LevelRun {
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
};

TEST_F(PauseRun, TenMinutesPausedLeaveTheTownAndItsTimersAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(kLevel));
    GGameLevelScene* level = town();
    {
        AutoPlayWorld world;
        ASSERT_TRUE(world.attach(level, [&](uint32_t ms) { pass(ms); }));
        AutoPlayer player(world);
        player.setPace(AutoPlayPace::Unpaced);
        (void)player.play(kPlayedMs);
    }
    // The town left to itself until a letter waits on a house; then a
    // house ordered on an empty place, its workers on their way: the pause
    // has a letter's timer and work under way to keep.
    for (uint32_t waited = 0; level->getLetters().empty(); waited += kStrideMs) {
        ASSERT_LT(waited, 120000u) << "no letter came";
        pass(kStrideMs);
    }
    auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
    ASSERT_NE(hall, nullptr);
    GPlayerCommand build;
    for (GBuildingNode* place : level->getPlaces()) {
        GPlayerCommand house = GPlayerCommand::at(GPlayerCommand::Build, place);
        house.type = level->getObjectsConfiguration()->findBuilding(CName("Apartment1"));
        if (!build.place && hall->commandRefusalOf(house) == GRefusal::None)
            build = house;
    }
    ASSERT_TRUE(hall->give(build));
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
