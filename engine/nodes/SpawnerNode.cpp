/*
 * A scene node that repeatedly clones randomly chosen template nodes as its own children. Template
 * names are kept in m_names and turned into shared template handles whenever a template collection
 * is at hand: when names are set with a scene manager present, on a manager-attached event, or on
 * a templates-changed event. While enabled, the node hangs on the owner scene's update scheduler.
 * update adds elapsed time to an accumulator that starts negative by a random start delay, and
 * turns the surplus into an object count at a randomly drawn rate. spawn makes each object by
 * briefly rewriting a template's properties and transform, cloning it and restoring it.
 */
#include "engine/nodes/SpawnerNode.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/ParticleEmitter.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CEventTemplatesChanged.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataProperties.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <vector>

namespace {

// Writes the key only when either component differs from the default, so a node with default
// ranges adds nothing to the bag; e.g. a per-second range of {1, 1} is omitted.
void writeSpawnRange(CPropertyBag& bag, const char* key, const CVector2d& value, const CVector2d& fallback) {
    if (value.x != fallback.x || value.y != fallback.y)
        bag.setVector2d(key, value);
}

// An absent key leaves the field as it is, so omitted defaults read back correctly only while the
// field still holds its default.
void readSpawnRange(const CPropertyBag& bag, const char* key, CVector2d& field) {
    if (bag.contains(key))
        field = getPropertyVector2d(bag.get(key));
}

// A drawn count or time as a whole number, 0 for what is no number.
int32_t truncated(float value) {
    // The negated test also catches NaN, which fails both comparisons; NaN and large negatives
    // give 0, large positives give 2000000000, so the cast below never sees an unrepresentable
    // value (e.g. 1e10 gives 2000000000, -3e9 gives 0).
    if (!(value > -2.0e9f && value < 2.0e9f))
        return value > 0.0f ? 2000000000 : 0;
    // Truncates toward zero, e.g. 1234.9 gives 1234 and -0.7 gives 0.
    return int32_t(value);
}

} // namespace

SpawnerNode::SpawnerNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager) {
    setUpdateInterval(UpdateInterval);
    // It schedules itself each time the walk reaches it, hidden or not.
    setRegistersWhileHidden(true);
}

// Drops the scheduler link made by setEnabled or registerForRendering before the node goes away.
SpawnerNode::~SpawnerNode() { setScheduler(nullptr); }

const CStringW& SpawnerNode::getTypeName() const {
    static const CStringW name(u"SpawnerNode");
    return name;
}

const CStringW& SpawnerNode::getClassName() const { return SpawnerNode::getTypeName(); }

// The node's own generator when set, otherwise the engine-wide one; every draw in update and spawn
// goes through here.
CRandom& SpawnerNode::random() const { return m_random ? *m_random : *CEngineManagers::instance().getRandom(); }

// Null without a scene manager; resolveTemplates treats null as nothing to do.
TemplateCollectionNode* SpawnerNode::managerTemplates() const {
    const SceneManager* manager = getSceneManager();
    return manager ? manager->getTemplateCollection() : nullptr;
}

// Resolution is deferred to onManagerAttached when there is no scene manager yet; m_names is
// replaced either way.
void SpawnerNode::setObjTemplate(const CString& names) {
    splitNames(m_names, names, true);
    if (getSceneManager<BaseNode>())
        resolveTemplates(managerTemplates());
}

// Joins the names with ';', e.g. names a and b give "a;b"; an empty list gives an empty string.
CString SpawnerNode::getObjTemplate() const {
    CString text;
    for (uint32_t i = 0; i < m_names.size(); ++i) {
        if (i)
            text += ";";
        text += m_names[i].str();
    }
    return text;
}

// A null collection keeps the previously resolved handles. Otherwise the list is rebuilt from
// scratch: unknown names are skipped, so m_templates can be shorter than m_names, and a repeated
// name adds the template twice, doubling its odds in spawn.
void SpawnerNode::resolveTemplates(TemplateCollectionNode* collection) {
    if (!collection)
        return;
    m_templates.clear();
    for (const CName& name : m_names)
        if (BaseNode* found = collection->findTemplate(name))
            m_templates.push_back(CRefHandle<BaseNode>::share(found));
}

