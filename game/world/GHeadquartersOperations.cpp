/*
 * Lets the headquarters check and start work at building places, and trade. Each can-function
 * checks that the place can be worked at and that the headquarters affords the job's cost and
 * workers. Each start-function adds the rules on idleness and on the type's level, creates the
 * matching task and hands it to the place. Most start-functions then have the level recalculate.
 * buyResource, sellResource and orderWorkers change money and resources on the headquarters
 * directly. Every function returns false, changing nothing, when a check fails.
 */
#include "game/world/GHeadquartersOperations.h"

#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/world/GGameTaskActiveFeature.h"
#include "game/world/GGameTaskBuilding.h"
#include "game/world/GGameTaskDestroy.h"
#include "game/world/GGameTaskProduceItem.h"
#include "game/world/GGameTaskRestore.h"
#include "game/world/GGameTaskServe.h"
#include "game/world/GLevelRailway.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/IWorldLevel.h"

namespace {

// The place can be worked at: reachable and with its required services.
bool canWorkAt(const GBuildingNode* place) { return place && place->isReachable() && place->hasRequiredServices(); }

// A null place is never idle, so every start refuses it.
bool isIdle(const GBuildingNode* place) { return place && place->getTaskKind() == GBuildingNode::TaskNone; }

// Hands `task` (its creation reference) to `place` under `kind`.
void handOver(GBuildingNode* place, int kind, GGameTask* task) {
    // The task is set on the place before the creation reference is dropped.
    place->setTask(kind, task);
    task->release();
}

void recalculate(const GMajorOfficeNode& headquarters) {
    if (IWorldLevel* level = headquarters.getLevelScene())
        level->recalculate();
}

const GActiveFeature* featureAt(const GBuildingNode* place, int index) {
    // A negative index gives null without touching the feature list.
    return index >= 0 ? place->getFeatures()->get(uint32_t(index)) : nullptr;
}

} // namespace

bool canBuild(const GMajorOfficeNode& headquarters, const GBuildingNode* place, const GBuildingConfig* type) {
    // The cast selects the IWorkerDispatch overload; without it this call would resolve to this
    // same function and recurse.
    return canBuild(static_cast<const IWorkerDispatch&>(headquarters), place, type);
}

bool canBuild(const IWorkerDispatch& headquarters, const GBuildingNode* place, const GBuildingConfig* type) {
    if (!type || !canWorkAt(place))
        return false;
    // No train would ever stop at a station off the railway.
    if (GLevelRailway::isStation(type) && !place->isOnRailway())
        return false;
    GResourceMap cost;
    place->getBuildCost(cost, type);
    // affords is asked for the cost and the worker count together.
    return headquarters.affords(cost, place->getBuildWorkers(type));
}

bool canRepair(const GMajorOfficeNode& headquarters, const GBuildingNode* place, const GBuildingConfig* type) {
    if (!type || !canWorkAt(place))
        return false;
    GResourceMap cost;
    place->getRepairCost(cost, type);
    return headquarters.affords(cost, place->getRepairWorkers(type));
}

bool canDestroy(const GMajorOfficeNode& headquarters, const GBuildingNode* place, const GBuildingConfig* type) {
    // Unlike the other checks, demolition needs only reachability, not the place's required
    // services.
    if (!type || !place || !place->isReachable())
        return false;
    // The demolition's workers carry its cost: without it they would never
    // set off.
    GResourceMap cost;
    place->getDestroyCost(cost, type);
    return headquarters.affords(cost, place->getDestroyWorkers(type));
}

bool canAffordUniqueUpgrade(const GMajorOfficeNode& headquarters, const GBuildingNode* place,
                            const GUniqUpgradeConfig* upgrade) {
    // An upgrade's price is its own Build Resources and Workers, taken without modifiers.
    return upgrade && canWorkAt(place) && headquarters.affords(upgrade->Build.Resources, upgrade->Build.Workers);
}

