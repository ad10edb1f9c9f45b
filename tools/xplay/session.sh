#!/usr/bin/env bash
# Starts the release game as a player starts it, on its own Xvfb with SDL's x11
# driver, the sound written by OpenAL Soft's wave driver, and a fresh home (a
# first start). Then drive it with tools/xplay/xdrive.py (same DISPLAY).
#   tools/xplay/session.sh start DIR [DISPLAY_NUMBER]   (DIR gets home/, game.log, sound.wav, pids)
#   tools/xplay/session.sh stop DIR
# BM_XPLAY_FROM=root starts it from the repository root (the loose "assets" folder, as scripts/run.sh
# does); BM_XPLAY_FROM=pack-dev from DIR/run, that holds the packed assets.mca and a "cheats"
# folder (the developer keys over the packed assets); by default it starts in build/release,
# reading the packed assets.mca.
set -euo pipefail
cd "$(dirname "$0")/../.."
what=$1 dir=$2 number=${3:-77}
case $what in
start)
    mkdir -p "$dir/home"
    dir=$(cd "$dir" && pwd)
    printf '[general]\ndrivers=wave\n[wave]\nfile=%s/sound.wav\n' "$dir" > "$dir/alsoft.conf"
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! > "$dir/xvfb.pid"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.1; done
    root=$(pwd) from=build/release
    [[ ${BM_XPLAY_FROM:-} == root ]] && from=.
    if [[ ${BM_XPLAY_FROM:-} == pack-dev ]]; then
        from=$dir/run
        mkdir -p "$from/cheats"
        ln -sf "$root/build/release/assets.mca" "$from/assets.mca"
    fi
    (cd "$from" && exec env DISPLAY=":$number" SDL_VIDEODRIVER=x11 ALSOFT_CONF="$dir/alsoft.conf" \
        HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config" \
        "$root/build/release/brindlemoor" >"$dir/game.log" 2>&1) &
    echo $! > "$dir/game.pid"
    ;;
stop)
    [[ -e $dir/game.pid ]] && kill "$(cat "$dir/game.pid")" 2>/dev/null || true
    sleep 0.5
    [[ -e $dir/xvfb.pid ]] && kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    ;;
esac
