// The level scene as the play screen reads it: the town hall's view and the
// trains of the pool.

#include "game/world/GGameLevelScene.h"

IPlayTownHall* GGameLevelScene::getPlayTownHall() const { return playTownHallOf(getTownHall()); }

// The world's place class is an IPlayBuilding: the places reach the screen
// without a cast.
IPlayBuilding* GGameLevelScene::getPlayPlace(int index) const { return getPlace(index); }

IPlayBuilding* GGameLevelScene::getTownHallPlace() const { return getTownHall(); }

BaseNode* GGameLevelScene::getTrain(int index) const {
    const CArray<GObjectNode*>& pool = getTrainPool();
    return index >= 0 && uint32_t(index) < pool.size() ? pool[uint32_t(index)] : nullptr;
}
