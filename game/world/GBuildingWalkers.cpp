// The visitors of a building place: the walkers on their way and at work
// there, the trains of a station, and the random resource piles the place
// brings up by the road, with its reachability from the town hall.

#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GGameMessage.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GNumberText.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/IBuildingWalker.h"
#include "game/world/IStationTrain.h"
#include "game/world/IWorldLevel.h"

#include <cstdint>

using namespace building_parts;

namespace {

// Only loads held by GObjectNode walkers can be cleared; any other node passes through unchanged.
void dropLoad(BaseNode* walker) {
    if (auto* object = nodeCast<GObjectNode>(walker))
        object->clearResources();
}

} // namespace

// With no level scene the message is dropped, and the result of sendToLevel is ignored either way.
void GBuildingNode::sendMessage(CEvent* message) {
    IWorldLevel* level = getLevelScene();
    if (level)
        static_cast<void>(sendToLevel(level->getLevelReceiver(), message));
}

// A worker already in the incoming list keeps its slot, so adding it twice returns the same index.
// Removals use eraseSwapLast, so an index returned earlier can later point at another worker.
int GBuildingNode::addIncomingWorker(BaseNode* worker) {
    const int64_t index = m_incomingWorkers.indexOf(worker);
    if (index >= 0)
        return int(index);
    m_incomingWorkers.push_back(worker);
    return int(m_incomingWorkers.size()) - 1;
}

void GBuildingNode::removeIncomingWorker(BaseNode* worker) {
    const int64_t index = m_incomingWorkers.indexOf(worker);
    if (index >= 0)
        m_incomingWorkers.eraseSwapLast(uint32_t(index));
}

// Only a worker that was registered as incoming counts as arriving; any other is ignored. An
// arriving stagecoach hands its passengers over to m_workers and then waits among the stagecoaches
// itself. Guides and all other walkers are kept in their own lists.
void GBuildingNode::onWorkerArrived(BaseNode* worker) {
    const int64_t index = m_incomingWorkers.indexOf(worker);
    if (index < 0)
        return;
    m_incomingWorkers.eraseSwapLast(uint32_t(index));
    worker->setVisible(false);
    if (worker->isKindOf(StagecoachTypeId)) {
        if (IBuildingWalker* coach = buildingWalkerOf(worker)) {
            for (int i = 0; i < coach->getPassengerCount(); ++i)
                m_workers.push_back(coach->getPassenger(i));
            coach->clearPassengers();
        }
        m_stagecoaches.push_back(worker);
    } else if (worker->isKindOf(GuideTypeId)) {
        m_guides.push_back(worker);
    } else {
        m_workers.push_back(worker);
    }
    const CRefHandle<GWorkerArrivedMessage> message(new GWorkerArrivedMessage(this, worker));
    sendMessage(message.get());
}

// The timer restarts at zero and the leaver's velocity is kept, whichever walker left.
void GBuildingNode::onWorkerLeft(BaseNode* worker) {
    m_timeSinceWorkerLeft = 0;
    if (const IBuildingWalker* walker = buildingWalkerOf(worker))
        m_leaverVelocity = walker->getVelocity();
    const CRefHandle<GWorkerLeavedMessage> message(new GWorkerLeavedMessage(this, worker));
    sendMessage(message.get());
}

// fromHere is passed inverted to returnHome, and the carrier link is cut before the walker heads
// off.
void GBuildingNode::sendHome(BaseNode* walker, bool fromHere, bool dropCarried) {
    if (dropCarried)
        dropLoad(walker);
    if (IBuildingWalker* home = buildingWalkerOf(walker)) {
        home->setCarrier(nullptr);
        home->returnHome(!fromHere);
    }
}

