#include "game/world/GPathFinder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------
// GPathCellList

void GPathCellList::clear() {
    m_free.clear();
    for (int32_t i = int32_t(m_nodes.size()) - 1; i >= 0; --i)
        m_free.push_back(i);
    m_head = None;
    m_tail = None;
    m_count = 0;
}

void GPathCellList::pushFront(int32_t column, int32_t row) {
    int32_t index;
    if (m_free.empty()) {
        index = int32_t(m_nodes.size());
        m_nodes.emplace_back();
    } else {
        index = m_free.back();
        m_free.pop_back();
    }
    Node& node = m_nodes[uint32_t(index)];
    node.column = column;
    node.row = row;
    node.previous = None;
    node.next = m_head;
    if (m_head != None)
        m_nodes[uint32_t(m_head)].previous = index;
    else
        m_tail = index;
    m_head = index;
    ++m_count;
}

void GPathCellList::remove(int32_t index) {
    Node& node = m_nodes[uint32_t(index)];
    if (node.previous != None)
        m_nodes[uint32_t(node.previous)].next = node.next;
    else
        m_head = node.next;
    if (node.next != None)
        m_nodes[uint32_t(node.next)].previous = node.previous;
    else
        m_tail = node.previous;
    node.next = None;
    node.previous = None;
    m_free.push_back(index);
    --m_count;
}

// ---------------------------------------------------------------------------
// GPathFinder

void GPathFinder::allocate(int32_t columns, int32_t rows) {
    freeArrays();
    if (columns <= 0 || rows <= 0)
        return;
    m_columns = columns;
    m_rows = rows;
    m_stride = uint32_t(rows) + 2;
    m_strideReciprocal = UINT64_MAX / m_stride + 1;
    const size_t bordered = (size_t(columns) + 2) * size_t(m_stride);
    m_cost.assign(bordered, Blocked);
    // One mark more than the cells: the marks around a cell are read four
    // rows at a time, the last read reaching one past the last cell.
    m_marks.assign(bordered + 1, BlockedMark);
    m_moves.assign(bordered, 0);
    m_cells.assign(bordered, CellState());
    m_heapPositions.assign(bordered, 0);
    fillCost(0);
    m_heap.assign(size_t(columns) * size_t(rows) + 2, OpenEntry());
}

void GPathFinder::freeArrays() {
    m_columns = 0;
    m_rows = 0;
    m_stride = 0;
    m_strideReciprocal = 0;
    std::vector<uint8_t>().swap(m_cost);
    std::vector<uint16_t>().swap(m_marks);
    std::vector<uint8_t>().swap(m_moves);
    std::vector<CellState>().swap(m_cells);
    std::vector<uint32_t>().swap(m_heapPositions);
    std::vector<OpenEntry>().swap(m_heap);
    m_searchNumber = 0;
}

void GPathFinder::fillCost(uint8_t value) {
    // The border stays blocked.
    for (int32_t column = 0; column < m_columns; ++column)
        for (int32_t row = 0; row < m_rows; ++row)
            storeCost(cellIndex(column, row), value, false);
    for (int32_t column = 0; column < m_columns; ++column)
        for (int32_t row = 0; row < m_rows; ++row)
            m_moves[cellIndex(column, row)] = movesOf(cellIndex(column, row));
}

void GPathFinder::setCost(int32_t column, int32_t row, uint8_t value) {
    if (column >= 0 && row >= 0 && column < m_columns && row < m_rows)
        storeCost(cellIndex(column, row), value);
}

void GPathFinder::storeCost(uint32_t cell, uint8_t value, bool refresh) {
    m_cost[cell] = value;
    uint16_t& mark = m_marks[cell];
    if (value == Blocked)
        mark = BlockedMark;
    else if (mark == BlockedMark)
        mark = 0;
    if (!refresh)
        return;
    // The cell and its inner neighbours; border cells have no moves.
    const uint32_t column = columnOf(cell);
    const uint32_t row = cell - column * m_stride;
    for (uint32_t c = column - 1; c <= column + 1; ++c)
        for (uint32_t r = row - 1; r <= row + 1; ++r)
            if (c >= 1 && r >= 1 && c <= uint32_t(m_columns) && r <= uint32_t(m_rows))
                m_moves[c * m_stride + r] = movesOf(c * m_stride + r);
}

