/*
 * Runs the play screen's head-up display over a level scene. onLoaded finds the HUD nodes by name
 * and binds the helper parts (upper panel, production lists, workers page, build list, hints), and
 * bindLevel attaches the level, which then supplies the configurations, town hall and level
 * number. Game messages reach handlers through a static table. A completed level has its result
 * recorded once, may wait for the tutorial's last words, then finishLevel stops the sounds and
 * opens the result screen. Left presses over the panels go to the game menu alone, while other
 * events reach the base class first and then the hover or input part.
 */
#include "game/play/GGamePlayScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CMat4.h"
#include "engine/core/CString.h"
#include "engine/core/CVector3d.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventUnhovered.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/app/GGameApplication.h"
#include "game/app/ILevelResultScreen.h"
#include "game/config/GFeatureMessages.h"
#include "game/config/GGameMessage.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GHintNode.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GTutorialController.h"
#include "game/world/IPlayBuilding.h"

#include <algorithm>

using namespace playscene;

namespace {

// Both fades are in milliseconds: 1 s for the quest voice and the building cue, half a second for
// the "TimeOver" cue when a group completes.
constexpr int32_t kFadeOutMs = 1000;
constexpr int32_t kTimeOverFadeMs = 500;

// The sound group of the quest character's voice.
constexpr int32_t kVoicesGroup = GGameApplication::GroupVoices;

// Whether the voices group played at the last poll (one for the program).
bool& voicesWerePlaying() {
    // A function-local static shared by every play screen; it starts false, is set by
    // pollSoundGroupPlaying and is cleared by liftVoiceThrottle.
    static bool playing = false;
    return playing;
}

// The music and sounds turned down under a voice come back to the player's
// volumes, when the voices are done though no poll has seen it.
void liftVoiceThrottle() {
    // The flag is cleared before the settings are applied, so a later poll that still finds voices
    // playing sees a change and turns the sounds down again.
    if (!voicesWerePlaying())
        return;
    voicesWerePlaying() = false;
    if (GGameApplication* game = GGameApplication::instance())
        game->applySoundSettings(false);
}

// Whether `node` shows over the screen's point (`x`, `y`).
bool covers(BaseNode* node, float x, float y) {
    // A null or hidden node covers nothing.
    if (!node || !node->isVisible())
        return false;
    // A stale absolute transform would give the rectangle of the node's old place, so it is
    // refreshed before it is read.
    if (node->isTransformDirty())
        node->updateAbsoluteTransformation();
    // The node's local origin and its bounds are the two opposite corners; min and max keep the
    // test right when the transform flips an axis. The test is half-open: with corners (100, 50)
    // and (300, 90), x = 300 is outside.
    CVector3d from(0.0f, 0.0f, 0.0f);
    CVector3d to = node->getBounds();
    node->getAbsoluteTransformation().transformPoint(from);
    node->getAbsoluteTransformation().transformPoint(to);
    return x >= std::min(from.x, to.x) && x < std::max(from.x, to.x) && y >= std::min(from.y, to.y) &&
           y < std::max(from.y, to.y);
}

} // namespace

// The game mask lets game messages reach this node's handler table.
GGamePlayScene::GGamePlayScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {
    setMask(getMask() | CEvent::MaskGame);
    setUpdateInterval(PlayUpdateIntervalMs);
}

// The tutorials are unhooked first, then the level references are dropped and the upper panel and
// cost hint are told to forget the level and town hall, so none of them keeps a pointer to the
// level.
GGamePlayScene::~GGamePlayScene() {
    // The tutorials go with the screen, unhooked from everything they
    // listen to.
    hideLevelTutorial();
    hideGroupTutorial();
    hideQuestTutorial(false);
    m_tabsConfiguration = nullptr;
    m_level = nullptr;
    m_upperPanel.setLevel(nullptr, nullptr);
    m_costHint.setTownHall(nullptr);
    m_levelScene = nullptr;
    if (GGameApplication* game = GGameApplication::instance()) {
        // The overlay scene manager is emptied and is taken out only when its parent is this
        // screen's "Scene" node; under any other parent it stays where it is.
        if (SceneManager* overlay = game->getOverlaySceneManager()) {
            (void)overlay->setScene(nullptr, CName());
            if (BaseNode* scene = findChild(CName("Scene"), 1))
                if (overlay->getParent() == scene)
                    (void)scene->removeChild(overlay);
        }
    }
    // The quest voice is faded out too: a voice left playing would go on
    // talking over the next screen.
    stopQuestVoice();
    stopBuildingCue();
    // The "AlmostEnd" cue stops at once, with no fade.
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->stop(CName("AlmostEnd"), 0);
    // The music and sounds turned down under the voice come back up for the
    // screen that follows, not at the next level's first poll.
    liftVoiceThrottle();
}

