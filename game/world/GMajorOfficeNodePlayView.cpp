// The town hall as the play screen asks and commands it: each answer is one
// of the town hall operations (the gate), run on this town hall.

#include "game/world/GMajorOfficeNode.h"
#include "game/world/GTownHallOperations.h"

namespace {

// The world's own place behind the play screen's view of it.
GBuildingNode* worldPlace(IPlayBuilding* place) {
    return place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr;
}

const GBuildingNode* worldPlace(const IPlayBuilding* place) {
    return place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr;
}

} // namespace

int GMajorOfficeNode::getOwnedWorkerCount() const { return int(getAllWorkers().size()); }

GRefusal GMajorOfficeNode::levelRefusalOf(CName building) const { return ::levelRefusal(getLevelScene(), building); }

GRefusal GMajorOfficeNode::destroyLevelRefusal() const { return ::destroyLevelRefusal(getLevelScene()); }

GRefusal GMajorOfficeNode::uniqueUpgradeLevelRefusal(CName upgradeType) const {
    return ::uniqueUpgradeLevelRefusal(getLevelScene(), upgradeType);
}

GRefusal GMajorOfficeNode::siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::siteRefusal(worldPlace(place), type);
}

int GMajorOfficeNode::getShortfall(CName resource, int amount) const { return ::shortOf(*this, resource, amount); }

GBuildListCheck GMajorOfficeNode::buildListCheckAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::buildListCheck(*this, worldPlace(place), type);
}

GRefusal GMajorOfficeNode::levelUpRefusalAt(const IPlayBuilding* place, const GBuildingConfig* next) const {
    return ::levelUpRefusal(*this, worldPlace(place), next);
}

GRefusal GMajorOfficeNode::uniqueUpgradeRefusalAt(const IPlayBuilding* place, CName upgradeType) const {
    return ::uniqueUpgradeRefusal(*this, worldPlace(place), upgradeType);
}

GRefusal GMajorOfficeNode::productionRefusalAt(const IPlayBuilding* place, const GProduceItemConfig* item) const {
    return ::productionRefusal(*this, worldPlace(place), item);
}

GRefusal GMajorOfficeNode::destroyRefusalAt(const IPlayBuilding* place) const {
    return ::destroyRefusal(*this, worldPlace(place));
}

GRefusal GMajorOfficeNode::repairRefusalAt(const IPlayBuilding* place) const {
    return ::repairRefusal(*this, worldPlace(place));
}

GRefusal GMajorOfficeNode::restoreRefusalAt(const IPlayBuilding* place) const {
    return ::restoreRefusal(*this, worldPlace(place));
}

GRefusal GMajorOfficeNode::featureRefusalAt(const IPlayBuilding* place, int index) const {
    return ::featureRefusal(*this, worldPlace(place), index);
}

GRefusal GMajorOfficeNode::cancelRefusalAt(const IPlayBuilding* place) const {
    return ::cancelRefusal(worldPlace(place));
}

GRefusal GMajorOfficeNode::clearRefusalAt(const IPlayBuilding* location) const {
    return ::clearRefusal(*this, worldPlace(location));
}

GRefusal GMajorOfficeNode::guideRefusalAt(const IPlayBuilding* location) const {
    return ::guideRefusal(worldPlace(location));
}

GRefusal GMajorOfficeNode::hireRefusalOf(const GWorkerOffer* offer) const { return ::hireRefusal(*this, offer); }

int GMajorOfficeNode::getHireGuests(const GWorkerOffer* offer) const { return ::hireGuests(*this, offer); }

void GMajorOfficeNode::getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost,
                                            GResourceMap& yield) const {
    ::productionCost(getLevelScene(), item, cost);
    ::productionYield(getLevelScene(), item, yield);
}

GRefusal GMajorOfficeNode::tradeRefusalOf(const BaseNode* train, int index) const {
    return ::tradeRefusal(*this, train, index);
}

bool GMajorOfficeNode::orderBuild(IPlayBuilding* place, GBuildingConfig* type) {
    return ::startBuild(*this, worldPlace(place), type);
}

bool GMajorOfficeNode::orderLevelUp(IPlayBuilding* place, GBuildingConfig* next) {
    return ::startLevelUp(*this, worldPlace(place), next);
}

bool GMajorOfficeNode::orderUniqueUpgrade(IPlayBuilding* place, CName upgradeType) {
    return ::startUniqueUpgrade(*this, worldPlace(place), upgradeType);
}

bool GMajorOfficeNode::orderProduction(IPlayBuilding* place, GProduceItemConfig* item) {
    return ::startProduction(*this, worldPlace(place), item);
}

bool GMajorOfficeNode::orderDestroy(IPlayBuilding* place) { return ::startDestroy(*this, worldPlace(place)); }

bool GMajorOfficeNode::orderRepair(IPlayBuilding* place) { return ::startRepair(*this, worldPlace(place)); }

bool GMajorOfficeNode::orderRestore(IPlayBuilding* place) { return ::startRestore(*this, worldPlace(place)); }

bool GMajorOfficeNode::orderFeature(IPlayBuilding* place, int index) {
    return ::startFeature(*this, worldPlace(place), index);
}

bool GMajorOfficeNode::orderCancel(IPlayBuilding* place) { return ::startCancel(worldPlace(place)); }

bool GMajorOfficeNode::orderClear(IPlayBuilding* location) { return ::startClear(*this, worldPlace(location)); }

bool GMajorOfficeNode::orderGuide(IPlayBuilding* location) { return ::startGuide(worldPlace(location)); }

bool GMajorOfficeNode::orderWorkers(const GWorkerOffer* offer) { return ::orderWorkers(*this, offer); }

bool GMajorOfficeNode::trade(BaseNode* train, int index) { return ::startTrade(*this, train, index); }
