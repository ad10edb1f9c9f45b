/*
 * Counts a timed job up from zero toward a total, in the phases waiting, starting, working and
 * done, driven by update. Subclasses set the total and the worker count in their constructors and
 * override the done and cancel hooks. GGameTaskRepair takes its total from the type's Repair Time
 * and its workers and cost from the place. When the work ends it posts a building-repaired
 * message; on a cancel it breaks the building again before the base stops the sound and
 * recalculates the level.
 */
#include "game/world/GGameTaskServe.h"

#include "engine/nodes/ProgressBarNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IWorldLevel.h"

GGameTaskServe::GGameTaskServe(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* type)
    : GGameTask(level, place, type) {
    setMask(getMask() | CEvent::MaskNode);
    if (!place)
        return;
    // Only a focused place sounds now; Starting plays the sound again whatever the focus.
    if (place->isFocused())
        static_cast<void>(place->playSound());
    // showProgressBar is called when the work starts.
    makeProgressBar(false);
}

GGameTaskServe::~GGameTaskServe() = default;

bool GGameTaskServe::update(uint32_t elapsed) {
    GBuildingNode* place = getPlace();
    if (!place)
        return false;
    const CRefHandle<GGameTaskServe> keepAlive = CRefHandle<GGameTaskServe>::share(this);
    switch (m_phase) {
    case PhaseWaiting:
        // With the default need of 0, a task whose subclass sets no workers starts on the first
        // update.
        if (place->getWorkersCount() >= m_workersNeeded)
            m_phase = PhaseStarting;
        break;
    case PhaseStarting:
        m_phase = PhaseWorking;
        place->setWorkersText(m_workersNeeded);
        showProgressBar();
        static_cast<void>(place->playSound());
        break;
    case PhaseWorking: {
        m_elapsed += buildTimeStep(elapsed);
        // Ends once elapsed reaches the total: a total of 3000 with steps of 1000 ends on the
        // third working update, and a total of 0 ends on the first.
        if (m_total <= m_elapsed) {
            // Reset here, so getProgress reads 0 after the end.
            m_elapsed = 0.0f;
            dropProgressBar();
            // The hook runs while the workers are still at the place, before they are released.
            onServeDone();
            place->setWorkersText(0);
            place->releaseWorkers(true);
            m_phase = PhaseDone;
        } else {
            updateProgressBar();
        }
        break;
    }
    case PhaseDone:
        return false;
    default:
        break;
    }
    return true;
}

int GGameTaskServe::cancel() {
    GBuildingNode* place = getPlace();
    if (!place || m_phase == PhaseDone)
        return 0;
    const CRefHandle<GGameTaskServe> keepAlive = CRefHandle<GGameTaskServe>::share(this);
    // Marked Done first, so a cancel reached again during the calls below returns at the check
    // above.
    m_phase = PhaseDone;
    place->setTask(GBuildingNode::TaskNone, nullptr);
    place->setWorkersText(0);
    place->releaseWorkers(false);
    // The hook runs last, after the task is cleared and the workers are released.
    onServeCancelled();
    return 0;
}

// Guards the division: with no total the progress is 0.
float GGameTaskServe::getProgress() const { return m_total > 0.0f ? m_elapsed / m_total : 0.0f; }

const CStringW& GGameTaskServe::getClassName() const {
    static const CStringW name(u"GGameTaskServe");
    return name;
}

CStringW GGameTaskServe::getDisplayText() const { return taskDisplayText(m_workersNeeded, m_elapsed); }

void GGameTaskServe::onServeDone() {
    if (getPlace())
        getPlace()->stopSound();
}

void GGameTaskServe::onServeCancelled() {
    if (getPlace())
        getPlace()->stopSound();
    if (getLevel())
        getLevel()->recalculate();
}

GGameTaskRepair::GGameTaskRepair(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* currentType)
    : GGameTaskServe(level, place, currentType) {
    // The base constructor has already run; without a place it set up nothing here either.
    if (!place)
        return;
    setTotal(currentType ? float(currentType->Repair.Time) : 0.0f);
    setWorkersNeeded(place->getRepairWorkers(nullptr));
    GResourceMap cost;
    place->getRepairCost(cost, nullptr);
    // Dispatched only after the total and worker count are set, using the count just stored.
    dispatchWorkers(cost, getWorkersNeeded());
}

const CStringW& GGameTaskRepair::getClassName() const {
    static const CStringW name(u"GGameTaskRepair");
    return name;
}

void GGameTaskRepair::onServeDone() {
    // The base hook stops the sound before the message goes out.
    GGameTaskServe::onServeDone();
    const CRefHandle<GBuildingRepairedMessage> message(new GBuildingRepairedMessage(getPlace()));
    postToLevel(message.get());
}

void GGameTaskRepair::onServeCancelled() {
    // The place is broken again, even while it cannot be reached (the start
    // cleared the state at once), before the level counts it anew.
    if (getPlace())
        getPlace()->setDamageState(GBuildingNode::DamageBroken, true);
    GGameTaskServe::onServeCancelled();
}
