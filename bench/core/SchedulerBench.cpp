// The update scheduler as a level with many random events uses it: objects
// registered by the thousand and unregistered one by one, outside an update
// (a level's events stopped at its end, in the order they were started) and
// inside one (events that end, and those that others stop, as they run).
//
// Each benchmark runs at 10,000 and 100,000 objects. Read the rates per
// object (items_per_second) of the two sizes against RegisterOnly's, which
// only touches the objects: a removal that finds its entry at once keeps to
// that rate (measured: 18M and 16M a second at 100,000 against 16M), one
// that searches the list falls tenfold with each tenfold of objects (before:
// 0.9M a second at 10,000, 0.1M at 100,000). Run in a release build:
//   build/release/bench/bench_core --benchmark_filter=Scheduler

#include "engine/core/CRefHandle.h"
#include "engine/core/CScheduledObject.h"
#include "engine/core/CUpdateScheduler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

class Idle : public CScheduledObject {
public:
    bool update(uint32_t) override { return true; }

protected:
    ~Idle() override = default;
};

// Stops the objects of `victims` from inside its own update.
class Stopper : public CScheduledObject {
public:
    Stopper(CUpdateScheduler* scheduler, std::vector<CRefHandle<Idle>>* victims)
        : m_scheduler(scheduler), m_victims(victims) {}
    bool update(uint32_t) override {
        for (const CRefHandle<Idle>& victim : *m_victims)
            m_scheduler->unregisterObject(victim.get());
        return false;
    }

protected:
    ~Stopper() override = default;

private:
    CUpdateScheduler* m_scheduler;
    std::vector<CRefHandle<Idle>>* m_victims;
};

// A new scheduler holding `objects`.
CRefHandle<CUpdateScheduler> schedulerOf(const std::vector<CRefHandle<Idle>>& objects) {
    CRefHandle<CUpdateScheduler> scheduler(new CUpdateScheduler);
    for (const CRefHandle<Idle>& object : objects)
        object->setScheduler(scheduler.get());
    return scheduler;
}

std::vector<CRefHandle<Idle>> makeObjects(int count) {
    std::vector<CRefHandle<Idle>> objects;
    objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        objects.emplace_back(new Idle);
    return objects;
}

// The same objects registered, and let go with the scheduler: the cost of
// touching that many objects, for the two below to be read against.
void BM_Scheduler_RegisterOnly(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<CRefHandle<Idle>> objects = makeObjects(count);
    for (auto _ : state) {
        CRefHandle<CUpdateScheduler> scheduler = schedulerOf(objects);
        benchmark::DoNotOptimize(scheduler->entryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_Scheduler_UnregisterInRegistrationOrder(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<CRefHandle<Idle>> objects = makeObjects(count);
    for (auto _ : state) {
        CRefHandle<CUpdateScheduler> scheduler = schedulerOf(objects);
        for (const CRefHandle<Idle>& object : objects)
            object->setScheduler(nullptr);
        benchmark::DoNotOptimize(scheduler->entryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_Scheduler_UnregisterDuringAnUpdate(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<CRefHandle<Idle>> objects = makeObjects(count);
    for (auto _ : state) {
        CRefHandle<CUpdateScheduler> scheduler = schedulerOf(objects);
        CRefHandle<Stopper> stopper(new Stopper(scheduler.get(), &objects));
        stopper->setScheduler(scheduler.get());
        scheduler->update(10);
        benchmark::DoNotOptimize(scheduler->entryCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

BENCHMARK(BM_Scheduler_RegisterOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scheduler_UnregisterInRegistrationOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scheduler_UnregisterDuringAnUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
