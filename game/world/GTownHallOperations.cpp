#include "game/world/GTownHallOperations.h"

#include "engine/scene/BaseNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/world/GGameTaskActiveFeature.h"
#include "game/world/GGameTaskBuilding.h"
#include "game/world/GGameTaskDestroy.h"
#include "game/world/GGameTaskProduceItem.h"
#include "game/world/GGameTaskRestore.h"
#include "game/world/GGameTaskServe.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GObjectNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/IPlayLevel.h"
#include "game/world/IWorldLevel.h"

#include <climits>
#include <cstddef>
#include <iterator>

namespace {

// Hands `task` (its creation reference) to `place` under `kind`.
void handOver(GBuildingNode* place, int kind, GGameTask* task) {
    place->setTask(kind, task);
    task->release();
}

void recalculate(const GMajorOfficeNode& townHall) {
    if (IWorldLevel* level = townHall.getLevelScene())
        level->recalculate();
}

// The level's modifiers; null while it has no configuration.
const GLevelModifierValues* modifiersOf(const IWorldLevel* level) {
    return level && level->getLevelConfiguration() ? level->getModifierValues() : nullptr;
}

const GLevelModifierValues* modifiersOf(const GMajorOfficeNode& townHall) {
    return modifiersOf(townHall.getLevelScene());
}

// The game's constants as the level has them, else their defaults.
const GlobalConfig& globalOf(const IWorldLevel* level) {
    static const CRefHandle<GlobalConfig> defaults(new GlobalConfig);
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    return global ? *global : *defaults;
}

// Whether the level played is `fromLevel` or a later one; a level whose
// number is unknown (0) is held to no number.
bool levelReached(const IWorldLevel* level, int fromLevel) {
    const int number = level ? level->getLevelNumber() : 0;
    return number <= 0 || number >= fromLevel;
}

const GBuildingConfig* typeOf(const GBuildingNode* place) { return place ? place->getType() : nullptr; }

// A place with a building on it (Level above 0).
bool isBuilt(const GBuildingNode* place) { return typeOf(place) && place->getType()->Level != 0; }

bool isIdle(const GBuildingNode* place) { return place->getTaskKind() == GBuildingNode::TaskNone; }

// Why the town hall cannot pay `cost` and send `workers`: the first of Money,
// Materials and Gold the store lacks, then Workers, else Goods (a quest
// item); None when it can.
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
    return townHall.affords(GResourceMap(), workers) ? GRefusal::Goods : GRefusal::Workers;
}

// Whether the place can be worked at: reachable (or taken as reached, with
// `pastRoad`) and with its required services.
GRefusal workRefusal(const GBuildingNode* place, bool pastRoad = false) {
    if (!pastRoad && !place->isReachable())
        return GRefusal::Unreachable;
    return place->hasRequiredServices() ? GRefusal::None : GRefusal::NoServices;
}

// The building stands whole: visible and neither broken nor dirty.
GRefusal wholeRefusal(const GBuildingNode* place) {
    if (!place->isVisible())
        return GRefusal::Unavailable;
    return place->getDamageState() == GBuildingNode::DamageNone ? GRefusal::None : GRefusal::Damaged;
}

// The first refusal of `checks` that is not None.
template <class... F> GRefusal firstOf(F&&... checks) {
    GRefusal refusal = GRefusal::None;
    (void)((refusal = checks(), refusal == GRefusal::None) && ...);
    return refusal;
}

// The record the level finds for the unique upgrade of `upgradeType` made
// for the place's type; null when there is none.
const GUniqUpgradeConfig* upgradeFor(const GBuildingNode* place, CName upgradeType) {
    const ObjectsConfiguration* objects = place->getObjectsConfiguration();
    const GBuildingConfig* type = objects ? objects->findBuilding(place->getType()->Name) : nullptr;
    return type ? objects->findUniqUpgrade(upgradeType, type->Name) : nullptr;
}

const GActiveFeature* featureAt(const GBuildingNode* place, int index) {
    return index >= 0 && place->getFeatures() ? place->getFeatures()->get(uint32_t(index)) : nullptr;
}

GBuildingConfig* emptyPlaceRecord(const GBuildingNode* place) {
    static const CName emptyPlace("BuildingPlace");
    const ObjectsConfiguration* objects = place->getObjectsConfiguration();
    return objects ? objects->findBuilding(emptyPlace) : nullptr;
}

