/*
 * Moves a node along a list of 2D points at a constant speed in units per second, switching its
 * animation by the direction of each segment and showing "Stand" when the path runs out. setPath
 * or moveTo fills m_path with the next point kept last. The scheduler's update calls walk, which
 * uses up segments from the end of the array, repositions through placeAt and turns through
 * faceDirection; stop ends the walk. Every reposition also sets the depth from the place.
 */
#include "game/world/GCharacterNode.h"

#include "engine/core/CStringW.h"
#include "engine/core/CUpdateScheduler.h"
#include "game/world/IWorldLevel.h"

#include <cmath>

namespace {

// With z = y + x * kDepthPerX + Bounds height, the point (200, 100) with Bounds height 50 gives z
// = 150.02, so x weighs far less than y.
constexpr float kDepthPerX = 0.0001f;
constexpr float kDegreesPerRadian = 57.29578f;
// Upper bounds of the sectors, in degrees.
constexpr float kSectorBounds[GCharacterNode::SectorCount] = {22.5f,  67.5f,  112.5f, 157.5f, 202.5f,
                                                              247.5f, 292.5f, 337.5f, 360.0f};

} // namespace

GCharacterNode::GCharacterNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GObjectNode(contentName, parent, sceneManager) {}

GCharacterNode::~GCharacterNode() { m_path.clear(); }

BaseNode* GCharacterNode::create(const CObjectName& name) { return new GCharacterNode(name, nullptr, nullptr); }

const CStringW& GCharacterNode::getTypeName() const {
    static const CStringW name(u"GCharacterNode");
    return name;
}

const CStringW& GCharacterNode::getClassName() const { return GCharacterNode::getTypeName(); }

BaseNode* GCharacterNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GCharacterNode>(parent, sceneManager);
}

void GCharacterNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GObjectNode::copyFrom(source, sceneManager);
    const GCharacterNode* character = nodeCast<GCharacterNode>(source);
    if (character && character != this)
        m_speed = character->m_speed;
}

void GCharacterNode::setLevelScene(IWorldLevel* level) {
    GObjectNode::setLevelScene(level);
    // The scheduler is only replaced when the level has one and it differs from the present one;
    // without a level the node keeps its scheduler.
    CUpdateScheduler* scheduler = level ? level->getUpdateScheduler() : nullptr;
    if (scheduler && getScheduler() != scheduler)
        setScheduler(scheduler);
}

bool GCharacterNode::update(uint32_t elapsed) {
    // Returning true keeps the node scheduled even when idle; walk does nothing without at least
    // two points.
    walk(elapsed);
    return true;
}

CRect GCharacterNode::getRect() const {
    const CVector3d& position = getPosition();
    return CRect(position.x, position.y, position.x + getBounds().x, position.y + getBounds().y);
}

const CName* GCharacterNode::standardWalkAnimations() {
    // Entry 8 repeats "MoveRight" because sector 8 (337.5 to 360 degrees) points the same way as
    // sector 0 (below 22.5).
    static const CName table[SectorCount] = {
        CName("MoveRight"),    CName("MoveRightUp"), CName("MoveUp"),        CName("MoveLeftUp"), CName("MoveLeft"),
        CName("MoveLeftDown"), CName("MoveDown"),    CName("MoveRightDown"), CName("MoveRight"),
    };
    return table;
}

CName GCharacterNode::standAnimation() {
    static const CName stand("Stand");
    return stand;
}

void GCharacterNode::selectWalkAnimations() { m_walkAnimations = standardWalkAnimations(); }

