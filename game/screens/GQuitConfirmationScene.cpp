/*
 * On each showing, finds the InfoText node under the Scene child, resets the leave target to
 * closing the game and writes the question. setLeaveFor can then retarget it and rewrite the text,
 * so it must be called after the showing has begun, or the reset undoes it. No and Esc navigate
 * back with the NoTransTo transition. Yes and Enter go to the map intro, or clear the level
 * overlay and go to the main menu intro, or close the engine's device.
 */
#include "game/screens/GQuitConfirmationScene.h"

#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "game/app/GInGameMenuScene.h"
#include "game/app/GameTypeIds.h"

GQuitConfirmationScene::GQuitConfirmationScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

BaseNode* GQuitConfirmationScene::create(const CObjectName& name) {
    return new GQuitConfirmationScene(name, nullptr, nullptr);
}

const CStringW& GQuitConfirmationScene::getTypeName() const {
    static const CStringW name(u"GQuitConfirmationScene");
    return name;
}

const CStringW& GQuitConfirmationScene::getClassName() const { return GQuitConfirmationScene::getTypeName(); }

BaseNode* GQuitConfirmationScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GQuitConfirmationScene>(parent, sceneManager);
}

void GQuitConfirmationScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

bool GQuitConfirmationScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    if (!isShownBy(event))
        return false;
    // When no Scene child of SceneNode kind is found, m_infoText keeps what it held before; while
    // it is null, showQuestion writes nothing.
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (scene && scene->isKindOf(SceneNode::TypeId)) {
        BaseNode* info = scene->findChild(CName("InfoText"), 1);
        m_infoText = info && info->isKindOf(TextNode::TypeId) ? static_cast<TextNode*>(info) : nullptr;
    }
    // Each showing asks whether to close the game until told otherwise.
    m_leaveFor = LeaveTheGame;
    showQuestion();
    return true;
}

void GQuitConfirmationScene::setLeaveFor(int32_t introMode) {
    m_leaveFor = introMode;
    showQuestion();
}

// The map and main menu modes choose on winKept alone and ignore levelBelow. Only the game-closing
// case checks levelBelow, so (LeaveTheGame, false, true) still gives the plain QuitConfirmation
// text.
const char16_t* GQuitConfirmationScene::questionText(int32_t introMode, bool levelBelow, bool winKept) {
    if (introMode == IntroMap)
        return winKept ? u"%LeaveForMapLevelWon%" : u"%LeaveForMapRemoveProgress%";
    if (introMode == IntroMainMenu)
        return winKept ? u"%LeaveForMenuLevelWon%" : u"%LeaveForMenuRemoveProgress%";
    if (!levelBelow)
        return u"%QuitConfirmation%";
    return winKept ? u"%QuitConfirmationLevelWon%" : u"%QuitConfirmationRemoveProgress%";
}

void GQuitConfirmationScene::showQuestion() {
    if (!m_infoText)
        return;
    bool levelBelow = false;
    bool winKept = false;
    // Walks down from the scene directly below and stops after the first gameplay scene. Each
    // ILevelLeaving scene passed overwrites winKept, so the last one reached decides. Example: a
    // pause menu and then a gameplay scene below it leads to two passes, ending with levelBelow
    // true.
    for (SceneNode* below = getSceneBelow(); below && !levelBelow; below = below->getSceneBelow()) {
        levelBelow = below->isKindOf(GameTypeIds::GamePlayScene);
        if (const auto* level = dynamic_cast<const ILevelLeaving*>(below))
            winKept = level->isWinKept();
    }
    m_infoText->setText(CStringW(questionText(m_leaveFor, levelBelow, winKept)));
}

bool GQuitConfirmationScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    if (control->getName() == CName("NoButton")) {
        answerNo();
        return true;
    }
    if (control->getName() == CName("YesButton")) {
        answerYes();
        return true;
    }
    return false;
}

bool GQuitConfirmationScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    if (event->getKeyCode() == CEventKey::KeyEscape) {
        answerNo();
        return true;
    }
    if (event->getKeyCode() == CEventKey::KeyReturn) {
        answerYes();
        return true;
    }
    return false;
}

void GQuitConfirmationScene::answerNo() { (void)navigateBack(0, CName(), CName("NoTransTo")); }

// Only the main menu path clears the level overlay first. Any other target than the two intro
// modes closes the device, and without an engine Yes does nothing.
void GQuitConfirmationScene::answerYes() {
    if (m_leaveFor == IntroMap) {
        (void)goToIntro(IntroMap, CStringW(), 0);
    } else if (m_leaveFor == IntroMainMenu) {
        GInGameMenuScene::clearLevelOverlay();
        (void)goToIntro(IntroMainMenu, CStringW(), 0);
    } else if (CEngine* engine = findEngineInstance()) {
        engine->closeDevice();
    }
}