// The level's leave for a building of `name` (of the record `type`, when
// there is one).
GRefusal leaveRefusal(const IWorldLevel* level, CName name, const GBuildingConfig* type) {
    const LevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (configuration)
        for (CName forbidden : configuration->ForbiddenBuildings)
            if (forbidden == name)
                return GRefusal::NotInLevel;
    return type && !levelReached(level, type->AllowedFromLevel) ? GRefusal::NotInLevel : GRefusal::None;
}

} // namespace

GBuildingNode* worldPlaceOf(IPlayBuilding* place) {
    return place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr;
}

const GBuildingNode* worldPlaceOf(const IPlayBuilding* place) {
    return place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr;
}

// ---------------------------------------------------------------------------
// The level's leave and the ground

GRefusal levelRefusal(const IWorldLevel* level, CName building) {
    const ObjectsConfiguration* objects = level ? level->getObjectsConfiguration() : nullptr;
    return leaveRefusal(level, building, objects ? objects->findBuilding(building) : nullptr);
}

GRefusal destroyLevelRefusal(const IWorldLevel* level) {
    return levelReached(level, globalOf(level).AllowDestroyFromLevel) ? GRefusal::None : GRefusal::NotInLevel;
}

GRefusal uniqueUpgradeLevelRefusal(const IWorldLevel* level, CName upgradeType) {
    const GlobalConfig& global = globalOf(level);
    // The first kind's button shows from one level on, the second's from
    // another.
    static const CName first(kUniqueUpgradeTypes[0]);
    const int shownFrom = upgradeType == first ? global.AllowUniqUpGuestsFromLevel : global.AllowUniqUpIncomeFromLevel;
    return levelReached(level, shownFrom) ? GRefusal::None : GRefusal::NotInLevel;
}

namespace {

// Whether the services the type needs reach the place.
GRefusal licenceRefusal(const GBuildingNode* place, const GBuildingConfig* type) {
    return place->isRequiredServiceProvided(place->getPlaceNumber(), type) ? GRefusal::None : GRefusal::NoLicence;
}

} // namespace

GRefusal siteRefusal(const GBuildingNode* place, const GBuildingConfig* type) {
    if (!place || !type)
        return GRefusal::Unavailable;
    if (!place->isReachable())
        return GRefusal::Unreachable;
    return licenceRefusal(place, type);
}

int shortOf(const GMajorOfficeNode& townHall, CName resource, int amount) {
    long long have = 0;
    if (resource == nameIdWorkers())
        have = townHall.getWorkersCount();
    else if (resource == nameIdGuests())
        have = townHall.getLevelScene() ? townHall.getLevelScene()->getLevelGuests() : 0;
    else
        have = townHall.getResource(resource);
    const long long missing = (long long)amount - have;
    return missing <= 0 ? 0 : missing > INT_MAX ? INT_MAX : int(missing);
}

void productionCost(const IWorldLevel* level, const GProduceItemConfig* item, GResourceMap& cost) {
    cost.clear();
    if (item)
        item->getCost(cost, modifiersOf(level));
}

void productionYield(const IWorldLevel* level, const GProduceItemConfig* item, GResourceMap& yield) {
    yield.clear();
    if (item)
        item->getYield(yield, modifiersOf(level));
}

// ---------------------------------------------------------------------------
// Commands on building places

namespace {

// Whether the town hall holds what building the type on the place costs.
GRefusal buildCostRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    GResourceMap cost;
    place->getBuildCost(cost, type);
    return costRefusal(townHall, cost, place->getBuildWorkers(type));
}

} // namespace

GRefusal workAndCostRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    if (!place || !type)
        return GRefusal::Unavailable;
    if (const GRefusal refusal = workRefusal(place); refusal != GRefusal::None)
        return refusal;
    // No train would ever stop at a station off the railway.
    if (!place->railwayAllows(type))
        return GRefusal::NoRailway;
    return buildCostRefusal(townHall, place, type);
}

namespace {

GRefusal buildRefusalOf(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type,
                        bool pastRoad) {
    if (!type || !typeOf(place) || isBuilt(place))
        return GRefusal::Unavailable;
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; },
                   [&] { return leaveRefusal(place->getLevelScene(), type->Name, type); },
                   [&] { return workRefusal(place, pastRoad); },
                   [&] { return place->railwayAllows(type) ? GRefusal::None : GRefusal::NoRailway; },
                   [&] { return licenceRefusal(place, type); },
                   [&] { return buildCostRefusal(townHall, place, type); });
}

} // namespace