bool SpawnerNode::onManagerAttached(CEventManagerAttached* event) {
    if (event && event->getManager())
        resolveTemplates(event->getManager()->getTemplateCollection());
    return false;
}

bool SpawnerNode::onTemplatesChanged(CEventTemplatesChanged* event) {
    if (event)
        resolveTemplates(event->getCollection());
    return false;
}

// update adds elapsed time, so a drawn delay of 500 puts the accumulator at -500 and nothing
// spawns until 500 more units have passed.
void SpawnerNode::restartDelay() { m_accumulator = -randomInRange(random(), startDelayRange); }

// With no owner scheduler yet, an enabled node attaches later from registerForRendering; disabling
// zeroes the accumulator so re-enabling starts from a fresh delay.
void SpawnerNode::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled) {
        restartDelay();
        const BaseNode* scene = getOwnerScene<BaseNode>();
        if (CUpdateScheduler* scheduler = scene ? scene->getSceneScheduler() : nullptr)
            setScheduler(scheduler);
    } else {
        m_accumulator = 0.0f;
        setScheduler(nullptr);
    }
}

void SpawnerNode::setObjectsProperties(CPropertyBag* bag) {
    m_objectsProperties = CRefHandle<CPropertyBag>::share(bag);
}

void SpawnerNode::registerForRendering(CArray<CRenderItem>& list) {
    BaseNode::registerForRendering(list);
    // An enabled node that already has a scheduler, or a disabled one, needs nothing more here.
    if (!m_enabled || getScheduler())
        return;
    const BaseNode* scene = getOwnerScene<BaseNode>();
    if (CUpdateScheduler* scheduler = scene ? scene->getSceneScheduler() : nullptr)
        setScheduler(scheduler);
}

// Always returns true. Example: accumulator 250 and a drawn rate of 10 give a period of 100 and
// due 2.5, so 2 objects are made and 50 carries over. The rate is drawn afresh on every call.
bool SpawnerNode::update(uint32_t elapsed) {
    m_accumulator += float(elapsed);
    // Also true for NaN, so a bad accumulator waits rather than spawning.
    if (!(m_accumulator > 0.0f))
        return true;
    const float rate = randomInRange(random(), perSecondRange);
    if (!(rate > 0.0f))
        return true; // no rate, or a negative one: nothing is made
    // Time per object in the units of elapsed, taking the rate as per 1000 of them.
    const float period = float(1000.0 / double(rate));
    const double due = double(m_accumulator) / double(period);
    if (!(due >= 1.0))
        return true;
    // A burst is bounded; time beyond it is not kept.
    const int32_t n = due > 1000.0 ? 1000 : int32_t(due);
    m_accumulator -= float(double(n) * double(period));
    // E.g. due 1500 makes 1000 objects and the remaining 500 periods are dropped.
    if (due > 1000.0)
        m_accumulator = 0.0f;
    (void)spawn(n);
    return true;
}

