#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"
#include "game/config/GResources.h"
#include "game/world/GRefusal.h"
#include "game/world/ILevelParts.h"
#include "game/world/IPlayBuilding.h"

#include <cstdint>

class BaseNode;
class CName;
class GBuildingConfig;
class GProduceItemConfig;
class GWorkerOffer;
class LevelConfiguration;
class ObjectsConfiguration;

// The world as the play screen reads and commands it. The world's classes
// implement these views; the play screen reaches them through the level and
// never casts back to the classes themselves. A level scene without a world
// behind it (a stand-in in tests) offers none of them, and the play screen
// then leaves the world alone.

// The town hall: its worker order, and the gate of the player's commands.
// For each command the gate names why it cannot be given now (GRefusal:
// the first rule broken; None when it can), and the command itself asks
// the same gate and refuses what it refuses (GTownHallOperations.h holds
// every rule). The play screen only asks and shows.
class IPlayTownHall {
public:
    // The most workers a level holds, however many its file, its places and
    // the player's orders add: each walks and draws, and a thousand is far
    // beyond what any level needs.
    static constexpr int MaxWorkers = 1000;

    // The ms left of the running worker order (-1: none) and its whole length.
    [[nodiscard]] virtual int getOrderTimeLeft() const = 0;
    [[nodiscard]] virtual int getOrderTotalTime() const = 0;
    // Every worker the town hall owns, busy or free.
    [[nodiscard]] virtual int getOwnedWorkerCount() const = 0;
    virtual void spawnWorkers(int count) = 0;
    // Shows `resources` as gains over the town hall.
    virtual void queueIncomePopup(const GResourceMap& resources) = 0;
    // Where the quest particles fly to (the chest button of the HUD).
    virtual void setQuestParticlesTarget(BaseNode* target) = 0;

    // ---- The level's leave and the ground
    // Whether the level lets a building of `building` go up at all.
    [[nodiscard]] virtual GRefusal levelRefusalOf(CName building) const = 0;
    // Whether the level lets the player pull buildings down at all.
    [[nodiscard]] virtual GRefusal destroyLevelRefusal() const = 0;
    // Whether the level shows the buttons of the unique upgrades of Type
    // `upgradeType` ("Up1", "Up2").
    [[nodiscard]] virtual GRefusal uniqueUpgradeLevelRefusal(CName upgradeType) const = 0;
    // Whether `type` may stand at `place`: Unreachable, NoLicence or None.
    [[nodiscard]] virtual GRefusal siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const = 0;
    // How much of `amount` of `resource` the town hall lacks (0: none): the
    // store, the free workers (Workers), the level's guests (Guests).
    [[nodiscard]] virtual int getShortfall(CName resource, int amount) const = 0;

    // ---- Why a command cannot be given now
    // The build list's entry `type` on the empty `place`, and whether the
    // place lacks its licence.
    [[nodiscard]] virtual GBuildListCheck buildListCheckAt(const IPlayBuilding* place,
                                                           const GBuildingConfig* type) const = 0;
    [[nodiscard]] virtual GRefusal levelUpRefusalAt(const IPlayBuilding* place, const GBuildingConfig* next) const = 0;
    [[nodiscard]] virtual GRefusal uniqueUpgradeRefusalAt(const IPlayBuilding* place, CName upgradeType) const = 0;
    [[nodiscard]] virtual GRefusal productionRefusalAt(const IPlayBuilding* place,
                                                       const GProduceItemConfig* item) const = 0;
    [[nodiscard]] virtual GRefusal destroyRefusalAt(const IPlayBuilding* place) const = 0;
    [[nodiscard]] virtual GRefusal repairRefusalAt(const IPlayBuilding* place) const = 0;
    [[nodiscard]] virtual GRefusal restoreRefusalAt(const IPlayBuilding* place) const = 0;
    // Starting the feature `index` of an idle building.
    [[nodiscard]] virtual GRefusal featureRefusalAt(const IPlayBuilding* place, int index) const = 0;
    // Calling the place's task back (a construction, a demolition, a repair
    // or a restore; a production or a feature runs to its end).
    [[nodiscard]] virtual GRefusal cancelRefusalAt(const IPlayBuilding* place) const = 0;
    // Clearing a place by the road (reachable, waiting for the player, its
    // cost and workers), and sending the guide there (reachable, waiting).
    [[nodiscard]] virtual GRefusal clearRefusalAt(const IPlayBuilding* location) const = 0;
    [[nodiscard]] virtual GRefusal guideRefusalAt(const IPlayBuilding* location) const = 0;
    [[nodiscard]] virtual GRefusal hireRefusalOf(const GWorkerOffer* offer) const = 0;
    // The guests the level needs for the offer's workers to find room, as
    // the hire rule counts them (the free workers and the offer's).
    [[nodiscard]] virtual int getHireGuests(const GWorkerOffer* offer) const = 0;
    // What producing `item` costs and yields at the level's modifiers, as
    // the production's task takes and gives them.
    virtual void getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost,
                                      GResourceMap& yield) const = 0;
    // Taking the offer `index` of `train` (a train node): the train standing
    // and not traded with yet (one trade a train), then buying it (Money) or
    // selling it (the goods).
    [[nodiscard]] virtual GRefusal tradeRefusalOf(const BaseNode* train, int index) const = 0;

    // ---- The commands; false, changing nothing, where the gate refuses
    virtual bool orderBuild(IPlayBuilding* place, GBuildingConfig* type) = 0;
    virtual bool orderLevelUp(IPlayBuilding* place, GBuildingConfig* next) = 0;
    virtual bool orderUniqueUpgrade(IPlayBuilding* place, CName upgradeType) = 0;
    virtual bool orderProduction(IPlayBuilding* place, GProduceItemConfig* item) = 0;
    virtual bool orderDestroy(IPlayBuilding* place) = 0;
    virtual bool orderRepair(IPlayBuilding* place) = 0;
    virtual bool orderRestore(IPlayBuilding* place) = 0;
    virtual bool orderFeature(IPlayBuilding* place, int index) = 0;
    virtual bool orderCancel(IPlayBuilding* place) = 0;
    virtual bool orderClear(IPlayBuilding* location) = 0;
    virtual bool orderGuide(IPlayBuilding* location) = 0;
    virtual bool orderWorkers(const GWorkerOffer* offer) = 0;
    // A trade with a standing train: its offer `index` bought or sold,
    // marked used, and the train sent on its way.
    virtual bool trade(BaseNode* train, int index) = 0;

