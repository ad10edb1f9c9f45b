#pragma once

#include "engine/core/CVector3d.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>

class GBuildingNode;
class GObjectNode;

// A walker (worker, stagecoach or guide character) as the building places it
// works at see it. The walkers' classes implement it; a place reaches it from
// the walker's node. Walkers are game objects, so their carried resources are
// their GObjectNode store.
class IBuildingWalker {
public:
    // The stagecoach the walker rides in; null forgets it.
    virtual void setCarrier(BaseNode* stagecoach) = 0;
    // A stagecoach's riders: how many, one of them, one more, none any more.
    // Other walkers carry nobody.
    [[nodiscard]] virtual int getPassengerCount() const = 0;
    [[nodiscard]] virtual BaseNode* getPassenger(int index) const = 0;
    virtual void addPassenger(BaseNode* worker) = 0;
    virtual void clearPassengers() = 0;
    // Set while the walker carries a job's materials; a walker without it
    // brings its load to the town hall as income.
    virtual void setCarriesMaterials(bool carries) = 0;
    // Walks to the town hall: with `fromCurrentPosition` from where it
    // stands and from no place, else leaving the place it is at (which hears
    // onWorkerLeft when the walker sets off).
    virtual void returnHome(bool fromCurrentPosition) = 0;
    // The Velocity of the walker's record.
    [[nodiscard]] virtual int getVelocity() const = 0;
    // Turns to the work point of the place by the road it works at (null:
    // nothing).
    virtual void faceWorkplace(GBuildingNode* location) = 0;
    // Queues the walker for `target` (null: nothing), leaving from where it
    // stands with `fromCurrentPosition`, else from its previous target.
    virtual void sendTo(GBuildingNode* target, bool fromCurrentPosition) = 0;
    // A queued walker changes its target and keeps its source; any other is
    // sent (sendTo).
    virtual void retarget(GBuildingNode* target, bool fromCurrentPosition) = 0;
    [[nodiscard]] virtual bool carriesMaterials() const = 0;
    // The walker's own node, whose store holds what it carries.
    [[nodiscard]] virtual GObjectNode* getStore() = 0;

protected:
    ~IBuildingWalker() = default;
};

// The walker part of `node` when it is a walker, else null.
[[nodiscard]] inline IBuildingWalker* buildingWalkerOf(BaseNode* node) { return dynamic_cast<IBuildingWalker*>(node); }

// A walker that carries others (the stagecoach) as its riders see it: they
// wait inside at its position and set off one after another, each once the
// rider before it has gone far enough.
class IWalkerCarrier {
public:
    [[nodiscard]] virtual CVector3d getCarrierPosition() const = 0;
    // Ms since a rider last set off, and that rider's velocity.
    [[nodiscard]] virtual int32_t getTimeSincePassengerLeft() const = 0;
    [[nodiscard]] virtual int32_t getLastPassengerSpeed() const = 0;
    // A rider set off at `velocity` (0 or below: a rider without a record,
    // whose speed is not known, keeps the last one).
    virtual void resetSpacing(int32_t velocity) = 0;

protected:
    ~IWalkerCarrier() = default;
};
