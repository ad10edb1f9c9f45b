/*
 * Implements an interactive scene node that turns mouse, key and request events into hover, focus,
 * press and click. Each change is shown by applying a named visual state (Normal, Focus, Press and
 * their variants) to the children and to a private template root. The template root holds a copy
 * of a template from the scene manager's collection and is owned by the control outside its
 * children list. It takes part in transforms, colour, states, rendering and hit testing through
 * explicit forwarding. A click runs in two steps: click() latches and shows Press, and only when
 * Press completes on every participant does onAllChildrenFinished deliver CEventClick.
 */
#include "engine/scene/ControlNode.h"

#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CLog.h"
#include "engine/core/CMap.h"
#include "engine/core/CStringW.h"
#include "engine/scene/CEventClick.h"
#include "engine/scene/CEventClickStarted.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventDictionaryChanged.h"
#include "engine/scene/CEventFocusOther.h"
#include "engine/scene/CEventFocusRequest.h"
#include "engine/scene/CEventFocused.h"
#include "engine/scene/CEventHoverEnter.h"
#include "engine/scene/CEventHoverOther.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CEventNodeStateApplying.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventNodeStateFinished.h"
#include "engine/scene/CEventPressed.h"
#include "engine/scene/CEventReleased.h"
#include "engine/scene/CEventStateStarted.h"
#include "engine/scene/CEventTemplatesChanged.h"
#include "engine/scene/CEventUnfocused.h"
#include "engine/scene/CEventUnhovered.h"
#include "engine/scene/CNodePairEvent.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/ClippedDrawing.h"
#include "engine/scene/PropertyValues.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IGraphicsDriver.h"

namespace {

// Ids of press and release requests: base ids without an event class.
constexpr int32_t kPressRequestId = 51;
constexpr int32_t kReleaseRequestId = 53;

// The visual state names of a control, interned once.
struct ControlStates {
    // Every state name the control applies; getFallbackState maps most of them to a simpler one to
    // try when a node lacks it.
    CName normal{"Normal"};
    CName focus{"Focus"};
    CName killFocus{"KillFocus"};
    CName press{"Press"};
    CName pressed{"Pressed"};
    CName killPressed{"KillPressed"};
    CName normalHover{"NormalHover"};
    CName normalKillHover{"NormalKillHover"};
    CName focusHover{"FocusHover"};
    CName focusKillHover{"FocusKillHover"};
    CName normalDisable{"NormalDisable"};
    CName focusDisable{"FocusDisable"};
};

// A function-local static, so the names are interned on first use and not during static
// initialisation, whatever the order of other statics.
const ControlStates& states() {
    static const ControlStates names;
    return names;
}

// The name given to every template root made by ensureTemplateRoot.
const CName& templateRootName() {
    static const CName name("TemplateRoot");
    return name;
}

} // namespace

ControlNode::ControlNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager) {
    // ControlMask is added to the bits BaseNode already set, not put in their place.
    setMask(getMask() | ControlMask);
}

ControlNode::~ControlNode() {
    // The focus path is dropped first, then the template root is detached so it no longer points
    // back at this control.
    m_focusedChild.reset();
    releaseTemplateRoot();
}

const CStringW& ControlNode::getTypeName() const {
    static const CStringW name(u"ControlNode");
    return name;
}

// The qualified call means a subclass that overrides getTypeName still gets ControlNode's name
// here unless it overrides getClassName as well.
const CStringW& ControlNode::getClassName() const { return ControlNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& ControlNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& ControlNode::propertyTable() {
    // Built once from a copy of BaseNode's table, so a control answers both the base property
    // names and its own; each entry pairs a setter with a getter.
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&ControlNode::setDefaultFocusObjectProperty, &ControlNode::getDefaultFocusObjectProperty>(
            "DefaultFocusObject");
        t.add<&ControlNode::setNavLeftProperty, &ControlNode::getNavLeftProperty>("NavLeftObjectName");
        t.add<&ControlNode::setNavRightProperty, &ControlNode::getNavRightProperty>("NavRightObjectName");
        t.add<&ControlNode::setNavDownProperty, &ControlNode::getNavDownProperty>("NavDownObjectName");
        t.add<&ControlNode::setNavUpProperty, &ControlNode::getNavUpProperty>("NavUpObjectName");
        // Going through setTemplateName, setting TemplateName applies the template at once.
        t.add<&ControlNode::setTemplateNameProperty, &ControlNode::getTemplateNameProperty>("TemplateName");
        // Going through setEnabled, the visual state follows the flag.
        t.add<&ControlNode::setEnabledProperty, &ControlNode::getEnabledProperty>("Enabled");
        // getPropertyPressMode receives the current mode as its fallback.
        t.add<&ControlNode::setPressModeProperty, &ControlNode::getPressModeProperty>("PressMode");
        t.add<&ControlNode::setWantFocusProperty, &ControlNode::getWantFocusProperty>("WantFocus");
        t.add<&ControlNode::setFocusOnHoverProperty, &ControlNode::getFocusOnHoverProperty>("IsFocusOnHover");
        t.add<&ControlNode::setHoverTrackProperty, &ControlNode::getHoverTrackProperty>("HoverTrack");
        return t;
    }();
    return table;
}

