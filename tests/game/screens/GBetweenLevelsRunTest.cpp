// The real game, run headless on its own assets, between two levels: a
// finished level's result and where it leads, the map for players at
// different points of the game, and the town hall's purchases. Each screen
// is compared with its reference picture (BM_UPDATE_REFERENCES=1 writes them
// anew; look at them before committing them).

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CMat4.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/MessageBoxNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "game/app/GIntroScene.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelCount.h"
#include "game/play/GTutorialController.h"
#include "game/screens/GComicsScene.h"
#include "game/screens/GHeadquartersScene.h"
#include "game/screens/GLevelCompletedScene.h"
#include "game/screens/GMapLocationButton.h"
#include "game/screens/GMapScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "tests/game/app/FrontEndRunFixture.h"
#include "tests/game/screens/FinishedLevel.h"
#include "tests/support/FileFaults.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

using frontend::narrow;

namespace {

std::string stateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

} // namespace

class BetweenLevels : public frontend::FrontEndRun {
protected:
    bool post(CEvent* event) {
        CRefHandle<CEvent> held(event);
        return m_game->getEngine()->postEvent(event);
    }

    using Setup = std::function<void(CProfileParameters&)>;

    void SetUp() override {
        FrontEndRun::SetUp();
        m_references = sceneflow::kSourceFolder / "tests/game/screens/data";
    }

    // The game started for the player "Ada" as `setup` leaves her, on its
    // logos screen with every class registered.
    CProfileParameters* startFor(const Setup& setup) {
        GGameApplication* game = start();
        EXPECT_TRUE(game->init(CStringW()));
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        if (!profiles->findProfile(CStringW(u"Ada"))) {
            EXPECT_TRUE(profiles->addProfile(CStringW(u"Ada")));
        }
        EXPECT_TRUE(profiles->setActiveProfile(0));
        CProfileParameters* player = profiles->getActiveProfile();
        if (setup)
            setup(*player);
        EXPECT_TRUE(player->save());
        game->registerGameClasses();
        EXPECT_TRUE(runSteps(5));
        return player;
    }

    // A restart of the whole program, profiles read again from disk.
    void restart() {
        m_game->release();
        m_game = nullptr;
        m_device.reset();
    }

    [[nodiscard]] GBaseSceneNode* top() const {
        return nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
    }

    // Through the loading screen to the screen of `mode`, named `screen`.
    bool goTo(int32_t mode, const std::string& screen) {
        GBaseSceneNode* scene = top();
        EXPECT_NE(scene, nullptr);
        return scene && scene->goToIntro(mode, CStringW(), 0) && settleOn(screen);
    }

    // Waits for the loading screen and answers the mode it was opened in.
    int32_t nextIntroMode() {
        GIntroScene* intro = nullptr;
        EXPECT_TRUE(runUntil([&] {
            intro = nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene());
            return intro != nullptr;
        }));
        return intro ? intro->getMode() : -1;
    }

    [[nodiscard]] GMapScene* map() const { return nodeCast<GMapScene>(m_game->getSceneManager()->getCurrentScene()); }

    // The result screen of `level` pushed over the screen on top.
    GLevelCompletedScene* showResult(FinishedLevel* level) {
        CRefHandle<IContent> loaded(m_game->getContentManager()->load(
            ContentTypeSceneNode, CStringW(u"scenes/LevelCompletedScene.mscn"), false));
        auto* screen = nodeCast<GLevelCompletedScene>(dynamic_cast<BaseNode*>(loaded.get()));
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        screen->setLevelScene(level);
        // The screen below stays in sight, as the level does.
        EXPECT_TRUE(top()->navigateTo(screen, true, CName("NoTransTo"), CName("NavTo")));
        EXPECT_TRUE(settleOn("LevelCompletedScene", 0));
        return screen;
    }
};

TEST_F(BetweenLevels, AFinishedLevelReplaysItsGroupsThenShowsItsRank) {
    startFor(nullptr);
    m_game->getGlobalConfig()->LevelCompletedProgressBarTime = 7000;
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    CRefHandle<FinishedLevel> level(new FinishedLevel(4, {60, 60, 120}, {1, 0, 1}));
    GLevelCompletedScene* result = showResult(level.get());
    ASSERT_NE(result, nullptr);
    auto* ok = nodeCast<ButtonNode>(onScreen("OkButton"));
    ASSERT_NE(ok, nullptr);
    // From the first frame the window says what is true: the stages passed
    // in time, whatever the bar has replayed yet; OK shows once it can be
    // pressed.
    EXPECT_FALSE(ok->isEnabled()) << "OK waits for the replay";
    EXPECT_FALSE(ok->isVisible());
    const auto counted = [&] { return narrow(nodeCast<TextNode>(onScreen("Nomber"))->getText()); };
    EXPECT_EQ(counted(), "Stages passed in time: 2/3");
    expectLooksLikeReference("LevelCompletedSceneFirstFrames");
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("TitleText"))->getText()), "Level 4 completed!");
    ASSERT_EQ(result->getGroupEnds().size(), 3u);
    EXPECT_FLOAT_EQ(result->getGroupEnds()[0], 0.25f);
    EXPECT_FLOAT_EQ(result->getGroupEnds()[1], 0.5f);
    EXPECT_FLOAT_EQ(result->getGroupEnds()[2], 1.0f);

    // Each result shows as the bar passes its group's end, one at a time.
    std::vector<int32_t> shownAt;
    ASSERT_TRUE(runUntil([&] {
        while (shownAt.size() < 3 - result->getGroupEnds().size())
            shownAt.push_back(result->getElapsed());
        return result->getGroupEnds().empty();
    }));
    ASSERT_EQ(shownAt.size(), 3u);
    const int32_t expected[] = {1750, 3500, 7000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(shownAt[i], expected[i]) << i;
        EXPECT_LE(shownAt[i], expected[i] + 100) << i;
    }
    EXPECT_EQ(result->getPassed(), 2);
    EXPECT_EQ(counted(), "Stages passed in time: 2/3");
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("RangText"))->getText()), "%Rang%");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(ok->isVisible());
    ASSERT_TRUE(runFor(800));
    expectLooksLikeReference("LevelCompletedScene");
}

