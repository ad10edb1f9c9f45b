/*
 * Runs a demolition as a phase machine. The constructor saves the cancel state and strips
 * upgrades, features, workers and trains from the place. It then sends the demolition workers with
 * the Destroy cost, turns the place into the empty type and lets other places reclaim the
 * buildings it served. Update waits for the workers, switches the template, starts the Destroy
 * animation and bar, and accumulates scaled time until Destroy.Time. Finish then posts the
 * destroyed message and clears the place. Cancel restores the previous type and fades out the
 * destroying cue.
 */
#include "game/world/GGameTaskDestroy.h"

#include "engine/nodes/ProgressBarNode.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/IWorldLevel.h"

namespace {

constexpr int32_t kCueFadeOutMs = 1000;

} // namespace

GGameTaskDestroy::GGameTaskDestroy(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* emptyType)
    : GGameTask(level, place, emptyType) {
    setMask(getMask() | CEvent::MaskNode);
    if (!place)
        return;
    place->saveCancelState();
    place->clearUniqueUpgrades();
    place->getFeatures()->stopAll();
    place->releaseWorkers(false);
    place->sendTrainsAway();

    const GBuildingConfig* current = place->getType();
    // Read before setType, while the place still has the building being pulled down. A missing
    // type gives 0, which finishes on the first working tick.
    m_total = current ? float(current->Destroy.Time) : 0.0f;
    const int needed = place->getDestroyWorkers(nullptr);
    // A negative count is kept as 0, so the wait for workers passes on the first tick.
    m_workersNeeded = needed > 0 ? uint32_t(needed) : 0u;
    GResourceMap cost;
    place->getDestroyCost(cost, nullptr);
    dispatchWorkers(cost, needed);

    // Released before the type changes. Afterwards every place, this one included, may claim
    // served buildings again.
    place->releaseServedBuildings();
    place->setType(emptyType, false, true);
    if (level) {
        // Other service buildings take over the places this one served.
        for (int i = 0; i < level->getPlaceCount(); ++i) {
            if (auto* other = level->getPlace(i))
                other->claimServedBuildings();
        }
        level->recalculate();
    }
    m_phase = PhaseWaiting;
    // Made hidden here; PhaseStarting shows it once the work starts.
    makeProgressBar(false);
    place->applyStateRecursive(building_parts::doneState(), nullptr);
}

GGameTaskDestroy::~GGameTaskDestroy() = default;

bool GGameTaskDestroy::update(uint32_t elapsed) {
    GBuildingNode* place = getPlace();
    if (!place)
        return false;
    const CRefHandle<GGameTaskDestroy> keepAlive = CRefHandle<GGameTaskDestroy>::share(this);
    switch (m_phase) {
    case PhaseWaiting:
        if (uint32_t(place->getWorkersCount()) >= m_workersNeeded) {
            m_phase = PhaseStarting;
            static const CName destroying("Destroying");
            if (place->isFocused())
                m_cue = CRefHandle<SoundCue>::share(playCue(destroying));
        }
        break;
    case PhaseStarting: {
        static const CName emptyPlace("BuildingPlace");
        static const CName destroyState("Destroy");
        m_phase = PhaseWorking;
        place->removeRandomResources();
        place->setTemplateName(emptyPlace);
        place->applyStateRecursive(destroyState, nullptr);
        place->setWorkersText(int(m_workersNeeded));
        showProgressBar();
        break;
    }
    case PhaseWorking: {
        // With a factor of 1, 30 ms per tick and a Destroy Time of 3000, the work ends after 100
        // working ticks.
        m_elapsed += buildTimeStep(elapsed);
        if (m_total <= m_elapsed)
            finish();
        else
            updateProgressBar();
        break;
    }
    case PhaseDone:
        return false;
    default:
        break;
    }
    return true;
}

void GGameTaskDestroy::finish() {
    GBuildingNode* place = getPlace();
    // Clamped, so getProgress reads exactly 1 after the work ends.
    m_elapsed = m_total;
    dropProgressBar();
    place->stopSound();
    place->applyStateRecursive(building_parts::doneState(), nullptr);
    const CRefHandle<GBuildingDestroyedMessage> message(new GBuildingDestroyedMessage(place));
    postToLevel(message.get());
    place->setWorkersText(0);
    place->releaseWorkers(true);
    place->clearResources();
    m_phase = PhaseDone;
}

int GGameTaskDestroy::cancel() {
    GBuildingNode* place = getPlace();
    if (!place || !place->getPreviousType() || m_phase == PhaseDone)
        return 0;
    const CRefHandle<GGameTaskDestroy> keepAlive = CRefHandle<GGameTaskDestroy>::share(this);
    // Set first, so every later update and cancel returns at once.
    m_phase = PhaseDone;
    const CRefHandle<GBuildingConfig> previous = CRefHandle<GBuildingConfig>::share(place->getPreviousType());
    place->setType(previous.get(), true, true);
    place->setTemplateName(previous->Name);
    place->setWorkersText(0);
    place->releaseWorkers(false);
    place->setTask(GBuildingNode::TaskNone, nullptr);
    place->stopSound();
    if (getLevel())
        getLevel()->recalculate();
    if (m_cue) {
        // Moved out and reset before stopping, so the handle is empty whatever stop does.
        const CRefHandle<SoundCue> cue = std::move(m_cue);
        m_cue.reset();
        static_cast<void>(cue->stop(kCueFadeOutMs));
    }
    return 0;
}

// A zero total gives 0 instead of dividing.
float GGameTaskDestroy::getProgress() const { return m_total > 0.0f ? m_elapsed / m_total : 0.0f; }

const CStringW& GGameTaskDestroy::getClassName() const {
    static const CStringW name(u"GGameTaskDestroy");
    return name;
}

// The elapsed time goes through CStringW's own float conversion rather than taskDisplayText.
CStringW GGameTaskDestroy::getDisplayText() const { return CStringW(m_workersNeeded) + u";" + CStringW(m_elapsed); }
