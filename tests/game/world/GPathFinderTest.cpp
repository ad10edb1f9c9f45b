/*
 * Tests GPathFinder's grid search, its path straightening, its GPathCellList results and its
 * mapping between points and cells. Small helpers load text-drawn grids into a finder and turn a
 * result list into column/row pairs. Two independent searches check the results: a Dijkstra gives
 * the cheapest cost, and a step-by-step A* with a 1-based heap must match the finder path for
 * path, ties included. A line-sampling straightener checks straightenPath in the same way. Table
 * cases cover refused searches and drawn grids, while seeded random grids and a long run of
 * searches on one finder check results across reuse, reallocation and cost changes.
 */
#include "game/world/GPathFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A grid drawn as text, one string per row: '.' road (0), '#' blocked (255),
// a digit d cost d, 'a'..'z' cost 10 + (letter - 'a'); 'S' and 'G' are road
// cells that mark the start and the goal (without a 'G' the goal is the
// last cell of the last row).
struct Drawing {
    std::vector<std::string> rows;
};

// Start and goal cells read from a drawing by load; start stays default-constructed when the
// drawing has no 'S'.
struct Marks {
    GGridCell start;
    GGridCell goal;
};

// Maps one drawing character to a cell cost; for example 'c' gives 10 + 2 = 12 and '7' gives 7.
uint8_t costOf(char c) {
    if (c == '#')
        return GPathFinder::Blocked;
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'a' && c <= 'z')
        return uint8_t(10 + (c - 'a'));
    // Every other character, including '.', 'S' and 'G', is a road of cost 0.
    return 0;
}

// Sizes the finder from the drawing, writes every cell's cost and returns the marked start and
// goal; rows must be non-empty.
Marks load(GPathFinder& finder, const std::vector<std::string>& rows) {
    Marks marks;
    // The column count comes from the first row only, so every row is expected to have that width.
    finder.allocate(int32_t(rows[0].size()), int32_t(rows.size()));
    // The default goal is set before the scan so that a 'G' found later overrides it.
    marks.goal = {int32_t(rows[0].size()) - 1, int32_t(rows.size()) - 1};
    for (int32_t r = 0; r < int32_t(rows.size()); ++r) {
        for (int32_t c = 0; c < int32_t(rows[uint32_t(r)].size()); ++c) {
            const char ch = rows[uint32_t(r)][uint32_t(c)];
            finder.setCost(c, r, costOf(ch));
            if (ch == 'S')
                marks.start = {c, r};
            if (ch == 'G')
                marks.goal = {c, r};
        }
    }
    return marks;
}

// Walks the list from head through each node's next until None, giving the cells in path order
// from start to goal.
std::vector<std::pair<int32_t, int32_t>> cells(const GPathCellList& path) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = path.head(); i != GPathCellList::None; i = path.node(i).next)
        out.emplace_back(path.node(i).column, path.node(i).row);
    return out;
}

// The path drawn over its grid: '*' for each path cell.
std::vector<std::string> drawn(const std::vector<std::string>& rows, const GPathCellList& path) {
    std::vector<std::string> out = rows;
    for (const auto& [c, r] : cells(path))
        out[uint32_t(r)][uint32_t(c)] = '*';
    return out;
}

// Cost of entering (c, r): its cost plus one, multiplied by the diagonal factor when both column
// and row change; a cost-3 cell entered diagonally with factor 10 costs 40, and a road cell
// entered straight costs 1.
float stepCost(const GPathFinder& finder, int32_t fromC, int32_t fromR, int32_t c, int32_t r, float diagonal) {
    float step = float(finder.getCost(c, r)) + 1.0f;
    return (fromC != c && fromR != r) ? step * diagonal : step;
}