bool canAffordProduction(const GMajorOfficeNode& headquarters, const GBuildingNode* place,
                         const GProduceItemConfig* item) {
    if (!item || !canWorkAt(place))
        return false;
    const IWorldLevel* level = headquarters.getLevelScene();
    GResourceMap cost;
    // Modifiers apply only when the level has a configuration; otherwise the item's cost is taken
    // with none.
    item->getCost(cost, level && level->getLevelConfiguration() ? level->getModifierValues() : nullptr);
    return headquarters.affords(cost, item->Workers);
}

bool canAffordFeature(const GMajorOfficeNode& headquarters, const GBuildingNode* place, int index) {
    if (!canWorkAt(place) || !isIdle(place))
        return false;
    const GActiveFeature* feature = featureAt(place, index);
    // Only a feature in the Ready state can start.
    return feature && feature->getState() == GActiveFeature::Ready &&
           headquarters.affords(feature->RequiredResources, feature->Workers);
}

bool startBuild(GMajorOfficeNode& headquarters, GBuildingNode* place, GBuildingConfig* type) {
    // Building needs a place whose current type is at level 0; startLevelUp below needs a non-zero
    // level and an operating place.
    if (!isIdle(place) || !place->getType() || place->getType()->Level != 0 || !type ||
        !canBuild(headquarters, place, type))
        return false;
    handOver(place, GBuildingNode::TaskBuild,
             new GGameTaskBuilding(headquarters.getLevelScene(), place, type, nullptr));
    const CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
    // A build posts a stats-changed message to the parent instead of having the level recalculate.
    headquarters.postDeferredToParent(message.get(), CEventReceiver::HandleThenParent);
    return true;
}

bool startLevelUp(GMajorOfficeNode& headquarters, GBuildingNode* place, GBuildingConfig* next) {
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 || !next ||
        !canBuild(headquarters, place, next) || !place->isOperating())
        return false;
    handOver(place, GBuildingNode::TaskBuild,
             new GGameTaskBuilding(headquarters.getLevelScene(), place, next, nullptr));
    recalculate(headquarters);
    return true;
}

bool startUniqueUpgrade(GMajorOfficeNode& headquarters, GBuildingNode* place, CName upgradeType) {
    const ObjectsConfiguration* objects = headquarters.getObjectsConfiguration();
    if (!objects || !isIdle(place) || !place->isOperating() || !place->getType() || place->getType()->Level == 0)
        return false;
    GBuildingConfig* type = objects->findBuilding(place->getType()->Name);
    // The upgrade must be listed for this building type's name; if none is found, nothing starts.
    GUniqUpgradeConfig* upgrade = type ? objects->findUniqUpgrade(upgradeType, type->Name) : nullptr;
    if (!upgrade || !canAffordUniqueUpgrade(headquarters, place, upgrade))
        return false;
    handOver(place, GBuildingNode::TaskUniqueUpgrade,
             new GGameTaskBuilding(headquarters.getLevelScene(), place, type, upgrade));
    recalculate(headquarters);
    return true;
}

bool startProduction(GMajorOfficeNode& headquarters, GBuildingNode* place, GProduceItemConfig* item) {
    if (!isIdle(place) || !item || !place->getType() || !canAffordProduction(headquarters, place, item))
        return false;
    handOver(place, GBuildingNode::TaskProduce,
             new GGameTaskProduceItem(headquarters.getLevelScene(), place, place->getType(), item));
    recalculate(headquarters);
    return true;
}

bool startFeature(GMajorOfficeNode& headquarters, GBuildingNode* place, int index) {
    if (!isIdle(place) || !place->getType() || !canAffordFeature(headquarters, place, index))
        return false;
    handOver(place, GBuildingNode::TaskActiveFeature,
             new GGameTaskActiveFeature(headquarters.getLevelScene(), place, place->getType(), index));
    recalculate(headquarters);
    return true;
}