TEST_F(BetweenLevels, AResultThatCouldNotBeSavedIsToldOnTheResultScreenAndOnTheMap) {
    CProfileParameters* player = startFor(nullptr);
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    // A folder where the players' file goes: every save fails, as on a full
    // disk.
    const std::filesystem::path file(narrow(m_game->getEngine()->getProfileManager()->getUserFilePath()));
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    ASSERT_FALSE(player->save());
    const auto told = [&] {
        auto* box = nodeCast<MessageBoxNode>(m_game->getSceneManager()->getCurrentScene());
        return box && box->getBody() == CStringW(u"%ProgressSaveFailed%") && isSettled() ? box : nullptr;
    };

    // The play screen could not save the level's result: the result screen
    // says so once it is in sight, and goes on when the box is closed.
    CRefHandle<IContent> loaded(
        m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(u"scenes/LevelCompletedScene.mscn"), false));
    auto* result = nodeCast<GLevelCompletedScene>(dynamic_cast<BaseNode*>(loaded.get()));
    ASSERT_NE(result, nullptr);
    CRefHandle<FinishedLevel> level(new FinishedLevel(2, {100}, {1}));
    result->setLevelScene(level.get());
    result->setProgressSaved(false);
    ASSERT_TRUE(top()->navigateTo(result, true, CName("NoTransTo"), CName("NavTo")));
    ASSERT_TRUE(runUntil([&] { return told() != nullptr; }));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("LevelCompletedNotSaved");
    ASSERT_TRUE(clickAt(middleOf(told()->getButton(0))));
    ASSERT_TRUE(settleOn("LevelCompletedScene", 0));

    // On to the map, whose own save fails too: it says so as well.
    ASSERT_TRUE(runUntil([&] { return nodeCast<ButtonNode>(onScreen("OkButton"))->isEnabled(); }));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(runUntil([&] { return told() != nullptr; }));
    ASSERT_TRUE(clickAt(middleOf(told()->getButton(0))));
    ASSERT_TRUE(settleOn("MapNewScene", 0));
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "what stands there is left alone";
}