void ControlNode::setDefaultFocusObjectProperty(const CRefHandle<IPropertyData>& value) {
    m_defaultFocusObjectName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> ControlNode::getDefaultFocusObjectProperty() const {
    return CPropertyDataString::createFromNameId(m_defaultFocusObjectName);
}
void ControlNode::setNavLeftProperty(const CRefHandle<IPropertyData>& value) {
    m_navLeftObjectName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> ControlNode::getNavLeftProperty() const {
    return CPropertyDataString::createFromNameId(m_navLeftObjectName);
}
void ControlNode::setNavRightProperty(const CRefHandle<IPropertyData>& value) {
    m_navRightObjectName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> ControlNode::getNavRightProperty() const {
    return CPropertyDataString::createFromNameId(m_navRightObjectName);
}
void ControlNode::setNavDownProperty(const CRefHandle<IPropertyData>& value) {
    m_navDownObjectName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> ControlNode::getNavDownProperty() const {
    return CPropertyDataString::createFromNameId(m_navDownObjectName);
}
void ControlNode::setNavUpProperty(const CRefHandle<IPropertyData>& value) {
    m_navUpObjectName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> ControlNode::getNavUpProperty() const {
    return CPropertyDataString::createFromNameId(m_navUpObjectName);
}
void ControlNode::setTemplateNameProperty(const CRefHandle<IPropertyData>& value) {
    setTemplateName(getPropertyNameId(value));
}
CRefHandle<IPropertyData> ControlNode::getTemplateNameProperty() const {
    return CPropertyDataString::createFromNameId(m_templateName);
}
void ControlNode::setEnabledProperty(const CRefHandle<IPropertyData>& value) { setEnabled(getPropertyBool(value)); }
CRefHandle<IPropertyData> ControlNode::getEnabledProperty() const { return CPropertyDataBool::create(m_enabled); }
void ControlNode::setPressModeProperty(const CRefHandle<IPropertyData>& value) {
    m_pressMode = getPropertyPressMode(value, m_pressMode);
}
CRefHandle<IPropertyData> ControlNode::getPressModeProperty() const { return CPropertyDataInt::create(m_pressMode); }
void ControlNode::setWantFocusProperty(const CRefHandle<IPropertyData>& value) { m_wantFocus = getPropertyBool(value); }
CRefHandle<IPropertyData> ControlNode::getWantFocusProperty() const { return CPropertyDataBool::create(m_wantFocus); }
void ControlNode::setFocusOnHoverProperty(const CRefHandle<IPropertyData>& value) {
    m_focusOnHover = getPropertyBool(value);
}
CRefHandle<IPropertyData> ControlNode::getFocusOnHoverProperty() const {
    return CPropertyDataBool::create(m_focusOnHover);
}
void ControlNode::setHoverTrackProperty(const CRefHandle<IPropertyData>& value) {
    m_hoverTrack = getPropertyBool(value);
}
CRefHandle<IPropertyData> ControlNode::getHoverTrackProperty() const { return CPropertyDataBool::create(m_hoverTrack); }

// A key is written only when its value is not the one the check skips: true for Enabled, WantFocus
// and HoverTrack, false for IsFocusOnHover, 0 for PressMode, empty for the names. readProperties
// leaves a field alone when its key is missing, so a round trip keeps values only for fields that
// start at those skipped values.
void ControlNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    const struct {
        const char* key;
        CName value;
    } names[] = {
        {"DefaultFocusObjectName", m_defaultFocusObjectName},
        {"NavLeftObjectName", m_navLeftObjectName},
        {"NavRightObjectName", m_navRightObjectName},
        {"NavDownObjectName", m_navDownObjectName},
        {"NavUpObjectName", m_navUpObjectName},
        {"TemplateName", m_templateName},
    };
    for (const auto& name : names)
        if (!name.value.empty())
            bag.setString(name.key, name.value.str());
    if (!m_enabled)
        bag.setBool("Enabled", false);
    if (m_pressMode != 0)
        bag.setInt("PressMode", m_pressMode);
    if (!m_wantFocus)
        bag.setBool("WantFocus", false);
    if (m_focusOnHover)
        bag.setBool("IsFocusOnHover", true);
    if (!m_hoverTrack)
        bag.setBool("HoverTrack", false);
}

// Each field changes only when its key is present, so a bag naming a few properties leaves the
// rest as they were.
void ControlNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    auto present = [&bag](const char* key) { return bag.indexOf(key) >= 0; };
    const struct {
        const char* key;
        CName* field;
    } names[] = {
        {"DefaultFocusObjectName", &m_defaultFocusObjectName},
        {"NavLeftObjectName", &m_navLeftObjectName},
        {"NavRightObjectName", &m_navRightObjectName},
        {"NavDownObjectName", &m_navDownObjectName},
        {"NavUpObjectName", &m_navUpObjectName},
    };
    for (const auto& name : names)
        if (present(name.key))
            *name.field = getPropertyNameId(bag.get(name.key));
    if (present("WantFocus"))
        m_wantFocus = getPropertyBool(bag.get("WantFocus"));
    if (present("IsFocusOnHover"))
        m_focusOnHover = getPropertyBool(bag.get("IsFocusOnHover"));
    if (present("HoverTrack"))
        m_hoverTrack = getPropertyBool(bag.get("HoverTrack"));
    // Enabled goes through setEnabled, so the visual state is refreshed.
    if (present("Enabled"))
        setEnabled(getPropertyBool(bag.get("Enabled")));
    if (present("PressMode"))
        m_pressMode = getPropertyPressMode(bag.get("PressMode"), m_pressMode);
    // TemplateName is read last, so applyTemplate and the onEnabledChanged it ends with already
    // see the new Enabled and focus settings.
    if (present("TemplateName")) {
        m_templateName = getPropertyNameId(bag.get("TemplateName"));
        applyTemplate();
    }
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* ControlNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<ControlNode>(parent, sceneManager);
}

void ControlNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    // BaseNode's part is always copied; the control's own fields only when the source is a
    // ControlNode.
    BaseNode::copyFrom(source, sceneManager);
    const ControlNode* control = nodeCast<ControlNode>(source);
    // Without the self check, releaseTemplateRoot below would drop the very root it is about to
    // copy from.
    if (!control || control == this)
        return;
    m_enabled = control->m_enabled;
    m_pressMode = control->m_pressMode;
    m_wantFocus = control->m_wantFocus;
    m_hoverTrack = control->m_hoverTrack;
    m_focusOnHover = control->m_focusOnHover;
    m_defaultFocusObjectName = control->m_defaultFocusObjectName;
    m_navLeftObjectName = control->m_navLeftObjectName;
    m_navRightObjectName = control->m_navRightObjectName;
    m_navDownObjectName = control->m_navDownObjectName;
    m_navUpObjectName = control->m_navUpObjectName;
    m_templateName = control->m_templateName;
    // The old template root goes in every case. A new one is made only when the source has one,
    // and it receives that root's children and states by copying, not by applying the template
    // again.
    releaseTemplateRoot();
    if (control->m_templateRoot)
        copyChildrenAndStates(control->m_templateRoot.get(), ensureTemplateRoot());
}

// ---------------------------------------------------------------------------
// Template root

ControlNode* ControlNode::ensureTemplateRoot() {
    if (m_templateRoot)
        return m_templateRoot.get();
    static const CStringW wideName(u"TemplateRoot");
    // Made with no parent and this control's scene manager, so it takes part in the scene without
    // being one of its children.
    ControlNode* root =
        new ControlNode(CObjectName(getContentName().owner(), wideName), nullptr, getSceneManager<BaseNode>());
    root->setName(templateRootName());
    root->setNotSerialised(true);
    // The root is not in the children list: attaching takes a reference that
    // this control owns; it keeps the creation reference instead.
    root->setParent(this);
    root->release();
    m_templateRoot.reset(root);
    return root;
}

void ControlNode::releaseTemplateRoot() {
    if (!m_templateRoot)
        return;
    // Moved out first, so m_templateRoot is already empty while setParent and setSceneManager run;
    // the local handle keeps the root alive until they return.
    CRefHandle<ControlNode> root = std::move(m_templateRoot);
    m_templateRoot.reset();
    root->setParent(nullptr);
    root->setSceneManager(nullptr, nullptr);
}

void ControlNode::setTemplateName(CName name) {
    m_templateName = name;
    applyTemplate();
}

void ControlNode::applyTemplate() {
    // Does nothing until the node has a SceneManager with a template collection; onManagerAttached
    // calls it again once a manager arrives.
    SceneManager* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    if (!manager)
        return;
    CRefHandle<TemplateCollectionNode> collection =
        CRefHandle<TemplateCollectionNode>::share(manager->getTemplateCollection());
    if (!collection)
        return;
    // Both handles hold the control and its root through the whole application, since events
    // routed during it may drop either one.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    ControlNode* root = ensureTemplateRoot();
    const CRefHandle<ControlNode> keepRoot = CRefHandle<ControlNode>::share(root);
    // Copies of a template may hold controls that apply templates in turn; a
    // template met again on that chain would copy itself for ever.
    if (!collection->beginApply(m_templateName)) {
        CLog::instance()->log(CString("Template applies itself: ") + m_templateName.str(), CLog::Error);
        // On a cycle the root gets an empty template name applied instead, and endApply is not
        // called because beginApply refused.
        static_cast<void>(collection->applyTemplate(CName(), root));
        return;
    }
    static_cast<void>(collection->applyTemplate(m_templateName, root));
    // The copied nodes are brought to the root's current transform and colour before any event
    // reaches them.
    root->updateAbsoluteTransformation();
    root->updateAbsoluteColor();
    const CRefHandle<CEventTemplatesChanged> changed(new CEventTemplatesChanged(collection.get()));
    // Controls inside the copy apply their own templates on this event (onTemplatesChanged),
    // nested inside this application, so beginApply can see a template met again on the chain.
    root->routeToChildren(HandleThenChildren, changed.get());
    collection->endApply(m_templateName);
    // Shows the visual state again over the new nodes, through onFocusChanged.
    onEnabledChanged();
}

bool ControlNode::onManagerAttached(CEventManagerAttached*) {
    applyTemplate();
    return false;
}

bool ControlNode::onTemplatesChanged(CEventTemplatesChanged*) {
    applyTemplate();
    return false;
}

bool ControlNode::onDictionaryChanged(CEventDictionaryChanged* event) {
    // The template root is outside the children list, so the change is passed to it by hand; the
    // root's children get it only when the root itself does not claim it.
    if (ControlNode* root = m_templateRoot.get()) {
        const CRefHandle<ControlNode> keepRoot = CRefHandle<ControlNode>::share(root);
        if (!root->handleEvent(event))
            root->routeToChildren(HandleThenChildren, event);
    }
    return false;
}

// Claims every CEventStateStarted it receives by returning true.
bool ControlNode::onStateStarted(CEventStateStarted*) { return true; }

// ---------------------------------------------------------------------------
// Events

const CEventHandlerTable& ControlNode::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& ControlNode::handlerTable() {
    // Built once on top of BaseNode's table. Press and release requests are registered by bare id
    // and take a plain CEvent, so their handlers test for CNodePairEvent themselves.
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(BaseNode::handlerTable());
        t.add<&ControlNode::onHoverEnter>(CEventHoverEnter::TypeId);
        t.add<&ControlNode::onHoverOther>(CEventHoverOther::TypeId);
        t.add<&ControlNode::onFocusRequest>(CEventFocusRequest::TypeId);
        t.add<&ControlNode::onFocusOther>(CEventFocusOther::TypeId);
        t.add<&ControlNode::onPressRequest>(kPressRequestId);
        t.add<&ControlNode::onReleaseRequest>(kReleaseRequestId);
        t.add<&ControlNode::onClick>(CEventClick::TypeId);
        t.add<&ControlNode::onMouseMove>(CEventMouseMove::TypeId);
        t.add<&ControlNode::onMouseDown>(CEventMouseLeftDown::TypeId);
        t.add<&ControlNode::onMouseUp>(CEventMouseLeftUp::TypeId);
        t.add<&ControlNode::onKeyDown>(CEventKeyDown::TypeId);
        t.add<&ControlNode::onKeyUp>(CEventKeyUp::TypeId);
        return t;
    }();
    return table;
}

bool ControlNode::routeToChildren(int phase, CEvent* event) {
    // Input events do not pass into a control that is hidden or disabled; every other kind still
    // reaches its children.
    if (event && event->isKindOf(CEvent::KindInput) && !isVisibleAndEnabled())
        return false;
    return BaseNode::routeToChildren(phase, event);
}

void ControlNode::onDescendantRemoved(BaseNode* node) {
    // The focus path is remembered only while it runs through this subtree.
    if (m_focusedChild && (m_focusedChild == node || node->isAncestorOf(m_focusedChild.get())))
        m_focusedChild.reset();
}

bool ControlNode::isDirectChild(const BaseNode* node) const {
    // Checks one level only: a grandchild gives false.
    return node && getChildren().indexOf(const_cast<BaseNode*>(node)) >= 0;
}

// ---------------------------------------------------------------------------
// Focus

void ControlNode::setFocused(bool focused) {
    if (focused) {
        // Refused when the control already has focus or does not want it.
        if (m_focused || !m_wantFocus)
            return;
        // Held because the events routed and posted below may release this control.
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
        m_focused = true;
        // Keyboard events are taken only while focused; the bit is removed again on unfocus.
        setMask(getMask() | CEvent::MaskKeyboard);
        // The request climbs the parents. Each parent remembers this control on its focus path,
        // takes focus itself and tells its other children to drop theirs, so focus runs from the
        // top down to here.
        routeNewToParent<CEventFocusRequest>(HandleThenParent, nullptr, this);
        postNew<CEventFocused>(HandleThenParent, nullptr, this);
        // Focus then goes down: unless the remembered focused child is still a direct child, the
        // default child is asked to take it.
        if (!m_focusedChild || !isDirectChild(m_focusedChild.get()))
            focusDefault();
        onFocusChanged();
        return;
    }
    if (!m_focused)
        return;
    m_focused = false;
    setMask(getMask() & ~CEvent::MaskKeyboard);
    postNew<CEventUnfocused>(HandleThenParent, this, nullptr);
    onFocusChanged();
}

bool ControlNode::onFocusRequest(CEventFocusRequest* event) {
    // A request naming no node, or this control, focuses the control; the request built by
    // focusDefault names none. A request for a descendant is remembered as the focus path and
    // passed down as CEventFocusOther, so the focused siblings let go. Every request is claimed.
    BaseNode* onNode = event->getOnNode();
    if (!onNode || onNode == this) {
        setFocused(true);
    } else if (isAncestorOf(onNode)) {
        m_focusedChild = CRefHandle<BaseNode>::share(onNode);
        setFocused(true);
        const CRefHandle<CEventFocusOther> other(new CEventFocusOther(nullptr, onNode));
        BaseNode::routeToChildren(HandleOnly, other.get());
    }
    return true;
}

bool ControlNode::onFocusOther(CEventFocusOther* event) {
    // A control drops focus when it is not the new holder and the event names no previous holder
    // or names this control.
    const BaseNode* offNode = event->getOffNode();
    if (event->getOnNode() != this && (!offNode || offNode == this))
        setFocused(false);
    return false;
}

void ControlNode::focusDefault() {
    // The named default child is asked first. When it is missing or does not claim the request,
    // every child gets it with HandleOnly, and any control among them that wants focus takes it.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    const CRefHandle<CEventFocusRequest> request(new CEventFocusRequest(nullptr, nullptr));
    bool consumed = false;
    if (!m_defaultFocusObjectName.empty()) {
        if (BaseNode* child = findChild(m_defaultFocusObjectName, 1)) {
            const CRefHandle<BaseNode> keepChild = CRefHandle<BaseNode>::share(child);
            consumed = child->handleEvent(request.get());
        }
    }
    if (!consumed)
        BaseNode::routeToChildren(HandleOnly, request.get());
}

bool ControlNode::onKeyDown(CEventKeyDown* event) {
    // Arrow keys move focus between children. The focused child's Nav*ObjectName for the pressed
    // direction names the target, which is looked up among this control's children. Example:
    // focused child A with NavRightObjectName "B" and KeyRight focuses B.
    CName ControlNode::*navField = nullptr;
    switch (event->getKeyCode()) {
    case CEventKey::KeyLeft:
        navField = &ControlNode::m_navLeftObjectName;
        break;
    case CEventKey::KeyUp:
        navField = &ControlNode::m_navUpObjectName;
        break;
    case CEventKey::KeyRight:
        navField = &ControlNode::m_navRightObjectName;
        break;
    case CEventKey::KeyDown:
        navField = &ControlNode::m_navDownObjectName;
        break;
    default:
        return false;
    }
    const ControlNode* focusedChild = nodeCast<ControlNode>(m_focusedChild.get());
    // Other keys, no focused ControlNode child, an empty name, a missing target or a target that
    // refuses focus leave the key unclaimed for others.
    if (!focusedChild)
        return false;
    const CName targetName = focusedChild->*navField;
    if (targetName.empty())
        return false;
    ControlNode* target = nodeCast<ControlNode>(findChild(targetName, 1));
    if (!target || !target->m_wantFocus)
        return false;
    target->setFocused(true);
    return true;
}

bool ControlNode::onKeyUp(CEventKeyUp*) { return false; }

// ---------------------------------------------------------------------------
// Hover

void ControlNode::setHovered(bool hovered) {
    // The same shape as setFocused: hover climbs the parents through CEventHoverEnter, and the
    // change is posted to listeners.
    if (m_hovered == hovered)
        return;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    m_hovered = hovered;
    if (hovered) {
        routeNewToParent<CEventHoverEnter>(HandleThenParent, nullptr, this);
        postNew<CEventHovered>(HandleThenParent, nullptr, this);
        // With IsFocusOnHover, hovering also focuses the control.
        if (m_focusOnHover)
            setFocused(true);
    } else {
        postNew<CEventUnhovered>(HandleThenParent, this, nullptr);
    }
    onHoverChanged();
}

bool ControlNode::onHoverEnter(CEventHoverEnter* event) {
    // Ancestors of the hovered node turn hovered too and tell their other children, through
    // CEventHoverOther, to let go. Every CEventHoverEnter is claimed.
    BaseNode* onNode = event->getOnNode();
    if (onNode == this) {
        setHovered(true);
    } else if (isAncestorOf(onNode)) {
        setHovered(true);
        const CRefHandle<CEventHoverOther> other(new CEventHoverOther(nullptr, onNode));
        BaseNode::routeToChildren(HandleOnly, other.get());
    }
    return true;
}

bool ControlNode::onHoverOther(CEventHoverOther* event) {
    const BaseNode* offNode = event->getOffNode();
    // The same test as onFocusOther, applied to hover.
    if (event->getOnNode() != this && (!offNode || offNode == this))
        setHovered(false);
    return false;
}

// ---------------------------------------------------------------------------
// Mouse, press and click

bool ControlNode::isHitBy(int32_t x, int32_t y) { return getNodeAt(CVector3d(float(x), float(y), 0.0f)) != nullptr; }

bool ControlNode::onMouseMove(CEventMouseMove* event) {
    // With HoverTrack off, moves are ignored. A hit sets hover and claims the move; a miss clears
    // hover and lets the move go on to other controls.
    if (!m_hoverTrack)
        return false;
    if (isHitBy(event->getX(), event->getY())) {
        setHovered(true);
        return true;
    }
    setHovered(false);
    return false;
}

bool ControlNode::onMouseDown(CEventMouseLeftDown* event) {
    // With PressOnUpOnly the down is only claimed, and the up does the work. The other modes
    // press, unless a click is still latched, and focus the control; PressOnDown and
    // PressOnDownAndUp click at once.
    if (!m_enabled || !isHitBy(event->getX(), event->getY()))
        return false;
    if (m_pressMode == PressOnUpOnly)
        return true;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    if (!m_clickLatch)
        setPressed(true);
    setFocused(true);
    if (m_pressMode == PressOnDown || m_pressMode == PressOnDownAndUp)
        static_cast<void>(click());
    return true;
}

bool ControlNode::onMouseUp(CEventMouseLeftUp* event) {
    // PressOnDown clicked on the down, so its up is left alone. A disabled control or a miss
    // releases any press.
    if (m_pressMode == PressOnDown)
        return false;
    if (!m_enabled || !isHitBy(event->getX(), event->getY())) {
        setPressed(false);
        return false;
    }
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // With PressOnDownAndUp, click() refuses the up's click while the down's click is still
    // latched.
    if (m_pressMode == PressOnUpOnly || m_pressMode == PressOnDownAndUp) {
        // While the click of the down is latched the up is refused; pressing
        // the control then would leave it looking pressed once "Press" ends.
        if (!m_clickLatch)
            setPressed(true);
        setFocused(true);
        static_cast<void>(click());
        return true;
    }
    // Any other mode clicks only when the press from the down is still held, and leaves the up
    // unclaimed either way.
    if (m_pressed)
        static_cast<void>(click());
    return false;
}

bool ControlNode::onPressRequest(CEvent* event) {
    // Presses only when this control is the target, but claims every press request.
    const CNodePairEvent* pair = dynamic_cast<const CNodePairEvent*>(event);
    if (pair && pair->getOnNode() == this)
        setPressed(true);
    return true;
}

bool ControlNode::onReleaseRequest(CEvent* event) {
    const CNodePairEvent* pair = dynamic_cast<const CNodePairEvent*>(event);
    // The same release test as onFocusOther: not the new holder, and no previous holder named or
    // this one named.
    if (pair && pair->getOnNode() != this && (!pair->getOffNode() || pair->getOffNode() == this))
        setPressed(false);
    return false;
}

void ControlNode::setPressed(bool pressed) {
    if (m_pressed == pressed)
        return;
    // Held because the events posted here may release this control.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    m_pressed = pressed;
    if (pressed)
        postNew<CEventPressed>(HandleThenParent, nullptr, this);
    else
        postNew<CEventReleased>(HandleThenParent, this, nullptr);
    onPressedChanged();
}

bool ControlNode::click() {
    // One click at a time: the latch stays set until Press completes in onAllChildrenFinished, and
    // any click before that is refused.
    if (m_clickLatch)
        return false;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    m_clickLatch = true;
    // Cleared directly, without CEventReleased or onPressedChanged, because Press is shown next.
    m_pressed = false;
    postNew<CEventClickStarted>(HandleThenParent, this);
    showPressState();
    return true;
}

bool ControlNode::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    // A completion from the template root is turned into CEventNodeStateFinished for this control,
    // with the root as its node.
    if (m_templateRoot && event->getNode() == m_templateRoot.get()) {
        // Handlers of the finished root may drop this control or replace its
        // template root.
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
        const CRefHandle<ControlNode> root = m_templateRoot;
        handleNew<CEventNodeStateFinished>(root.get(), event->getStateId());
        return true;
    }
    // Completion of Press while a click is latched ends that click.
    if (event->getStateId() == states().press && m_clickLatch) {
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
        // The latch is cleared first, so handlers of the click can start another and the hover and
        // focus handlers show states again.
        m_clickLatch = false;
        showCurrentState();
        const CRefHandle<CEventClick> clickEvent(new CEventClick(this));
        // ControlNode's own onClick claims the event, so it climbs to the parents only when a
        // subclass's handler declines it.
        if (!handleEvent(clickEvent.get()))
            routeToParent(HandleThenParent, clickEvent.get());
        return true;
    }
    return false;
}

