// The town hall as the play screen commands it: each command is one of
// the town hall operations, run on this town hall.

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

bool GMajorOfficeNode::canBuildAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::canBuild(*this, worldPlace(place), type);
}

GRefusal GMajorOfficeNode::productionRefusalAt(const IPlayBuilding* place, const GProduceItemConfig* item) const {
    return ::productionRefusal(*this, worldPlace(place), item);
}

bool GMajorOfficeNode::canRepairAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::canRepair(*this, worldPlace(place), type);
}

bool GMajorOfficeNode::canUpgradeAt(const IPlayBuilding* place, const GUniqUpgradeConfig* upgrade) const {
    return ::canAffordUniqueUpgrade(*this, worldPlace(place), upgrade);
}

GBuildListCheck GMajorOfficeNode::buildListCheckAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::buildListCheck(*this, worldPlace(place), type);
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

bool GMajorOfficeNode::orderWorkers(const GWorkerOffer* offer) { return ::orderWorkers(*this, offer); }

bool GMajorOfficeNode::buy(CName resource, int amount, int price) {
    return ::buyResource(*this, resource, amount, price);
}

bool GMajorOfficeNode::sell(CName resource, int amount, int price) {
    return ::sellResource(*this, resource, amount, price);
}