// Independent reference: Dijkstra over the same moves (the same corner rule
// without corner cutting). Answers the cheapest cost, or infinity.
float cheapest(const GPathFinder& finder, GGridCell start, GGridCell goal, float diagonal) {
    const int32_t columns = finder.getColumns();
    const int32_t rows = finder.getRows();
    // Cells are indexed row * columns + column here, and every cell starts unreached at infinity.
    std::vector<float> best(size_t(columns * rows), std::numeric_limits<float>::infinity());
    using Entry = std::pair<float, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[size_t(start.row * columns + start.column)] = 0.0f;
    open.push({0.0f, start.row * columns + start.column});
    while (!open.empty()) {
        const auto [g, index] = open.top();
        open.pop();
        // A cell can be pushed several times as its cost improves; entries older than the best
        // known cost are skipped instead of removed.
        if (g > best[size_t(index)])
            continue;
        const int32_t x = index % columns;
        const int32_t y = index / columns;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t k = x + dx;
                const int32_t j = y + dy;
                if ((dx == 0 && dy == 0) || k < 0 || j < 0 || k >= columns || j >= rows)
                    continue;
                if (finder.getCost(k, j) == GPathFinder::Blocked)
                    continue;
                // Diagonal moves need both orthogonal neighbours passable, the same corner rule
                // the finder applies when corner cutting is off.
                if (dx != 0 && dy != 0 &&
                    (finder.getCost(x, j) == GPathFinder::Blocked || finder.getCost(k, y) == GPathFinder::Blocked))
                    continue;
                const float next = g + stepCost(finder, x, y, k, j, diagonal);
                if (next < best[size_t(j * columns + k)]) {
                    best[size_t(j * columns + k)] = next;
                    open.push({next, j * columns + k});
                }
            }
        }
    }
    // Stays infinity when no chain of allowed moves reaches the goal, which the random test reads
    // as no path.
    return best[size_t(goal.row * columns + goal.column)];
}