GRefusal buildRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* type) {
    return buildRefusalOf(townHall, place, type, false);
}

GRefusal buildRefusalPastRoad(const IWorkerDispatch& townHall, const GBuildingNode* place,
                              const GBuildingConfig* type) {
    return buildRefusalOf(townHall, place, type, true);
}

GRefusal levelUpRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place, const GBuildingConfig* next) {
    if (!next || !isBuilt(place))
        return GRefusal::Unavailable;
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; },
                   [&] { return leaveRefusal(place->getLevelScene(), next->Name, next); },
                   [&] { return wholeRefusal(place); }, [&] { return workRefusal(place); },
                   [&] { return place->railwayAllows(next) ? GRefusal::None : GRefusal::NoRailway; },
                   [&] { return licenceRefusal(place, next); },
                   [&] { return buildCostRefusal(townHall, place, next); });
}

GRefusal uniqueUpgradeRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place, CName upgradeType) {
    const GUniqUpgradeConfig* upgrade = isBuilt(place) ? upgradeFor(place, upgradeType) : nullptr;
    if (!upgrade)
        return GRefusal::Unavailable;
    const IWorldLevel* level = place->getLevelScene();
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; },
                   [&] {
                       return levelReached(level, upgrade->AllowedFromLevel)
                                  ? uniqueUpgradeLevelRefusal(level, upgradeType)
                                  : GRefusal::NotInLevel;
                   },
                   [&] { return wholeRefusal(place); },
                   // A building takes one unique upgrade, of either kind.
                   [&] { return place->hasUniqueUpgrade(CName()) ? GRefusal::Upgraded : GRefusal::None; },
                   [&] { return workRefusal(place); },
                   [&] { return costRefusal(townHall, upgrade->Build.Resources, upgrade->Build.Workers); });
}

GRefusal productionRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place,
                           const GProduceItemConfig* item) {
    if (!item || !isBuilt(place))
        return GRefusal::Unavailable;
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; }, [&] { return wholeRefusal(place); },
                   [&] { return workRefusal(place); },
                   [&] {
                       GResourceMap cost;
                       productionCost(townHall.getLevelScene(), item, cost);
                       return costRefusal(townHall, cost, item->Workers);
                   });
}

GRefusal featureRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place, int index) {
    const GActiveFeature* feature = typeOf(place) ? featureAt(place, index) : nullptr;
    if (!feature)
        return GRefusal::Unavailable;
    // A feature is the building at work beyond its trade: one that does not
    // work (broken, dirty, a ruin still to restore) holds none, and a click
    // on it opens its page for the mending.
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; }, [&] { return wholeRefusal(place); },
                   [&] { return feature->getState() == GActiveFeature::Ready ? GRefusal::None : GRefusal::NotReady; },
                   [&] { return workRefusal(place); },
                   [&] { return costRefusal(townHall, feature->RequiredResources, feature->Workers); });
}

GRefusal destroyRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place) {
    if (!isBuilt(place))
        return GRefusal::Unavailable;
    // A type never pulled down is told as such whatever else holds: the
    // play screen hides its destroy button on this answer.
    if (!place->getType()->CanBeDestroyed)
        return GRefusal::NotDestroyable;
    if (!emptyPlaceRecord(place))
        return GRefusal::Unavailable;
    const IWorldLevel* level = place->getLevelScene();
    return firstOf([&] { return destroyLevelRefusal(level); },
                   [&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; },
                   [&] { return place->isReachable() ? GRefusal::None : GRefusal::Unreachable; },
                   // The demolition's workers carry its cost: without it they would
                   // never set off.
                   [&] {
                       GResourceMap cost;
                       place->getDestroyCost(cost);
                       return costRefusal(townHall, cost, place->getDestroyWorkers());
                   });
}

GRefusal repairRefusal(const GMajorOfficeNode& townHall, const GBuildingNode* place) {
    if (!isBuilt(place) || place->getDamageState() != GBuildingNode::DamageBroken)
        return GRefusal::Unavailable;
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; }, [&] { return workRefusal(place); },
                   [&] {
                       GResourceMap cost;
                       place->getRepairCost(cost);
                       return costRefusal(townHall, cost, place->getRepairWorkers());
                   });
}