TEST_F(BetweenLevels, AClickOnTheWindowHurriesTheReplayAndALevelWithoutGroupsCanBeLeftAtOnce) {
    startFor(nullptr);
    m_game->getGlobalConfig()->LevelCompletedProgressBarTime = 0;
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    CRefHandle<FinishedLevel> level(new FinishedLevel(2, {100, 100}, {}, false));
    GLevelCompletedScene* result = showResult(level.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getBarTime(), GLevelCompletedScene::DefaultBarTimeMs) << "a bar time of 0 would never end";
    ASSERT_EQ(result->getGroupResults().size(), 2u);
    EXPECT_EQ(result->getGroupResults()[0], 1) << "without a clock every group counts as passed";
    auto* ok = nodeCast<ButtonNode>(onScreen("OkButton"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(ok->isVisible());
    ASSERT_TRUE(click("Frame"));
    ASSERT_TRUE(runFor(100));
    EXPECT_EQ(result->getSpeed(), GLevelCompletedScene::FastSpeed);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(ok->isVisible());
    ASSERT_TRUE(runUntil([&] { return result->getGroupEnds().empty(); }));
    EXPECT_LT(m_game->getTotalTime(), 7000u + 20000u);

    // A level of no groups has nothing to replay: OK at once.
    CRefHandle<FinishedLevel> empty(new FinishedLevel(3, {}, {}));
    (void)top()->navigateBack(0);
    ASSERT_TRUE(settleOn("MapNewScene", 0));
    GLevelCompletedScene* second = showResult(empty.get());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(nodeCast<ButtonNode>(onScreen("OkButton"))->isEnabled());
    EXPECT_TRUE(nodeCast<ButtonNode>(onScreen("OkButton"))->isVisible());
}

// OK leads on to what the win, as the play screen recorded it, owes: the
// comic of a new level that has one, the town hall after a first top rank
// from the town hall's level on, the main menu with the final credits after
// the last level, else the map; a result nothing is owed for leads to the
// map.
TEST_F(BetweenLevels, TheResultLeadsToTheComicTheTownHallTheMapOrAfterTheLastLevelTheMenu) {
    const struct {
        const char* what;
        int maxUnlocked;
        int levelIndex;
        const char* ranks;
        int rank; // of the win recorded; 0: none recorded
        int32_t mode;
        const char* screen; // empty: only the loading screen's mode is checked
    } rows[] = {
        {"a new level reached that has a comic", 10, 11, "", 1, IntroComics, ""},
        {"a first top rank from the town hall level on", 12, 12, "1;1;1;1;1;1;1;1;1;1;1;1;1", 2, IntroTownHall,
         "HeadquartersScene"},
        {"a first top rank before the town hall level", 12, 8, "1;1;1;1;1;1;1;1;1;1;1;1;1", 2, IntroMap, "MapNewScene"},
        {"a level played again", 12, 10, "1;1;1;1;1;1;1;1;1;1;1;1;1", 1, IntroMap, "MapNewScene"},
        {"the last level", kLevelCount - 1, kLevelCount - 1, "", 1, IntroMainMenu, "MainMenuScene"},
        {"nothing owed", 12, 10, "", 0, IntroMap, "MapNewScene"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CProfileParameters* player = startFor([&](CProfileParameters& p) {
            p.setInt("MaxUnlockedLevelIndex", row.maxUnlocked);
            p.setInt("LevelIndex", row.levelIndex);
            p.setString("Ranks", row.ranks);
            p.setInt("FirstPassedLevelNum", -10);
            p.setBool("HQCompleted", false);
            p.setBool("ShowTutorialOn", false);
        });
        m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
        // The comics the game reads on its way to the first menu.
        CRefHandle<CXmlStreamReader> comics(
            m_game->getEngine()->getFileSystem()->openXmlReader(CStringW(u"scenes/ComicsConfiguration.xml")));
        ASSERT_TRUE(comics && m_game->getComicsConfiguration()->readFromXml(*comics));
        ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
        // The win as the play screen records it, then its result.
        if (row.rank)
            recordLevelFinished(*player, LevelRank(row.rank), 9);
        CRefHandle<FinishedLevel> level(new FinishedLevel(row.levelIndex + 1, {60}, {1}));
        ASSERT_NE(showResult(level.get()), nullptr);
        // Enter goes on at once, whether or not the replay is over.
        ASSERT_TRUE(press(CEventKey::KeyReturn));
        EXPECT_EQ(nextIntroMode(), row.mode);
        // The menu rolls the final credits and clears the flag again.
        EXPECT_EQ(player->getBool("ShowFinalCredits"), row.levelIndex == kLevelCount - 1);
        if (*row.screen) {
            EXPECT_TRUE(settleOn(row.screen));
        }
        EXPECT_EQ(player->indexOf("FirstTimeLevelExpert"), -1) << "what the win owed is taken once";
        EXPECT_EQ(player->indexOf("FollowUpLevelIndex"), -1);
        restart();
    }
}

TEST_F(BetweenLevels, ANewPlayerSeesOnlyTheFirstLevelOpenOnTheMap) {
    CProfileParameters* player = startFor([](CProfileParameters& p) { p.setBool("ShowTutorialOn", false); });
    ASSERT_EQ(player->getInt("MaxUnlockedLevelIndex"), -1);
    // More settings listed than the map has overlays for: the map stops at
    // its last overlay.
    CArray<int>& lastLevels = m_game->getGlobalConfig()->SettingsLastLevelsNumbers;
    for (int number : {48, 60, 72})
        lastLevels.push_back(number);
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    ASSERT_EQ(map()->getSettingOverlays().size(), 4u);
    // The first setting opens for the new player: its clouds clear away.
    EXPECT_EQ(stateOf(map()->getSettingOverlays()[0]), "Passed");
    for (uint32_t k = 1; k < 4; ++k)
        EXPECT_EQ(stateOf(map()->getSettingOverlays()[k]), "Normal") << k;
    GMapScene* scene = map();
    ASSERT_NE(scene, nullptr);
    const CArray<GMapLocationButton*>& buttons = scene->getLocationButtons();
    ASSERT_EQ(buttons.size(), 48u);
    EXPECT_TRUE(buttons[0]->isVisible());
    EXPECT_TRUE(buttons[0]->isAvailable());
    EXPECT_TRUE(buttons[0]->isSelected());
    EXPECT_FALSE(buttons[0]->isCompleted());
    EXPECT_EQ(stateOf(buttons[0]->getLevelMarker()), "Locked") << "open but not passed";
    for (uint32_t i = 1; i < buttons.size(); ++i)
        EXPECT_FALSE(buttons[i]->isVisible()) << i;
    EXPECT_EQ(narrow(buttons[0]->getMarkerText()->getText()), "1");
    EXPECT_FALSE(onScreen("HQButton")->isVisible()) << "the town hall opens later";
    EXPECT_EQ(player->getInt("LevelIndex"), 0) << "no level before the first";
    EXPECT_EQ(player->getInt("FirstPassedLevelNum"), GMapScene::FirstPassedConsumed);
    EXPECT_FALSE(player->getBool("PlayFirstComics"));
    ASSERT_TRUE(runFor(2500));
    expectLooksLikeReference("MapSceneNewPlayer");
}

// A new player's map greets her with its tutorial, which listens to the
// game's input while the map shows. Left for the menu before she answered it,
// the map ends it: it no longer listens, and the menu's buttons work.
TEST_F(BetweenLevels, TheMapsTutorialStopsListeningWhenTheMapIsLeft) {
    startFor([](CProfileParameters& p) {
        p.setBool("ShowTutorialOn", true);
        p.setBool("ShowTutorialMap1", true);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    ASSERT_NE(map()->getTutorial(), nullptr);
    CRefHandle<GTutorialController> tutorial = CRefHandle<GTutorialController>::share(map()->getTutorial());
    EXPECT_TRUE(m_game->getEngine()->isListener(tutorial.get()));
    EXPECT_EQ(tutorial->getHintIndex(), 0) << "the greeting waits for a click";
    ASSERT_TRUE(press(CEventKey::KeyEscape));
    ASSERT_TRUE(settleOn("MainMenuScene"));
    EXPECT_FALSE(m_game->getEngine()->isListener(tutorial.get()));
    ASSERT_TRUE(click("NewGameButton"));
    EXPECT_TRUE(settleOn("MapNewScene", 500)) << "the menu took the click";
}

// The map's greeting waits for a click and takes one anywhere: on the map,
// on the guide's window, on a control. The click that moves it on does
// nothing else (Play starts no level), and the next hint's own click, on the
// first stop, gets through. The greeting dims the map and asks nothing else:
// left alone, it goes by itself once read.
TEST_F(BetweenLevels, TheMapsGreetingGoesOnWithAClickAnywhereOrOnceReadAndThatClickDoesNothingElse) {
    const struct {
        const char* what;
        std::function<CVector2di()> where; // none: no click
    } cases[] = {
        {"the map",
         [] {
             return CVector2di{760, 150};
         }},
        {"the guide's window", [this] { return middleOf(map()->getTutorial()->getWindow()); }},
        {"the Play button", [this] { return middleOf(onScreen("PlayButton")); }},
        {"nobody", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startFor([](CProfileParameters& p) {
            p.setBool("ShowTutorialOn", true);
            p.setBool("ShowTutorialMap1", true);
        });
        ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
        CRefHandle<GTutorialController> tutorial = CRefHandle<GTutorialController>::share(map()->getTutorial());
        ASSERT_NE(tutorial, nullptr);
        ASSERT_TRUE(runFor(500));
        EXPECT_EQ(tutorial->getHintIndex(), 0);
        if (c.where) {
            ASSERT_TRUE(clickAt(c.where()));
            ASSERT_TRUE(runFor(500));
        } else {
            const auto reading = uint64_t(textReadingTime(
                int32_t(CEngineManagers::instance().getDictionary()->get(CString("TutMap_Welcome")).length())));
            ASSERT_GT(reading, 1000u);
            ASSERT_TRUE(runFor(reading - 1000));
            EXPECT_EQ(tutorial->getHintIndex(), 0) << "read first";
            ASSERT_TRUE(runFor(1000));
        }
        EXPECT_EQ(tutorial->getHintIndex(), 1);
        EXPECT_EQ(currentSceneName(), "MapNewScene") << "the click went on to the control under it";
        if (&c == &cases[0])
            expectLooksLikeReference("MapTutorialFirstStop");
        ASSERT_TRUE(click("Location1"));
        ASSERT_TRUE(runFor(300));
        EXPECT_EQ(tutorial->getHintIndex(), 2);
        tutorial.reset();
        restart();
    }
}

TEST_F(BetweenLevels, TheMapShowsProgressRanksAndTheLevelJustOpenedAndPlayStartsTheChosenLevel) {
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 5);
        p.setInt("FirstPassedLevelNum", 5);
        p.setInt("LevelIndex", 6);
        p.setString("Ranks", "1;2;0;1;2;1");
        p.setBool("ShowTutorialOn", false);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    const CArray<GMapLocationButton*>& buttons = map()->getLocationButtons();
    for (uint32_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->isVisible(), i <= 6) << i;
    EXPECT_TRUE(buttons[0]->isCompleted());
    EXPECT_TRUE(buttons[1]->isGold());
    EXPECT_FALSE(buttons[2]->isCompleted() || buttons[2]->isGold());
    EXPECT_EQ(stateOf(buttons[5]->getLevelMarker()), "FirstPassed");
    EXPECT_EQ(stateOf(buttons[4]->getLevelMarker()), "Passed");
    EXPECT_TRUE(buttons[6]->isSelected()) << "the level just opened is the chosen one";
    EXPECT_EQ(stateOf(buttons[6]->getLevelMarker()), "Locked");
    EXPECT_EQ(buttons[6]->getLastMarkerState(), CName("DefaultPressed"));
    EXPECT_EQ(player->getInt("FirstPassedLevelNum"), GMapScene::FirstPassedConsumed);

    // The hint of a hovered level shows after half a second.
    BaseNode* hint = map()->getLevelHint();
    ASSERT_NE(hint, nullptr);
    const CVector2di third = middleOf(onScreen("Location3"));
    ASSERT_TRUE(post(new CEventMouseMove(third.x, third.y)));
    ASSERT_TRUE(runFor(300));
    EXPECT_FALSE(hint->isVisible());
    ASSERT_TRUE(runFor(600));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(narrow(nodeCast<TextNode>(hint->findChild(CName("LevelText"), 1))->getText()), "Level 3");
    expectLooksLikeReference("MapSceneProgress");

    // The tag stays whole inside the map's frame: centred over a marker in
    // the middle, moved in over the first one at the frame's left edge.
    const struct {
        const char* location;
        const char* text;
    } tags[] = {{"Location3", "Level 3"}, {"Location1", "Level 1"}};
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag.location);
        const CVector2di middle = middleOf(onScreen(tag.location));
        ASSERT_TRUE(post(new CEventMouseMove(middle.x, middle.y)));
        ASSERT_TRUE(runFor(900));
        ASSERT_TRUE(hint->isVisible());
        EXPECT_EQ(narrow(nodeCast<TextNode>(hint->findChild(CName("LevelText"), 1))->getText()), tag.text);
        const BaseNode* frame = hint->findChild(CName("Frame"), 1);
        ASSERT_NE(frame, nullptr);
        const CVector3d corner = frame->getAbsoluteTransformation().translation();
        EXPECT_GE(corner.x, 41.0f);
        EXPECT_LE(corner.x + frame->getBounds().x, 982.0f);
        EXPECT_GE(corner.y, 113.0f);
        EXPECT_LE(corner.y + frame->getBounds().y, float(middle.y)) << "above its marker";
    }

    // The next visit shows the level passed as any other.
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    const CArray<GMapLocationButton*>& again = map()->getLocationButtons();
    EXPECT_EQ(stateOf(again[5]->getLevelMarker()), "Passed");
    EXPECT_EQ(stateOf(again[6]->getLevelMarker()), "Locked");
    EXPECT_TRUE(again[6]->isSelected());

    // Choosing a level and Play: the loading screen loads that level.
    ASSERT_TRUE(click("Location3"));
    ASSERT_TRUE(runFor(200));
    EXPECT_EQ(player->getInt("LevelIndex"), 2);
    EXPECT_TRUE(again[2]->isSelected());
    EXPECT_FALSE(again[6]->isSelected());
    ASSERT_TRUE(click("PlayButton"));
    EXPECT_EQ(nextIntroMode(), IntroLevel);
    EXPECT_EQ(narrow(nodeCast<GIntroScene>(top())->getLevelFolder()), "levels/level3/");
}

TEST_F(BetweenLevels, TheTownHallButtonShowsFromTheLevelBeforeTheTownHallLevel) {
    for (int maxUnlocked : {7, 8}) {
        SCOPED_TRACE(maxUnlocked);
        startFor([&](CProfileParameters& p) {
            p.setInt("MaxUnlockedLevelIndex", maxUnlocked);
            p.setInt("LevelIndex", 0);
            p.setBool("ShowTutorialOn", false);
        });
        m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
        ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
        EXPECT_EQ(onScreen("HQButton")->isVisible(), maxUnlocked == 8);
        if (maxUnlocked == 8) {
            // Pushed over the map; Esc comes back to it.
            ASSERT_TRUE(click("HQButton"));
            ASSERT_TRUE(settleOn("HeadquartersScene"));
            EXPECT_EQ(std::string(top()->getSceneBelow()->getName().str().c_str()), "MapNewScene");
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(settleOn("MapNewScene"));
        }
        restart();
    }
}

TEST_F(BetweenLevels, TownHallPurchasesSurviveARestart) {
    const auto setup = [](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 11);
        p.setString("Ranks", "1;1;1;1;1;1;1;1;1;2;2");
        p.setBool("ShowTutorialOn", false);
    };
    startFor(setup);
    m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->getPointsLeft(), 3u);
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("Points"))->getText()), "3");
    for (const char* part : {"Boiler", "Clock"}) {
        BaseNode* area = hq->getUpgradesNode()->findChild(CName(part), 1)->findChild(CName("HitArea"), 1);
        ASSERT_TRUE(clickAt(middleOf(area)));
        ASSERT_TRUE(runFor(100));
    }
    EXPECT_EQ(hq->getPointsLeft(), 1u);
    EXPECT_EQ(narrow(nodeCast<TextNode>(onScreen("Points"))->getText()), "1");
    // The cursor leaves the parts, and the rays of the purchases fade.
    ASSERT_TRUE(clickAt({900, 700}));
    ASSERT_TRUE(runFor(1500));
    expectLooksLikeReference("HeadquartersScene");

    restart();
    CProfileParameters* player = startFor(nullptr);
    EXPECT_EQ(narrow(player->getStringW("Upgrades1")), "Boiler;Clock");
    m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_EQ(hq->getBoughtChain1().size(), 2u);

    EXPECT_EQ(hq->getPointsLeft(), 1u);
    BaseNode* boiler = hq->getUpgradesNode()->findChild(CName("Boiler"), 1);
    EXPECT_EQ(stateOf(boiler->findChild(CName("Image"), 1)), "up0_AlreadyBought");
    BaseNode* porch = hq->getUpgradesNode()->findChild(CName("Porch"), 1);
    EXPECT_NE(stateOf(porch->findChild(CName("Image"), 1)), "up0_AlreadyBought");
    // What is still to buy flashes; what was bought does not.
    for (const HQConfigItem& item : hq->getConfiguration()->getItems())
        for (const HQConfigEntry& entry : item.entries)
            EXPECT_EQ(entry.flashing, entry.name != CName("Boiler") && entry.name != CName("Clock"))
                << entry.name.str().c_str();
}

