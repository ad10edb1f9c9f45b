// The entry of the test programs built for Windows.
//
// Once the tests have run, the program ends at once with their result, its
// output flushed. Ended through the usual exit, a program that drew through
// OpenGL or Direct3D leaves under wine through the host's exit handlers of
// the GL driver and the X client (joining the driver's threads, among
// others), and wine kills a process still in those some tenths of a second
// after the process told it that it was ending: on a busy machine ctest then
// saw a program whose tests had all passed end by SIGKILL. The Linux build
// keeps the usual exit, where the sanitizers check what it does.

#include "engine/platform/PlatformSystem.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    platformEndProcessNow(result);
}
