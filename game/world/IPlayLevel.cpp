// Finds the play screen's views of world objects by their node type ids.

#include "game/world/IPlayLevel.h"

#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GTrainNode.h"

IPlayHeadquarters* playHeadquartersOf(BaseNode* node) { return node ? nodeCast<GMajorOfficeNode>(node) : nullptr; }

IPlayLocation* playLocationOf(BaseNode* node) { return node ? nodeCast<GOnRoadLocationNode>(node) : nullptr; }

IPlayTrain* playTrainOf(BaseNode* node) { return node ? nodeCast<GTrainNode>(node) : nullptr; }