GRefusal restoreRefusal(const IWorkerDispatch& townHall, const GBuildingNode* place) {
    if (!isBuilt(place) || place->getDamageState() != GBuildingNode::DamageRestore)
        return GRefusal::Unavailable;
    // The restore's workers carry the Build cost: like the other starts it
    // needs the place reachable, the cost and the workers.
    return firstOf([&] { return isIdle(place) ? GRefusal::None : GRefusal::Busy; },
                   [&] { return workAndCostRefusal(townHall, place, place->getType()); });
}

GRefusal cancelRefusal(const GBuildingNode* place) {
    if (!place || place->getTaskKind() == GBuildingNode::TaskNone)
        return GRefusal::Unavailable;
    // A production or a feature has nothing to put back.
    const int kind = place->getTaskKind();
    return kind == GBuildingNode::TaskProduce || kind == GBuildingNode::TaskActiveFeature ? GRefusal::Uncancellable
                                                                                          : GRefusal::None;
}

namespace {

const GOnRoadLocationNode* locationOf(const GBuildingNode* node) {
    return dynamic_cast<const GOnRoadLocationNode*>(node);
}

// A place by the road waits for the player's click.
GRefusal waitingRefusal(const GOnRoadLocationNode* location) {
    return location->getWorkState() == GOnRoadLocationNode::Available ? GRefusal::None : GRefusal::Busy;
}

// A place by the road taken away (a pile its building's work cleared off)
// is no longer there to send anyone to.
GRefusal shownRefusal(const GBuildingNode* location) {
    return location->isVisible() ? GRefusal::None : GRefusal::Unavailable;
}

} // namespace

GRefusal clearRefusal(const IWorkerDispatch& townHall, const GBuildingNode* location) {
    const GOnRoadLocationNode* onRoad = locationOf(location);
    if (!onRoad || !typeOf(location))
        return GRefusal::Unavailable;
    return firstOf([&] { return shownRefusal(location); }, [&] { return workRefusal(location); },
                   [&] { return waitingRefusal(onRoad); },
                   [&] { return workAndCostRefusal(townHall, location, typeOf(location)); });
}

GRefusal guideRefusal(const GBuildingNode* location) {
    const GOnRoadLocationNode* onRoad = locationOf(location);
    if (!onRoad)
        return GRefusal::Unavailable;
    return firstOf([&] { return shownRefusal(location); },
                   [&] { return location->isReachable() ? GRefusal::None : GRefusal::Unreachable; },
                   [&] { return waitingRefusal(onRoad); });
}

// ---------------------------------------------------------------------------
// The list and the starts

