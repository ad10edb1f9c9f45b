#pragma once

#include "game/config/IGameLevel.h"

class BaseNode;
class CUpdateScheduler;
class CVector2d;
class GBuildingNode;
class GlobalConfig;
class TabsConfiguration;
template <class T> class CArray;

// What the world's objects (places, walkers, trains, tasks) ask of the level
// they live in, beside what the configuration records ask (IGameLevel). The
// level scene implements it, and so do the tests' stand-in levels. Places
// and the town hall come back as the world's place class, so nobody casts
// a node back; the layers come back as the nodes they are. Every answer is
// the implementer's own, so a stand-in that leaves one out does not build.
class IWorldLevel : public IGameLevel {
public:
    // The scheduler that runs the level's world objects; null while there is
    // none.
    [[nodiscard]] virtual CUpdateScheduler* getUpdateScheduler() const = 0;
    // A walk path between two scene points over the level's walk grid, as
    // points from `to` (first) back to `from` (last); false, `points`
    // unchanged, when there is none.
    [[nodiscard]] virtual bool findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points,
                                        bool straighten) = 0;
    // Steps of the walk path between two points; -1 when there is none.
    [[nodiscard]] virtual int pathLength(float fromX, float fromY, float toX, float toY) const = 0;

    // True while the level is paused (no hover or focus looks change).
    [[nodiscard]] virtual bool isLevelPaused() const = 0;
    // The 1-based level number; 0 when unknown.
    [[nodiscard]] virtual int getLevelNumber() const = 0;
    // The game-wide constants (scenery settings of the level numbers).
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const = 0;
    // The build lists' configuration the play screen shows (the entries a
    // player can build from); null while the level has none, when nothing
    // can be built.
    [[nodiscard]] virtual const TabsConfiguration* getTabsConfiguration() const = 0;

    // The building places in order (index = place number), and the
    // town hall place (null without one).
    [[nodiscard]] virtual int getPlaceCount() const = 0;
    [[nodiscard]] virtual GBuildingNode* getPlace(int index) const = 0;
    [[nodiscard]] virtual GBuildingNode* getTownHall() const = 0;
    // Recomputes the places' bonuses and the level's totals.
    virtual void recalculate() = 0;
    // The level's guests (both guest counters); 0 without them.
    [[nodiscard]] virtual int getLevelGuests() const = 0;

    // The private layer the walking characters (and stagecoach parts) live
    // in, the node the places by the road live under and the layer effects
    // over buildings play in; null without one.
    [[nodiscard]] virtual BaseNode* getWalkerLayer() const = 0;
    [[nodiscard]] virtual BaseNode* getOnRoadLocationsNode() const = 0;
    [[nodiscard]] virtual BaseNode* getEffectsLayer() const = 0;
    // The width of the level scene's Bounds (trains leave the strip past it);
    // 0 when unknown.
    [[nodiscard]] virtual float getLevelWidth() const = 0;

protected:
    ~IWorldLevel() = default;
};
