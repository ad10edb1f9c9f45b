// A new player's journey through the real game, run headless on its own
// assets: a first start names the player, New game plays the arrival comic,
// the map opens the first level, and the first three levels are played to
// their end through the loading screen, the objectives window and the
// result screen, the map opening each next level; then the town hall
// spends the point the journey earned, and a restart finds it all kept.
// The levels are played by the automatic player through the world's own
// operations on the game's own clock; every screen between them is driven
// by clicks where its buttons are. Each step is compared with its reference
// picture (BM_UPDATE_REFERENCES=1 writes them anew; look at them before
// committing them).

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngineManagers.h"
#include "engine/device/CEventSystemFlowCloseRequest.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "game/app/GIntroScene.h"
#include "game/config/GGameMessage.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GTutorialController.h"
#include "game/screens/GComicsScene.h"
#include "game/screens/GHeadquartersScene.h"
#include "game/screens/GLevelCompletedScene.h"
#include "game/screens/GMainMenuScene.h"
#include "game/screens/GMapLocationButton.h"
#include "game/screens/GMapScene.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/screens/LevelRunFixture.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <string>

using frontend::narrow;

namespace {

// How far into a level its picture is taken.
constexpr uint64_t kPlayingPictureMs = 60 * 1000;

std::string journeyRunStateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

} // namespace

class Journey : public frontend::LevelRun {
protected:
    void SetUp() override {
        LevelRun::SetUp();
        m_references = sceneflow::kSourceFolder / "tests/game/screens/data/journey";
    }

    [[nodiscard]] SceneNode* top() const { return m_game->getSceneManager()->getCurrentScene(); }

    // Waits for the loading screen and answers the mode it was opened in.
    int32_t nextIntroMode() {
        GIntroScene* intro = nullptr;
        EXPECT_TRUE(runUntil([&] {
            intro = nodeCast<GIntroScene>(top());
            return intro != nullptr;
        }));
        return intro ? intro->getMode() : -1;
    }

