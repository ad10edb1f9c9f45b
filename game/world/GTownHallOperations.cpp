#include "game/world/GTownHallOperations.h"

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
#include "game/world/GMajorOfficeNode.h"
#include "game/world/IWorldLevel.h"

namespace {

// The place can be worked at: reachable and with its required services.
bool canWorkAt(const GBuildingNode* place) { return place && place->isReachable() && place->hasRequiredServices(); }

bool isIdle(const GBuildingNode* place) { return place && place->getTaskKind() == GBuildingNode::TaskNone; }

// Hands `task` (its creation reference) to `place` under `kind`.
void handOver(GBuildingNode* place, int kind, GGameTask* task) {
    place->setTask(kind, task);
    task->release();
}

void recalculate(const GMajorOfficeNode& townHall) {
    if (IWorldLevel* level = townHall.getLevelScene())
        level->recalculate();
}

const GActiveFeature* featureAt(const GBuildingNode* place, int index) {
    return index >= 0 ? place->getFeatures()->get(uint32_t(index)) : nullptr;
}

} // namespace

namespace {

// Why the town hall cannot pay `cost` and send `workers`: the first of Money,
// Materials and Gold the store lacks, else Workers; None when it can.
GRefusal costRefusal(const IWorkerDispatch& townHall, const GResourceMap& cost, int workers) {
    if (townHall.affords(cost, workers))
        return GRefusal::None;
    static const struct {
        CName (*resource)();
        GRefusal refusal;
    } kinds[] = {{nameIdMoney, GRefusal::Money}, {nameIdMaterials, GRefusal::Materials}, {nameIdGold, GRefusal::Gold}};
    for (const auto& kind : kinds) {
        auto found = cost.find(kind.resource());
        if (found == cost.end())
            continue;
        GResourceMap one;
        one.insert(kind.resource(), found->value);
        if (!townHall.affords(one, 0))
            return kind.refusal;
    }
    return GRefusal::Workers;
}

// Whether the place can be worked at, and why not.
GRefusal workRefusal(const GBuildingNode* place) {
    if (!place)
        return GRefusal::Unavailable;
    if (!place->isReachable())
        return GRefusal::Unreachable;
    return place->hasRequiredServices() ? GRefusal::None : GRefusal::NoServices;
}

// `noLicence`: the place lacks the licence for `type`, refused in its turn.
GRefusal buildRefusalOf(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type,
                        bool noLicence) {
    if (!type)
        return GRefusal::Unavailable;
    if (const GRefusal refusal = workRefusal(place); refusal != GRefusal::None)
        return refusal;
    // No train would ever stop at a station off the railway.
    if (!place->railwayAllows(type))
        return GRefusal::NoRailway;
    if (noLicence)
        return GRefusal::NoLicence;
    GResourceMap cost;
    place->getBuildCost(cost, type);
    return costRefusal(townHall, cost, place->getBuildWorkers(type));
}

} // namespace

GRefusal buildRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    return buildRefusalOf(townHall, place, type, false);
}

GBuildListCheck buildListCheck(const IWorkerDispatch& townHall, const GBuildingNode* place,
                               const GBuildingConfig* type) {
    GBuildListCheck check;
    check.noLicence = place && type && !place->isRequiredServiceProvided(place->getPlaceNumber(), type);
    check.refusal = buildRefusalOf(townHall, place, type, check.noLicence);
    return check;
}

GRefusal repairRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    if (!type)
        return GRefusal::Unavailable;
    if (const GRefusal refusal = workRefusal(place); refusal != GRefusal::None)
        return refusal;
    GResourceMap cost;
    place->getRepairCost(cost, type);
    return costRefusal(townHall, cost, place->getRepairWorkers(type));
}

GRefusal productionRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                           const GProduceItemConfig* item) {
    if (!item)
        return GRefusal::Unavailable;
    if (const GRefusal refusal = workRefusal(place); refusal != GRefusal::None)
        return refusal;
    const IWorldLevel* level = townHall.getLevelScene();
    GResourceMap cost;
    item->getCost(cost, level && level->getLevelConfiguration() ? level->getModifierValues() : nullptr);
    return costRefusal(townHall, cost, item->Workers);
}

bool canBuild(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    return buildRefusal(townHall, place, type) == GRefusal::None;
}

bool canBuild(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    return buildRefusal(townHall, place, type) == GRefusal::None;
}

bool canRepair(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    return repairRefusal(townHall, place, type) == GRefusal::None;
}

bool canDestroy(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    if (!type || !place || !place->isReachable())
        return false;
    // The demolition's workers carry its cost: without it they would never
    // set off.
    GResourceMap cost;
    place->getDestroyCost(cost, type);
    return townHall.affords(cost, place->getDestroyWorkers(type));
}

bool canAffordUniqueUpgrade(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                            const GUniqUpgradeConfig* upgrade) {
    return upgrade && canWorkAt(place) && townHall.affords(upgrade->Build.Resources, upgrade->Build.Workers);
}

bool canAffordProduction(const GMajorOfficeNode& townHall, const GBuildingNode* place, const GProduceItemConfig* item) {
    return productionRefusal(townHall, place, item) == GRefusal::None;
}

bool canAffordFeature(const GMajorOfficeNode& townHall, const GBuildingNode* place, int index) {
    if (!canWorkAt(place) || !isIdle(place))
        return false;
    const GActiveFeature* feature = featureAt(place, index);
    return feature && feature->getState() == GActiveFeature::Ready &&
           townHall.affords(feature->RequiredResources, feature->Workers);
}