bool ControlNode::onClick(CEventClick*) {
    // The click is announced as CEventClicked, posted with the control as its node.
    postNew<CEventClicked>(HandleThenParent, this);
    return true;
}

// ---------------------------------------------------------------------------
// Enabled flag and visual states

void ControlNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    onEnabledChanged();
}

void ControlNode::setPressMode(int32_t mode) {
    // Out-of-range values are ignored. Valid modes run from PressOnRelease to PressOnDownAndUp.
    if (mode >= PressOnRelease && mode <= PressOnDownAndUp)
        m_pressMode = mode;
}

CName ControlNode::getFallbackState(CName state) {
    // Gives the state to try when a node has no state of the asked name. Entries can chain:
    // FocusDisable gives NormalDisable, which gives Normal. Names with no entry, Normal among
    // them, give an empty name.
    static const CMap<CName, CName> fallbacks = [] {
        const ControlStates& s = states();
        CMap<CName, CName> map;
        map.insert(s.focus, s.normal);
        map.insert(s.killFocus, s.normal);
        map.insert(s.normalDisable, s.normal);
        map.insert(s.focusDisable, s.normalDisable);
        map.insert(s.pressed, s.focus);
        map.insert(s.killPressed, s.focus);
        map.insert(s.press, s.focus);
        map.insert(s.normalKillHover, s.normal);
        map.insert(s.focusHover, s.normalHover);
        map.insert(s.focusKillHover, s.focus);
        return map;
    }();
    auto found = fallbacks.find(state);
    return found == fallbacks.end() ? CName() : found->value;
}

