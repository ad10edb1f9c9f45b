// The play screen's level start, its arrivals and departures, the tutorials
// it hangs over the level and the window's focus.
#include "engine/content/CContentManager.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CLog.h"
#include "engine/core/CRect.h"
#include "engine/core/CString.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GTutorialController.h"
#include "game/world/IPlayBuilding.h"

#include <algorithm>

using namespace playscene;

namespace {

// The level's sounds pause while the screen is covered or the window
// inactive; the voices as well while it is covered.
constexpr int32_t kLevelGroup = GGameApplication::GroupInterfaceSounds;
// The voices group pauses when the screen is left and resumes when it is entered. Window
// deactivation leaves voices playing.
constexpr int32_t kStartVoicesGroup = GGameApplication::GroupVoices;
// Depth given to the hidden tutorial window clone made in startLevel.
constexpr float kTutorialWindowDepth = -1400.0f;

// Null when no engine instance is found.
CVirtualFileSystem* fileSystem() {
    CEngine* engine = findEngineInstance();
    return engine ? engine->getFileSystem() : nullptr;
}

// Returns null without a file system. Callers own the reader through a CRefHandle.
CXmlStreamReader* openXml(const CStringW& path) {
    CVirtualFileSystem* files = fileSystem();
    return files ? files->openXmlReader(path) : nullptr;
}

CLog& log() { return *CLog::instance(); }

// What the objectives window reads of the level: its number and its groups.
class LevelObjectives : public CRefCounted, public ILevelObjectives {
public:
    // Keeps the level as a raw pointer and reads through it on every call, so the level must
    // outlive this object.
    explicit LevelObjectives(const IPlayLevel* level) : m_level(level) {}
    [[nodiscard]] int32_t getLevelNumber() const override { return m_level->getLevelNumber(); }
    [[nodiscard]] int32_t getObjectivesGroupCount() const override {
        const LevelConfiguration* configuration = m_level->getLevelConfiguration();
        // A level with no configuration reports zero groups.
        return configuration ? int32_t(configuration->getGroupCount()) : 0;
    }

protected:
    // A protected destructor keeps outside code from deleting the object directly, so only its
    // reference counting can end it.
    ~LevelObjectives() override = default;

private:
    const IPlayLevel* m_level;
};

// A tutorial of the level: voice and automatic advance on.
void setLevelModes(GTutorialController* tutorial) {
    tutorial->setVoiceOn(true);
    tutorial->setAutoAdvance(true);
}

} // namespace

// ---------------------------------------------------------------------------
// Level start

