#include "game/play/GPlayFigures.h"

#include "game/config/GLevelModifierValues.h"
#include "game/config/LevelConfiguration.h"

int workerPrice(int price, const LevelConfiguration* configuration) {
    return configuration ? configuration->ModifierValues.workerPrice(price) : price;
}

int scaledGold(int gold, float goldM) { return GLevelModifierValues::priced(gold, goldM); }

float stationArrivalFraction(const StationArrival& arrival) {
    const float perMs = arrival.velocity > 0.0f ? arrival.velocity / 1000.0f : 0.1f;
    const float travel = arrival.distance / perMs;
    const float remaining = arrival.trainComing ? arrival.trainDistance / perMs : arrival.countdownMs + travel;
    const float total = travel + arrival.waitMs;
    float value = 0.0f;
    if (total > 0.0f)
        value = 1.0f - remaining / total;
    else
        value = remaining <= 0.0f ? 1.0f : 0.0f;
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}
