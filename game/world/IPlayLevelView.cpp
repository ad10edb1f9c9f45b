// The play screen's places of the level: the world's place class is an
// IPlayBuilding, so the level's places reach the screen without a cast.

#include "game/world/IPlayLevelView.h"

#include "game/world/GBuildingNode.h"

IPlayBuilding* IPlayLevelView::getPlayPlace(int index) const { return getPlace(index); }

IPlayBuilding* IPlayLevelView::getTownHallPlace() const { return getTownHall(); }
