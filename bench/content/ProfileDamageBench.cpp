// The profile store reading a damaged players' file, in memory, against
// reading the same file undamaged. Three hostile files: one player whose
// every other value line is damaged (each such line inside the open set
// holds back the values after it to see whose they are), one file that is a
// single long damaged line of many tags (where the whole tags at its end
// start again), and a file of nothing but 0x0A bytes as large as a read
// takes (where a 0x0D may have been taken out or put in before each: the
// line-end searches keep only the places they try). Reading what a damaged
// file holds should cost a pass or a few over it, whatever its size:
// "damaged_vs_whole" (the damaged file's time divided by the whole one's)
// should stay about the same from the smallest case to the largest, and
// "items_per_second" with it; for the file of line ends, "peak_mb_damaged"
// and "peak_mb_whole" are the most memory a start reading each took, in a
// process of its own. And a save before of many players beside a file cut
// after its first player, or whose players after the first the damage took:
// every player comes back from the save before, each put where it stood,
// at about the cost of reading a whole file of them.

#include "bench/support/BenchLength.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "tests/support/MemoryFileSystem.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const CString kKey("bench#Key-2024");

// `text` as a stored file: UTF-16 with its mark, scrambled and closed by its
// check value; `damaged` turns the check value, as damage elsewhere would.
std::vector<uint8_t> storedFile(const std::u16string& text, bool damaged) {
    std::vector<uint8_t> body = {0xFF, 0xFE};
    body.reserve(2 + 2 * text.size());
    for (char16_t c : text) {
        body.push_back(uint8_t(c & 0xFF));
        body.push_back(uint8_t(c >> 8));
    }
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
    store->setKey(kKey);
    std::vector<uint8_t> stored = store->encode(body);
    if (damaged)
        stored[stored.size() - 3] ^= 0x5A;
    return stored;
}

std::u16string number(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// One player of `lines` values; with `damaged`, every other value line has
// a quote turned, so that it does not read whole.
std::u16string valueLines(int64_t lines, bool damaged) {
    std::u16string text = u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<Profile Name=\"Ann\">\r\n\t\t<Parameters>\r\n";
    for (int64_t i = 0; i < lines; ++i) {
        const bool hit = damaged && i % 2 == 1;
        text += u"\t\t\t<int Name=\"V" + number(i) + (hit ? u"\" Value='" : u"\" Value=\"") + number(i) + u"\" />\r\n";
    }
    text += u"\t\t</Parameters>\r\n\t</Profile>\r\n</Profiles>\r\n";
    return text;
}

// One player whose values line holds `tags` tags; with `damaged`, the line
// ends in an open quote, so that no whole tag follows the damage.
std::u16string oneLongLine(int64_t tags, bool damaged) {
    std::u16string text = u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<Profile Name=\"Ann\">\r\n\t\t<Parameters>\r\n"
                          u"\t\t\t<p Name=\"Kept\">";
    for (int64_t i = 0; i < tags; ++i)
        text += u"<b/>";
    text += damaged ? u"</p \"\r\n" : u"</p>\r\n";
    text += u"\t\t</Parameters>\r\n\t</Profile>\r\n</Profiles>\r\n";
    return text;
}

void load(MemoryFileSystem& files, const std::vector<uint8_t>& bytes) {
    const CStringW path = files.getUserFolder() + u"/profile.dat";
    files.write(path, bytes);
    static_cast<void>(files.remove(path + u".damaged"));
    CRefHandle<CProfileManager> store(new CProfileManager(&files));
    store->setKey(kKey);
    benchmark::DoNotOptimize(store->loadUserFile());
}

// The damaged file and the whole one, one after the other, in every
// iteration: "damaged_vs_whole" is the time of the one over the other's.
void loadBoth(benchmark::State& state, MemoryFileSystem& files, const std::vector<uint8_t>& damaged,
              const std::vector<uint8_t>& whole) {
    double damagedSeconds = 0;
    double wholeSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        load(files, damaged);
        const auto middle = std::chrono::steady_clock::now();
        load(files, whole);
        const auto end = std::chrono::steady_clock::now();
        damagedSeconds += std::chrono::duration<double>(middle - start).count();
        wholeSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["damaged_vs_whole"] = wholeSeconds > 0 ? damagedSeconds / wholeSeconds : 0;
}

void damagedAgainstWhole(benchmark::State& state, std::u16string (*make)(int64_t, bool)) {
    CLog::instance()->setThreshold(CLog::Error);
    const int64_t items = state.range(0);
    const std::vector<uint8_t> damaged = storedFile(make(items, true), true);
    const std::vector<uint8_t> whole = storedFile(make(items, false), false);
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    loadBoth(state, *files, damaged, whole);
    state.SetItemsProcessed(state.iterations() * items);
}

// The peak memory, in megabytes, of a process that reads `bytes` as the
// players' file and ends.
double peakMegabytesReading(const std::vector<uint8_t>& bytes) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
        load(*files, bytes);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 0;
    return double(usage.ru_maxrss) / 1024.0;
}

