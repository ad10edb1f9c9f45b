/*
 * Stores the active profile's sound, music, cursor, tutorial, wide-mode and full-screen choices.
 * onLoaded caches the two sliders and six switch buttons from "Scene". A switch's state is kept
 * only in its look, the green template, which isOn reads back. Each showing loads the profile into
 * the controls, and each click or slider move writes the profile, saves it and applies the change
 * to the game. A failed save is told at most once per showing.
 */
#include "game/screens/GOptionsScene.h"

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CDisplayModeList.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CLog.h"
#include "engine/core/ICursorControl.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CEventValueChanged.h"
#include "engine/nodes/SliderNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "game/app/GGameApplication.h"
#include "game/app/GScreenLayout.h"
#include "game/app/GSoundCues.h"
#include "game/app/GameTypeIds.h"
#include "game/screens/GMainMenuScene.h"
#include "game/screens/GScreenServices.h"

namespace {

// The green template both draws a switch as on and is what isOn compares against, so both use this
// one name.
const CName& onTemplate() {
    static const CName name("Options_OnOffButtonGreen");
    return name;
}

template <class T> T* findIn(BaseNode* parent, const char* name) {
    BaseNode* node = parent->findChild(CName(name), 1);
    // Null when the child is missing or is not of kind T.
    return node && node->isKindOf(T::TypeId) ? static_cast<T*>(node) : nullptr;
}

} // namespace

GOptionsScene::GOptionsScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

BaseNode* GOptionsScene::create(const CObjectName& name) { return new GOptionsScene(name, nullptr, nullptr); }

const CStringW& GOptionsScene::getTypeName() const {
    static const CStringW name(u"GOptionsScene");
    return name;
}

const CStringW& GOptionsScene::getClassName() const { return GOptionsScene::getTypeName(); }

BaseNode* GOptionsScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GOptionsScene>(parent, sceneManager);
}

void GOptionsScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

void GOptionsScene::onLoaded() {
    GBaseSceneNode::onLoaded();
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    m_soundSlider = findIn<SliderNode>(scene, "SoundSlider");
    m_musicSlider = findIn<SliderNode>(scene, "MusicSlider");
    m_muteSoundButton = findIn<ButtonNode>(scene, "MuteSoundButton");
    m_muteMusicButton = findIn<ButtonNode>(scene, "MuteMusicButton");
    m_fullscreenButton = findIn<ButtonNode>(scene, "FullscreenButton");
    m_cursorButton = findIn<ButtonNode>(scene, "CursorButton");
    m_tutorialButton = findIn<ButtonNode>(scene, "TutorialButton");
    m_autoWideButton = findIn<ButtonNode>(scene, "AutoWideButton");
}

void GOptionsScene::setSwitchLook(ButtonNode* button, bool on) {
    if (!button)
        return;
    // Only the look and text change; the profile is written by the callers.
    button->setTemplateName(on ? onTemplate() : CName("Options_OnOffButtonRed"));
    button->setText(CStringW(on ? u"%Options_On%" : u"%Options_Off%"));
}

bool GOptionsScene::isOn(const ButtonNode* button) { return button && button->getTemplateName() == onTemplate(); }

CProfileParameters* GOptionsScene::player() {
    CEngine* engine = findEngineInstance();
    CProfileManager* profiles = engine ? engine->getProfileManager() : nullptr;
    // Null without an engine, a profile manager or an active profile; each caller then leaves the
    // controls as they are.
    return profiles ? profiles->getActiveProfile() : nullptr;
}

void GOptionsScene::save(CProfileParameters* profile) {
    if (profile->save())
        return;
    // Logged on each failure. m_notSavedTold keeps what tellProgressNotSaved returned and is reset
    // at each showing, so the message repeats only while that call returns false.
    CLog::instance()->log("Can't save the player's options", CLog::Warning);
    // A slider dragged on a full disk would ask at every step.
    if (!m_notSavedTold)
        m_notSavedTold = tellProgressNotSaved(*this);
}

bool GOptionsScene::windowAllowed() {
    CEngine* engine = findEngineInstance();
    const CDisplayModeList* modes = engine ? engine->getDisplayModes() : nullptr;
    // Without display modes a window is refused, so the full-screen switch shows on.
    return modes && desktopAllowsWindow(modes->desktopMode().height);
}

bool GOptionsScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    if (!isShownBy(event))
        return false;
    // Reset so a new showing may report a failed save again.
    m_notSavedTold = false;
    const CProfileParameters* profile = player();
    // Shown without a profile, the event still counts as handled, but the controls keep their last
    // values.
    if (!profile)
        return true;
    showFullScreen(profile);
    setSwitchLook(m_cursorButton, profile->getBool("WindowsCursor"));
    if (m_soundSlider)
        m_soundSlider->setValue(profile->getFloat("SoundVolume"));
    if (m_musicSlider)
        m_musicSlider->setValue(profile->getFloat("MusicVolume"));
    setSwitchLook(m_muteSoundButton, profile->getBool("SoundOn"));
    setSwitchLook(m_muteMusicButton, profile->getBool("MusicOn"));
    setSwitchLook(m_tutorialButton, profile->getBool("ShowTutorialOn"));
    setSwitchLook(m_autoWideButton, profile->getBool("AutoWideMode"));
    return true;
}

