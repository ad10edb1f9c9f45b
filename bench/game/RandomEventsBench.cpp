// A level with many random events against the same level with its own, side
// by side: the game's level 47 played by the automatic player (the full
// one, seed 1) for two minutes of game time from its start, the level read
// anew each iteration. "own" keeps the level's four events; the others
// give it that many, the four written again and again. Every request is an
// entry the play screen's scheduler walks at every update, so the level
// reads at most RandomEvents::MaxRequestsFromFile of them and passes over
// the rest (with a line each read).
//   BM_RandomEvents/own       ...
//   BM_RandomEvents/1000      ...
//   BM_RandomEvents/100000    ...
// Read each as a ratio against "own". Measured (release build, a busy
// 8-core machine, medians of three): own 91 ms, 1,000 events 139 ms (1.5),
// 100,000 events 194 ms (2.1: the 1,000 read, and the reading of the rest).
// Before the bound, every one of 100,000 requests was played: 19,570 ms
// (over 200 times the level's own). Counter: the requests the level
// read. Run in a release build:
//   build/release/bench/bench_random_events

#include "game/config/LevelConfiguration.h"
#include "game/config/RandomEvents.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kPlayMs = 2 * 60 * 1000;

// Level 47 copied under `root`/levels/events<count> with `count` random
// events (0: its own), once a process.
std::string levelWithEvents(const fs::path& root, int count) {
    const std::string name = "levels/events" + std::to_string(count);
    const fs::path target = root / name;
    if (fs::exists(target))
        return name;
    const fs::path source = fs::path(BM_SOURCE_DIR) / "assets/levels/level47";
    fs::create_directories(target);
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (count == 0)
        return name;
    std::ifstream in(source / "LevelConfiguration.xml", std::ios::binary);
    std::string rules((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> own;
    const std::regex event("<Event [^>]*/>");
    for (auto it = std::sregex_iterator(rules.begin(), rules.end(), event); it != std::sregex_iterator(); ++it)
        own.push_back(it->str());
    std::string events = "<RandomEvents>";
    for (int i = 0; i < count && !own.empty(); ++i)
        events += own[size_t(i) % own.size()] + "\n";
    events += "</RandomEvents>";
    const size_t begin = rules.find("<RandomEvents>");
    const std::string endTag = "</RandomEvents>";
    const size_t end = rules.find(endTag);
    if (begin != std::string::npos && end != std::string::npos)
        rules.replace(begin, end + endTag.size() - begin, events);
    std::ofstream(target / "LevelConfiguration.xml", std::ios::binary) << rules;
    return name;
}

const fs::path& scratch() {
    static const fs::path root = [] {
        fs::path path = fs::temp_directory_path() / ("bm-random-events-" + std::to_string(getpid()));
        fs::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::temp_directory_path() / ("bm-random-events-" + std::to_string(getpid())), ignored);
        });
        return path;
    }();
    return root;
}

void playWithEvents(benchmark::State& state, int count) {
    const std::string level = levelWithEvents(scratch(), count);
    uint32_t requests = 0;
    for (auto _ : state) {
        AutoPlayWorld world;
        if (!world.open(std::string(BM_SOURCE_DIR) + "/assets", scratch().string(), 1) || !world.loadLevel(level, 47)) {
            state.SkipWithError("the level did not load");
            return;
        }
        requests = world.getLevelConfiguration()->getRandomEvents()->size();
        AutoPlayer player(world);
        benchmark::DoNotOptimize(player.play(kPlayMs));
    }
    state.counters["requests"] = requests;
}

void BM_RandomEvents_own(benchmark::State& state) { playWithEvents(state, 0); }
void BM_RandomEvents_1000(benchmark::State& state) { playWithEvents(state, 1000); }
void BM_RandomEvents_100000(benchmark::State& state) { playWithEvents(state, 100000); }

} // namespace

BENCHMARK(BM_RandomEvents_own)->Name("BM_RandomEvents/own")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomEvents_1000)->Name("BM_RandomEvents/1000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomEvents_100000)->Name("BM_RandomEvents/100000")->Unit(benchmark::kMillisecond);