// The node is made without a parent or a scene manager, to be attached later.
BaseNode* GGamePlayScene::create(const CObjectName& name) { return new GGamePlayScene(name, nullptr, nullptr); }

const CStringW& GGamePlayScene::getTypeName() const {
    static const CStringW name(u"GGamePlayScene");
    return name;
}

const CStringW& GGamePlayScene::getClassName() const { return GGamePlayScene::getTypeName(); }

// Live HUD bindings are not part of what cloneAs is asked for here; onLoaded binds them by name.
BaseNode* GGamePlayScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GGamePlayScene>(parent, sceneManager);
}

const CEventHandlerTable& GGamePlayScene::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GGamePlayScene::handlerTable() {
    // Built once on the first call. It starts from a copy of the base table, so the base handlers
    // stay and these entries are added after them.
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(GBaseSceneNode::handlerTable());
        t.add<&GGamePlayScene::onLevelCompleted>(GGameMessage::TypeId);
        t.add<&GGamePlayScene::onGroupCompleted>(GObjectivesGroupCompletedMessage::TypeId);
        t.add<&GGamePlayScene::onWorkersSignDone>(GWorkersTrainedMessage::TypeId);
        // A feature's start and recharge are taken without doing anything.
        t.add<&GGamePlayScene::acceptGameMessage>(GFeatureActivatedMessage::TypeId);
        t.add<&GGamePlayScene::acceptGameMessage>(GFeatureRechargingMessage::TypeId);
        addGameMessageHandlers(t);
        return t;
    }();
    return table;
}

// Answering false lets the unfocus event go on to other receivers.
bool GGamePlayScene::onControlUnfocused(CEvent*) { return false; }

// ---------------------------------------------------------------------------
// HUD binding

void GGamePlayScene::onLoaded() {
    // The lookups are chained without null checks, so child, childAs and childAt must answer null
    // for a null parent.
    BaseNode* scene = child(this, "Scene");
    m_gameMenu = child(scene, "GameMenu");
    // The upper panel is bound even to a missing menu; without a GameMenu every other HUD member
    // keeps what it held.
    m_upperPanel.bind(m_gameMenu);
    if (!m_gameMenu)
        return;

    if (BaseNode* upper = child(m_gameMenu, "UpperPanel")) {
        m_moneyNode = child(upper, "MoneyNode");
        if (m_moneyNode) {
            m_incomeProgressBar = childAs<BaseProgressBarNode>(m_moneyNode, "ProgressBar");
            BaseNode* table = child(child(m_moneyNode, "MoneyBurstController"), "IncomeTable");
            m_burstIncomeText = childAs<TextNode>(child(table, "Clipper"), "IncomeText");
        }
        m_timeNode = child(upper, "TimeNode");
        m_timeProgressBar = childAs<GProgressBarWithCheckpointsNode>(m_timeNode, "TimeProgressBar");
        m_goalsBg = child(upper, "GoalsBg");
        m_chestButton = childAs<ControlNode>(m_goalsBg, "Sunduk");
        m_goalsNode = child(upper, "GoalsNode");
        if (m_goalsNode)
            m_checkpointTaskText = childAs<TextNode>(child(m_goalsNode, "chekpointTask"), "TextNode");
    }

    m_actionsTabs = childAs<TabSceneNode>(m_gameMenu, "ActionsTabScene");
    if (m_actionsTabs) {
        // The action pages are taken by position: page 0 holds the building groups and page 1 the
        // resources. Its sub-tabs are 0 materials, 1 workers and 2 gold, matching
        // refreshCurrentTab.
        m_buildPage = childAt(m_actionsTabs, 0);
        m_buildGroupTabs = childAs<TabSceneNode>(m_buildPage, "SelectBuildingGroupTabScene");
        m_resourcesPage = childAt(m_actionsTabs, 1);
        m_resourcesTabs = childAs<TabSceneNode>(m_resourcesPage, "ResourcesTabScene");
        if (m_resourcesTabs) {
            m_productionLists.bind(m_resourcesPage, childAt(m_resourcesTabs, 0), childAt(m_resourcesTabs, 2));
            m_workersPage.bind(m_resourcesPage, childAt(m_resourcesTabs, 1));
        }
        m_stationTab.bind(m_actionsTabs);
        m_buildingPage.bind(m_actionsTabs);
        m_buildList.bind(m_buildGroupTabs, child(m_actionsTabs, "Tab5"));
    }

    // The cost hint is bound even when the action tabs are missing.
    m_costHint.bind(m_gameMenu, m_actionsTabs);
}

