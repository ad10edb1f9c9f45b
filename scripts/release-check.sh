#!/usr/bin/env bash
# The optimised build the benchmarks use, checked as CI checks the test build:
#
#   bash scripts/release-check.sh
#
# Each benchmark runs once, briefly (no timing is judged: a benchmark that
# stops with an error or a crash fails the run), and the scripted runs (the
# walk through the front end, the walks of the first two levels, the screens
# between the levels) draw there what their reference pictures show, so a
# difference of the optimised build in what the player sees, on any kind of
# screen, fails as well; the journeys through the first levels, the same
# screens again, run in the sanitized build only. The screens', play's and
# app's test programs are built there of the sources of those walks only
# (BM_TESTS_WALKS_ONLY). The scripted runs take about four minutes on two
# busy cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset release-check >/dev/null
mapfile -t benches < <(sed -n 's/^bm_add_bench(\([a-z_]*\) .*/\1/p' bench/CMakeLists.txt)
# The automatic player too: CI plays every level with it after this check.
cmake --build --preset release-check -j "$jobs" --target test_game_app test_game_play test_game_screens autoplay \
    "${benches[@]}"

status=0
for bench in "${benches[@]}"; do
    log="build/release-check/$bench.log"
    # Brief: each benchmark once, its fixed counts, minimum times and longest
    # plays cut short (bench/support/BenchLength.h).
    if ! BM_BENCH_BRIEF=1 "build/release-check/bench/$bench" --benchmark_min_time=0.001 >"$log" 2>&1 ||
        grep -q "ERROR OCCURRED" "$log"; then
        tail -n 30 "$log"
        echo "release-check: $bench failed" >&2
        status=1
    fi
done

ctest --preset release-check -j "$jobs" \
    -R '^(app\.FrontEndRun|play\.PlayLevelRun|screens\.BetweenLevels)\.' || status=1
exit $status
