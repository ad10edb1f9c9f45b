#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CColor.h"
#include "engine/core/CName.h"
#include "engine/core/CRefCounted.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GameTypeIds.h"
#include "game/app/IGameLevelScreens.h"
#include "game/app/ILeaveQuestion.h"
#include "game/config/GProduceItemConfig.h"
#include "game/nodes/GHintNode.h"
#include "game/play/GPlayBuildList.h"
#include "game/play/GPlayBuildingPage.h"
#include "game/play/GPlayCostHint.h"
#include "game/play/GPlayHover.h"
#include "game/play/GPlayInput.h"
#include "game/play/GPlayProductionLists.h"
#include "game/play/GPlayStationTab.h"
#include "game/play/GPlayUpperPanel.h"
#include "game/play/GPlayWorkersPage.h"
#include "game/play/IPlayScreen.h"
#include "game/world/IPlayLevel.h"

#include <cstdint>
#include <utility>

class BaseProgressBarNode;
class ButtonNode;
class CEventSceneChangeFinished;
class CEventKeyUp;
class CEventSceneChangeStarted;
class CXmlStreamReader;
class GOnRoadLocationDoneMessage;
class CheckBoxNode;
class ControlNode;
class GBuildingConfig;
class GBuildingInfoNode;
class IPlayBuilding;
class GCounterTextNode;
class GBuildingChangedMessage;
class GBuildingCompletedMessage;
class GBuildingDestroyedMessage;
class GGameMessage;
class GObjectivesGroupStartedMessage;
class GWorkerArrivedMessage;
class GHintNode;
class GObjectivesGroupCompletedMessage;
class GProgressBarWithCheckpointsNode;
class GProgressBarWithSignNode;
class GTutorialController;
class GUniqUpgradeConfig;
class GWorkerOffer;
class GWorkersTrainedMessage;
class ListNode;
class ObjectivesGroup;
class SoundCue;
class TabSceneNode;
class TextNode;
class TabsConfiguration;

// The screen the player sees while a level runs: the head-up display over the
// level (figures, level clock, goals, action tabs with build lists, resource
// and station pages, the building page, hints) and the input layer over it.
// The level scene hangs under the "Scene" child in the overlay scene manager;
// the screen holds a reference to it. HUD nodes are bound once after loading
// and held as plain pointers; each may be missing.
// The screen owns one part per concern: the upper panel, the cost popup, the
// production lists, the station tab, the workers page, the build lists, the
// building page, the hover feedback and the input. Each keeps its own state;
// those that read the screen do so through IPlayScreen. The world's objects
// reach them only through the world's play views (IPlayLevel, IPlayBuilding).
class GGamePlayScene : public GBaseSceneNode, public IPlaySceneStart, public ILevelLeaving, private IPlayScreen {
public:
    static constexpr int32_t TypeId = GameTypeIds::GamePlayScene;
    static constexpr uint32_t PlayUpdateIntervalMs = 20;
    static constexpr int32_t LevelCompletedSceneTypeId = GameTypeIds::LevelCompletedScene;
    // The longest a won level waits for its own tutorial to end.
    static constexpr uint32_t LevelEndTutorialWaitMs = 30000;

    GGamePlayScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBaseSceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    // The HUD binding.
    void onLoaded() override;

    [[nodiscard]] const CEventHandlerTable& getEventHandlerTable() const override;
    [[nodiscard]] static const CEventHandlerTable& handlerTable();

    bool onControlUnfocused(CEvent* event) override;
    // [[nodiscard]] omitted: the loading screen's last step.
    bool startLevel(const CStringW& levelFolder, SceneNode* levelScene) override;

    // ---- Game messages
    bool acceptGameMessage(GGameMessage* message);
    bool onWorkersSignDone(GWorkersTrainedMessage* message);
    bool onGroupCompleted(GObjectivesGroupCompletedMessage* message);
    bool onLevelCompleted(GGameMessage* message);
    // The level's end itself: the hints go, the result screen comes.
    void completeLevel();

    // ---- Level end and profile bookkeeping
    void finishLevel(bool devExpert) override;
    // Writes the won level's result into the player's profile and saves it,
    // once per level; answers whether the profile was saved.
    bool recordLevelResult(bool devExpert);
    // The result screen over this one; `progressSaved` false makes it tell
    // the player that the level's result could not be saved.
    bool showLevelCompleted(bool progressSaved = true);