// The building may lose its last reference while walkers call back, so it holds one of its own
// until the end.
void GBuildingNode::releaseWorkers(bool dropCarried) {
    // Walkers call back (removeIncomingWorker, onWorkerLeft) as they are
    // sent: the lists are emptied first and the copies sent.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    const CArray<BaseNode*> coaches = std::move(m_stagecoaches);
    const CArray<BaseNode*> incoming = std::move(m_incomingWorkers);
    const CArray<BaseNode*> workers = std::move(m_workers);
    const CArray<BaseNode*> guides = std::move(m_guides);
    // The lists are cleared after the moves so that they are certainly empty before any callback
    // can add to or search them.
    m_stagecoaches.clear();
    m_incomingWorkers.clear();
    m_workers.clear();
    m_guides.clear();

    // Only the first stagecoach takes passengers. Workers board it hidden and with it as their
    // carrier; without a coach each worker walks home from here.
    IBuildingWalker* coach = coaches.empty() ? nullptr : buildingWalkerOf(coaches[0]);
    for (BaseNode* worker : workers) {
        if (!coach) {
            sendHome(worker, true, dropCarried);
            continue;
        }
        if (dropCarried)
            dropLoad(worker);
        coach->addPassenger(worker);
        if (IBuildingWalker* rider = buildingWalkerOf(worker))
            rider->setCarrier(coaches[0]);
        worker->setVisible(false);
    }
    // Every stagecoach is sent home, including extra ones that took no passengers.
    for (BaseNode* stagecoach : coaches) {
        if (IBuildingWalker* walker = buildingWalkerOf(stagecoach))
            walker->returnHome(false);
    }
    // A guide goes home with or without a stagecoach here.
    for (BaseNode* guide : guides)
        sendHome(guide, true, dropCarried);
    // Walkers still on their way have not arrived, so they go with fromHere false, which
    // returnHome receives as true.
    for (BaseNode* walker : incoming)
        sendHome(walker, false, dropCarried);
}

void GBuildingNode::releaseWorkersWithResources(const GResourceMap& resources) {
    // releaseWorkers (true), with the loads dropped before the output is
    // handed over. The output is income: the walkers that take it home lose
    // the materials flag their dispatch gave them, the stagecoach that
    // carries it too.
    for (BaseNode* worker : m_workers) {
        dropLoad(worker);
        if (IBuildingWalker* walker = buildingWalkerOf(worker))
            walker->setCarriesMaterials(false);
    }
    for (BaseNode* walker : m_guides)
        dropLoad(walker);
    for (BaseNode* walker : m_incomingWorkers)
        dropLoad(walker);
    // The output goes to the first stagecoach, otherwise to the first worker. With only guides and
    // no stagecoach, or with no workers and no guides, nobody carries it.
    BaseNode* bearer = nullptr;
    if (!m_workers.empty() || !m_guides.empty())
        bearer = !m_stagecoaches.empty() ? m_stagecoaches[0] : (m_workers.empty() ? nullptr : m_workers[0]);
    if (auto* object = nodeCast<GObjectNode>(bearer))
        object->addResources(resources);
    if (IBuildingWalker* walker = buildingWalkerOf(bearer))
        walker->setCarriesMaterials(false);
    // The loads are already dropped, so nothing more is cleared during the release.
    releaseWorkers(false);
}

void GBuildingNode::onTrainAssigned(BaseNode* train) { m_assignedTrains.push_back(train); }

// A train that was never assigned is still counted as standing here. Each arrival sends the
// message and plays the arrival cue once.
void GBuildingNode::onTrainArrived(BaseNode* train) {
    const int64_t index = m_assignedTrains.indexOf(train);
    if (index >= 0)
        m_assignedTrains.eraseSwapLast(uint32_t(index));
    m_trains.push_back(train);
    m_noTrainYet = false;
    const CRefHandle<GTrainArrivedMessage> message(new GTrainArrivedMessage(this, train));
    sendMessage(message.get());
    static const CName arrival("TradePostArrival");
    if (CSoundCueManager* cues = findSoundCueManager())
        static_cast<void>(cues->play(arrival, false, 0));
}

void GBuildingNode::sendTrainsAway() {
    // A leaving train calls onTrainLeft, which changes the standing list.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // The standing list is copied rather than moved, because onTrainLeft erases each leaving train
    // from m_trains itself. The assigned list is moved out and cleared.
    const CArray<BaseNode*> standing = m_trains;
    const CArray<BaseNode*> assigned = std::move(m_assignedTrains);
    m_assignedTrains.clear();
    for (const CArray<BaseNode*>* trains : {&standing, &assigned}) {
        for (BaseNode* train : *trains) {
            // The station keeps its trains as nodes; a train answers for leaving through its own view.
            if (auto* leaving = dynamic_cast<IStationTrain*>(train))
                leaving->leave();
        }
    }
}

