# What the wine scripts here share, sourced from the repository's root with
# the script's name in $script and its folder in $1: the Windows build and its
# packed assets are put in DIR/run (what an earlier run left in DIR goes), an
# X server of its own (no window manager) starts, and a fresh wine prefix is
# made in DIR/prefix. On exit the game ($game, when set), the wineserver and
# the X server are stopped, in that order. Sets dir, report, DISPLAY,
# WINEPREFIX and WINEDEBUG; say writes a line to the screen and the report,
# x drives the X server (xdrive.py).
mkdir -p "$1"
dir=$(cd "$1" && pwd)
exe=build/windows/brindlemoor.exe
pack=""
for tool in build/release/tools/mcapack build/test/tools/mcapack; do
    [[ -x $tool ]] && pack=$tool && break
done
[[ -f $exe ]] || { echo "$script: no $exe (run scripts/windows-build.sh)" >&2; exit 1; }
[[ -n $pack ]] || { echo "$script: no mcapack (build the test or release preset)" >&2; exit 1; }

rm -rf "$dir/run" "$dir/prefix" "$dir"/*.png "$dir"/*.wav "$dir"/*.log "$dir/report.txt"
mkdir -p "$dir/run"
cp "$exe" "$dir/run/"
"$pack" assets "$dir/run/assets.mca" >"$dir/pack.log"

report="$dir/report.txt"
say() { echo "$*" | tee -a "$report"; }

# The X server takes a free display number and says which (-displayfd).
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $dir/display ]] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc 0-9 <"$dir/display")"
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all
game=""
stop() {
    [[ -n $game ]] && kill "$game" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 1' INT TERM
# Wine's output goes to files: a helper it leaves would hold a pipe open.
WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >"$dir/boot.log" 2>&1
wineserver -w

x() { tools/xplay/xdrive.py "$@"; }
