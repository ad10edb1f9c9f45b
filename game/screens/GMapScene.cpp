/*
 * Runs the map between levels. onLoaded caches the parts it works on from the "Scene" child: the
 * setting overlays under "BgSetting", the hint node with its "Hint1" tag, and the
 * GMapLocationButton children of "LocationButtons". When a navigation shows the map,
 * onNavigationStarted reads the player's progress into m_firstPassedLevel, numbers and prepares
 * the buttons and overlays, and may build the map tutorial. refreshLocationButtons then consumes
 * m_firstPassedLevel, so the just-passed animations play once. onNavigationFinished reveals the
 * opened overlay, marks the pass as shown in the profile and starts the tutorial, while a hover
 * waits HintDelayMs through update before the hint shows.
 */
#include "game/screens/GMapScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CLog.h"
#include "engine/core/CMat4.h"
#include "engine/core/NumberText.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelCount.h"
#include "game/play/GTutorialController.h"
#include "game/screens/GMapLocationButton.h"
#include "game/screens/GScreenServices.h"

#include <algorithm>

namespace {
// Depth (z) given to both the hint tag and the hint node each time a hint is shown.
constexpr float kHintDepth = 3000.0f;

// Decimal text of `value`; button i is labelled i + 1.
CStringW mapDecimal(int32_t value) { return CStringW() + value; }

// The level the player chose, kept within the levels there are (saved when
// it had to be moved).
int32_t chosenLevel(CProfileParameters* player) {
    const int32_t level = player->getInt(kProgressLevelIndex);
    // Clamps into 0..kLevelCount - 1: a stored -1 becomes 0 and kLevelCount becomes kLevelCount -
    // 1. Only a changed value is written back, so an index already in range costs no save.
    const int32_t kept = level < 0 ? 0 : level >= kLevelCount ? kLevelCount - 1 : level;
    if (kept != level) {
        player->setInt(kProgressLevelIndex, kept);
        (void)player->save();
    }
    return kept;
}

} // namespace

GMapScene::GMapScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

// Unhooks and releases the tutorial, so no tutorial outlives the scene.
GMapScene::~GMapScene() { detachTutorial(); }

BaseNode* GMapScene::create(const CObjectName& name) { return new GMapScene(name, nullptr, nullptr); }

const CStringW& GMapScene::getTypeName() const {
    static const CStringW name(u"GMapScene");
    return name;
}

const CStringW& GMapScene::getClassName() const { return GMapScene::getTypeName(); }

BaseNode* GMapScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GMapScene>(parent, sceneManager);
}

void GMapScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

void GMapScene::onLoaded() {
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    // The overlays are kept in the scene file's order; forEachSettingOverlay pairs that order with
    // the config's list of setting ends.
    m_settingsNode = scene->findChild(CName("BgSetting"), 1);
    if (m_settingsNode) {
        m_settingOverlays.clear();
        for (BaseNode* overlay : m_settingsNode->getChildren())
            m_settingOverlays.push_back(overlay);
    }
    m_hintNode = scene->findChild(CName("HintNode"), 1);
    if (m_hintNode) {
        // The tag starts hidden; showLevelHint shows it and hideLevelHint plays it out.
        m_levelHint = m_hintNode->findChild(CName("Hint1"), 1);
        if (m_levelHint)
            m_levelHint->setVisible(false);
    }
    m_locationButtons.clear();
    // Only children that are location buttons are kept, so a button's list index is the level
    // index used for progress, ranks and the chosen level.
    if (BaseNode* buttons = scene->findChild(CName("LocationButtons"), 1))
        for (BaseNode* child : buttons->getChildren())
            if (auto* button = nodeCast<GMapLocationButton>(child))
                m_locationButtons.push_back(button);
}

template <class Apply> void GMapScene::forEachSettingOverlay(Apply apply) const {
    // With fewer than two overlays nothing is applied, not even to overlay 0.
    if (m_settingOverlays.size() < 2)
        return;
    // Overlay 0 gets threshold -1, the maxUnlocked value at which only the first button is open.
    apply(m_settingOverlays[0], -1);
    const GlobalConfig* config = globalConfig();
    if (!config)
        return;
    // Overlay k stands for the setting after the k-th; the list and the
    // scene file may disagree on how many there are.
    const CArray<int>& lastLevels = config->SettingsLastLevelsNumbers;
    // Example: SettingsLastLevelsNumbers {10, 20} with three overlays gives overlay 1 threshold 9
    // and overlay 2 threshold 19, the 1-based numbers turned into zero-based level indexes. A
    // fourth overlay would get no call.
    for (uint32_t k = 1; k < m_settingOverlays.size() && k - 1 < lastLevels.size(); ++k)
        apply(m_settingOverlays[k], lastLevels[k - 1] - 1);
}

