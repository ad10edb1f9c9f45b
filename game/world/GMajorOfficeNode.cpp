/*
 * Runs the town hall: it keeps the level's workers, stagecoaches and guides, trains workers on
 * order, takes in the loads walkers bring home and sends workers out with resources. An order set
 * by setWorkerOrder counts down in update. When it runs out, workers are cloned from the template
 * collection into the level's walker layer and a trained message goes to the level. Arriving loads
 * queue income popups. showPopup marks the head popup, update applies its state, and that state's
 * completion in onAllChildrenFinished drops it and shows the next. dispatchWorkers sends empty
 * homebound workers nearer the target than the hall first, then present workers (in a stagecoach
 * when enough go), then the other homebound ones.
 */
#include "game/world/GMajorOfficeNode.h"

#include "engine/core/CEngine.h"
#include "engine/core/CInternedName.h"
#include "engine/core/CLog.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/config/GGameMessage.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GNumberText.h"
#include "game/config/GWorkerConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GEllipseProgressBarNode.h"
#include "game/nodes/GParticlesMovableNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/GWorkerNode.h"
#include "game/world/GWorkerSpacing.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>
#include <cmath>
#include <utility>

using building_parts::moneyBurstName;

namespace {

CName workerTemplate() { return internedName<"Worker1">(); }
CName stagecoachTemplate() { return internedName<"Dilizhans1">(); }
CName guideTemplate() { return internedName<"Gertruda1">(); }
CName officeTextName() { return internedName<"Text">(); }
CName workersAmountName() { return internedName<"WorkersAmount">(); }
CName workersAnimationName() { return internedName<"WorkersAmountAnimation">(); }
CName clockTowerName() { return internedName<"ClockTower">(); }
CName workersProgressName() { return internedName<"WorkersProgress">(); }
CName officeIncomeControlName() { return internedName<"ObjectsIncomeControl">(); }
CName questControllerName() { return internedName<"QuestParticleController">(); }
CName progressDisappearState() { return internedName<"WorkersProgressDisappear">(); }
CName officeObjectIncomeState() { return internedName<"ObjectIncome">(); }
CName questIncomeState() { return internedName<"QuestIncome">(); }
CName questAppearState() { return internedName<"QuestAppearParticles">(); }
CName questArrivalState() { return internedName<"Disappear1">(); }
CName questTargetState() { return internedName<"OpenClosed">(); }
CName workersTrainedCue() { return internedName<"WorkersTrained">(); }
CName goToMajorCue() { return internedName<"GoToMajor">(); }

// The container `name` (`depth` levels deep) among the node's children, then
// the template root's (the node's again without one).
BaseNode* findContainer(const BaseNode* node, const BaseNode* root, CName name, int depth) {
    // The node's own children are searched first. The template root is searched only when nothing
    // is found there.
    BaseNode* found = node->findChild(name, depth);
    return found ? found : (root ? root : node)->findChild(name, depth);
}

// The direct child `name` of `container` when it is a T.
template <class T> T* childOf(const BaseNode* container, CName name) {
    return container ? nodeCast<T>(container->findChild(name, 1)) : nullptr;
}

void playCue(CName cue) {
    if (CSoundCueManager* cues = findSoundCueManager())
        static_cast<void>(cues->play(cue, false, 0));
}

// Moves `amount` of `resource` from `from` to `to`.
void moveResource(GObjectNode* from, GObjectNode* to, CName resource, int amount) {
    // No check is made that `from` holds `amount`. Callers check it first.
    from->addResource(resource, -amount);
    to->addResource(resource, amount);
}

// A worker that is neither a stagecoach nor the guide.
bool isPlainWorker(IBuildingWalker* walker) {
    // Both null walkers and walkers without a store count as not plain.
    const GObjectNode* node = walker ? walker->getStore() : nullptr;
    return node && !node->isKindOf(GameTypeIds::StagecoachNode) && !node->isKindOf(GameTypeIds::GuideNode);
}

// The walker `node` when it is a worker of kind `typeId`.
IBuildingWalker* walkerOfKind(BaseNode* node, int32_t typeId) {
    return node && node->isKindOf(typeId) ? buildingWalkerOf(node) : nullptr;
}

} // namespace

