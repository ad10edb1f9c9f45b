// Path search over walk grids against Boost Graph's A* over the same cells,
// moves and costs, side by side: 8 neighbours, no diagonal past a blocked
// corner, the Manhattan distance as heuristic, stopping at the goal. Mode 0
// makes a diagonal step cost ten times a straight one; mode 1 is the
// walkers': 1.4 times, and the found path straightened.
//
// Boost runs astar_search_no_init on a compressed sparse row graph (32-bit
// vertex and edge numbers, float weights), with its colour, distance, cost
// and predecessor arrays made and filled once; after a search only the
// vertices it discovered are set back (its visitor notes them), so neither
// side pays for cells a search never reached. Its heuristic reads each
// vertex's column and row from a table. Boost stops when the goal is
// examined, by the visitor's throw (its documented way out). Both sides then
// build the path from the predecessors into a cell list and, in mode 1,
// straighten it with the same code. In every iteration both run the same
// 32 seeded trips between open cells, taking turns going first.
//
// Grids: 0, a town of roads (a street every six cells, short lanes between
// them, piles and wrecks standing on the roads); 1 and 2, fields with 10 %
// and 30 % of the cells blocked at random. Each at 128 x 128 and 256 x 256.
//   BM_PathSearch/<grid>/<size>/<mode>
// Counters: "ours_us" and "boost_us" per search (processor time of the
// thread, so that waits for a processor on a busy machine do not count);
// "vs_boost", ours over
// Boost's (the goal is at most 0.5); "allocs_per_search", heap allocations
// of our searches once the arrays and the path list are made (the goal is
// 0); "found", trips with a path; "closed", cells our search closed per
// search, "boost_closed" the vertices Boost examined; "ours_ns_cell" and
// "boost_ns_cell", time per cell closed; "path", cells of our paths per
// search; "same_paths", trips where both found the same cells.
// Measured (release-check build, one core of a busy 8-core machine,
// vs_boost as median [min..max] of the medians of three processes of five
// repetitions each), grid / size: mode 0, mode 1:
//   town 128   0.45 [0.45..0.45]  0.46 [0.45..0.47]
//   town 256   0.46 [0.45..0.46]  0.47 [0.47..0.47]
//   10 % 128   0.38 [0.38..0.39]  0.38 [0.37..0.38]
//   10 % 256   0.39 [0.39..0.40]  0.34 [0.33..0.34]
//   30 % 128   0.49 [0.49..0.50]  0.38 [0.38..0.38]
//   30 % 256   0.45 [0.45..0.45]  0.32 [0.32..0.33]
// No allocation in a search. On the field of 30 % at 128 in mode 0 both
// close about the same number of cells (936 and 943 a trip) and ours takes
// half of Boost's time per cell (about 56 and 113 ns). What is left of ours
// is mostly the open list: a sift-down of about five levels a closed cell
// and a climb of three or four levels for each cell opened, a chain of
// dependent reads down a binary heap whose order of ties (a new cell climbs
// past parents of equal f) the paths depend on, where Boost's four-way heap
// has half the levels.
// Run in a release build, for instance:
//   taskset -c 5 build/release-check/bench/bench_world --benchmark_repetitions=5

#include "bench/support/AllocationCount.h"
#include "game/world/GPathFinder.h"

#include <benchmark/benchmark.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kBlocked = GPathFinder::Blocked;
constexpr int kTrips = 32;

struct Grid {
    int32_t size = 0;
    // [column][row], as the path finder keeps it.
    std::vector<uint8_t> cost;
    std::vector<std::pair<GGridCell, GGridCell>> trips;

    [[nodiscard]] uint8_t at(int32_t c, int32_t r) const { return cost[size_t(c) * size_t(size) + size_t(r)]; }
    void set(int32_t c, int32_t r, uint8_t v) { cost[size_t(c) * size_t(size) + size_t(r)] = v; }
};

// Trips between open cells, drawn with `random`.
void addTrips(Grid& grid, std::mt19937& random) {
    std::vector<std::pair<int32_t, int32_t>> open;
    for (int32_t c = 0; c < grid.size; ++c)
        for (int32_t r = 0; r < grid.size; ++r)
            if (grid.at(c, r) != kBlocked)
                open.emplace_back(c, r);
    while (grid.trips.size() < size_t(kTrips)) {
        const auto [sc, sr] = open[random() % open.size()];
        const auto [gc, gr] = open[random() % open.size()];
        if (sc != gc || sr != gr)
            grid.trips.push_back({{sc, sr}, {gc, gr}});
    }
}

