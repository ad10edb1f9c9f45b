// Finds the play screen's views of world objects by their node type ids.

#include "game/world/IPlayLevel.h"

#include "game/world/GBuildingNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GTrainNode.h"

// Asked of the node's class itself: a screen may show nodes of the building
// places' type id that are no world places.
IPlayBuilding* playBuildingOf(BaseNode* node) { return dynamic_cast<IPlayBuilding*>(node); }

const IPlayBuilding* playBuildingOf(const BaseNode* node) { return dynamic_cast<const IPlayBuilding*>(node); }

IPlayHeadquarters* playHeadquartersOf(BaseNode* node) { return node ? nodeCast<GMajorOfficeNode>(node) : nullptr; }

IPlayLocation* playLocationOf(BaseNode* node) { return node ? nodeCast<GOnRoadLocationNode>(node) : nullptr; }

IPlayTrain* playTrainOf(BaseNode* node) { return node ? nodeCast<GTrainNode>(node) : nullptr; }
