/*
 * Implements the message box scene. applyTemplate finds the title text, the body text and the
 * buttons under the template root and keeps handles to them. The setters store each text in a
 * member and push it to its child when that child exists, so texts set before or after the
 * template is applied both show. The body is fitted again after every body change, template change
 * and dictionary change. Events the scene does not consume also reach the buttons, and a click on
 * one of them stores its index as the result and navigates back.
 */
#include "engine/nodes/MessageBoxNode.h"

#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"

MessageBoxNode::MessageBoxNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : SceneNode(contentName, parent, sceneManager) {}

MessageBoxNode::~MessageBoxNode() = default;

const CStringW& MessageBoxNode::getTypeName() const {
    static const CStringW name(u"MessageBoxNode");
    return name;
}

const CStringW& MessageBoxNode::getClassName() const { return MessageBoxNode::getTypeName(); }

BaseNode* MessageBoxNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<MessageBoxNode>(parent, sceneManager);
}

// ---------------------------------------------------------------------------
// Texts and buttons

void MessageBoxNode::setTitle(const CStringW& title) {
    m_title = title;
    // Before a template is applied only the member is kept, and applyTemplate pushes it later.
    if (m_titleChild)
        m_titleChild->setText(m_title);
}

void MessageBoxNode::setBody(const CStringW& body) {
    m_body = body;
    fitBody();
}

void MessageBoxNode::fitBody() {
    // Half the template's size still reads; a path of a hundred characters
    // and more takes three lines there.
    constexpr float kSmallestBodyScale = 0.5f;
    // With no body child there is nothing to fit, but setBody has still kept the text for
    // applyTemplate.
    if (!m_bodyChild)
        return;
    m_bodyChild->setText(m_body);
    // Passes the template's scale and half of it as the bounds, e.g. a template scale of 0.8 gives
    // 0.8 and 0.4.
    m_bodyChild->fitFontScale(m_bodyFontScale, kSmallestBodyScale * m_bodyFontScale);
}

bool MessageBoxNode::onDictionaryChanged(CEventDictionaryChanged* event) {
    if (SceneNode::onDictionaryChanged(event))
        return true;
    // Refits only when the base did not consume the event, and returns false so the event goes on.
    fitBody();
    return false;
}

void MessageBoxNode::setButtonTexts(const CArray<CStringW>& texts) {
    m_buttonTexts = texts;
    pushButtonTexts();
}

void MessageBoxNode::pushButtonTexts() {
    for (uint32_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setText(i < m_buttonTexts.size() ? m_buttonTexts[i] : CStringW::emptyString());
}

void MessageBoxNode::applyTemplate() {
    // Without a scene manager the template is not applied and the existing handles stay as they
    // are.
    if (!getSceneManager<BaseNode>())
        return;
    SceneNode::applyTemplate();
    // Handles into the old template are dropped before the new lookup, so none of them outlive a
    // refilled root.
    m_titleChild.reset();
    m_bodyChild.reset();
    m_buttons.clear();
    if (ControlNode* root = getTemplateRoot()) {
        static const CName titleName("TitleText");
        static const CName bodyName("BodyText");
        static const CName buttonName("Button");
        m_titleChild = CRefHandle<TextNode>::share(nodeCast<TextNode>(root->findChild(titleName, 1)));
        m_bodyChild = CRefHandle<TextNode>::share(nodeCast<TextNode>(root->findChild(bodyName, 1)));
        // Buttons are taken from the root's direct children in child order, which gives each
        // button its result index; children named "Button" that are not ButtonNodes are skipped.
        for (BaseNode* child : root->getChildren())
            if (child->getName() == buttonName)
                if (ButtonNode* button = nodeCast<ButtonNode>(child))
                    m_buttons.push_back(CRefHandle<ButtonNode>::share(button));
    }
    if (m_titleChild)
        m_titleChild->setText(m_title);
    if (m_bodyChild)
        m_bodyFontScale = m_bodyChild->getFontScale();
    fitBody();
    pushButtonTexts();
}

// ---------------------------------------------------------------------------
// Events

const CEventHandlerTable& MessageBoxNode::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& MessageBoxNode::handlerTable() {
    static const CEventHandlerTable table = [] {
        // Starts from a copy of the scene's table so the inherited handlers stay, then adds the
        // click handler; the table is built once, on first use.
        CEventHandlerTable t(SceneNode::handlerTable());
        t.add<&MessageBoxNode::onButtonClicked>(CEventClicked::TypeId);
        return t;
    }();
    return table;
}

bool MessageBoxNode::routeToChildren(int phase, CEvent* event) {
    if (SceneNode::routeToChildren(phase, event))
        return true;
    // While the box is hidden or disabled, input events are kept from the buttons; events of other
    // kinds still pass.
    if (!event || (event->isKindOf(CEvent::KindInput) && !isVisibleAndEnabled()))
        return false;
    // A handler may close the box, which drops the buttons.
    const CArray<CRefHandle<ButtonNode>> buttons = m_buttons;
    for (const CRefHandle<ButtonNode>& button : buttons)
        if ((button->getMask() & event->getMask()) && button->dispatch(phase, event))
            return true;
    return false;
}

bool MessageBoxNode::onButtonClicked(CEventClicked* event) {
    for (uint32_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].get() != event->getControl())
            continue;
        // Holds a reference to the box for the rest of this call, since navigating back may
        // release the scene.
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
        // The result is the button's position in m_buttons, e.g. the second button gives 1, and it
        // is set before navigating away.
        m_result = int32_t(i);
        static const CName leave("NavBackFrom");
        static const CName enter("NavBackTo");
        // The return value of navigateBack is dropped, so the click counts as consumed either way.
        static_cast<void>(navigateBack(0, leave, enter));
        return true;
    }
    return false;
}