uint8_t GPathFinder::movesOf(uint32_t cell) const {
    const uint8_t* costs = m_cost.data();
    const uint32_t stride = m_stride;
    auto open = [&](uint32_t at) { return costs[at] != Blocked; };
    const bool up = open(cell - 1);
    const bool down = open(cell + 1);
    const bool left = open(cell - stride);
    const bool right = open(cell + stride);
    uint8_t moves = 0;
    if (up)
        moves |= MoveUp;
    if (down)
        moves |= MoveDown;
    if (left)
        moves |= MoveLeft;
    if (right)
        moves |= MoveRight;
    if (up && left && open(cell - stride - 1))
        moves |= MoveUpLeft;
    if (up && right && open(cell + stride - 1))
        moves |= MoveUpRight;
    if (down && left && open(cell - stride + 1))
        moves |= MoveDownLeft;
    if (down && right && open(cell + stride + 1))
        moves |= MoveDownRight;
    return moves;
}

uint8_t GPathFinder::getCost(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return Blocked;
    return m_cost[cellIndex(column, row)];
}

namespace {

// Per move, in the order GPathFinder::run takes them: whether it is
// diagonal, and its column and row steps.
constexpr bool kDiagonal[8] = {true, false, true, false, false, true, false, true};
constexpr int32_t kColumnStep[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int32_t kRowStep[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// What a step into a cell of each cost costs: straight, diagonal in the
// walkers' mode (1.4 times) and diagonal otherwise (10 times), worked out
// as the search would, (cost + 1) * factor in floats.
struct StepCosts {
    float steps[3][256];
};
constexpr StepCosts makeStepCosts() {
    StepCosts table{};
    const float factors[3] = {1.0f, 1.4f, 10.0f};
    for (int kind = 0; kind < 3; ++kind)
        for (int cost = 0; cost < 256; ++cost)
            table.steps[kind][cost] = (float(cost) + 1.0f) * factors[kind];
    return table;
}
constexpr StepCosts kStepCosts = makeStepCosts();

// Which of the eight cells around `current` have a mark of at least
// `closed` (closed or blocked) and which have `open`, one bit per move.
struct NeighbourMarks {
    uint32_t shut = 0;
    uint32_t open = 0;
};

#if defined(__SSE2__)
// A 12-bit mask of the three columns x - 1, x, x + 1 (4 bits each, rows
// y - 1 to y + 2) in the order of the moves.
uint32_t movesOfColumns(uint32_t m) {
    return (m & 0x41u) | ((m >> 3) & 0x82u) | ((m >> 6) & 0x04u) | ((m << 2) & 0x08u) | ((m >> 5) & 0x10u) |
           ((m << 3) & 0x20u);
}
#endif

[[gnu::always_inline]] inline NeighbourMarks neighbourMarks(const uint16_t* marks, uint32_t current, uint32_t stride,
                                                            uint16_t open, uint16_t closed) {
    NeighbourMarks result;
#if defined(__SSE2__)
    // Four marks of each column, from row y - 1, in three loads.
    // The SSE2 load takes its address as a vector pointer; it reads 8 bytes, unaligned.
    auto column = [&](uint32_t first) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + first)); };
    const __m128i sides = _mm_unpacklo_epi64(column(current - stride - 1), column(current - 1));
    const __m128i last = column(current + stride - 1);
    const __m128i closedMarks = _mm_set1_epi16(int16_t(closed));
    const __m128i openMarks = _mm_set1_epi16(int16_t(open));
    const __m128i zero = _mm_setzero_si128();
    // A mark at least `closed` leaves nothing when taken from it.
    auto shut = [&](__m128i m) { return _mm_cmpeq_epi16(_mm_subs_epu16(closedMarks, m), zero); };
    const int shutMask = _mm_movemask_epi8(_mm_packs_epi16(shut(sides), shut(last)));
    const int openMask =
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(sides, openMarks), _mm_cmpeq_epi16(last, openMarks)));
    result.shut = movesOfColumns(uint32_t(shutMask));
    result.open = movesOfColumns(uint32_t(openMask));