// Returns the last object made, or null when nothing was made. Each pass picks a template, writes
// the overrides into the template itself, clones it under this node and puts the template back, so
// the template's stored values are unchanged afterwards.
BaseNode* SpawnerNode::spawn(int32_t count) {
    if (m_templates.empty() || count <= 0)
        return nullptr;
    CRandom& random = this->random();
    BaseNode* last = nullptr;
    static const CString lifeTimeKey("LifeTime");
    struct Saved {
        int index;
        CRefHandle<IPropertyData> value;
    };
    std::vector<Saved> saved;
    for (int32_t made = 0; made < count; ++made) {
        // Uniform over m_templates by modulo; duplicates count once per entry.
        BaseNode* templ = m_templates[random.nextFast() % m_templates.size()].get();
        const CPropertyTable& table = templ->getPropertyTable();
        saved.clear();
        // Each value written is first taken, to be put back after the copy.
        auto set = [&](const CString& name, const CRefHandle<IPropertyData>& value) {
            const int index = table.indexOf(name);
            if (index < 0)
                return;
            // The old value is taken before it is overwritten; names the template's table lacks
            // are skipped silently.
            saved.push_back({index, table.getAt(templ, index)});
            table.setAt(templ, index, value);
        };
        if (m_objectsProperties)
            for (int i = 0; i < m_objectsProperties->getCount(); ++i)
                set(m_objectsProperties->getNameAt(i), m_objectsProperties->getValueAt(i));
        set(lifeTimeKey, CPropertyDataInt::create(truncated(randomInRange(random, lifeTimeRange))));
        const CVector3d position = templ->getPosition();
        const CVector3d rotation = templ->getRotation();
        const bool visible = templ->isVisible();
        // y is drawn before x; swapping the draws changes the sequence a seeded generator gives.
        const float y = randomInRange(random, yDeltaRange);
        const float x = randomInRange(random, xDeltaRange);
        // Only z is kept from the template; x and y come from the delta ranges, and rotation keeps
        // only a drawn z angle.
        templ->setPosition({x, y, position.z});
        templ->setRotation({0.0f, 0.0f, randomInRange(random, rotationDeltaRange)});
        templ->markTransformDirty();
        BaseNode* object = templ->clone(this, nullptr);
        // Restored newest first, so when one property was written twice its first saved, original
        // value is the one left.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            table.setAt(templ, it->index, it->value);
        templ->setPosition(position);
        templ->setRotation(rotation);
        templ->setVisible(visible);
        templ->markTransformDirty();
        // A failed clone still costs one iteration and leaves the template restored.
        if (!object)
            continue;
        if (ghost)
            object->setNotSerialised(true);
        // Shown even when the template itself is hidden.
        object->setVisible(true);
        last = object;
    }
    return last;
}

// ---------------------------------------------------------------------------
// Properties

template <CVector2d SpawnerNode::*Field> void SpawnerNode::setRange(const CRefHandle<IPropertyData>& value) {
    // One instantiation per range field, selected by member pointer in the property table.
    this->*Field = getPropertyVector2d(value);
}
template <CVector2d SpawnerNode::*Field> CRefHandle<IPropertyData> SpawnerNode::getRange() const {
    return CPropertyDataVector2d::create(this->*Field);
}
void SpawnerNode::setObjTemplateProperty(const CRefHandle<IPropertyData>& value) {
    setObjTemplate(getPropertyString(value));
}
CRefHandle<IPropertyData> SpawnerNode::getObjTemplateProperty() const {
    return CPropertyDataString::create(getObjTemplate());
}
void SpawnerNode::setEnabledProperty(const CRefHandle<IPropertyData>& value) { setEnabled(getPropertyBool(value)); }
CRefHandle<IPropertyData> SpawnerNode::getEnabledProperty() const { return CPropertyDataBool::create(m_enabled); }
void SpawnerNode::setGhostProperty(const CRefHandle<IPropertyData>& value) { ghost = getPropertyBool(value); }
CRefHandle<IPropertyData> SpawnerNode::getGhostProperty() const { return CPropertyDataBool::create(ghost); }

const CPropertyTable& SpawnerNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& SpawnerNode::propertyTable() {
    // Built once on first use on top of BaseNode's table, so base properties come first.
    static const CPropertyTable table = [] {
        using S = SpawnerNode;
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&S::setObjTemplateProperty, &S::getObjTemplateProperty>("ObjTemplate");
        t.add<&S::setEnabledProperty, &S::getEnabledProperty>("Enabled");
        t.add<&S::setGhostProperty, &S::getGhostProperty>("IsSpawnedObjectGhost");
        t.add<&S::setRange<&S::startDelayRange>, &S::getRange<&S::startDelayRange>>("ObjectsSpawnStartDelayRange");
        t.add<&S::setRange<&S::perSecondRange>, &S::getRange<&S::perSecondRange>>("ObjectsPerSecRange");
        t.add<&S::setRange<&S::lifeTimeRange>, &S::getRange<&S::lifeTimeRange>>("ObjectsLifeTimeRange");
        t.add<&S::setRange<&S::xDeltaRange>, &S::getRange<&S::xDeltaRange>>("ObjectsXDeltaRange");
        t.add<&S::setRange<&S::yDeltaRange>, &S::getRange<&S::yDeltaRange>>("ObjectsYDeltaRange");
        t.add<&S::setRange<&S::rotationDeltaRange>, &S::getRange<&S::rotationDeltaRange>>("ObjectsRotationDeltaRange");
        return t;
    }();
    return table;
}

