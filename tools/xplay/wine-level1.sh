#!/usr/bin/env bash
# Plays the Windows build as a new player meets it, under wine on an X server
# of its own, with real X input (xdrive.py) and the sound written by OpenAL
# Soft's wave writer: the first start (a name, the arrival comic read panel by
# panel, the map and its greeting, level 1 with its tutorial to the win, the
# result, the map, Quit and Yes), then a second start that must find the win
# kept (level 1 passed, level 2 open on the map), and Quit again. Runs
# unattended; a step that does not come stops it with the step's name.
#
#   tools/xplay/wine-level1.sh DIR
#
# Needs build/windows/brindlemoor.exe (scripts/windows-build.sh) and mcapack
# (the test or release build's tools). DIR gets, as a player's folder holds
# them, run/ (the program, the packed assets.mca and the alsoft.ini that sends
# the sound to a file), a fresh wine prefix (the players are kept in its
# application-data folder), then the screenshots of each step (NN-step.png),
# sound1.wav and sound2.wav (what each start played), game1.log and game2.log,
# and report.txt: the moments of the steps in the recording, whether the win
# was kept, how long Yes took to end the program, and what the recording holds
# (the loudest sample of each second, and where shipped sounds play).
#
# BM_WINE_DLLS adds wine DLL overrides: "d3d9=" makes the game fall back to
# Direct3D 8, "d3d9=;d3d8=" to OpenGL.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
script=wine-level1
source tools/xplay/wine-setup.sh
export WINEDLLOVERRIDES="mscoree,mshtml=${BM_WINE_DLLS:+;$BM_WINE_DLLS}"
step=0
shot() {
    step=$((step + 1))
    x shot "$dir/$(printf %02d $step)-$1.png"
}
# Notes the moment of a step in the start's recording.
mark() { x mark "$1" "$dir/sound$run.wav" | tee -a "$report"; }
# Waits for the pixel at X,Y to be RRGGBB (each channel within 16: a screen
# under a tutorial's shade is a little darker) for at most SECONDS, or stops
# the run naming the step. The buttons are this green.
expect() {
    x waitcolor "$1" "$2" "$3" 16 "$4" >/dev/null 2>&1 || {
        shot "failed-$5"
        say "stopped: $5 did not come (screenshot $(printf %02d $step)-failed-$5.png)"
        exit 1
    }
}

start() {
    run=$1
    printf '[general]\ndrivers=wave\n[wave]\nfile=Z:%s/sound%s.wav\n' "$dir" "$run" >"$dir/run/alsoft.ini"
    (cd "$dir/run" && exec wine brindlemoor.exe >"$dir/game$run.log" 2>&1) &
    game=$!
}

# The main menu: its sky (the title card before it is green all over), then
# its buttons.
menu() {
    expect 30 160 90b4cf "$1" "$2"
    expect 100 218 2e5e42 5 "$2"
}

# Main menu, Quit, Yes: the program must end.
quit() {
    x click 200 578
    expect 340 467 2e5e42 5 "quit question"
    mark "Yes (quit)"
    x click 390 467 waitexit "$game" | sed 's/^/  program /' | tee -a "$report"
    game=""
}

say "wine-level1: $(date -u +%F\ %T) UTC, DLL overrides: ${BM_WINE_DLLS:-none}"
say "--- first start"
start 1
# The name entry over the player list: its field is white.
expect 430 240 ffffff 120 "name entry"
mark "name entry"
shot name
x type Ada click 692 618
menu 10 "main menu"
x wait 1
shot menu
x click 200 218
# The arrival comic: "Go on" brings each panel; the page is whole at the end.
expect 800 730 2e5e42 15 "comic"
mark "comic"
for panel in 1 2 3 4; do
    x wait 2.5
    [[ $panel == 1 ]] && shot comic-first-panel
    x click 512 730
