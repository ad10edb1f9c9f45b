// The play screen over a level scene of the world: the level start, the
// arrivals, the level clock and its warnings, the group change and the
// window's focus, case by case.

#include "engine/content/CProfileParameters.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/app/GGameApplication.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/play/GPlayUpperPanel.h"
#include "game/play/GTutorialController.h"
#include "game/world/GGameLevelScene.h"
#include "tests/engine/sound/FakeSound.h"
#include "tests/game/play/PlayScreenTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cstdint>
#include <optional>
#include <vector>

using namespace sceneflow;

namespace {

constexpr const char* kPlayLevelRunTablesTabs =
    R"(<TabsConfiguration><Tab Type="Apartment"><Button Template="House1"/></Tab>
    </TabsConfiguration>)";

// A level whose groups last `times` seconds, the clock and the rating on
// unless said.
std::string playLevelRunTablesLevelWithGroups(const std::vector<int>& times, bool clockOn = true,
                                              bool ratingOn = true) {
    std::string xml = std::string("<Level><IsClockOn Value=\"") + (clockOn ? "true" : "false") +
                      "\"/><IsRatingOn Value=\"" + (ratingOn ? "true" : "false") + "\"/><Objectives>";
    for (int time : times)
        xml += "<ObjectivesGroup Time=\"" + std::to_string(time) +
               "\"><Objective Type=\"Money\" Value=\"999999\" InfoStr=\"Rich\"/></ObjectivesGroup>";
    return xml + "</Objectives></Level>";
}

constexpr const char* kTutorial = R"(<Tutorial><Hint><Text Value="Hello"/><Actions><Action Type="MouseClick"/>
    </Actions></Hint></Tutorial>)";

} // namespace

class PlayLevelRunTables : public PlayScreenTest {
protected:
    // The play screen of the fixture game starts a level scene of the world
    // read from "levels/level<index + 1>/" with `configuration` (none: no
    // file) and `tutorial` (none: no file).
    bool startWorldLevel(const std::optional<std::string>& configuration, const char* tutorial = nullptr,
                         int levelIndex = 0) {
        const std::string folder = "levels/level" + std::to_string(levelIndex + 1) + "/";
        if (configuration)
            write(folder + "LevelConfiguration.xml", *configuration);
        if (tutorial)
            write(folder + "Tutorial.xml", tutorial);
        write("scenes/TabsConfiguration.xml", kPlayLevelRunTablesTabs);
        player()->setInt("LevelIndex", levelIndex);
        m_world = CRefHandle<GGameLevelScene>(new GGameLevelScene(CObjectName(), nullptr, nullptr));
        m_world->onLoaded();
        return m_play->startLevel(CStringW(folder.c_str()), m_world.get());
    }

    // The play screen placed (or uncovered, without `forward`) as the
    // scene manager tells it.
    void arrive(bool forward, SceneNode* from = nullptr) {
        CRefHandle<CEvent> started(new CEventSceneChangeStarted(from, m_play, forward));
        (void)m_play->handleEvent(started.get());
        CRefHandle<CEvent> finished(new CEventSceneChangeFinished(from, m_play, forward));
        (void)m_play->handleEvent(finished.get());
    }

    // The level's first group runs (its start waits for a first click).
    void runFirstGroup() {
        m_world->setObjectivesActive(true);
        m_world->checkObjectives();
        m_world->setRandomEventsPaused(false);
    }

    // "AlmostEnd" (1) and "TimeOver" (2) counted on one board, and marks on
    // the clock of the fixture HUD, whose checkpoints sound them.
    FakeSound::Board& clockCues() {
        // The cues' sounds live until the game ends, after the test's body.
        static FakeSound::Board board;
        board.started.clear();
        EXPECT_TRUE(addFakeCue(board, "AlmostEnd", -1, 1));
        EXPECT_TRUE(addFakeCue(board, "TimeOver", -1, 2));
        giveClockMarks();
        return board;
    }

    // The clock of the fixture HUD gets a mark template for its checkpoints.
    void giveClockMarks() {
        GProgressBarWithCheckpointsNode* clock = m_play->getTimeProgressBar();
        ASSERT_NE(clock, nullptr);
        CRefHandle<BaseNode> mark(new BaseNode(CObjectName(), nullptr, nullptr));
        mark->setName(CName("Checkpoint"));
        clock->addChild(mark.get());
        clock->onLoaded();
    }