bool GOptionsScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    if (control->getName() == CName("BackButton")) {
        goBack();
        return true;
    }
    CProfileParameters* profile = player();
    GGameApplication* game = GGameApplication::instance();
    if (!profile || !game)
        return false;
    // Any control other than the six cached switches falls out here and is left to others.
    ButtonNode* button = control == m_muteSoundButton    ? m_muteSoundButton
                         : control == m_muteMusicButton  ? m_muteMusicButton
                         : control == m_fullscreenButton ? m_fullscreenButton
                         : control == m_cursorButton     ? m_cursorButton
                         : control == m_tutorialButton   ? m_tutorialButton
                         : control == m_autoWideButton   ? m_autoWideButton
                                                         : nullptr;
    if (!button)
        return false;
    // The new state is the opposite of the current look, since the look is the only record of it.
    const bool on = !isOn(button);
    if (button == m_fullscreenButton) {
        // Turning full-screen on is always allowed; turning it off needs windowAllowed, else the
        // look stays on and a warning shows. No profile value is written here.
        if (on || windowAllowed()) {
            setSwitchLook(button, on);
            game->setFullScreen(on);
        } else {
            showWarning(u"%Options_CantGoWindow%");
        }
        return false;
    }
    setSwitchLook(button, on);
    if (button == m_muteSoundButton) {
        profile->setBool("SoundOn", on);
        save(profile);
        game->applySoundSettings(false);
        // The click cue plays only when sound has just been turned on.
        if (on)
            playCue(soundCueName(GSoundCue::ButtonClick));
    } else if (button == m_muteMusicButton) {
        profile->setBool("MusicOn", on);
        save(profile);
        game->applySoundSettings(false);
    } else if (button == m_cursorButton) {
        profile->setBool("WindowsCursor", on);
        save(profile);
        applyWindowsCursor(on);
    } else if (button == m_tutorialButton) {
        profile->setBool("ShowTutorialOn", on);
        // The guide's tips come back with the tutorial, skipped or not.
        if (on)
            profile->setBool("ShowTipsOn", true);
        save(profile);
        // Opened over a level (through the in-game menu), the level's
        // tutorial only starts when the level is played again.
        const SceneNode* below = getSceneBelow();
        const SceneNode* twoBelow = below ? below->getSceneBelow() : nullptr;
        // The restart warning shows only when turning the tutorial on and the scene two below is a
        // GamePlayScene.
        if (on && twoBelow && twoBelow->isKindOf(GameTypeIds::GamePlayScene))
            showWarning(u"%WarningTutorialRestart%");
    } else {
        // By elimination the remaining button is m_autoWideButton.
        profile->setBool("AutoWideMode", on);
        save(profile);
        game->applyAutoWideMode();
    }
    return false;
}

bool GOptionsScene::onControlValueChanged(CEvent* event) {
    if (GBaseSceneNode::onControlValueChanged(event))
        return true;
    const ControlNode* sender = static_cast<CEventValueChanged*>(event)->getSender();
    CProfileParameters* profile = player();
    if (!sender || !profile)
        return false;
    if (sender == m_soundSlider)
        profile->setFloat("SoundVolume", m_soundSlider->getValue());
    else if (sender == m_musicSlider)
        profile->setFloat("MusicVolume", m_musicSlider->getValue());
    else
        return false;
    // Every slider step saves, applies the sound settings and plays the volume cue; other senders
    // returned above without a save.
    save(profile);
    if (GGameApplication* game = GGameApplication::instance())
        game->applySoundSettings(false);
    playCue(soundCueName(GSoundCue::SoundVolumeChange));
    return false;
}

void GOptionsScene::applyWindowsCursor(bool on) {
    CEngine* engine = findEngineInstance();
    ICursorControl* cursor = engine ? engine->getCursorControl() : nullptr;
    if (!cursor)
        return;
    // On gives the cursor control no image; off lets the game apply its own cursor. Without a
    // cursor control neither happens.
    if (on)
        cursor->setImage(nullptr, 0, 0);
    else if (GGameApplication* game = GGameApplication::instance())
        game->applyCursor();
}

bool GOptionsScene::onKeyDown(CEventKeyDown* event) {
    if (GBaseSceneNode::onKeyDown(event))
        return true;
    // Only Alt+Enter is taken here: the full-screen switch's look is read again from the profile,
    // or forced on when no window is allowed.
    if (event->getKeyCode() != CEventKey::KeyReturn || !event->isAlt())
        return false;
    if (const CProfileParameters* profile = player())
        showFullScreen(profile);
    return true;
}

bool GOptionsScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    // Enter released with Alt held ends the full-screen switch, not the screen.
    const int32_t key = event->getKeyCode();
    // Example: Escape or a bare Enter leaves, while Alt+Enter or any other key returns false.
    if (key != CEventKey::KeyEscape && (key != CEventKey::KeyReturn || event->isAlt()))
        return false;
    goBack();
    return true;
}

void GOptionsScene::goBack() {
    const SceneNode* below = getSceneBelow();
    // Over the main menu the slide states are passed both ways; over any other scene navigateBack
    // gets only 0.
    if (below && below->isKindOf(GMainMenuScene::TypeId))
        (void)navigateBack(0, CName("NavBackFromSlide"), CName("NavBackToSlide"));
    else
        (void)navigateBack(0);
}

void GOptionsScene::showFullScreen(const CProfileParameters* profile) {
    // On a desktop too low for a window the game always plays full-screen,
    // whatever the profile says.
    setSwitchLook(m_fullscreenButton, !windowAllowed() || profile->getBool("FullScreen"));
}

void GOptionsScene::showWarning(const char16_t* textKey) {
    CArray<CStringW> buttons;
    // One OK button under the "%Warning%" title, with `textKey` as the message.
    buttons.push_back(CStringW(u"%OkBtn%"));
    (void)showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"), CStringW(textKey));
}