    // On the objectives window of level `number`: OK, then the level
    // played to its end by the automatic player, its picture taken a minute
    // into it, and the result screen replayed to its rank.
    void playLevel(int number) {
        SCOPED_TRACE("level " + std::to_string(number));
        const std::string name = "Level" + std::to_string(number);
        ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
        GGamePlayScene* screen = playScreen();
        ASSERT_NE(screen, nullptr);
        GGameLevelScene* level = nodeCast<GGameLevelScene>(screen->getLevelScene());
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->getLevelNumber(), number);
        EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("LevelText"))->getText()), "Level " + std::to_string(number));
        if (number == 1)
            expectLooksLikeReference(name + "Objectives");
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 0));

        AutoPlayWorld world;
        bool pictured = false;
        ASSERT_TRUE(world.attach(level, [&](uint32_t ms) {
            advance(ms);
            if (!pictured && world.getElapsed() >= kPlayingPictureMs) {
                pictured = true;
                (void)runSteps(1);
                expectLooksLikeReference(name + "Playing");
            }
        }));
        AutoPlayer autoPlayer(world);
        // The screens are under test, not the pace: the player gives its
        // commands at its own speed, in as little of the game's time as it
        // can.
        autoPlayer.setPace(AutoPlayPace::Unpaced);
        const AutoPlayResult result = autoPlayer.play(kLevelLimitMs);
        EXPECT_TRUE(pictured);
        std::printf("level %d: %s, rank %d, %d/%d groups in time, %d s left, %d s played%s\n", number,
                    result.finished ? "finished" : "not finished", result.rank, result.groupsInTime, result.groups,
                    result.timeLeft, result.played, result.finished ? "" : (" - " + result.stuck).c_str());
        ASSERT_TRUE(result.finished) << result.stuck;
        // Every group in time: the level's top rank.
        EXPECT_EQ(result.groupsInTime, result.groups);

        // The level ends on the game's clock; its result comes over it.
        ASSERT_TRUE(settleOn("LevelCompletedScene", 0));
        auto* completed = nodeCast<GLevelCompletedScene>(top());
        ASSERT_NE(completed, nullptr);
        EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("TitleText"))->getText()),
                  "Level " + std::to_string(number) + " completed!");
        auto* ok = nodeCast<ButtonNode>(onScreen("OkButton"));
        ASSERT_NE(ok, nullptr);
        // The count stands at its figure from the first frame: it beats
        // once, as the bar replaying the stages reaches its end.
        const BaseNode* count = onScreen("Nomber");
        ASSERT_NE(count, nullptr);
        auto beats = [&] {
            const CNodeState* state = count->getCurrentState();
            return state && state->getName() == CName("PassedOk");
        };
        bool beatEarly = false;
        ASSERT_TRUE(runUntil([&] {
            beatEarly = beatEarly || (beats() && !completed->getGroupEnds().empty());
            return completed->getGroupEnds().empty() && ok->isEnabled();
        }));
        EXPECT_FALSE(beatEarly) << "the count beats while the bar still replays the stages";
        EXPECT_TRUE(beats()) << "the count does not beat as the bar ends";
        EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("RangText"))->getText()),
                  result.rank == 2 ? "%Rang%" : "%Rang_Gamer%");
        ASSERT_TRUE(runFor(800));
        expectLooksLikeReference(name + "Completed");
        EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), number - 1);
        EXPECT_EQ(player()->getInt("LevelIndex"), number);
        ASSERT_TRUE(click("OkButton"));
    }

    // The first row of a table starts the game for a new player "Ada"; each
    // later one starts it again, her profile read from disk.
    void startTheRow(bool& first) {
        if (first)
            ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
        else
            ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
        first = false;
    }

    // A player who passed every level before `number` with the top rank
    // (tutorial and tips on, nothing owed from before) plays level `number`
    // from the map and wins it, every stage in time when `top`, while its
    // tip still talks: the win is saved, its result screen waits for the
    // tip's last words.
    void winWhileTheTipTalks(int number, bool top) {
        CProfileParameters* ada = player();
        ada->setBool("ShowTutorialMap1", false);
        ada->setBool("PlayFirstComics", false);
        ada->setBool("ShowTutorialOn", true);
        ada->setBool("ShowTipsOn", true);
        ada->setBool("HQCompleted", false);
        ada->setBool("ShowFinalCredits", false);
        for (const char* owed : {"FollowUpLevelIndex", "FollowUpComicLevel", "FirstTimeLevelExpert"})
            ada->remove(owed);
        ada->setInt("MaxUnlockedLevelIndex", number - 2);
        ada->setInt("LevelIndex", number - 1);
        CString ranks;
        for (int i = 0; i < number - 1; ++i)
            ranks += i == 0 ? "2" : ";2";
        ada->setString("Ranks", ranks);
        ASSERT_TRUE(ada->save());
        ASSERT_NO_FATAL_FAILURE(playTheChosenLevel());
        GGamePlayScene* screen = playScreen();
        auto* level = nodeCast<GGameLevelScene>(screen->getLevelScene());
        ASSERT_EQ(level->getLevelNumber(), number);
        ASSERT_TRUE(
            runUntil([&] { return screen->getLevelTutorial() && screen->getLevelTutorial()->getCurrentHint(); }));
        const LevelConfiguration* configuration = level->getLevelConfiguration();
        for (uint32_t group = 0; top && group < configuration->getGroupCount(); ++group) {
            CRefHandle<GGameMessage> inTime(new GObjectivesGroupCompletedMessage(
                int(group), configuration->getGroup(group)->Time, 0, 0, CString()));
            // The level records the stage, the screen shows it.
            ASSERT_TRUE(level->onGroupCompleted(static_cast<GObjectivesGroupCompletedMessage*>(inTime.get())));
            ASSERT_TRUE(screen->handleEvent(inTime.get()));
        }
        CRefHandle<GGameMessage> won(new GGameMessage(1));
        ASSERT_TRUE(screen->handleEvent(won.get()));
        ASSERT_TRUE(screen->isLevelEndWaiting());
        EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), number - 1) << "the win is saved at once";
    }

    // On the map after level `passed` (0: none yet): the levels passed
    // marked, the next one open and chosen, the ones after it hidden.
    void checkMap(int passed) {
        auto* map = nodeCast<GMapScene>(top());
        ASSERT_NE(map, nullptr);
        const CArray<GMapLocationButton*>& buttons = map->getLocationButtons();
        ASSERT_EQ(buttons.size(), 48u);
        for (uint32_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->isVisible(), int(i) <= passed) << i;
            EXPECT_EQ(buttons[i]->isAvailable(), int(i) <= passed) << i;
        }
        for (int i = 0; i < passed; ++i)
            EXPECT_TRUE(buttons[uint32_t(i)]->isCompleted() || buttons[uint32_t(i)]->isGold()) << i;
        EXPECT_TRUE(buttons[uint32_t(passed)]->isSelected());
        EXPECT_FALSE(buttons[uint32_t(passed)]->isCompleted());
    }
};

