/*
 * Drives a passenger-carrying worker drawn as two separate walker nodes, a horse and a cart,
 * cloned from a template into the level's walker layer and held by reference handles. buildParts
 * makes them when the template is applied, or when a level arrives while neither part exists.
 * setPath cuts right-angle corners, gives the coach and both parts the same road and advances them
 * with a head start for the horse. update then moves the coach and cart by elapsed time and speeds
 * or slows the horse to hold the configured gap for the current direction. Path start and end
 * settle the passengers and show or hide the parts.
 */
#include "game/world/GDilizhansNode.h"

#include "engine/core/CStringW.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GlobalConfig.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr float kRightAngle = 1.570796f;
// Milliseconds per second, for the head start's step.
constexpr int32_t kMillisecondsPerSecond = 1000;

CName partBodyName() {
    static const CName name("Body");
    return name;
}

// Adds `body`'s rectangle (its part's Position plus its own, extended by its
// Bounds) to `rect`.
void addBodyRect(const BaseNode* part, const BaseNode* body, CRect& rect, bool& any) {
    // A missing part or body adds nothing; with neither, getRect falls back to the character's
    // rectangle.
    if (!part || !body)
        return;
    const float left = part->getPosition().x + body->getPosition().x;
    const float top = part->getPosition().y + body->getPosition().y;
    const CRect bodyRect(left, top, left + body->getBounds().x, top + body->getBounds().y);
    if (!any) {
        rect = bodyRect;
        any = true;
        return;
    }
    rect.left = std::min(rect.left, bodyRect.left);
    rect.top = std::min(rect.top, bodyRect.top);
    rect.right = std::max(rect.right, bodyRect.right);
    rect.bottom = std::max(rect.bottom, bodyRect.bottom);
}

} // namespace

GDilizhansNode::GDilizhansNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GWorkerNode(contentName, parent, sceneManager) {}

GDilizhansNode::~GDilizhansNode() {
    m_horseBody = nullptr;
    m_cartBody = nullptr;
    m_passengers.clear();
}

BaseNode* GDilizhansNode::create(const CObjectName& name) { return new GDilizhansNode(name, nullptr, nullptr); }

const CStringW& GDilizhansNode::getTypeName() const {
    static const CStringW name(u"GDilizhansNode");
    return name;
}

const CStringW& GDilizhansNode::getClassName() const { return GDilizhansNode::getTypeName(); }

BaseNode* GDilizhansNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GDilizhansNode>(parent, sceneManager);
}

void GDilizhansNode::setLevelScene(IWorldLevel* level) {
    GWorkerNode::setLevelScene(level);
    if (!m_horse && !m_cart)
        buildParts();
}

void GDilizhansNode::applyTemplate() {
    GWorkerNode::applyTemplate();
    buildParts();
}

void GDilizhansNode::releaseParts() {
    for (CRefHandle<GCharacterNode>* part : {&m_horse, &m_cart}) {
        if (*part) {
            if (BaseNode* parent = (*part)->getParent())
                (void)parent->removeChild(part->get());
            part->reset();
        }
    }
    // The body pointers point into the parts just released, so they are cleared with them.
    m_horseBody = nullptr;
    m_cartBody = nullptr;
}

void GDilizhansNode::buildParts() {
    // Releasing first makes repeated calls replace the parts instead of adding more.
    releaseParts();
    IWorldLevel* level = getLevelScene();
    BaseNode* layer = level ? level->getWalkerLayer() : nullptr;
    SceneManager* manager = getSceneManager<SceneManager>();
    // Without a walker layer or scene manager the coach stays without parts until a later call.
    if (!layer || !manager)
        return;
    const TemplateCollectionNode* templates = manager->getTemplateCollection();
    static const CName coachName("DilizhansNew");
    const BaseNode* coach = templates ? templates->findChild(coachName, 1) : nullptr;
    if (!coach)
        return;
    static const CName horseName("Horse");
    static const CName cartName("Telega");
    const struct {
        CName name;
        CRefHandle<GCharacterNode>* part;
        BaseNode** body;
    } parts[] = {{horseName, &m_horse, &m_horseBody}, {cartName, &m_cart, &m_cartBody}};
    for (const auto& entry : parts) {
        const BaseNode* source = coach->findChild(entry.name, 1);
        if (!source)
            continue;
        // The clone is created under the walker layer, so a clone that is no GCharacterNode is
        // removed from it again.
        BaseNode* copy = source->clone(layer, manager);
        GCharacterNode* part = nodeCast<GCharacterNode>(copy);
        if (!part) {
            if (copy)
                (void)layer->removeChild(copy);
            continue;
        }
        *entry.part = CRefHandle<GCharacterNode>::share(part);
        *entry.body = part->findChild(partBodyName(), 1);
        // Parts start hidden unless the coach is already walking; the path hooks toggle them
        // afterwards.
        part->setVisible(isWalking());
    }
}