// The search written out plainly, step by step: separate item
// arrays, marks cleared every search, and a linear scan of the open list to
// find an item whose g improves. The path finder must find the very same
// paths.
std::vector<std::pair<int32_t, int32_t>> plainSearch(const GPathFinder& finder, GGridCell start, GGridCell goal,
                                                     bool straighten, bool cutCorners) {
    const int32_t columns = finder.getColumns();
    const int32_t rows = finder.getRows();
    // Item arrays get two extra slots because the heap and item ids start at 1 and each cell is
    // opened at most once.
    const size_t cells = size_t(columns * rows);
    std::vector<int32_t> heap(cells + 2), itemColumn(cells + 2), itemRow(cells + 2);
    std::vector<float> itemF(cells + 2), itemH(cells + 2);
    // marks uses 0 for unseen, 11 for open and 12 for closed cells, and is cleared on every call.
    std::vector<int32_t> marks(cells, 0), parentColumn(cells), parentRow(cells);
    std::vector<float> g(cells);
    // Per-cell arrays here are column-major, column * rows + row, unlike the row-major index in
    // cheapest.
    auto at = [rows](int32_t c, int32_t r) { return size_t(c * rows + r); };
    g[at(start.column, start.row)] = 0.0f;
    // The start is item 1 with f left at 0, so it is the first to be taken from the heap.
    heap[1] = 1;
    itemColumn[1] = start.column;
    itemRow[1] = start.row;
    int32_t count = 1;
    // counter numbers newly opened items; it begins at 0, so the first neighbour reuses id 1,
    // which is free because the start item has already left the heap.
    int32_t counter = 0;
    for (;;) {
        const int32_t x = itemColumn[size_t(heap[1])];
        const int32_t y = itemRow[size_t(heap[1])];
        // Taking the top item closes its cell, and closed cells are never looked at again.
        marks[at(x, y)] = 12;
        // The last heap slot moves to the top and sinks; the <= tests send an item below a child
        // of equal f, and the right child wins when both children tie with the chosen one, a tie
        // order the finder must copy.
        heap[1] = heap[size_t(count)];
        --count;
        for (int32_t t = 1;;) {
            int32_t chosen = t;
            if (2 * t <= count && itemF[size_t(heap[size_t(2 * t)])] <= itemF[size_t(heap[size_t(t)])])
                chosen = 2 * t;
            if (2 * t + 1 <= count && itemF[size_t(heap[size_t(2 * t + 1)])] <= itemF[size_t(heap[size_t(chosen)])])
                chosen = 2 * t + 1;
            if (chosen == t)
                break;
            std::swap(heap[size_t(t)], heap[size_t(chosen)]);
            t = chosen;
        }
        // Neighbours are visited row by row from y - 1, columns left to right, which decides the
        // order of equal-f items and so which of several equal paths is found.
        for (int32_t j = y - 1; j <= y + 1; ++j) {
            for (int32_t k = x - 1; k <= x + 1; ++k) {
                if (k < 0 || j < 0 || k >= columns || j >= rows || marks[at(k, j)] == 12)
                    continue;
                const uint8_t cost = finder.getCost(k, j);
                if (cost == GPathFinder::Blocked)
                    continue;
                const bool diagonal = k != x && j != y;
                // A diagonal step past a blocked orthogonal neighbour is refused unless corner
                // cutting is on and the target cell costs exactly 1; a road cell of cost 0 does
                // not qualify.
                if (diagonal &&
                    (finder.getCost(x, j) == GPathFinder::Blocked || finder.getCost(k, y) == GPathFinder::Blocked) &&
                    !(cutCorners && cost == 1))
                    continue;
                float step = float(cost) + 1.0f;
                // With straightening the diagonal factor is 1.4, otherwise 10; the tests expect
                // the finder to use the same factors for the same flag.
                if (diagonal)
                    step *= straighten ? 1.4f : 10.0f;
                const float newG = g[at(x, y)] + step;
                // An already open cell only changes when the new route is strictly cheaper; an
                // equal cost keeps the first parent.
                if (marks[at(k, j)] == 11) {
                    if (g[at(k, j)] > newG) {
                        parentColumn[at(k, j)] = x;
                        parentRow[at(k, j)] = y;
                        g[at(k, j)] = newG;
                        int32_t position = 1;
                        // The heap has no cell-to-position table, so the open item is found by
                        // scanning positions from 1 upwards.
                        while (itemColumn[size_t(heap[size_t(position)])] != k ||
                               itemRow[size_t(heap[size_t(position)])] != j)
                            ++position;
                        const int32_t item = heap[size_t(position)];
                        itemF[size_t(item)] = newG + itemH[size_t(item)];
                        // An improved item rises only past parents of strictly greater f, while a
                        // new item below also rises past equal f.
                        while (position != 1 &&
                               itemF[size_t(heap[size_t(position / 2)])] > itemF[size_t(heap[size_t(position)])]) {
                            std::swap(heap[size_t(position)], heap[size_t(position / 2)]);
                            position /= 2;
                        }
                    }
                    continue;
                }
                const int32_t item = ++counter;
                int32_t position = count + 1;
                heap[size_t(position)] = item;
                itemColumn[size_t(item)] = k;
                itemRow[size_t(item)] = j;
                g[at(k, j)] = newG;
                // The heuristic is the Manhattan distance to the goal, with no allowance for step
                // costs or diagonals.
                itemH[size_t(item)] = float(std::abs(k - goal.column) + std::abs(j - goal.row));
                itemF[size_t(item)] = newG + itemH[size_t(item)];
                parentColumn[at(k, j)] = x;
                parentRow[at(k, j)] = y;
                if (count >= 1) {
                    while (position != 1 && itemF[size_t(heap[size_t(position / 2)])] >= itemF[size_t(item)]) {
                        std::swap(heap[size_t(position)], heap[size_t(position / 2)]);
                        position /= 2;
                    }
                }
                ++count;
                marks[at(k, j)] = 11;
            }
        }
        // The search ends as soon as the goal is opened, not closed, so the path is the first one
        // found and can cost more than the cheapest.
        if (marks[at(goal.column, goal.row)] == 11)
            break;
        // Nothing left open after an expansion means the goal cannot be reached, and an empty path
        // is returned.
        if (count == 0)
            return {};
    }
    std::vector<std::pair<int32_t, int32_t>> path;
    int32_t c = goal.column;
    int32_t r = goal.row;
    // Follows parents back from the goal, putting each cell in front; the start itself has no
    // parent and is added after the loop.
    do {
        path.insert(path.begin(), {c, r});
        const int32_t pc = parentColumn[at(c, r)];
        r = parentRow[at(c, r)];
        c = pc;
    } while (c != start.column || r != start.row);
    path.insert(path.begin(), {start.column, start.row});
    return path;
}

} // namespace

// Each case must make search return false and leave the list empty, even though a cell was pushed
// into it beforehand.
TEST(GPathFinder, RefusedSearchesLeaveAnEmptyList) {
    const std::vector<std::string> grid = {
        "....",
        ".#..",
        "....",
    };
    const struct {
        const char* what;
        GGridCell start;
        GGridCell goal;
    } cases[] = {
        {"same cell", {2, 2}, {2, 2}},          {"blocked goal", {0, 0}, {1, 1}},
        {"blocked start", {1, 1}, {3, 2}},      {"goal column outside", {0, 0}, {4, 0}},
        {"goal row outside", {0, 0}, {0, 3}},   {"negative start", {-1, 0}, {3, 2}},
        {"negative goal row", {0, 0}, {3, -1}},
    };
    GPathFinder finder;
    (void)load(finder, grid);
    GPathCellList path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stray cell shows that a refused search clears the list instead of leaving it as it
        // was.
        path.pushFront(9, 9);
        EXPECT_FALSE(finder.search(c.start.column, c.start.row, c.goal.column, c.goal.row, path, false, false));
        EXPECT_TRUE(path.empty());
    }

    // A finder that was never allocated also refuses a search and empties the list.
    GPathFinder empty;
    path.pushFront(9, 9);
    EXPECT_FALSE(empty.search(0, 0, 1, 0, path, false, false));
    EXPECT_TRUE(path.empty());
}