    // The tutorial windows and arrows become the main templates.
    void useTutorialTemplates() {
        const std::vector<uint8_t> bytes = readAllBytes(kSourceFolder / "tests/game/play/data/TutorialTemplates.mscn");
        write("scenes/TutorialTemplates.mscn", std::string(bytes.begin(), bytes.end()));
        m_held.emplace_back(
            m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(u"scenes/TutorialTemplates.mscn"), false));
        auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(m_held.back().get()));
        ASSERT_NE(templates, nullptr);
        m_game->getSceneManager()->setTemplateCollection(templates);
    }

    void TearDown() override {
        GGameApplication::setDeveloperMode(false);
        m_world = nullptr;
        PlayScreenTest::TearDown();
    }

    CRefHandle<GGameLevelScene> m_world;
};

TEST_F(PlayLevelRunTables, TheLevelTutorialIsLoadedWhenTutorialsOrTipsAreWanted) {
    const struct {
        const char* what;
        bool tutorialOn;
        bool tipsOn;
        int tutorialLevel;
        int levelIndex;
        bool developer;
        bool loaded;
        bool skipsNonTips;
        bool skipsTips;
    } rows[] = {
        {"tutorials and tips, default tutorial level", true, true, -1, 0, false, true, false, false},
        {"tutorials without tips", true, false, -1, 0, false, true, false, true},
        // The tips belong to the tutorial the option switches off.
        {"tips on, the tutorial option off", false, true, -1, 0, false, false, false, false},
        {"neither", false, false, -1, 0, false, false, false, false},
        {"tutorial level reached", true, false, 3, 3, false, false, false, false},
        {"tutorial level reached, tips on", true, true, 3, 3, false, true, true, false},
        {"tutorial level passed", true, false, 3, 4, false, true, false, true},
        {"tutorial level reached, developer", true, false, 3, 3, true, true, false, true},
    };
    startGame();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        player()->setBool("ShowTutorialOn", row.tutorialOn);
        player()->setBool("ShowTipsOn", row.tipsOn);
        player()->setInt("ShowTutorialLevel", row.tutorialLevel);
        GGameApplication::setDeveloperMode(row.developer);
        ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}), kTutorial, row.levelIndex));
        GTutorialController* tutorial = m_play->getLevelTutorial();
        ASSERT_EQ(tutorial != nullptr, row.loaded);
        if (tutorial) {
            EXPECT_EQ(tutorial->skipsNonTipHints(), row.skipsNonTips);
            EXPECT_EQ(tutorial->skipsTipHints(), row.skipsTips);
            EXPECT_EQ(tutorial->getCurrentHint(), nullptr) << "it starts after the objectives window";
        }
    }
    // Without the file the level runs without tutorial.
    player()->setBool("ShowTutorialOn", true);
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}), nullptr, 6));
    EXPECT_EQ(m_play->getLevelTutorial(), nullptr);
}

TEST_F(PlayLevelRunTables, ALevelWithoutItsConfigurationOrTheTabsIsNotStartedAndSaysWhy) {
    startGame();
    {
        LogCapture log;
        EXPECT_FALSE(startWorldLevel(std::nullopt, nullptr, 8));
        EXPECT_EQ(log.count("ERR: Unable to find configuration for the level: levels/level9/"), 1u);
        EXPECT_EQ(log.count("ERR: "), 1u);
        EXPECT_NE(m_play->getLevelScene(), m_world.get());
    }
    {
        std::filesystem::remove(m_dir.path() / "assets/scenes/TabsConfiguration.xml");
        write("levels/level2/LevelConfiguration.xml", playLevelRunTablesLevelWithGroups({60}));
        m_world = CRefHandle<GGameLevelScene>(new GGameLevelScene(CObjectName(), nullptr, nullptr));
        LogCapture log;
        EXPECT_FALSE(m_play->startLevel(CStringW(u"levels/level2/"), m_world.get()));
        EXPECT_EQ(log.count("ERR: Unable to load tabs configuration."), 1u);
        EXPECT_EQ(log.count("ERR: "), 1u);
    }
}

