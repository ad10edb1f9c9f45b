#!/usr/bin/env bash
# Cross-builds the game and the engine's tests for 64-bit Windows and runs
# them through wine on a private X server:
#
#   bash scripts/windows-test.sh [ctest arguments...]
#
# Only the tests of the code that is not the same on both systems are built
# and run: the platform layer, files, sound (with the sound node, which plays
# through OpenAL), the window device, the video drivers, the game program and
# its screens, and the first two levels played to the end through Direct3D 9.
# BM_WINDOWS_TESTS=all builds and runs every test. BM_JOBS sets how many
# compiles and test programs run at once (by default one for each core).
#
# Each test program is one ctest test, "win.GROUP.x", that runs the tests
# chosen in one start of wine (scripts/wine-gtest.sh; a start is a second or
# more): ctest arguments (a -R of their own) choose among the programs, and
# BM_GTEST_FILTER, a GoogleTest filter, among the tests of each, e.g.
#
#   BM_GTEST_FILTER='DriverSceneTest.*' bash scripts/windows-test.sh -R '^win\.video\.'
#
# The walks' Direct3D 9 pictures (tests/game/play/data/run_d3d9, run2_d3d9)
# are taken anew, after the OpenGL ones, with
#
#   BM_UPDATE_REFERENCES=1 BM_GTEST_FILTER='PlayLevelRun.*ToTheEndByMouse' \
#       bash scripts/windows-test.sh -R '^win\.play\.'
#
# (a filter naming one walk takes only its own pictures); look at them beside
# the OpenGL ones before committing them. BM_UPDATE_REFERENCES is refused
# without a filter naming the tests to retake: set, the picture comparisons
# write their references and pass without comparing, and a run that checks
# nothing must not pass as one that did.
#
# The libraries come from scripts/windows-deps.sh (kept between runs). Wine
# gets its own prefix in the build folder; the X server and the wineserver
# are started here (scripts/wine-session.sh, which scripts/wine-exit-stress.sh
# shares) and stopped by their process ids, the wineserver first. Wine's
# output goes to files, never into a pipe: a helper it leaves running would
# keep the pipe open.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=${BM_JOBS:-$(nproc)}

if [ -n "${BM_UPDATE_REFERENCES+set}" ]; then
    # The filter's positive patterns (before any "-"), the empty ones left
    # out: none, or one that matches every test, names no tests.
    positive=${BM_GTEST_FILTER:-}
    positive=${positive%%-*}
    names=()
    IFS=: read -ra patterns <<<"$positive"
    for pattern in "${patterns[@]}"; do
        [ -n "$pattern" ] && names+=("$pattern")
    done
    if [ ${#names[@]} -eq 0 ] || [[ " ${names[*]} " == *" * "* || " ${names[*]} " == *" *.* "* ]]; then
        echo "windows-test.sh: BM_UPDATE_REFERENCES is set without BM_GTEST_FILTER naming the tests to retake;" \
            "unset it to run the checks (it only retakes pictures)" >&2
        exit 1
    fi
fi

source scripts/wine-session.sh
wine_tests_chosen

bash scripts/windows-deps.sh
# The test programs CI runs only some tests of are made of those tests'
# sources (WINDOWS_SOURCES); whole for BM_WINDOWS_TESTS=all, and for a
# filter of one's own, which may name any test.
all_tests=OFF
if [ "${BM_WINDOWS_TESTS:-}" = all ] || [ -n "${BM_GTEST_FILTER+set}" ]; then
    all_tests=ON
fi
cmake --preset windows -DBM_WINDOWS_ALL_TESTS="$all_tests" >/dev/null
cmake --build --preset windows -j "$jobs" --target "${targets[@]}"

log="$root/build/windows/wine.log"
: >"$log"
trap wine_session_stop EXIT
wine_session_start "$log"

# Every test runs once: a test that fails or hangs under wine fails the
# stage, so that a fault of our Win32 layer is never hidden by a second try.
ctest --preset windows -j "$jobs" "${selection[@]}" "$@"
