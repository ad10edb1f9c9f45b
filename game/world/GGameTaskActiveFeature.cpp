/*
 * Runs the active-feature task as a phase machine driven by the scheduler's update calls. The
 * constructor picks the feature by index, sends its workers and shows the place's Marker. Update
 * waits until enough workers are at the place, spends one tick in PhaseStarting, and then in
 * PhaseSwitching sends the workers home, hides the marker and activates the feature. On the tick
 * after that it clears the place's task and asks to be dropped. Cancel jumps straight to
 * PhaseCancelled, so every later update returns false.
 */
#include "game/world/GGameTaskActiveFeature.h"

#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/world/GBuildingNode.h"

namespace {

constexpr uint32_t kFeatureStartStep = 100;

} // namespace

GGameTaskActiveFeature::GGameTaskActiveFeature(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* currentType,
                                               int featureIndex)
    : GGameTask(level, place, currentType), m_index(featureIndex) {
    setMask(getMask() | CEvent::MaskNode);
    if (!place)
        return;
    // A negative index leaves m_feature empty, as does a null result from get.
    if (featureIndex >= 0)
        m_feature = CRefHandle<GActiveFeature>::share(place->getFeatures()->get(uint32_t(featureIndex)));
    if (m_feature) {
        m_workersNeeded = m_feature->Workers;
        dispatchWorkers(m_feature->RequiredResources, m_workersNeeded);
    } else {
        // Without a feature, one worker carrying nothing is sent, so PhaseWaiting still has a
        // count to reach.
        m_workersNeeded = 1;
        dispatchWorkers(GResourceMap(), 1);
    }
    static const CName markerName("Marker");
    static const CName appear("Appear");
    if (ControlNode* root = place->getTemplateRoot()) {
        m_marker = CRefHandle<BaseNode>::share(root->findChild(markerName, 2));
        if (m_marker)
            m_marker->setState(appear, nullptr, CName());
    }
    m_phase = PhaseWaiting;
    static const CName buttonClick("ButtonClick");
    static_cast<void>(playCue(buttonClick));
}

GGameTaskActiveFeature::~GGameTaskActiveFeature() { hideMarker(); }

void GGameTaskActiveFeature::hideMarker() {
    if (!m_marker)
        return;
    static const CName hide("Hide");
    // The handle is moved out and reset before setState, so the Hide state is applied once per
    // marker even if hideMarker runs again, for example from the destructor.
    const CRefHandle<BaseNode> marker = std::move(m_marker);
    m_marker.reset();
    marker->setState(hide, nullptr, CName());
}

bool GGameTaskActiveFeature::update(uint32_t) {
    GBuildingNode* place = getPlace();
    if (!place)
        return false;
    // Holds a reference for the rest of the tick, so clearing the place's task cannot destroy the
    // task while update still runs.
    const CRefHandle<GGameTaskActiveFeature> keepAlive = CRefHandle<GGameTaskActiveFeature>::share(this);
    switch (m_phase) {
    case PhaseWaiting:
        if (place->getWorkersCount() >= m_workersNeeded)
            m_phase = PhaseStarting;
        break;
    case PhaseStarting:
        // PhaseStarting only spends one tick before the switch.
        m_phase = PhaseSwitching;
        break;
    case PhaseSwitching: {
        if (m_feature) {
            GResourceMap taken;
            place->takeResources(taken);
            place->releaseWorkersWithResources(taken);
        } else {
            place->releaseWorkers(true);
        }
        hideMarker();
        // The feature the task was started for; without one (an index out of
        // range) the first.
        GActiveFeatureList* features = place->getFeatures();
        features->activate(m_feature ? uint32_t(m_index) : 0u);
        features->updateAll(kFeatureStartStep, true);
        m_phase = PhaseDone;
        break;
    }
    case PhaseDone:
        // The phase is set before the task is cleared, so any later cancel or update returns at
        // once.
        m_phase = PhaseCancelled;
        // Only this task's own place entry is cleared: never a task started
        // after it.
        if (place->getTask() == this)
            place->setTask(GBuildingNode::TaskNone, nullptr);
        return false;
    case PhaseCancelled:
        return false;
    default:
        break;
    }
    return true;
}

int GGameTaskActiveFeature::cancel() {
    GBuildingNode* place = getPlace();
    if (!place || m_phase == PhaseCancelled)
        return 0;
    const CRefHandle<GGameTaskActiveFeature> keepAlive = CRefHandle<GGameTaskActiveFeature>::share(this);
    m_phase = PhaseCancelled;
    place->releaseWorkers(false);
    if (place->getTask() == this)
        place->setTask(GBuildingNode::TaskNone, nullptr);
    return 0;
}

const CStringW& GGameTaskActiveFeature::getClassName() const {
    static const CStringW name(u"GGameTaskActiveFeature");
    return name;
}

// Only the worker count; this kind tracks no elapsed time.
CStringW GGameTaskActiveFeature::getDisplayText() const { return CStringW(m_workersNeeded); }
