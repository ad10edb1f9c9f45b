// The level's walk grid: cell costs, path searches and the places by the road
// that stand in the way.

#include "game/world/GLevelWalkGrid.h"

#include "engine/core/CColor.h"
#include "engine/core/CRect.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GWGridNode.h"
#include "game/world/ILevelParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The overview's grid-line color.
constexpr uint32_t kOverlayLineColor = 0xFF00FF00u;

// A position in whole pixels, held far off the screen when it lies beyond
// the int range (a damaged file's 1e30) or is not a number.
int32_t screenCoordinate(float value) {
    constexpr float far = 1073741824.0f;
    if (!(value > -far))
        return -int32_t(far);
    return value < far ? int32_t(value) : int32_t(far);
}

// A row or column reckoned in cells, cut toward zero and held to
// [-1, count]: a place at a damaged file's 1e30 lies past the grid's end,
// not at a wrapped-around int. NaN counts as past the end.
int32_t gridIndex(float cells, int32_t count) {
    // NaN fails `cells < count` and counts as `count`, the same as any value past the end. With
    // count 20, 25.7 gives 20, 4.9 gives 4, -0.5 gives 0 (cut toward zero), and -3.2 gives -1.
    // Callers can then stop at `count` and clamp -1 up to 0.
    if (!(cells < float(count)))
        return count;
    return cells > -1.0f ? int32_t(cells) : -1;
}

// A location blocks the walk grid only while it has a level part that is not Done and the node is
// both visible and enabled.
bool isActiveObstacle(GBuildingNode* location) {
    const ILevelLocation* part = levelLocationOf(location);
    return part && part->getWorkState() != ILevelLocation::Done && location->isVisible() && location->isEnabled();
}

} // namespace

// Without a bound grid node, callers get a default-built placement.
GGridPlacement GLevelWalkGrid::placement() const { return m_grid ? m_grid->getPlacement() : GGridPlacement(); }

GGridCell GLevelWalkGrid::cellOf(const CVector2d& point) const { return GPathFinder::cellOfPoint(placement(), point); }

// The search arrays are sized to the node's columns and rows. The node's cells are kept as the
// background that rebuildCosts reopens each time.
bool GLevelWalkGrid::init() {
    if (!m_grid)
        return false;
    m_pathFinder.allocate(m_grid->getColumns(), m_grid->getRows());
    m_background = m_grid->getCells();
    return true;
}

// The grid node is checked again here because findPath does not require init to have run.
bool GLevelWalkGrid::findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points, bool straighten) {
    if (!m_grid)
        return false;
    const GGridPlacement grid = placement();
    if (grid.cellSize.x < 1.0f || grid.cellSize.y < 1.0f) {
        points.push_back(to);
        points.push_back(from);
        return false;
    }
    // From and to are mapped to cells with the grid's row shift. The shortcut below covers a start
    // and goal in one cell, which the search cannot join.
    const GGridCell start = cellOf(from);
    const GGridCell goal = cellOf(to);
    if (isOneOpenCell(start, goal)) {
        points.clear();
        points.push_back(to);
        points.push_back(from);
        return true;
    }
    if (!m_pathFinder.search(start.column, start.row, goal.column, goal.row, m_cells, straighten, false))
        return false;
    // Destination first, the starting point last.
    points.clear();
    // The list is walked from its tail back through `previous`, and each cell is turned into its
    // grid point.
    for (int32_t index = m_cells.tail(); index != GPathCellList::None; index = m_cells.node(index).previous) {
        const GPathCellList::Node& cell = m_cells.node(index);
        points.push_back(GPathFinder::pointOfCell(grid, cell.column, cell.row));
    }
    // The two end points are replaced by the exact `to` and `from`, so a walker ends on the asked
    // position rather than on its cell's point.
    points[0] = to;
    points[points.size() - 1] = from;
    return true;
}

// Like findPath, but it builds no points and never straightens. A same-cell pair counts as a way
// only when that cell is open.
int GLevelWalkGrid::pathExists(const CVector2d& from, const CVector2d& to) {
    if (!m_grid)
        return -1;
    const GGridCell start = cellOf(from);
    const GGridCell goal = cellOf(to);
    if (isOneOpenCell(start, goal))
        return 1;
    return m_pathFinder.search(start.column, start.row, goal.column, goal.row, m_cells, false, false) ? 1 : 0;
}