// The next interval is drawn only when a type is set, and the countdown restarts from it. The side
// is true when the draw gives 0, or when there is no generator.
void GBuildingNode::onTrainLeft(BaseNode* train) {
    if (m_type) {
        m_trainInterval = drawInRange(m_type->TrainArrivalTimeRange);
        m_trainCountdown = m_trainInterval;
    }
    CRandom* random = randomGenerator();
    m_trainSide = random ? random->nextInRange(0, 1) == 0 : true;
    const int64_t key = m_trains.indexOf(train);
    if (key >= 0)
        m_trains.eraseSwapLast(uint32_t(key));
    // key is the train's index before it is erased, or -1 when it was not standing; the message
    // carries that value.
    const CRefHandle<GTrainLeavedMessage> message(new GTrainLeavedMessage(this, train, int(key)));
    sendMessage(message.get());
}

// A zero vector means no point has been chosen, so the first configured point is used, or zero
// when there is none.
CVector2d GBuildingNode::getArrivalPoint() const {
    if (m_chosenArrivalPoint.x != 0.0f || m_chosenArrivalPoint.y != 0.0f)
        return m_chosenArrivalPoint;
    return m_arrivalPoints.empty() ? CVector2d() : m_arrivalPoints[0];
}

// Returns null when there is no factory, the node is not a GBuildingNode, or there is no parent.
// Otherwise the node is added under parent before the local handle goes.
GBuildingNode* GBuildingNode::createRandomResourceNode(BaseNode* parent) {
    static const CStringW className(u"GOnRoadLocationNode");
    CNodeFactory* factory = CEngineManagers::instance().getNodeFactory();
    const CRefHandle<BaseNode> node = factory ? factory->createNode(className, CObjectName()) : CRefHandle<BaseNode>();
    auto* location = nodeCast<GBuildingNode>(node.get());
    if (!location || !parent)
        return nullptr;
    parent->addChild(location);
    return location;
}

void GBuildingNode::spawnRandomResource(const GRandomResourceConfig& record, bool animated) {
    IWorldLevel* level = getLevelScene();
    BaseNode* parent = level ? level->getOnRoadLocationsNode() : nullptr;
    if (!parent)
        return;
    GBuildingNode* location = createRandomResourceNode(parent);
    if (!location)
        return;
    // The new location is held for the rest of the setup.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(location);
    location->setLevelScene(level);
    if (const ObjectsConfiguration* objects = getObjectsConfiguration())
        location->setType(objects->findBuilding(record.Template), false, false);
    location->setTemplateName(record.Template);
    // A resource is added only when its range allows more than zero; for example MaterialsRange
    // 0..0 adds no materials.
    const struct {
        const GIntRange& range;
        CName resource;
    } amounts[] = {{record.MaterialsRange, nameIdMaterials()},
                   {record.GoldRange, nameIdGold()},
                   {record.MoneyRange, nameIdMoney()}};
    for (const auto& amount : amounts) {
        if (amount.range.max > 0)
            location->addResource(amount.resource, drawInRange(amount.range));
    }
    attachRandomResource(location, animated);
}

void GBuildingNode::attachRandomResource(GBuildingNode* location, bool animated) {
    if (!location)
        return;
    // The location sits at the appear point, so the child's position is the arrival point relative
    // to it. With appear (10,0,5) and arrival (12,0,5), the child sits at (2,0,0).
    auto* arrival = new BaseNode(CObjectName(), location, nullptr);
    arrival->setName(arrivalPositionName());
    arrival->setPosition(CVector3d(m_resourceWorkerArrivalPoint.x - m_resourceAppearPoint.x,
                                   m_resourceWorkerArrivalPoint.y - m_resourceAppearPoint.y,
                                   m_resourceWorkerArrivalPoint.z - m_resourceAppearPoint.z));
    // The node was created with the location as its parent, so the local reference is released
    // here.
    arrival->release();
    location->setPosition(m_resourceAppearPoint);
    BaseNode* manager = location->getSceneManager<BaseNode>();
    // The attach event names the location's own scene manager when it has one, otherwise this
    // building's.
    const CRefHandle<CEventManagerAttached> attached(
        new CEventManagerAttached(nodeCast<SceneManager>(manager ? manager : getSceneManager<BaseNode>())));
    static_cast<void>(location->handleEvent(attached.get()));
    // Spawning restarts the appearance timer, so the next draw counts from this pile.
    m_randomResourceTimer = 0;
    m_randomResources.push_back(CRefHandle<GBuildingNode>::share(location));
    location->setName(randomResourceName());
    const CName pileType = location->getType() ? location->getType()->Name : CName();
    const CRefHandle<GRandomResourceAppearedMessage> message(new GRandomResourceAppearedMessage(this, pileType));
    sendMessage(message.get());
    if (animated)
        location->startAppear();
    else
        location->showNormal();
}