// Applies the state over the template root and the children, each falling back along
// getFallbackState.
void ControlNode::showState(CName state) { applyStateRecursive(state, &ControlNode::getFallbackState); }

void ControlNode::showPressState() { showState(states().press); }

void ControlNode::showCurrentState() {
    const ControlStates& s = states();
    // Pressed comes first, then hover (FocusHover or NormalHover), then the KillHover variant for
    // the focus.
    if (m_pressed)
        showState(s.pressed);
    else if (m_hovered)
        showState(m_focused ? s.focusHover : s.normalHover);
    else
        showState(m_focused ? s.focusKillHover : s.normalKillHover);
}

void ControlNode::onPressedChanged() {
    // While a click is latched, Press stays showing and Pressed is not applied.
    if (m_pressed && !m_clickLatch)
        showState(states().pressed);
}

void ControlNode::onHoverChanged() {
    // A disabled control and a latched click keep their current look.
    if (!m_enabled || m_clickLatch)
        return;
    const ControlStates& s = states();
    if (m_hovered)
        showState(m_pressed ? s.pressed : m_focused ? s.focusHover : s.normalHover);
    else
        showState(m_pressed ? s.killPressed : m_focused ? s.focusKillHover : s.normalKillHover);
}

void ControlNode::onFocusChanged() {
    const ControlStates& s = states();
    // A disabled control shows a Disable variant whatever else holds. A latched click or a press
    // keeps Press or Pressed showing; otherwise the state follows focus and hover.
    if (!m_enabled) {
        showState(m_focused ? s.focusDisable : s.normalDisable);
        return;
    }
    if (m_clickLatch || m_pressed)
        return;
    if (m_focused)
        showState(m_hovered ? s.focusHover : s.focus);
    else
        showState(m_hovered ? s.normalHover : s.killFocus);
}

