/*
 * Turns a station's train state into its arrival bar's fill. stationArrivalOf gathers the
 * velocity, wait, distance and countdown, and stationArrivalFraction compares the milliseconds
 * still remaining with one travel-plus-wait cycle.
 */
#include "game/world/GStationArrival.h"

#include "engine/core/CArray.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "game/world/IPlayBuilding.h"

#include <cmath>

float stationArrivalFraction(const StationArrival& arrival) {
    // Velocity is per second, so it is divided by 1000 for units per ms, with 0.1 (100 per second)
    // when none.
    const float perMs = arrival.velocity > 0.0f ? arrival.velocity / 1000.0f : 0.1f;
    const float travel = arrival.distance / perMs;
    // With no train coming, distance 200 at 0.1 per ms is 2000 ms of travel; wait 3000 and
    // countdown 1000 give 1 − 3000 / 5000 = 0.4.
    const float remaining = arrival.trainComing ? arrival.trainDistance / perMs : arrival.countdownMs + travel;
    const float total = travel + arrival.waitMs;
    float value = 0.0f;
    if (total > 0.0f)
        value = 1.0f - remaining / total;
    else
        value = remaining <= 0.0f ? 1.0f : 0.0f;
    // The negated test also turns NaN into 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

StationArrival stationArrivalOf(const IPlayBuilding& station, const GStationRailway& railway) {
    StationArrival arrival;
    arrival.velocity = railway.velocity;
    arrival.waitMs = station.getNoTrainYet() ? 0.0f : float(station.getTrainInterval());
    const float x = station.getPlaceNode()->getPosition().x;
    // Kind 0 enters from the left and kind 1 from the right; any other kind takes the station's
    // train side.
    const bool fromLeft = railway.kind == 0 || (railway.kind != 1 && station.getTrainSide());
    arrival.distance = fromLeft ? x - railway.x : railway.x + railway.width - x;
    const CArray<BaseNode*>& coming = station.getAssignedTrains();
    arrival.trainComing = !coming.empty();
    arrival.trainDistance = coming.empty() ? 0.0f : std::fabs(coming[0]->getPosition().x - x);
    arrival.countdownMs = float(station.getTrainCountdown());
    return arrival;
}