// Piles are hidden and moved to the done list rather than deleted at once; updateRandomResources
// takes them off their parent later.
void GBuildingNode::removeRandomResources() {
    const CArray<CRefHandle<GBuildingNode>> alive = std::move(m_randomResources);
    m_randomResources.clear();
    for (const CRefHandle<GBuildingNode>& location : alive) {
        location->releaseWorkers(false);
        location->setVisible(false);
        m_randomResourcesDone.push_back(location);
    }
}

bool GBuildingNode::canSpawnRandomResource() const {
    return m_reachable && hasRequiredServices() && isOperating() && m_randomResources.empty();
}

void GBuildingNode::startAppear() { applyState(this, appearState()); }

void GBuildingNode::showNormal() { applyState(this, normalState()); }

// The place is marked unreachable first, so every early return leaves it unreachable with the
// marker shown. Its piles are updated only when the checks pass.
void GBuildingNode::updateReachability() {
    m_reachable = false;
    if (m_unreachableMarker)
        m_unreachableMarker->setVisible(true);
    IWorldLevel* level = getLevelScene();
    const GBuildingNode* townHall = level ? level->getTownHall() : nullptr;
    if (!isVisible() || !isEnabled() || !townHall)
        return;
    for (const CRefHandle<GBuildingNode>& location : m_randomResources)
        location->updateReachability();
    const CVector2d from = townHall->getArrivalPoint();
    int best = -1;
    // Zero or negative lengths are treated as no path, and the shortest positive length wins.
    // Lengths 0, 30 and 20 pick the third point. If none is reachable, the previously chosen point
    // stays.
    for (const CVector2d& point : m_arrivalPoints) {
        const int length = level->pathLength(from.x, from.y, point.x, point.y);
        if (length > 0 && (best < 0 || length < best)) {
            best = length;
            m_chosenArrivalPoint = point;
        }
    }
    m_reachable = best > 0;
    if (m_unreachableMarker)
        m_unreachableMarker->setVisible(!m_reachable);
}

void GBuildingNode::updateRandomResources(int elapsed) {
    const GLevelModifierValues* values = getLevelScene() ? getLevelScene()->getModifierValues() : nullptr;
    // Time is scaled by the level's appearance multiplier, for example 2 × 100 ms gives a step of
    // 200. A missing or non-positive scaled step falls back to the raw elapsed time.
    int step = values && getLevelConfiguration() ? wholeNumber(values->RandomResourceAppearTimeM * float(elapsed)) : 0;
    if (step <= 0)
        step = elapsed;
    m_randomResourceTimer = addAmounts(m_randomResourceTimer, step);

    const GRandomResourceConfig& record = m_type->RandomResource;
    // The first time the timer passes an interval below 1, only the interval is drawn. Later
    // passes spawn, if allowed, every time the timer exceeds that same interval. The timer resets
    // in both cases.
    if (record.TimeRange.max > 0 && m_taskKind == TaskNone && m_randomResourceTimer > m_randomResourceInterval) {
        if (m_randomResourceInterval < 1)
            m_randomResourceInterval = drawInRange(record.TimeRange);
        else if (canSpawnRandomResource())
            spawnRandomResource(record, true);
        m_randomResourceTimer = 0;
    }

    // The index advances only when nothing is erased, so the element shifted into slot i is
    // checked next.
    for (uint32_t i = 0; i < m_randomResources.size();) {
        if (m_randomResources[i]->getWorkState() == WorkDone) {
            m_randomResourcesDone.push_back(m_randomResources[i]);
            m_randomResources.erase(i);
        } else {
            ++i;
        }
    }
    for (uint32_t i = 0; i < m_randomResourcesDone.size();) {
        // The handle is copied so the pile stays alive while it is removed from its parent.
        const CRefHandle<GBuildingNode> location = m_randomResourcesDone[i];
        if (location->getTimeSinceWorkerLeft() <= RandomResourceKeepMs) {
            ++i;
            continue;
        }
        m_randomResourcesDone.erase(i);
        if (BaseNode* parent = location->getParent())
            static_cast<void>(parent->removeChild(location.get()));
    }
}