// A found path must run from start to goal and draw exactly as expected; a failed search must
// leave the list empty.
TEST(GPathFinder, PathCasesOverDrawnGrids) {
    // Expected: the grid with the found path drawn as '*', or empty when the
    // search fails.
    const struct {
        const char* what;
        std::vector<std::string> grid;
        bool straighten;
        bool cutCorners;
        std::vector<std::string> expected;
    } cases[] = {
        {"straight along a row", {"S...G"}, false, false, {"*****"}},
        {"diagonal steps cost ten times: the path keeps to rows and columns until the goal is opened",
         {
             "S...",
             "....",
             "...G",
         },
         false,
         false,
         {
             "***.",
             "..*.",
             "...*",
         }},
        {"corner rule: two road cells meeting at a corner do not connect",
         {
             "S#",
             "#G",
         },
         false,
         false,
         {}},
        {"corner flag alone does not pass into a road cell",
         {
             "S#",
             "#G",
         },
         false,
         true,
         {}},
        {"corner flag passes into a cell of cost 1",
         {
             "S#",
             "#1",
         },
         false,
         true,
         {
             "*#",
             "#*",
         }},
        {"corner flag without cost 1 keeps the corner rule for a cost-2 cell",
         {
             "S#",
             "#2",
         },
         false,
         true,
         {}},
        {"walled off",
         {
             "S.#..",
             "..#.G",
         },
         false,
         false,
         {}},
        {"detour around a wall",
         {
             "S.#.G",
             "..#..",
             ".....",
         },
         false,
         false,
         {
             "**#.*",
             ".*#*.",
             ".***.",
         }},
        {"cheap cells are preferred over a shorter dear way",
         {
             "SzzG",
             "....",
         },
         false,
         false,
         {
             "*zz*",
             "***.",
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GPathFinder finder;
        // Column and row counts come from the drawing; where it has no 'G', load puts the goal in
        // the bottom-right cell.
        std::vector<std::string> grid = c.grid;
        const Marks marks = load(finder, grid);
        GPathCellList path;
        const bool found = finder.search(marks.start.column, marks.start.row, marks.goal.column, marks.goal.row, path,
                                         c.straighten, c.cutCorners);
        EXPECT_EQ(found, !c.expected.empty());
        if (!found) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        const auto list = cells(path);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), std::make_pair(marks.start.column, marks.start.row));
        EXPECT_EQ(list.back(), std::make_pair(marks.goal.column, marks.goal.row));
        EXPECT_EQ(drawn(grid, path), c.expected);
    }
}

// In the cost-11 case the straightened path must keep its turn but lose cells, and none of its
// cells may cost more than StraightenWallCost.
TEST(GPathFinder, StraighteningDropsInnerCellsOnlyWhenTheLineIsClear) {
    // An L-shaped way around a block of cost 10 or 11: at 10 the line from
    // the start to the corner's far side is clear, at 11 it is a wall.
    const struct {
        const char* what;
        char block;
        bool straightened;
    } cases[] = {
        {"cost 10 is walked through", 'a', true},
        {"cost 11 is a wall", 'b', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The block character is 'a' (cost 10) or 'b' (cost 11), filling columns 1 to 5 of the two
        // middle rows.
        const std::string b(1, c.block);
        const std::vector<std::string> grid = {
            "S......",
            "." + b + b + b + b + b + ".",
            "." + b + b + b + b + b + ".",
            "......G",
        };
        GPathFinder finder;
        const Marks marks = load(finder, grid);
        GPathCellList raw;
        // The same cells are searched twice, once raw and once straightened, so the two results
        // can be compared end for end.
        ASSERT_TRUE(
            finder.search(marks.start.column, marks.start.row, marks.goal.column, marks.goal.row, raw, false, false));
        const auto before = cells(raw);
        GPathCellList path;
        ASSERT_TRUE(
            finder.search(marks.start.column, marks.start.row, marks.goal.column, marks.goal.row, path, true, false));
        const auto after = cells(path);
        EXPECT_EQ(after.front(), before.front());
        EXPECT_EQ(after.back(), before.back());
        // The count kept by the list must agree with the number of nodes reached by walking it.
        EXPECT_EQ(after.size(), path.count());
        if (c.straightened) {
            EXPECT_EQ(after.size(), 2u);
        } else {
            // Only cells on a straight run disappear: the turn stays.
            EXPECT_GT(after.size(), 2u);
            EXPECT_LT(after.size(), before.size());
            for (const auto& cell : after)
                EXPECT_LE(finder.getCost(cell.first, cell.second), GPathFinder::StraightenWallCost);
        }
    }

    // Straightening an explicit list: the three cells of a straight row keep
    // their ends only.
    GPathFinder finder;
    (void)load(finder, {"....."});
    GPathCellList list;
    // Pushing from column 4 down to 0, each in front, leaves the list ordered from column 0 to
    // column 4.
    for (int32_t c = 4; c >= 0; --c)
        list.pushFront(c, 0);
    finder.straightenPath(list);
    EXPECT_EQ(cells(list), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 0}}));
}