bool GMapScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    // Left for the level, the menu or the town hall: the tutorial stops
    // listening at once; its window goes with the map.
    if (event->getFromScene() == this && !isShownBy(event)) {
        silenceTutorial();
        return false;
    }
    CProfileParameters* player = currentPlayer();
    if (!player)
        return false;
    const int32_t maxUnlocked = player->getInt(kProgressMaxUnlocked);
    // Stored even when this event does not show the map; refreshLocationButtons below reads it and
    // then resets it to FirstPassedConsumed.
    m_firstPassedLevel = player->getInt(kProgressFirstPassed);
    if (!isShownBy(event))
        return false;

    if (CSoundCueManager* cues = findSoundCueManager())
        (void)cues->play(CName("MapMusic"), true, 0);
    // Each showing rebinds every button's marker text and sets its number, 1 for index 0.
    for (uint32_t i = 0; i < m_locationButtons.size(); ++i) {
        m_locationButtons[i]->bindMarkerText();
        m_locationButtons[i]->setText(mapDecimal(int32_t(i) + 1));
    }
    const int32_t firstPassed = m_firstPassedLevel;
    // Overlays are only prepared here; the "Passed" reveal waits for onNavigationFinished.
    forEachSettingOverlay([&](BaseNode* overlay, int32_t threshold) {
        prepareSettingOverlay(overlay, threshold, maxUnlocked, firstPassed);
    });
    refreshLocationButtons();

    // Any earlier tutorial is dropped first, so at most one controller is hooked as a pre-handler.
    detachTutorial();
    BaseNode* scene = findChild(CName("Scene"), 1);
    // Only a player at maxUnlocked -1 with both tutorial flags on gets the map tutorial.
    if (player->getBool("ShowTutorialOn") && maxUnlocked == -1 && player->getBool("ShowTutorialMap1")) {
        CEngine* engine = findEngineInstance();
        CVirtualFileSystem* files = engine ? engine->getFileSystem() : nullptr;
        CRefHandle<CXmlStreamReader> reader(files ? files->openXmlReader(CStringW(u"scenes/MapTutorial1.xml"))
                                                  : nullptr);
        // Set even when the file, the scene or the game cannot be had, so PlayButton and
        // SkipTutorialButton still clear ShowTutorialMap1.
        m_tutorialFlagName = CString("ShowTutorialMap1");
        GGameApplication* game = GGameApplication::instance();
        if (reader && scene && game) {
            SceneManager* manager = game->getSceneManager();
            m_tutorial.reset(new GTutorialController(scene, manager ? manager->getTemplateCollection() : nullptr,
                                                     game->getContentManager()));
            // A load that stops early keeps the controller with what it read and logs a warning
            // instead of dropping it.
            if (!m_tutorial->load(*reader, nullptr))
                CLog::instance()->log(
                    CStringW(u"Tutorial file cut short, kept the hints read: scenes/MapTutorial1.xml"), CLog::Warning);
            addPreHandler(m_tutorial.get());
        }
    }

    showTownHallButton(maxUnlocked);
    return false;
}

void GMapScene::showTownHallButton(int32_t maxUnlocked) {
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene || !scene->findChild(CName("HQButton"), 1))
        return;
    const GlobalConfig* config = globalConfig();
    // Without a config the threshold is 0. The state goes on Scene, and nothing changes when Scene
    // has no HQButton.
    const int32_t hqLevel = config ? config->AllowHQUpgradeFromLevel : 0;
    scene->setState(CName(GTownHallJourney{hqLevel}.isOpen(maxUnlocked) ? "3_button" : "2_button"), nullptr, CName());
}

void GMapScene::prepareSettingOverlay(BaseNode* overlay, int32_t threshold, int32_t maxUnlocked, int32_t firstPassed) {
    if (!overlay)
        return;
    // Example for threshold 9: maxUnlocked 8 shows the overlay in "Normal". maxUnlocked 9 with
    // firstPassed 9 leaves it for revealSettingOverlay. maxUnlocked 9 with any other firstPassed
    // hides it.
    if (maxUnlocked < threshold) {
        overlay->setVisible(true);
        overlay->setState(CName("Normal"), nullptr, CName());
    } else if (firstPassed != threshold) {
        overlay->setVisible(false);
    }
}