// Only values that differ from the defaults are written: true for Enabled and
// IsSpawnedObjectGhost, start delay, deltas and rotation {0, 0}, rate {1, 1}, lifetime {1000,
// 1000}.
void SpawnerNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    if (!m_names.empty())
        bag.setString("ObjTemplate", getObjTemplate());
    if (!ghost)
        bag.setBool("IsSpawnedObjectGhost", false);
    if (!m_enabled)
        bag.setBool("Enabled", false);
    writeSpawnRange(bag, "ObjectsSpawnStartDelayRange", startDelayRange, {});
    writeSpawnRange(bag, "ObjectsPerSecRange", perSecondRange, {1.0f, 1.0f});
    writeSpawnRange(bag, "ObjectsLifeTimeRange", lifeTimeRange, {1000.0f, 1000.0f});
    writeSpawnRange(bag, "ObjectsXDeltaRange", xDeltaRange, {});
    writeSpawnRange(bag, "ObjectsYDeltaRange", yDeltaRange, {});
    writeSpawnRange(bag, "ObjectsRotationDeltaRange", rotationDeltaRange, {});
    if (m_objectsProperties)
        bag.setProperties("ObjectsProperties", m_objectsProperties.get());
}

void SpawnerNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    readSpawnRange(bag, "ObjectsSpawnStartDelayRange", startDelayRange);
    // Runs right after the start-delay range is read, so the restarted delay uses the loaded
    // range.
    restartDelay();
    readSpawnRange(bag, "ObjectsPerSecRange", perSecondRange);
    readSpawnRange(bag, "ObjectsLifeTimeRange", lifeTimeRange);
    readSpawnRange(bag, "ObjectsXDeltaRange", xDeltaRange);
    readSpawnRange(bag, "ObjectsYDeltaRange", yDeltaRange);
    readSpawnRange(bag, "ObjectsRotationDeltaRange", rotationDeltaRange);
    if (bag.contains("ObjectsProperties")) {
        const CRefHandle<IPropertyData> value = bag.get("ObjectsProperties");
        // A value that is not a property bag clears the overrides instead of keeping the old ones.
        const auto* properties = value && value->getTypeId() == IPropertyData::TypeProperties
                                     ? static_cast<const CPropertyDataProperties*>(value.get())
                                     : nullptr;
        setObjectsProperties(properties ? properties->getBag() : nullptr);
    }
    if (bag.contains("ObjTemplate"))
        setObjTemplate(getPropertyString(bag.get("ObjTemplate")));
    // Read after ObjTemplate; setEnabled(true) restarts the delay again and joins the scheduler.
    if (bag.contains("Enabled"))
        setEnabled(getPropertyBool(bag.get("Enabled")));
    if (bag.contains("IsSpawnedObjectGhost"))
        ghost = getPropertyBool(bag.get("IsSpawnedObjectGhost"));
}

BaseNode* SpawnerNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<SpawnerNode>(parent, sceneManager);
}

void SpawnerNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const SpawnerNode* spawner = nodeCast<SpawnerNode>(source);
    // Copying from itself or from a non-spawner stops after the base copy.
    if (!spawner || spawner == this)
        return;
    ghost = spawner->ghost;
    startDelayRange = spawner->startDelayRange;
    restartDelay();
    perSecondRange = spawner->perSecondRange;
    lifeTimeRange = spawner->lifeTimeRange;
    xDeltaRange = spawner->xDeltaRange;
    yDeltaRange = spawner->yDeltaRange;
    rotationDeltaRange = spawner->rotationDeltaRange;
    m_names = spawner->m_names;
    // Templates are resolved against this node's own manager rather than taken from the source.
    if (getSceneManager<BaseNode>())
        resolveTemplates(managerTemplates());
    setEnabled(spawner->m_enabled);
    m_objectsProperties = spawner->m_objectsProperties;
}
