/*
 * Drives a town hall worker through its job cycle. sendTo or retarget queues it hidden, with a
 * source and a target. update holds it until the walker ahead (the source's last leaver or the
 * carrier's last rider) is far enough away, then starts a path to the target's arrival point.
 * onPathStarted notifies the source and the carrier, and onPathFinished moves the job state on and
 * notifies the target. Speeds set through setSpeed are clamped by the shared worker config, and
 * walk animations follow the load held in the worker's own store.
 */
#include "game/world/GWorkerNode.h"

#include "engine/core/CStringW.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GResources.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>

namespace {

// Release distances are counted in 1024ths of a unit per millisecond.
constexpr int64_t kReleaseDivisor = 1024;
// A queued worker is released once the walker ahead is more than this many of its own widths
// (getBounds().x) away.
constexpr double kReleaseWidths = 1.5;

CArray<CName> makeTable(std::initializer_list<const char*> names) {
    CArray<CName> table;
    for (const char* name : names)
        table.push_back(CName(name));
    return table;
}

} // namespace

GWorkerNode::GWorkerNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GCharacterNode(contentName, parent, sceneManager), m_config(new GWorkerConfig) {
    // The qualified call applies this class's clamping, so the starting speed is the default
    // config's Velocity kept within its limits.
    GWorkerNode::setSpeed(m_config->Velocity);
}

GWorkerNode::~GWorkerNode() = default;

BaseNode* GWorkerNode::create(const CObjectName& name) { return new GWorkerNode(name, nullptr, nullptr); }

const CStringW& GWorkerNode::getTypeName() const {
    static const CStringW name(u"GWorkerNode");
    return name;
}

const CStringW& GWorkerNode::getClassName() const { return GWorkerNode::getTypeName(); }

BaseNode* GWorkerNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GWorkerNode>(parent, sceneManager);
}

void GWorkerNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GCharacterNode::copyFrom(source, sceneManager);
    const GWorkerNode* worker = nodeCast<GWorkerNode>(source);
    // A non-worker source, or a copy onto itself, copies only the character part.
    if (!worker || worker == this)
        return;
    m_source = worker->m_source;
    m_target = worker->m_target;
    m_jobState = worker->m_jobState;
    // Takes a reference to the source's config rather than its own copy, and resets speed to that
    // config's Velocity.
    setWorkerConfig(worker->m_config.get());
}

void GWorkerNode::setLevelScene(IWorldLevel* level) {
    GCharacterNode::setLevelScene(level);
    // A null level leaves the previous home in place.
    if (level)
        m_home = level->getTownHall();
}

const CName* GWorkerNode::woodWalkAnimations() {
    // Nine entries for sectors 0..8; sector 8 repeats sector 0's right-facing animation.
    static const CName table[SectorCount] = {
        CName("MoveRightWood"),  CName("MoveRightUpWood"),   CName("MoveUpWood"),
        CName("MoveLeftUpWood"), CName("MoveLeftWood"),      CName("MoveLeftDownWood"),
        CName("MoveDownWood"),   CName("MoveRightDownWood"), CName("MoveRightWood"),
    };
    return table;
}

const CName* GWorkerNode::goldWalkAnimations() {
    static const CName table[SectorCount] = {
        CName("MoveRightGold"),  CName("MoveRightUpGold"),   CName("MoveUpGold"),
        CName("MoveLeftUpGold"), CName("MoveLeftGold"),      CName("MoveLeftDownGold"),
        CName("MoveDownGold"),   CName("MoveRightDownGold"), CName("MoveRightGold"),
    };
    return table;
}

void GWorkerNode::selectWalkAnimations() {
    // Wood is checked first, so a worker holding both materials and gold walks with the wood set.
    if (getResource(nameIdMaterials()) > 0)
        setWalkAnimations(woodWalkAnimations());
    else if (getResource(nameIdGold()) > 0)
        setWalkAnimations(goldWalkAnimations());
    else
        setWalkAnimations(standardWalkAnimations());
}

void GWorkerNode::setSpeed(int32_t speed) {
    // With Minimum 50 and Maximum 200, a request of 300 becomes 200 and 10 becomes 50; if Minimum
    // exceeds Maximum, the result is Maximum.
    if (speed < m_config->MinimumVelocity)
        speed = m_config->MinimumVelocity;
    if (speed > m_config->MaximumVelocity)
        speed = m_config->MaximumVelocity;
    GCharacterNode::setSpeed(speed);
}

void GWorkerNode::setWorkerConfig(GWorkerConfig* config) {
    if (!config)
        return;
    m_config = CRefHandle<GWorkerConfig>::share(config);
    setSpeed(config->Velocity);
}

// A config Velocity of 0 or below reports 1.
int GWorkerNode::getVelocity() const { return std::max(1, m_config->Velocity); }

// A carrier is any node that carries walkers (the stagecoach); another node carries none.
void GWorkerNode::setCarrier(BaseNode* stagecoach) { m_carrier = dynamic_cast<IWalkerCarrier*>(stagecoach); }

bool GWorkerNode::isFarEnough(int64_t elapsedMs, int64_t velocity) const {
    // Negative elapsed time counts as 0 and velocity below 1 counts as 1. For example, 2000 ms at
    // 512 gives 2000*512/1024 = 1000 units, which releases a worker 600 wide because 1000 > 900.
    const int64_t distance = std::max<int64_t>(elapsedMs, 0) * std::max<int64_t>(velocity, 1) / kReleaseDivisor;
    return double(distance) > kReleaseWidths * double(getBounds().x);
}