// ---------------------------------------------------------------------------
// Level binding

bool GGamePlayScene::bindLevel(SceneNode* levelScene) {
    // A scene that is not an IPlayLevel leaves every binding unchanged and answers false.
    IPlayLevel* level = dynamic_cast<IPlayLevel*>(levelScene);
    if (!level)
        return false;
    // The shared handle keeps the level scene alive while m_level, a plain pointer into the same
    // object, is used.
    m_levelScene = CRefHandle<SceneNode>::share(levelScene);
    m_level = level;
    // m_level must be set first: setTownHall hands it to the upper panel.
    setTownHall(level->getTownHallPlace());
    // The level lists what its build lists offer from the screen's own file.
    if (m_tabsConfiguration)
        level->setTabsConfiguration(m_tabsConfiguration.get());
    return true;
}

void GGamePlayScene::setTownHall(IPlayBuilding* townHall) {
    // The cost hint gets the level's play town hall, not the argument, so it follows m_level.
    m_headquarters = townHall;
    m_upperPanel.setLevel(m_level, townHall);
    m_costHint.setTownHall(playTownHall());
}

void GGamePlayScene::setTabsConfiguration(TabsConfiguration* configuration) {
    m_tabsConfiguration = CRefHandle<TabsConfiguration>::share(configuration);
    if (m_level)
        m_level->setTabsConfiguration(configuration);
}

LevelConfiguration* GGamePlayScene::levelConfiguration() const {
    return m_level ? m_level->getLevelConfiguration() : nullptr;
}

ObjectsConfiguration* GGamePlayScene::objectsConfiguration() const {
    // The level's own objects configuration comes first, the application's second; null when
    // neither exists.
    if (ObjectsConfiguration* objects = m_level ? m_level->getObjectsConfiguration() : nullptr)
        return objects;
    GGameApplication* game = GGameApplication::instance();
    return game ? game->getObjectsConfiguration() : nullptr;
}

const GlobalConfig* GGamePlayScene::globalConfig() const {
    // The application's configuration comes before the level's. The defaults are made once for the
    // program and kept, so the answer is never null.
    if (GGameApplication* game = GGameApplication::instance())
        if (const GlobalConfig* global = game->getGlobalConfig())
            return global;
    if (const GlobalConfig* global = m_level ? m_level->getGlobalConfig() : nullptr)
        return global;
    // The defaults, for a level run without the game around it.
    static const CRefHandle<GlobalConfig> defaults(new GlobalConfig);
    return defaults.get();
}

// 0 when no level is bound.
int GGamePlayScene::levelNumber() const { return m_level ? m_level->getLevelNumber() : 0; }

IPlayBuilding* GGamePlayScene::focusedBuilding() const { return m_level ? m_level->getFocusedBuilding() : nullptr; }

// ---------------------------------------------------------------------------
// Shared helpers