TEST_F(PlayLevelRunTables, TheClockHasOneCheckpointPerGroupAtTheSumOfTheirTimes) {
    startGame();
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({120, 180})));
    arrive(true);
    GProgressBarWithCheckpointsNode* clock = m_play->getTimeProgressBar();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getMinValue(), 0.0f);
    EXPECT_EQ(clock->getMaxValue(), 300.0f);
    EXPECT_EQ(clock->getValue(), 0.0f);
    ASSERT_EQ(clock->getCheckpointTimes().size(), 2u);
    EXPECT_FLOAT_EQ(clock->getCheckpointTimes()[0], 0.4f);
    EXPECT_FLOAT_EQ(clock->getCheckpointTimes()[0] + clock->getCheckpointTimes()[1], 1.0f);
    EXPECT_EQ(m_play->getActionsTabs()->getActiveTab(), 3) << "the goals";
    // The level hangs under the screen's "Scene" through the overlay.
    SceneManager* overlay = m_game->getOverlaySceneManager();
    EXPECT_EQ(overlay->getParent(), m_play->findChild(CName("Scene"), 1));
    EXPECT_EQ(overlay->getCurrentScene(), m_world.get());
    EXPECT_EQ(m_world->getSceneManager(), overlay);

    // Back from a pushed screen the clock is not laid out again.
    clock->clearCheckpoints();
    arrive(false);
    EXPECT_TRUE(clock->getCheckpointTimes().empty());
}

// A thousand stages, each as long as a file can make it: the clock's end
// stops at the largest int rather than wrapping round.
TEST_F(PlayLevelRunTables, AThousandStagesAtTheLongestEndTheClockAtTheLargestInt) {
    startGame();
    ASSERT_TRUE(startWorldLevel(
        playLevelRunTablesLevelWithGroups(std::vector<int>(1001, LevelConfiguration::MaxGroupSecondsFromFile))));
    arrive(true);
    GProgressBarWithCheckpointsNode* clock = m_play->getTimeProgressBar();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getMaxValue(), float(INT32_MAX));
    ASSERT_EQ(clock->getCheckpointTimes().size(), 1001u);
    EXPECT_GT(clock->getCheckpointTimes()[0], 0.0f);
}

TEST_F(PlayLevelRunTables, TheGroupsEndIsAnnouncedOnceAndItsTimeOverOnce) {
    startGame();
    FakeSound::Board& board = clockCues();
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60, 60})));
    arrive(true);
    ASSERT_TRUE(m_play->update(20));
    ASSERT_TRUE(m_play->update(20));
    EXPECT_TRUE(board.started.empty()) << "no group, no time over";
    runFirstGroup();
    ASSERT_EQ(m_world->getGroupIndex(), 0);
    GProgressBarWithCheckpointsNode* clock = m_play->getTimeProgressBar();
    const struct {
        uint32_t levelMs;
        std::vector<int> started;
        float value;
    } steps[] = {
        {40000, {}, 40.0f},   {10000, {}, 50.0f},   {1, {1}, 50.001f},
        {9998, {1}, 59.999f}, {1, {1, 2}, 59.999f}, {5000, {1, 2}, 59.999f},
    };
    uint32_t total = 0;
    for (const auto& step : steps) {
        total += step.levelMs;
        SCOPED_TRACE(total);
        ASSERT_TRUE(m_world->update(step.levelMs));
        ASSERT_TRUE(m_play->update(0));
        EXPECT_EQ(board.started, step.started);
        EXPECT_NEAR(clock->getValue(), step.value, 0.0005f);
        EXPECT_EQ(m_play->isTimeOverPlayed(), step.started.size() == 2);
    }
    EXPECT_TRUE(m_play->isTimeOverPlayed());
    // "AlmostEnd" was stopped with its group's fade.
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    cues->update(3000);
    EXPECT_FALSE(cues->isCuePlaying(CName("AlmostEnd")));
    EXPECT_TRUE(cues->isCuePlaying(CName("TimeOver")));
}

TEST_F(PlayLevelRunTables, WithTheClockOffNeitherTheBarNorTheSoundsMove) {
    startGame();
    FakeSound::Board& board = clockCues();
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}, false)));
    arrive(true);
    ASSERT_TRUE(m_play->update(20));
    runFirstGroup();
    ASSERT_TRUE(m_world->update(70000));
    ASSERT_TRUE(m_play->update(20));
    EXPECT_TRUE(board.started.empty());
    EXPECT_EQ(m_play->getTimeProgressBar()->getValue(), 0.0f);
}

