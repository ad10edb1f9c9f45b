#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CVector2d.h"
#include "game/world/GPathFinder.h"

#include <cstdint>

class BaseNode;
class GBuildingNode;
class GWGridNode;
class IGraphicsDriver;

// The level's walk grid: the costs of its cells (the "WGrid" node's open
// cells, less the cells the active places by the road cover) and the path
// searches the walkers and the places ask for. Owned by the level scene,
// which keeps its places and locations and hands them in.
class GLevelWalkGrid {
public:
    GLevelWalkGrid() = default;
    GLevelWalkGrid(const GLevelWalkGrid&) = delete;
    GLevelWalkGrid& operator=(const GLevelWalkGrid&) = delete;

    // The "WGrid" node the grid reads (null: no grid, no paths).
    void bind(GWGridNode* grid) { m_grid = grid; }
    [[nodiscard]] GWGridNode* getGridNode() const { return m_grid; }
    // Sizes the search to the bound grid and takes its cells; false without
    // a grid.
    [[nodiscard]] bool init();
    // Releases the search's arrays.
    void release() { m_pathFinder.freeArrays(); }

    // The points of a path from `from` to `to`, destination first and the
    // starting point last; false without a path. Two points of one open cell
    // are the straight step between them (the search itself finds no way
    // from a cell to itself, which would leave a place whose road cell is
    // the town hall's door out of reach). A grid of cells under one unit
    // lists just the two points and answers false.
    [[nodiscard]] bool findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points, bool straighten);
    // -1 without a grid; 1 when a way exists, else 0.
    [[nodiscard]] int pathExists(const CVector2d& from, const CVector2d& to);
    // Every cell blocked, then the grid's open cells opened, then the cells
    // of the active places by the road of `locations` blocked again.
    void rebuildCosts(const CArray<GBuildingNode*>& locations);
    // Gives the cells of the active locations (but `except`) the cost
    // `value`.
    void setObstacleCost(uint8_t value, const CArray<GBuildingNode*>& locations, const BaseNode* except);
    // The locations not worked on yet (available, or coming into play) on
    // the shortest way from `start` to one of the arrival points of
    // `building`, once per path cell and rectangle they overlap.
    [[nodiscard]] CArray<GBuildingNode*> findBlockingLocations(const CVector2d& start, GBuildingNode* building,
                                                               const CArray<GBuildingNode*>& locations);
    // The developer's overlay: the cell costs in red and the grid lines, the
    // grid's origin shifted by (`left`, `top`).
    void drawOverlay(IGraphicsDriver* driver, float left, float top) const;

    [[nodiscard]] GPathFinder& getPathFinder() { return m_pathFinder; }
    [[nodiscard]] bool hasGrid() const { return m_grid && m_pathFinder.hasGrid(); }

private:
    [[nodiscard]] GGridPlacement placement() const;
    [[nodiscard]] GGridCell cellOf(const CVector2d& point) const;
    // Whether `start` and `goal` are one cell of the grid that is open.
    [[nodiscard]] bool isOneOpenCell(const GGridCell& start, const GGridCell& goal) const;
    // Visits every grid cell under the location's rectangles.
    template <class F> void forEachObstacleCell(GBuildingNode* location, F&& visit);

    GWGridNode* m_grid = nullptr;
    GPathFinder m_pathFinder;
    // The grid node's cells as init took them.
    CArray<CArray<uint8_t>> m_background;
    // Reused by every search.
    GPathCellList m_cells;
};