#else
    for (uint32_t i = 0; i < 8; ++i) {
        const uint16_t mark = marks[current + uint32_t(kColumnStep[i] * int32_t(stride) + kRowStep[i])];
        result.shut |= uint32_t(mark >= closed) << i;
        result.open |= uint32_t(mark == open) << i;
    }
#endif
    return result;
}

} // namespace

template <bool CutCorners> bool GPathFinder::run(uint32_t start, uint32_t goal, bool straighten) {
    constexpr uint32_t InfiniteKey = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    const uint16_t open = uint16_t(m_searchNumber << 1);
    const uint16_t closed = uint16_t(open | 1u);
    // Everything the loop touches is reached through locals: the stores to
    // the arrays then cannot be taken for stores to the counts, which stay
    // in registers.
    const uint8_t* const costs = m_cost.data();
    uint16_t* const marks = m_marks.data();
    const uint8_t* const moves = m_moves.data();
    CellState* const cells = m_cells.data();
    OpenEntry* const heap = m_heap.data();
    uint32_t* const positions = m_heapPositions.data();
    uint32_t count = 0;
    uint32_t closedCount = 0;

    auto place = [&](uint32_t position, const OpenEntry& entry) {
        heap[position] = entry;
        positions[entry.cell] = position;
    };
    // The left child is taken when its f is at most the parent's, the right
    // one when its f is at most the one taken so far: the smaller child (the
    // right one on a tie) moves up while its f is at most the sinking one's.
    // An entry of infinite f past the end stands in for a missing right
    // child, so the choice needs no branch.
    auto siftDown = [&](uint32_t t) {
        heap[count + 1].key = InfiniteKey;
        const OpenEntry entry = heap[t];
        for (;;) {
            const uint32_t left = t * 2;
            if (left > count)
                break;
            const uint32_t chosen = left + uint32_t(heap[left + 1].key <= heap[left].key);
            if (heap[chosen].key > entry.key)
                break;
            place(t, heap[chosen]);
            t = chosen;
        }
        place(t, entry);
    };
    // Puts `entry` at position t or above: a newly opened cell climbs past
    // parents of equal f; a cell whose f went down stops below them. (The
    // entry comes in whole: read back from the heap just after its f was
    // stored, it would wait for that store.)
    auto siftUp = [&](uint32_t t, const OpenEntry entry, bool stopAtEqual) {
        // Keys are whole numbers: above the entry's is at least one more.
        const uint32_t climbPast = entry.key + uint32_t(stopAtEqual);
        while (t != 1) {
            if (heap[t / 2].key < climbPast)
                break;
            place(t, heap[t / 2]);
            t /= 2;
        }
        place(t, entry);
    };

    cells[start].g = 0.0f;
    marks[start] = open;
    count = 1;
    place(1, OpenEntry{0, start});
    const uint32_t stride = m_stride;
    // Coordinates with the border counted, as the cell numbers have them;
    // the distances to the goal are the same.
    const int32_t goalX = int32_t(columnOf(goal));
    const int32_t goalY = int32_t(goal - uint32_t(goalX) * stride);

    // The eight moves in the order a search takes them (rows y - 1, y,
    // y + 1; in each, columns x - 1, x, x + 1): the step to the neighbour's
    // cell number and the costs of a step there, by the cell's cost.
    const auto s = int32_t(stride);
    const int32_t offsets[8] = {-s - 1, -1, s - 1, -s, s, -s + 1, 1, s + 1};
    const float* const straightSteps = kStepCosts.steps[0];
    const float* const diagonalSteps = kStepCosts.steps[straighten ? 1 : 2];
    const float* const steps[8] = {diagonalSteps, straightSteps, diagonalSteps, straightSteps,
                                   straightSteps, diagonalSteps, straightSteps, diagonalSteps};

    for (;;) {
        const uint32_t current = heap[1].cell;
        const uint32_t column = columnOf(current);
        const int32_t x = int32_t(column);
        const int32_t y = int32_t(current - column * stride);
        marks[current] = closed;
        ++closedCount;
        if (--count > 0) {
            place(1, heap[count + 1]);
            siftDown(1);
        }
        const float currentG = cells[current].g;
        // The distances to the goal, a neighbour's from these and its step.
        const int32_t toGoalX = x - goalX;
        const int32_t toGoalY = y - goalY;
        // The moves to take: with corners cut, also a diagonal one into a
        // cell of cost 1 past a blocked corner.
        uint32_t candidates = moves[current];
        if constexpr (CutCorners) {
            for (uint32_t i = 0; i < 8; ++i)
                if (kDiagonal[i] && costs[current + uint32_t(offsets[i])] == 1)
                    candidates |= 1u << i;
        }
        // Which neighbours are closed (or blocked) and which open, read at
        // once without a branch: each move then costs a branch only where
        // its cell is open or new.
        const NeighbourMarks around = neighbourMarks(marks, current, stride, open, closed);
        candidates &= ~around.shut;
        while (candidates != 0) {
            const auto i = uint32_t(__builtin_ctz(candidates));
            candidates &= candidates - 1;
            const uint32_t neighbour = current + uint32_t(offsets[i]);
            const float newG = currentG + steps[i][costs[neighbour]];
            // Exact: whole numbers far below 2^24.
            const float h = float(std::abs(toGoalX + kColumnStep[i]) + std::abs(toGoalY + kRowStep[i]));
            CellState& state = cells[neighbour];
            // A new cell goes in at the end of the open list, an open one
            // whose g went down moves up from where it is.
            const bool isNew = !(around.open & (1u << i));
            if (!isNew && !(state.g > newG))
                continue;
            marks[neighbour] = open;
            state.g = newG;
            state.parent = current;
            const uint32_t position = isNew ? count + 1 : positions[neighbour];
            count += uint32_t(isNew);
            siftUp(position, OpenEntry{std::bit_cast<uint32_t>(newG + h), neighbour}, !isNew);
        }

        if (marks[goal] == open || count == 0)
            break;
    }
    m_closedCount = closedCount;
    return marks[goal] == open;
}

