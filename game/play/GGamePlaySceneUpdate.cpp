// The play screen's own update: what the arrival asked for, the level clock
// and its warnings, the live panels, the group change and the tutorials.
#include "engine/content/CContentManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GTutorialController.h"
#include "game/world/IPlayBuilding.h"

#include <algorithm>

using namespace playscene;

namespace {

// The level music comes back this long after each arrival.
constexpr uint32_t kMusicReplayMs = 2000;
// The checkpoint of the running group flashes this long before its end.
constexpr int kAlmostEndMs = 10000;
constexpr int kSoundPollMs = 250;

} // namespace

bool GGamePlayScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    // While another scene is current, nothing below runs, so the music replay, the pending
    // arrival, the clock, the panels, the tutorials and both countdowns all stay frozen until this
    // scene is current again.
    if (SceneManager* manager = getSceneManager(); manager && manager->getCurrentScene() != this)
        return true;
    m_buildingPage.advance(elapsed);

    // The flag limits the replay to one play once the scene has been focused for two seconds;
    // nothing in this method clears it.
    if (getFocusedTime() >= kMusicReplayMs && !m_levelMusicReplayed) {
        if (CSoundCueManager* cues = findSoundCueManager())
            (void)cues->play(m_levelMusicCue, true, 0);
        m_levelMusicReplayed = true;
    }

    // Arrival 1 waits here while the level scene is still in its overlay transition;
    // m_pendingArrival is left at 1, so the check repeats on each frame until the transition ends.
    if (m_pendingArrival == 1 && isLevelEntering())
        return true;
    // The pending value is cleared before it is acted on, so each arrival is handled once, and the
    // frame ends there. Value 2 starts the tutorials only after the objectives were shown and only
    // the first time; any other value is dropped.
    if (m_pendingArrival != 0) {
        const int pending = m_pendingArrival;
        m_pendingArrival = 0;
        if (pending == 1) {
            openObjectivesScreen();
        } else if (pending == 2 && m_objectivesShown && !m_tutorialsStarted) {
            m_tutorialsStarted = true;
            if (m_levelTutorial)
                m_levelTutorial->start(0);
            if (m_groupTutorial)
                m_groupTutorial->start(0);
        }
        return true;
    }

    m_hover.dropHiddenHovers();
    // The clock and the panels both need a level scene and a dictionary; the tutorials and the
    // level end are updated without them.
    if (m_levelScene && dictionary()) {
        updateLevelClock();
        updatePanels();
    }
    updateTutorials(elapsed);
    updateLevelEnd(elapsed);

    // The timer counts down in milliseconds. For example, 40 left and a 50 ms frame gives -10,
    // which hides the warning and clears the highlighted locations by passing nullptr.
    if (m_impendingShown && m_impendingTimer > 0) {
        m_impendingTimer -= int(elapsed);
        if (m_impendingTimer <= 0) {
            m_impendingShown = false;
            highlightBlockingLocations(nullptr);
        }
    }
    // Polling runs only while the countdown is positive. After each poll it is re-armed to 250 ms,
    // and any overshoot of the frame is dropped rather than carried over.
    if (m_soundPollCountdown > 0) {
        m_soundPollCountdown -= int(elapsed);
        if (m_soundPollCountdown <= 0) {
            pollSoundGroupPlaying();
            m_soundPollCountdown = kSoundPollMs;
        }
    }
    return true;
}

bool GGamePlayScene::isLevelEntering() const {
    // The objectives window stops the level's updates while it is up: a town
    // still fading in would stay unseen behind it.
    GGameApplication* game = GGameApplication::instance();
    SceneManager* overlay = game ? game->getOverlaySceneManager() : nullptr;
    // This is true only while the overlay scene manager is transitioning the level scene. It is
    // false when there is no application, no overlay manager or no level scene, which lets arrival
    // 1 go ahead.
    return overlay && m_levelScene && overlay->isInTransition(m_levelScene.get());
}

void GGamePlayScene::openObjectivesScreen() {
    // Set whatever the load gives: without the window the tutorials start
    // all the same.
    m_objectivesShown = true;
    // Passing false loads the window's scene uncached, while showObjectivesWindow asks for the
    // cached copy.
    openObjectivesWindow(false);
}

void GGamePlayScene::showObjectivesWindow() { openObjectivesWindow(true); }

