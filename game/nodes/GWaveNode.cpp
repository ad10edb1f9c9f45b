/*
 * Moves the node by its velocity on each scheduler tick, fades its tint in and out over its life,
 * and takes it out of its parent when the life runs out. The first registration for rendering
 * starts it. That start puts the "Wave" child in "Normal", sets the remaining time, makes the tint
 * clear and hands the node to the owner scene's scheduler, whose update calls carry the rest of
 * its life. Only Velocity and LifeTime are stored properties; the remaining time and the child
 * pointer are runtime state.
 */
#include "game/nodes/GWaveNode.h"

#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataVector3d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "game/nodes/GSelfRemoval.h"

#include <cmath>

namespace {

// The same white at full and at zero alpha in the top byte; both fades blend between these two.
constexpr CColor kOpaque{0xFFFFFFFFu};
constexpr CColor kClear{0x00FFFFFFu};

// Each component within 1e-6 of zero counts, so writeProperties drops a velocity that is
// practically still.
bool isZero(const CVector3d& v) {
    return std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f;
}

} // namespace

GWaveNode::GWaveNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager) {
    // Asks the scheduler for an update every 15 ms.
    setUpdateInterval(UpdateInterval);
    // The walk starts the wave, hidden or not.
    setRegistersWhileHidden(true);
}

// Leaves any scheduler first, so no update reaches a node being destroyed.
GWaveNode::~GWaveNode() { setScheduler(nullptr); }

BaseNode* GWaveNode::create(const CObjectName& name) { return new GWaveNode(name, nullptr, nullptr); }

const CStringW& GWaveNode::getTypeName() const {
    static const CStringW name(u"GWaveNode");
    return name;
}

const CStringW& GWaveNode::getClassName() const { return GWaveNode::getTypeName(); }

const CPropertyTable& GWaveNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GWaveNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&GWaveNode::setVelocityProperty, &GWaveNode::getVelocityProperty>("Velocity");
        t.add<&GWaveNode::setLifeTimeProperty, &GWaveNode::getLifeTimeProperty>("LifeTime");
        return t;
    }();
    return table;
}

void GWaveNode::setVelocityProperty(const CRefHandle<IPropertyData>& value) { m_velocity = getPropertyVector3d(value); }
CRefHandle<IPropertyData> GWaveNode::getVelocityProperty() const { return CPropertyDataVector3d::create(m_velocity); }
void GWaveNode::setLifeTimeProperty(const CRefHandle<IPropertyData>& value) { m_lifeTime = getPropertyInt(value); }
CRefHandle<IPropertyData> GWaveNode::getLifeTimeProperty() const { return CPropertyDataInt::create(m_lifeTime); }

// Writes only values that differ from zero velocity and a lifetime of -1; readProperties leaves a
// field untouched when its key is absent.
void GWaveNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    if (!isZero(m_velocity))
        bag.setVector3d("Velocity", m_velocity);
    if (m_lifeTime != -1)
        bag.setInt("LifeTime", m_lifeTime);
}

void GWaveNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    if (bag.indexOf("Velocity") >= 0)
        m_velocity = getPropertyVector3d(bag.get("Velocity"));
    if (bag.indexOf("LifeTime") >= 0)
        m_lifeTime = getPropertyInt(bag.get("LifeTime"));
}

BaseNode* GWaveNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GWaveNode>(parent, sceneManager);
}

// Only velocity and lifetime are copied: the remaining time is set afresh when the copy starts,
// and the child pointer is not copied.
void GWaveNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const GWaveNode* wave = nodeCast<GWaveNode>(source);
    if (!wave || wave == this)
        return;
    m_velocity = wave->m_velocity;
    m_lifeTime = wave->m_lifeTime;
}

void GWaveNode::onLoaded() {
    static const CName waveName("Wave");
    m_waveChild = findChild(waveName, 1);
}

void GWaveNode::onDescendantRemoved(BaseNode* node) {
    if (node == m_waveChild)
        m_waveChild = nullptr;
}

void GWaveNode::registerForRendering(CArray<CRenderItem>& list) {
    // No scheduler means the wave has not started yet. If the scene has no scheduler, this block
    // runs again at every registration until one is found.
    if (!getScheduler()) {
        static const CName normal("Normal");
        if (m_waveChild)
            m_waveChild->setState(normal, nullptr, CName());
        m_remainingTime = m_lifeTime;
        setTintColor(kClear);
        markColorDirty();
        const BaseNode* scene = getOwnerScene<BaseNode>();
        if (CUpdateScheduler* scheduler = scene ? scene->getSceneScheduler() : nullptr)
            setScheduler(scheduler);
    }
    BaseNode::registerForRendering(list);
}

bool GWaveNode::update(uint32_t elapsed) {
    const float dt = float(elapsed) * 0.001f;
    const CVector3d& position = getPosition();
    setPosition({position.x + m_velocity.x * dt, position.y + m_velocity.y * dt, position.z + m_velocity.z * dt});
    markTransformDirty();
    // With a lifetime of 0 or below, the remaining time starts at or below zero, so the node keeps
    // moving here with its tint left clear.
    if (m_remainingTime <= 0)
        return true;
    if (m_remainingTime <= int32_t(elapsed)) {
        // Out of the tree, the scheduler's reference is the last one: let it go.
        removeNodeFromParent(this);
        return false;
    }
    m_remainingTime -= int32_t(elapsed);
    // Example: lifeTime 5000 and elapsed 15 give remaining 4985 and shown 15, a fade-in fraction
    // of 15/1300. With 650 ms left, the fade-out fraction is (1300 - 650) / 1300 = 0.5.
    const int32_t shown = m_lifeTime - m_remainingTime;
    // When the life is shorter than two fades, the fade-in branch wins. Between the fades, the
    // tint stays as the fade-in last set it.
    if (shown < FadeTime)
        setTintColor(kOpaque.lerp(kClear, float(shown) / float(FadeTime)));
    else if (m_remainingTime < FadeTime)
        setTintColor(kClear.lerp(kOpaque, float(FadeTime - m_remainingTime) / float(FadeTime)));
    markColorDirty();
    return true;
}