TEST_F(BetweenLevels, ATownHallPurchaseThatCouldNotBeSavedIsToldOnceAndSavedAtTheNextChance) {
    const auto setup = [](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 11);
        p.setString("Ranks", "1;1;1;1;1;1;1;1;1;2;2");
        p.setBool("ShowTutorialOn", false);
    };
    CProfileParameters* player = startFor(setup);
    m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    const auto told = [&] {
        auto* box = nodeCast<MessageBoxNode>(m_game->getSceneManager()->getCurrentScene());
        return box && box->getBody() == CStringW(u"%ProgressSaveFailed%") && isSettled() ? box : nullptr;
    };
    const auto buy = [&](const char* part) {
        BaseNode* area = hq->getUpgradesNode()->findChild(CName(part), 1)->findChild(CName("HitArea"), 1);
        // Every write fails, as on a full disk (the save before with them).
        FileFaults failing(PlatformFileCall::Write);
        EXPECT_TRUE(clickAt(middleOf(area)));
        EXPECT_TRUE(runFor(100));
        return !failing.calls().empty();
    };

    ASSERT_TRUE(buy("Boiler"));
    ASSERT_TRUE(runUntil([&] { return told() != nullptr; }));
    EXPECT_EQ(narrow(player->getStringW("Upgrades1")), "Boiler") << "the purchase stands";
    EXPECT_EQ(hq->getPointsLeft(), 2u);
    ASSERT_TRUE(clickAt(middleOf(told()->getButton(0))));
    ASSERT_TRUE(settleOn("HeadquartersScene", 0));

    // A second failure on the same visit is not told again.
    ASSERT_TRUE(buy("Clock"));
    ASSERT_TRUE(runFor(1500));
    EXPECT_EQ(told(), nullptr);
    EXPECT_EQ(top(), hq);

    // The map saves on the way back; a restart finds both purchases.
    ASSERT_TRUE(press(CEventKey::KeyEscape));
    ASSERT_TRUE(settleOn("MapNewScene"));
    restart();
    player = startFor(nullptr);
    EXPECT_EQ(narrow(player->getStringW("Upgrades1")), "Boiler;Clock");
}