Grid makeTown(int32_t size) {
    Grid town;
    town.size = size;
    town.cost.assign(size_t(size) * size_t(size), kBlocked);
    std::mt19937 random(uint32_t(size) * 7919u);
    // Streets every 6 cells, lanes of random length between them.
    for (int32_t i = 0; i < size; i += 6) {
        for (int32_t j = 0; j < size; ++j) {
            town.set(i, j, 0);
            town.set(j, i, 0);
        }
    }
    for (int lane = 0; lane < size * 2; ++lane) {
        const int32_t c = int32_t(random() % uint32_t(size));
        const int32_t r = int32_t(random() % uint32_t(size));
        const bool horizontal = random() % 2 == 0;
        for (int32_t k = 0; k < 2 + int32_t(random() % 5); ++k) {
            const int32_t x = horizontal ? c + k : c;
            const int32_t y = horizontal ? r : r + k;
            if (x < size && y < size)
                town.set(x, y, 0);
        }
    }
    // Piles and wrecks standing on the roads.
    std::vector<std::pair<int32_t, int32_t>> roads;
    for (int32_t c = 0; c < size; ++c)
        for (int32_t r = 0; r < size; ++r)
            if (town.at(c, r) == 0)
                roads.emplace_back(c, r);
    for (size_t i = 0; i < roads.size() / 25; ++i) {
        const auto [c, r] = roads[random() % roads.size()];
        town.set(c, r, kBlocked);
    }
    addTrips(town, random);
    return town;
}

Grid makeField(int32_t size, double density) {
    Grid field;
    field.size = size;
    field.cost.assign(size_t(size) * size_t(size), 0);
    std::mt19937 random(uint32_t(size) * 104729u + uint32_t(density * 1000.0));
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int32_t c = 0; c < size; ++c)
        for (int32_t r = 0; r < size; ++r)
            if (share(random) < density)
                field.set(c, r, kBlocked);
    addTrips(field, random);
    return field;
}

Grid makeGrid(int64_t kind, int32_t size) {
    switch (kind) {
    case 1:
        return makeField(size, 0.1);
    case 2:
        return makeField(size, 0.3);
    default:
        return makeTown(size);
    }
}

struct EdgeWeight {
    float weight = 0.0f;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeWeight, boost::no_property,
                                                 uint32_t, uint32_t>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// The grid's cells as vertices (column * size + row), an edge for every
// move the path finder makes, in its order of neighbours.
Graph makeGraph(const Grid& grid, float diagonalFactor) {
    const int32_t n = grid.size;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::vector<EdgeWeight> weights;
    auto vertex = [n](int32_t c, int32_t r) { return uint32_t(c) * uint32_t(n) + uint32_t(r); };
    for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
            if (grid.at(x, y) == kBlocked)
                continue;
            for (int32_t j = y - 1; j <= y + 1; ++j) {
                for (int32_t k = x - 1; k <= x + 1; ++k) {
                    if ((k == x && j == y) || k < 0 || j < 0 || k >= n || j >= n || grid.at(k, j) == kBlocked)
                        continue;
                    const bool diagonal = k != x && j != y;
                    if (diagonal && (grid.at(x, j) == kBlocked || grid.at(k, y) == kBlocked))
                        continue;
                    float step = float(grid.at(k, j)) + 1.0f;
                    if (diagonal)
                        step *= diagonalFactor;
                    edges.emplace_back(vertex(x, y), vertex(k, j));
                    weights.push_back(EdgeWeight{step});
                }
            }
        }
    }
    return Graph(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(), uint32_t(n) * uint32_t(n));
}

struct FoundGoal {};