int32_t GCharacterNode::directionSector(const CVector2d& vector) {
    // y is negated because screen y grows downward. Negative angles wrap into 0..2pi, and the
    // first bound above the angle picks the sector: (0, -1) gives atan2(1, 0) = 90 degrees, and
    // 112.5 at index 2 is the first bound above it, so MoveUp.
    float angle = std::atan2(-vector.y, vector.x);
    if (angle < 0.0f)
        angle += float(kTwoPi);
    float degrees = angle * kDegreesPerRadian;
    if (degrees < 0.0f)
        degrees = 0.0f;
    if (degrees > 360.0f)
        degrees = 360.0f;
    for (int32_t i = 0; i < SectorCount; ++i) {
        if (kSectorBounds[i] > degrees)
            return i;
    }
    return -1;
}

void GCharacterNode::faceDirection(const CVector2d& vector) {
    if (!m_walkAnimations)
        return;
    m_currentDirection = directionSector(vector);
    if (m_currentDirection < 0 || m_currentDirection >= SectorCount)
        return;
    const CName animation = m_walkAnimations[m_currentDirection];
    // Keeping the same name avoids restarting the animation when consecutive segments lie in the
    // same sector.
    if (animation == m_currentAnimation)
        return;
    m_currentAnimation = animation;
    applyStateRecursive(animation, nullptr);
}

void GCharacterNode::placeAt(const CVector2d& point) {
    setPosition({point.x, point.y, point.y + point.x * kDepthPerX + getBounds().y});
}

bool GCharacterNode::setPath(const CArray<CVector2d>& points, bool keepOrder) {
    // The next turn applies its animation again.
    m_currentAnimation = CName();
    // Fewer than two points leave m_path untouched, but both hooks still run, start before finish.
    if (points.size() < 2) {
        onPathStarted();
        onPathFinished();
        return false;
    }
    m_path.clear();
    m_path.reserve(points.size());
    if (keepOrder) {
        for (const CVector2d& point : points)
            m_path.push_back(point);
    } else {
        // Reversed so that the first given point ends up last, since walking uses up m_path from
        // its end.
        for (uint32_t i = points.size(); i > 0; --i)
            m_path.push_back(points[i - 1]);
    }
    m_travelled = 0.0f;
    const uint32_t last = m_path.size() - 1;
    // The node stands on the start point and faces the next one; last - 1 exists because at least
    // two points were copied.
    placeAt(m_path[last]);
    faceDirection(m_path[last - 1] - m_path[last]);
    onPathStarted();
    return true;
}

bool GCharacterNode::moveTo(const CVector2d& from, const CVector2d& to, bool straighten) {
    selectWalkAnimations();
    CArray<CVector2d> points;
    // The findPath result is ignored: without a level or a path the points stay empty, and setPath
    // returns false after both hooks.
    if (IWorldLevel* level = getLevelScene())
        (void)level->findPath(from, to, points, straighten);
    return setPath(points, true);
}

void GCharacterNode::walk(uint32_t elapsed) {
    if (m_path.size() < 2)
        return;
    // Speed is per second: speed 350 over 40 ms adds 14 units.
    m_travelled += float(elapsed) * 0.001f * float(m_speed);
    for (;;) {
        const CVector2d& from = m_path[m_path.size() - 1];
        const CVector2d& to = m_path[m_path.size() - 2];
        const float length = (to - from).length();
        // Overshoot carries into the next segment: with 14 travelled and a 10-unit segment, the
        // point is dropped and the node ends 4 units along the following one.
        if (m_travelled < length) {
            CVector2d direction = to - from;
            direction.normalize();
            placeAt(from + direction * m_travelled);
            return;
        }
        m_travelled -= length;
        m_path.erase(m_path.size() - 1);
        // With one point left the node lands exactly on it, and stop shows Stand and calls
        // onPathFinished.
        if (m_path.size() < 2) {
            placeAt(m_path[0]);
            stop();
            return;
        }
        faceDirection(m_path[m_path.size() - 2] - m_path[m_path.size() - 1]);
    }
}

void GCharacterNode::stop() {
    m_path.clear();
    m_currentAnimation = standAnimation();
    applyStateRecursive(m_currentAnimation, nullptr);
    onPathFinished();
}