namespace {

// Hands `task` (its creation reference) to the place and lets the level
// count the change.
bool beginBuild(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* type) {
    handOver(place, GBuildingNode::TaskBuild, new GGameTaskBuilding(townHall.getLevelScene(), place, type, nullptr));
    const CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
    townHall.postDeferredToParent(message.get(), CEventReceiver::HandleThenParent);
    return true;
}

bool beginLevelUp(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* next) {
    handOver(place, GBuildingNode::TaskBuild, new GGameTaskBuilding(townHall.getLevelScene(), place, next, nullptr));
    recalculate(townHall);
    return true;
}

bool beginUniqueUpgrade(GMajorOfficeNode& townHall, GBuildingNode* place, CName upgradeType) {
    GBuildingConfig* type = place->getObjectsConfiguration()->findBuilding(place->getType()->Name);
    GUniqUpgradeConfig* upgrade = place->getObjectsConfiguration()->findUniqUpgrade(upgradeType, type->Name);
    handOver(place, GBuildingNode::TaskUniqueUpgrade,
             new GGameTaskBuilding(townHall.getLevelScene(), place, type, upgrade));
    recalculate(townHall);
    return true;
}

bool beginProduction(GMajorOfficeNode& townHall, GBuildingNode* place, GProduceItemConfig* item) {
    handOver(place, GBuildingNode::TaskProduce,
             new GGameTaskProduceItem(townHall.getLevelScene(), place, place->getType(), item));
    recalculate(townHall);
    return true;
}

bool beginFeature(GMajorOfficeNode& townHall, GBuildingNode* place, int index) {
    handOver(place, GBuildingNode::TaskActiveFeature,
             new GGameTaskActiveFeature(townHall.getLevelScene(), place, place->getType(), index));
    recalculate(townHall);
    return true;
}

bool beginDestroy(GMajorOfficeNode& townHall, GBuildingNode* place) {
    handOver(place, GBuildingNode::TaskDestroy,
             new GGameTaskDestroy(townHall.getLevelScene(), place, emptyPlaceRecord(place)));
    recalculate(townHall);
    return true;
}

bool beginRepair(GMajorOfficeNode& townHall, GBuildingNode* place) {
    handOver(place, GBuildingNode::TaskRepair, new GGameTaskRepair(townHall.getLevelScene(), place, place->getType()));
    place->setDamageState(GBuildingNode::DamageNone, false);
    recalculate(townHall);
    return true;
}

bool beginRestore(GMajorOfficeNode& townHall, GBuildingNode* place) {
    handOver(place, GBuildingNode::TaskRepair, new GGameTaskRestore(townHall.getLevelScene(), place, place->getType()));
    place->setDamageState(GBuildingNode::DamageNone, false);
    return true;
}

bool beginCancel(GBuildingNode* place) {
    static_cast<void>(place->cancelTask());
    // A station that stands idle again waits the full interval for its
    // first train.
    if (isStation(place->getType()) && place->getTaskKind() == GBuildingNode::TaskNone)
        place->setNoTrainYet(false);
    return true;
}

bool beginClear(GBuildingNode* location) {
    auto* onRoad = dynamic_cast<GOnRoadLocationNode*>(location);
    if (!onRoad)
        return false;
    onRoad->startWork();
    return onRoad->getWorkState() != GOnRoadLocationNode::Available;
}

bool beginGuide(GBuildingNode* location) {
    auto* onRoad = dynamic_cast<GOnRoadLocationNode*>(location);
    if (!onRoad)
        return false;
    onRoad->startTakeMaterials();
    return onRoad->getWorkState() != GOnRoadLocationNode::Available;
}

bool beginHire(GMajorOfficeNode& townHall, const GWorkerOffer* offer) {
    townHall.setWorkerOrder(offer->Count, offer->DeliveryTime);
    townHall.addResource(nameIdMoney(), -modifiersOf(townHall)->workerPrice(offer->Price));
    recalculate(townHall);
    if (townHall.getWorkersProgress()) {
        static const CName appear("WorkersProgressAppear");
        townHall.applyStateRecursive(appear, nullptr);
    }
    return true;
}

bool beginTrade(GMajorOfficeNode& townHall, GBuildingNode* station, BaseNode* train, int index);

// Each kind's rule and start, in the kinds' order: the rule names why the
// command cannot be given now (None when it can); the start gives it as the
// list holds it, once its rule said None.
struct KindGate {
    GPlayerCommand::Kind kind;
    GRefusal (*answer)(const GMajorOfficeNode& townHall, GBuildingNode* place, const GPlayerCommand& command);
    bool (*start)(GMajorOfficeNode& townHall, GBuildingNode* place, const GPlayerCommand& command);
};

using C = GPlayerCommand;
using Hall = GMajorOfficeNode;
using Place = GBuildingNode;

constexpr KindGate kGates[] = {
    {C::Build, [](const Hall& h, Place* p, const C& c) { return buildRefusal(h, p, c.type); },
     [](Hall& h, Place* p, const C& c) { return beginBuild(h, p, c.type); }},
    {C::LevelUp, [](const Hall& h, Place* p, const C& c) { return levelUpRefusal(h, p, c.type); },
     [](Hall& h, Place* p, const C& c) { return beginLevelUp(h, p, c.type); }},
    {C::UniqueUpgrade, [](const Hall& h, Place* p, const C& c) { return uniqueUpgradeRefusal(h, p, c.upgradeType); },
     [](Hall& h, Place* p, const C& c) { return beginUniqueUpgrade(h, p, c.upgradeType); }},
    {C::Produce, [](const Hall& h, Place* p, const C& c) { return productionRefusal(h, p, c.item); },
     [](Hall& h, Place* p, const C& c) { return beginProduction(h, p, c.item); }},
    {C::Feature, [](const Hall& h, Place* p, const C& c) { return featureRefusal(h, p, c.index); },
     [](Hall& h, Place* p, const C& c) { return beginFeature(h, p, c.index); }},
    {C::Repair, [](const Hall& h, Place* p, const C&) { return repairRefusal(h, p); },
     [](Hall& h, Place* p, const C&) { return beginRepair(h, p); }},
    {C::Restore, [](const Hall& h, Place* p, const C&) { return restoreRefusal(h, p); },
     [](Hall& h, Place* p, const C&) { return beginRestore(h, p); }},
    {C::Destroy, [](const Hall& h, Place* p, const C&) { return destroyRefusal(h, p); },
     [](Hall& h, Place* p, const C&) { return beginDestroy(h, p); }},
    {C::Cancel, [](const Hall&, Place* p, const C&) { return cancelRefusal(p); },
     [](Hall&, Place* p, const C&) { return beginCancel(p); }},
    {C::Clear, [](const Hall& h, Place* p, const C&) { return clearRefusal(h, p); },
     [](Hall&, Place* p, const C&) { return beginClear(p); }},
    {C::Guide, [](const Hall&, Place* p, const C&) { return guideRefusal(p); },
     [](Hall&, Place* p, const C&) { return beginGuide(p); }},
    {C::Hire, [](const Hall& h, Place*, const C& c) { return hireRefusal(h, c.offer); },
     [](Hall& h, Place*, const C& c) { return beginHire(h, c.offer); }},
    {C::Trade, [](const Hall& h, Place*, const C& c) { return tradeRefusal(h, c.train, c.index); },
     [](Hall& h, Place* p, const C& c) { return beginTrade(h, p, c.train, c.index); }},
};

// A row for every kind, each in its kind's place.
constexpr bool gatesInKindOrder() {
    for (int i = 0; i < int(std::size(kGates)); ++i)
        if (kGates[i].kind != i)
            return false;
    return true;
}
static_assert(std::size(kGates) == size_t(GPlayerCommand::KindCount), "a rule and a start for every kind");
static_assert(gatesInKindOrder(), "the rows in the kinds' order");

// The rule's answer to a command of the list.
GRefusal ruleAnswer(const GMajorOfficeNode& townHall, const GPlayerCommand& command) {
    if (unsigned(command.kind) >= unsigned(GPlayerCommand::KindCount))
        return GRefusal::Unavailable;
    return kGates[command.kind].answer(townHall, worldPlaceOf(command.place), command);
}

} // namespace

