#pragma once

#include <cstdint>
#include <cstdlib>

// How long the benchmarks measure. Each is written for a measurement a person
// reads: a fixed count of loads, a minimum time for a steady ratio, the
// largest sizes. CI's optimised check (scripts/release-check.sh) only sees
// that every benchmark runs to its end without an error, no time judged, and
// sets BM_BENCH_BRIEF: then each runs once and as briefly as it can, through
// the same code.
[[nodiscard]] inline bool benchBrief() {
    const char* brief = std::getenv("BM_BENCH_BRIEF");
    return brief && *brief;
}

// `measured` iterations, one in a brief run.
[[nodiscard]] inline int64_t benchIterations(int64_t measured) { return benchBrief() ? 1 : measured; }

// At least `measured` seconds, a moment in a brief run.
[[nodiscard]] inline double benchMinTime(double measured) { return benchBrief() ? 0.001 : measured; }