    // ---- Shared helpers
    void pollSoundGroupPlaying();
    void stopQuestVoice();
    void stopBuildingCue();
    void playBuildingCue(IPlayBuilding* building);

    // ---- Build lists and the building-group page (the lists' part)
    [[nodiscard]] GPlayBuildList& buildList() { return m_buildList; }
    [[nodiscard]] const GPlayBuildList& buildList() const { return m_buildList; }
    // The sign board of the action page on show.
    void setSignBoardText(const CStringW& text);

    // ---- Resource and station tabs

    // ---- Upper panel and goals (the panel's part), quest character
    [[nodiscard]] GPlayUpperPanel& upperPanel() { return m_upperPanel; }
    [[nodiscard]] const GPlayUpperPanel& upperPanel() const { return m_upperPanel; }
    // ---- The materials and gold lists (the lists' part)
    [[nodiscard]] GPlayProductionLists& productionLists() { return m_productionLists; }
    [[nodiscard]] const GPlayProductionLists& productionLists() const { return m_productionLists; }
    // ---- The workers page (the page's part)
    [[nodiscard]] GPlayWorkersPage& workersPage() { return m_workersPage; }
    [[nodiscard]] const GPlayWorkersPage& workersPage() const { return m_workersPage; }
    // ---- The railway station tab (the tab's part)
    [[nodiscard]] GPlayStationTab& stationTab() { return m_stationTab; }
    [[nodiscard]] const GPlayStationTab& stationTab() const { return m_stationTab; }
    // ---- The cost popup (the popup's part)
    [[nodiscard]] GPlayCostHint& costHint() { return m_costHint; }
    [[nodiscard]] const GPlayCostHint& costHint() const { return m_costHint; }
    // At the level's end: the last group's goals, all ticked.
    void showFinishedGoals();
    void showQuestCharacter(BaseNode* location) override;
    void hideQuestCharacter() override;
    void playQuestVoice(const CStringW& textKey);
    void highlightBlockingLocations(IPlayBuilding* building) override;
    [[nodiscard]] int getQuestState() const { return m_questState; }
    [[nodiscard]] bool isQuestCharacterShown() const override { return m_questState > 0; }
    [[nodiscard]] const BaseNode* getQuestPlace() const override { return m_questPlace; }
    [[nodiscard]] bool isImpendingShown() const { return m_impendingShown; }
    [[nodiscard]] IPlayBuilding* getImpendingFor() const { return m_impendingFor; }

    // ---- Building page (the page's part)
    [[nodiscard]] GPlayBuildingPage& buildingPage() { return m_buildingPage; }
    [[nodiscard]] const GPlayBuildingPage& buildingPage() const { return m_buildingPage; }
    void updateBuildingTabHint(ControlNode* hovered) override { m_buildingPage.updateBuildingTabHint(hovered); }
    void fillBuildingInfo(BaseNode* panel, const GBuildingConfig* type, IPlayBuilding* building,
                          const GUniqUpgradeConfig* upgrade) override {
        m_buildingPage.fillBuildingInfo(panel, type, building, upgrade);
    }
    bool showGoalsCard(const BaseNode* page, bool free) override { return m_upperPanel.showGoalsCard(page, free); }
    // ---- Serve-area marks
    // The places `building` serves as `type` (its own without one) get the
    // serve-area marks; answers `out`, the served places.
    CArray<IPlayBuilding*>& markServedPlaces(CArray<IPlayBuilding*>& out, IPlayBuilding* building,
                                             const GBuildingConfig* type);
    CArray<IPlayBuilding*>& showServeAreaFor(CArray<IPlayBuilding*>& out, bool useGiven, IPlayBuilding* building,
                                             const GBuildingConfig* type) override;
    void holdBlockingMarks(const BaseNode* hovered) override;
    void releaseBlockingMarks() override;