bool startDestroy(GMajorOfficeNode& headquarters, GBuildingNode* place) {
    static const CName emptyPlace("BuildingPlace");
    const ObjectsConfiguration* objects = headquarters.getObjectsConfiguration();
    if (!objects || !isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        !canDestroy(headquarters, place, place->getType()))
        return false;
    // A demolition ends with the place turned to the "BuildingPlace" type; without that type in
    // the configuration, nothing starts.
    GBuildingConfig* empty = objects->findBuilding(emptyPlace);
    if (!empty)
        return false;
    handOver(place, GBuildingNode::TaskDestroy, new GGameTaskDestroy(headquarters.getLevelScene(), place, empty));
    recalculate(headquarters);
    return true;
}

bool startRepair(GMajorOfficeNode& headquarters, GBuildingNode* place) {
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        !canRepair(headquarters, place, place->getType()) || place->getDamageState() != GBuildingNode::DamageBroken)
        return false;
    handOver(place, GBuildingNode::TaskRepair,
             new GGameTaskRepair(headquarters.getLevelScene(), place, place->getType()));
    // The damage clears as soon as the repair is handed over; GGameTaskRepair's cancel sets Broken
    // back.
    place->setDamageState(GBuildingNode::DamageNone, false);
    recalculate(headquarters);
    return true;
}

bool startRestore(GMajorOfficeNode& headquarters, GBuildingNode* place) {
    // The restore's workers carry the Build cost: like the other starts it
    // needs the place reachable, the cost and the workers.
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        place->getDamageState() != GBuildingNode::DamageRestore || !canBuild(headquarters, place, place->getType()))
        return false;
    // A restore runs under the repair task kind.
    handOver(place, GBuildingNode::TaskRepair,
             new GGameTaskRestore(headquarters.getLevelScene(), place, place->getType()));
    // Cleared at once; GGameTaskRestore's cancel sets the restore state back.
    place->setDamageState(GBuildingNode::DamageNone, false);
    return true;
}

bool buyResource(GMajorOfficeNode& headquarters, CName resource, int amount, int price) {
    // Only the money is checked: with 100 money and a price of 120 nothing is bought.
    if (headquarters.getMoney() < price)
        return false;
    headquarters.addResource(resource, amount);
    headquarters.addResource(nameIdMoney(), -price);
    const CRefHandle<GResourceBoughtMessage> message(new GResourceBoughtMessage(resource, amount, price));
    headquarters.sendToLevelScene(message.get());
    return true;
}

bool sellResource(GMajorOfficeNode& headquarters, CName resource, int amount, int price) {
    // The resource stock must cover the amount; the price is added unchecked.
    if (headquarters.getResource(resource) < amount)
        return false;
    headquarters.addResource(resource, -amount);
    headquarters.addResource(nameIdMoney(), price);
    const CRefHandle<GResourceSoldMessage> message(new GResourceSoldMessage(resource, amount, price));
    headquarters.sendToLevelScene(message.get());
    return true;
}

bool orderWorkers(GMajorOfficeNode& headquarters, const GWorkerOffer* offer) {
    const IWorldLevel* level = headquarters.getLevelScene();
    const GLevelModifierValues* values = level && level->getLevelConfiguration() ? level->getModifierValues() : nullptr;
    // Without a level configuration there are no modifier values, so no order can be placed.
    if (!offer || !values)
        return false;
    // The offer's Price is turned into the actual cost by the level's modifier values.
    const int cost = values->workerPrice(offer->Price);
    if (headquarters.getMoney() < cost)
        return false;
    headquarters.setWorkerOrder(offer->Count, offer->DeliveryTime);
    headquarters.addResource(nameIdMoney(), -cost);
    recalculate(headquarters);
    // The appear state is applied only when the headquarters has a workers-progress object.
    if (headquarters.getWorkersProgress()) {
        static const CName appear("WorkersProgressAppear");
        headquarters.applyStateRecursive(appear, nullptr);
    }
    return true;
}
