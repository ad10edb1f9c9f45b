#pragma once

#include "engine/core/CName.h"
#include "game/world/IWorldLevel.h"

#include <cstdint>

class BaseNode;
class CStringW;
class GBuildingConfig;
class GProduceItemConfig;
class GUniqUpgradeConfig;
class IObjectiveLevel;
class IPlayBuilding;

// The level as the play screen and the screens after it read it: the places
// and the building in focus as IPlayBuilding, the totals, the clock and the
// objectives, the town hall's checks of a command, a station's railway and
// the places by the road (the trains answer for themselves, IPlayTrain). The level scene implements it, and
// so do the tests' stand-in levels; the defaults answer as a level without
// the part would.
class IPlayLevelView : public IWorldLevel {
public:
    // The place `index` and the town hall as the play screen sees them
    // (null past the last place or without a town hall).
    [[nodiscard]] IPlayBuilding* getPlayPlace(int index) const;
    [[nodiscard]] IPlayBuilding* getTownHallPlace() const;

    // The building place the player has selected; null when none.
    [[nodiscard]] virtual IPlayBuilding* getFocusedBuilding() const { return nullptr; }

    // The level's possible income and guests, and its happiness.
    [[nodiscard]] virtual float getPossibleIncome() const { return 0.0f; }
    [[nodiscard]] virtual int getPossibleGuests() const { return 0; }
    [[nodiscard]] virtual int getHappinessTotal() const { return 0; }
    // The current objective group's index.
    [[nodiscard]] virtual int getCurrentGroupIndex() const { return 0; }
    // True while the current group has just been completed and the next is
    // not shown yet.
    [[nodiscard]] virtual bool isGroupJustCompleted() const { return false; }
    // The level clock in ms; the play screen raises it when a group is
    // completed in time.
    [[nodiscard]] virtual int getLevelClockMs() const { return 0; }
    virtual void setLevelClockMs(int) {}
    // The level as its objectives read it; null when it has none.
    [[nodiscard]] virtual const IObjectiveLevel* getObjectivesView() const { return nullptr; }
    // One entry per finished objectives group, 1 when it was passed; null
    // while the level keeps none.
    [[nodiscard]] virtual const CArray<uint8_t>* getGroupResults() const { return nullptr; }

    // The town hall's checks of a command on `place` (false without
    // town hall).
    [[nodiscard]] virtual bool canBuild(const IPlayBuilding*, const GBuildingConfig*) const { return false; }
    [[nodiscard]] virtual bool canRepair(const IPlayBuilding*, const GBuildingConfig*) const { return false; }
    [[nodiscard]] virtual bool canAffordProduction(const IPlayBuilding*, const GProduceItemConfig*) const {
        return false;
    }
    [[nodiscard]] virtual bool canAffordUniqueUpgrade(const IPlayBuilding*, const GUniqUpgradeConfig*) const {
        return false;
    }
    // The town hall's free workers, and the ms left of a worker order (-1:
    // none).
    [[nodiscard]] virtual int getFreeWorkers() const { return 0; }
    [[nodiscard]] virtual int getWorkerOrderTimeLeft() const { return -1; }

    // The railway of a station: kind, x, width and the first train's
    // Velocity (0: no train); false without one.
    struct Railway {
        int kind = 0;
        float x = 0.0f;
        float width = 0.0f;
        float velocity = 0.0f;
    };
    [[nodiscard]] virtual bool getStationRailway(const IPlayBuilding*, Railway&) const { return false; }

    // The places by the road in order, and a place's state (1 available).
    [[nodiscard]] virtual int getOnRoadLocationCount() const { return 0; }
    [[nodiscard]] virtual IPlayBuilding* getOnRoadLocation(int) const { return nullptr; }
    [[nodiscard]] virtual int getOnRoadLocationState(const IPlayBuilding*) const { return 0; }
    // Marks (or unmarks) a place by the road as blocking a walk.
    virtual void setOnRoadLocationImpending(IPlayBuilding*, bool) {}
    // The available places by the road on the walk path to `building`.
    virtual void findBlockingLocations(const IPlayBuilding* /*building*/, CArray<IPlayBuilding*>& /*out*/) const {}
    // A place by the road's quest character text (a dictionary key) and its
    // time (ms).
    [[nodiscard]] virtual const CStringW* getQuestCharacterText(const IPlayBuilding*) const { return nullptr; }
    [[nodiscard]] virtual int getQuestCharacterTime(const IPlayBuilding*) const { return 3000; }

protected:
    ~IPlayLevelView() = default;
};
