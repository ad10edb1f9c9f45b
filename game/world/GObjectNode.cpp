/*
 * Keeps each map object's store of resources by name and ties the object to its level and that
 * level's configuration. A resource with no entry reads as 0, and addResource removes any entry
 * that comes to 0, so every add, check and take here follows that rule. copyFrom carries the store
 * over to clones.
 */
#include "game/world/GObjectNode.h"

#include "engine/core/CStringW.h"
#include "game/world/IWorldLevel.h"

GObjectNode::GObjectNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : ControlNode(contentName, parent, sceneManager) {
    // The interval is only set here; the destructor leaves any scheduler again.
    setUpdateInterval(UpdateInterval);
}

GObjectNode::~GObjectNode() {
    m_resources.clear();
    setScheduler(nullptr);
}

const CStringW& GObjectNode::getTypeName() const {
    // One shared string, made on first call.
    static const CStringW name(u"GObjectNode");
    return name;
}

// The qualified call skips virtual dispatch, so subclasses that override getTypeName still answer
// "GObjectNode" here.
const CStringW& GObjectNode::getClassName() const { return GObjectNode::getTypeName(); }

BaseNode* GObjectNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GObjectNode>(parent, sceneManager);
}

void GObjectNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    ControlNode::copyFrom(source, sceneManager);
    const GObjectNode* object = nodeCast<GObjectNode>(source);
    // A source that is not a GObjectNode, or is this node, leaves the store as it was.
    if (object && object != this)
        m_resources = object->m_resources;
}

bool GObjectNode::update(uint32_t) { return true; }

void GObjectNode::setLevelScene(IWorldLevel* level) {
    // The level and configuration pointers set earlier stay in place.
    if (!level)
        return;
    m_levelScene = level;
    m_levelConfiguration = level->getLevelConfiguration();
    m_objectsConfiguration = level->getObjectsConfiguration();
}

int GObjectNode::getResource(CName resource) const {
    auto found = m_resources.find(resource);
    return found == m_resources.end() ? 0 : found->value;
}

void GObjectNode::addResource(CName resource, int amount) {
    // operator[] makes a 0 entry for a new resource. Adding 0 to an absent resource therefore
    // erases it again below. Likewise, 5 held plus -5 comes to 0 and the entry goes.
    int& held = m_resources[resource];
    held = addAmounts(held, amount);
    if (held == 0)
        (void)m_resources.erase(resource);
}

void GObjectNode::addResources(const GResourceMap& amounts) {
    for (const auto& entry : amounts)
        addResource(entry.key, entry.value);
}

bool GObjectNode::hasResources(const GResourceMap& amounts) const {
    // With Gold 3 held, {Gold 3, Money 0} passes because the absent Money reads 0, while {Gold 4}
    // fails. An empty map always passes.
    for (const auto& entry : amounts) {
        if (getResource(entry.key) < entry.value)
            return false;
    }
    return true;
}

bool GObjectNode::isEmpty() const {
    // Entries below 0 count as empty too.
    for (const auto& entry : m_resources) {
        if (entry.value > 0)
            return false;
    }
    return true;
}

void GObjectNode::takeResources(GResourceMap& target) {
    for (const auto& entry : m_resources) {
        // The amounts add to whatever `target` already holds for that name.
        int& moved = target[entry.key];
        moved = addAmounts(moved, entry.value);
    }
    m_resources.clear();
}

GResourceMap GObjectNode::getOtherResources() const {
    GResourceMap others;
    for (const auto& entry : m_resources) {
        const CName name = entry.key;
        // BurstMoney is not in this list, so it is returned as one of the other resources.
        if (!(name == nameIdMaterials() || name == nameIdGold() || name == nameIdMoney() || name == nameIdWorkers() ||
              name == nameIdGuests()))
            others.insert(name, entry.value);
    }
    return others;
}

bool GObjectNode::isStandardResource(CName resource) {
    return resource == nameIdMaterials() || resource == nameIdGold() || resource == nameIdMoney() ||
           resource == nameIdWorkers() || resource == nameIdGuests() || resource == nameIdBurstMoney();
}
