#pragma once

#include "engine/core/CName.h"
#include "game/world/GRefusal.h"

class GBuildingConfig;
class GBuildingNode;
class GMajorOfficeNode;
class GProduceItemConfig;
class GUniqUpgradeConfig;
class GWorkerOffer;
class IWorkerDispatch;

// What the player does to building places, through the town hall: the
// checks the play screen enables its buttons with, the starts that create a
// place's task, trading at the station and ordering workers. A check changes
// nothing; a start answers whether its task was started. Every start needs
// an idle place (task kind 0): a place busy with a task keeps it.

// Why `type` cannot go up on `place`: reachable with its services, off the
// railway only when no train needs it, the town hall holding the cost and
// the free workers. canBuild is this answering None.
[[nodiscard]] GRefusal buildRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                    const GBuildingConfig* type);
// The build list's question: the same, and the place licensed for `type`
// (another place serves it with one of the type's required services), its
// refusal told after the railway's, its lack told whatever the refusal. A
// command on a built place does not ask for the licence: the place's own
// services stand for it.
[[nodiscard]] GBuildListCheck buildListCheck(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                             const GBuildingConfig* type);
// Why a repair of `type`, and producing `item`, cannot start at the place:
// reachable with its services, the cost (an item's at the level's material
// price) and the workers.
[[nodiscard]] GRefusal repairRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place,
                                     const GBuildingConfig* type);
[[nodiscard]] GRefusal productionRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                                         const GProduceItemConfig* item);

[[nodiscard]] bool canBuild(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GBuildingConfig* type);
// The same check for any town hall's dispatch (a place by the road asks).
[[nodiscard]] bool canBuild(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type);
[[nodiscard]] bool canRepair(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GBuildingConfig* type);
// Reachable, with the Destroy cost and workers (services are not needed).
[[nodiscard]] bool canDestroy(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                              const GBuildingConfig* type);
[[nodiscard]] bool canAffordUniqueUpgrade(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                                          const GUniqUpgradeConfig* upgrade);
[[nodiscard]] bool canAffordProduction(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                                       const GProduceItemConfig* item);
// Also needs the place idle and the feature at `index` ready.
[[nodiscard]] bool canAffordFeature(const GMajorOfficeNode& townHall, const GBuildingNode* place, int index);

// Builds `type` on an empty place.
bool startBuild(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* type);
// Levels an operating building up to `next`.
bool startLevelUp(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* next);
// Applies the upgrade of Type `upgradeType` made for the place's type.
bool startUniqueUpgrade(GMajorOfficeNode& townHall, GBuildingNode* place, CName upgradeType);
bool startProduction(GMajorOfficeNode& townHall, GBuildingNode* place, GProduceItemConfig* item);
bool startFeature(GMajorOfficeNode& townHall, GBuildingNode* place, int index);
// Pulls the building down to the "BuildingPlace" record.
bool startDestroy(GMajorOfficeNode& townHall, GBuildingNode* place);
// Mends a broken building; its damage state is 0 from the start.
bool startRepair(GMajorOfficeNode& townHall, GBuildingNode* place);
// Restores a building in damage state 3, with the Build cost and workers;
// its damage state is 0 from the start.
bool startRestore(GMajorOfficeNode& townHall, GBuildingNode* place);

// Money for goods at the station; false (nothing changes) when the store
// holds too little Money, or too little of the resource to sell.
bool buyResource(GMajorOfficeNode& townHall, CName resource, int amount, int price);
bool sellResource(GMajorOfficeNode& townHall, CName resource, int amount, int price);
// Pays floor(price x WorkerPriceM + 0.5) Money and starts the delivery of
// the offer's workers; false without an offer, a level configuration or the
// Money.
bool orderWorkers(GMajorOfficeNode& townHall, const GWorkerOffer* offer);
