/*
 * Runs work on its own thread and waits on a condition variable until the thread marks it finished
 * or the limit passes. On time-out it prints the failure, flushes every stream and ends the
 * process with _Exit, which runs no destructors, so the still-running thread is never joined.
 */
#include "tests/support/Deadline.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

void finishWithin(std::chrono::milliseconds limit, const std::string& what, const std::function<void()>& work) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Kept alive by the thread as well: a hung one outlives this call only
    // until the program ends.
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, work] {
        work();
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->done.wait_for(lock, limit, [&shared] { return shared->finished; })) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld ms: it hangs\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(nullptr);
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
}