TEST_F(PlayLevelRunTables, TheClockAndTheRatingShowOnlyInALevelThatKeepsThem) {
    startGame();
    const struct {
        const char* what;
        bool clockOn;
        bool ratingOn;
    } rows[] = {
        {"both on", true, true},
        {"the rating off", true, false},
        {"the clock off", false, true},
        {"both off", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}, row.clockOn, row.ratingOn)));
        arrive(true);
        ASSERT_TRUE(m_play->update(20));
        ASSERT_NE(m_play->getTimeNode(), nullptr);
        ASSERT_NE(m_play->upperPanel().getHappinessText(), nullptr);
        EXPECT_EQ(m_play->getTimeNode()->isVisible(), row.clockOn);
        EXPECT_EQ(m_play->upperPanel().getHappinessText()->isVisible(), row.ratingOn);
    }
}

// A later group's goals show as it starts: its number on the stage plate
// and its goals in the goals page's rows at once, not some seconds later
// while its clock already runs; later updates leave them so.
TEST_F(PlayLevelRunTables, ALaterGroupsNumberAndGoalsShowAsItStarts) {
    startGame();
    ASSERT_TRUE(startWorldLevel("<Level><Objectives><ObjectivesGroup Time=\"60\">"
                                "<Objective Type=\"Money\" Value=\"0\" InfoStr=\"First\"/></ObjectivesGroup>"
                                "<ObjectivesGroup Time=\"60\"><Objective Type=\"Money\" Value=\"999999\" "
                                "InfoStr=\"Second\"/><Objective Type=\"Money\" Value=\"999998\" InfoStr=\"Third\"/>"
                                "</ObjectivesGroup></Objectives></Level>"));
    arrive(true);
    ASSERT_TRUE(m_play->update(0)); // the objectives window
    runFirstGroup();
    ASSERT_EQ(m_world->getGroupIndex(), 1) << "the first group is met as it starts";
    CRefHandle<GObjectivesGroupStartedMessage> started(new GObjectivesGroupStartedMessage(1, 60, 1, CString()));
    (void)m_play->handleEvent(started.get());
    TextNode* task = m_play->getCheckpointTaskText();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(text(task->getText()), "2");
    const CArray<CheckBoxNode*>& rows = m_play->upperPanel().getTabGoalChecks();
    ASSERT_GE(rows.size(), 3u);
    ASSERT_TRUE(rows[0] && rows[1] && rows[2]);
    EXPECT_TRUE(rows[0]->isVisible() && text(rows[0]->getText()).rfind("Second", 0) == 0) << text(rows[0]->getText());
    EXPECT_TRUE(rows[1]->isVisible() && text(rows[1]->getText()).rfind("Third", 0) == 0) << text(rows[1]->getText());
    EXPECT_FALSE(rows[2]->isVisible());
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(m_play->update(20));
    EXPECT_EQ(text(task->getText()), "2");
    EXPECT_TRUE(text(rows[1]->getText()).rfind("Third", 0) == 0) << text(rows[1]->getText());
}

TEST_F(PlayLevelRunTables, TheArrivalsAskForTheObjectivesWindowThenForTheTutorials) {
    startGame();
    player()->setBool("ShowTutorialOn", true);
    useTutorialTemplates();
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}), kTutorial));
    ASSERT_NE(m_play->getTutorialWindow(), nullptr);
    EXPECT_FALSE(m_play->getTutorialWindow()->isVisible());
    arrive(true);
    EXPECT_EQ(m_play->getPendingArrival(), 1);
    EXPECT_FALSE(m_world->isObjectivesActive());
    // The window's file is missing here: it counts as shown all the same.
    ASSERT_TRUE(m_play->update(20));
    EXPECT_TRUE(m_play->isObjectivesShown());
    EXPECT_EQ(m_play->getPendingArrival(), 0);

    // Closing the window: the tutorials start and the level's objectives count.
    CRefHandle<SceneNode> window(new GBaseSceneNode(CObjectName(), nullptr, nullptr));
    CRefHandle<SceneNode> objectives(new GLevelObjectivesScene(CObjectName(), nullptr, nullptr));
    arrive(false, objectives.get());
    EXPECT_EQ(m_play->getPendingArrival(), 2);
    EXPECT_TRUE(m_world->isObjectivesActive());
    EXPECT_EQ(m_world->getGroupIndex(), 0) << "the first group has started";
    ASSERT_TRUE(m_play->update(20));
    EXPECT_TRUE(m_play->areTutorialsStarted());
    ASSERT_NE(m_play->getLevelTutorial(), nullptr);
    EXPECT_NE(m_play->getLevelTutorial()->getCurrentHint(), nullptr);

    // Back from another screen (the in-game menu): nothing new is asked.
    arrive(false, window.get());
    EXPECT_EQ(m_play->getPendingArrival(), 0);
}