// Pointing at a part tells what it is and what it costs, with points to
// spend or none; the screen's own text comes back off the parts.
TEST_F(BetweenLevels, PointingAtAPartOfTheTownHallTellsWhatItIsAndWhatItCosts) {
    const auto setup = [](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 5);
        p.setString("Ranks", "1;1;1;1;1;1");
        p.setStringW("Upgrades1", CStringW(u"Boiler"));
        p.setBool("ShowTutorialOn", false);
    };
    startFor(setup);
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    ASSERT_EQ(hq->getPointsLeft(), 0u) << "the one free point went on the boiler";
    auto* info = nodeCast<TextNode>(onScreen("InfoText"));
    ASSERT_NE(info, nullptr);
    const std::string own = narrow(info->getText());
    const auto hitOf = [&](const char* part) {
        return middleOf(hq->getUpgradesNode()->findChild(CName(part), 1)->findChild(CName("HitArea"), 1));
    };
    const struct {
        const char* part;
        const char* told;
    } rows[] = {
        {"Clock", "The clock keeps the whole town on time. It costs one point."},
        {"Boiler", "The boiler keeps the hall warm through the winter. It stands already."},
        {"Flag", "The flag shows the town's colours from afar. It costs one point."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.part);
        ASSERT_TRUE(moveTo(hitOf(row.part)));
        EXPECT_EQ(narrow(info->getText()), row.told);
    }
    ASSERT_TRUE(moveTo({900, 700}));
    EXPECT_EQ(narrow(info->getText()), own);
    ASSERT_TRUE(moveTo(hitOf("Clock")));
    ASSERT_TRUE(runFor(300));
    expectLooksLikeReference("TownHallPartInfo");
}

// The town hall's first tutorial clicked through as a player does: a click
// anywhere, also on the guide's window, moves a hint on; the boiler is bought
// at the hint that points at it; the last hint ends by itself and gives the
// square and the way back to the player.
using TownHallTutorial = BetweenLevels;