// Reuses onFocusChanged, which already chooses the Disable variants.
void ControlNode::onEnabledChanged() { onFocusChanged(); }

// ---------------------------------------------------------------------------
// States over the template root and the children

void ControlNode::applyStateRecursive(CName id, FallbackFunction fallback) {
    // Held because state handlers run below may release this control.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    const CRefHandle<ControlNode> root = m_templateRoot;
    // The root takes part only when it has children.
    const bool rootTakesPart = root && !root->getChildren().empty();
    // The loop runs over this snapshot of handles, so children removed by a state handler neither
    // disturb it nor die mid-loop.
    const CArray<CRefHandle<BaseNode>> children = childSnapshot(this);
    // One pending completion per child, plus one for the root; three children and a root with
    // content give 4.
    const int count = int(children.size()) + (rootTakesPart ? 1 : 0);
    if (count == 0) {
        // With nothing to wait for, the state is reported as finished at once.
        reportStateEvents(id, true);
        return;
    }
    handleNew<CEventNodeStateApplying>(this, id);
    // Set before any participant starts, since a participant may complete within its own call.
    setPendingCount(id, count);
    if (rootTakesPart)
        root->applyStateRecursive(id, fallback);
    for (const CRefHandle<BaseNode>& child : children)
        child->setState(id, fallback, CName());
}

