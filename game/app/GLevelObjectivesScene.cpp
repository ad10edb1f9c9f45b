/*
 * Fills the level objectives window each time it is shown. onLoaded caches the "Scene" node and
 * four text nodes. onNavigationStarted reads the level number and stage count from the level given
 * by setLevelScene, then applies a "Level<n>" state to the scene tree, plays the window's cue and
 * writes dictionary texts. The OK button navigates back. Without a level set, showing reports
 * false and changes nothing.
 */
#include "game/app/GLevelObjectivesScene.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CString.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "game/app/GSoundCues.h"

namespace {

// Null when the node is missing, is not a TextNode or `parent` is null; searches one level deep.
TextNode* findText(const BaseNode* parent, const char* name) {
    BaseNode* node = parent ? parent->findChild(CName(name), 1) : nullptr;
    return node && node->isKindOf(TextNode::TypeId) ? static_cast<TextNode*>(node) : nullptr;
}

// Formats through the narrow string, then widens.
CStringW decimal(int32_t n) { return CStringW(CString() + n); }

// Missing text nodes are skipped, so a layout lacking one still shows the rest.
void setTextOf(TextNode* text, const CStringW& value) {
    if (text)
        text->setText(value);
}

} // namespace

GLevelObjectivesScene::GLevelObjectivesScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {
    // Esc closes the window like the OK button.
    setBackOnEsc(true);
}

BaseNode* GLevelObjectivesScene::create(const CObjectName& name) {
    return new GLevelObjectivesScene(name, nullptr, nullptr);
}

const CStringW& GLevelObjectivesScene::getTypeName() const {
    static const CStringW name(u"GLevelObjectivesScene");
    return name;
}

const CStringW& GLevelObjectivesScene::getClassName() const { return GLevelObjectivesScene::getTypeName(); }

BaseNode* GLevelObjectivesScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GLevelObjectivesScene>(parent, sceneManager);
}

void GLevelObjectivesScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

void GLevelObjectivesScene::onLoaded() {
    m_scene = findChild(CName("Scene"), 1);
    m_levelText = findText(m_scene, "LevelText");
    m_goalsText = findText(m_scene, "GoalsText");
    m_stageCountText = findText(m_scene, "EtapsTextDigits");
    m_rankText = findText(m_scene, "RangTextDigits");
}

bool GLevelObjectivesScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    GBaseSceneNode::onNavigationStarted(event);
    if (!isShownBy(event) || !m_levelScene)
        return false;
    const int32_t level = m_levelScene->getLevelNumber();
    // Level 4 applies the state "Level4" to the whole scene tree.
    if (m_scene)
        m_scene->applyStateRecursive(CName(CString("Level") + level), nullptr);
    playCue(soundCueName(GSoundCue::ObjectivesWindow));
    // Without a dictionary the texts stay unchanged, though the cue still plays.
    if (CDictionary* dictionary = CEngineManagers::instance().getDictionary()) {
        const int32_t groups = m_levelScene->getObjectivesGroupCount();
        const CStringW none;
        setTextOf(m_levelText, dictionary->format(CString("GamePlay_LEVEL"), decimal(level), none, none, none));
        // Level 4 reads the key "Introduction_4".
        setTextOf(m_goalsText, dictionary->get(CString("Introduction_") + level));
        setTextOf(m_stageCountText, decimal(groups));
        // "2 of 3", never "2/3": a count of stages, not a fraction.
        setTextOf(m_rankText, dictionary->format(CString("number_menu_etaps"), decimal(requiredGroups(groups)),
                                                 decimal(groups), none, none));
    }
    return true;
}

bool GLevelObjectivesScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    // The event is taken to be a click event without checking.
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    // Other controls are left for other handlers by reporting false.
    if (!control || control->getName() != CName("OkButton"))
        return false;
    (void)navigateBack(0, CName("NavBackFrom"), CName("NavBackTo"));
    return true;
}