// The processor time of this thread so far: on a busy machine the time the
// thread waited for a processor would swamp a search's microseconds.
double threadSeconds() {
    timespec now{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Notes every vertex a search discovers and stops it at the goal.
class TripVisitor : public boost::default_astar_visitor {
public:
    TripVisitor(Vertex goal, std::vector<Vertex>* discovered, uint32_t* examined)
        : m_goal(goal), m_discovered(discovered), m_examined(examined) {}
    void discover_vertex(Vertex v, const Graph&) const { m_discovered->push_back(v); }
    void examine_vertex(Vertex v, const Graph&) const {
        ++*m_examined;
        if (v == m_goal)
            throw FoundGoal();
    }

private:
    Vertex m_goal;
    std::vector<Vertex>* m_discovered;
    uint32_t* m_examined;
};

// Cells from a vertex's column and row, read from a table.
class Manhattan : public boost::astar_heuristic<Graph, float> {
public:
    Manhattan(const std::vector<std::pair<uint16_t, uint16_t>>* cells, Vertex goal)
        : m_cells(cells), m_goalColumn((*cells)[goal].first), m_goalRow((*cells)[goal].second) {}
    float operator()(Vertex v) const {
        const auto [c, r] = (*m_cells)[v];
        return float(std::abs(int32_t(c) - m_goalColumn) + std::abs(int32_t(r) - m_goalRow));
    }

private:
    const std::vector<std::pair<uint16_t, uint16_t>>* m_cells;
    int32_t m_goalColumn;
    int32_t m_goalRow;
};

// Boost's side: the graph and its arrays, set once.
class BoostSearch {
public:
    BoostSearch(const Grid& grid, float diagonalFactor) : m_size(grid.size), m_graph(makeGraph(grid, diagonalFactor)) {
        const size_t n = boost::num_vertices(m_graph);
        m_predecessors.resize(n);
        for (size_t v = 0; v < n; ++v)
            m_predecessors[v] = Vertex(v);
        m_distances.assign(n, kInfinity);
        m_costs.assign(n, kInfinity);
        m_colors.assign(n, boost::white_color);
        m_discovered.reserve(n);
        for (int32_t c = 0; c < grid.size; ++c)
            for (int32_t r = 0; r < grid.size; ++r)
                m_cells.emplace_back(uint16_t(c), uint16_t(r));
    }

    // Searches, and builds the path into `path`; false without one.
    bool search(const GGridCell& start, const GGridCell& goal, GPathCellList& path) {
        path.clear();
        m_examined = 0;
        const Vertex s = vertex(start);
        const Vertex g = vertex(goal);
        const Manhattan heuristic(&m_cells, g);
        m_distances[s] = 0.0f;
        m_costs[s] = heuristic(s);
        bool found = false;
        try {
            boost::astar_search_no_init(m_graph, s, heuristic, TripVisitor(g, &m_discovered, &m_examined),
                                        m_predecessors.data(), m_costs.data(), m_distances.data(),
                                        boost::get(&EdgeWeight::weight, m_graph), m_colors.data(),
                                        boost::get(boost::vertex_index, m_graph), std::less<float>(),
                                        boost::closed_plus<float>(kInfinity), kInfinity, 0.0f);
        } catch (const FoundGoal&) {
            found = true;
        }
        if (found) {
            for (Vertex v = g; v != s; v = m_predecessors[v])
                path.pushFront(int32_t(v / uint32_t(m_size)), int32_t(v % uint32_t(m_size)));
            path.pushFront(start.column, start.row);
        }
        // Only what the search wrote goes back.
        for (const Vertex v : m_discovered) {
            m_predecessors[v] = v;
            m_distances[v] = kInfinity;
            m_costs[v] = kInfinity;
            m_colors[v] = boost::white_color;
        }
        m_discovered.clear();
        return found;
    }

    // How many vertices the last search examined (took from its queue).
    [[nodiscard]] uint32_t examined() const { return m_examined; }

private:
    static constexpr float kInfinity = std::numeric_limits<float>::max();

    [[nodiscard]] Vertex vertex(const GGridCell& cell) const {
        return Vertex(uint32_t(cell.column) * uint32_t(m_size) + uint32_t(cell.row));
    }

    int32_t m_size;
    Graph m_graph;
    std::vector<Vertex> m_predecessors;
    std::vector<float> m_distances;
    std::vector<float> m_costs;
    std::vector<boost::default_color_type> m_colors;
    std::vector<Vertex> m_discovered;
    std::vector<std::pair<uint16_t, uint16_t>> m_cells;
    uint32_t m_examined = 0;
};

// Whether two paths hold the same cells in the same order.
bool samePath(const GPathCellList& a, const GPathCellList& b) {
    if (a.count() != b.count())
        return false;
    for (int32_t p = a.head(), q = b.head(); p != GPathCellList::None; p = a.node(p).next, q = b.node(q).next)
        if (a.node(p).column != b.node(q).column || a.node(p).row != b.node(q).row)
            return false;
    return true;
}

void BM_PathSearch(benchmark::State& state) {
    const Grid grid = makeGrid(state.range(0), int32_t(state.range(1)));
    const bool walkers = state.range(2) != 0;
    GPathFinder finder;
    finder.allocate(grid.size, grid.size);
    for (int32_t c = 0; c < grid.size; ++c)
        for (int32_t r = 0; r < grid.size; ++r)
            finder.setCost(c, r, grid.at(c, r));
    BoostSearch boost(grid, walkers ? 1.4f : 10.0f);
    GPathCellList ourPath;
    GPathCellList boostPath;
    // A round of each to size the path lists' pools.
    for (const auto& [start, goal] : grid.trips) {
        (void)finder.search(start.column, start.row, goal.column, goal.row, ourPath, walkers, false);
        (void)boost.search(start, goal, boostPath);
    }

    auto ours = [&] {
        int found = 0;
        for (const auto& [start, goal] : grid.trips) {
            found += finder.search(start.column, start.row, goal.column, goal.row, ourPath, walkers, false) ? 1 : 0;
            benchmark::DoNotOptimize(ourPath.count());
        }
        return found;
    };
    auto theirs = [&] {
        for (const auto& [start, goal] : grid.trips) {
            if (boost.search(start, goal, boostPath) && walkers)
                finder.straightenPath(boostPath);
            benchmark::DoNotOptimize(boostPath.count());
        }
    };

    double oursSeconds = 0.0;
    double boostSeconds = 0.0;
    uint64_t allocations = 0;
    int64_t found = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!oursFirst) {
            const double t0 = threadSeconds();
            theirs();
            boostSeconds += threadSeconds() - t0;
        }
        const uint64_t before = allocationCount();
        const double t1 = threadSeconds();
        found += ours();
        oursSeconds += threadSeconds() - t1;
        allocations += allocationCount() - before;
        if (oursFirst) {
            const double t2 = threadSeconds();
            theirs();
            boostSeconds += threadSeconds() - t2;
        }
        oursFirst = !oursFirst;
    }
    // What our searches did, once more outside the timing.
    double closed = 0.0;
    double boostClosed = 0.0;
    double cells = 0.0;
    double samePaths = 0.0;
    for (const auto& [start, goal] : grid.trips) {
        if (finder.search(start.column, start.row, goal.column, goal.row, ourPath, walkers, false))
            cells += double(ourPath.count());
        closed += double(finder.getClosedCount());
        if (boost.search(start, goal, boostPath) && walkers)
            finder.straightenPath(boostPath);
        boostClosed += double(boost.examined());
        samePaths += samePath(ourPath, boostPath) ? 1.0 : 0.0;
    }
    const double searches = double(state.iterations()) * double(grid.trips.size());
    state.counters["ours_us"] = benchmark::Counter(oursSeconds * 1e6 / searches);
    state.counters["boost_us"] = benchmark::Counter(boostSeconds * 1e6 / searches);
    state.counters["vs_boost"] = benchmark::Counter(boostSeconds > 0 ? oursSeconds / boostSeconds : 0);
    state.counters["allocs_per_search"] = benchmark::Counter(double(allocations) / searches);
    state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.counters["closed"] = benchmark::Counter(closed / double(grid.trips.size()));
    state.counters["path"] = benchmark::Counter(cells / double(grid.trips.size()));
    state.counters["boost_closed"] = benchmark::Counter(boostClosed / double(grid.trips.size()));
    state.counters["same_paths"] = benchmark::Counter(samePaths);
    // Time per cell closed: where the two differ apart from their order of search.
    state.counters["ours_ns_cell"] =
        benchmark::Counter(closed > 0 ? oursSeconds * 1e9 / searches / (closed / double(grid.trips.size())) : 0);
    state.counters["boost_ns_cell"] = benchmark::Counter(
        boostClosed > 0 ? boostSeconds * 1e9 / searches / (boostClosed / double(grid.trips.size())) : 0);
}

void grids(benchmark::internal::Benchmark* b) {
    b->ArgNames({"grid", "size", "mode"});
    for (int64_t kind : {0, 1, 2})
        for (int64_t size : {128, 256})
            for (int64_t mode : {0, 1})
                b->Args({kind, size, mode});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PathSearch)->Apply(grids);