bool GGamePlayScene::startLevel(const CStringW& levelFolder, SceneNode* levelScene) {
    // A scene that is not an IPlayLevel fails the cast. Every failure up to the tabs configuration
    // returns false and logs an error.
    IPlayLevel* level = dynamic_cast<IPlayLevel*>(levelScene);
    if (levelFolder.empty() || !level) {
        log().log("Unable to start a level without its folder and scene", CLog::Error);
        return false;
    }
    BaseNode* scene = child(this, "Scene");
    if (!scene) {
        log().log("Unable to start the level: the play screen has no Scene node", CLog::Error);
        return false;
    }
    GGameApplication* game = GGameApplication::instance();
    SceneManager* overlay = game ? game->getOverlaySceneManager() : nullptr;
    CProfileParameters* player = activePlayer();
    if (!overlay || !player) {
        log().log("Unable to start the level without the game's overlay and a player", CLog::Error);
        return false;
    }
    CRefHandle<CXmlStreamReader> reader(openXml(levelFolder + u"LevelConfiguration.xml"));
    if (!reader) {
        log().log(CString("Unable to find configuration for the level: ") + CString(levelFolder), CLog::Error);
        return false;
    }
    // Later group and quest tutorials read their files from this folder.
    m_tutorialFolder = levelFolder;
    // A level started anew has not been won yet.
    m_levelEndWaiting = false;
    m_resultRecorded = false;
    m_resultSaved = false;
    CRefHandle<LevelConfiguration> configuration(new LevelConfiguration);
    configuration->readFromXml(*reader);
    // The reader is released as soon as the configuration has been read.
    reader = nullptr;

    CRefHandle<CXmlStreamReader> tabs(openXml(CStringW(u"scenes/TabsConfiguration.xml")));
    if (!tabs) {
        log().log("Unable to load tabs configuration.", CLog::Error);
        return false;
    }
    CRefHandle<TabsConfiguration> tabsConfiguration(new TabsConfiguration);
    (void)tabsConfiguration->readFromXml(*tabs);
    tabs = nullptr;
    // Stored only after the tabs file was found and read.
    m_tabsConfiguration = tabsConfiguration;

    // A level bound earlier loses its tutorials with it.
    hideLevelTutorial();
    hideGroupTutorial();
    // Passes false, so no TutHide state is applied and no level sounds are resumed here.
    hideQuestTutorial(false);
    (void)bindLevel(levelScene);
    m_objectivesLevel = CRefHandle<CRefCounted>(new LevelObjectives(level));
    // Cleared so that startRandomEvents runs once again for this level.
    m_randomEventsStarted = false;

    // With ShowTutorialOn set and developer mode off, a ShowTutorialLevel of 2 and a progress
    // level of 3 want the tutorial. Equal values do not.
    const bool tutorialWanted = player->getBool("ShowTutorialOn") &&
                                (GGameApplication::isDeveloperMode() ||
                                 player->getInt("ShowTutorialLevel") < player->getInt(kProgressLevelIndex));
    // The guide's tips belong to the tutorial: the Tutorial option off
    // leaves them out too.
    const bool tipsWanted = player->getBool("ShowTipsOn") && player->getBool("ShowTutorialOn");
    if (tutorialWanted || tipsWanted) {
        // A missing Tutorial.xml leaves the level with no tutorial, and m_levelTutorial stays
        // empty after hideLevelTutorial.
        if (CRefHandle<CXmlStreamReader> file(openXml(levelFolder + u"Tutorial.xml")); file) {
            m_levelTutorial = CRefHandle<GTutorialController>(createTutorial(*file, levelFolder + u"Tutorial.xml"));
            setLevelModes(m_levelTutorial.get());
            if (!tutorialWanted)
                m_levelTutorial->skipNonTipHints();
            if (!tipsWanted)
                m_levelTutorial->skipTipHints();
            // Started after the objectives window (see update).
            attachTutorial(m_levelTutorial.get(), false);
        }
    }

    if (m_timeNode)
        m_timeNode->setVisible(configuration->IsClockOn);
    m_upperPanel.showRating(configuration->IsRatingOn);

    SceneManager* main = game->getSceneManager();
    TemplateCollectionNode* templates = main ? main->getTemplateCollection() : nullptr;
    BaseNode* windowTemplate = templates ? templates->findTemplate(CName("TutorialWindow")) : nullptr;
    // Cloned once per screen. A window cloned for an earlier level is kept.
    if (!m_tutorialWindow && windowTemplate) {
        // Kept hidden below the tutorial's own windows; the screen never
        // shows it.
        m_tutorialWindow = windowTemplate->clone(scene, main);
        if (m_tutorialWindow) {
            m_tutorialWindow->setVisible(false);
            CVector3d position = m_tutorialWindow->getPosition();
            position.z = kTutorialWindowDepth;
            m_tutorialWindow->setPosition(position);
            m_tutorialWindow->markTransformDirty();
            if (BaseNode* skip = child(m_tutorialWindow, "SkipTutorialButton"))
                skip->setVisible(false);
        }
    }

    if (m_goalsBg) {
        // Levels from AllowQuestBoxFromLevel upward lay out the goals background with a quest box.
        const bool quest = levelNumber() >= globalConfig()->AllowQuestBoxFromLevel;
        m_goalsBg->applyStateRecursive(CName(quest ? "WithQuest" : "WithoutQuest"), nullptr);
    }

    (void)overlay->setScene(levelScene);
    level->setBuildingsConfiguration(objectsConfiguration());
    level->setLevelConfiguration(configuration.get());
    {
        // The attach event goes to the scene's children first and then to the scene itself. The
        // handle keeps the event alive for the whole dispatch.
        CRefHandle<CEventManagerAttached> attached(new CEventManagerAttached(levelScene->getSceneManager()));
        (void)levelScene->dispatch(CEventReceiver::ChildrenThenHandle, attached.get());
    }
    // The walk grid is rebuilt after every node has been told it is attached.
    level->rebuildWalkGrid();
    level->setPausedFlag(false);
    setTownHall(level->getTownHallPlace());
    return true;
}

// ---------------------------------------------------------------------------
// Arrivals and departures