TEST_F(TownHallTutorial, AClickAnywhereMovesItOnTheBoilerIsBoughtAndItEnds) {
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 11);
        p.setString("Ranks", "1;1;1;1;1;1;1;1;1;2;2");
        p.setBool("ShowTutorialOn", true);
        p.setBool("ShowTutorialHQ1", true);
    });
    m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    ASSERT_EQ(hq->getPointsLeft(), 3u);
    GTutorialController* tutorial = hq->getTutorial();
    ASSERT_NE(tutorial, nullptr);
    BaseNode* window = tutorial->getWindow();
    ASSERT_NE(window, nullptr);
    const auto hintText = [&] {
        const auto* words = nodeCast<TextNode>(window->findChild(CName("Text"), 1));
        return words ? narrow(words->getText()) : std::string();
    };
    EXPECT_EQ(hintText(), "%TutHQ_Welcome%");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(onScreen("BackButton")->isVisible()) << "the tutorial is not left halfway";
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("TownHallTutorial");

    // A click on the window: the next hint, and nothing bought.
    ASSERT_TRUE(clickAt(middleOf(window)));
    ASSERT_TRUE(runFor(100));
    ASSERT_EQ(hq->getTutorial(), tutorial);
    EXPECT_EQ(tutorial->getHintIndex(), 1);
    EXPECT_EQ(hintText(), "%TutHQ_Boiler%");
    EXPECT_EQ(hq->getPointsLeft(), 3u);

    // The boiler it points at, clicked: bought, and the last hint.
    BaseNode* boiler = hq->getUpgradesNode()->findChild(CName("Boiler"), 1);
    ASSERT_NE(boiler, nullptr);
    const uint64_t boilerClickedAt = m_game->getTotalTime();
    ASSERT_TRUE(clickAt(middleOf(boiler->findChild(CName("HitArea"), 1))));
    ASSERT_TRUE(runFor(100));
    EXPECT_EQ(narrow(player->getStringW("Upgrades1")), "Boiler");
    EXPECT_EQ(hq->getPointsLeft(), 2u);
    ASSERT_EQ(hq->getTutorial(), tutorial);
    EXPECT_EQ(tutorial->getHintIndex(), 2);
    EXPECT_EQ(hintText(), "%TutHQ_Done%");

    // The last hint ends by itself: the window goes, the back button comes
    // back and the tutorial is not shown again.
    ASSERT_TRUE(runUntil([&] { return hq->getTutorial() == nullptr; }));
    EXPECT_GE(m_game->getTotalTime() - boilerClickedAt, 6000u) << "the last hint is shown for its time";
    EXPECT_EQ(shownOnScreen("TutorialWindow"), nullptr);
    EXPECT_TRUE(onScreen("BackButton")->isVisible());
    EXPECT_FALSE(player->getBool("ShowTutorialHQ1"));

    // The square is the player's: any part can be bought now.
    BaseNode* clock = hq->getUpgradesNode()->findChild(CName("Clock"), 1);
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(clickAt(middleOf(clock->findChild(CName("HitArea"), 1))));
    ASSERT_TRUE(runFor(100));
    EXPECT_EQ(narrow(player->getStringW("Upgrades1")), "Boiler;Clock");
    EXPECT_EQ(hq->getPointsLeft(), 1u);
}

TEST_F(BetweenLevels, InTheSecondRoundEveryPartStandsAndThoseBoughtAgainShowTheirFinerForm) {
    // Every part bought once and three of them twice, with no point left:
    // nothing flashes or glows, and the picture holds both forms side by side.
    startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 20);
        // Eight top ranks from the town hall level on, and the first
        // point: the nine parts bought.
        p.setString("Ranks", "2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2");
        p.setBool("ShowTutorialOn", false);
        p.setStringW("Upgrades1", CStringW(u"Garden;Boiler;Porch;Clock;Bell;Flag"));
        p.setStringW("Upgrades2", CStringW(u"Boiler;Porch;Flag"));
    });
    m_game->getGlobalConfig()->AllowHQUpgradeFromLevel = 9;
    ASSERT_TRUE(goTo(IntroTownHall, "HeadquartersScene"));
    auto* hq = nodeCast<GHeadquartersScene>(top());
    ASSERT_NE(hq, nullptr);
    ASSERT_EQ(hq->getPointsLeft(), 0u);
    for (const char* part : {"Boiler", "Porch", "Flag"})
        EXPECT_EQ(stateOf(hq->getUpgradesNode()->findChild(CName(part), 1)->findChild(CName("Image"), 1)),
                  "up1_AlreadyBought")
            << part;
    for (const char* part : {"Garden", "Clock", "Bell"})
        EXPECT_EQ(stateOf(hq->getUpgradesNode()->findChild(CName(part), 1)->findChild(CName("Image"), 1)), "up1")
            << part;
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("TownHallSecondRound");
}

TEST_F(BetweenLevels, TheDeveloperUnlockKeyOpensTheNextLevelButNoneAfterTheLastAndEscLeavesForTheMenu) {
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", kLevelCount - 3);
        p.setInt("LevelIndex", kLevelCount - 3);
        p.setBool("ShowTutorialOn", false);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    const CArray<GMapLocationButton*>& buttons = map()->getLocationButtons();
    EXPECT_FALSE(buttons[kLevelCount - 1]->isVisible());
    // Only in developer mode.
    ASSERT_TRUE(press('U'));
    EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), kLevelCount - 3);
    GGameApplication::setDeveloperMode(true);
    ASSERT_TRUE(press('U'));
    EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), kLevelCount - 2);
    EXPECT_EQ(player->getInt("LevelIndex"), kLevelCount - 1);
    EXPECT_TRUE(buttons[kLevelCount - 1]->isVisible());
    EXPECT_TRUE(buttons[kLevelCount - 1]->isSelected());
    EXPECT_FALSE(buttons[kLevelCount - 3]->isSelected());
    // The last level opened, the key opens nothing more and asks for no
    // button past the last.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(press('U'));
    EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), kLevelCount - 1);
    EXPECT_EQ(player->getInt("LevelIndex"), kLevelCount - 1);
    GGameApplication::setDeveloperMode(false);

    ASSERT_TRUE(press(CEventKey::KeyEscape));
    EXPECT_EQ(nextIntroMode(), IntroMainMenu);
}

