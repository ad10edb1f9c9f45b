// Finds the play screen's views of world objects. Each is asked of the node's
// class itself, not of its type id: a screen or a test may show nodes of the
// world's type ids that are no world objects, and those have no view.

#include "game/world/IPlayLevel.h"

#include "engine/scene/BaseNode.h"

IPlayBuilding* playBuildingOf(BaseNode* node) { return dynamic_cast<IPlayBuilding*>(node); }

const IPlayBuilding* playBuildingOf(const BaseNode* node) { return dynamic_cast<const IPlayBuilding*>(node); }

IPlayTownHall* playTownHallOf(BaseNode* node) { return dynamic_cast<IPlayTownHall*>(node); }

IPlayLocation* playLocationOf(BaseNode* node) { return dynamic_cast<IPlayLocation*>(node); }

IPlayTrain* playTrainOf(BaseNode* node) { return dynamic_cast<IPlayTrain*>(node); }