GMajorOfficeNode::GMajorOfficeNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBuildingNode(contentName, parent, sceneManager), m_spacing(new GWorkerSpacing) {
    // The town hall is set to never break.
    setMayBreak(false);
}

GMajorOfficeNode::~GMajorOfficeNode() = default;

BaseNode* GMajorOfficeNode::create(const CObjectName& name) { return new GMajorOfficeNode(name, nullptr, nullptr); }

const CStringW& GMajorOfficeNode::getTypeName() const {
    static const CStringW name(u"GMajorOfficeNode");
    return name;
}

const CStringW& GMajorOfficeNode::getClassName() const { return GMajorOfficeNode::getTypeName(); }

BaseNode* GMajorOfficeNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GMajorOfficeNode>(parent, sceneManager);
}

void GMajorOfficeNode::onDescendantRemoved(BaseNode* node) {
    GBuildingNode::onDescendantRemoved(node);
    // A cached part counts as gone when it is the removed node itself or lies anywhere under it.
    // The pointer is then cleared, so no later call reaches a freed node.
    const auto gone = [node](const BaseNode* part) { return part && (part == node || node->isAncestorOf(part)); };
    if (gone(m_workersAmountText))
        m_workersAmountText = nullptr;
    if (gone(m_workersProgress))
        m_workersProgress = nullptr;
    if (gone(m_workersAnimationText))
        m_workersAnimationText = nullptr;
    if (gone(m_incomeText))
        m_incomeText = nullptr;
    if (gone(m_questController))
        m_questController = nullptr;
}

// ---------------------------------------------------------------------------
// Children and states

void GMajorOfficeNode::applyTemplate() {
    // The cached parts are cleared before the early return, so a node without a scene manager
    // holds no stale pointers.
    m_workersAmountText = nullptr;
    m_workersProgress = nullptr;
    m_workersAnimationText = nullptr;
    m_incomeText = nullptr;
    m_questController = nullptr;
    if (!getSceneManager<BaseNode>())
        return;
    // This holds a reference to the node through the base template work and the child removal
    // below.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    GBuildingNode::applyTemplate();
    const BaseNode* root = getTemplateRoot();
    // Each part is looked up as a named container at a fixed depth, whose direct child holds the
    // text or progress bar. When a lookup fails, that member stays null and every use of it is
    // skipped.
    m_workersAmountText = childOf<TextNode>(findContainer(this, root, workersAmountName(), 1), officeTextName());
    m_workersAnimationText = childOf<TextNode>(findContainer(this, root, workersAnimationName(), 3), officeTextName());
    m_workersProgress =
        childOf<GEllipseProgressBarNode>(findContainer(this, root, clockTowerName(), 3), workersProgressName());
    m_incomeText = childOf<TextNode>(findContainer(this, root, officeIncomeControlName(), 2), officeTextName());
    // The town hall has no money burst.
    if (BaseNode* burst = findContainer(this, root, moneyBurstName(), 1)) {
        if (BaseNode* parent = burst->getParent())
            static_cast<void>(parent->removeChild(burst));
    }
    m_questController = findContainer(this, root, questControllerName(), 2);
    updateWorkersText();
}

void GMajorOfficeNode::updateReachability() {
    // The town hall is always reachable. The first of its arrival points, if any, is the one
    // walkers head for.
    setReachable(true);
    if (!getArrivalPoints().empty())
        setChosenArrivalPoint(getArrivalPoints()[0]);
}

void GMajorOfficeNode::updateWorkersText() {
    // While a delivery's text hold runs, the count is not rewritten. The progress-disappear
    // completion sets the hold to -1 and writes it.
    if (m_textHoldCountdown > 0 || !m_workersAmountText)
        return;
    // The text is the workers at home over all workers. For example, 3 present of 10 reads "3/10".
    // It uses the base count, so homebound workers are not counted as present.
    const CStringW text = plainNumber(GBuildingNode::getWorkersCount()) + u"/" + plainNumber(int(m_allWorkers.size()));
    if (m_workersAnimationText)
        m_workersAnimationText->setText(text);
    m_workersAmountText->setText(text);
}

