// The town hall as the play screen asks and commands it: each answer is one
// of the town hall operations (the gate), run on this town hall.

#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GTownHallOperations.h"

// Counts every worker the town hall owns, present or away, unlike getWorkersCount, which counts
// only the free ones.
int GMajorOfficeNode::getOwnedWorkerCount() const { return int(getAllWorkers().size()); }

// This check and the two below are asked of the level scene, not of this building.
GRefusal GMajorOfficeNode::levelRefusalOf(CName building) const { return ::levelRefusal(getLevelScene(), building); }

GRefusal GMajorOfficeNode::destroyLevelRefusal() const { return ::destroyLevelRefusal(getLevelScene()); }

GRefusal GMajorOfficeNode::uniqueUpgradeLevelRefusal(CName upgradeType) const {
    return ::uniqueUpgradeLevelRefusal(getLevelScene(), upgradeType);
}

// The screen's place is turned into its world place before the site check.
GRefusal GMajorOfficeNode::siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return ::siteRefusal(worldPlaceOf(place), type);
}

// This operation and the command ones below get the town hall itself, so they can read its store
// and workers.
int GMajorOfficeNode::getShortfall(CName resource, int amount) const { return ::shortOf(*this, resource, amount); }

void GMajorOfficeNode::listCommandsAt(IPlayBuilding* place, CArray<GPlayerCommand>& out) const {
    ::listCommands(*this, worldPlaceOf(place), out);
}

GRefusal GMajorOfficeNode::commandRefusalOf(const GPlayerCommand& command) const {
    return ::commandRefusal(*this, command);
}

// The only command here that can change state; the rest only answer.
bool GMajorOfficeNode::give(const GPlayerCommand& command) { return ::giveCommand(*this, command); }

int GMajorOfficeNode::getHireGuests(const GWorkerOffer* offer) const { return ::hireGuests(*this, offer); }

// Fills `cost` first, then `yield`, both from the level scene.
void GMajorOfficeNode::getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost,
                                            GResourceMap& yield) const {
    ::productionCost(getLevelScene(), item, cost);
    ::productionYield(getLevelScene(), item, yield);
}
