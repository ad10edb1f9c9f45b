// The profile store reading a players' file and saving it again, in memory.
// The player holds one value kept as written: many small elements nested at
// the store's depth bound, under a chain of elements far deeper than the
// bound (what the profile fuzz target's deep seed holds), or the same
// elements at the value's first level. Time and allocations should grow
// with the elements alone: "per_element" reports the allocations each costs
// (what a sanitizer build pays for most, well below one), and
// "deep_vs_flat" the deep file's time divided by the flat one's (near 1).

#include "bench/support/AllocationCount.h"
#include "engine/content/CProfileManager.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "tests/support/MemoryFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Levels the deep chain goes past the bound of 64.
constexpr int kChainDepth = 2000;
constexpr int64_t kLargestCase = 16000;
// A file four times the largest case, read and saved before any is timed.
constexpr int64_t kSettlingCase = 4 * kLargestCase;

std::vector<uint8_t> profileFile(int64_t elements, bool deep) {
    std::string text = "<?xml version=\"1.0\"?>\r\n<Profiles>\r\n<Profile Name=\"Ann\" Active=\"true\">\r\n"
                       "<Parameters>\r\n<p Name=\"Kept\">";
    const int levels = deep ? 62 : 0;
    for (int i = 0; i < levels; ++i)
        text += "<p>";
    for (int64_t i = 0; i < elements; ++i)
        text += "<b/>";
    if (deep) {
        for (int i = 0; i < kChainDepth - levels; ++i)
            text += "<p>";
        for (int i = 0; i < kChainDepth; ++i)
            text += "</p>";
    }
    text += "</p>\r\n<int Name=\"LevelIndex\" Value=\"5\" />\r\n</Parameters>\r\n</Profile>\r\n</Profiles>\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One start's read and one save.
void loadAndSave(MemoryFileSystem& files, const std::vector<uint8_t>& bytes) {
    files.write(files.getUserFolder() + u"/profile.dat", bytes);
    CRefHandle<CProfileManager> store(new CProfileManager(&files));
    static_cast<void>(store->loadUserFile());
    benchmark::DoNotOptimize(store->saveUserProfiles());
}

void quietLog() { CLog::instance()->setThreshold(CLog::Error); }

// Both files, one after the other, in every iteration: the deep one's time
// divided by the flat one's is "deep_vs_flat"; the items are the elements of
// both, so that "items_per_second" stays the same as the files grow when
// reading and saving them is linear.
// Files larger than any case's, read and saved once before any case is
// timed: the C library's allocator sets how much freed memory it keeps by
// the largest blocks it has seen, and would otherwise give a case's buffers
// back to the system and fault them in again in every iteration.
void settleAllocator() {
    static const bool settled = [] {
        CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
        for (const bool deep : {true, false})
            loadAndSave(*files, profileFile(kSettlingCase, deep));
        return true;
    }();
    benchmark::DoNotOptimize(settled);
}

void BM_ProfileDeepVsFlat(benchmark::State& state) {
    quietLog();
    settleAllocator();
    const int64_t elements = state.range(0);
    const std::vector<uint8_t> deep = profileFile(elements, true);
    const std::vector<uint8_t> flat = profileFile(elements, false);
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    double deepSeconds = 0;
    double flatSeconds = 0;
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        loadAndSave(*files, deep);
        const auto middle = std::chrono::steady_clock::now();
        loadAndSave(*files, flat);
        const auto end = std::chrono::steady_clock::now();
        deepSeconds += std::chrono::duration<double>(middle - start).count();
        flatSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.SetItemsProcessed(state.iterations() * 2 * elements);
    state.counters["deep_vs_flat"] = flatSeconds > 0 ? deepSeconds / flatSeconds : 0;
    state.counters["per_element"] =
        double(allocationCount() - before) / double(state.iterations()) / double(2 * elements);
}

} // namespace

BENCHMARK(BM_ProfileDeepVsFlat)->Arg(1000)->Arg(4000)->Arg(kLargestCase)->Unit(benchmark::kMillisecond);