TEST_F(Journey, ANewPlayerPlaysTheFirstThreeLevelsBetweenTheComicTheMapAndTheTownHall) {
    // A first start: the menu asks for the player's name.
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(narrow(player()->getName()), "Ada");
    EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), -1);

    // The player knows the game and switches its tutorial off.
    ASSERT_TRUE(click("OptionsButton"));
    ASSERT_TRUE(settleOn("OptionsScene"));
    ASSERT_TRUE(click("TutorialButton"));
    ASSERT_TRUE(runFor(300));
    EXPECT_FALSE(player()->getBool("ShowTutorialOn"));
    ASSERT_TRUE(click("BackButton"));
    ASSERT_TRUE(settleOn("MainMenuScene"));

    // New game: the arrival comic plays part by part.
    ASSERT_TRUE(click("NewGameButton"));
    EXPECT_EQ(nextIntroMode(), IntroComics);
    ASSERT_TRUE(settleOn("ComicsScene"));
    auto* comic = nodeCast<GComicsScene>(top());
    ASSERT_NE(comic, nullptr);
    BaseNode* parts = onScreen("Parts");
    ASSERT_NE(parts, nullptr);
    const uint32_t partCount = uint32_t(parts->getChildren().size());
    ASSERT_GE(partCount, 2u);
    for (uint32_t part = 0; part < partCount; ++part) {
        SCOPED_TRACE("part " + std::to_string(part));
        BaseNode* shown = parts->getChildren()[part];
        ASSERT_TRUE(runUntil([&] { return shown->isVisible() && comic->getCurrentPart() == int(part); }));
        for (uint32_t later = part + 1; later < partCount; ++later)
            EXPECT_FALSE(parts->getChildren()[later]->isVisible()) << later;
        if (part == 1) {
            ASSERT_TRUE(runFor(1500));
            expectLooksLikeReference("ComicSecondPart");
        }
    }
    auto* replay = nodeCast<ControlNode>(onScreen("ReplayButton"));
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(runUntil([&] { return replay->isEnabled(); }));
    ASSERT_TRUE(runFor(800));
    expectLooksLikeReference("ComicWholePage");
    ASSERT_TRUE(click("NextButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);

    // The map: only the first level open.
    ASSERT_TRUE(settleOn("MapNewScene", 1500));
    checkMap(0);
    EXPECT_FALSE(onScreen("HQButton")->isVisible());
    expectLooksLikeReference("MapFirstVisit");

    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        ASSERT_TRUE(click(("Location" + std::to_string(number)).c_str()));
        ASSERT_TRUE(runFor(200));
        EXPECT_EQ(player()->getInt("LevelIndex"), number - 1);
        ASSERT_TRUE(click("PlayButton"));
        EXPECT_EQ(nextIntroMode(), IntroLevel);
        playLevel(number);
        if (HasFatalFailure())
            return;
        // No comic waits here: the result leads on to the map, where the
        // level just passed opens the next one.
        EXPECT_EQ(nextIntroMode(), IntroMap);
        ASSERT_TRUE(settleOn("MapNewScene", 2500));
        checkMap(number);
        if (number == 1 || number == 3)
            expectLooksLikeReference("MapAfterLevel" + std::to_string(number));
    }

    // The third level passed opens the town hall: its point buys a part.
    ASSERT_TRUE(onScreen("HQButton")->isVisible());
    ASSERT_TRUE(click("HQButton"));
    ASSERT_TRUE(settleOn("HeadquartersScene", 500));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->getPointsLeft(), 1u);
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("Points"))->getText()), "1");
    BaseNode* boiler = hq->getUpgradesNode()->findChild(CName("Boiler"), 1);
    ASSERT_NE(boiler, nullptr);
    ASSERT_TRUE(clickAt(middleOf(boiler->findChild(CName("HitArea"), 1))));
    ASSERT_TRUE(runFor(100));
    EXPECT_EQ(hq->getPointsLeft(), 0u);
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("Points"))->getText()), "0");
    EXPECT_EQ(narrow(player()->getStringW("Upgrades1")), "Boiler");
    // The pointer leaves the part and the rays of the purchase fade.
    ASSERT_TRUE(moveTo({900, 700}));
    ASSERT_TRUE(runFor(1500));
    expectLooksLikeReference("TownHallBought");
    ASSERT_TRUE(click("BackButton"));
    ASSERT_TRUE(settleOn("MapNewScene", 500));
    checkMap(3);

    // A restart: the player, her levels and her purchase were kept on disk.
    ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(narrow(player()->getName()), "Ada");
    EXPECT_EQ(narrow(player()->getStringW("Upgrades1")), "Boiler");
    EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), 2);
    ASSERT_TRUE(click("NewGameButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);
    ASSERT_TRUE(settleOn("MapNewScene", 500));
    checkMap(3);
    ASSERT_TRUE(click("HQButton"));
    ASSERT_TRUE(settleOn("HeadquartersScene", 500));
    hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->getPointsLeft(), 0u);
    boiler = hq->getUpgradesNode()->findChild(CName("Boiler"), 1);
    EXPECT_EQ(journeyRunStateOf(boiler->findChild(CName("Image"), 1)), "up0_AlreadyBought");
}