bool GMajorOfficeNode::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    if (GBuildingNode::onAllChildrenFinished(event))
        return true;
    const CName state = event->getStateId();
    // The delivery text hold ends when the progress bar's disappear state finishes, not when the
    // countdown reaches zero.
    if (state == progressDisappearState()) {
        m_textHoldCountdown = -1;
        updateWorkersText();
        return true;
    }
    if (state != officeObjectIncomeState() && state != questIncomeState())
        return false;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // The finished income state belongs to the head popup, which is dropped once it has been
    // shown.
    if (!m_popups.empty() && m_popups[0].shown)
        m_popups.erase(0);
    if (state == questIncomeState())
        startQuestParticles();
    // The next popup is shown only if it has not been shown yet and an income text exists. This
    // chains the queue one popup per completed state.
    if (!m_popups.empty() && m_incomeText && !m_popups[0].shown) {
        m_questItemOnShow = m_popups[0].questItem;
        showPopup(m_popups[0]);
    }
    return true;
}

void GMajorOfficeNode::showPopup(IncomePopup& popup) {
    applyStateRecursive(popup.resource, nullptr);
    // Quest items keep the text as it is. Only standard resources show their amount.
    if (!popup.questItem && m_incomeText)
        m_incomeText->setText(groupedNumber(popup.amount));
    popup.shown = true;
    // The flag makes the next update apply the income state and play the cue.
    m_popupOnShow = true;
}

// ---------------------------------------------------------------------------
// Income popups and quest particles

void GMajorOfficeNode::queueIncomePopup(const GResourceMap& resources) {
    const bool wasEmpty = m_popups.empty();
    for (const auto& entry : resources) {
        // A resource that is not standard always gets a popup of its own, marked as a quest item,
        // whatever its value.
        if (!isStandardResource(entry.key)) {
            m_popups.push_back({entry.key, entry.value, false, true});
            continue;
        }
        // Standard resources below 1 are skipped. Otherwise the amount is added into an earlier
        // popup of the same resource that is not yet shown. For example, 5 gold queued behind a
        // shown popup and then 3 more gold make one popup of 8.
        if (entry.value < 1)
            continue;
        IncomePopup* queued = nullptr;
        for (IncomePopup& popup : m_popups) {
            if (popup.resource == entry.key && !popup.shown && !popup.questItem) {
                queued = &popup;
                break;
            }
        }
        if (queued)
            queued->amount = addAmounts(queued->amount, entry.value);
        else
            m_popups.push_back({entry.key, entry.value, false, false});
    }
    // The first popup starts at once only if the queue was empty before this call. Otherwise it
    // waits for the running state's completion.
    if (!m_popups.empty() && m_incomeText && wasEmpty && !m_popups[0].shown) {
        showPopup(m_popups[0]);
        m_questItemOnShow = m_popups[0].questItem;
    }
}

void GMajorOfficeNode::startQuestParticles() {
    if (!m_questController)
        return;
    BaseNode* manager = getSceneManager<BaseNode>();
    // The mover is built under the town hall and flies a clone of the quest controller, which is
    // kept out of saved data, to `m_questTarget`. The speed is the global VelocityParticles, or
    // 300 without a config.
    auto* mover = new GParticlesMovableNode(CObjectName(), this, manager);
    BaseNode* copy = m_questController->clone(m_questController->getParent(), manager);
    if (copy)
        copy->setNotSerialised(true);
    IWorldLevel* level = getLevelScene();
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    const int velocity = global ? global->VelocityParticles : 300;
    if (!mover->start(copy, m_questTarget.get(), velocity, questAppearState(), questArrivalState(),
                      questTargetState())) {
        // Nothing to fly to: neither the mover nor the copy stays behind.
        if (copy && copy->getParent())
            static_cast<void>(copy->getParent()->removeChild(copy));
        static_cast<void>(removeChild(mover));
    }
    // The local reference to the mover is released here, whether start succeeded or not.
    mover->release();
}

