/*
 * Runs one production order at a building as a small state machine driven by update. The
 * constructor fixes the item's cost and yield under the level's modifiers, sends the workers off
 * with the cost and starts a countdown at the item's Time. Each update first waits for enough
 * workers, then spends one call starting the production state and sound, then counts down and
 * calls finish. finish sends the workers home with the yield and posts a resources-produced
 * message to the level. cancel ends the task the same way but without a yield; once either has
 * run, update returns false.
 */
#include "game/world/GGameTaskProduceItem.h"

#include "engine/nodes/ProgressBarNode.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IWorldLevel.h"

namespace {

// One state name, used both before the work begins and again at finish; the static is built on the
// first call.
CName produceDoneState() {
    static const CName id("Done");
    return id;
}

} // namespace

GGameTaskProduceItem::GGameTaskProduceItem(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* currentType,
                                           GProduceItemConfig* item)
    : GGameTask(level, place, currentType), m_item(CRefHandle<GProduceItemConfig>::share(item)) {
    // ORs in the node bit so the mask bits set by the base task are kept.
    setMask(getMask() | CEvent::MaskNode);
    // Without a place or an item the task keeps its default phase and zero counters, and the first
    // update returns false.
    if (!place || !m_item)
        return;
    // Puts the place in its "Done" state and stops its active features before the new work is set
    // up.
    place->applyStateRecursive(produceDoneState(), nullptr);
    place->getFeatures()->stopAll();
    m_workersNeeded = m_item->Workers;
    GResourceMap cost;
    // Cost and yield are taken once, here, from the current modifiers; a later modifier change
    // only alters the speed, through deliveryFactor in update.
    m_item->getCost(cost, modifiers());
    m_item->getYield(m_yield, modifiers());
    dispatchWorkers(cost, m_workersNeeded);
    m_phase = PhaseWaiting;
    makeProgressBar(true);
    m_remaining = m_item->Time;
}

GGameTaskProduceItem::~GGameTaskProduceItem() = default;

bool GGameTaskProduceItem::update(uint32_t elapsed) {
    GBuildingNode* place = getPlace();
    if (!place || !m_item)
        return false;
    // Holds a reference for the whole call, so the task outlives it even if the place lets go of
    // it meanwhile.
    const CRefHandle<GGameTaskProduceItem> keepAlive = CRefHandle<GGameTaskProduceItem>::share(this);
    switch (m_phase) {
    case PhaseWaiting:
        // A need of 0 passes on the first update.
        if (place->getWorkersCount() >= m_workersNeeded)
            m_phase = PhaseStarting;
        break;
    case PhaseStarting: {
        // Starting lasts exactly one update and then hands over to Working.
        static const CName startProduce("StartProduce");
        m_phase = PhaseWorking;
        place->setWorkersText(m_workersNeeded);
        place->applyStateRecursive(startProduce, nullptr);
        place->stopSound();
        // The sound starts only on a focused place; its result is not used.
        if (place->isFocused())
            static_cast<void>(place->playSound());
        break;
    }
    case PhaseWorking: {
        // The task finishes only below zero. With Time 1000 and steps of 500, remaining goes 500,
        // then 0 (the bar is drawn full), then -500, which calls finish.
        m_remaining -= scaledStep(elapsed, m_item->deliveryFactor(modifiers()));
        if (m_remaining < 0)
            finish();
        else
            updateProgressBar();
        break;
    }
    // false tells the caller the task is over, after either finish or cancel.
    case PhaseDone:
        return false;
    default:
        break;
    }
    return true;
}

void GGameTaskProduceItem::finish() {
    GBuildingNode* place = getPlace();
    static const CName stopProduce("StopProduce");
    // Clamped so getProgress reads exactly 1 after the overshoot below zero.
    m_remaining = 0;
    place->stopSound();
    place->applyStateRecursive(produceDoneState(), nullptr);
    place->applyStateRecursive(stopProduce, nullptr);
    place->setWorkersText(0);
    place->releaseWorkersWithResources(m_yield);
    const CRefHandle<GResourcesProducedMessage> message(new GResourcesProducedMessage(place, m_yield));
    postToLevel(message.get());
    m_phase = PhaseDone;
}

int GGameTaskProduceItem::cancel() {
    GBuildingNode* place = getPlace();
    // A second cancel, or a cancel after finish, changes nothing and returns 0.
    if (!place || m_phase == PhaseDone)
        return 0;
    const CRefHandle<GGameTaskProduceItem> keepAlive = CRefHandle<GGameTaskProduceItem>::share(this);
    place->releaseWorkers(false);
    place->stopSound();
    place->setWorkersText(0);
    place->setTask(GBuildingNode::TaskNone, nullptr);
    m_phase = PhaseDone;
    return 0;
}

float GGameTaskProduceItem::getProgress() const {
    // Guards the division: with Time 0 the task counts as complete.
    if (!m_item || m_item->Time <= 0)
        return 1.0f;
    // With Time 2000 and 500 remaining this gives 1500 / 2000 = 0.75.
    return float(m_item->Time - m_remaining) / float(m_item->Time);
}

const CStringW& GGameTaskProduceItem::getClassName() const {
    static const CStringW name(u"GGameTaskProduceItem");
    return name;
}

CStringW GGameTaskProduceItem::getDisplayText() const {
    return CStringW(m_workersNeeded) + u";" + CStringW(m_remaining);
}