bool GPathFinder::search(int32_t startColumn, int32_t startRow, int32_t goalColumn, int32_t goalRow,
                         GPathCellList& path, bool straighten, bool cutCorners) {
    path.clear();
    m_closedCount = 0;
    if (m_cost.empty())
        return false;
    if (startColumn < 0 || startRow < 0 || goalColumn < 0 || goalRow < 0 || startColumn >= m_columns ||
        goalColumn >= m_columns || startRow >= m_rows || goalRow >= m_rows)
        return false;
    if (startColumn == goalColumn && startRow == goalRow)
        return false;
    const uint32_t start = cellIndex(startColumn, startRow);
    const uint32_t goal = cellIndex(goalColumn, goalRow);
    if (m_cost[goal] == Blocked || m_cost[start] == Blocked)
        return false;

    // A new search number marks every cell unseen; when the numbers run
    // out the marks are cleared once.
    if (++m_searchNumber > LastSearchNumber) {
        for (uint16_t& mark : m_marks)
            if (mark != BlockedMark)
                mark = 0;
        m_searchNumber = 1;
    }
    const bool found = cutCorners ? run<true>(start, goal, straighten) : run<false>(start, goal, straighten);
    if (!found)
        return false;
    buildPath(start, goal, path);
    if (straighten)
        straightenPath(path);
    return true;
}

void GPathFinder::buildPath(uint32_t start, uint32_t goal, GPathCellList& path) const {
    auto push = [&](uint32_t cell) {
        const uint32_t x = cell / m_stride;
        path.pushFront(int32_t(x) - 1, int32_t(cell - x * m_stride) - 1);
    };
    uint32_t cell = goal;
    do {
        push(cell);
        cell = m_cells[cell].parent;
    } while (cell != start);
    push(start);
}