bool GLevelWalkGrid::isOneOpenCell(const GGridCell& start, const GGridCell& goal) const {
    // A cell outside the grid reads as blocked.
    return start.column == goal.column && start.row == goal.row &&
           m_pathFinder.getCost(start.column, start.row) != GPathFinder::Blocked;
}

// Cells are found per row because each row is offset by `rowShift * r`, so a rectangle's first and
// last columns can differ from row to row. For example, with origin.y 0, h 10 and 20 rows, a rect
// from top 35 to bottom 52 covers rows 3 to 5. A rect wholly above the grid gives lastRow -1 and
// visits nothing. Rectangles with any NaN side are skipped.
template <class F> void GLevelWalkGrid::forEachObstacleCell(GBuildingNode* location, F&& visit) {
    const ILevelLocation* part = levelLocationOf(location);
    if (!part)
        return;
    const GGridPlacement grid = placement();
    const float w = grid.cellSize.x;
    const float h = grid.cellSize.y;
    if (w <= 0.0f || h <= 0.0f)
        return;
    const int32_t columns = m_pathFinder.getColumns();
    const int32_t rows = m_pathFinder.getRows();
    for (const CRect& rect : part->getUnwalkableRects()) {
        if (std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.right) || std::isnan(rect.bottom))
            continue;
        const int32_t firstRow = std::max(gridIndex((rect.top - grid.origin.y) / h, rows), 0);
        const int32_t lastRow = gridIndex((rect.bottom - grid.origin.y) / h, rows);
        for (int32_t r = firstRow; r <= lastRow && r < rows; ++r) {
            const float shift = grid.rowShift * float(r);
            const int32_t firstColumn = std::max(gridIndex((rect.left - grid.origin.x - shift) / w, columns), 0);
            const int32_t lastColumn = gridIndex((rect.right - grid.origin.x - shift) / w, columns);
            for (int32_t c = firstColumn; c <= lastColumn && c < columns; ++c)
                visit(c, r);
        }
    }
}

void GLevelWalkGrid::rebuildCosts(const CArray<GBuildingNode*>& locations) {
    // Everything starts blocked, so any cell the background arrays do not reach stays blocked.
    // Only background cells equal to 0 are opened.
    m_pathFinder.fillCost(GPathFinder::Blocked);
    for (uint32_t r = 0; r < m_background.size(); ++r)
        for (uint32_t c = 0; c < m_background[r].size(); ++c)
            if (m_background[r][c] == 0)
                m_pathFinder.setCost(int32_t(c), int32_t(r), 0);
    // The active locations are blocked last, so they override the open background cells under
    // them.
    for (GBuildingNode* location : locations)
        if (isActiveObstacle(location))
            forEachObstacleCell(location,
                                [this](int32_t c, int32_t r) { m_pathFinder.setCost(c, r, GPathFinder::Blocked); });
}

// This leaves the background alone and touches only the cells under active locations.
// findBlockingLocations uses it to lower their cost for one search and then raise it back.
void GLevelWalkGrid::setObstacleCost(uint8_t value, const CArray<GBuildingNode*>& locations, const BaseNode* except) {
    for (GBuildingNode* location : locations)
        if (location != except && isActiveObstacle(location))
            forEachObstacleCell(location, [this, value](int32_t c, int32_t r) { m_pathFinder.setCost(c, r, value); });
}

