#pragma once

#include "game/config/IGameLevel.h"

class BaseNode;
class CUpdateScheduler;
class CVector2d;
class GBuildingNode;
class GlobalConfig;
template <class T> class CArray;

// What the world's objects (places, walkers, trains, tasks) ask of the level
// they live in, beside what the configuration records ask (IGameLevel). The
// level scene implements it, and so do the tests' stand-in levels. Places
// and the town hall come back as the world's place class, so nobody casts
// a node back; the layers come back as the nodes they are. The defaults
// answer as a level without the part would.
class IWorldLevel : public IGameLevel {
public:
    // The scheduler that runs the level's world objects; null while there is
    // none.
    [[nodiscard]] virtual CUpdateScheduler* getUpdateScheduler() const { return nullptr; }
    // A walk path between two scene points over the level's walk grid, as
    // points from `to` (first) back to `from` (last); false, `points`
    // unchanged, when there is none.
    [[nodiscard]] virtual bool findPath(const CVector2d& /*from*/, const CVector2d& /*to*/,
                                        CArray<CVector2d>& /*points*/, bool /*straighten*/) {
        return false;
    }
    // Steps of the walk path between two points; -1 when there is none.
    [[nodiscard]] virtual int pathLength(float, float, float, float) const { return -1; }

    // True while the level is paused (no hover or focus looks change).
    [[nodiscard]] virtual bool isLevelPaused() const { return false; }
    // The 1-based level number; 0 when unknown.
    [[nodiscard]] virtual int getLevelNumber() const { return 0; }
    // The game-wide constants (scenery settings of the level numbers).
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const { return nullptr; }

    // The building places in order (index = place number), and the
    // town hall place (null without one).
    [[nodiscard]] virtual int getPlaceCount() const { return 0; }
    [[nodiscard]] virtual GBuildingNode* getPlace(int) const { return nullptr; }
    [[nodiscard]] virtual GBuildingNode* getTownHall() const { return nullptr; }
    // Recomputes the places' bonuses and the level's totals.
    virtual void recalculate() {}
    // The level's guests (both guest counters); 0 without them.
    [[nodiscard]] virtual int getLevelGuests() const { return 0; }

    // The private layer the walking characters (and stagecoach parts) live
    // in, the node the places by the road live under and the layer effects
    // over buildings play in; null without one.
    [[nodiscard]] virtual BaseNode* getWalkerLayer() const { return nullptr; }
    [[nodiscard]] virtual BaseNode* getOnRoadLocationsNode() const { return nullptr; }
    [[nodiscard]] virtual BaseNode* getEffectsLayer() const { return nullptr; }
    // The width of the level scene's Bounds (trains leave the strip past it);
    // 0 when unknown.
    [[nodiscard]] virtual float getLevelWidth() const { return 0.0f; }

protected:
    ~IWorldLevel() = default;
};