namespace {

// The cell coordinate of a sample: cut toward zero above 0, one less below
// (so -0.5 lands on -1), never below 0.
int32_t sampleCoordinate(float value, int32_t count) {
    int32_t cell = value > 0.0f ? int32_t(value) : int32_t(value - 1.0f);
    return std::clamp(cell, 0, count - 1);
}

// Cut toward zero; values beyond the int range (or NaN) are held to it.
int32_t truncated(float value) {
    constexpr float limit = 1073741824.0f;
    if (!(value > -limit))
        return value < 0.0f ? -int32_t(limit) : 0;
    return value < limit ? int32_t(value) : int32_t(limit);
}

} // namespace

void GPathFinder::straightenPath(GPathCellList& path) const {
    if (m_cost.empty())
        return;
    // A line along a row or a column samples exactly the cells from its
    // start to its end, so a longer line from the same start in the same
    // direction need only look past the last one found clear.
    int32_t clearFrom = GPathCellList::None;
    int32_t clearStepColumn = 0;
    int32_t clearStepRow = 0;
    int32_t clearLength = 0;
    int32_t p = path.head();
    while (p != GPathCellList::None) {
        const int32_t q = path.node(p).next;
        if (q == GPathCellList::None)
            return;
        const int32_t r = path.node(q).next;
        if (r == GPathCellList::None)
            return;
        const GPathCellList::Node& from = path.node(p);
        const GPathCellList::Node& to = path.node(r);
        const int32_t columns = to.column - from.column;
        const int32_t rows = to.row - from.row;
        bool clear = true;
        if ((columns == 0) != (rows == 0)) {
            const int32_t stepColumn = (columns > 0) - (columns < 0);
            const int32_t stepRow = (rows > 0) - (rows < 0);
            const int32_t length = std::abs(columns + rows);
            const bool known = p == clearFrom && stepColumn == clearStepColumn && stepRow == clearStepRow;
            const uint32_t step = uint32_t(stepColumn * int32_t(m_stride) + stepRow);
            uint32_t cell = cellIndex(from.column, from.row);
            int32_t k = known ? clearLength + 1 : 0;
            cell += uint32_t(k) * step;
            for (; k <= length; ++k, cell += step) {
                if (m_cost[cell] > StraightenWallCost) {
                    clear = false;
                    break;
                }
            }
            if (clear) {
                clearFrom = p;
                clearStepColumn = stepColumn;
                clearStepRow = stepRow;
                clearLength = std::max(length, known ? clearLength : 0);
            }
        } else {
            const float dx = float(columns);
            const float dy = float(rows);
            const float d = std::sqrt(dx * dx + dy * dy);
            // A walk back onto the same cell: the line is that cell alone.
            if (d == 0.0f)
                clear = m_cost[cellIndex(from.column, from.row)] <= StraightenWallCost;
            for (int32_t t = 0; d > 0.0f && float(t) <= d; ++t) {
                const int32_t column = sampleCoordinate(float(from.column) + float(t) * dx / d, m_columns);
                const int32_t row = sampleCoordinate(float(from.row) + float(t) * dy / d, m_rows);
                if (m_cost[cellIndex(column, row)] > StraightenWallCost) {
                    clear = false;
                    break;
                }
            }
        }
        if (clear)
            path.remove(q);
        else
            p = q;
    }
}

GGridCell GPathFinder::cellOfPoint(const GGridPlacement& grid, const CVector2d& point) {
    GGridCell cell;
    cell.row = truncated((point.y - grid.origin.y) / grid.cellSize.y);
    cell.column = truncated((point.x - grid.origin.x - grid.rowShift * float(cell.row)) / grid.cellSize.x);
    return cell;
}

CVector2d GPathFinder::pointOfCell(const GGridPlacement& grid, int32_t column, int32_t row) {
    return {grid.cellSize.x * (float(column) + 0.5f) + grid.origin.x + grid.rowShift * float(row),
            grid.cellSize.y * (float(row) + 0.5f) + grid.origin.y};
}