bool startBuild(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* type) {
    if (!isIdle(place) || !place->getType() || place->getType()->Level != 0 || !type ||
        !canBuild(townHall, place, type))
        return false;
    handOver(place, GBuildingNode::TaskBuild, new GGameTaskBuilding(townHall.getLevelScene(), place, type, nullptr));
    const CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
    townHall.postDeferredToParent(message.get(), CEventReceiver::HandleThenParent);
    return true;
}

bool startLevelUp(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* next) {
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 || !next ||
        !canBuild(townHall, place, next) || !place->isOperating())
        return false;
    handOver(place, GBuildingNode::TaskBuild, new GGameTaskBuilding(townHall.getLevelScene(), place, next, nullptr));
    recalculate(townHall);
    return true;
}

bool startUniqueUpgrade(GMajorOfficeNode& townHall, GBuildingNode* place, CName upgradeType) {
    const ObjectsConfiguration* objects = townHall.getObjectsConfiguration();
    if (!objects || !isIdle(place) || !place->isOperating() || !place->getType() || place->getType()->Level == 0)
        return false;
    GBuildingConfig* type = objects->findBuilding(place->getType()->Name);
    GUniqUpgradeConfig* upgrade = type ? objects->findUniqUpgrade(upgradeType, type->Name) : nullptr;
    if (!upgrade || !canAffordUniqueUpgrade(townHall, place, upgrade))
        return false;
    handOver(place, GBuildingNode::TaskUniqueUpgrade,
             new GGameTaskBuilding(townHall.getLevelScene(), place, type, upgrade));
    recalculate(townHall);
    return true;
}

bool startProduction(GMajorOfficeNode& townHall, GBuildingNode* place, GProduceItemConfig* item) {
    if (!isIdle(place) || !item || !place->getType() || !canAffordProduction(townHall, place, item))
        return false;
    handOver(place, GBuildingNode::TaskProduce,
             new GGameTaskProduceItem(townHall.getLevelScene(), place, place->getType(), item));
    recalculate(townHall);
    return true;
}

bool startFeature(GMajorOfficeNode& townHall, GBuildingNode* place, int index) {
    if (!isIdle(place) || !place->getType() || !canAffordFeature(townHall, place, index))
        return false;
    handOver(place, GBuildingNode::TaskActiveFeature,
             new GGameTaskActiveFeature(townHall.getLevelScene(), place, place->getType(), index));
    recalculate(townHall);
    return true;
}

bool startDestroy(GMajorOfficeNode& townHall, GBuildingNode* place) {
    static const CName emptyPlace("BuildingPlace");
    const ObjectsConfiguration* objects = townHall.getObjectsConfiguration();
    if (!objects || !isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        !canDestroy(townHall, place, place->getType()))
        return false;
    GBuildingConfig* empty = objects->findBuilding(emptyPlace);
    if (!empty)
        return false;
    handOver(place, GBuildingNode::TaskDestroy, new GGameTaskDestroy(townHall.getLevelScene(), place, empty));
    recalculate(townHall);
    return true;
}

bool startRepair(GMajorOfficeNode& townHall, GBuildingNode* place) {
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        !canRepair(townHall, place, place->getType()) || place->getDamageState() != GBuildingNode::DamageBroken)
        return false;
    handOver(place, GBuildingNode::TaskRepair, new GGameTaskRepair(townHall.getLevelScene(), place, place->getType()));
    place->setDamageState(GBuildingNode::DamageNone, false);
    recalculate(townHall);
    return true;
}

bool startRestore(GMajorOfficeNode& townHall, GBuildingNode* place) {
    // The restore's workers carry the Build cost: like the other starts it
    // needs the place reachable, the cost and the workers.
    if (!isIdle(place) || !place->getType() || place->getType()->Level == 0 ||
        place->getDamageState() != GBuildingNode::DamageRestore || !canBuild(townHall, place, place->getType()))
        return false;
    handOver(place, GBuildingNode::TaskRepair, new GGameTaskRestore(townHall.getLevelScene(), place, place->getType()));
    place->setDamageState(GBuildingNode::DamageNone, false);
    return true;
}

bool buyResource(GMajorOfficeNode& townHall, CName resource, int amount, int price) {
    if (townHall.getMoney() < price)
        return false;
    townHall.addResource(resource, amount);
    townHall.addResource(nameIdMoney(), -price);
    const CRefHandle<GResourceBoughtMessage> message(new GResourceBoughtMessage(resource, amount, price));
    townHall.sendToLevelScene(message.get());
    return true;
}

bool sellResource(GMajorOfficeNode& townHall, CName resource, int amount, int price) {
    if (townHall.getResource(resource) < amount)
        return false;
    townHall.addResource(resource, -amount);
    townHall.addResource(nameIdMoney(), price);
    const CRefHandle<GResourceSoldMessage> message(new GResourceSoldMessage(resource, amount, price));
    townHall.sendToLevelScene(message.get());
    return true;
}

bool orderWorkers(GMajorOfficeNode& townHall, const GWorkerOffer* offer) {
    const IWorldLevel* level = townHall.getLevelScene();
    const GLevelModifierValues* values = level && level->getLevelConfiguration() ? level->getModifierValues() : nullptr;
    if (!offer || !values)
        return false;
    const int cost = values->workerPrice(offer->Price);
    if (townHall.getMoney() < cost)
        return false;
    townHall.setWorkerOrder(offer->Count, offer->DeliveryTime);
    townHall.addResource(nameIdMoney(), -cost);
    recalculate(townHall);
    if (townHall.getWorkersProgress()) {
        static const CName appear("WorkersProgressAppear");
        townHall.applyStateRecursive(appear, nullptr);
    }
    return true;
}