TEST_F(PlayLevelRunTables, LosingTheWindowOpensTheMenuOnlyOnceTheObjectivesWindowHasBeenUp) {
    startGame();
    write("scenes/InGameMenuScene.mscn",
          std::string(R"(<?xml version="1.0"?><SceneNode Type="GInGameMenuScene">)") +
              R"(<Properties><string Name="Name" Value="Menu"/></Properties></SceneNode>)");
    static FakeSound::Board board;
    ASSERT_TRUE(addFakeCue(board, "Hammer", GGameApplication::GroupInterfaceSounds));
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    ASSERT_NE(cues->play(CName("Hammer"), false, 0), nullptr);
    ASSERT_EQ(board.sounds.back()->getState(), ISoundInstance::StatePlaying);

    // A new play screen reached, its objectives window not opened yet.
    CRefHandle<GGamePlayScene> screen(nodeCast<GGamePlayScene>(m_play->clone(nullptr, nullptr)));
    ASSERT_TRUE(m_game->getSceneManager()->setScene(screen.get()));
    CRefHandle<CEvent> finished(new CEventSceneChangeFinished(nullptr, screen.get(), true));
    (void)screen->handleEvent(finished.get());
    ASSERT_TRUE(screen->isShownOnTop());
    ASSERT_FALSE(screen->isObjectivesShown());
    CRefHandle<CEvent> inactive(new CEventWindowActivate(false));
    EXPECT_FALSE(screen->handleEvent(inactive.get()));
    EXPECT_EQ(board.sounds.back()->getState(), ISoundInstance::StatePaused) << "the level's sounds pause";
    EXPECT_EQ(m_game->getSceneManager()->getCurrentScene(), screen.get()) << "no menu";

    // Once the window has been up, the menu comes over the screen.
    ASSERT_TRUE(screen->update(20));
    ASSERT_TRUE(screen->isObjectivesShown());
    CRefHandle<CEvent> active(new CEventWindowActivate(true));
    EXPECT_FALSE(screen->handleEvent(active.get()));
    EXPECT_EQ(m_game->getSceneManager()->getCurrentScene(), screen.get());
    EXPECT_FALSE(screen->handleEvent(inactive.get()));
    ASSERT_NE(m_game->getSceneManager()->getCurrentScene(), nullptr);
    EXPECT_EQ(m_game->getSceneManager()->getCurrentScene()->getName(), CName("Menu"));
}

namespace {

// Counts the letters the level is asked for, and lets the level see them.
class LetterCount : public CEventReceiver {
public:
    bool handleEvent(CEvent* event) override {
        if (event->getType() == GLetterEvent::TypeId)
            ++letters;
        return false;
    }
    int letters = 0;
};

} // namespace

// The level's random events start when the objectives window is closed the
// first time. Looking at the goals again later must not start them anew: a
// one-time letter would come a second time and the periodic ones would begin
// their waits again.
TEST_F(PlayLevelRunTables, TheRandomEventsStartOnceThoughTheGoalsAreLookedAtAgain) {
    startGame();
    std::string level = playLevelRunTablesLevelWithGroups({60});
    level.insert(level.rfind("</Level>"),
                 R"(<RandomEvents><Event Type="OneTimeLetterRequest" TimeRange="0,0" MoneyRange="1,1"/>)"
                 R"(</RandomEvents>)");
    ASSERT_TRUE(startWorldLevel(level));
    CRefHandle<LetterCount> letters(new LetterCount);
    m_world->addPreHandler(letters.get());
    arrive(true);
    ASSERT_TRUE(m_play->update(20)); // the objectives window
    CRefHandle<SceneNode> objectives(new GLevelObjectivesScene(CObjectName(), nullptr, nullptr));
    arrive(false, objectives.get());
    EXPECT_EQ(letters->letters, 1) << "the one-time letter fires as the events start";
    ASSERT_TRUE(m_play->update(20));
    EXPECT_TRUE(m_play->areTutorialsStarted());

    // The goals button's window, closed again, then the player plays on.
    arrive(false, objectives.get());
    ASSERT_TRUE(m_play->update(20));
    m_world->setRandomEventsPaused(false);
    CUpdateScheduler* scheduler = m_world->getUpdateScheduler();
    ASSERT_NE(scheduler, nullptr);
    for (int i = 0; i < 20; ++i)
        scheduler->update(100);
    EXPECT_EQ(letters->letters, 1);
    m_world->removePreHandler(letters.get());
}