void GGamePlayScene::openObjectivesWindow(bool cached) {
    GGameApplication* game = GGameApplication::instance();
    CContentManager* content = game ? game->getContentManager() : nullptr;
    // The method returns silently when there is no content manager or when the loaded content is
    // not a GLevelObjectivesScene, so the window simply does not appear.
    if (!content)
        return;
    CRefHandle<IContent> loaded(
        content->load(ContentTypeSceneNode, CStringW(u"scenes/LevelObjectivesScene.mscn"), cached));
    auto* objectives = nodeCast<GLevelObjectivesScene>(dynamic_cast<BaseNode*>(loaded.get()));
    if (!objectives)
        return;
    // If m_objectivesLevel does not implement ILevelObjectives, the window receives nullptr as its
    // level.
    objectives->setLevelScene(dynamic_cast<ILevelObjectives*>(m_objectivesLevel.get()));
    (void)navigateTo(objectives, true, CName("NavFrom"), CName("NavTo"));
}

void GGamePlayScene::updateLevelClock() {
    const LevelConfiguration* configuration = levelConfiguration();
    // With the clock switched off in the level configuration, neither the bar nor the time-over
    // sound is touched.
    if (!m_level || !m_timeProgressBar || !configuration || !configuration->IsClockOn)
        return;
    const int group = m_level->getGroupIndex();
    const int elapsed = m_level->getGroupElapsed();
    const int limit = m_level->getGroupTimeMs();
    // Before the first group starts there is no time to run out.
    if (group < 0 || limit <= 0)
        return;
    // The running group's index doubles as the checkpoint index on the time bar.
    const uint32_t checkpoint = uint32_t(group);
    if (GGameApplication::isDeveloperMode())
        m_timeProgressBar->setCheckpointTimeText(checkpoint, elapsed / 1000);
    // The bar moves only while the group has time left. Once the limit is reached the bar stops,
    // AlmostEnd is stopped and TimeOver plays once, guarded by m_timeOverPlayed.
    if (elapsed < limit) {
        m_timeProgressBar->setValue(float(m_level->getLevelTime()) / 1000.0f);
    } else if (!m_timeOverPlayed) {
        m_timeOverPlayed = true;
        if (CSoundCueManager* cues = findSoundCueManager()) {
            cues->stop(CName("AlmostEnd"), 0);
            (void)cues->play(CName("TimeOver"), false, 0);
        }
    }
    // For example, a limit of 60000 with 52000 elapsed leaves 8000 < 10000, so the checkpoint
    // flashes. It keeps flashing past the limit, where the difference is negative, until the
    // checkpoint counts as passed.
    if (limit - elapsed < kAlmostEndMs && !m_timeProgressBar->isCheckpointPassed(checkpoint))
        m_timeProgressBar->setCheckpointFlashed(checkpoint);
}

void GGamePlayScene::updatePanels() {
    const LevelConfiguration* configuration = levelConfiguration();
    if (m_incomeProgressBar && configuration && m_level) {
        // The income bar runs over one day: its maximum is the configured DayLength and its value
        // is the level's current day time.
        m_incomeProgressBar->setMaxValue(float(configuration->DayLength));
        m_incomeProgressBar->setValue(m_level->getDayTime());
    }
    if (IPlayBuilding* focused = focusedBuilding()) {
        // A building with a task refreshes the building page. Otherwise, only a station with no
        // standing trains refreshes the station page.
        if (focused->getTaskKind() != 0)
            m_buildingPage.updateBuildingPage();
        else if (isStation(focused->getType()) && focused->getStandingTrains().empty())
            m_stationTab.updateStationPage();
    }
    if (const IPlayTownHall* townHall = playTownHall()) {
        const int left = townHall->getOrderTimeLeft();
        // A negative time left means no order is running. Otherwise the bar gets the elapsed
        // training time; for example, a total of 30000 with 12000 left shows 18000.
        if (left >= 0)
            m_workersPage.showTrainingProgress(townHall->getOrderTotalTime() - left);
    }
}

void GGamePlayScene::updateLevelEnd(uint32_t elapsed) {
    if (!m_levelEndWaiting)
        return;
    // The wait accumulates only while the level end is waiting, so it measures the time since that
    // waiting began.
    m_levelEndWaitedMs += elapsed;
    // A hint that waits for something the won level no longer asks for
    // does not hold the level for long; a skipped tutorial not at all.
    if (!m_levelTutorial || m_levelTutorial->isAskingToSkip() || m_levelEndWaitedMs >= LevelEndTutorialWaitMs)
        completeLevel();
}

void GGamePlayScene::updateTutorials(uint32_t elapsed) {
    // A tutorial whose update returns false is hidden in the same frame; the quest tutorial is
    // hidden with true.
    if (m_levelTutorial && !m_levelTutorial->update(elapsed))
        hideLevelTutorial();
    if (m_groupTutorial && !m_groupTutorial->update(elapsed))
        hideGroupTutorial();
    if (m_questTutorial && !m_questTutorial->update(elapsed))
        hideQuestTutorial(true);
}