void GGamePlayScene::pollSoundGroupPlaying() {
    // The settings change only when the answer differs from the last poll. For example, a voice
    // starting sets the flag and calls applySoundSettings(true) once; the polls during it do
    // nothing, and the poll after it ends calls applySoundSettings(false).
    CSoundCueManager* cues = findSoundCueManager();
    if (!cues)
        return;
    const bool playing = cues->isGroupPlaying(kVoicesGroup);
    if (playing == voicesWerePlaying())
        return;
    voicesWerePlaying() = playing;
    if (GGameApplication* game = GGameApplication::instance())
        game->applySoundSettings(playing);
}

void GGamePlayScene::stopQuestVoice() {
    // The voice fades out over a second; the handle is dropped either way.
    if (m_questVoice)
        (void)m_questVoice->stop(kFadeOutMs);
    m_questVoice = nullptr;
}

void GGamePlayScene::stopBuildingCue() {
    if (m_buildingCue)
        (void)m_buildingCue->stop(kFadeOutMs);
    m_buildingCue = nullptr;
}

void GGamePlayScene::playBuildingCue(IPlayBuilding* building) {
    const GBuildingConfig* type = building ? building->getType() : nullptr;
    if (!type)
        return;
    const CName cue = type->SelectedSoundCueName;
    // The same cue still playing (state not 0) is left alone, so choosing the same building again
    // does not restart it.
    if (m_buildingCue && m_buildingCue->getName() == cue && m_buildingCue->getState() != 0)
        return;
    stopBuildingCue();
    // Without a cue manager the handle stays null after stopBuildingCue.
    if (CSoundCueManager* cues = findSoundCueManager())
        m_buildingCue = CRefHandle<SoundCue>::share(cues->play(cue, false, 0));
}

// ---------------------------------------------------------------------------
// Game messages and the level end

bool GGamePlayScene::acceptGameMessage(GGameMessage*) { return true; }

// Answers whatever the workers page answers on hiding its training sign.
bool GGamePlayScene::onWorkersSignDone(GWorkersTrainedMessage*) { return m_workersPage.hideTraining(); }

bool GGamePlayScene::onGroupCompleted(GObjectivesGroupCompletedMessage* message) {
    const LevelConfiguration* configuration = levelConfiguration();
    // The checkpoint marks need both the time bar and a level; the sounds below play either way.
    if (m_timeProgressBar && m_level) {
        const bool clockOn = configuration && configuration->IsClockOn;
        const int index = message->getGroupIndex();
        if (!message->isInTime(clockOn)) {
            // A negative group index marks checkpoint 0.
            m_timeProgressBar->setCheckpointPassedFail(uint32_t(std::max(index, 0)));
        } else {
            m_timeProgressBar->setCheckpointPassedOk(uint32_t(std::max(index, 0)));
            // The clock jumps to the end of the group's time; a group
            // finished late (clock off) leaves the clock where it is.
            const long long jump = (long long)(message->getTime() - message->getElapsedSeconds()) * 1000;
            if (jump > 0)
                m_level->setLevelTime(int(std::min<long long>((long long)m_level->getLevelTime() + jump, INT32_MAX)));
        }
    }
    if (CSoundCueManager* cues = findSoundCueManager()) {
        cues->stop(CName("TimeOver"), kTimeOverFadeMs);
        (void)cues->play(CName("ObjectiveComplete"), false, 0);
    }
    return true;
}

bool GGamePlayScene::onLevelCompleted(GGameMessage*) {
    // The win is the player's at once: leaving the level while the last
    // words are read must not lose it.
    (void)recordLevelResult(false);
    // The level's own tutorial has its last words read before the result
    // screen (the first level's closes on them); the level goes on
    // meanwhile. A skipped tutorial has nothing more to say.
    if (m_levelTutorial && !m_levelTutorial->isAskingToSkip()) {
        // The wait is marked with its counter at 0; completeLevel ends it.
        m_levelEndWaiting = true;
        m_levelEndWaitedMs = 0;
        // The goals show ticked while the last words are read.
        showFinishedGoals();
        return true;
    }
    completeLevel();
    return true;
}

void GGamePlayScene::completeLevel() {
    // This ends the wait started by onLevelCompleted.
    m_levelEndWaiting = false;
    // The level is won: no hint stays over the result screen.
    hideLevelTutorial();
    hideGroupTutorial();
    showFinishedGoals();
    // false: not the developer's expert finish.
    finishLevel(false);
}

