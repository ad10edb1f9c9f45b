/*
 * Handles the pause menu's buttons. The base node's click handling goes first; then each known
 * button name leads to one navigation: back to the level, back with argument 1 after clearing the
 * overlay level for a restart, on to the options scene, or to the leave question tagged with where
 * leaving goes. The answer of each navigation is dropped, so a known button always counts as
 * handled.
 */
#include "game/app/GInGameMenuScene.h"

#include "engine/core/CUpdateScheduler.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/ILeaveQuestion.h"

GInGameMenuScene::GInGameMenuScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {
    // Lets the base node treat Esc as a back navigation.
    setBackOnEsc(true);
}

BaseNode* GInGameMenuScene::create(const CObjectName& name) { return new GInGameMenuScene(name, nullptr, nullptr); }

const CStringW& GInGameMenuScene::getTypeName() const {
    // A function-local static, built on the first call and shared by every instance and by
    // getClassName.
    static const CStringW name(u"GInGameMenuScene");
    return name;
}

const CStringW& GInGameMenuScene::getClassName() const { return GInGameMenuScene::getTypeName(); }

BaseNode* GInGameMenuScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GInGameMenuScene>(parent, sceneManager);
}

void GInGameMenuScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

bool GInGameMenuScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    GBaseSceneNode::onNavigationStarted(event);
    // The base handler always runs first; the event counts as handled only when isShownBy says it
    // shows this scene.
    return isShownBy(event);
}

bool GInGameMenuScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    GBaseSceneNode::onNavigationFinished(event);
    return isShownBy(event);
}

bool GInGameMenuScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    // The cast relies on only click events reaching this handler; a click without a control stays
    // unhandled.
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    const CName name = control->getName();
    // Every button is taken whatever the navigation answered.
    if (name == CName("ResumeButton")) {
        (void)navigateBack(0, CName("NavBackFrom"), CName("NavBackTo"));
    } else if (name == CName("RestartButton")) {
        // The old level goes before the loading screen loads it again.
        clearLevelOverlay();
        (void)navigateBack(1, CName("NavBackFrom"), CName("NavBackTo"));
    } else if (name == CName("OptionsButton")) {
        (void)navigateToFile(CStringW(u"scenes/OptionsScene.mscn"), true, CName("NavFrom"), CName("NavTo"));
    } else if (name == CName("MainMenuButton")) {
        askToLeave(IntroMainMenu);
    } else if (name == CName("ReturnToMapButton")) {
        askToLeave(IntroMap);
    } else if (name == CName("ExitGameButton")) {
        askToLeave(ILeaveQuestion::LeaveTheGame);
    } else {
        // Other control names leave the click unhandled.
        return false;
    }
    return true;
}

void GInGameMenuScene::askToLeave(int32_t introMode) {
    const CRefHandle<SceneNode> question =
        navigateToFile(CStringW(u"scenes/QuitConfirmationScene.mscn"), true, CName("NoTransTo"), CName("NavTo"));
    // A null result, or a scene that is not an ILeaveQuestion, fails the cast, and the question
    // then opens with no leave target set.
    if (auto* leave = dynamic_cast<ILeaveQuestion*>(question.get()))
        leave->setLeaveFor(introMode);
}

void GInGameMenuScene::clearLevelOverlay() {
    GGameApplication* game = GGameApplication::instance();
    SceneManager* overlay = game ? game->getOverlaySceneManager() : nullptr;
    // With no game object or no overlay manager there is nothing to clear.
    if (!overlay)
        return;
    (void)overlay->setScene(nullptr);
    if (CUpdateScheduler* scheduler = overlay->getScheduler())
        scheduler->setEnabled(true);
}