void GDilizhansNode::setPartsVisible(bool visible) {
    if (m_horse)
        m_horse->setVisible(visible);
    if (m_cart)
        m_cart->setVisible(visible);
}

CRect GDilizhansNode::getRect() const {
    CRect rect;
    bool any = false;
    addBodyRect(m_horse.get(), m_horseBody, rect, any);
    addBodyRect(m_cart.get(), m_cartBody, rect, any);
    return any ? rect : GWorkerNode::getRect();
}

void GDilizhansNode::smoothCorners(const CArray<CVector2d>& points, CArray<CVector2d>& smoothed) {
    smoothed.clear();
    if (points.empty())
        return;
    smoothed.push_back(points[0]);
    // For (0,0), (10,0), (10,10), the point (10,0) sees its neighbours along (-10,0) and (0,10):
    // the cosine is 0, acos gives pi/2, and the point is dropped, leaving (0,0), (10,10). A point
    // that coincides with a neighbour has a zero length and is kept.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        const CVector2d toPrevious = points[i - 1] - points[i];
        const CVector2d toNext = points[i + 1] - points[i];
        const float lengths = toPrevious.length() * toNext.length();
        if (lengths > 0.0f) {
            const float cosine = std::clamp((toPrevious.x * toNext.x + toPrevious.y * toNext.y) / lengths, -1.0f, 1.0f);
            if (std::fabs(std::acos(cosine) - kRightAngle) <= CornerTolerance)
                continue;
        }
        smoothed.push_back(points[i]);
    }
    // A single point is pushed once; two or more end with the last point.
    if (points.size() > 1)
        smoothed.push_back(points[points.size() - 1]);
}

const CArray<int>* GDilizhansNode::partDistances() const {
    const IWorldLevel* level = getLevelScene();
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    // Null without a level or configuration; setPath then uses DefaultPartDistance and update
    // skips the horse correction.
    return global ? &global->PartDistance : nullptr;
}

bool GDilizhansNode::setPath(const CArray<CVector2d>& points, bool keepOrder) {
    if (points.size() < 2)
        return GWorkerNode::setPath(points, keepOrder);
    smoothCorners(points, m_smoothed);
    const CArray<int>* distances = partDistances();
    // The head start is spread over HeadStartSteps updates: headStart 15 and velocity 300 give 15
    // * 1000 / 300 = 50, then 50 / 100 = 0 in integer division, clamped to 1 ms per step.
    const int64_t headStart = distances && !distances->empty() ? (*distances)[0] : DefaultPartDistance;
    const int32_t velocity = getVelocity();
    const uint32_t step =
        uint32_t(std::clamp<int64_t>(headStart * kMillisecondsPerSecond / velocity / HeadStartSteps, 1, INT_MAX));
    if (m_horse) {
        m_horse->setSpeed(velocity);
        (void)m_horse->setPath(m_smoothed, keepOrder);
        for (int32_t i = 0; i < HeadStartSteps; ++i)
            (void)m_horse->update(step);
    }
    if (m_cart) {
        m_cart->setSpeed(velocity);
        (void)m_cart->setPath(m_smoothed, keepOrder);
    }
    // Qualified calls skip GWorkerNode's and this class's setSpeed and setPath, so the parts are
    // not set a second time.
    GCharacterNode::setSpeed(velocity);
    const bool started = GCharacterNode::setPath(m_smoothed, keepOrder);
    // Each call runs this class's update, which also moves the cart and corrects the horse, so the
    // whole coach advances together.
    for (int32_t i = 0; i < HeadStartSteps; ++i)
        (void)update(step);
    return started;
}