// Start (0,0) and goal (4,3) are 7 straight steps apart; with the search stopping once the goal
// opens, the last two straight steps become one diagonal, giving 7 cells.
TEST(GPathFinder, DiagonalFactorDecidesBetweenStairsAndDiagonal) {
    // On an open field a diagonal goal: without straightening the path walks
    // along rows and columns; with it the field is crossed in one line.
    const std::vector<std::string> grid = {
        "S....",
        ".....",
        ".....",
        "....G",
    };
    GPathFinder finder;
    const Marks marks = load(finder, grid);
    GPathCellList path;
    ASSERT_TRUE(
        finder.search(marks.start.column, marks.start.row, marks.goal.column, marks.goal.row, path, false, false));
    // The search stops when the goal is opened, so only the last step
    // (into the goal) may be diagonal.
    const auto list = cells(path);
    ASSERT_EQ(list.size(), 7u);
    for (size_t i = 1; i + 1 < list.size(); ++i)
        EXPECT_EQ(std::abs(list[i].first - list[i - 1].first) + std::abs(list[i].second - list[i - 1].second), 1);

    ASSERT_TRUE(
        finder.search(marks.start.column, marks.start.row, marks.goal.column, marks.goal.row, path, true, false));
    // The whole field is clear: straightened to its two ends.
    EXPECT_EQ(cells(path), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 3}}));
}

// Seeded grids from 2x2 to 25x25 with up to 44% blocked cells; start and goal are forced to road,
// and searches from a cell to itself are skipped because they are refused.
TEST(GPathFinder, FoundPathsAreWalkableAndNearlyCheapestOnRandomGrids) {
    std::mt19937 random(40);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int32_t columns = 2 + int32_t(random() % 24);
        const int32_t rows = 2 + int32_t(random() % 24);
        const uint32_t wallPercent = random() % 45;
        GPathFinder finder;
        finder.allocate(columns, rows);
        for (int32_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r)
                finder.setCost(c, r, random() % 100 < wallPercent ? GPathFinder::Blocked : 0);
        const GGridCell start{int32_t(random() % uint32_t(columns)), int32_t(random() % uint32_t(rows))};
        const GGridCell goal{int32_t(random() % uint32_t(columns)), int32_t(random() % uint32_t(rows))};
        finder.setCost(start.column, start.row, 0);
        finder.setCost(goal.column, goal.row, 0);
        if (start.column == goal.column && start.row == goal.row)
            continue;

        // Factor 10 matches the search without straightening, so best is the cheapest cost under
        // the finder's own step costs.
        const float best = cheapest(finder, start, goal, 10.0f);
        GPathCellList path;
        const bool found = finder.search(start.column, start.row, goal.column, goal.row, path, false, false);
        // The finder must find a path exactly when the Dijkstra reaches the goal.
        ASSERT_EQ(found, best != std::numeric_limits<float>::infinity());
        if (!found)
            continue;
        const auto list = cells(path);
        ASSERT_EQ(list.size(), path.count());
        EXPECT_EQ(list.front(), std::make_pair(start.column, start.row));
        EXPECT_EQ(list.back(), std::make_pair(goal.column, goal.row));
        float cost = 0.0f;
        for (size_t i = 0; i < list.size(); ++i) {
            const auto [c, r] = list[i];
            ASSERT_NE(finder.getCost(c, r), GPathFinder::Blocked);
            if (i == 0)
                continue;
            const auto [pc, pr] = list[i - 1];
            // Successive cells must be distinct neighbours, one step in column, row or both.
            ASSERT_LE(std::abs(c - pc), 1);
            ASSERT_LE(std::abs(r - pr), 1);
            ASSERT_FALSE(c == pc && r == pr);
            if (c != pc && r != pr) {
                EXPECT_NE(finder.getCost(pc, r), GPathFinder::Blocked) << "cut a blocked corner";
                EXPECT_NE(finder.getCost(c, pr), GPathFinder::Blocked) << "cut a blocked corner";
            }
            // The path is priced with the same step costs the reference used, so the two totals
            // are comparable.
            cost += stepCost(finder, pc, pr, c, r, 10.0f);
        }
        // The search ends when the goal is first opened: the last step may
        // be a diagonal (10) where two straight steps (2) would do, and
        // nothing else costs more than the cheapest way.
        EXPECT_GE(cost, best);
        // A diagonal into the goal costs 10 where two road steps cost 1 + 1, hence the allowance
        // of 8.
        EXPECT_LE(cost, best + 8.0f);

        // Straightened, the path keeps its ends and only drops cells.
        GPathCellList straight;
        ASSERT_TRUE(finder.search(start.column, start.row, goal.column, goal.row, straight, true, false));
        const auto shortened = cells(straight);
        EXPECT_EQ(shortened.front(), list.front());
        EXPECT_EQ(shortened.back(), list.back());
    }
}

