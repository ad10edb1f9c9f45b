#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "game/config/GResources.h"
#include "game/world/GRefusal.h"

class BaseNode;
class GBuildingConfig;
class GBuildingNode;
struct GLevelModifierValues;
class GMajorOfficeNode;
class GObjectNode;
class GProduceItemConfig;
class GWorkerOffer;
struct GPlayerCommand;
class IPlayBuilding;
class IWorkerDispatch;
class IWorldLevel;

// The gate of every player command: what the player does to building
// places through the town hall (build, level up, the unique upgrades,
// produce, start a feature, pull down, repair, restore, cancel a task),
// clearing a place by the road or sending the guide there, hiring workers
// and trading at the station. The commands a player has are the play
// screen's list (GPlayerCommands.h): the gate gives only a command that list
// holds, and for each command one function here names why it cannot be given
// now (GRefusal: the first rule broken, in the order listed; None when it
// can), which is the list's answer. The play screen and the automatic player
// only ask and show; no rule of a command is decided anywhere else. A check
// changes nothing.

// The world's own place behind the play screen's view of it; null for none.
[[nodiscard]] GBuildingNode* worldPlaceOf(IPlayBuilding* place);
[[nodiscard]] const GBuildingNode* worldPlaceOf(const IPlayBuilding* place);

// ---- The level's leave and the ground

// Whether the level lets a building of `building` go up at all: NotInLevel
// when the level forbids it or comes before its AllowedFromLevel.
[[nodiscard]] GRefusal levelRefusal(const IWorldLevel* level, CName building);
// Whether the level lets the player pull buildings down at all: NotInLevel
// before AllowDestroyFromLevel.
[[nodiscard]] GRefusal destroyLevelRefusal(const IWorldLevel* level);
// Whether the level shows the buttons of the unique upgrades of Type
// `upgradeType`: NotInLevel before AllowUniqUpGuestsFromLevel for "Up1",
// before AllowUniqUpIncomeFromLevel for the other kind.
[[nodiscard]] GRefusal uniqueUpgradeLevelRefusal(const IWorldLevel* level, CName upgradeType);
// Whether `type` may stand at `place`: Unreachable when the workers cannot
// walk there, NoLicence when no other place serves it with a service it
// requires (what the information panel tells of a place).
[[nodiscard]] GRefusal siteRefusal(const GBuildingNode* place, const GBuildingConfig* type);
// The town hall's shortfall of `amount` of `resource` (0 when it has
// enough): the store, the free workers for Workers, the level's guests for
// Guests.
[[nodiscard]] int shortOf(const GMajorOfficeNode& townHall, CName resource, int amount);
// What a production of `item` costs (its Money at the level's
// MaterialPriceM) and yields (its Gold at the level's GoldM), as the
// production's task takes and gives them.
void productionCost(const IWorldLevel* level, const GProduceItemConfig* item, GResourceMap& cost);
void productionYield(const IWorldLevel* level, const GProduceItemConfig* item, GResourceMap& yield);

// ---- Commands on building places

