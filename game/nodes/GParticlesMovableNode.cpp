/*
 * Moves one node in a straight line toward another on the scene scheduler, then sets states on
 * both and removes itself. start records the two nodes, the start point and the target's
 * mid-bounds point in the space of the mover's parent, the speed and three state names, and hands
 * this node to the owning scene's scheduler. The first update applies the start state. Each update
 * advances the travelled distance by speed times elapsed milliseconds. The update that reaches the
 * distance applies the arrival and target states, drops both handles and takes this node out of
 * its parent.
 */
#include "game/nodes/GParticlesMovableNode.h"

#include "engine/core/CMat4.h"
#include "game/nodes/GSelfRemoval.h"

#include <array>
#include <cmath>

GParticlesMovableNode::GParticlesMovableNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager) {
    setUpdateInterval(UpdateInterval);
}

// Leaves the scheduler that start set, if any.
GParticlesMovableNode::~GParticlesMovableNode() { setScheduler(nullptr); }

BaseNode* GParticlesMovableNode::create(const CObjectName& name) {
    return new GParticlesMovableNode(name, nullptr, nullptr);
}

const CStringW& GParticlesMovableNode::getTypeName() const {
    static const CStringW name(u"GParticlesMovableNode");
    return name;
}

const CStringW& GParticlesMovableNode::getClassName() const { return GParticlesMovableNode::getTypeName(); }

BaseNode* GParticlesMovableNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GParticlesMovableNode>(parent, sceneManager);
}

bool GParticlesMovableNode::start(BaseNode* mover, BaseNode* target, int velocity, CName startState, CName arrivalState,
                                  CName targetState) {
    if (!mover || !target)
        return false;
    // Both nodes are held by shared handles until arrival, or until an update finds this node
    // without a parent.
    m_mover = CRefHandle<BaseNode>::share(mover);
    m_target = CRefHandle<BaseNode>::share(target);
    // Absolute transforms are brought up to date first so that the translations read below are
    // current.
    mover->updateAbsoluteTransformation();
    target->updateAbsoluteTransformation();
    m_startPoint = mover->getAbsoluteTransformation().translation();
    const CVector3d& bounds = target->getBounds();
    // The aim point is the target's translation plus half its bounds: a target at (100, 50) with
    // bounds (40, 20) gives (120, 60).
    m_targetPoint = target->getAbsoluteTransformation().translation() + bounds * 0.5f;

    // Both points are taken into the space of the mover's parent, which is the space of the
    // setPosition calls in update. Without a parent the identity is inverted and the points stay
    // as they are.
    CMat4 toParent(std::array<float, 16>{});
    const CMat4& parentMatrix =
        mover->getParent() ? mover->getParent()->getAbsoluteTransformation() : CMat4::identity();
    if (!parentMatrix.computeInverse(toParent))
        toParent = CMat4(std::array<float, 16>{});
    toParent.transformPoint(m_startPoint);
    toParent.transformPoint(m_targetPoint);

    m_startStateName = startState;
    m_arrivalStateName = arrivalState;
    m_targetStateName = targetState;
    // Velocity is given per second and stored per millisecond: 500 becomes 0.5, so an update of 16
    // ms adds 8 units.
    m_velocityPerMs = float(velocity) * 0.001f;
    m_startPending = true;
    const BaseNode* scene = getOwnerScene<BaseNode>();
    // The owning scene's scheduler drives update; without a scene, no scheduler is set.
    setScheduler(scene ? scene->getSceneScheduler() : nullptr);
    return true;
}

bool GParticlesMovableNode::update(uint32_t elapsed) {
    // Detached before arriving: the handles are let go and false is returned with no state change.
    if (!getParent()) {
        m_mover.reset();
        m_target.reset();
        return false;
    }
    if (m_startPending) {
        m_startPending = false;
        m_moving = true;
        if (m_mover)
            m_mover->setState(m_startStateName, nullptr, CName());
    }
    if (m_moving) {
        // Only x and y are walked, and z stays that of the start point. A zero length counts as
        // arrived on the first step, so dx / length is never reached with a zero divisor.
        m_travelled += m_velocityPerMs * float(elapsed);
        const float dx = m_targetPoint.x - m_startPoint.x;
        const float dy = m_targetPoint.y - m_startPoint.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // On arrival no final setPosition is made, so the mover stays where the previous step put
        // it.
        if (length <= m_travelled) {
            m_arrived = true;
            m_moving = false;
        } else if (m_mover) {
            m_mover->setPosition({m_startPoint.x + dx / length * m_travelled,
                                  m_startPoint.y + dy / length * m_travelled, m_startPoint.z});
        }
    }
    if (m_arrived) {
        m_arrived = false;
        if (m_mover)
            m_mover->setState(m_arrivalStateName, nullptr, CName());
        if (m_target)
            m_target->setState(m_targetStateName, nullptr, CName());
        // The handles are dropped before the removal, so this node holds neither node afterwards.
        m_mover.reset();
        m_target.reset();
        // Out of the tree, the scheduler's reference is the last one: let it go.
        removeNodeFromParent(this);
        return false;
    }
    return true;
}