// The skip link of the map's tutorial asks first and closes the tutorial on
// the second press; from the first, neither the map's tutorial nor the
// levels' come back, also after a restart.
TEST_F(Journey, TheMapTutorialsSkipLinkClosesItForGood) {
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    ASSERT_TRUE(player()->getBool("ShowTutorialOn"));
    ASSERT_TRUE(player()->getBool("ShowTutorialMap1"));

    // New game: the comic is passed over as soon as it lets the player on.
    ASSERT_TRUE(click("NewGameButton"));
    EXPECT_EQ(nextIntroMode(), IntroComics);
    ASSERT_TRUE(settleOn("ComicsScene"));
    auto* replay = nodeCast<ControlNode>(onScreen("ReplayButton"));
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(runUntil([&] { return replay->isEnabled(); }));
    ASSERT_TRUE(click("NextButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);

    // The map's first visit opens its tutorial, with the link to skip it;
    // the pointer on the link underlines it.
    ASSERT_TRUE(settleOn("MapNewScene", 1500));
    BaseNode* skip = nullptr;
    ASSERT_TRUE(runUntil([&] { return (skip = shownOnScreen("SkipTutorialButton")) != nullptr; }));
    ASSERT_TRUE(moveTo(middleOf(skip)));
    ASSERT_TRUE(runFor(300));
    EXPECT_TRUE(skip->findChild(CName("bg"), 1)->isVisible());
    // The answer is kept from the first press.
    skipTutorialByItsLink([&] {
        EXPECT_FALSE(player()->getBool("ShowTutorialMap1"));
        EXPECT_FALSE(player()->getBool("ShowTutorialOn"));
        expectLooksLikeReference("MapTutorialSkipAsked");
    });

    // The map is the player's.
    ASSERT_TRUE(click("Location1"));
    ASSERT_TRUE(runFor(200));
    EXPECT_EQ(player()->getInt("LevelIndex"), 0);

    // The choice was saved: a restart finds it.
    ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
    EXPECT_FALSE(player()->getBool("ShowTutorialMap1"));
    EXPECT_FALSE(player()->getBool("ShowTutorialOn"));
}

// The first level's tutorial is skipped by its link as the map's is: the
// level goes on without it, and the profile on disk keeps it off.
TEST_F(Journey, TheLevelTutorialsSkipLinkClosesIt) {
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    // The player went through the map's tutorial on another day.
    player()->setBool("ShowTutorialMap1", false);
    player()->setBool("PlayFirstComics", false);
    ASSERT_TRUE(click("NewGameButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);
    ASSERT_TRUE(settleOn("MapNewScene", 500));
    ASSERT_TRUE(click("PlayButton"));
    EXPECT_EQ(nextIntroMode(), IntroLevel);
    ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));

    skipTutorialByItsLink([&] { EXPECT_FALSE(player()->getBool("ShowTutorialOn")); });
    GGamePlayScene* screen = playScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(nodeCast<GGameLevelScene>(screen->getLevelScene()), nullptr);
    EXPECT_FALSE(nodeCast<GGameLevelScene>(screen->getLevelScene())->isLevelPaused());

    ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
    EXPECT_FALSE(player()->getBool("ShowTutorialOn"));
}

// "Skip the tutorial" at the first level's welcome, which dims the town: the
// notice that the tutorial is off asks nothing, so the town is bright
// behind it, and it goes by itself once read; the level goes on, no longer
// dimmed, without the link ever being found.
TEST_F(Journey, TheTutorialsOffNoticeLeavesTheTownBrightAndGoesOnceRead) {
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    player()->setBool("ShowTutorialMap1", false);
    player()->setBool("PlayFirstComics", false);
    ASSERT_NO_FATAL_FAILURE(playTheChosenLevel());
    GGamePlayScene* screen = playScreen();
    GTutorialController* tutorial = screen->getLevelTutorial();
    ASSERT_NE(tutorial, nullptr);
    BaseNode* skip = nullptr;
    ASSERT_TRUE(runUntil([&] { return (skip = shownOnScreen("SkipTutorialButton")) != nullptr; }));
    BaseNode* darkening = tutorial->getWindow()->findChild(CName("Darkening"), 1);
    ASSERT_NE(darkening, nullptr);
    ASSERT_TRUE(darkening->isVisible()) << "the welcome dims the town";
    const uint64_t pressedAt = m_game->getTotalTime();
    ASSERT_TRUE(clickAt(middleOf(skip)));
    ASSERT_TRUE(runFor(500));
    ASSERT_EQ(screen->getLevelTutorial(), tutorial);
    ASSERT_TRUE(tutorial->isAskingToSkip());
    EXPECT_FALSE(darkening->isVisible());
    expectLooksLikeReference("TutorialOffNotice");
    ASSERT_TRUE(runUntil([&] { return screen->getLevelTutorial() == nullptr; }));
    const uint64_t shown = m_game->getTotalTime() - pressedAt;
    const auto reading = uint64_t(textReadingTime(
        int32_t(CEngineManagers::instance().getDictionary()->get(CString("GamePlay_SkipTutorialMsg")).length())));
    EXPECT_GE(shown, reading) << "shown for its reading time";
    EXPECT_LE(shown, reading + 500) << "and no longer";
    EXPECT_EQ(shownOnScreen("TutorialWindow"), nullptr);
    EXPECT_EQ(shownOnScreen("SkipTutorialButton"), nullptr);
    EXPECT_FALSE(nodeCast<GGameLevelScene>(screen->getLevelScene())->isLevelPaused());
    EXPECT_FALSE(player()->getBool("ShowTutorialOn"));
}

// The first level won while its tutorial still talks: the result is saved at
// once, before the tutorial's last words and the result screen, so a player
// who leaves in that window keeps the win whichever way they leave (the
// pause menu's Restart, Map, Main menu or Quit, or closing the window). A
// restart plays the same level again, not the one the win opened.
TEST_F(Journey, AWinWhileTheTutorialTalksIsSavedWhicheverWayThePlayerLeaves) {
    enum Way { Restart, Map, MainMenu, Quit, CloseWindow };
    const struct {
        const char* what;
        Way way;
    } rows[] = {
        {"Restart", Restart},
        {"Map", Map},
        {"Main menu", MainMenu},
        {"Quit", Quit},
        {"closing the window", CloseWindow},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(startTheRow(first));
        CProfileParameters* ada = player();
        ada->setBool("ShowTutorialMap1", false);
        ada->setBool("PlayFirstComics", false);
        ada->setBool("ShowTutorialOn", true);
        ada->setInt("MaxUnlockedLevelIndex", -1);
        ada->setInt("LevelIndex", 0);
        ada->setString("Ranks", CString());
        ASSERT_TRUE(ada->save());
        ASSERT_NO_FATAL_FAILURE(playTheChosenLevel());
        GGamePlayScene* screen = playScreen();
        ASSERT_TRUE(
            runUntil([&] { return screen->getLevelTutorial() && screen->getLevelTutorial()->getCurrentHint(); }));

        // The level reports its last stage met while the welcome still shows.
        CRefHandle<GGameMessage> won(new GGameMessage(1));
        ASSERT_TRUE(screen->handleEvent(won.get()));
        ASSERT_TRUE(screen->isLevelEndWaiting());
        ASSERT_TRUE(runFor(300));
        EXPECT_EQ(nodeCast<GLevelCompletedScene>(top()), nullptr) << "the last words come first";

        switch (row.way) {
        case Restart:
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(settleOn("InGameMenuScene"));
            ASSERT_TRUE(click("RestartButton"));
            ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
            ASSERT_NE(playScreen(), nullptr);
            EXPECT_EQ(nodeCast<GGameLevelScene>(playScreen()->getLevelScene())->getLevelNumber(), 1)
                << "the same level again";
            EXPECT_EQ(player()->getInt("LevelIndex"), 0);
            break;
        case Map:
        case MainMenu: {
            // The question says the win is kept, with the one look of every
            // way out of a level.
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(settleOn("InGameMenuScene"));
            ASSERT_TRUE(click(row.way == Map ? "ReturnToMapButton" : "MainMenuButton"));
            ASSERT_TRUE(settleOn("QuitConfirmationScene", 500));
            EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("InfoText"))->getText()),
                      row.way == Map ? "%LeaveForMapLevelWon%" : "%LeaveForMenuLevelWon%");
            expectLooksLikeReference(row.way == Map ? "LeaveForMapLevelWon" : "LeaveForMenuLevelWon");
            ASSERT_TRUE(click("YesButton"));
            ASSERT_TRUE(settleOnPastComics(row.way == Map ? "MapNewScene" : "MainMenuScene"));
            break;
        }
        case Quit:
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(settleOn("InGameMenuScene"));
            ASSERT_TRUE(click("ExitGameButton"));
            ASSERT_TRUE(settleOn("QuitConfirmationScene", 500));
            EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("InfoText"))->getText()), "%QuitConfirmationLevelWon%");
            expectLooksLikeReference("QuitLevelWon");
            break;
        case CloseWindow: {
            CRefHandle<CEvent> close(new CEventSystemFlowCloseRequest);
            (void)m_game->getEngine()->postEvent(close.get());
            ASSERT_TRUE(settleOn("QuitConfirmationScene"));
            break;
        }
        }
        // The program ends here (a quit, a closed window, or the player
        // simply stops); what is on disk is what the next start finds.
        ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
        EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), 0);
        const std::string ranks(player()->getString("Ranks").c_str());
        // Passed; no stage was met in time, so not with the top rank.
        EXPECT_EQ(ranks, "1");
    }
}

