#pragma once

#include "engine/core/CRefHandle.h"
#include "game/config/GResources.h"
#include "game/world/GGameTask.h"

class GProduceItemConfig;

// Makes one item of a workshop's list (task kind 2): the workers bring the
// item's RequiredResource, the place plays its production while a bar counts
// the item's Time down (at the level's delivery factor for gold or
// materials), and the workers carry the yield home (the ProducedResource,
// its Gold at the level's GoldM as the production starts, the price being
// taken then too); 4103 goes to the level.
class GGameTaskProduceItem : public GGameTask {
public:
    enum Phase : int { PhaseWaiting = 1, PhaseStarting = 2, PhaseWorking = 3, PhaseDone = 4 };

    GGameTaskProduceItem(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* currentType,
                         GProduceItemConfig* item);

    [[nodiscard]] bool update(uint32_t elapsed) override;
    int cancel() override;
    // (Time - remaining) / Time; 1 for an item of no time.
    [[nodiscard]] float getProgress() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    // "workers;remaining".
    [[nodiscard]] CStringW getDisplayText() const override;

    [[nodiscard]] int getPhase() const { return m_phase; }
    [[nodiscard]] int getRemaining() const { return m_remaining; }
    [[nodiscard]] int getWorkersNeeded() const { return m_workersNeeded; }

protected:
    ~GGameTaskProduceItem() override;

private:
    void finish();

    CRefHandle<GProduceItemConfig> m_item;
    GResourceMap m_yield;
    int m_phase = PhaseWaiting;
    int m_workersNeeded = 0;
    int m_remaining = 0;
};