bool GGamePlayScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    // When the base class handles the event, this screen does nothing further.
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    // Cleared on any transition that involves this screen. onNavigationFinished sets it again on
    // arrival.
    m_isShown = false;
    CSoundCueManager* cues = findSoundCueManager();
    if (event->getToScene() == this) {
        if (cues) {
            cues->pauseGroup(false, kLevelGroup);
            cues->pauseGroup(false, kStartVoicesGroup);
            cues->stop(CName("MenuMusic"), 0);
        }
        const int setting = globalConfig()->levelSettingIndex(levelNumber());
        // The cue is named from a one-based setting, so setting index 0 plays "GameMusicSetting1".
        m_levelMusicCue = CName(CString("GameMusicSetting") + (setting + 1));
        if (cues)
            (void)cues->play(m_levelMusicCue, true, 0);

        if (event->isForward()) {
            GGameApplication* game = GGameApplication::instance();
            SceneManager* overlay = game ? game->getOverlaySceneManager() : nullptr;
            if (BaseNode* scene = child(this, "Scene"); scene && overlay) {
                // A forward arrival places the overlay at index 0 of the Scene node and fills the
                // lists and goals. It then opens tab 3 and lays out the clock.
                scene->insertChild(overlay, 0);
                if (m_levelScene)
                    m_levelScene->setSceneManager(overlay, m_levelScene.get());
            }
            m_levelMusicReplayed = false;
            m_buildList.fillBuildLists();
            m_workersPage.fillWorkersList();
            m_upperPanel.layoutGoals();
            CArray<IPlayBuilding*> served;
            (void)markServedPlaces(served, nullptr, nullptr);
            if (m_actionsTabs)
                m_actionsTabs->setActiveTab(3, false);
            layoutLevelClock();
        } else if (m_level) {
            // Returning to the screen only blocks hits under smoke.
            m_level->blockHitsUnderSmoke();
        }
        m_buildingPage.updateBuildingTabHint(nullptr);
        m_buildList.updateBuildGroupHint(nullptr);
        (void)update(0);
        (void)onLevelStatsChanged(nullptr);
        return true;
    }
    // Leaving stops level updates and pauses both sound groups. The town hall's quest particles
    // are then aimed at the chest button.
    if (event->getFromScene() == this) {
        if (m_level)
            m_level->setUpdating(false);
        if (cues) {
            cues->pauseGroup(true, kLevelGroup);
            cues->pauseGroup(true, kStartVoicesGroup);
        }
        if (IPlayTownHall* townHall = playTownHall())
            townHall->setQuestParticlesTarget(m_chestButton);
    }
    // False lets other receivers see the transition as well.
    return false;
}

void GGamePlayScene::layoutLevelClock() {
    const LevelConfiguration* configuration = levelConfiguration();
    if (!m_timeProgressBar || !configuration)
        return;
    // Saturated: stage times read from a file may add up past an int.
    const int total = configuration->getTotalTime();
    m_timeProgressBar->setMinValue(0.0f);
    m_timeProgressBar->setMaxValue(float(total));
    m_timeProgressBar->clearCheckpoints();
    // Each checkpoint is its group's own time divided by the total. Times of 60 and 120 with a
    // total of 180 give 0.333 and 0.667, and a total of zero gives 0 for each.
    for (uint32_t i = 0; i < configuration->getGroupCount(); ++i)
        m_timeProgressBar->addCheckpointTime(total > 0 ? float(configuration->getGroup(i)->Time) / float(total) : 0.0f);
    m_timeProgressBar->layoutCheckpoints();
    m_timeProgressBar->setValue(0.0f);
}

bool GGamePlayScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    if (event->getToScene() == this) {
        m_isShown = true;
        if (event->isForward()) {
            // A forward arrival sets a pending arrival of 1. Returning from the objectives scene
            // sets 2, starts random events and activates the level's objectives.
            m_pendingArrival = 1;
        } else if (event->getFromScene() && event->getFromScene()->isKindOf(GLevelObjectivesScene::TypeId)) {
            m_pendingArrival = 2;
            startRandomEvents();
            if (m_level) {
                m_level->setObjectivesActive(true);
                m_level->recalculate();
            }
        }
        // Level updates resume on every arrival at this screen, forward or back.
        if (m_level)
            m_level->setUpdating(true);
        return true;
    }
    if (event->getFromScene() == this) {
        if (m_level)
            m_level->setUpdating(false);
        // Leaving pauses only the level's group here. The voices were already paused when the
        // transition started.
        if (CSoundCueManager* cues = findSoundCueManager())
            cues->pauseGroup(true, kLevelGroup);
    }
    return false;
}