// ---------------------------------------------------------------------------
// Update

void GMajorOfficeNode::sendToLevelScene(CEvent* message) {
    if (IWorldLevel* level = getLevelScene())
        static_cast<void>(sendToLevel(level->getLevelReceiver(), message));
}

void GMajorOfficeNode::setWorkerOrder(int count, int deliveryTime) {
    m_orderTotalTime = deliveryTime;
    m_orderTimeLeft = deliveryTime;
    m_orderedWorkers = count;
    if (m_workersProgress) {
        m_workersProgress->setMinValue(0.0f);
        m_workersProgress->setMaxValue(float(deliveryTime));
        m_workersProgress->setValue(0.0f);
    }
}

bool GMajorOfficeNode::update(uint32_t elapsed) {
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    static_cast<void>(GBuildingNode::update(elapsed));
    m_spacing->update(elapsed);
    // Elapsed time is capped at 1,000,000 per frame so that the int countdowns cannot overflow.
    const int dt = elapsed > 1000000u ? 1000000 : int(elapsed);
    if (m_textHoldCountdown > 0)
        m_textHoldCountdown -= dt;

    bool delivered = false;
    if (m_orderTimeLeft >= 0) {
        IWorldLevel* level = getLevelScene();
        const GLevelModifierValues* values = level ? level->getModifierValues() : nullptr;
        // The level's WorkerDeliveryTimeM scales the step. For example, dt 16 with 0.5 counts 8. A
        // step that truncates to zero or below counts the full dt instead, so a tiny multiplier
        // does not stop the order.
        int step = values ? int(std::trunc(float(dt) * values->WorkerDeliveryTimeM)) : dt;
        if (step <= 0)
            step = dt;
        m_orderTimeLeft -= step;
        if (m_workersProgress)
            m_workersProgress->setValue(float(m_orderTotalTime - m_orderTimeLeft));
        // The order ends on the first frame that passes zero. The time left is then set to -1, so
        // the `>= 0` test skips it until a new order.
        if (m_orderTimeLeft < 0) {
            m_textHoldCountdown = DeliveryTextHold;
            applyStateRecursive(progressDisappearState(), nullptr);
            playCue(workersTrainedCue());
            m_orderTimeLeft = -1;
            // The number of workers cloned may be lower than ordered, because admitWorkers caps it
            // at MaxWorkers. The trained message still carries the ordered count.
            spawnWorkers(m_orderedWorkers);
            const CRefHandle<GWorkersTrainedMessage> message(new GWorkersTrainedMessage(m_orderedWorkers));
            sendToLevelScene(message.get());
            delivered = true;
        }
    }

    if (m_popupOnShow) {
        if (m_questItemOnShow) {
            m_questItemOnShow = false;
            applyStateRecursive(questIncomeState(), nullptr);
        } else {
            applyStateRecursive(officeObjectIncomeState(), nullptr);
        }
        // The GoToMajor cue is played for every popup except a money burst at the head of the
        // queue.
        if (m_popups.empty() || m_popups[0].resource != nameIdBurstMoney())
            playCue(goToMajorCue());
        m_popupOnShow = false;
    }

    // The stats-changed message is posted last, after spawning and popup handling in the same
    // frame.
    if (delivered) {
        const CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
        postDeferredToParent(message.get(), CEventReceiver::HandleThenParent);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Characters

template <class T> void GMajorOfficeNode::spawn(CName templateName, int count, CArray<CRefHandle<T>>& all) {
    SceneManager* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(templateName) : nullptr;
    IWorldLevel* level = getLevelScene();
    BaseNode* layer = level ? level->getWalkerLayer() : nullptr;
    // Nothing is spawned without a template of kind T and a walker layer. A clone that comes out
    // as another type is taken back out of the layer.
    if (!source || !source->isKindOf(T::TypeId) || !layer)
        return;
    ObjectsConfiguration* objects = level->getObjectsConfiguration();
    GWorkerConfig* config = objects ? objects->findWorker(templateName) : nullptr;
    for (int i = 0; i < count; ++i) {
        BaseNode* made = source->clone(layer, manager);
        T* walker = nodeCast<T>(made);
        if (!walker) {
            if (made && made->getParent())
                static_cast<void>(made->getParent()->removeChild(made));
            continue;
        }
        if (config)
            walker->setWorkerConfig(config);
        walker->setCanBeHit(false);
        walker->setLevelScene(level);
        // Each walker is held by a reference in `all` and joins the spacing. It is then sent home,
        // which puts it at the town hall.
        all.push_back(CRefHandle<T>::share(walker));
        joinSpacing(walker);
        walker->returnHome(false);
    }
}

void GMajorOfficeNode::spawnWorkers(int count) {
    spawn<GWorkerNode>(workerTemplate(), admitWorkers(count), m_allWorkers);
}

int GMajorOfficeNode::admitWorkers(int count) {
    // For example, with 4 places left, an order of 6 gives 4. The warning is logged only the first
    // time the cap is reached.
    const int room = std::max(MaxWorkers - int(m_allWorkers.size()), 0);
    if (count <= room)
        return count;
    if (!m_workerCapTold)
        CLog::instance()->log(CString("Workers of the level too many, limited to ") + MaxWorkers, CLog::Warning);
    m_workerCapTold = true;
    return room;
}

void GMajorOfficeNode::spawnStagecoaches(int count) {
    spawn<GDilizhansNode>(stagecoachTemplate(), count, m_allStagecoaches);
}

void GMajorOfficeNode::spawnGuides(int count) { spawn<GGertrudaNode>(guideTemplate(), count, m_allGuides); }

void GMajorOfficeNode::joinSpacing(GWorkerNode* walker) { m_spacing->addWorker(walker); }

void GMajorOfficeNode::addWorker(GWorkerNode* worker) {
    if (!worker)
        return;
    // The worker is held by a reference and joins the spacing, but is not sent home.
    m_allWorkers.push_back(CRefHandle<GWorkerNode>::share(worker));
    joinSpacing(worker);
}

void GMajorOfficeNode::adoptWorker(BaseNode* worker) { addWorker(nodeCast<GWorkerNode>(worker)); }

bool GMajorOfficeNode::affords(const GResourceMap& cost, int workers) const {
    return hasResources(cost) && getWorkersCount() >= workers;
}

// Asks whether clearRefusal finds no reason for the town hall to refuse clearing `location`.
bool GMajorOfficeNode::wouldClear(const GBuildingNode* location) const {
    return clearRefusal(*this, location) == GRefusal::None;
}

int GMajorOfficeNode::getReturningWorkersCount() const {
    int count = 0;
    // Empty plain workers on their way back count toward the workers at home.
    for (BaseNode* walker : getIncomingWorkers()) {
        IBuildingWalker* worker = buildingWalkerOf(walker);
        if (isPlainWorker(worker) && worker->getStore()->isEmpty())
            ++count;
    }
    return count;
}

int GMajorOfficeNode::getWorkersCount() const { return GBuildingNode::getWorkersCount() + getReturningWorkersCount(); }

void GMajorOfficeNode::takeLoad(IBuildingWalker* walker) {
    GObjectNode* store = walker->getStore();
    // A load carried back from a called-off job is added to the stock without a popup. Only
    // gathered loads show as income.
    if (!walker->carriesMaterials())
        queueIncomePopup(store->getResources());
    GResourceMap load;
    // The walker's store is emptied into the town hall.
    store->takeResources(load);
    addResources(load);
}

void GMajorOfficeNode::onWorkerArrived(BaseNode* walker) {
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // A stagecoach brings its passengers' loads and its own.
    if (IBuildingWalker* arrived = buildingWalkerOf(walker)) {
        // The passengers' loads are taken before the stagecoach's own, then the base class handles
        // the arrival.
        for (int i = 0; i < arrived->getPassengerCount(); ++i) {
            if (IBuildingWalker* passenger = buildingWalkerOf(arrived->getPassenger(i)))
                takeLoad(passenger);
        }
        takeLoad(arrived);
    }
    GBuildingNode::onWorkerArrived(walker);
    if (IWorldLevel* level = getLevelScene())
        level->recalculate();
    updateWorkersText();
}

void GMajorOfficeNode::onWorkerLeft(BaseNode* walker) {
    GBuildingNode::onWorkerLeft(walker);
    if (IWorldLevel* level = getLevelScene())
        level->recalculate();
    updateWorkersText();
}

// ---------------------------------------------------------------------------
// Dispatch

void GMajorOfficeNode::load(IBuildingWalker* walker, const GResourceMap& share, GResourceMap& remainder) {
    GObjectNode* store = walker->getStore();
    // Each walker gets its equal share. The whole remainder goes to the first walker loaded and is
    // then cleared, so later walkers get the share alone. For example, 10 wood for 3 workers gives
    // 4, 3 and 3.
    for (const auto& entry : share)
        moveResource(this, store, entry.key, entry.value);
    for (const auto& entry : remainder)
        moveResource(this, store, entry.key, entry.value);
    remainder.clear();
}

void GMajorOfficeNode::sortByDistance(CArray<Candidate>& candidates) {
    // A heapsort: equal distances come out in the order it gives them.
    const auto siftDown = [&candidates](uint32_t root, uint32_t end) {
        // The heap is a max-heap on distance, so repeatedly swapping its root to the end leaves
        // the array in ascending distance order.
        for (uint32_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
            if (child + 1 < end && candidates[child + 1].distance > candidates[child].distance)
                ++child;
            if (!(candidates[root].distance < candidates[child].distance))
                return;
            std::swap(candidates[root], candidates[child]);
            root = child;
        }
    };
    const uint32_t count = candidates.size();
    if (count < 2)
        return;
    // The first parent used is (count - 2) / 2, the last node with a child. For example, with
    // count 5 it is node 1, whose children are nodes 3 and 4.
    for (uint32_t parent = (count - 2) / 2 + 1; parent-- > 0;)
        siftDown(parent, count);
    for (uint32_t end = count - 1; end > 0; --end) {
        std::swap(candidates[0], candidates[end]);
        siftDown(0, end);
    }
}

bool GMajorOfficeNode::dispatchWorkers(GBuildingNode* target, const GResourceMap& resources, uint32_t count) {
    // The request is refused with no change when the workers at home (homebound ones included) are
    // too few or the target is unreachable. It is also refused when any resource is missing or
    // short.
    if (!target || count == 0 || uint32_t(getWorkersCount()) < count || !target->isReachable())
        return false;
    GResourceMap share;
    GResourceMap remainder;
    for (const auto& entry : resources) {
        if (!getResources().contains(entry.key) || getResource(entry.key) < entry.value)
            return false;
        // The integer split per worker, with the rest kept as the remainder. For example, 10 over
        // 3 gives share 3 and remainder 1.
        const int each = entry.value / int(count);
        share.insert(entry.key, each);
        remainder.insert(entry.key, entry.value - int(count) * each);
    }
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);

    CArray<Candidate> candidates;
    CArray<BaseNode*>& incoming = incomingWorkers();
    // Empty plain workers heading home are taken out of the incoming list as candidates. Each
    // starts at FarDistance until a path length replaces it.
    for (uint32_t i = 0; i < incoming.size();) {
        IBuildingWalker* worker = buildingWalkerOf(incoming[i]);
        if (isPlainWorker(worker) && worker->getStore()->isEmpty()) {
            candidates.push_back({worker, FarDistance});
            incoming.erase(i);
        } else {
            ++i;
        }
    }

    IWorldLevel* level = getLevelScene();
    const CVector2d to = target->getArrivalPoint();
    uint32_t wanted = count;
    const auto sendCandidate = [&] {
        IBuildingWalker* walker = candidates[0].walker;
        candidates.erase(0);
        load(walker, share, remainder);
        walker->setCarriesMaterials(true);
        walker->retarget(target, true);
        --wanted;
    };
    if (!candidates.empty()) {
        const CVector2d from = getArrivalPoint();
        // The town hall's own path length to the target sets the limit. A homebound worker is sent
        // first only if it is no farther than that. Without a path, the limit is FarDistance.
        int townHall = level ? level->pathLength(from.x, from.y, to.x, to.y) : -1;
        if (townHall <= 0)
            townHall = FarDistance;
        for (Candidate& candidate : candidates) {
            const CVector3d& at = candidate.walker->getStore()->getPosition();
            const int length = level ? level->pathLength(at.x, at.y, to.x, to.y) : -1;
            if (length > 0)
                candidate.distance = length;
        }
        sortByDistance(candidates);
        while (wanted > 0 && !candidates.empty() && candidates[0].distance <= townHall)
            sendCandidate();
    }

    CArray<BaseNode*>& present = workersPresent();
    CArray<BaseNode*>& stagecoaches = stagecoachesPresent();
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    // A stagecoach is used only when at least the global MinimumWorkersInDilizhans (5 without a
    // config) are still wanted and workers are present to ride it.
    const uint32_t groupSize =
        uint32_t(global && global->MinimumWorkersInDilizhans > 0 ? global->MinimumWorkersInDilizhans : 5);
    IBuildingWalker* stagecoach = nullptr;
    if (wanted >= groupSize && !stagecoaches.empty() && !present.empty()) {
        stagecoach = walkerOfKind(stagecoaches[stagecoaches.size() - 1], GameTypeIds::StagecoachNode);
        // The stagecoach is removed from the present list only when the last entry really is one.
        if (stagecoach)
            stagecoaches.pop_back();
    }
    while (!present.empty() && wanted > 0) {
        IBuildingWalker* worker = buildingWalkerOf(present[present.size() - 1]);
        present.pop_back();
        if (!worker)
            continue;
        load(worker, share, remainder);
        // A rider too: if the job is called off it brings its share back in
        // the stagecoach, and that is no income.
        worker->setCarriesMaterials(true);
        // With a stagecoach, every worker sent from the town hall rides it. Otherwise each worker
        // walks to the target on its own.
        if (stagecoach) {
            stagecoach->addPassenger(worker->getStore());
            worker->setCarrier(stagecoach->getStore());
        } else {
            worker->sendTo(target, false);
        }
        --wanted;
    }
    if (stagecoach) {
        // A stagecoach that got no riders goes back to the present list and stays home.
        if (stagecoach->getPassengerCount() == 0) {
            stagecoaches.push_back(stagecoach->getStore());
        } else {
            stagecoach->setCarriesMaterials(true);
            stagecoach->sendTo(target, false);
        }
    }

    // Homebound workers farther than the town hall fill any places still wanted. Those left over
    // return to the incoming list.
    while (wanted > 0 && !candidates.empty())
        sendCandidate();
    for (const Candidate& candidate : candidates)
        incoming.push_back(candidate.walker->getStore());
    updateWorkersText();
    return true;
}

bool GMajorOfficeNode::sendGuide(GBuildingNode* location, const GResourceMap& resources) {
    CArray<BaseNode*>& guides = guidesPresent();
    if (!location || guides.empty())
        return false;
    // The last guide in the list is the one sent.
    IBuildingWalker* guide = walkerOfKind(guides[guides.size() - 1], GameTypeIds::GuideNode);
    guides.pop_back();
    if (!guide)
        return false;
    GObjectNode* store = guide->getStore();
    // The guide always leaves with an emptied store. It carries the resources only when the town
    // hall holds them all and the location takes exactly one build worker.
    store->clearResources();
    if (hasResources(resources) && location->getBuildWorkers() == 1) {
        for (const auto& entry : resources)
            moveResource(this, store, entry.key, entry.value);
    }
    guide->setCarriesMaterials(true);
    guide->sendTo(location, false);
    return true;
}
