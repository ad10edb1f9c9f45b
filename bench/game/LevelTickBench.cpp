// The world's tick without drawing, as the automatic player and the tests
// that walk levels run it: a late level (assets/levels/level40) with the
// game's template collection and its places built (houses, shops, the
// saloon, services, mills, a mine), started and clicked as the play screen
// starts it, then stepped 20 ms at a time: the level's scheduler (its key
// frames above all: the buildings', the workers' and the field's
// animations) and the scene manager's queue. No pictures load, as in the
// automatic player.
//
// The baseline, in the same process, does what the tick's key frames do at
// the least: for each property the running key frames animate, one linear
// step between two vectors held side by side, written to a third.
//   BM_LevelTick/level   ...
//   BM_LevelTick/raw     ...
// Read the pair as a ratio: level Time / raw Time. Both run a fixed number
// of iterations, so that two builds step the level through the same stretch
// of play. Counters: the scheduler's entries, the key frames among them and
// the properties those animate (after the level has settled).
// Run in a release build:
//   build/release/bench/bench_level_tick

#include "bench/support/BenchLength.h"
#include "engine/core/CArray.h"
#include "engine/core/CScheduledObject.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/core/CVector3d.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/KeyFrame.h"
#include "game/world/GElementHolderNode.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/world/FixtureLevelRun.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTickMs = 20;
// 30 s of play for each benchmark's run.
constexpr int kTicks = 1500;

// What the places are built as, in turn.
const char* const kTickBuildings[] = {"Apartment1", "Apartment2", "Shop1",       "Apartment3",  "Saloon1",
                                      "Apartment4", "Shop2",      "Doctor1",     "WaterTower1", "LumberMill1",
                                      "Apartment2", "Shop1",      "LumberMill2", "GoldenMine1", "Apartment3",
                                      "Apartment1", "Shop2",      "Apartment4",  "Saloon1",     "Apartment2"};

struct TickLevel {
    TickLevel() {
        run = std::make_unique<FixtureLevelRun>();
        run->levelFolder = CStringW(u"levels/level40/");
        std::vector<std::string> names;
        for (size_t i = 0; i < std::size(kTickBuildings); ++i)
            names.push_back("Place" + std::to_string(i + 1));
        std::vector<std::pair<const char*, const char*>> built;
        for (size_t i = 0; i < names.size(); ++i)
            built.emplace_back(names[i].c_str(), kTickBuildings[i]);
        if (!run->start(built, u"scenes/TemplateCollection.mscn"))
            return;
        run->scene->setObjectivesActive(false);
        run->clickField();
        // Seconds settle the level (the buildings up, their animations
        // running) before ticks are measured.
        run->step(benchBrief() ? kTickMs : 8000);
        count();
        ready = true;
    }

    // The entries of the level's scheduler, and the key frames among them,
    // found through the scene's states.
    void count() {
        CUpdateScheduler* scheduler = run->scheduler();
        entries = scheduler ? scheduler->entryCount() : 0;
        countKeys(run->scene.get(), scheduler);
    }
    void countKeys(const BaseNode* node, const CUpdateScheduler* scheduler) {
        for (const CNodeState* state : node->getStates())
            for (const Animator* key : state->getKeys())
                if (key->isKindOf(KeyFrame::TypeId) && key->getScheduler() == scheduler) {
                    ++keyFrames;
                    properties += static_cast<const KeyFrame*>(key)->getProperties()->getCount();
                }
        if (const auto* control = nodeCast<ControlNode>(node); control && control->getTemplateRoot())
            countKeys(control->getTemplateRoot(), scheduler);
        if (const auto* holder = dynamic_cast<const GElementHolderNode*>(node); holder && holder->getElementHolder())
            countKeys(holder->getElementHolder(), scheduler);
        for (const BaseNode* child : node->getChildren())
            countKeys(child, scheduler);
    }

    std::unique_ptr<FixtureLevelRun> run;
    uint32_t entries = 0;
    uint32_t keyFrames = 0;
    int properties = 0;
    bool ready = false;
};

TickLevel& tickLevel() {
    static TickLevel* shared = new TickLevel();
    return *shared;
}

void reportCounts(benchmark::State& state) {
    const TickLevel& l = tickLevel();
    state.counters["entries"] = double(l.entries);
    state.counters["key_frames"] = double(l.keyFrames);
    state.counters["properties"] = double(l.properties);
}

void BM_LevelTick_level(benchmark::State& state) {
    TickLevel& l = tickLevel();
    if (!l.ready) {
        state.SkipWithError("the level did not start");
        return;
    }
    for (auto _ : state)
        l.run->step(kTickMs);
    reportCounts(state);
}

void BM_LevelTick_raw(benchmark::State& state) {
    const TickLevel& l = tickLevel();
    const auto count = uint32_t(l.properties > 0 ? l.properties : 1);
    CArray<CVector3d> from;
    CArray<CVector3d> to;
    CArray<CVector3d> out;
    for (uint32_t i = 0; i < count; ++i) {
        from.push_back(CVector3d(float(i), 0.0f, 1.0f));
        to.push_back(CVector3d(0.0f, float(i), 2.0f));
        out.push_back(CVector3d());
    }
    float ratio = 0.0f;
    for (auto _ : state) {
        ratio = ratio >= 1.0f ? 0.0f : ratio + 0.01f;
        for (uint32_t i = 0; i < count; ++i) {
            out[i].x = from[i].x + (to[i].x - from[i].x) * ratio;
            out[i].y = from[i].y + (to[i].y - from[i].y) * ratio;
            out[i].z = from[i].z + (to[i].z - from[i].z) * ratio;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportCounts(state);
}

BENCHMARK(BM_LevelTick_level)
    ->Name("BM_LevelTick/level")
    ->Iterations(benchIterations(kTicks))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelTick_raw)
    ->Name("BM_LevelTick/raw")
    ->Iterations(benchIterations(kTicks))
    ->Unit(benchmark::kMicrosecond);

} // namespace
