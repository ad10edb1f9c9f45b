// Options the address sanitizer starts with in the test programs (the
// ASAN_OPTIONS variable adds to them and wins where both name an option).
//
// The runtime's own record of each thread's dynamically allocated
// thread-local blocks (those of libraries loaded at run time: the GL
// implementation loads LLVM, whose thread-locals are such blocks) guesses a
// block's extent from a header an old C library put in front of it whenever
// the block starts 16 bytes into a page. Ours puts none there: the guess
// takes the allocator's chunk header for a range, and the leak check at exit
// scans that range and dies, at random, after every test has passed. Without
// the record the blocks are still found, as ordinary allocations the C
// library's thread data points to, so no leak goes unseen and none is
// invented.
//
// Each allocation and release keeps the stack it came from, for a report to
// show: eight frames of it (not thirty) name the caller well enough, and the
// tests that build towns, which allocate all the time, take 4 to 10 % less
// time. Every access is checked as before; ASAN_OPTIONS=malloc_context_size=30
// gives a report the deeper stacks. The leak suppressions below still find
// their libraries within eight frames with Debian 12's Mesa and session bus
// library: each matched the same blocks at eight as at thirty (Mesa's in the
// video tests, the session bus library's in a window opened with DISPLAY
// set). Another version that leaked from deeper would fail the leak check
// loudly, not pass unseen.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0:malloc_context_size=8";
}

// Leaks the leak check does not report, kept by libraries for the life of
// the process, not by the code under test:
// - Mesa's software rasteriser keeps a few bytes it never frees (the text of
//   an assembly program's last error, for one).
// - SDL reaches the session bus library when a window opens; with DISPLAY set
//   and no session bus given, the library's start-up (its search for a bus
//   to start) keeps blocks that only its own shut-down, which SDL does not
//   call, would free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libdbus-1.so\n";
}