// A quest place's tutorial takes the others down and keeps the level's
// sounds paused while it runs; when it has said its piece the sounds go on.
// A quest file that cannot be opened changes nothing.
TEST_F(PlayLevelRunTables, AQuestTutorialReplacesTheOthersAndPausesTheLevelsSoundsWhileItRuns) {
    startGame();
    player()->setBool("ShowTutorialOn", true);
    useTutorialTemplates();
    ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}), kTutorial));
    ASSERT_NE(m_play->getLevelTutorial(), nullptr);
    write("levels/level1/Quest.xml", R"(<Tutorial><Hint><Text Value="Clear the rocks"/></Hint></Tutorial>)");
    static FakeSound::Board board;
    ASSERT_TRUE(addFakeCue(board, "Hammer", GGameApplication::GroupInterfaceSounds));
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    ASSERT_NE(cues->play(CName("Hammer"), false, 0), nullptr);
    ISoundInstance* hammer = board.sounds.back();

    m_play->showQuestTutorial(CStringW(u"Missing.xml"), CName("Quarry1"));
    EXPECT_EQ(m_play->getQuestTutorial(), nullptr);
    EXPECT_NE(m_play->getLevelTutorial(), nullptr) << "nothing changes";
    m_play->showQuestTutorial(CStringW(u"Quest.xml"), CName());
    EXPECT_EQ(m_play->getQuestTutorial(), nullptr) << "no quest without its state";

    m_play->showQuestTutorial(CStringW(u"Quest.xml"), CName("Quarry1"));
    ASSERT_NE(m_play->getQuestTutorial(), nullptr);
    EXPECT_EQ(m_play->getLevelTutorial(), nullptr);
    EXPECT_EQ(m_play->getGroupTutorial(), nullptr);
    EXPECT_NE(m_play->getQuestTutorial()->getCurrentHint(), nullptr) << "started at once";
    EXPECT_EQ(hammer->getState(), ISoundInstance::StatePaused);

    for (int i = 0; i < 3000 && m_play->getQuestTutorial(); ++i)
        ASSERT_TRUE(m_play->update(20));
    EXPECT_EQ(m_play->getQuestTutorial(), nullptr) << "it ends after its hint";
    EXPECT_EQ(hammer->getState(), ISoundInstance::StatePlaying);
}