void GGamePlayScene::startRandomEvents() {
    LevelConfiguration* configuration = levelConfiguration();
    // Runs once per started level. The flag is cleared again only in startLevel.
    if (!m_level || !configuration || m_randomEventsStarted)
        return;
    m_randomEventsStarted = true;
    // On the level's own clock, not the screen's: the pause menu and the
    // goals window over the screen stop the town, its letters and
    // breakdowns with it.
    RandomEvents* events = configuration->getRandomEvents();
    if (events && events->size() > 0)
        events->startAll(m_level->getLevelReceiver(), m_level->getUpdateScheduler());
    // The level's own clock waits for the events as well.
    m_level->setRandomEventsPaused(false);
}

bool GGamePlayScene::onWindowFocus(CEvent* event) {
    if (GBaseSceneNode::onWindowFocus(event))
        return true;
    // Gaining focus does nothing more. Losing it pauses the level sounds.
    if (static_cast<CEventWindowActivate*>(event)->isActive())
        return false;
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->pauseGroup(true, kLevelGroup);
    SceneManager* manager = getSceneManager();
    // The in-game menu opens only while this screen is current, fully shown and past the
    // objectives window.
    if (!manager || manager->getCurrentScene() != this || !m_isShown || !m_objectivesShown)
        return false;
    (void)navigateToFile(CStringW(u"scenes/InGameMenuScene.mscn"), true, CName("NavFrom"), CName("NavTo"));
    // The window stays dark otherwise: one frame with the menu is drawn.
    if (GGameApplication* game = GGameApplication::instance()) {
        CRefHandle<CEvent> render(new CEventRender);
        // The application handles the render event first. If it does not, the event goes to its
        // children.
        if (!game->handleEvent(render.get()))
            (void)game->routeToChildren(CEventReceiver::HandleThenChildren, render.get());
    }
    return false;
}

// ---------------------------------------------------------------------------
// Tutorials

GTutorialController* GGamePlayScene::createTutorial(CXmlStreamReader& reader, const CStringW& fileName) {
    BaseNode* scene = child(this, "Scene");
    GGameApplication* game = GGameApplication::instance();
    // Null without a Scene node or application. The caller owns the returned controller.
    if (!scene || !game)
        return nullptr;
    SceneManager* main = game->getSceneManager();
    auto* tutorial =
        new GTutorialController(scene, main ? main->getTemplateCollection() : nullptr, game->getContentManager());
    // A load that stops early only logs a warning, and the controller is still returned with the
    // hints it read.
    if (!tutorial->load(reader, m_levelScene ? m_levelScene.get() : nullptr))
        CLog::instance()->log(CStringW(u"Tutorial file cut short, kept the hints read: ") + fileName, CLog::Warning);
    // Its windows stand over the town, above the panels at the bottom: the
    // lists, their buttons and the information panel stay in sight.
    // The guide's tips stand on the panels instead, over the information
    // box at their right: nothing of the town under them (its places, their
    // signs and what lies on its roads), nor the goals the panels list on
    // their left.
    if (const BaseNode* panels = child(m_gameMenu, "ActionsBg")) {
        // With a window area bottom of 768 and panels at y 600, tips span 600 to 768 and windows
        // end at 600. The tips' left edge is the greater of the window area's left and the stats
        // plate's x in scene space.
        CRect area = tutorial->getWindowArea();
        float left = area.left;
        if (const BaseNode* box = child(m_upperPanel.getGoalsPage(), "StatsPlate"))
            left = std::max(left, offsetIn(box, scene).x);
        tutorial->setTipArea(CRect(left, panels->getPosition().y, area.right, area.bottom));
        area.bottom = std::min(area.bottom, panels->getPosition().y);
        tutorial->setWindowArea(area);
    }
    return tutorial;
}

template <class F> void GGamePlayScene::forEachTutorialReceiver(bool everyPlace, F&& visit) {
    // Visits the screen, the level scene and the action tabs first. It then visits places, on-road
    // locations, trains and letters.
    visit(static_cast<CEventReceiver*>(this));
    if (m_levelScene)
        visit(static_cast<CEventReceiver*>(m_levelScene.get()));
    if (m_actionsTabs)
        visit(static_cast<CEventReceiver*>(m_actionsTabs));
    if (!m_level)
        return;
    for (int i = 0; i < m_level->getPlaceCount(); ++i)
        if (ControlNode* place = nodeOf(m_level->getPlayPlace(i));
            place && (everyPlace || (place->isVisible() && place->isEnabled())))
            visit(static_cast<CEventReceiver*>(place));
    for (int i = 0; i < m_level->getOnRoadLocationCount(); ++i)
        if (ControlNode* location = nodeOf(m_level->getOnRoadLocation(i)))
            visit(static_cast<CEventReceiver*>(location));
    for (int i = 0; i < m_level->getTrainCount(); ++i)
        if (BaseNode* train = m_level->getTrain(i))
            visit(static_cast<CEventReceiver*>(train));
    for (BaseNode* letter : m_level->getLetters())
        visit(static_cast<CEventReceiver*>(letter));
}

