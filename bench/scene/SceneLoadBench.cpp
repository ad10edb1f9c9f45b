// Reading scene files whose nodes hold many states or name many atlas
// collections, as a damaged or hostile file may: the time per load should
// grow with the file, not with its square.
//   BM_ManyStates/N   one node with N states (distinct names) and a child
//   BM_ManyUses/N     one node whose Uses names N collections (distinct)
// Past the node's cap the extra entries are read and dropped; the reported
// complexity should come out as O(N).
// Run in a release build, for instance:
//   build/release-check/bench/bench_scene_load --benchmark_min_time=0.2

#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/BaseNode.h"
#include "tests/support/SceneDocument.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

std::string manyStates(int64_t count) {
    std::string text = "<SceneNode Type=\"BaseNode\"><States>";
    for (int64_t i = 0; i < count; ++i)
        text += "<State Name=\"State" + std::to_string(i) + "\"/>";
    return text + "</States><SceneNode Type=\"BaseNode\"/></SceneNode>";
}

std::string manyUses(int64_t count) {
    std::string text = "<SceneNode Type=\"BaseNode\"><Uses>";
    for (int64_t i = 0; i < count; ++i)
        text += "<AtlasTextureCollection Value=\"atlases/A" + std::to_string(i) + ".xml\"/>";
    return text + "</Uses></SceneNode>";
}

void readOnce(benchmark::State& state, const std::string& text) {
    CRefHandle<BaseNode> root = scenedocument::read(text.data(), text.size(), nullptr, CStringW(u"bench.mscn"));
    if (!root)
        state.SkipWithError("the scene did not read");
    benchmark::DoNotOptimize(root.get());
}

void run(benchmark::State& state, const std::string& text) {
    // The cap's one warning per load is not what is measured.
    CLog::instance()->setThreshold(CLog::Error);
    for (auto _ : state)
        readOnce(state, text);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ManyStates(benchmark::State& state) { run(state, manyStates(state.range(0))); }
void BM_ManyUses(benchmark::State& state) { run(state, manyUses(state.range(0))); }

} // namespace

BENCHMARK(BM_ManyStates)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyUses)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity()->Unit(benchmark::kMillisecond);