void GGamePlayScene::finishLevel(bool devExpert) {
    m_levelEndWaiting = false;
    // The sounds are stopped even when no result screen follows.
    if (CSoundCueManager* cues = findSoundCueManager()) {
        cues->stopGroup(GGameApplication::GroupInterfaceSounds);
        cues->stopGroup(GGameApplication::GroupVoices);
        // The voices are silenced here, and the screen stops polling them
        // under the result screen: the win is heard at the player's volume.
        liftVoiceThrottle();
        // The level music stops at once, with no fade.
        cues->stop(m_levelMusicCue, 0);
        (void)cues->play(CName("LevelCompleted"), false, 0);
        (void)cues->play(CName("ObjectivesWindow"), false, 0);
    }
    // Without a level scene or an active player there is no result screen.
    if (!m_levelScene || !activePlayer())
        return;
    // After onLevelCompleted this answers the result already recorded.
    const bool saved = recordLevelResult(devExpert);
    (void)showLevelCompleted(saved);
}

bool GGamePlayScene::recordLevelResult(bool devExpert) {
    CProfileParameters* player = activePlayer();
    // Nothing is marked recorded here, so a later call with a player and scene can still record.
    if (!m_levelScene || !player)
        return false;
    // Recorded once: a second time would find the rank already raised and
    // take the celebration back.
    if (m_resultRecorded)
        return m_resultSaved;
    // The flag is set before the save, so a failed save is not tried again; later calls answer the
    // stored m_resultSaved.
    m_resultRecorded = true;

    // The stages met in time as the level recorded them, the count the
    // result screen shows.
    const LevelConfiguration* configuration = levelConfiguration();
    // With no results array the count of stages met in time is 0; with no level configuration the
    // rank is RankTop.
    const CArray<uint8_t>* results = m_level ? m_level->getGroupResults() : nullptr;
    const int groups = configuration ? int(configuration->getGroupCount()) : 0;
    LevelRank rank = configuration
                         ? rankFor(groups, results ? stagesInTime(*results, groups) : 0, configuration->IsClockOn)
                         : RankTop;
    // The expert rank needs both developer mode and the caller's request.
    if (GGameApplication::isDeveloperMode() && devExpert)
        rank = RankTop;
    // globalConfig never answers null, falling back to defaults.
    recordLevelFinished(*player, rank, globalConfig()->AllowHQUpgradeFromLevel);
    m_resultSaved = player->save();
    return m_resultSaved;
}

bool GGamePlayScene::showLevelCompleted(bool progressSaved) {
    GGameApplication* game = GGameApplication::instance();
    CContentManager* content = game ? game->getContentManager() : nullptr;
    if (!content)
        return false;
    // The result scene is loaded through the content manager each time.
    CRefHandle<IContent> loaded(
        content->load(ContentTypeSceneNode, CStringW(u"scenes/LevelCompletedScene.mscn"), true));
    auto* scene = dynamic_cast<SceneNode*>(loaded.get());
    // Content that is not a SceneNode of the level-completed type answers false with no
    // navigation.
    if (!scene || !scene->isKindOf(LevelCompletedSceneTypeId))
        return false;
    // The result-screen interface is optional; a scene without it is still shown, without the
    // level or saved flag.
    if (auto* screen = dynamic_cast<ILevelResultScreen*>(scene)) {
        screen->setLevelScene(m_levelScene.get());
        screen->setProgressSaved(progressSaved);
    }
    return navigateTo(scene, true, CName("NavFrom"), CName("NavTo"));
}

// ---------------------------------------------------------------------------
// Hover feedback (the hover part) and the action tabs

bool GGamePlayScene::onControlHovered(CEvent* event) {
    // The base class gets the event first; the hover part sees only what it did not take.
    if (GBaseSceneNode::onControlHovered(event))
        return true;
    return m_hover.controlHovered(static_cast<CEventHovered*>(event)->getOnNode());
}

