#!/usr/bin/env bash
# Plays every level over more seeds than CI does (1 to 20 by default), with
# the full and the casual automatic player, as scripts/autoplay.sh does for
# CI's three, and prints the report with the journey's closing notes. Fails
# when a level is not finished with the top rank on some seed, when the full
# player finishes a stage late or wins a level inside a third of its clock,
# or when a stage is already met as it begins. Run it after tuning levels;
# CI does not (the whole sweep takes a while on a few cores).
#
#   tools/autoplay/sweep.sh [PLAYER [JOBS [LAST_SEED]]]
#
# PLAYER defaults to the optimised build's (cmake --preset release-check &&
# cmake --build --preset release-check --target autoplay), JOBS to 4. The
# journey's table is written where BM_JOURNEY names (tools/autoplay/JOURNEY.md
# is made this way, over the sweep's seeds).
set -uo pipefail
cd "$(dirname "$0")/../.."

player="${1:-build/release-check/tools/autoplay}"
jobs="${2:-4}"
last="${3:-20}"
journey="${BM_JOURNEY:-$(mktemp)}"
[ -n "${BM_JOURNEY:-}" ] || trap 'rm -f "$journey"' EXIT
BM_JOURNEY="$journey" bash scripts/autoplay.sh "$player" "$jobs" "$(seq -s ' ' 1 "$last")"
status=$?
echo
echo "sweep.sh: seeds 1-$last:"
sed -n '/^The casual player keeps/,$p' "$journey"
exit "$status"