    // ---- State read by the other parts and by tests
    [[nodiscard]] SceneNode* getLevelScene() const override { return m_levelScene.get(); }
    [[nodiscard]] IPlayLevel* getLevel() const override { return m_level; }
    [[nodiscard]] LevelConfiguration* getLevelConfiguration() const override { return levelConfiguration(); }
    [[nodiscard]] IPlayBuilding* getFocusedBuilding() const override { return focusedBuilding(); }
    [[nodiscard]] IPlayBuilding* getTownHall() const override { return m_headquarters; }
    [[nodiscard]] ObjectsConfiguration* getObjectsConfiguration() const override { return objectsConfiguration(); }
    [[nodiscard]] const GlobalConfig* getGlobalConfig() const override { return globalConfig(); }
    void setTownHall(IPlayBuilding* townHall);
    void setTabsConfiguration(TabsConfiguration* configuration);
    [[nodiscard]] TabsConfiguration* getTabsConfiguration() const override { return m_tabsConfiguration.get(); }
    // True while the level is won (its result saved) but waits for its
    // tutorial's last words before the result screen.
    [[nodiscard]] bool isLevelEndWaiting() const { return m_levelEndWaiting; }
    // The level is won and its result saved: leaving it now loses nothing.
    [[nodiscard]] bool isWinKept() const override { return m_resultRecorded && m_resultSaved; }
    [[nodiscard]] ControlNode* getHoveredControl() const override { return m_hover.getHoveredControl(); }
    void setHoveredControl(ControlNode* control) { m_hover.setHoveredControl(control); }
    [[nodiscard]] SoundCue* getQuestVoice() const { return m_questVoice.get(); }

    // Bound HUD nodes (null when the scene file lacks them).
    [[nodiscard]] BaseNode* getGameMenu() const { return m_gameMenu; }
    [[nodiscard]] BaseNode* getHeadUpDisplay() const override { return m_gameMenu; }
    [[nodiscard]] BaseNode* getMoneyNode() const { return m_moneyNode; }
    [[nodiscard]] BaseProgressBarNode* getIncomeProgressBar() const { return m_incomeProgressBar; }
    [[nodiscard]] GProgressBarWithCheckpointsNode* getTimeProgressBar() const { return m_timeProgressBar; }
    [[nodiscard]] BaseNode* getGoalsBg() const { return m_goalsBg; }
    [[nodiscard]] BaseNode* getTimeNode() const { return m_timeNode; }
    [[nodiscard]] BaseNode* getGoalsNode() const { return m_goalsNode; }
    [[nodiscard]] TabSceneNode* getActionsTabs() const override { return m_actionsTabs; }
    [[nodiscard]] TabSceneNode* getBuildGroupTabs() const override { return m_buildGroupTabs; }
    [[nodiscard]] BaseNode* getResourcesPage() const { return m_resourcesPage; }
    [[nodiscard]] TabSceneNode* getResourcesTabs() const override { return m_resourcesTabs; }
    [[nodiscard]] BaseNode* getBuildPage() const override { return m_buildPage; }
    [[nodiscard]] ControlNode* getChestButton() const { return m_chestButton; }
    [[nodiscard]] TextNode* getCheckpointTaskText() const { return m_checkpointTaskText; }
    [[nodiscard]] TextNode* getBurstIncomeText() const { return m_burstIncomeText; }

    // ---- Level binding, arrivals, the clock and tutorials
    // The binding of a level scene alone (what startLevel ends with): the
    // level held, its queries, its town hall. False for a scene that is
    // no level.
    bool bindLevel(SceneNode* levelScene);
    bool onNavigationStarted(CEventSceneChangeStarted* event) override;
    bool onNavigationFinished(CEventSceneChangeFinished* event) override;
    // Losing the window pauses the level's sounds and, once the objectives
    // window has been up, opens the in-game menu.
    bool onWindowFocus(CEvent* event) override;
    // Every 20 ms while on top: music, arrival, level clock, panels, group
    // change, tutorials, marks, sound poll. Always true.
    [[nodiscard]] bool update(uint32_t elapsed) override;

    void hideLevelTutorial();
    void hideGroupTutorial();
    // With `withState` the "Scene" child gets "TutHide" and the level's
    // sounds go on.
    void hideQuestTutorial(bool withState);
    // A quest place's tutorial: the running ones go, this one starts at once.
    void showQuestTutorial(const CStringW& fileName, CName questStateName);
    // Unhooks the finished place by the road from the tutorials and the
    // level; not handled, so others see it too.
    bool onLocationDone(GOnRoadLocationDoneMessage* message);

    [[nodiscard]] GTutorialController* getLevelTutorial() const { return m_levelTutorial.get(); }
    [[nodiscard]] GTutorialController* getGroupTutorial() const { return m_groupTutorial.get(); }
    [[nodiscard]] GTutorialController* getQuestTutorial() const { return m_questTutorial.get(); }
    [[nodiscard]] BaseNode* getTutorialWindow() const { return m_tutorialWindow; }
    [[nodiscard]] int getPendingArrival() const { return m_pendingArrival; }
    [[nodiscard]] bool isObjectivesShown() const { return m_objectivesShown; }
    [[nodiscard]] bool areTutorialsStarted() const { return m_tutorialsStarted; }
    [[nodiscard]] bool isShownOnTop() const { return m_isShown; }
    [[nodiscard]] bool isTimeOverPlayed() const { return m_timeOverPlayed; }