// Builds (4,4)..(0,0) by pushing in front, then removes the second node (3,3), the tail (0,0) and
// the head (4,4), leaving (2,2) and (1,1).
TEST(GPathFinder, CellListReusesItsNodes) {
    GPathCellList list;
    for (int32_t i = 0; i < 5; ++i)
        list.pushFront(i, i);
    const int32_t second = list.node(list.head()).next;
    list.remove(second);
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(cells(list), (std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {2, 2}, {1, 1}, {0, 0}}));
    list.remove(list.tail());
    list.remove(list.head());
    EXPECT_EQ(cells(list), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.head(), GPathCellList::None);
    // After clear a single push must make that node both head and tail.
    list.pushFront(7, 8);
    EXPECT_EQ(list.head(), list.tail());
    EXPECT_EQ(cells(list), (std::vector<std::pair<int32_t, int32_t>>{{7, 8}}));
}

TEST(GPathFinder, PointsAndCellsMapWithTheRowShiftAndCutTowardZero) {
    // The cases read this as an origin of (100, 50), cells 20 wide and 10 high, and a column shift
    // of 5 per row, so row 2 is shifted by 10.
    const GGridPlacement grid{{100.0f, 50.0f}, {20.0f, 10.0f}, 5.0f};
    const struct {
        const char* what;
        CVector2d point;
        GGridCell cell;
    } cases[] = {
        {"first cell", {101.0f, 51.0f}, {0, 0}},
        {"row 2 shifted by 10", {100.0f + 10.0f + 45.0f, 50.0f + 25.0f}, {2, 2}},
        {"left of the grid by less than a cell cuts to column 0", {85.0f, 55.0f}, {0, 0}},
        {"above the grid by less than a row cuts to row 0", {105.0f, 45.0f}, {0, 0}},
        {"further left gives a negative column", {75.0f, 55.0f}, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GGridCell cell = GPathFinder::cellOfPoint(grid, c.point);
        EXPECT_EQ(cell.column, c.cell.column);
        EXPECT_EQ(cell.row, c.cell.row);
    }
    // The centre of cell (3, 2) is 180, 75, and mapping it back must give the same cell.
    const CVector2d centre = GPathFinder::pointOfCell(grid, 3, 2);
    EXPECT_FLOAT_EQ(centre.x, 20.0f * 3.5f + 100.0f + 10.0f);
    EXPECT_FLOAT_EQ(centre.y, 10.0f * 2.5f + 50.0f);
    const GGridCell back = GPathFinder::cellOfPoint(grid, centre);
    EXPECT_EQ(back.column, 3);
    EXPECT_EQ(back.row, 2);
}

// One finder is reused for every round; the plain search must give the same path without
// straightening and the same straightened path with it.
TEST(GPathFinder, FindsTheSamePathsAsThePlainSearchOnRandomCostGrids) {
    // Costs of every kind: road, cheap, 1 (corner cutting), 10 and 11
    // (straightening's limit), dear, blocked.
    const uint8_t costs[] = {0, 0, 0, 0, 1, 3, 10, 11, 40, GPathFinder::Blocked, GPathFinder::Blocked};
    std::mt19937 random(4040);
    GPathFinder finder;
    GPathCellList path;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int32_t columns = 2 + int32_t(random() % 30);
        const int32_t rows = 2 + int32_t(random() % 30);
        // One finder reused across sizes and searches, as the level does.
        if (round % 4 == 0 || finder.getColumns() != columns || finder.getRows() != rows)
            finder.allocate(columns, rows);
        // Some grids start from one cost everywhere, as the level's rebuild
        // does (all blocked, then the roads), and change a third of the cells.
        const bool filled = round % 5 == 1;
        // Filled rounds set every cell to one cost, blocked in even rounds and road in odd ones,
        // then overwrite about a third of the cells.
        if (filled)
            finder.fillCost(round % 2 == 0 ? GPathFinder::Blocked : 0);
        for (int32_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r)
                if (!filled || random() % 3 == 0)
                    finder.setCost(c, r, costs[random() % std::size(costs)]);
        const GGridCell start{int32_t(random() % uint32_t(columns)), int32_t(random() % uint32_t(rows))};
        const GGridCell goal{int32_t(random() % uint32_t(columns)), int32_t(random() % uint32_t(rows))};
        finder.setCost(start.column, start.row, 0);
        // The goal costs 0 or 1, so corner cutting into the goal is tried both ways.
        finder.setCost(goal.column, goal.row, uint8_t(random() % 2));
        if (start.column == goal.column && start.row == goal.row)
            continue;
        const bool straighten = random() % 2 == 0;
        const bool cutCorners = random() % 2 == 0;
        const auto expected = plainSearch(finder, start, goal, straighten, cutCorners);
        // The first search is always unstraightened; it can only be compared when the plain search
        // was too, because straightening also changes the diagonal factor to 1.4.
        const bool found = finder.search(start.column, start.row, goal.column, goal.row, path, false, cutCorners);
        // Compared before straightening, which only drops cells.
        if (!straighten) {
            ASSERT_EQ(found, !expected.empty());
            EXPECT_EQ(cells(path), expected);
        }
        GPathCellList raw;
        const bool foundAgain =
            finder.search(start.column, start.row, goal.column, goal.row, raw, straighten, cutCorners);
        ASSERT_EQ(foundAgain, !expected.empty());
        if (!foundAgain)
            continue;
        if (straighten) {
            // The plain path, straightened.
            GPathCellList plain;
            // The plain path is rebuilt as a list by pushing its cells in front from the last,
            // then straightened by the finder, so only the search parts of the two results are
            // being compared.
            for (auto it = expected.rbegin(); it != expected.rend(); ++it)
                plain.pushFront(it->first, it->second);
            finder.straightenPath(plain);
            EXPECT_EQ(cells(raw), cells(plain));
        } else {
            EXPECT_EQ(cells(raw), expected);
        }
    }
}