void GMapScene::revealSettingOverlay(BaseNode* overlay, int32_t threshold, int32_t maxUnlocked, int32_t firstPassed) {
    // Needs the threshold reached and the level just passed to be the threshold level, so only the
    // overlay opened by that pass plays "Passed".
    if (!overlay || threshold > maxUnlocked || firstPassed != threshold)
        return;
    overlay->setVisible(true);
    overlay->setState(CName("Passed"), nullptr, CName());
}

bool GMapScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    if (event->getFromScene() == this && !isShownBy(event)) {
        // Once the transition away has finished, the tutorial is released with its windows;
        // onNavigationStarted had only silenced it.
        detachTutorial();
        return false;
    }
    CProfileParameters* player = currentPlayer();
    if (!isShownBy(event) || !player)
        return false;
    const int32_t maxUnlocked = player->getInt(kProgressMaxUnlocked);
    const int32_t firstPassed = player->getInt(kProgressFirstPassed);
    // Uses the profile's value, since refreshLocationButtons has already reset m_firstPassedLevel.
    forEachSettingOverlay([&](BaseNode* overlay, int32_t threshold) {
        revealSettingOverlay(overlay, threshold, maxUnlocked, firstPassed);
    });
    // PlayFirstComics is cleared on each arrival; a failed save is reported and the map carries
    // on.
    player->setBool("PlayFirstComics", false);
    if (!player->save())
        static_cast<void>(tellProgressNotSaved(*this));
    // The member takes the value back before the profile's copy is marked consumed, so a later
    // arrival reads FirstPassedConsumed and replays no pass.
    m_firstPassedLevel = firstPassed;
    player->setInt(kProgressFirstPassed, FirstPassedConsumed);
    if (m_tutorial)
        m_tutorial->start(0);
    return false;
}

void GMapScene::refreshLocationButtons() {
    CProfileParameters* player = currentPlayer();
    if (!player)
        return;
    const int32_t maxUnlocked = player->getInt(kProgressMaxUnlocked);
    const int32_t level = chosenLevel(player);
    const int32_t firstPassed = m_firstPassedLevel;
    // Consumed here, so the pass animations play only on the refresh that follows a new value;
    // unlockNextLevel sets it again before calling this.
    m_firstPassedLevel = FirstPassedConsumed;

    // Reads ranks for at least every button and the chosen level, so ranks[index] is in range for
    // each button; for example, level 0 with 12 buttons reads 12 ranks.
    const CArray<int> ranks = readRanks(*player, std::max(uint32_t(level + 1), m_locationButtons.size()));
    for (uint32_t index = 0; index < m_locationButtons.size(); ++index) {
        GMapLocationButton* button = m_locationButtons[index];
        const int32_t i = int32_t(index);
        // Example: maxUnlocked 2 shows buttons 0 to 3, with button 3 in "Locked" but available,
        // and hides buttons 4 and up.
        if (i > maxUnlocked + 1) {
            button->setAvailable(false);
            button->applyStateRecursive(CName("Locked"), nullptr);
            button->setVisible(false);
            continue;
        }
        button->setVisible(true);
        button->setAvailable(true);
        if (ranks[index] == RankPassed)
            button->setCompleted(true);
        else if (ranks[index] == RankTop)
            button->setGold(true);
        // The button after the level just passed plays its unlock; the chosen level is marked
        // selected only when it is not that button.
        if (i == firstPassed + 1)
            button->playLastUnlocked();
        else if (i == level)
            button->setSelected(true);
        // Example with firstPassed 2 and maxUnlocked 2: button 2 takes "FirstPassed", button 3
        // takes "Locked", and buttons 0 and 1 take "Passed".
        const char* state = i == firstPassed ? "FirstPassed" : i == maxUnlocked + 1 ? "Locked" : "Passed";
        button->applyStateRecursive(CName(state), nullptr);
    }
}