// A stored file of `megabytes` of 0x0A bytes against a whole file of about
// that size (one player of many values).
void BM_ProfileFileOfLineEnds(benchmark::State& state) {
    CLog::instance()->setThreshold(CLog::User + 1);
    const std::size_t size = std::size_t(state.range(0)) << 20;
    const std::vector<uint8_t> hostile(size, 0x0A);
    // A value line is some 80 bytes.
    const std::vector<uint8_t> whole = storedFile(valueLines(int64_t(size / 80), false), false);
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    loadBoth(state, *files, hostile, whole);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["whole_mb"] = double(whole.size()) / double(1 << 20);
    state.counters["peak_mb_damaged"] = peakMegabytesReading(hostile);
    state.counters["peak_mb_whole"] = peakMegabytesReading(whole);
}

// A save before of `players` players saved by the store, the file saved
// after it with each player's level changed, and the file cut after its
// first player (range 1: 0) or with its players after the first turned to
// zeros (1); against reading the whole file.
void BM_ProfileManyPlayersInTheSaveBefore(benchmark::State& state) {
    CLog::instance()->setThreshold(CLog::Error);
    const int64_t players = state.range(0);
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    std::vector<uint8_t> whole;
    bool saved = true;
    {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kKey);
        const auto nameOf = [](int64_t i) { return CStringW(u"Player " + number(i)); };
        for (int64_t i = 0; i < players; ++i) {
            saved = saved && store->addProfile(nameOf(i));
            store->findProfile(nameOf(i))->setInt("LevelIndex", int32_t(i));
        }
        saved = saved && store->saveUserProfiles();
        for (int64_t i = 0; i < players; ++i)
            store->findProfile(nameOf(i))->setInt("LevelIndex", int32_t(i + 1));
        saved = saved && store->saveUserProfiles();
        whole = files->read(store->getUserFilePath());
    }
    if (!saved || whole.size() < 4000) {
        state.SkipWithError("the players could not be saved");
        return;
    }
    // Past the shared set and the first player.
    const std::size_t kept = std::min(whole.size() - 4, std::size_t(1200));
    std::vector<uint8_t> damaged = whole;
    if (state.range(1) == 0)
        damaged.resize(kept);
    else
        std::fill(damaged.begin() + std::ptrdiff_t(kept), damaged.end() - 600, uint8_t(0));
    loadBoth(state, *files, damaged, whole);
    state.SetItemsProcessed(state.iterations() * players);
}

void BM_ProfileEveryOtherLineDamaged(benchmark::State& state) { damagedAgainstWhole(state, valueLines); }
void BM_ProfileOneLongDamagedLine(benchmark::State& state) { damagedAgainstWhole(state, oneLongLine); }

} // namespace

BENCHMARK(BM_ProfileEveryOtherLineDamaged)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOneLongDamagedLine)->Arg(50000)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileManyPlayersInTheSaveBefore)
    ->ArgsProduct({{250, 1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// The largest file, as large as a read takes, only where it is measured: a
// brief run reads the smaller one through the same code.
BENCHMARK(BM_ProfileFileOfLineEnds)
    ->Arg(8)
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!benchBrief())
            b->Arg(63);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