// Straightening written out plainly: every line sampled from its start, the
// cost read through getCost.
std::vector<std::pair<int32_t, int32_t>> plainStraighten(const GPathFinder& finder,
                                                         std::vector<std::pair<int32_t, int32_t>> path) {
    // Turns a coordinate into a cell: positive values are cut toward zero, zero and below first
    // step down by one, and the result is clamped to the grid; 2.7 gives 2 and -0.3 gives -1,
    // clamped to 0.
    auto sample = [](float value, int32_t count) {
        const int32_t cell = value > 0.0f ? int32_t(value) : int32_t(value - 1.0f);
        return std::clamp(cell, 0, count - 1);
    };
    size_t p = 0;
    // Tests the line from cell p to cell p + 2; when clear the middle cell is dropped and the same
    // p is tried against the next cell, otherwise p moves on. For a row (0,0)..(4,0) of road this
    // drops (1,0), (2,0) and (3,0).
    while (p + 2 < path.size()) {
        const auto [fromColumn, fromRow] = path[p];
        const auto [toColumn, toRow] = path[p + 2];
        const float dx = float(toColumn - fromColumn);
        const float dy = float(toRow - fromRow);
        const float d = std::sqrt(dx * dx + dy * dy);
        bool clear = true;
        // Samples at unit steps along the line, from t = 0 up to the line's length, and stops at
        // the first cell costing more than StraightenWallCost.
        for (int32_t t = 0; float(t) <= d && clear; ++t)
            clear = finder.getCost(sample(float(fromColumn) + float(t) * dx / d, finder.getColumns()),
                                   sample(float(fromRow) + float(t) * dy / d, finder.getRows())) <=
                    GPathFinder::StraightenWallCost;
        if (clear)
            path.erase(path.begin() + std::ptrdiff_t(p) + 1);
        else
            ++p;
    }
    return path;
}