// "Skip the tutorial" while the level is won: the tutorial's notice that it
// is off holds nothing back, the result screen comes at once.
TEST_F(Journey, ASkippedTutorialHoldsTheWinNotBack) {
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    player()->setBool("ShowTutorialMap1", false);
    player()->setBool("PlayFirstComics", false);
    ASSERT_NO_FATAL_FAILURE(playTheChosenLevel());
    GGamePlayScene* screen = playScreen();
    // The link is pressed; its notice is still up when the level is won.
    BaseNode* skip = nullptr;
    ASSERT_TRUE(runUntil([&] { return (skip = shownOnScreen("SkipTutorialButton")) != nullptr; }));
    ASSERT_TRUE(clickAt(middleOf(skip)));
    ASSERT_TRUE(runFor(500));
    ASSERT_NE(screen->getLevelTutorial(), nullptr);
    ASSERT_TRUE(screen->getLevelTutorial()->isAskingToSkip());

    CRefHandle<GGameMessage> won(new GGameMessage(1));
    ASSERT_TRUE(screen->handleEvent(won.get()));
    EXPECT_FALSE(screen->isLevelEndWaiting());
    ASSERT_TRUE(settleOn("LevelCompletedScene", 0));
    EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), 0);
}

// A win kept while the tutorial still talks owes what its result screen
// would have led to: the comic of the episode the level opens, after the
// last level that comic and the final credits, after a new top rank the
// town hall. Whichever way the player leaves, it comes: a level played again
// leads there from its result, the map straight away, the main menu and a
// quit the next time the player sets off for the map.
TEST_F(Journey, AKeptWinLeadsToWhatItOwesWhicheverWayThePlayerLeaves) {
    enum Way { Restart, Map, MainMenu, Quit };
    const struct {
        const char* what;
        Way way;
        int level;
        bool top;
        int32_t followUp;
        const char* comic; // the comic's scene, for IntroComics
    } rows[] = {
        {"level 12 played again", Restart, 12, false, IntroComics, "scenes/Comics/episode2/ComicsScene.mscn"},
        {"the last level, then the map", Map, 48, false, IntroComics, "scenes/Comics/episode5/ComicsScene.mscn"},
        {"a new top rank, then the main menu", MainMenu, 4, true, IntroTownHall, ""},
        {"a new top rank, then a quit", Quit, 4, true, IntroTownHall, ""},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(startTheRow(first));
        ASSERT_NO_FATAL_FAILURE(winWhileTheTipTalks(row.level, row.top));
        ASSERT_TRUE(press(CEventKey::KeyEscape));
        ASSERT_TRUE(settleOn("InGameMenuScene"));
        switch (row.way) {
        case Restart: {
            ASSERT_TRUE(click("RestartButton"));
            ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
            ASSERT_TRUE(click("OkButton"));
            ASSERT_TRUE(settleOn("GamePlayScene", 0));
            // Won again, its tips clicked away: the result leads on to what
            // the first win owes, which the second alone would not.
            GGamePlayScene* screen = playScreen();
            CRefHandle<GGameMessage> won(new GGameMessage(1));
            ASSERT_TRUE(screen->handleEvent(won.get()));
            for (int i = 0; i < 10 && currentSceneName() != "LevelCompletedScene"; ++i) {
                if (GTutorialController* tips = screen->getLevelTutorial(); tips && tips->getWindow()) {
                    ASSERT_TRUE(clickAt(middleOf(tips->getWindow())));
                }
                ASSERT_TRUE(runFor(300));
            }
            ASSERT_TRUE(settleOn("LevelCompletedScene", 0));
            ASSERT_TRUE(press(CEventKey::KeyReturn));
            break;
        }
        case Map:
        case MainMenu:
            ASSERT_TRUE(click(row.way == Map ? "ReturnToMapButton" : "MainMenuButton"));
            ASSERT_TRUE(settleOn("QuitConfirmationScene"));
            ASSERT_TRUE(click("YesButton"));
            if (row.way == MainMenu) {
                ASSERT_TRUE(settleOn("MainMenuScene"));
                ASSERT_TRUE(click("NewGameButton"));
            }
            break;
        case Quit:
            ASSERT_TRUE(click("ExitGameButton"));
            ASSERT_TRUE(settleOn("QuitConfirmationScene"));
            // Yes closes the game; it is started again.
            ASSERT_NO_FATAL_FAILURE(restartToTheMenu());
            ASSERT_TRUE(click("NewGameButton"));
            break;
        }
        EXPECT_EQ(nextIntroMode(), row.followUp);
        if (row.followUp == IntroComics) {
            ASSERT_TRUE(settleOn("ComicsScene"));
            EXPECT_EQ(narrow(top()->getContentName().str()), row.comic);
        } else {
            ASSERT_TRUE(settleOn("HeadquartersScene"));
        }
        EXPECT_FALSE(player()->has("FollowUpLevelIndex")) << "owed once";
        if (row.level == 48) {
            // After the last comic, the final credits roll over the menu.
            ASSERT_TRUE(settleOnPastComics("MainMenuScene"));
            auto* menu = nodeCast<GMainMenuScene>(top());
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->getBackButton()->isVisible()) << "the credits panel is open";
            EXPECT_FALSE(player()->getBool("ShowFinalCredits")) << "rolled once";
        }
    }
}