void listCommands(const GMajorOfficeNode& townHall, GBuildingNode* place, CArray<GPlayerCommand>& out) {
    IWorldLevel* level = townHall.getLevelScene();
    GCommandSource source;
    source.objects = level ? level->getObjectsConfiguration() : nullptr;
    source.tabs = level ? level->getTabsConfiguration() : nullptr;
    source.configuration = level ? level->getLevelConfiguration() : nullptr;
    source.modifiers = modifiersOf(level);
    source.townHall = &townHall;
    source.uniqueShown = [level](CName upgradeType) {
        return uniqueUpgradeLevelRefusal(level, upgradeType) == GRefusal::None;
    };
    source.answer = [&townHall](const GPlayerCommand& command) { return ruleAnswer(townHall, command); };
    offeredCommands(source, place, out);
}

namespace {

// `wanted` as the list of its place holds it, with everything it names and
// its answer; false where the list does not hold it.
bool listedCommand(const GMajorOfficeNode& townHall, const GPlayerCommand& wanted, GPlayerCommand& out) {
    GBuildingNode* place = worldPlaceOf(wanted.place);
    if (!place)
        return false;
    CArray<GPlayerCommand> offered;
    listCommands(townHall, place, offered);
    const GPlayerCommand* listed = findCommand(offered, wanted);
    if (listed)
        out = *listed;
    return listed != nullptr;
}

} // namespace

GRefusal commandRefusal(const GMajorOfficeNode& townHall, const GPlayerCommand& command) {
    if (!worldPlaceOf(command.place))
        return GRefusal::Unavailable;
    GPlayerCommand listed;
    return listedCommand(townHall, command, listed) ? listed.refusal : GRefusal::NotOffered;
}

bool giveCommand(GMajorOfficeNode& townHall, const GPlayerCommand& wanted) {
    // What is given is the command as the list holds it (a production's
    // order, an entry's type), never what the asker put beside it.
    GPlayerCommand command;
    if (!listedCommand(townHall, wanted, command) || command.refusal != GRefusal::None)
        return false;
    return kGates[command.kind].start(townHall, worldPlaceOf(command.place), command);
}

// ---------------------------------------------------------------------------
// Hiring and trading

