/*
 * Runs the credits screen. When a scene change shows this screen, its "Scene" child is put into
 * the "Scrolling" state. The Back button, Esc and Enter each lead to one backward navigation.
 * Every handler asks the base screen first and stops when the base took the event.
 */
#include "game/app/GCreditsScene.h"

#include "engine/core/CEventKeyUp.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"

GCreditsScene::GCreditsScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

BaseNode* GCreditsScene::create(const CObjectName& name) { return new GCreditsScene(name, nullptr, nullptr); }

const CStringW& GCreditsScene::getTypeName() const {
    static const CStringW name(u"GCreditsScene");
    return name;
}

const CStringW& GCreditsScene::getClassName() const { return GCreditsScene::getTypeName(); }

BaseNode* GCreditsScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GCreditsScene>(parent, sceneManager);
}

void GCreditsScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// The base reacts first. The event is then taken only when the change shows the credits, so
// changes that show other screens pass on.
bool GCreditsScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    GBaseSceneNode::onNavigationStarted(event);
    return isShownBy(event);
}

bool GCreditsScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    // The credits need no update of their own: the state does the scrolling.
    if (!isShownBy(event))
        return false;
    // Looks up the child named "Scene" and puts it into the "Scrolling" state. Without that child
    // nothing scrolls. False still lets others see the finished change.
    if (BaseNode* scene = findChild(CName("Scene"), 1))
        scene->applyStateRecursive(CName("Scrolling"), nullptr);
    return false;
}

bool GCreditsScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    // Only a click on the control named "BackButton" counts. A click event without a control is
    // left to others.
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control || control->getName() != CName("BackButton"))
        return false;
    goBack();
    return true;
}

bool GCreditsScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    // Esc and Enter both leave the credits, but only after the base screen has had its chance at
    // the key.
    if (event->getKeyCode() != CEventKey::KeyEscape && event->getKeyCode() != CEventKey::KeyReturn)
        return false;
    goBack();
    return true;
}

// Navigates back with the "NavBackFrom" and "NavBackToSlide" transitions. The navigation's result
// is ignored.
void GCreditsScene::goBack() { (void)navigateBack(0, CName("NavBackFrom"), CName("NavBackToSlide")); }