    // ---- Clicks, list choices and keys (the input part)
    // A press on the panels of the head-up display stays on them: the town
    // under a greyed button or an entry that takes no press (a train's offer
    // gone with the train) would take it for a click on the open field and
    // let the chosen building go.
    bool routeToChildren(int phase, CEvent* event) override;
    // Whether the head-up display's panels (the top bar, the action panel)
    // lie over the screen's point (`x`, `y`): a press there stays on them,
    // the guide's windows aside, and never reaches the town.
    [[nodiscard]] bool panelsCover(float x, float y) const;
    bool onControlClicked(CEvent* event) override;
    bool onListItemChosen(CEvent* event) override;
    bool onKeyUp(CEventKeyUp* event) override;
    void openInGameMenu() override;
    void showObjectivesWindow() override;
    void skipTutorial() override;

    // ---- Hover feedback (the hover part) and tab refresh
    bool onControlHovered(CEvent* event) override;
    bool onControlUnhovered(CEvent* event) override;
    bool onListItemHovered(CEvent* event) override;
    bool onListItemUnhovered(CEvent* event) override;
    bool onTabSwitchStarted(CEvent* event) override;
    // Refills the page the action tabs show.
    void refreshCurrentTab() override;
    [[nodiscard]] IPlayBuilding* getPreviewBuilding() const { return m_hover.getPreviewBuilding(); }
    [[nodiscard]] const GBuildingConfig* getPreviewConfig() const { return m_hover.getPreviewConfig(); }

    // ---- Game messages
    bool onGroupStarted(GObjectivesGroupStartedMessage* message);
    bool onIncomeCollected(GGameMessage* message);
    bool onBuildingChanged(GBuildingChangedMessage* message);
    bool onLevelStatsChanged(GGameMessage* message);
    bool onWorkerArrived(GWorkerArrivedMessage* message);
    bool onTrainArrived(GGameMessage* message);
    bool onTrainLeft(GGameMessage* message);
    bool onBuildingCompleted(GBuildingCompletedMessage* message);
    bool onBuildingDestroyed(GBuildingDestroyedMessage* message);
    // The focus moved from `previous` to `focused` (either may be null; the
    // same building twice when its state changed): cues, marks and tabs.
    void changeFocus(IPlayBuilding* focused, IPlayBuilding* previous) override;
    void refreshLevelStats() override { (void)onLevelStatsChanged(nullptr); }
    // Whether two type Names are levels of one building: equal but for
    // their last character (a one-character Name is compared whole).
    [[nodiscard]] static bool sameBuildingFamily(CName a, CName b);
    // The play screen's rows of the game-message table.
    static void addGameMessageHandlers(CEventHandlerTable& table);
    // The level's tutorial as the level start made it (one reference held).
    void setLevelTutorial(GTutorialController* tutorial);
    // A controller for the "Scene" child loaded from `reader`, its windows
    // and tips laid out where the screen keeps room for them; null without
    // "Scene". Logs one line naming `fileName` when the file does not read
    // whole.
    [[nodiscard]] GTutorialController* createTutorial(CXmlStreamReader& reader, const CStringW& fileName);

protected:
    ~GGamePlayScene() override;

private:
    [[nodiscard]] LevelConfiguration* levelConfiguration() const;
    [[nodiscard]] ObjectsConfiguration* objectsConfiguration() const;
    // The game's constants, else the level's, else the defaults; never null.
    [[nodiscard]] const GlobalConfig* globalConfig() const;
    [[nodiscard]] int levelNumber() const override;
    [[nodiscard]] IPlayBuilding* focusedBuilding() const;