void GDilizhansNode::selectWalkAnimations() {
    setWalkAnimations(standardWalkAnimations());
    if (m_horse)
        m_horse->selectWalkAnimations();
    if (m_cart)
        m_cart->selectWalkAnimations();
}

void GDilizhansNode::setSpeed(int32_t speed) {
    GWorkerNode::setSpeed(speed);
    if (m_horse)
        m_horse->setSpeed(speed);
    if (m_cart)
        m_cart->setSpeed(speed);
}

void GDilizhansNode::settlePassengers() {
    // Each path is emptied with clearPath, so passengers get no Stand animation and no hooks.
    for (GWorkerNode* passenger : m_passengers) {
        passenger->clearPath();
        passenger->setJobState(JobIdle);
        passenger->setSource(getSource());
        passenger->setTarget(getTarget());
    }
}

void GDilizhansNode::onPathStarted() {
    settlePassengers();
    GWorkerNode::onPathStarted();
    // A path that GCharacterNode::setPath rejects calls both hooks, so the parts are shown and
    // then at once hidden.
    setPartsVisible(true);
}

void GDilizhansNode::onPathFinished() {
    settlePassengers();
    GWorkerNode::onPathFinished();
    setPartsVisible(false);
}

uint32_t GDilizhansNode::horseStep(uint32_t elapsed, float wanted, float distance, int32_t tolerance) {
    // A positive gap means the horse is closer than wanted. With elapsed 30, wanted 40 and
    // tolerance 5, distance 20 gives gap 20 and a 40 ms step, and distance 60 gives gap -20 and a
    // 20 ms step.
    const float gap = wanted - distance;
    if (gap > float(tolerance))
        return elapsed + elapsed / 3; // too close: catch up the distance
    if (gap < -float(tolerance))
        return elapsed - elapsed / 3; // too far ahead
    return elapsed;
}

bool GDilizhansNode::update(uint32_t elapsed) {
    (void)GWorkerNode::update(elapsed);
    // The cart always moves by the plain elapsed time; only the horse's time is corrected.
    if (m_cart)
        (void)m_cart->update(elapsed);
    const CArray<int>* distances = partDistances();
    const int32_t sector = getCurrentDirection();
    // The wanted gap is PartDistance indexed by the coach's direction sector. Without an entry for
    // that sector, or without both parts, the horse does not move in this update.
    if (distances && sector >= 0 && uint32_t(sector) < distances->size() && m_horse && m_cart) {
        const IWorldLevel* level = getLevelScene();
        const int32_t tolerance = level->getGlobalConfig()->DilizhansHorseDistanceTolerance;
        const float distance = (m_horse->getPosition() - m_cart->getPosition()).length();
        (void)m_horse->update(horseStep(elapsed, float((*distances)[uint32_t(sector)]), distance, tolerance));
    }
    // Summed in 64 bits and capped, so the counter stops at INT_MAX instead of wrapping.
    const int64_t time = int64_t(m_timeSincePassengerLeft) + int64_t(elapsed);
    m_timeSincePassengerLeft = int32_t(std::min<int64_t>(time, INT_MAX));
    return true;
}

void GDilizhansNode::resetSpacing(int32_t velocity) {
    m_timeSincePassengerLeft = 0;
    if (velocity > 0)
        m_lastPassengerSpeed = velocity;
}

void GDilizhansNode::addPassenger(BaseNode* node) {
    GWorkerNode* worker = nodeCast<GWorkerNode>(node);
    // Skips nodes that are not workers, the coach itself and workers already listed.
    if (worker && worker != this && m_passengers.indexOf(worker) < 0)
        m_passengers.push_back(worker);
}

BaseNode* GDilizhansNode::getPassenger(int index) const {
    return index >= 0 && uint32_t(index) < m_passengers.size() ? m_passengers[uint32_t(index)] : nullptr;
}
