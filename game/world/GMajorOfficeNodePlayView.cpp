// The headquarters as the play screen commands it: each command is one of
// the headquarters operations, run on this headquarters.

#include "game/world/GHeadquartersOperations.h"
#include "game/world/GMajorOfficeNode.h"

int GMajorOfficeNode::getOwnedWorkerCount() const { return int(getAllWorkers().size()); }

bool GMajorOfficeNode::canBuildAt(const GBuildingNode* place, const GBuildingConfig* type) const {
    return ::canBuild(*this, place, type);
}

bool GMajorOfficeNode::canProduceAt(const GBuildingNode* place, const GProduceItemConfig* item) const {
    return ::canAffordProduction(*this, place, item);
}

bool GMajorOfficeNode::orderBuild(GBuildingNode* place, GBuildingConfig* type) {
    return ::startBuild(*this, place, type);
}

bool GMajorOfficeNode::orderLevelUp(GBuildingNode* place, GBuildingConfig* next) {
    return ::startLevelUp(*this, place, next);
}

bool GMajorOfficeNode::orderUniqueUpgrade(GBuildingNode* place, CName upgradeType) {
    return ::startUniqueUpgrade(*this, place, upgradeType);
}

bool GMajorOfficeNode::orderProduction(GBuildingNode* place, GProduceItemConfig* item) {
    return ::startProduction(*this, place, item);
}

bool GMajorOfficeNode::orderDestroy(GBuildingNode* place) { return ::startDestroy(*this, place); }

bool GMajorOfficeNode::orderRepair(GBuildingNode* place) { return ::startRepair(*this, place); }

bool GMajorOfficeNode::orderRestore(GBuildingNode* place) { return ::startRestore(*this, place); }

bool GMajorOfficeNode::orderWorkers(const GWorkerOffer* offer) { return ::orderWorkers(*this, offer); }

bool GMajorOfficeNode::buy(CName resource, int amount, int price) {
    return ::buyResource(*this, resource, amount, price);
}

bool GMajorOfficeNode::sell(CName resource, int amount, int price) {
    return ::sellResource(*this, resource, amount, price);
}