namespace {

// Buying goods for `price` Money.
GRefusal buyRefusal(const GObjectNode& store, int price) {
    return store.getMoney() < price ? GRefusal::Money : GRefusal::None;
}

// Selling `amount` of `resource`: the store lacks Materials, Gold, else
// other goods.
GRefusal sellRefusal(const GObjectNode& store, CName resource, int amount) {
    if (store.getResource(resource) >= amount)
        return GRefusal::None;
    return resource == nameIdMaterials() ? GRefusal::Materials
           : resource == nameIdGold()    ? GRefusal::Gold
                                         : GRefusal::Goods;
}

} // namespace

GRefusal hireRefusal(const GHireStock& stock, const GWorkerOffer* offer, const GLevelModifierValues* values) {
    if (!offer || !values)
        return GRefusal::Unavailable;
    if (stock.orderTimeLeft >= 0)
        return GRefusal::Busy;
    // Workers past the level's most would be paid for and never come.
    if ((long long)stock.ownedWorkers + offer->Count > IPlayTownHall::MaxWorkers)
        return GRefusal::WorkerCap;
    // Room for the free workers with the offer's (hireGuests).
    if ((long long)stock.workersLimit < (long long)stock.freeWorkers + offer->Count)
        return GRefusal::WorkerRoom;
    return stock.money < values->workerPrice(offer->Price) ? GRefusal::Money : GRefusal::None;
}

GRefusal hireRefusal(const GMajorOfficeNode& townHall, const GWorkerOffer* offer) {
    GHireStock stock;
    stock.orderTimeLeft = townHall.getOrderTimeLeft();
    stock.ownedWorkers = int(townHall.getAllWorkers().size());
    stock.freeWorkers = townHall.getWorkersCount();
    stock.workersLimit = townHall.getWorkersLimit();
    stock.money = townHall.getMoney();
    return hireRefusal(stock, offer, modifiersOf(townHall));
}

int hireGuests(const GMajorOfficeNode& townHall, const GWorkerOffer* offer) {
    if (!offer)
        return 0;
    const long long workers = (long long)townHall.getWorkersCount() + offer->Count;
    return townHall.getGuestsForWorkers(workers > INT_MAX ? INT_MAX : int(workers));
}

GRefusal tradeRefusal(const GObjectNode& store, const BaseNode* train, int index) {
    const auto* offers = dynamic_cast<const IPlayTrain*>(train);
    GTrainOffer offer;
    // A lot of nothing is no trade: money never changes hands for it.
    if (!offers || !offers->getTrainOffer(index, offer) || offers->getTrainState() < IPlayTrain::Standing ||
        offer.amount < 1)
        return GRefusal::Unavailable;
    // One trade a train: it leaves with the rest of its offers.
    if (offers->getTrainState() != IPlayTrain::Standing)
        return GRefusal::Leaving;
    GTrainOffer other;
    for (int i = 0; offers->getTrainOffer(i, other); ++i)
        if (other.used)
            return GRefusal::Leaving;
    return offer.sale ? sellRefusal(store, offer.resource, offer.amount) : buyRefusal(store, offer.price);
}

bool buyResource(GMajorOfficeNode& townHall, CName resource, int amount, int price) {
    if (buyRefusal(townHall, price) != GRefusal::None)
        return false;
    townHall.addResource(resource, amount);
    townHall.addResource(nameIdMoney(), -price);
    const CRefHandle<GResourceBoughtMessage> message(new GResourceBoughtMessage(resource, amount, price));
    townHall.sendToLevelScene(message.get());
    return true;
}

bool sellResource(GMajorOfficeNode& townHall, CName resource, int amount, int price) {
    if (sellRefusal(townHall, resource, amount) != GRefusal::None)
        return false;
    townHall.addResource(resource, -amount);
    townHall.addResource(nameIdMoney(), price);
    const CRefHandle<GResourceSoldMessage> message(new GResourceSoldMessage(resource, amount, price));
    townHall.sendToLevelScene(message.get());
    return true;
}

namespace {

bool beginTrade(GMajorOfficeNode& townHall, GBuildingNode* station, BaseNode* train, int index) {
    IPlayTrain* offers = playTrainOf(train);
    GTrainOffer offer;
    if (!offers || !offers->getTrainOffer(index, offer))
        return false;
    const bool traded = offer.sale ? sellResource(townHall, offer.resource, offer.amount, offer.price)
                                   : buyResource(townHall, offer.resource, offer.amount, offer.price);
    if (!traded)
        return false;
    offers->markOfferUsed(index);
    recalculate(townHall);
    // One trade a train: the station sends its trains on their way.
    station->sendTrainsAway();
    return true;
}

} // namespace