void GGamePlayScene::attachTutorial(GTutorialController* tutorial, bool everyPlace) {
    // The tutorial becomes a pre-handler on each visited receiver, so it sees their events before
    // they do.
    forEachTutorialReceiver(everyPlace, [tutorial](CEventReceiver* receiver) { receiver->addPreHandler(tutorial); });
}

void GGamePlayScene::detachTutorial(GTutorialController* tutorial) {
    // Every place, hidden or not: a place may have been hidden since.
    forEachTutorialReceiver(true, [tutorial](CEventReceiver* receiver) { receiver->removePreHandler(tutorial); });
}

void GGamePlayScene::hideTutorial(CRefHandle<GTutorialController>& field) {
    if (!field)
        return;
    // The field is cleared first: closing may report back to this screen.
    CRefHandle<GTutorialController> tutorial = field;
    field = nullptr;
    // The field is already null here. Hiding the quest tutorial therefore turns the cost popup's
    // quiet mode off, while hiding the others keeps it on only if a quest tutorial remains.
    m_costHint.setQuiet(bool(m_questTutorial));
    detachTutorial(tutorial.get());
    tutorial->close();
}

void GGamePlayScene::hideLevelTutorial() { hideTutorial(m_levelTutorial); }

void GGamePlayScene::hideGroupTutorial() { hideTutorial(m_groupTutorial); }

void GGamePlayScene::hideQuestTutorial(bool withState) {
    const bool had = bool(m_questTutorial);
    hideTutorial(m_questTutorial);
    // TutHide and the sound resume happen only when a quest tutorial was actually closed and
    // withState was asked for. This undoes showQuestTutorial's TutShow and pause.
    if (!had || !withState)
        return;
    if (BaseNode* scene = child(this, "Scene"))
        scene->applyStateRecursive(CName("TutHide"), nullptr);
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->pauseGroup(false, kLevelGroup);
}

void GGamePlayScene::showQuestTutorial(const CStringW& fileName, CName questStateName) {
    BaseNode* scene = child(this, "Scene");
    // An empty file name, an empty state name or a missing Scene node does nothing.
    if (fileName.empty() || questStateName == CName() || !scene)
        return;
    CRefHandle<CXmlStreamReader> reader(openXml(m_tutorialFolder + fileName));
    // When the file cannot be opened, every tutorial already shown stays.
    if (!reader)
        return;
    // All three tutorials are closed before the quest tutorial is created. Only one quest tutorial
    // runs at a time.
    hideLevelTutorial();
    hideGroupTutorial();
    hideQuestTutorial(true);
    CRefHandle<GTutorialController> tutorial(createTutorial(*reader, m_tutorialFolder + fileName));
    if (!tutorial)
        return;
    tutorial->setSkipButtonShown(true);
    tutorial->setEnabled(false);
    tutorial->setVoiceOn(true);
    tutorial->setAutoAdvance(true);
    tutorial->setQuestStateName(questStateName);
    tutorial->setSkipButtonsText(CStringW(u"%GamePlay_TutorialClickToContinue%"));
    // Stored before attaching, so a hide during the tutorial's start finds it in the field.
    m_questTutorial = tutorial;
    m_costHint.setQuiet(true);
    attachTutorial(tutorial.get(), true);
    tutorial->start(0);
    reader = nullptr;
    scene->applyStateRecursive(CName("TutShow"), nullptr);
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->pauseGroup(true, kLevelGroup);
}

bool GGamePlayScene::onLocationDone(GOnRoadLocationDoneMessage* message) {
    BaseNode* location = message ? message->getLocation<BaseNode>() : nullptr;
    if (!location)
        return false;
    // Each tutorial stops watching the location before the level removes it, so none keeps a
    // handler on a node that leaves the level.
    for (GTutorialController* tutorial : {m_levelTutorial.get(), m_groupTutorial.get(), m_questTutorial.get()})
        if (tutorial)
            location->removePreHandler(tutorial);
    if (m_level)
        m_level->removeOnRoadLocation(location);
    // False lets other handlers see the finished location too.
    return false;
}
