#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRect.h"

class BaseNode;
class GBuildingNode;
class GObjectNode;
class GRailRoadNode;
class GTrainConfig;
class IWorldLevel;
class ILevelTrain;

// The level's railway: the strips under its "Railways" node, one of which a
// railway station shows, and the pool of trains the stations call. A strip
// has a state per station place that may use it; a row's stations of one
// type share one strip, shown by the station nearest the side the trains
// enter from. Owned by the level scene.
class GLevelRailway {
public:
    GLevelRailway() = default;
    GLevelRailway(const GLevelRailway&) = delete;
    GLevelRailway& operator=(const GLevelRailway&) = delete;

    // Takes the strips among the children of `railwaysNode` (may be null)
    // and shows those a station may use, so that the player sees where one
    // may stand.
    void bind(BaseNode* railwaysNode);

    // Clones `count` trains of `source` under `layer`, each hidden, not
    // hittable, in `level` and running on `record`.
    void spawnTrainPool(int count, BaseNode* source, BaseNode* layer, BaseNode* manager, GTrainConfig* record,
                        IWorldLevel* level);
    // Sends an idle train of the pool to `station`; false when none is idle,
    // `station` is no railway station or the train turned it down (no rails
    // at its place, or a train already there or coming).
    [[nodiscard]] bool assignTrain(GBuildingNode* station);
    // Whether a train of the pool waits for a station to go to.
    [[nodiscard]] bool hasIdleTrain() const { return idleTrain() != nullptr; }
    // The stations of `places` that wait for a train: reachable, working,
    // with no train standing or coming, and whose countdown has run out (the
    // first such station of the level at once).
    void collectWaitingStations(const CArray<GBuildingNode*>& places, CArray<GBuildingNode*>& out);

    // Shows the strip with a state for `station` (a level `levelWidth` wide,
    // its places `places`), unless another station of its type nearer the
    // entry already shows it; answers the strip, null without one.
    GRailRoadNode* showStationRailway(GBuildingNode* station, const CArray<GBuildingNode*>& places, float levelWidth);
    // `place`'s station is gone: the strip passes to the next station of the
    // destroyed type in the row, else stays, without a station.
    void hideStationRailway(GBuildingNode* place, const CArray<GBuildingNode*>& places);

    [[nodiscard]] const CArray<GRailRoadNode*>& getStrips() const { return m_strips; }
    [[nodiscard]] const CArray<GObjectNode*>& getTrainPool() const { return m_trainPool; }

    // Whether a strip has a state for `place`: a train can stop at a station
    // built there.
    [[nodiscard]] bool passes(const GBuildingNode* place) const { return place && stripFor(place); }
    // The bottom of the lowest strip that runs over `place` (above its top,
    // across some of its width), in the level's frame; `none` when no strip
    // does.
    [[nodiscard]] float bottomOver(const GBuildingNode* place, float none) const;
    // The top of the highest strip that runs under `place` (below its
    // bottom, across some of its width); `none` when no strip does.
    [[nodiscard]] float topUnder(const GBuildingNode* place, float none) const;

private:
    // A place's or a strip's box in the level's frame.
    [[nodiscard]] static CRect boxOf(const BaseNode* node);
    [[nodiscard]] ILevelTrain* idleTrain() const;
    [[nodiscard]] GRailRoadNode* stripFor(const GBuildingNode* place) const;

    CArray<GRailRoadNode*> m_strips;
    CArray<GObjectNode*> m_trainPool;
    bool m_firstTrain = true;
};