// The developer's unlock key opens the next level as passing the last open
// one does, and the map shows at once what is open: the town hall's button
// from the level that opens it, a season's clouds clearing as its first
// level opens; pressed again and again, the map then looks as it does when
// it is loaded again.
TEST_F(BetweenLevels, TheDeveloperUnlockKeyShowsAtOnceWhatItOpens) {
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 0);
        p.setInt("FirstPassedLevelNum", -10);
        p.setInt("LevelIndex", 1);
        p.setBool("ShowTutorialOn", false);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    const CArray<int>& lastLevels = m_game->getGlobalConfig()->SettingsLastLevelsNumbers;
    const int32_t townHallLevel = m_game->getGlobalConfig()->AllowHQUpgradeFromLevel;
    ASSERT_EQ(map()->getSettingOverlays().size(), lastLevels.size() + 1);
    // Overlay k hides the season after the k-th: it clears once the level
    // after that season's last is open.
    auto expectOpened = [&] {
        const CArray<BaseNode*>& overlays = map()->getSettingOverlays();
        const int32_t maxUnlocked = player->getInt("MaxUnlockedLevelIndex");
        for (uint32_t k = 1; k < overlays.size(); ++k)
            EXPECT_EQ(overlays[k]->isVisible(), maxUnlocked < lastLevels[k - 1] - 1)
                << "season " << k + 1 << " with levels up to " << maxUnlocked + 2 << " open";
        EXPECT_EQ(onScreen("HQButton")->isVisible(), maxUnlocked >= townHallLevel - 1) << "the town hall's button";
    };
    expectOpened();

    GGameApplication::setDeveloperMode(true);
    CRefHandle<CPixelImage> opened;
    while (player->getInt("MaxUnlockedLevelIndex") < kLevelCount - 1) {
        ASSERT_TRUE(press('U'));
        const int32_t maxUnlocked = player->getInt("MaxUnlockedLevelIndex");
        SCOPED_TRACE(maxUnlocked);
        // The clearing of a season fades for two seconds.
        if (std::find(lastLevels.begin(), lastLevels.end(), maxUnlocked + 1) != lastLevels.end()) {
            ASSERT_TRUE(runFor(2500));
        }
        expectOpened();
        if (::testing::Test::HasFailure())
            break;
        if (maxUnlocked == lastLevels[0] - 1) {
            // The map loaded again after the first season's end: the same.
            CRefHandle<CPixelImage> pressed(screenshot());
            GGameApplication::setDeveloperMode(false);
            ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
            ASSERT_TRUE(runFor(1500));
            CRefHandle<CPixelImage> loaded(screenshot());
            ASSERT_TRUE(pressed && loaded);
            EXPECT_LE(sceneflow::differingPixels(*pressed, *loaded, 12), 20u);
            GGameApplication::setDeveloperMode(true);
        }
    }
    GGameApplication::setDeveloperMode(false);
}

TEST_F(BetweenLevels, TheJourneyOnTheMapReachesTheSecondSeason) {
    startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 12);
        p.setInt("FirstPassedLevelNum", -10);
        p.setInt("LevelIndex", 13);
        p.setString("Ranks", "1;2;1;1;2;1;1;1;2;1;1;1;1");
        p.setBool("ShowTutorialOn", false);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    const CArray<GMapLocationButton*>& buttons = map()->getLocationButtons();
    for (uint32_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->isVisible(), i <= 13) << i;
    // The summer's clouds have cleared; autumn and winter still wait.
    const CArray<BaseNode*>& overlays = map()->getSettingOverlays();
    ASSERT_EQ(overlays.size(), 4u);
    EXPECT_FALSE(overlays[1]->isVisible());
    EXPECT_TRUE(overlays[2]->isVisible());
    EXPECT_TRUE(overlays[3]->isVisible());
    ASSERT_TRUE(runFor(1500));
    expectLooksLikeReference("MapSceneSecondSeason");
}

// A new game's comic, read as a player reads it: the panels come one by one,
// each with its caption and its speech held for the time it takes to read,
// then the whole page shows again and the game goes on to the map.
TEST_F(BetweenLevels, TheArrivalComicPlaysPanelByPanelAndLeadsToTheMap) {
    CProfileParameters* player = startFor([](CProfileParameters& p) { p.setBool("ShowTutorialOn", false); });
    ASSERT_TRUE(top()->goToIntro(IntroComics, CStringW(u"scenes/Comics/episode1/ComicsScene.mscn"), 0));
    ASSERT_TRUE(settleOn("ComicsScene"));
    ASSERT_NE(nodeCast<GComicsScene>(top()), nullptr);
    BaseNode* parts = onScreen("Parts");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->getChildren().size(), 4u);
    auto bubble = [&](uint32_t part, const char* name) {
        return parts->getChildren()[part]->findChild(CName("Bg"), 1)->findChild(CName(name), 1);
    };
    // A bubble is read while it and its part show.
    auto reading = [&](uint32_t part) {
        return parts->getChildren()[part]->isVisible() && bubble(part, "TextBg")->isVisible();
    };
    ASSERT_TRUE(runUntil([&] { return reading(0); }));
    EXPECT_TRUE(bubble(0, "TextBgNoDisappear")->isVisible()) << "the caption shows first";
    EXPECT_FALSE(parts->getChildren()[1]->isVisible());
    ASSERT_TRUE(runFor(400));
    expectLooksLikeReference("ComicsFirstPanel");

    // Nobody clicks: each speech goes when its reading time is over.
    for (uint32_t part = 1; part < 4; ++part) {
        SCOPED_TRACE(part);
        ASSERT_TRUE(runUntil([&] { return reading(part); }));
        EXPECT_FALSE(bubble(part - 1, "TextBg")->isVisible());
    }
    auto* replay = nodeCast<ControlNode>(onScreen("ReplayButton"));
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(runUntil([&] { return replay->isEnabled(); }));
    for (BaseNode* part : parts->getChildren())
        EXPECT_TRUE(part->isVisible());
    ASSERT_TRUE(runFor(800));
    expectLooksLikeReference("ComicsWholePage");

    ASSERT_TRUE(click("NextButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);
    EXPECT_EQ(player->getInt("LevelIndex"), 0);
}

// A new game's comic read by a player who clicks on: "Go on", or a click on
// the page, brings each panel in turn, so every one is seen; the button that
// leaves the comic says where it goes, in either language, and goes there.
TEST_F(BetweenLevels, ANewPlayerGoesOnPanelByPanelAndTheLeavingButtonSaysItGoesToTheMap) {
    CProfileParameters* player = startFor(nullptr);
    ASSERT_TRUE(player->getBool("PlayFirstComics"));
    ASSERT_TRUE(goTo(IntroMainMenu, "MainMenuScene"));
    ASSERT_TRUE(click("NewGameButton"));
    ASSERT_TRUE(settleOn("ComicsScene"));
    auto* leave = nodeCast<ButtonNode>(onScreen("NextButton"));
    ASSERT_NE(leave, nullptr);
    ASSERT_NE(leave->getTextChild(), nullptr);
    EXPECT_EQ(narrow(leave->getTextChild()->getDisplayText()), "To the map");
    BaseNode* parts = onScreen("Parts");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->getChildren().size(), 4u);
    auto* comic = nodeCast<GComicsScene>(top());
    ASSERT_NE(comic, nullptr);
    // The speech of `part` shows whole.
    auto speaking = [&](uint32_t part) {
        BaseNode* speech = parts->getChildren()[part]->findChild(CName("Bg"), 1)->findChild(CName("TextBg"), 1);
        return comic->getCurrentPart() == int32_t(part) && parts->getChildren()[part]->isVisible() &&
               speech->isVisible() && speech->getAbsoluteColor().alpha() == 0xFF;
    };
    auto partsShown = [&] {
        uint32_t shown = 0;
        for (BaseNode* part : parts->getChildren())
            shown += part->isVisible() ? 1 : 0;
        return shown;
    };
    for (uint32_t part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        // Once its speech shows, a click goes on; long before the speech
        // would have gone by itself.
        ASSERT_TRUE(runUntil([&] { return speaking(part); }));
        EXPECT_EQ(partsShown(), part + 1);
        const int32_t readingLeft = comic->getReadingTime();
        EXPECT_GT(readingLeft, 1000);
        const uint64_t clicked = m_game->getTotalTime();
        // "Go on", or a click anywhere on the page: on the panel itself.
        if (part % 2 == 0)
            ASSERT_TRUE(click("GoOnButton"));
        else
            ASSERT_TRUE(clickAt(middleOf(parts->getChildren()[part])));
        ASSERT_TRUE(runUntil([&] { return comic->getCurrentPart() > int32_t(part); }));
        EXPECT_LT(m_game->getTotalTime() - clicked, uint64_t(readingLeft))
            << "gone on before the speech went by itself";
        EXPECT_EQ(currentSceneName(), "ComicsScene");
    }
    auto* replay = nodeCast<ControlNode>(onScreen("ReplayButton"));
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(runUntil([&] { return replay->isEnabled(); }));
    EXPECT_EQ(partsShown(), 4u);
    EXPECT_TRUE(replay->isVisible());
    EXPECT_FALSE(onScreen("GoOnButton")->isVisible()) << "nothing more to go on to";

    GGameApplication::setDeveloperMode(true);
    ASSERT_TRUE(press(CEventKey::KeyF3));
    EXPECT_EQ(leave->getTextChild()->getDisplayText(), CStringW(u"На карту"));
    ASSERT_TRUE(press(CEventKey::KeyF3));
    GGameApplication::setDeveloperMode(false);
    ASSERT_TRUE(click("NextButton"));
    EXPECT_EQ(nextIntroMode(), IntroMap);
}

