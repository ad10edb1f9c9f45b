#!/usr/bin/env bash
# Builds the libFuzzer targets (in the test build, whose sanitized libraries
# carry libFuzzer's coverage counters) and runs each for a bounded time
# (seconds, default 5), starting from the seeds under fuzz/corpus/<target>.
# The targets run side by side, one per core; the first that fails stops
# the run with the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
jobs=$(nproc)
# Any sanitizer report is an error that ends the target's run and fails it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

cmake --preset test >/dev/null
# Only the targets and the libraries they link (nothing more when the test
# build is made already).
cmake --build --preset test -j "$jobs" --target fuzzers

# The build makes every target named in fuzz/CMakeLists.txt; one missing
# here means the build went wrong or the targets moved, never "nothing to do".
mapfile -t expected < <(sed -n 's/^bm_add_fuzzer(\(fuzz_[a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt)
targets=()
if [ ${#expected[@]} -eq 0 ]; then
    echo "fuzz: fuzz/CMakeLists.txt names no targets" >&2
    exit 1
fi
for name in "${expected[@]}"; do
    if [ ! -x "build/test/fuzz/$name" ]; then
        echo "fuzz: build/test/fuzz/$name was not built" >&2
        exit 1
    fi
    targets+=("build/test/fuzz/$name")
done

# Runs target $1; its log is build/test/fuzz/<name>.log.
run() {
    local name work
    name=$(basename "$1")
    work="build/test/fuzz/corpus/$name"
    mkdir -p "$work"
    local seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    echo "fuzz: $name for ${seconds}s"
    "$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        "$work" "${seeds[@]}" 2>"build/test/fuzz/$name.log" || {
        tail -n 60 "build/test/fuzz/$name.log"
        echo "fuzz: $name failed"
        return 1
    }
}

status=0
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    [ "$status" -eq 0 ] || break
    run "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit "$status"