// Walks of up to six straight runs of 1 to 20 cells are built by hand, so straightenPath is
// checked apart from the search.
TEST(GPathFinder, StraighteningMatchesThePlainLineTestOnLongRuns) {
    // Walks of long straight runs (along rows, columns and diagonals, turning
    // back at times) over grids with walls above and below the straightening
    // limit: the straightened walk must be the plain test's, cell for cell.
    const uint8_t costs[] = {0, 0, 0, 0, 0, 0, 5, 10, 11, 40, GPathFinder::Blocked};
    std::mt19937 random(7070);
    GPathFinder finder;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int32_t columns = 3 + int32_t(random() % 40);
        const int32_t rows = 3 + int32_t(random() % 40);
        finder.allocate(columns, rows);
        // Each cell gets a random cost from the table with a chance of wallShare in 8, from none
        // to three in eight.
        const uint32_t wallShare = random() % 4;
        for (int32_t c = 0; c < columns; ++c)
            for (int32_t r = 0; r < rows; ++r)
                if (random() % 8 < wallShare)
                    finder.setCost(c, r, costs[random() % std::size(costs)]);
        std::vector<std::pair<int32_t, int32_t>> walk{
            {int32_t(random() % uint32_t(columns)), int32_t(random() % uint32_t(rows))}};
        for (int run = 0; run < 6; ++run) {
            const int32_t stepColumn = int32_t(random() % 3) - 1;
            const int32_t stepRow = int32_t(random() % 3) - 1;
            const int32_t length = 1 + int32_t(random() % 20);
            for (int32_t k = 0; k < length; ++k) {
                const int32_t c = walk.back().first + stepColumn;
                // A run ends at the grid's edge or at a cell already walked, which also stops a
                // run whose column and row steps are both 0.
                const int32_t r = walk.back().second + stepRow;
                // A walk never comes back to a cell, as a found path does not.
                if (c < 0 || r < 0 || c >= columns || r >= rows ||
                    std::find(walk.begin(), walk.end(), std::make_pair(c, r)) != walk.end())
                    break;
                walk.emplace_back(c, r);
            }
        }
        GPathCellList list;
        for (auto it = walk.rbegin(); it != walk.rend(); ++it)
            list.pushFront(it->first, it->second);
        finder.straightenPath(list);
        EXPECT_EQ(cells(list), plainStraighten(finder, walk));
    }
}

// Searches go back and forth between S (0,0) and G (7,4) on one finder, with cell (4,2) blocked or
// opened every 997 searches.
TEST(GPathFinder, KeepsFindingTheSamePathsAfterManySearches) {
    // The finder marks the cells it has seen per search and clears the marks
    // only when its search numbers run out; far more searches than there are
    // numbers, with cells blocked and opened in between, must keep finding
    // the plain search's paths.
    const std::vector<std::string> grid = {
        "S..#....", ".#.#.##.", ".#...#..", ".####.#.", "......#G",
    };
    GPathFinder finder;
    const Marks marks = load(finder, grid);
    GPathCellList path;
    for (int32_t search = 0; search < 70000; ++search) {
        // Every so often a wall appears or goes in the middle of the way.
        if (search % 997 == 0)
            finder.setCost(4, 2, search % 2 == 0 ? GPathFinder::Blocked : 0);
        const bool back = search % 2 == 1;
        const GGridCell from = back ? marks.goal : marks.start;
        const GGridCell to = back ? marks.start : marks.goal;
        const bool found = finder.search(from.column, from.row, to.column, to.row, path, false, false);
        // Checks the search right after each wall change and the one after it, and the first four
        // searches of each block of 32766, against the plain search.
        if (search % 997 < 2 || search % 32766 < 4) {
            SCOPED_TRACE(search);
            const auto expected = plainSearch(finder, from, to, false, false);
            ASSERT_EQ(found, !expected.empty());
            ASSERT_EQ(cells(path), expected);
        }
    }
}