bool GGamePlayScene::onControlUnhovered(CEvent* event) {
    if (GBaseSceneNode::onControlUnhovered(event))
        return true;
    return m_hover.controlUnhovered(static_cast<CEventUnhovered*>(event)->getOffNode());
}

bool GGamePlayScene::onListItemHovered(CEvent* event) {
    if (GBaseSceneNode::onListItemHovered(event))
        return true;
    auto* hovered = static_cast<CEventListItemHovered*>(event);
    return m_hover.listItemHovered(nodeCast<ListNode>(hovered->getList()), hovered->getItem());
}

bool GGamePlayScene::onListItemUnhovered(CEvent* event) {
    if (GBaseSceneNode::onListItemUnhovered(event))
        return true;
    auto* left = static_cast<CEventListItemUnhovered*>(event);
    // Answers false whatever the hover part did, so the event goes on.
    m_hover.listItemUnhovered(nodeCast<ListNode>(left->getList()), left->getItem());
    return false;
}

bool GGamePlayScene::onTabSwitchStarted(CEvent* event) {
    if (GBaseSceneNode::onTabSwitchStarted(event))
        return true;
    // The open tab is refreshed and the event still goes on.
    refreshCurrentTab();
    return false;
}

void GGamePlayScene::refreshCurrentTab() {
    if (!m_actionsTabs)
        return;
    // Action tabs by index: 0 build groups, 1 resources, 2 the focused building, 3 goals, 4 a
    // build group's page, 5 the station.
    switch (m_actionsTabs->getActiveTab()) {
    case 0:
        if (m_buildGroupTabs) {
            m_buildList.updateBuildListStates(m_buildGroupTabs->getActiveTab());
            m_hover.refreshBuildListHint(m_buildGroupTabs->getActiveTab());
        }
        break;
    case 1:
        if (!m_resourcesTabs)
            break;
        switch (m_resourcesTabs->getActiveTab()) {
        case 0:
            m_productionLists.updateMaterialsList();
            break;
        case 1:
            m_workersPage.updateWorkersList();
            break;
        case 2:
            m_productionLists.refreshGoldTab();
            break;
        default:
            break;
        }
        break;
    case 2: {
        ControlNode* hovered = m_hover.getHoveredControl();
        m_buildingPage.updateBuildingPage();
        m_buildingPage.updateBuildingTabHint(hovered);
        const GUniqUpgradeConfig* upgrade = nullptr;
        IPlayBuilding* building = focusedBuilding();
        const ObjectsConfiguration* objects = objectsConfiguration();
        // The upgrade the hovered button stands for; none for another button.
        if (const CName kind = uniqueUpgradeTypeOf(hovered);
            m_level && !kind.empty() && building && building->getType() && objects)
            upgrade = objects->findUniqUpgrade(kind, building->getType()->Name);
        // The unique upgrade hint is set for any hovered control but the upgrade button, with
        // upgrade null when the button stands for none.
        if (hovered && !isNamed(hovered, "UpgradeButton"))
            m_buildingPage.updateUniqueUpgradeHint(hovered, upgrade);
        break;
    }
    case 3:
        m_upperPanel.updateGoalsPageTexts();
        break;
    case 4: {
        // An empty place the workers could not reach opens its lists once
        // they can (a boulder on its road cleared while its page shows).
        ControlNode* hovered = m_hover.getHoveredControl();
        const BaseNode* page = m_buildList.getBuildGroupPage();
        // The hovered control is passed only when it lies inside the build group page.
        m_buildList.refreshBuildGroupReach(hovered && page && page->isAncestorOf(hovered) ? hovered : nullptr);
        break;
    }
    case 5:
        m_stationTab.updateStationPage();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Clicks, list choices and keys (the input part)

IPlayTownHall* GGamePlayScene::playTownHall() const { return m_level ? m_level->getPlayTownHall() : nullptr; }

bool GGamePlayScene::routeToChildren(int phase, CEvent* event) {
    // Only a left press is treated apart, and only while the game menu's parent is a visible,
    // enabled ControlNode.
    const auto* press = event && event->getType() == CEventMouseLeftDown::TypeId
                            ? static_cast<const CEventMouseLeftDown*>(event)
                            : nullptr;
    auto* holder = m_gameMenu ? nodeCast<ControlNode>(m_gameMenu->getParent()) : nullptr;
    if (!press || !holder || !holder->isVisibleAndEnabled())
        return GBaseSceneNode::routeToChildren(phase, event);
    const float x = float(press->getX());
    const float y = float(press->getY());
    bool onPanel = panelsCover(x, y);
    // The guide's windows stand over the panels: a press on one is hers.
    for (const GTutorialController* tutorial : {m_levelTutorial.get(), m_groupTutorial.get(), m_questTutorial.get()})
        if (tutorial && (covers(tutorial->getWindow(), x, y) || covers(tutorial->getQuestWindow(), x, y)))
            onPanel = false;
    if (!onPanel)
        return GBaseSceneNode::routeToChildren(phase, event);
    // The head-up display alone is offered it; the screen's own handlers
    // (the tutorials') see it after as ever. As any click, it is the level's
    // first and starts its clock.
    if (m_level && m_level->areRandomEventsPaused())
        m_level->setRandomEventsPaused(false);
    // The held reference keeps the menu alive through a dispatch whose handlers may remove it.
    const CRefHandle<BaseNode> keepMenu = CRefHandle<BaseNode>::share(m_gameMenu);
    // With no common mask bit the press is not dispatched and answers false; the base routing is
    // skipped for it either way.
    return (m_gameMenu->getMask() & event->getMask()) && m_gameMenu->dispatch(phase, event);
}

bool GGamePlayScene::panelsCover(float x, float y) const {
    // For example, a press over UpperPanel is covered without ActionsBg being tested.
    bool covered = false;
    for (const char* name : {"ActionsBg", "UpperPanel"})
        covered = covered || covers(child(m_gameMenu, name), x, y);
    return covered;
}

bool GGamePlayScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    // Clicks the base class did not take go to the input part.
    return m_input.controlClicked(static_cast<CEventClicked*>(event)->getControl());
}

bool GGamePlayScene::onListItemChosen(CEvent* event) {
    if (GBaseSceneNode::onListItemChosen(event))
        return true;
    auto* chosen = static_cast<CEventListItemClicked*>(event);
    // List choices the base class did not take go to the input part.
    return m_input.listItemChosen(nodeCast<ListNode>(chosen->getList()), chosen->getItem());
}

bool GGamePlayScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    // Keys the base class did not take go to the input part with the shift state.
    return m_input.keyUp(event->getKeyCode(), event->isShift());
}

