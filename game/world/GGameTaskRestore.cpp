/*
 * Restores a damaged building as a phased task. The constructor saves the place's cancel state and
 * clears its unique upgrades. It then sends workers with the Build cost and stretches the
 * "Restoring" key-frame animations to the build time. update waits for the workers, applies the
 * "Restoring" state, then counts the time down. While counting, it keeps the animation speed in
 * step with the build time factor and, at the end, posts a building-repaired message and releases
 * the workers. cancel undoes the start: the saved upgrades come back and the place returns to the
 * restore damage state. The destructor and every ending path set the animation speed back to 1.
 */
#include "game/world/GGameTaskRestore.h"

#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/KeyFrame.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IWorldLevel.h"

#include <cmath>

namespace {

CName restoringState() {
    static const CName id("Restoring");
    return id;
}

// Runs `action` on every key-frame animation of the "Restoring" state of
// each direct child of `place`.
template <class Action> void forEachRestoringKey(GBuildingNode* place, Action action) {
    if (!place)
        return;
    for (BaseNode* child : place->getChildren()) {
        // Only direct children are searched; states deeper in the tree are not touched.
        const CNodeState* state = child->findState(restoringState());
        if (!state)
            continue;
        for (Animator* key : state->getKeys()) {
            // Other animator kinds in the state are skipped.
            if (key->isKindOf(KeyFrame::TypeId))
                // Checked by its type id just above.
                action(static_cast<KeyFrame*>(key));
        }
    }
}

} // namespace

GGameTaskRestore::GGameTaskRestore(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* currentType)
    : GGameTask(level, place, currentType) {
    setMask(getMask() | CEvent::MaskNode);
    // Without a place the phase stays None, and update returns false at once.
    if (!place)
        return;
    // Saved first, while the unique upgrades the next line clears are still in place.
    place->saveCancelState();
    place->clearUniqueUpgrades();
    makeProgressBar(true);
    // Without a type the remaining time is 0, so the first working update with a positive step
    // finishes the task.
    m_remaining = currentType ? float(currentType->Build.Time) : 0.0f;
    m_workersNeeded = place->getBuildWorkers(nullptr);
    GResourceMap cost;
    place->getBuildCost(cost, nullptr);
    dispatchWorkers(cost, m_workersNeeded);
    m_phase = PhaseWaiting;
    // Kept so that update can tell when the factor changes and only then push a new speed.
    m_rate = buildTimeFactor();
    // A rate of 0 or below plays the animations at their own length.
    const float rate = m_rate > 0.0f ? m_rate : 1.0f;
    // Rounded to the nearest millisecond. Build Time 9000 at rate 1.5 gives 6000; 10000 at rate 3
    // gives floor(3333.33 + 0.5) = 3333.
    setRestoringDuration(int(std::floor(m_remaining / rate + 0.5f)));
}

// The place's animations are not left running at the task's rate once the task is gone.
GGameTaskRestore::~GGameTaskRestore() { setRestoringRate(1.0f); }

void GGameTaskRestore::setRestoringDuration(int ms) {
    forEachRestoringKey(getPlace(), [ms](KeyFrame* key) {
        // Animations with fewer than two keys have no second key to move and keep their length.
        if (key->getKeys().size() >= 2)
            key->setKeyTime(1, ms);
    });
}

void GGameTaskRestore::setRestoringRate(float rate) {
    forEachRestoringKey(getPlace(), [rate](KeyFrame* key) { key->setSpeed(rate); });
}

bool GGameTaskRestore::update(uint32_t elapsed) {
    GBuildingNode* place = getPlace();
    if (!place)
        return false;
    // Holds a reference for the whole call, so the task outlives it even if the place lets go of
    // it meanwhile.
    const CRefHandle<GGameTaskRestore> keepAlive = CRefHandle<GGameTaskRestore>::share(this);
    switch (m_phase) {
    case PhaseWaiting:
        if (place->getWorkersCount() >= m_workersNeeded)
            m_phase = PhaseStarting;
        break;
    case PhaseStarting: {
        m_phase = PhaseWorking;
        place->applyStateRecursive(restoringState(), nullptr);
        static const CName selectorName("Selector");
        static const CName normal("Normal");
        // On a place without focus, its "Selector" sprite is set back to "Normal" when the work
        // begins.
        if (!place->isFocused()) {
            if (auto* selector = nodeCast<SpriteNode>(place->findChild(selectorName, 1)))
                selector->setState(normal, nullptr, CName());
        }
        place->setWorkersText(m_workersNeeded);
        break;
    }
    case PhaseWorking: {
        const float factor = buildTimeFactor();
        // The speed is pushed to the animations only on a change, not on every update.
        if (m_rate != factor) {
            m_rate = factor;
            setRestoringRate(m_rate);
        }
        m_remaining -= buildTimeStep(elapsed);
        // Clamped to 0 so getProgress reads exactly 1 once the task is done.
        if (m_remaining < 0.0f) {
            m_remaining = 0.0f;
            dropProgressBar();
            // Speed goes back to 1 before the place leaves the restoring work.
            setRestoringRate(1.0f);
            place->stopSound();
            const CRefHandle<GBuildingRepairedMessage> message(new GBuildingRepairedMessage(place));
            postToLevel(message.get());
            place->setWorkersText(0);
            // Success releases the workers with true; cancel releases them with false.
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

int GGameTaskRestore::cancel() {
    GBuildingNode* place = getPlace();
    if (!place || m_phase == PhaseDone)
        return 0;
    const CRefHandle<GGameTaskRestore> keepAlive = CRefHandle<GGameTaskRestore>::share(this);
    // Marked Done first, so a cancel reached again during the calls below returns at the check
    // above.
    m_phase = PhaseDone;
    setRestoringRate(1.0f);
    place->releaseWorkers(false);
    place->setTask(GBuildingNode::TaskNone, nullptr);
    // The upgrades the start cleared come back.
    place->restoreSavedUniqueUpgrades();
    // Forced: a ruin whose road was cut, or whose services went, while it
    // was restored stands a ruin again all the same.
    place->setDamageState(GBuildingNode::DamageRestore, true);
    static const CName cancelRestoring("CancelRestoring");
    place->applyStateRecursive(cancelRestoring, nullptr);
    place->setWorkersText(0);
    // The level counts the place anew only after its damage state and task have been reset.
    if (getLevel())
        getLevel()->recalculate();
    return 0;
}

float GGameTaskRestore::getProgress() const {
    const GBuildingConfig* type = getTaskType();
    if (!type || type->Build.Time <= 0)
        return 1.0f;
    // With Build Time 8000 and 2000 remaining this gives 0.75.
    return (float(type->Build.Time) - m_remaining) / float(type->Build.Time);
}

const CStringW& GGameTaskRestore::getClassName() const {
    static const CStringW name(u"GGameTaskRestore");
    return name;
}

CStringW GGameTaskRestore::getDisplayText() const { return CStringW(); }
