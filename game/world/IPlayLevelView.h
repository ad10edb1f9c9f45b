#pragma once

#include "engine/core/CArray.h"

#include <cstdint>

class CEventReceiver;
class CStringW;
class GlobalConfig;
class LevelConfiguration;
class ObjectsConfiguration;
class IObjectiveLevel;
class IPlayBuilding;
class IPlayTownHall;

// The level as the play screen and the screens after it read it: the places
// and the building in focus as IPlayBuilding, the totals, the clock and the
// objectives, a station's railway and the places by the road (the trains
// answer for themselves, IPlayTrain; the town hall, IPlayTownHall, is the
// gate of every command and alone says whether one can be given). The
// level scene implements it, and so do the tests' stand-in levels; every
// answer is the implementer's own, so a stand-in that leaves one out does
// not build.
class IPlayLevelView {
public:
    // The receiver game messages of the level go to (the random events are
    // started on it).
    [[nodiscard]] virtual CEventReceiver* getLevelReceiver() = 0;
    // The level's configuration and the shared catalogue; null while the
    // level has none.
    [[nodiscard]] virtual LevelConfiguration* getLevelConfiguration() const = 0;
    [[nodiscard]] virtual ObjectsConfiguration* getObjectsConfiguration() const = 0;
    // The game-wide constants; null when unknown.
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const = 0;
    // The 1-based level number; 0 when unknown.
    [[nodiscard]] virtual int getLevelNumber() const = 0;
    // True while the level is paused (no hover or focus looks change).
    [[nodiscard]] virtual bool isLevelPaused() const = 0;

    // The building places in order (index = place number), the place
    // `index` and the town hall as the play screen sees them (null past the
    // last place or without a town hall).
    [[nodiscard]] virtual int getPlaceCount() const = 0;
    [[nodiscard]] virtual IPlayBuilding* getPlayPlace(int index) const = 0;
    [[nodiscard]] virtual IPlayBuilding* getTownHallPlace() const = 0;
    // The town hall's commands; null without a town hall.
    [[nodiscard]] virtual IPlayTownHall* getPlayTownHall() const = 0;
    // Recomputes the places' bonuses and the level's totals.
    virtual void recalculate() = 0;

    // The building place the player has selected; null when none.
    [[nodiscard]] virtual IPlayBuilding* getFocusedBuilding() const = 0;

    // The level's income per day and its guests, its possible income and
    // guests, and its happiness.
    [[nodiscard]] virtual float getLevelIncome() const = 0;
    [[nodiscard]] virtual int getLevelGuests() const = 0;
    [[nodiscard]] virtual float getPossibleIncome() const = 0;
    [[nodiscard]] virtual int getPossibleGuests() const = 0;
    [[nodiscard]] virtual int getHappinessTotal() const = 0;
    // The current objective group's index.
    [[nodiscard]] virtual int getGroupIndex() const = 0;
    // True while the current group has just been completed and the next is
    // not shown yet.
    [[nodiscard]] virtual bool isGroupJustCompleted() const = 0;
    // The level clock in ms; the play screen raises it when a group is
    // completed in time.
    [[nodiscard]] virtual int getLevelTime() const = 0;
    virtual void setLevelTime(int ms) = 0;
    // The level as its objectives read it; null when it has none.
    [[nodiscard]] virtual const IObjectiveLevel* getObjectivesView() const = 0;
    // One entry per finished objectives group, 1 when it was passed; null
    // while the level keeps none.
    [[nodiscard]] virtual const CArray<uint8_t>* getGroupResults() const = 0;

    // How far the next train to `station` has come, 0 to 1 (its arrival
    // bar: stationArrivalOf); false without a railway by it.
    [[nodiscard]] virtual bool getStationArrival(const IPlayBuilding* station, float& fraction) const = 0;

    // The places by the road in order, and a place's state (1 available).
    [[nodiscard]] virtual int getOnRoadLocationCount() const = 0;
    [[nodiscard]] virtual IPlayBuilding* getOnRoadLocation(int index) const = 0;
    [[nodiscard]] virtual int getOnRoadLocationState(const IPlayBuilding* location) const = 0;
    // Marks (or unmarks) a place by the road as blocking a walk.
    virtual void setOnRoadLocationImpending(IPlayBuilding* location, bool on) = 0;
    // The available places by the road on the walk path to `building`.
    virtual void findBlockingLocations(const IPlayBuilding* building, CArray<IPlayBuilding*>& out) const = 0;
    // A place by the road's quest character text (a dictionary key; null
    // for none) and its time (ms).
    [[nodiscard]] virtual const CStringW* getQuestCharacterText(const IPlayBuilding* location) const = 0;
    [[nodiscard]] virtual int getQuestCharacterTime(const IPlayBuilding* location) const = 0;

protected:
    ~IPlayLevelView() = default;
};