void ControlNode::stopChildStates(bool complete) {
    // The root is stopped only when it has children, matching its part in applyStateRecursive.
    if (m_templateRoot && !m_templateRoot->getChildren().empty()) {
        const CRefHandle<ControlNode> root = m_templateRoot;
        root->stopCurrentState(complete);
    }
    BaseNode::stopChildStates(complete);
}

// ---------------------------------------------------------------------------
// Transform, colour, drawing and picking

void ControlNode::updateAbsoluteTransformation() {
    BaseNode::updateAbsoluteTransformation();
    // The template root is outside the children list, so each of these passes forwards to it
    // explicitly.
    if (m_templateRoot)
        m_templateRoot->updateAbsoluteTransformation();
}

void ControlNode::refreshCleanTransforms() {
    BaseNode::refreshCleanTransforms();
    if (m_templateRoot)
        m_templateRoot->refreshDirtyTransforms();
}

void ControlNode::updateAbsoluteColor() {
    BaseNode::updateAbsoluteColor();
    if (m_templateRoot)
        m_templateRoot->updateAbsoluteColor();
}

void ControlNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    refreshDirtyTransformAndColor();
    // A clipped control enters the list once, as itself at its depth; render later draws the root
    // and children inside the clip.
    if (areChildrenClipped()) {
        // Nothing is queued when there is nothing to draw.
        if (m_templateRoot || !getChildren().empty())
            list.push_back(CRenderItem{this, 0, getDepth()});
        return;
    }
    // Unclipped, the root's items go into the parent's list ahead of the children's.
    if (m_templateRoot)
        m_templateRoot->registerForRendering(list);
    registerChildren(getChildren(), list);
}

void ControlNode::render(IGraphicsDriver* driver, const CRect* clip) {
    // Only clipped controls draw here; their content was kept out of the parent's list.
    if (!driver || !areChildrenClipped())
        return;
    // Lent from the per-thread stack, so a clipped control nested in another gets its own list
    // without allocating.
    CClippedGroupList list;
    if (m_templateRoot)
        m_templateRoot->registerForRendering(list.items());
    registerChildren(getChildren(), list.items());
    renderClippedGroup(driver, list.items(), clip);
}

bool ControlNode::hitTest(const CVector3d& point) const {
    // Hits only through the template root's nodes; the children are not tested here.
    return isVisible() && canBeHit() && m_templateRoot && m_templateRoot->getNodeAt(point) != nullptr;
}