CArray<GBuildingNode*> GLevelWalkGrid::findBlockingLocations(const CVector2d& start, GBuildingNode* building,
                                                             const CArray<GBuildingNode*>& locations) {
    CArray<GBuildingNode*> result;
    // With no building or no grid, the result is empty.
    if (!building || !hasGrid())
        return result;
    const GGridCell from = cellOf(start);

    // The locations are passable for the search (but costly), so the way
    // goes through the fewest of them.
    setObstacleCost(1, locations, building);
    GPathCellList best;
    uint32_t bestCount = 10000;
    bool found = false;
    const CArray<CVector2d>& points = building->getArrivalPoints();
    // With fewer than two arrival points, the single arrival point is searched directly. Otherwise
    // each point is searched, and the path with the fewest cells is kept. Paths of 10000 cells or
    // more are never taken.
    if (points.size() < 2) {
        const GGridCell to = cellOf(building->getArrivalPoint());
        found = m_pathFinder.search(from.column, from.row, to.column, to.row, best, false, true);
    } else {
        for (const CVector2d& point : points) {
            const GGridCell to = cellOf(point);
            if (m_pathFinder.search(from.column, from.row, to.column, to.row, m_cells, false, true) &&
                m_cells.count() < bestCount) {
                bestCount = m_cells.count();
                best = m_cells;
                found = true;
            }
        }
    }
    // The cost is raised back to Blocked before any early return. Without this the locations would
    // stay passable for every later search.
    setObstacleCost(GPathFinder::Blocked, locations, building);
    if (!found)
        return result;

    const GGridPlacement grid = placement();
    const float w = grid.cellSize.x;
    const float h = grid.cellSize.y;
    // Each path cell's box is rebuilt in the level's frame, row shift included. It is tested
    // against each rectangle of each location that is Available or Appearing. A location appears
    // once for every cell and rectangle pair that overlaps, so duplicates are expected.
    for (int32_t index = best.head(); index != GPathCellList::None; index = best.node(index).next) {
        const GPathCellList::Node& cell = best.node(index);
        const float x = grid.origin.x + w * float(cell.column) + grid.rowShift * float(cell.row);
        const float y = grid.origin.y + h * float(cell.row);
        for (GBuildingNode* location : locations) {
            // Not worked on yet: come into play a moment ago, or waiting.
            const ILevelLocation* part = levelLocationOf(location);
            if (!part || (part->getWorkState() != ILevelLocation::Available &&
                          part->getWorkState() != ILevelLocation::Appearing))
                continue;
            for (const CRect& rect : part->getUnwalkableRects())
                if (x + w > rect.left && x < rect.right && y + h > rect.top && y < rect.bottom)
                    result.push_back(location);
        }
    }
    return result;
}

void GLevelWalkGrid::drawOverlay(IGraphicsDriver* driver, float left, float top) const {
    if (!hasGrid())
        return;
    const GGridPlacement grid = placement();
    const CVector2d origin(left + grid.origin.x, top + grid.origin.y);
    const float w = grid.cellSize.x;
    const float h = grid.cellSize.y;
    const int32_t columns = m_pathFinder.getColumns();
    const int32_t rows = m_pathFinder.getRows();
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const float x = origin.x + w * float(c) + grid.rowShift * float(r);
            const float y = origin.y + h * float(r);
            // The alpha is 255 minus the cell's cost. A cost-0 cell is drawn fully opaque, higher
            // costs are drawn fainter, and a cost of 255 is not drawn at all.
            const uint32_t alpha = 255u - m_pathFinder.getCost(c, r);
            const CRectI cell(screenCoordinate(x), screenCoordinate(y), screenCoordinate(x + w),
                              screenCoordinate(y + h));
            if (alpha > 0)
                driver->fillRect(CColor((alpha << 24) | 0x00FF0000u), cell, nullptr);
        }
    }
    const CColor line(kOverlayLineColor);
    for (int32_t r = 0; r <= rows; ++r) {
        // The closing line below the last row (r == rows) takes the last row's shift, so it lines
        // up with that row's cells.
        const float shift = grid.rowShift * float(r < rows ? r : rows - 1);
        const float y = origin.y + h * float(r);
        driver->drawLine2D(CVector2d(origin.x + shift, y), CVector2d(origin.x + shift + w * float(columns), y), line);
        // Past the bottom edge there is no row, so no vertical lines are drawn.
        if (r == rows)
            break;
        for (int32_t c = 0; c <= columns; ++c) {
            const float x = origin.x + shift + w * float(c);
            driver->drawLine2D(CVector2d(x, y), CVector2d(x, y + h), line);
        }
    }
}