bool GMapScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    CProfileParameters* player = currentPlayer();
    if (!player)
        return false;
    ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    const CName name = control->getName();
    if (name == CName("MenuButton")) {
        (void)player->save();
        (void)goToIntro(IntroMainMenu, CStringW(), 0);
        return true;
    }
    if (name == CName("PlayButton")) {
        (void)player->save();
        if (!m_tutorialFlagName.empty()) {
            player->setBool(m_tutorialFlagName, false);
            (void)player->save();
        }
        // No level before the first is ever loaded.
        (void)chosenLevel(player);
        (void)goToIntro(IntroLevel, CStringW(), 0);
        return true;
    }
    if (name == CName("SkipTutorialButton")) {
        if (!m_tutorial)
            return false;
        // The first press asks, the second closes; either way the player
        // has had enough of the tutorials, and a restart must not bring the
        // map's back.
        m_tutorial->requestSkip();
        player->setBool("ShowTutorialOn", false);
        if (!m_tutorialFlagName.empty())
            player->setBool(m_tutorialFlagName, false);
        (void)player->save();
        return false;
    }
    if (name == CName("HQButton")) {
        (void)navigateToFile(CStringW(u"scenes/HeadquartersScene.mscn"), true);
        return false;
    }
    auto* clicked = nodeCast<GMapLocationButton>(control);
    if (!clicked)
        return false;
    // Only the clicked button stays selected, and its index becomes the chosen level, saved at
    // once.
    for (uint32_t i = 0; i < m_locationButtons.size(); ++i) {
        m_locationButtons[i]->setSelected(m_locationButtons[i] == clicked);
        if (m_locationButtons[i] == clicked) {
            player->setInt(kProgressLevelIndex, int32_t(i));
            (void)player->save();
        }
    }
    return true;
}

bool GMapScene::onControlHovered(CEvent* event) {
    // The base result is ignored; only location buttons start the delay, and hovering another
    // restarts the full delay.
    GBaseSceneNode::onControlHovered(event);
    auto* button = nodeCast<GMapLocationButton>(static_cast<CEventHovered*>(event)->getOnNode());
    if (!button)
        return false;
    m_hintDelay = HintDelayMs;
    m_hoveredButton = button;
    return true;
}

bool GMapScene::onControlUnhovered(CEvent* event) {
    GBaseSceneNode::onControlUnhovered(event);
    // Null hides the tag and a zero delay cancels a pending one; m_hoveredButton is left but
    // unused while the delay is zero.
    showLevelHint(nullptr);
    m_hintDelay = 0;
    return false;
}

bool GMapScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    if (m_tutorial && !m_tutorial->update(elapsed))
        detachTutorial();
    if (m_hintDelay > 0) {
        // Example: at 16 ms a frame the 500 ms delay runs out on the 32nd update (500 - 512 =
        // -12), and the hint shows once for the remembered button.
        m_hintDelay -= int32_t(elapsed);
        if (m_hintDelay < 1 && m_hoveredButton) {
            showLevelHint(m_hoveredButton);
            m_hoveredButton = nullptr;
        }
    }
    return true;
}

void GMapScene::showLevelHint(GMapLocationButton* button) {
    // A null button, or one not in the list, counts as index 0.
    const int32_t found = button ? int32_t(m_locationButtons.indexOf(button)) : -1;
    const int32_t index = found < 0 ? 0 : found;
    CProfileParameters* player = currentPlayer();
    // Levels in a setting past the one holding level maxUnlocked + 2 get no hint; with maxUnlocked
    // 4, a button in a later setting than level 6's returns. The gate runs before the null check,
    // so a hide request passes through it too.
    const int32_t maxUnlocked = player ? player->getInt(kProgressMaxUnlocked) : -1;
    // Levels count from 1 in the settings' table.
    if (const GlobalConfig* config = globalConfig())
        if (config->levelSettingIndex(index + 1) > config->levelSettingIndex(maxUnlocked + 2))
            return;
    if (!button) {
        hideLevelHint();
        return;
    }
    if (!m_levelHint || !m_hintNode)
        return;
    // The tag goes to the marker's world position mapped into the hint node's frame, then kept
    // inside the map; without a marker it keeps its last position.
    if (BaseNode* marker = button->findChild(CName("LevelMarker"), 1)) {
        CVector3d point = marker->getAbsoluteTransformation().translation();
        inverseOrZero(m_hintNode->getAbsoluteTransformation()).transformPoint(point);
        point = keptInside(point, marker->getBounds());
        point.z = kHintDepth;
        m_levelHint->setPosition(point);
    }
    m_levelHint->setVisible(true);
    m_levelHint->setState(CName("Appear"), nullptr, CName());
    m_hintNode->setState(CName("Appear"), nullptr, CName());
    CVector3d hintPosition = m_hintNode->getPosition();
    hintPosition.z = kHintDepth;
    m_hintNode->setPosition(hintPosition);
    // The tag shows the "GamePlay_LEVEL" text formatted with the button's number.
    if (auto* text = nodeCast<TextNode>(m_levelHint->findChild(CName("LevelText"), 1)))
        if (const CDictionary* texts = dictionary())
            text->setText(texts->format("GamePlay_LEVEL", button->getText(), CStringW(), CStringW(), CStringW()));
}