    // Hangs `tutorial` before the handlers of the screen, the level, the
    // action tabs, the places (only the visible, enabled ones unless
    // `everyPlace`), the places by the road and the level's trains and
    // letters; detachTutorial takes it off them all again.
    void attachTutorial(GTutorialController* tutorial, bool everyPlace);
    void detachTutorial(GTutorialController* tutorial);
    template <class F> void forEachTutorialReceiver(bool everyPlace, F&& visit);
    void hideTutorial(CRefHandle<GTutorialController>& field);
    void layoutLevelClock();
    void startRandomEvents();
    // The objectives window over the screen, the first one at the level's
    // start (loaded afresh) or one the goals button asks for.
    void openObjectivesScreen();
    void openObjectivesWindow(bool cached);
    // True while the level's own entry on the overlay runs.
    [[nodiscard]] bool isLevelEntering() const;
    void updateLevelClock();
    void updatePanels();
    void updateTutorials(uint32_t elapsed);
    // While the guide's tip stands over the information box at the bottom
    // right, the box (its plate and everything on it, of every page) gives
    // way to it, drawn see-through, so that no figure shows half under the
    // tip; the box comes back as the tip goes.
    void giveInfoBoxToTip(bool tip);
    // A level won while its own tutorial still talks (its result already
    // saved) shows its result once the tutorial has ended, has been
    // skipped, or once LevelEndTutorialWaitMs have passed.
    void updateLevelEnd(uint32_t elapsed);

    // The town hall's commands; null without a town hall in the world.
    [[nodiscard]] IPlayTownHall* playTownHall() const;
    [[nodiscard]] IPlayTownHall* getPlayTownHall() const override { return playTownHall(); }

    IPlayBuilding* m_headquarters = nullptr;
    BaseNode* m_gameMenu = nullptr;
    BaseNode* m_moneyNode = nullptr;
    BaseProgressBarNode* m_incomeProgressBar = nullptr;
    GProgressBarWithCheckpointsNode* m_timeProgressBar = nullptr;
    BaseNode* m_goalsBg = nullptr;
    BaseNode* m_timeNode = nullptr;
    BaseNode* m_goalsNode = nullptr;
    TabSceneNode* m_actionsTabs = nullptr;
    TabSceneNode* m_buildGroupTabs = nullptr;
    BaseNode* m_resourcesPage = nullptr;
    TabSceneNode* m_resourcesTabs = nullptr;
    BaseNode* m_buildPage = nullptr;
    ControlNode* m_chestButton = nullptr;
    TextNode* m_checkpointTaskText = nullptr;
    TextNode* m_burstIncomeText = nullptr;
    CRefHandle<TabsConfiguration> m_tabsConfiguration;
    CRefHandle<SceneNode> m_levelScene;
    // The level as the play screen reads and commands it; null without a
    // level.
    IPlayLevel* m_level = nullptr;
    CRefHandle<GTutorialController> m_levelTutorial;
    CRefHandle<GTutorialController> m_groupTutorial;
    CRefHandle<GTutorialController> m_questTutorial;
    int m_soundPollCountdown = 1;
    BaseNode* m_tutorialWindow = nullptr;
    // The parts of the information boxes given way to a tip, with their own
    // tints.
    CArray<std::pair<CRefHandle<BaseNode>, CColor>> m_infoBoxGivenWay;
    bool m_objectivesShown = false;
    bool m_tutorialsStarted = false;
    CName m_levelMusicCue;
    bool m_levelMusicReplayed = false;
    bool m_isShown = false;
    int m_pendingArrival = 0;
    CStringW m_tutorialFolder;
    int m_questState = -1;
    BaseNode* m_questPlace = nullptr;
    bool m_levelEndWaiting = false;
    uint32_t m_levelEndWaitedMs = 0;
    // The won level's result is in the profile (and whether it was saved).
    bool m_resultRecorded = false;
    bool m_resultSaved = false;
    bool m_timeOverPlayed = false;
    CRefHandle<SoundCue> m_questVoice;
    CRefHandle<SoundCue> m_buildingCue;
    int m_impendingTimer = 0;
    bool m_impendingShown = false;
    IPlayBuilding* m_impendingFor = nullptr;

    // What the objectives window reads of the level (it lives as long as
    // the play screen).
    CRefHandle<CRefCounted> m_objectivesLevel;
    // The level's random events were started (once per level: the goals
    // window opened again later must not start them anew).
    bool m_randomEventsStarted = false;

    GPlayUpperPanel m_upperPanel;
    GPlayCostHint m_costHint;
    GPlayProductionLists m_productionLists{*this};
    GPlayStationTab m_stationTab{*this};
    GPlayWorkersPage m_workersPage{*this};
    GPlayBuildList m_buildList{*this};
    GPlayBuildingPage m_buildingPage{*this};
    // The panels as the hover and input parts drive them.
    GPlayPanels m_panels{m_costHint, m_buildingPage, m_buildList, m_productionLists, m_workersPage, m_stationTab};
    GPlayHover m_hover{*this, m_panels};
    GPlayInput m_input{*this, m_panels, m_hover};
};
