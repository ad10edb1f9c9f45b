// The level scene as the play screen reads it: the headquarters' view.

#include "game/world/GGameLevelScene.h"

IPlayHeadquarters* GGameLevelScene::getPlayHeadquarters() const { return playHeadquartersOf(getHeadquarters()); }