// Level 10 played with tutorials on: its tips at the start, and the stage
// that asks for hiring brings the guide's word on hiring when it begins.
TEST_F(Journey, TheTenthLevelsHiringStageBringsItsTutorialWithTutorialsOn) {
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    player()->setBool("ShowTutorialMap1", false);
    player()->setBool("PlayFirstComics", false);
    player()->setInt("MaxUnlockedLevelIndex", 9);
    (void)player()->save();
    ASSERT_TRUE(click("NewGameButton"));
    ASSERT_TRUE(settleOnPastComics("MapNewScene"));
    player()->setInt("LevelIndex", 9);
    (void)player()->save();
    ASSERT_TRUE(click("PlayButton"));
    ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
    ASSERT_TRUE(player()->getBool("ShowTutorialOn"));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    GGamePlayScene* screen = playScreen();
    ASSERT_NE(screen, nullptr);
    GGameLevelScene* level = nodeCast<GGameLevelScene>(screen->getLevelScene());
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->getLevelNumber(), 10);

    AutoPlayWorld world;
    bool tipsShown = false;
    bool stageTutorialShown = false;
    ASSERT_TRUE(world.attach(level, [&](uint32_t ms) {
        advance(ms);
        tipsShown = tipsShown || (screen->getLevelTutorial() && screen->getLevelTutorial()->getCurrentHint());
        if (level->getGroupIndex() == 1 && screen->getGroupTutorial() && screen->getGroupTutorial()->getCurrentHint())
            stageTutorialShown = true;
    }));
    AutoPlayer autoPlayer(world);
    autoPlayer.setPace(AutoPlayPace::Unpaced);
    const AutoPlayResult result = autoPlayer.play(kLevelLimitMs);
    EXPECT_GE(result.groupsDone, 2) << result.stuck;
    EXPECT_TRUE(tipsShown);
    EXPECT_TRUE(stageTutorialShown);
}
