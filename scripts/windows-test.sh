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
# are started here and stopped by their process ids, the wineserver first.
# Wine's output goes to files, never into a pipe: a helper it leaves running
# would keep the pipe open.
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

targets=(brindlemoor test_engine_platform test_engine_io test_engine_sound test_engine_nodes test_engine_device
    test_engine_video test_engine_video_gl21 test_game_app test_game_screens test_game_play)
selection=(-R '^win\.(platform|io|sound|nodes|device|video|app|screens|play)\.')
if [ -z "${BM_GTEST_FILTER+set}" ]; then
    # Of the nodes, only the sound node's tests; of the play screen's, the
    # walks of the first two levels by mouse.
    export BM_GTEST_FILTER_nodes='SoundNode.*'
    export BM_GTEST_FILTER_play='PlayLevelRun.ANewPlayerPlaysTheFirstLevelToTheEndByMouse:PlayLevelRun.APlayerPlaysTheSecondLevelToTheEndByMouse'
    # The long journey through the first three levels runs on Linux only (over
    # four minutes under wine on two cores); the two short journeys, the skip
    # links, stay here and type a name after the fall back from Direct3D.
    export BM_GTEST_FILTER_screens='-Journey.ANewPlayerPlaysTheFirstThreeLevels*:EveryLevel/StageStart.*'
    # The checks of every shipped town's signs, piles and obstacles ask the
    # level data and the game's rules, the same code on both systems, and the
    # game program's tests run one at a time on wine's desktop (some 75 s of
    # it for these): they run on Linux only. Every level is still loaded
    # here, through the loading screen (SeasonThroughTheLoadingScreen).
    export BM_GTEST_FILTER_app='-ShippedTowns.*:Levels/ShippedSeason.*'
fi
if [ "${BM_WINDOWS_TESTS:-}" = all ]; then
    targets=(all)
    selection=()
    unset BM_GTEST_FILTER_nodes BM_GTEST_FILTER_play BM_GTEST_FILTER_screens BM_GTEST_FILTER_app
fi

bash scripts/windows-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target "${targets[@]}"

build="$root/build/windows"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
log="$build/wine.log"
: >"$log"

# The X server takes a display number no other server holds and says which
# once it listens (-displayfd): a number chosen here and then started could
# be taken by another run in between, whose server this run would then use
# and lose when that run ends.
displayfile="$build/xvfb-display"
: >"$displayfile"
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$displayfile" >>"$log" 2>&1 &
xvfb_pid=$!
wineserver_pid=""

stop() {
    exec 9>&- 2>/dev/null || true
    if [ -n "$wineserver_pid" ]; then
        wineserver -k >>"$log" 2>&1 || true
        wineserver -w >>"$log" 2>&1 || true
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT

for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "windows-test.sh: the X server did not start (see $log)" >&2
        exit 1
    fi
    sleep 0.1
done
display=$(tr -dc 0-9 <"$displayfile")
if [ -z "$display" ]; then
    echo "windows-test.sh: the X server gave no display number in 10 s (see $log)" >&2
    exit 1
fi
export DISPLAY=":$display"

# The prefix is made (or brought up to date) first, under a wineserver of
# its own: `wineserver -w` returns when that server has ended, that is when
# every program of the boot has finished and the registry is on disk. A test
# started while the boot still ran could find the prefix half made, or start
# a second boot of its own.
mkdir -p "$WINEPREFIX"
wineserver -k >>"$log" 2>&1 || true # one left by an interrupted run
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init >>"$log" 2>&1
else
    wine wineboot >>"$log" 2>&1
fi
wineserver -w >>"$log" 2>&1
# Then one persistent wineserver for every test.
wineserver -p >>"$log" 2>&1
wineserver_pid=started
# The desktop (wine's explorer) is started by the first program that makes
# a window, with that program's output: started by a test, it would hold the
# test's pipe open and ctest would wait for it to the test's time limit. It
# closes some seconds after the last program on it ends. So a console
# program waiting on a pipe of ours stays on the desktop for the whole run
# (it ends when the pipe closes), and the desktop is started here, under it,
# with the output to the log: the boot's programs start, and rundll32 makes
# a window (never shown) before it calls a function that does nothing.
keeper="$build/desktop-keeper"
rm -f "$keeper"
mkfifo "$keeper"
wine cmd.exe <"$keeper" >>"$log" 2>&1 &
exec 9>"$keeper"
wine wineboot >>"$log" 2>&1
wine rundll32.exe user32.dll,GetDesktopWindow >>"$log" 2>&1
# Each test's application-data folders: the prefix takes the user's and the
# shared one from XDG_DATA_HOME and XDG_CONFIG_HOME, which the game's tests
# set to folders of their own as they do on Linux; the rest use these.
appdata="$build/appdata"
mkdir -p "$appdata/user" "$appdata/common"
export XDG_DATA_HOME="Z:${appdata//\//\\}\\user" XDG_CONFIG_HOME="Z:${appdata//\//\\}\\common"
shell_folders='Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
wine reg add "HKCU\\$shell_folders" /v AppData /t REG_EXPAND_SZ /d '%XDG_DATA_HOME%' /f >>"$log" 2>&1
wine reg add "HKLM\\$shell_folders" /v 'Common AppData' /t REG_EXPAND_SZ /d '%XDG_CONFIG_HOME%' /f >>"$log" 2>&1
# Windows the X server shows without a window manager: wine then waits for
# none to take or drop them (two seconds each time it hides a shown window;
# the engine's windows skip that step when they are destroyed).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1

# Every test runs once: a test that fails or hangs under wine fails the
# stage, so that a fault of our Win32 layer is never hidden by a second try.
ctest --preset windows -j "$jobs" "${selection[@]}" "$@"
