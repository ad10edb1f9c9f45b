#pragma once

class IPlayBuilding;

// The railway a station stands by: its entry side (GRailRoadNode's kind),
// its left edge and width, and the Velocity of its first train (0: none).
struct GStationRailway {
    int kind = 0;
    float x = 0.0f;
    float width = 0.0f;
    float velocity = 0.0f;
};

// Where the next train is, for the station's arrival bar.
struct StationArrival {
    // The first train's Velocity (units per second); 0 or below: 100.
    float velocity = 0.0f;
    // Ms a train waits between visits (0 before the first one).
    float waitMs = 0.0f;
    // The distance the train travels from the railway's end to the station.
    float distance = 0.0f;
    // A train is on its way, `trainDistance` from the station.
    bool trainComing = false;
    float trainDistance = 0.0f;
    // Ms before the station calls the next train.
    float countdownMs = 0.0f;
};

// 1 − remaining / (travel + wait), held within 0 to 1; never divides by 0.
[[nodiscard]] float stationArrivalFraction(const StationArrival& arrival);

// The arrival of `station`'s next train by `railway`: from the side the
// trains enter (the station's own side on a railway they enter from
// either), its clock and the train on its way.
[[nodiscard]] StationArrival stationArrivalOf(const IPlayBuilding& station, const GStationRailway& railway);