CVector3d GMapScene::keptInside(CVector3d point, const CVector3d& marker) const {
    // The tag hangs over the marker whose corner is `point`, and stays whole
    // inside the hint node's bounds (the map's picture): at a side it moves
    // in, and where it would leave the top it hangs under the marker.
    const BaseNode* frame = m_levelHint->findChild(CName("Frame"), 1);
    const CVector3d& area = m_hintNode->getBounds();
    // Nothing moves without a Frame child or with a zero or negative area.
    if (!frame || area.x <= 0.0f || area.y <= 0.0f)
        return point;
    const CVector3d& at = frame->getPosition();
    const CVector3d& size = frame->getBounds();
    // Example: area.x 1000, frame at.x -50 and width 200, point.x 900 would end at 1050, so
    // point.x becomes max(50, 850) = 850 and the frame spans 800 to 1000.
    if (point.x + at.x < 0.0f)
        point.x = -at.x;
    else if (point.x + at.x + size.x > area.x)
        point.x = std::max(-at.x, area.x - size.x - at.x);
    // Example: at.y -80, height 60, marker.y 40, point.y 50 puts the top at -30, so point.y grows
    // by 40 + 160 - 60 = 140 to 190.
    if (point.y + at.y < 0.0f)
        point.y += marker.y - 2.0f * at.y - size.y;
    return point;
}

void GMapScene::hideLevelHint() {
    // A hidden tag, or one already in "Disappear", is left alone, so repeated unhovers do not
    // restart the fade.
    if (!m_levelHint || !m_levelHint->isVisible())
        return;
    const CNodeState* current = m_levelHint->getCurrentState();
    if (current && current->getName() == CName("Disappear"))
        return;
    m_levelHint->setState(CName("Disappear"), nullptr, CName());
}

bool GMapScene::onKeyUp(CEventKeyUp* event) {
    const int32_t key = event->getKeyCode();
    if (GGameApplication::isDeveloperMode()) {
        // Developer mode: a digit purges loaded content and opens that comics episode, e.g. key 3
        // opens scenes/Comics/episode3/ComicsScene.mscn.
        if (key >= '0' && key <= '9') {
            GGameApplication* game = GGameApplication::instance();
            if (CContentManager* content = game ? game->getContentManager() : nullptr)
                content->purge();
            (void)goToIntro(IntroComics, CStringW(u"scenes/Comics/episode") + (key - '0') + u"/ComicsScene.mscn", 0);
            return true;
        }
        if (key == CEventKey::KeyU) {
            unlockNextLevel();
            return true;
        }
    }
    if (key == CEventKey::KeyEscape) {
        (void)goToIntro(IntroMainMenu, CStringW(), 0);
        return true;
    }
    return GBaseSceneNode::onKeyUp(event);
}

// Opens the next level as if the last open one had just been passed.
void GMapScene::unlockNextLevel() {
    if (CProfileParameters* player = currentPlayer()) {
        const int32_t next = player->getInt(kProgressMaxUnlocked) + 1;
        // Nothing is unlocked when the next index has no button.
        if (next < int32_t(m_locationButtons.size())) {
            player->setInt(kProgressMaxUnlocked, next);
            m_firstPassedLevel = next;
            (void)player->save();
            // The map follows at once, as it shows a pass: a season whose
            // first level just opened clears, the town hall's button comes
            // with the level that opens it.
            forEachSettingOverlay([&](BaseNode* overlay, int32_t threshold) {
                // With next as both maxUnlocked and firstPassed, the overlay whose threshold is
                // next plays "Passed", earlier ones hide and later ones show "Normal".
                prepareSettingOverlay(overlay, threshold, next, next);
                revealSettingOverlay(overlay, threshold, next, next);
            });
            showTownHallButton(next);
        }
        // Read after the possible unlock; when open equals the button count, no button becomes the
        // chosen level.
        const int32_t open = player->getInt(kProgressMaxUnlocked) + 1;
        for (uint32_t i = 0; i < m_locationButtons.size(); ++i) {
            if (int32_t(i) == open) {
                m_locationButtons[i]->playLastUnlocked();
                player->setInt(kProgressLevelIndex, open);
                (void)player->save();
            } else {
                m_locationButtons[i]->setSelected(false);
            }
        }
    }
    // Runs even without a player, when it returns at once; otherwise button next takes
    // "FirstPassed" from the value set above.
    refreshLocationButtons();
}

void GMapScene::silenceTutorial() {
    if (!m_tutorial)
        return;
    // The pre-handler is removed before the close, so the closing tutorial gets no more events
    // through it.
    removePreHandler(m_tutorial.get());
    m_tutorial->close();
}

void GMapScene::detachTutorial() {
    if (!m_tutorial)
        return;
    silenceTutorial();
    m_tutorial.reset();
}
