#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "engine/core/CRect.h"
#include "engine/core/CVector2d.h"
#include "game/app/GameTypeIds.h"

#include <cstdint>

class BaseNode;
class CStringW;
class GBuildingNode;
class GTrainConfig;

// What the level scene asks of the world objects it drives but does not
// define: the places by the road, the town hall and the trains. Their
// classes implement these; the level finds them by their node type ids.

// A place by the road (an obstacle, a pile of resources or a quest spot).
class ILevelLocation {
public:
    static constexpr int32_t TypeId = GameTypeIds::OnRoadLocationNode;
    // Work states the level tells apart.
    static constexpr int Appearing = 0;
    static constexpr int Available = 1;
    static constexpr int Done = 5;

    [[nodiscard]] virtual int getWorkState() const = 0;
    // The rectangles the location blocks on the walk grid, in level units.
    [[nodiscard]] virtual const CArray<CRect>& getUnwalkableRects() const = 0;
    // Re-tests whether the town hall's workers can reach it.
    virtual void refreshReachability() = 0;
    [[nodiscard]] virtual bool isLocationReachable() const = 0;
    virtual void setFirstOnRoad(bool on) = 0;
    virtual void setImpending(bool on) = 0;
    // Marks it as standing in the way of what the player needs now (a
    // building cut off, the station the stage asks for): it glows as an
    // impending one does, until it is worked on or no longer in the way.
    virtual void setInTheWay(bool on) = 0;
    // Starts its "Appear" animation and the short lock that follows.
    virtual void startAppear() = 0;
    // The state applied once the location is done ("Built").
    [[nodiscard]] virtual CName getBuiltStateName() const = 0;
    // What the quest character beside it says (a dictionary key) and for how
    // long (ms).
    static constexpr int32_t DefaultQuestCharacterTime = 3000;
    [[nodiscard]] virtual const CStringW& getQuestCharacterText() const = 0;
    [[nodiscard]] virtual int getQuestCharacterTime() const = 0;

protected:
    ~ILevelLocation() = default;
};

// The town hall building.
class ILevelTownHall {
public:
    static constexpr int32_t TypeId = GameTypeIds::MajorOfficeNode;

    virtual void spawnWorkers(int count) = 0;
    virtual void spawnStagecoaches(int count) = 0;
    virtual void spawnGuides(int count) = 0;
    // Re-tests its reachability and the point where its workers leave it.
    virtual void refreshWorkerPoint() = 0;
    [[nodiscard]] virtual CVector2d getWorkerPoint() const = 0;

protected:
    ~ILevelTownHall() = default;
};

// One trade offer of a standing train.
struct GTrainOffer {
    // False: the player buys from the train; true: the player sells to it.
    bool sale = false;
    // False when the offer is made; true once the player traded it.
    bool used = false;
    // Materials or Gold.
    CName resource;
    int amount = 0;
    // Money paid or received.
    int price = 0;
    // The Template of the station item the offer was made from.
    CName templateName;
};

// A train of the level's pool.
class ILevelTrain {
public:
    static constexpr int32_t TypeId = GameTypeIds::TrainNode;
    static constexpr int Idle = 0;

    [[nodiscard]] virtual int32_t getState() const = 0;
    virtual void setTrainConfig(GTrainConfig* config) = 0;
    virtual void assignToStation(GBuildingNode* station) = 0;
    // Its trade offers while it stands: whether buy and sell ones are left,
    // the list, and one taken by the player (nothing past the list).
    [[nodiscard]] virtual bool hasBuyOffers() const = 0;
    [[nodiscard]] virtual bool hasSellOffers() const = 0;
    [[nodiscard]] virtual const CArray<GTrainOffer>& getOffers() const = 0;
    virtual void markOfferUsed(int index) = 0;

protected:
    ~ILevelTrain() = default;
};

// The part of `node` the level drives, when the node is of that kind.
[[nodiscard]] ILevelLocation* levelLocationOf(BaseNode* node);
[[nodiscard]] const ILevelLocation* levelLocationOf(const BaseNode* node);
[[nodiscard]] ILevelTownHall* levelTownHallOf(BaseNode* node);
[[nodiscard]] ILevelTrain* levelTrainOf(BaseNode* node);
[[nodiscard]] const ILevelTrain* levelTrainOf(const BaseNode* node);
