/*
 * Scales a worker offer's Money price by the level's modifier values; without a level
 * configuration the price stays as given.
 */
#include "game/play/GPlayFigures.h"

#include "game/config/GLevelModifierValues.h"
#include "game/config/LevelConfiguration.h"

int workerPrice(int price, const LevelConfiguration* configuration) {
    return configuration ? configuration->ModifierValues.workerPrice(price) : price;
}