done
x wait 2.5
shot comic-page
x click 866 730
# The map, its greeting (a click on the map goes on), the first town, Play.
expect 770 704 2e5e42 15 "map"
mark "map"
x wait 1
shot map
x click 96 593 wait 1 click 96 593 wait 1 click 824 704
# The goals of level 1 and their OK.
expect 460 592 2e5e42 30 "level 1 goals"
mark "level 1 goals"
x wait 1
shot goals
x click 512 592 wait 2
mark "level 1 starts"
# The tutorial: its welcome goes on at a click, then a house on the place
# it points at, from the homes' list.
x click 512 384 wait 1
x click 240 144 wait 0.6 click 90 686 wait 0.8
shot build-list
x click 130 674
# A building goes up while its page shows Cancel.
expect 574 640 2e5e42 5 "first house"
mark "first house"
x wait 22
shot first-house
# The tree on the road, then the second house beside the first.
x click 496 208 wait 6
x click 80 144 wait 0.6 click 90 686 wait 0.8 click 130 674
expect 574 640 2e5e42 5 "second house"
mark "second house"
x wait 28
shot stage-two
# The shop's place and the shops' list; the store is chosen once the rents
# have paid for it.
x click 400 144 wait 0.6 click 240 686 wait 1
shot shop-list
for try in $(seq 30); do
    x click 130 674
    x waitcolor 574 640 2e5e42 12 1 >/dev/null 2>&1 && break
    if [[ $try == 30 ]]; then
        shot failed-shop
        say "stopped: the store was never built"
        exit 1
    fi
    x wait 3
done
mark "store"
# The tutorial's last words, then the result.
expect 460 552 2e5e42 120 "result"
mark "result"
x click 512 300 wait 3
shot result
x click 512 554
expect 770 704 2e5e42 15 "map after the win"
x wait 3
shot map-after-the-win
x click 172 704
menu 10 "main menu after the win"
quit

say "--- second start"
start 2
menu 120 "main menu again"
mark "main menu again"
shot menu-again
x click 200 218
expect 770 704 2e5e42 15 "map again"
x wait 2
shot map-again
# Level 1 passed with the top rank (its marker gold), level 2 open.
if x waitcolor 90 593 ffe88c 12 3 >/dev/null 2>&1 && x waitcolor 166 595 f6ecd4 12 1 >/dev/null 2>&1; then
    say "the win was kept: level 1 marked gold, level 2 open"
else
    say "the win was NOT kept (see $(printf %02d $step)-map-again.png)"
fi
x click 172 704
menu 10 "main menu before quitting"
quit

say "--- what was heard"
for run in 1 2; do
    say "sound$run.wav, the loudest sample of each second:"
    tools/xplay/wavstat.py "$dir/sound$run.wav" --step 1 | tee -a "$report"
done
# Where shipped sounds play in the first start: each is looked for from
# FROM to TO seconds around the moment of its step (the steps are noted once
# the screen shows them, a little after their sounds start). "alike" near 1
# is the sound itself; music under it lowers it. The menu's music is one of
# two pieces, chosen as it starts.
moment() { sed -n "s/^$1 at \([0-9.]*\) s of the recording\$/\1/p" "$report" | head -1; }
heard() {
    local at
    at=$(moment "$2")
    tools/xplay/wavstat.py "$dir/sound1.wav" --find "assets/sounds/$1" --from "$(awk "BEGIN { print $at + $3 < 0 ? 0 : $at + $3 }")" \
        --to "$(awk "BEGIN { print $at + $4 }")" | tail -1 | sed "s/\$/ ($2)/" | tee -a "$report"
}
heard LogoSting.ogg "name entry" -12 -5
heard EngineSting.ogg "name entry" -10 -2
heard MenuMusic.ogg "name entry" -4 2
heard MenuMusic2.ogg "name entry" -4 2
heard ComicsMusic.ogg "comic" -3 6
heard MapMusic.ogg "map" -3 6
heard ObjectivesWindow.ogg "level 1 goals" -4 2
heard voices/Tut1_Welcome.ogg "level 1 starts" -4 4
heard Building.ogg "first house" -2 3
heard Built.ogg "first house" 5 40
heard Built.ogg "store" 5 40
heard LevelCompleted.ogg "result" -6 2
say "done: screenshots, recordings and logs in $dir"