// Whether the navigation took place is not checked.
void GGamePlayScene::openInGameMenu() {
    (void)navigateToFile(CStringW(u"scenes/InGameMenuScene.mscn"), true, CName("NavFrom"), CName("NavTo"));
}

void GGamePlayScene::setLevelTutorial(GTutorialController* tutorial) {
    // Only the handle is stored; skipTutorial and onLevelCompleted read it.
    m_levelTutorial = CRefHandle<GTutorialController>::share(tutorial);
}

void GGamePlayScene::skipTutorial() {
    if (m_levelTutorial) {
        CProfileParameters* player = activePlayer();
        // A tip on screen skips just the tips and turns off ShowTipsOn; otherwise the whole
        // tutorial is asked to skip and ShowTutorialOn is turned off. The profile is saved in both
        // cases.
        if (m_levelTutorial->isCurrentHintTip()) {
            m_levelTutorial->skipTipHints();
            if (player)
                player->setBool("ShowTipsOn", false);
        } else {
            m_levelTutorial->requestSkip();
            if (player)
                player->setBool("ShowTutorialOn", false);
        }
        if (player)
            (void)player->save();
        // A paused level is sent a resume request, handled by the level scene and then passed to
        // its parent.
        if (m_level && m_level->isLevelPaused() && m_levelScene) {
            CRefHandle<GPauseRequestMessage> resume(new GPauseRequestMessage(false));
            (void)m_levelScene->dispatch(CEventReceiver::HandleThenParent, resume.get());
        }
    }
    // The level modifiers are cleared even when no tutorial is set.
    if (m_level)
        m_level->clearLevelModifiers();
}