bool GWorkerNode::update(uint32_t elapsed) {
    walk(elapsed);
    // Only queued workers run the release check; the others just walk.
    if (m_jobState != JobQueued)
        return true;
    // A rider stays hidden at its stagecoach's position until it is released.
    if (m_carrier)
        setPosition(m_carrier->getCarrierPosition());
    setVisible(false);
    bool released = false;
    // With neither a source nor a carrier, the worker is released at once; a source is checked
    // before a carrier.
    if (!m_source && !m_carrier)
        released = true;
    else if (m_source && isFarEnough(m_source->getTimeSinceWorkerLeft(), m_source->getLeaverVelocity()))
        released = true;
    else if (m_carrier && isFarEnough(m_carrier->getTimeSincePassengerLeft(), m_carrier->getLastPassengerSpeed()))
        released = true;
    if (!released)
        return true;
    // The state is chosen by comparing the target with home, so a null target with a null home
    // counts as going home.
    m_jobState = m_target == m_home ? JobToHome : JobToWork;
    if (!m_target) {
        onPathFinished();
        return true;
    }
    setVisible(true);
    const CVector2d arrival = m_target->getArrivalPoint();
    // The path starts at the current position (z dropped) or at the source's arrival point; with
    // neither, the worker arrives without walking.
    if (m_fromCurrentPosition)
        (void)moveTo(CVector2d(getPosition().x, getPosition().y), arrival, false);
    else if (m_source)
        (void)moveTo(m_source->getArrivalPoint(), arrival, false);
    else
        onPathFinished();
    return true;
}

void GWorkerNode::onPathStarted() {
    if (m_source)
        m_source->onWorkerLeft(this);
    if (m_carrier)
        m_carrier->resetSpacing(m_config ? getVelocity() : 0);
}

void GWorkerNode::onPathFinished() { arrive(); }

void GWorkerNode::arrive() {
    // A queued worker that arrives without walking, or one going home, ends idle; one going to
    // work ends working.
    if (m_jobState == JobQueued || m_jobState == JobToHome) {
        m_jobState = JobIdle;
    } else if (m_jobState == JobToWork) {
        if (m_target && m_target->isKindOf(OnRoadLocationTypeId))
            turnToWorkplace(m_target);
        m_jobState = JobWorking;
    }
    if (m_target)
        m_target->onWorkerArrived(this);
    // Cleared so that the next sendTo decides the start point again.
    m_fromCurrentPosition = false;
}

// Maps a sector into the table order left, right, up, down; for example, sector 5 gives 0, which
// is WorkLeft in the standard table.
int32_t GWorkerNode::workTableIndex(int32_t sector) {
    switch (sector) {
    case 2:
    case 3:
        return 2; // up
    case 4:
    case 5:
        return 0; // left
    case 6:
    case 7:
        return 3; // down
    case 0:
    case 1:
    case 8:
        return 1; // right
    default:
        return -1;
    }
}

const CArray<CName>& GWorkerNode::getWorkAnimations(const GBuildingNode* target) const {
    static const CArray<CName> standard = makeTable({"WorkLeft", "WorkRight", "WorkUp", "WorkDown"});
    // A type's WorkerWorkStates may hold fewer than four entries; turnToWorkplace then skips the
    // animation.
    if (target && target->getType())
        return target->getType()->WorkerWorkStates;
    return standard;
}

void GWorkerNode::turnToWorkplace(const GBuildingNode* location) {
    // The direction runs from where the worker stands to the point it should look at.
    const int32_t sector = directionSector(location->getLookPoint() - location->getArrivalPoint());
    const CArray<CName>& table = getWorkAnimations(location);
    const int32_t index = workTableIndex(sector);
    // A short table or a sector outside 0..8 leaves the current animation unchanged.
    if (table.size() < 4 || index < 0)
        return;
    const CName animation = table[uint32_t(index)];
    if (!animation.empty())
        applyStateRecursive(animation, nullptr);
}

void GWorkerNode::faceWorkplace(GBuildingNode* location) {
    if (location)
        turnToWorkplace(location);
}

void GWorkerNode::sendTo(GBuildingNode* target, bool fromCurrentPosition) {
    if (!target)
        return;
    clearPath();
    // Leaves the old target's incoming list before m_target is overwritten.
    if (m_target)
        m_target->removeIncomingWorker(this);
    setSpeed(m_config->Velocity);
    m_fromCurrentPosition = fromCurrentPosition;
    // From its previous target unless it starts where it stands; for example, moving from a mine
    // to a sawmill makes the mine the source.
    m_source = fromCurrentPosition ? nullptr : m_target;
    m_target = target;
    m_jobState = JobQueued;
    (void)target->addIncomingWorker(this);
}

void GWorkerNode::retarget(GBuildingNode* target, bool fromCurrentPosition) {
    if (!target)
        return;
    // Only a queued worker keeps its source; any other is sent again, which makes its old target
    // the new source.
    if (m_jobState != JobQueued) {
        sendTo(target, fromCurrentPosition);
        return;
    }
    if (m_target)
        m_target->removeIncomingWorker(this);
    setSpeed(m_config->Velocity);
    m_fromCurrentPosition = fromCurrentPosition;
    m_target = target;
    (void)target->addIncomingWorker(this);
}

void GWorkerNode::returnHome(bool fromCurrentPosition) {
    // The immediate update(1) runs the release check now, so a worker with no source and no
    // carrier sets off in the same frame.
    sendTo(m_home, fromCurrentPosition);
    (void)update(1);
}