// A level won while its own tutorial still talks goes on until the tutorial
// has ended, so that its last hint is read; a hint that waits for what the
// won level no longer asks for holds the end only so long, and a level
// without a tutorial ends at once. The win is in the saved profile from
// the moment it is won, whatever the wait.
TEST_F(PlayLevelRunTables, AWonLevelEndsOnceItsTutorialHasSaidItsLastWords) {
    const struct {
        const char* what;
        const char* tutorial;
        bool heldToTheLimit;
    } rows[] = {
        {"a last hint read in time",
         R"(<Tutorial><Hint><Text Value="That is all"/><Actions><Action Type="Timed" Time="3000"/></Actions></Hint>
            </Tutorial>)",
         false},
        {"a hint waiting for a press",
         R"(<Tutorial><Hint><Text Value="Press the place"/><Actions><Action Type="BuildingPress" Places="Place9"/>
            </Actions></Hint></Tutorial>)",
         true},
        {"no tutorial", nullptr, false},
    };
    startGame();
    player()->setBool("ShowTutorialOn", true);
    useTutorialTemplates();
    int levelIndex = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row a level of its own, with its own files.
        ++levelIndex;
        ASSERT_TRUE(startWorldLevel(playLevelRunTablesLevelWithGroups({60}), row.tutorial, levelIndex));
        player()->setInt("MaxUnlockedLevelIndex", -1);
        arrive(true);
        ASSERT_TRUE(m_play->update(20));
        CRefHandle<SceneNode> objectives(new GLevelObjectivesScene(CObjectName(), nullptr, nullptr));
        arrive(false, objectives.get());
        ASSERT_TRUE(m_play->update(20));
        ASSERT_EQ(m_play->getLevelTutorial() != nullptr, row.tutorial != nullptr);

        CRefHandle<GGameMessage> won(new GGameMessage(1));
        EXPECT_TRUE(m_play->handleEvent(won.get()));
        if (!row.tutorial) {
            EXPECT_FALSE(m_play->isLevelEndWaiting());
            EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), levelIndex);
            continue;
        }
        EXPECT_TRUE(m_play->isLevelEndWaiting());
        EXPECT_NE(m_play->getTutorialWindow(), nullptr);
        // The level ends at the update where the tutorial has ended, with
        // its hint read; never while the tutorial still shows a hint.
        uint32_t waited = 0;
        while (m_play->isLevelEndWaiting() && waited < GGamePlayScene::LevelEndTutorialWaitMs + 1000) {
            EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), levelIndex) << waited;
            ASSERT_TRUE(m_play->update(20));
            waited += 20;
        }
        EXPECT_FALSE(m_play->isLevelEndWaiting());
        EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), levelIndex);
        EXPECT_EQ(m_play->getLevelTutorial(), nullptr);
        if (row.heldToTheLimit) {
            EXPECT_EQ(waited, GGamePlayScene::LevelEndTutorialWaitMs);
        } else {
            EXPECT_GE(waited, 3000u);
            EXPECT_LT(waited, GGamePlayScene::LevelEndTutorialWaitMs);
        }
    }
}

// Level 10 as it ships, tutorials on: its tips at the start, then the stage
// that asks for hiring brings its own tutorial once the tips have been read.
TEST_F(PlayLevelRunTables, TheTenthLevelsHiringStageBringsItsTutorialWithTutorialsOn) {
    startGame();
    player()->setBool("ShowTutorialOn", true);
    player()->setBool("ShowTipsOn", true);
    useTutorialTemplates();
    for (const char* file : {"Tutorial.xml", "Hire"}) {
        const std::vector<uint8_t> bytes = readAllBytes(kSourceFolder / "assets/levels/level10" / file);
        ASSERT_FALSE(bytes.empty()) << file;
        write(std::string("levels/level10/") + file, std::string(bytes.begin(), bytes.end()));
    }
    const std::vector<uint8_t> rules = readAllBytes(kSourceFolder / "assets/levels/level10/LevelConfiguration.xml");
    ASSERT_TRUE(startWorldLevel(std::string(rules.begin(), rules.end()), nullptr, 9));
    ASSERT_NE(m_play->getLevelTutorial(), nullptr);
    arrive(true);
    ASSERT_TRUE(m_play->update(20));
    CRefHandle<SceneNode> objectives(new GLevelObjectivesScene(CObjectName(), nullptr, nullptr));
    arrive(false, objectives.get());
    ASSERT_TRUE(m_play->update(20));
    ASSERT_NE(m_play->getLevelTutorial(), nullptr);
    EXPECT_NE(m_play->getLevelTutorial()->getCurrentHint(), nullptr) << "the tips are read first";

    // The first stage is played; its tips have long been read when the
    // second begins.
    for (int i = 0; i < 3000 && m_play->getLevelTutorial(); ++i)
        ASSERT_TRUE(m_play->update(20));
    EXPECT_EQ(m_play->getLevelTutorial(), nullptr);
    ASSERT_GE(m_world->getLevelConfiguration()->getGroupCount(), 2u);
    const ObjectivesGroup* hiring = m_world->getLevelConfiguration()->getGroup(1);
    CRefHandle<CEvent> started(
        new GObjectivesGroupStartedMessage(1, hiring->Time, hiring->Score, CString(hiring->Tutorial)));
    EXPECT_TRUE(m_play->handleEvent(started.get()));
    ASSERT_NE(m_play->getGroupTutorial(), nullptr);
    EXPECT_NE(m_play->getGroupTutorial()->getCurrentHint(), nullptr) << "shown at once";
}
