#!/usr/bin/env bash
# Installs what is needed, checks that the C++ files are formatted
# (scripts/format-check.sh) and that each compiles on its own
# (scripts/includes-check.sh), builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets), runs every test, gives
# each fuzz target a short bounded run, builds the game as scripts/run.sh
# does (scripts/build-game.sh), checks the optimised build
# (scripts/release-check.sh: its screen tests and one short run of each
# benchmark), plays every level (scripts/autoplay.sh); beside those, from
# the test build on, it cross-builds for Windows and runs there the tests of
# the code that differs on Windows through wine. Any failure or sanitizer
# report fails the run.
#
# Compiles go through ccache (cmake/Brindlemoor.cmake), by default in
# ~/.cache/ccache: a run after one of nearly the same sources, in any folder,
# compiles only what changed. Each stage's time is printed at its end.
set -euo pipefail
cd "$(dirname "$0")/.."

# With it set, the picture comparisons write their references and pass
# without comparing: a run that checks nothing must not pass as one that did.
if [ -n "${BM_UPDATE_REFERENCES+set}" ]; then
    echo "test.sh: BM_UPDATE_REFERENCES is set; unset it to run the checks (it only retakes pictures)" >&2
    exit 1
fi

bash scripts/install-deps.sh
jobs=$(nproc)
# Every C++ file is as clang-format makes it, before anything is built.
bash scripts/format-check.sh
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

mkdir -p build
# The processor time (user and system, in seconds) of the programs this
# shell has run and waited for, from `times` written to the file $1 (in
# this shell: a command substitution would count its own subshell's).
processor_seconds() {
    awk 'END { for (i = 1; i <= NF; i++) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%d", s }' "$1"
}
times >build/times-linux.txt
stage_start=$SECONDS
stage_processor=$(processor_seconds build/times-linux.txt)
stage() {
    times >build/times-linux.txt
    local processor included=""
    processor=$(processor_seconds build/times-linux.txt)
    # The Windows job's processor time is counted once the shell has taken
    # its end, in the stage that was running then.
    if [ -n "${beside:-}" ] && [ -z "${beside_counted:-}" ] && ! kill -0 "$beside" 2>/dev/null; then
        beside_counted=yes
        included=", with that of the Windows stages, which ended during it"
    fi
    echo "test.sh: $1 took $((SECONDS - stage_start)) s ($((processor - stage_processor)) s of processor time$included)"
    stage_start=$SECONDS
    stage_processor=$processor
}

# Every source and header compiles on its own, outside the unity batches
# the builds below compile in.
bash scripts/includes-check.sh "$jobs"
stage "the includes check"

# The Windows build and its tests run from here on beside the Linux stages
# below, both with a job for each core. Each leaves cores idle that the
# other takes: wine runs the programs that share its desktop one at a time,
# the Windows libraries configure step by step, the player's build and the
# optimised check end in links and run the benchmarks one after another.
# Their output goes to a log, printed when they end; the Linux stages' to
# the terminal. When this script ends first (a failure), it stops them.
windows() {
    local start=$SECONDS processor
    # The sources only the Windows build compiles, each on its own, then the
    # build and its tests.
    bash scripts/windows-deps.sh
    times >build/times-beside.txt
    processor=$(processor_seconds build/times-beside.txt)
    echo "test.sh: the Windows libraries took $((SECONDS - start)) s ($processor s of processor time)"
    start=$SECONDS
    bash scripts/includes-check.sh --windows "$jobs"
    bash scripts/windows-test.sh
    times >build/times-beside.txt
    echo "test.sh: the Windows build and its tests took $((SECONDS - start)) s" \
        "($(($(processor_seconds build/times-beside.txt) - processor)) s of processor time after the libraries)"
}
beside_log=build/windows.log
# In a process group of its own (job control on while it starts), to stop
# it whole.
set -m
windows >"$beside_log" 2>&1 &
beside=$!
set +m
trap 'kill -TERM -- -"$beside" 2>/dev/null || true' EXIT

cmake --preset test
cmake --build --preset test -j "$jobs"
stage "the test build"
# The committed assets are what their sources make.
BM_TOOLS=build/test/tools bash scripts/make-assets.sh --check
stage "the assets check"
ctest --preset test -j "$jobs"
stage "the tests"
# The fuzz targets, made by the test build.
bash scripts/fuzz.sh "${BM_FUZZ_SECONDS:-5}"
stage "the fuzz runs"
# The game as a player builds it (scripts/run.sh, the README's first command).
bash scripts/build-game.sh
stage "the player's build"
# The optimised build: its benchmarks run once, its pictures match the tests'.
bash scripts/release-check.sh
stage "the optimised build's check"
# Every level is finished with the top rank: the automatic player of the
# optimised build (the sanitized one plays the first levels among the tests)
# plays each level with three seeds, a few at once, and prints the report
# (rank, time left, the casual player's rank beside); a level below that
# fails the run.
bash scripts/autoplay.sh build/release-check/tools/autoplay "$jobs"
stage "the automatic player"

status=0
wait "$beside" || status=$?
stage "waiting for the Windows stages"
echo "test.sh: the Windows stages (beside the stages above), from $beside_log:"
cat "$beside_log"
if [ "$status" -ne 0 ]; then
    echo "test.sh: the Windows stage failed (status $status)" >&2
    exit "$status"
fi
echo "test.sh: everything took $SECONDS s"
