// The entry of the test programs built for Windows.
//
// Once the tests have run, the program checks that they left nothing alive:
// every thread started since the tests began must end (a released Direct3D
// device's own thread under wine ends a little after the release, and is
// waited for), and no window of the process may remain. What is left is
// named, one line each, and fails the program. Then the program ends at
// once with its result, its output flushed: ended through the usual exit, a
// program that drew through OpenGL or Direct3D leaves under wine through the
// host's exit handlers of the GL driver and the X client (joining the
// driver's threads, among others), and wine kills a process still in those
// some tenths of a second after the process told it that it was ending: on
// a busy machine ctest then saw a program whose tests had all passed end by
// SIGKILL. The Linux build keeps the usual exit, where the sanitizers check
// what it does.

#include "engine/platform/PlatformSystem.h"
#include "engine/platform/PlatformWindowsInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// How long the threads still ending after the last test may take: a
// released device's thread ends in milliseconds, seconds on a busy machine.
constexpr uint32_t kEndingThreadsMs = 20000;

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest watches every thread that uses its per-thread records with
    // a thread of its own, made at the first use and ended with the watched
    // thread: made here for the main thread, it is one of the threads the
    // program starts with, which are not asked to end.
    { SCOPED_TRACE("the test program starts"); }
    const std::vector<uint32_t> atStart = platformOtherThreads();

    int result = RUN_ALL_TESTS();

    std::vector<std::string> left = platformAwaitOtherThreads(atStart, kEndingThreadsMs);
    for (std::string& window : platformProcessWindows())
        left.push_back(std::move(window));
    if (!left.empty()) {
        std::printf("Left alive at exit, %zu:\n", left.size());
        for (const std::string& line : left)
            std::printf("  %s\n", line.c_str());
        result = 1;
    } else {
        // The last word of a program that ended its own work: what comes
        // after (an end by a signal) is the system's ending of the process
        // (scripts/wine-gtest.sh tells the two apart).
        std::printf("Nothing left alive at exit\n");
    }
    std::fflush(nullptr);
    platformEndProcessNow(result);
}