protected:
    ~IPlayTownHall() = default;
};

// A place by the road the player clicks to have it cleared.
class IPlayLocation {
public:
    // The place as a building (its type, sound, reachability and marks).
    [[nodiscard]] virtual IPlayBuilding* getLocationPlace() = 0;
    // ILevelLocation::Available while it waits for the player.
    [[nodiscard]] virtual int getWorkState() const = 0;
    // A quest place sends the guide first (IPlayTownHall::orderGuide); its
    // first tutorial, empty for none.
    [[nodiscard]] virtual bool isGuideSent() const = 0;
    [[nodiscard]] virtual const CStringW& getFirstTutorialFileName() const = 0;

protected:
    ~IPlayLocation() = default;
};

// A train at the railway station: its state, its trade offers and the
// player's trades with it.
class IPlayTrain {
public:
    // The state a train standing at its station is in.
    static constexpr int Standing = 3;
    // One trade offer: the player buys (sale false) or sells `amount` of
    // `resource` for `price`; `used` once the player traded it.
    using Offer = GTrainOffer;

    [[nodiscard]] virtual int getTrainState() const = 0;
    // Whether it has buy (sale false) or sell offers.
    [[nodiscard]] virtual bool hasTrainOffers(bool sale) const = 0;
    // The offer `index`; false past the last one.
    [[nodiscard]] virtual bool getTrainOffer(int index, Offer& out) const = 0;
    // Marks the offer `index` as taken (the player traded it).
    virtual void markOfferUsed(int index) = 0;
    // Draws the train's buy and sell offers anew.
    virtual void createOffers() = 0;
    // The Money a town must hold as a train arrives for it to bring goods
    // to buy; -1 when no train ever does.
    [[nodiscard]] virtual int getPurchaseMoney() const = 0;
    // The least of `resource` (Materials or Gold) a town must hold as a
    // train arrives for it to buy that resource; -1 when no train does.
    [[nodiscard]] virtual int getSaleMinimum(CName resource) const = 0;

protected:
    ~IPlayTrain() = default;
};

// The level's world: its clock and objectives group, its random events and
// the lists of things that take events (places by the road, trains, letters).
class IPlayLevel {
public:
    // Hands the catalogue and the level's configuration to the world before
    // it starts.
    virtual void setBuildingsConfiguration(ObjectsConfiguration* configuration) = 0;
    virtual void setLevelConfiguration(LevelConfiguration* configuration) = 0;
    virtual void rebuildWalkGrid() = 0;
    virtual void setPausedFlag(bool paused) = 0;
    // Runs or stops the world's clock while the play screen is on top.
    virtual void setUpdating(bool updating) = 0;
    virtual void setObjectivesActive(bool active) = 0;
    virtual void setRandomEventsPaused(bool paused) = 0;
    [[nodiscard]] virtual bool areRandomEventsPaused() const = 0;
    // Hits on places under smoke go to the smoke.
    virtual void blockHitsUnderSmoke() = 0;
    virtual void refreshHoverStates() = 0;
    virtual void clearLevelModifiers() = 0;
    // Forgets a place by the road that is done.
    virtual void removeOnRoadLocation(const BaseNode* location) = 0;

    // The clock (the group and the level's time are IPlayLevelView's): the
    // objectives group's elapsed time and limit (ms) and the time of day
    // (0..1).
    [[nodiscard]] virtual int getGroupElapsed() const = 0;
    [[nodiscard]] virtual int getGroupTimeMs() const = 0;
    [[nodiscard]] virtual float getDayTime() const = 0;
    virtual void clearGroupChanged() = 0;
    // Guests added by the player's helpers, beyond the buildings'.
    [[nodiscard]] virtual int getExtraGuests() const = 0;
    virtual void setExtraGuests(int guests) = 0;
    virtual void debugTouchObjects() = 0;

    // What takes events besides the places and the places by the road:
    // trains and letters.
    [[nodiscard]] virtual int getTrainCount() const = 0;
    [[nodiscard]] virtual BaseNode* getTrain(int index) const = 0;
    [[nodiscard]] virtual const CArray<BaseNode*>& getLetters() const = 0;

protected:
    ~IPlayLevel() = default;
};

// The play view of `node`, when the node is of that kind; null otherwise.
[[nodiscard]] IPlayTownHall* playTownHallOf(BaseNode* node);
[[nodiscard]] IPlayLocation* playLocationOf(BaseNode* node);
[[nodiscard]] IPlayTrain* playTrainOf(BaseNode* node);
