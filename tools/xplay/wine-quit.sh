#!/usr/bin/env bash
# Times the quit of the Windows build under wine with each video driver: the
# program is started as a player starts it (the packed assets beside it, its
# sound written to a file by OpenAL Soft's wave writer, an X server of its
# own with no window manager), the main menu's Quit and Yes are clicked with
# real X input, and the time from Yes to the end of the process is noted.
#
#   tools/xplay/wine-quit.sh DIR [QUITS] [ROUTE] [DRIVERS]   (QUITS per driver, default 10)
#
# DRIVERS names the drivers to quit with, "d3d9,d3d8,gl" by default.
# ROUTE "menu" (the default) quits from the main menu as it first shows;
# "map" goes to the map first (Play), back to the main menu, then quits, as a
# player who looked at the map does.
# The first start names a player ("Ada"), so that every later one opens on the
# main menu. Then QUITS starts and quits with Direct3D 9 (the game's first
# choice), QUITS with Direct3D 8 (wine's d3d9 left out) and QUITS with OpenGL
# (d3d9 and d3d8 left out). DIR gets run/ (the program, assets.mca and
# alsoft.ini), the wine prefix, each start's log (DRIVER-N.log) and recording
# (DRIVER-N.wav), and report.txt: each quit's time and the process's code,
# and per driver the slowest, the mean and how many ended with a code but 0.
# A start that does not show the main menu is noted and ended. Needs
# build/windows/brindlemoor.exe (scripts/windows-build.sh) and mcapack (the
# test or release build's tools).
set -euo pipefail
cd "$(dirname "$0")/../.."
quits=${2:-10}
route=${3:-menu}
drivers=${4:-d3d9,d3d8,gl}
script=wine-quit
source tools/xplay/wine-setup.sh

# Starts the program with the DLL overrides $2, its log $1.log and its
# recording $1.wav.
start() {
    printf '[general]\ndrivers=wave\n[wave]\nfile=Z:%s/%s.wav\n' "$dir" "$1" >"$dir/run/alsoft.ini"
    (cd "$dir/run" && WINEDLLOVERRIDES="mscoree,mshtml=${2:+;$2}" exec wine brindlemoor.exe >"$dir/$1.log" 2>&1) &
    game=$!
}

# The main menu's sky, then its buttons (the title card before it is green
# all over).
menu() { x waitcolor 30 160 90b4cf 16 "$1" >/dev/null 2>&1 && x waitcolor 100 218 2e5e42 16 5 >/dev/null 2>&1; }

# Quit (unless the question is asked already), Yes, and the seconds from
# Yes to the end of the process.
quit() {
    [[ ${1:-} == asked ]] || x click 200 578
    x waitcolor 340 467 2e5e42 16 10 >/dev/null 2>&1 || return 1
    x click 390 467 waitexit "$game" | sed -n 's/^ended \([0-9.]*\) s.*/\1/p'
}

say "wine-quit: $(date -u +%F\ %T) UTC, $quits quits a driver, route: $route"
start first ""
if ! x waitcolor 430 240 ffffff 16 120 >/dev/null 2>&1; then
    x shot "$dir/failed-first.png"
    say "stopped: the first start showed no name entry"
    exit 1
fi
# The field takes the letters once it has the focus: typed until OK turns
# green (a busy machine may take a while to give it the focus).
for _ in $(seq 10); do
    x wait 1 click 430 240 type Ada
    x waitcolor 640 618 2e5e42 16 2 >/dev/null 2>&1 && break
done
x click 692 618
menu 30 || { x shot "$dir/failed-first-menu.png"; say "stopped: no main menu after the name"; exit 1; }
x wait 1
if [[ $route != menu ]]; then
    # Play: the arrival comic, read panel by panel ("Go on"), "To the map";
    # the map's greeting and its first town (its tutorial), the main menu.
    x click 200 218
    x waitcolor 800 730 2e5e42 16 60 >/dev/null 2>&1 || { x shot "$dir/failed-first-comic.png"; say "stopped: no comic"; exit 1; }
    for _ in 1 2 3 4; do x wait 2.5 click 512 730; done
    x wait 2.5 click 866 730
    x waitcolor 770 704 2e5e42 16 60 >/dev/null 2>&1 || { x shot "$dir/failed-first-map.png"; say "stopped: no map"; exit 1; }
    x wait 1 click 96 593 wait 1 click 96 593 wait 1 click 172 704
    menu 30 || { x shot "$dir/failed-first-map-menu.png"; say "stopped: no main menu after the map"; exit 1; }
    x wait 1
fi
quit >/dev/null || true
wait "$game" 2>/dev/null || true
game=""

for driver in "Direct3D 9:" "Direct3D 8:d3d9=" "OpenGL:d3d9=;d3d8="; do
    case $driver in
    "Direct3D 9:"*) [[ ,$drivers, == *,d3d9,* ]] || continue ;;
    "Direct3D 8:"*) [[ ,$drivers, == *,d3d8,* ]] || continue ;;
    *) [[ ,$drivers, == *,gl,* ]] || continue ;;
    esac
    name=${driver%%:*}
    overrides=${driver#*:}
    tag=$(echo "$name" | tr -d ' ' | tr 'A-Z' 'a-z')
    times=()
    codes=()
    for n in $(seq "$quits"); do
        start "$tag-$n" "$overrides"
        if ! menu 120; then
            x shot "$dir/$tag-$n-no-menu.png"
            say "$name, start $n: no main menu (see $tag-$n-no-menu.png)"
            kill "$game" 2>/dev/null || true
            wait "$game" 2>/dev/null || true
            game=""
            continue
        fi
        x wait 1
        if [[ $route != menu ]]; then
            x click 200 218
            if ! x waitcolor 770 704 2e5e42 16 30 >/dev/null 2>&1; then
                x shot "$dir/$tag-$n-no-map.png"
                say "$name, start $n: no map (see $tag-$n-no-map.png)"
            fi
        fi
        if [[ $route == map ]]; then
            x wait 2 click 172 704
            menu 30 || say "$name, start $n: no main menu after the map"
            x wait 1
        elif [[ $route == level ]]; then
            # The first town, Play, the goals' OK; ten seconds of the level.
            x wait 1 click 96 593 wait 1 click 824 704
            if ! x waitcolor 460 592 2e5e42 16 60 >/dev/null 2>&1; then
                x shot "$dir/$tag-$n-no-goals.png"
                say "$name, start $n: no goals of the level (see $tag-$n-no-goals.png)"
            fi
            x wait 1 click 512 592 wait 10 close
        fi
        seconds=$(quit "$([[ $route == level ]] && echo asked)" || true)
        if [[ -z $seconds ]]; then
            say "$name, start $n: the quit question did not come"
            kill "$game" 2>/dev/null || true
            wait "$game" 2>/dev/null || true
        else
            times+=("$seconds")
            # The process's status: 0, or what ended it (128 and a signal's
            # number for a crash of wine's own process, e.g. 139 SIGSEGV).
            code=0
            wait "$game" 2>/dev/null || code=$?
            codes+=("$code")
            say "$name, quit $n: the process ended $seconds s after Yes, with code $code"
        fi
        game=""
    done
    if ((${#times[@]})); then
        say "$name: ${#times[@]} quits, $(printf '%s\n' "${times[@]}" |
            awk '{ s += $1; if ($1 > m) m = $1 } END { printf "the slowest %.3f s, the mean %.3f s", m, s / NR }')," \
            "$(printf '%s\n' "${codes[@]}" | awk '$1 != 0 { n++ } END { printf "%d ended with a code other than 0", n }')"
    fi
done
say "done: logs and recordings in $dir"