// Towns along the journey as a player first sees them, a few seconds after
// the goals were read: their rows, roads and the things by the road, each in
// its season (the fourth: its fallen tree clear of the no-entry sign of the
// place it cuts off).
TEST_F(BetweenLevels, TheTownsAlongTheJourneyAsAPlayerFirstSeesThem) {
    for (int number : {4, 9, 20, 30, 48}) {
        SCOPED_TRACE("level " + std::to_string(number));
        startFor([number](CProfileParameters& p) {
            p.setInt("MaxUnlockedLevelIndex", number - 2);
            p.setInt("LevelIndex", number - 1);
            p.setBool("ShowTutorialOn", false);
            p.setBool("ShowTipsOn", false);
        });
        ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
        ASSERT_TRUE(click("PlayButton"));
        EXPECT_EQ(nextIntroMode(), IntroLevel);
        // A comic may come first.
        ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 3000));
        expectLooksLikeReference("Town" + std::to_string(number));
        restart();
    }
}

// Briar Pass leaves building materials by the road past the bend. A click
// sends the guide there, not the workers; as she reaches the pile she says
// so the first time, and she carries it home to the town hall's store.
TEST_F(BetweenLevels, TheGuideFetchesThePileByTheRoadAndSaysHowTheFirstTime) {
    startFor([](CProfileParameters& p) {
        p.setInt("MaxUnlockedLevelIndex", 26);
        p.setInt("LevelIndex", 26);
        p.setBool("ShowTutorialOn", false);
        p.setBool("ShowTipsOn", false);
    });
    ASSERT_TRUE(goTo(IntroMap, "MapNewScene"));
    ASSERT_TRUE(click("PlayButton"));
    ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 500));

    // The town's piles, wagons and the like are its locations, numbered as
    // the map is read; the one by the road is among them.
    GOnRoadLocationNode* pile = nullptr;
    std::string name;
    for (int n = 1; n <= 12 && !pile; ++n) {
        name = "Location" + std::to_string(n);
        auto* location = nodeCast<GOnRoadLocationNode>(onScreen(name.c_str(), 12));
        if (location && location->getTemplateName() == CName("OnRoadMaterials"))
            pile = location;
    }
    ASSERT_NE(pile, nullptr) << "the pile by the road";
    EXPECT_FALSE(pile->getFirstTutorialFileName().empty());
    ASSERT_TRUE(pile->isReachable()) << "nothing lies between the town hall and the pile";
    auto* office = nodeCast<GMajorOfficeNode>(onScreen("MajorOffice", 12));
    ASSERT_NE(office, nullptr);
    const int materials = office->getResource(CName("Materials"));

    ASSERT_TRUE(click(name.c_str()));
    EXPECT_TRUE(pile->isGuideSent());
    ASSERT_TRUE(runUntil([&] { return shownOnScreen("SkipTutorialButton") != nullptr; }))
        << "the guide's tip shows as she reaches the pile";
    ASSERT_TRUE(runFor(600));
    expectLooksLikeReference("PileGuideTip");

    ASSERT_TRUE(runUntil([&] { return pile->getWorkState() == GOnRoadLocationNode::Done; }));
    ASSERT_TRUE(runUntil([&] { return office->getResource(CName("Materials")) >= materials + 12; }))
        << "she brings the pile's materials home";
    EXPECT_FALSE(pile->isVisible() && pile->isEnabled());
}