// Building `type` on an empty idle place: the level's leave, reachable
// with its services, off the railway only when no train needs it, the
// type's licence, then the cost (Money, Materials, Gold) and the workers.
[[nodiscard]] GRefusal buildRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                    const GBuildingConfig* type);
// The same, were the road to `place` cleared: what would refuse `type` at
// it once the workers can walk there.
[[nodiscard]] GRefusal buildRefusalPastRoad(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                            const GBuildingConfig* type);
// Levelling an idle building up to `next`: the level's leave for `next`,
// the building whole, then as a build: reachable with the place's own
// services, `next`'s licence (the level-up puts `next` on the place at
// once, and a building without its services loses its task), the cost and
// the workers.
[[nodiscard]] GRefusal levelUpRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                      const GBuildingConfig* next);
// The unique upgrade of Type `upgradeType` made for the place's type: the
// level's leave (the upgrade's AllowedFromLevel and
// uniqueUpgradeLevelRefusal), the building whole and without a unique
// upgrade yet, reachable with its services, the cost and the workers.
[[nodiscard]] GRefusal uniqueUpgradeRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                                            CName upgradeType);
// Producing `item` at an idle, whole building: reachable with its
// services, the cost at the level's material price, the workers (it yields
// productionYield).
[[nodiscard]] GRefusal productionRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                                         const GProduceItemConfig* item);
// Starting the feature `index` of an idle building: the feature ready,
// reachable with its services, its cost and workers.
[[nodiscard]] GRefusal featureRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place, int index);
// Pulling an idle building down: a type that may be pulled down, the level
// past AllowDestroyFromLevel, reachable, the Destroy cost and workers (the
// place's services are not asked for).
[[nodiscard]] GRefusal destroyRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place);
// Mending an idle broken building: reachable with its services, the Repair
// cost and workers.
[[nodiscard]] GRefusal repairRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place);
// Restoring an idle building in damage state 3: as building its own type
// there, without the licence.
[[nodiscard]] GRefusal restoreRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place);
// Calling the place's task back: a construction, level-up or unique
// upgrade, a demolition, a repair or a restore (Unavailable without a
// task; Uncancellable for a production or a feature, which run to their
// end). The task puts the place back and the workers bring the cost home.
[[nodiscard]] GRefusal cancelRefusal(const GBuildingNode* place);
// Clearing a place by the road (a GOnRoadLocationNode; Unavailable for
// anything else): reachable with its services, waiting for the player,
// then its own type's cost and workers (quest items among the cost).
[[nodiscard]] GRefusal clearRefusal(const IWorkerDispatch& townHall, const GBuildingNode* location);
// Sending the guide to a place by the road: reachable, waiting for the
// player. She carries the cost when the store holds it.
[[nodiscard]] GRefusal guideRefusal(const GBuildingNode* location);
// The cost check of `type` at `place` shared by the commands above and by
// clearing: reachable with its services, off the railway only when no
// train needs it, the cost and the workers.
[[nodiscard]] GRefusal workAndCostRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                          const GBuildingConfig* type);

// ---- The list and the gate

// Appends the commands the play screen offers at `place` now (a building
// place, a place by the road, the town hall, a station), each with its
// answer by the rules here.
void listCommands(const GMajorOfficeNode& townHall, GBuildingNode* place, CArray<GPlayerCommand>& out);
// Why `command` cannot be given now: NotOffered where the list of its place
// does not hold it, else the list's answer.
[[nodiscard]] GRefusal commandRefusal(const GMajorOfficeNode& townHall, const GPlayerCommand& command);
// Gives `command`, as the list of its place holds it, when its answer is
// None: the place's task is created, the workers or the guide set off, the
// offer is taken (each kind's rule and start stand in one table, a row a
// kind); answers whether it was given. Otherwise nothing changes.
bool giveCommand(GMajorOfficeNode& townHall, const GPlayerCommand& command);

// ---- Hiring and trading

// The town hall as a worker order finds it.
struct GHireStock {
    int orderTimeLeft = -1; // ms left of the order on its way; -1: none
    int ownedWorkers = 0;   // every worker it owns, busy or free
    int freeWorkers = 0;
    int workersLimit = 0; // the most free workers the level's guests allow
    int money = 0;
};
// An order of the worker offer: none running, within the most workers a
// level holds, room for them (the guests' limit on the free workers), and
// floor(price x WorkerPriceM + 0.5) Money (`values`: the level's
// modifiers; Unavailable without them).
[[nodiscard]] GRefusal hireRefusal(const GHireStock& stock, const GWorkerOffer* offer,
                                   const GLevelModifierValues* values);
// The same for the town hall as it stands.
[[nodiscard]] GRefusal hireRefusal(const GMajorOfficeNode& townHall, const GWorkerOffer* offer);
// The guests the level needs for the offer to find room: the guests for
// the free workers with the offer's (what the hire popup's Guests row
// asks; the room rule above counts the same workers).
[[nodiscard]] int hireGuests(const GMajorOfficeNode& townHall, const GWorkerOffer* offer);
// Taking the offer `index` of `train` (a train node) with what `store`
// holds: Unavailable without the train or the offer, for an offer of no
// goods, or before the train stands at its station; Leaving once it has had its one trade or is on its
// way out; then Money to buy, the goods to sell (Materials, Gold, else
// Workers: the store lacks them).
[[nodiscard]] GRefusal tradeRefusal(const GObjectNode& store, const BaseNode* train, int index);

// Money for goods at the station, each telling the level: what a trade
// with a train does to the store (the train's offer is taken by the Trade
// command).
bool buyResource(GMajorOfficeNode& townHall, CName resource, int amount, int price);
bool sellResource(GMajorOfficeNode& townHall, CName resource, int amount, int price);
