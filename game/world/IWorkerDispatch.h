#pragma once

#include "engine/core/CRefCounted.h"
#include "engine/scene/BaseNode.h"
#include "game/config/GResources.h"

#include <cstdint>

class GBuildingNode;

// The town hall as the world's jobs see it: a place's task and a place by
// the road ask it for workers or the guide, check that it can pay, and hand
// it the workers they make. GMajorOfficeNode implements it, as does the
// stand-in town hall of the task tests.
class IWorkerDispatch {
public:
    // Sends `count` workers to `target` with `resources` shared among them;
    // false (nothing changes) when they cannot go.
    virtual bool dispatchWorkers(GBuildingNode* target, const GResourceMap& resources, uint32_t count) = 0;
    // Sends the guide to `location`, carrying `resources` when the store
    // holds them; false without a guide at home (the gate, guideRefusal,
    // asks the rest).
    virtual bool sendGuide(GBuildingNode* location, const GResourceMap& resources) = 0;
    // A worker made elsewhere (a worker node) joins the town hall's
    // workers.
    virtual void adoptWorker(BaseNode* worker) = 0;
    // How many of `count` new workers the level takes: the level's workers
    // are capped as a whole.
    [[nodiscard]] virtual int admitWorkers(int count) = 0;
    // Whether the store holds `cost` and `workers` workers are free.
    [[nodiscard]] virtual bool affords(const GResourceMap& cost, int workers) const = 0;
    // Whether the town hall would give the player's click that clears
    // `location`, a place by the road, now (its gate's rule).
    [[nodiscard]] virtual bool wouldClear(const GBuildingNode* location) const = 0;

protected:
    ~IWorkerDispatch() = default;
};

// The dispatch of `node` when it is a town hall, else null.
[[nodiscard]] inline IWorkerDispatch* workerDispatchOf(BaseNode* node) { return dynamic_cast<IWorkerDispatch*>(node); }
