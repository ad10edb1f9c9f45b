/*
 * Removes the node from its parent once a chosen state has finished, either on the node itself or
 * across its whole subtree. Two settings choose the state name and which event counts. The
 * property table, the bag reading and writing, and copyFrom all carry that pair. At run time the
 * listen flag lets only one of the two event handlers act, so the node never reacts to both
 * events.
 */
#include "game/nodes/GSelfDestructNode.h"

#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventStateFinished.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "game/nodes/GSelfRemoval.h"

// The state name starts as ForSelfDestruct until a bag or a property edit replaces it.
GSelfDestructNode::GSelfDestructNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager), m_destructStateName("ForSelfDestruct") {}

BaseNode* GSelfDestructNode::create(const CObjectName& name) { return new GSelfDestructNode(name, nullptr, nullptr); }

const CStringW& GSelfDestructNode::getTypeName() const {
    static const CStringW name(u"GSelfDestructNode");
    return name;
}

const CStringW& GSelfDestructNode::getClassName() const { return GSelfDestructNode::getTypeName(); }

const CPropertyTable& GSelfDestructNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GSelfDestructNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&GSelfDestructNode::setListenProperty, &GSelfDestructNode::getListenProperty>("ListenToChildrens");
        t.add<&GSelfDestructNode::setStateNameProperty, &GSelfDestructNode::getStateNameProperty>("DestructStateName");
        return t;
    }();
    return table;
}

void GSelfDestructNode::setListenProperty(const CRefHandle<IPropertyData>& value) {
    m_listenToChildren = getPropertyBool(value);
}
CRefHandle<IPropertyData> GSelfDestructNode::getListenProperty() const {
    return CPropertyDataBool::create(m_listenToChildren);
}
void GSelfDestructNode::setStateNameProperty(const CRefHandle<IPropertyData>& value) {
    m_destructStateName = getPropertyNameId(value);
}
CRefHandle<IPropertyData> GSelfDestructNode::getStateNameProperty() const {
    return CPropertyDataString::createFromNameId(m_destructStateName);
}

void GSelfDestructNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    // Both keys are written every time, even when they hold their defaults.
    bag.setBool("ListenToChildrens", m_listenToChildren);
    bag.setString("DestructStateName", m_destructStateName.str());
}

void GSelfDestructNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    if (bag.indexOf("ListenToChildrens") >= 0)
        m_listenToChildren = getPropertyBool(bag.get("ListenToChildrens"));
    if (bag.indexOf("DestructStateName") >= 0)
        m_destructStateName = getPropertyNameId(bag.get("DestructStateName"));
}

BaseNode* GSelfDestructNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GSelfDestructNode>(parent, sceneManager);
}

void GSelfDestructNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    // A source of another type copies only its BaseNode part, and copying onto itself stops after
    // the base call.
    const GSelfDestructNode* node = nodeCast<GSelfDestructNode>(source);
    if (!node || node == this)
        return;
    m_listenToChildren = node->m_listenToChildren;
    m_destructStateName = node->m_destructStateName;
}

// With the flag off, a finished state whose name matches removes the node and the event counts as
// handled. Any other case, including a null event, goes on to BaseNode.
bool GSelfDestructNode::onStateActionFinished(CEventStateFinished* event) {
    const CNodeState* state = event ? event->getState() : nullptr;
    if (!m_listenToChildren && state && state->getName() == m_destructStateName) {
        removeNodeFromParent(this);
        // Returns straight after the removal without reading any member.
        return true;
    }
    return BaseNode::onStateActionFinished(event);
}

// With the flag on, a completion event whose state id matches removes the node. A mismatch returns
// false here and is not passed on to BaseNode.
bool GSelfDestructNode::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    if (m_listenToChildren && event && event->getStateId() == m_destructStateName) {
        removeNodeFromParent(this);
        return true;
    }
    return false;
}
