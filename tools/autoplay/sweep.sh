#!/usr/bin/env bash
# Plays every level over more seeds than CI does, at a person's pace, with
# the full and the casual automatic player, as scripts/autoplay.sh does for
# CI's three, range by range (seeds 1-40, the ones the clocks are tuned on,
# and 41-60, which they are not, by default), then the slow newcomer over all
# of them, and prints each report with the journey's closing notes. Fails
# when a level is not finished with the top rank on some seed (by the full
# player or by the newcomer), when the newcomer leaves less than a tenth of a
# stage's clock on one of the stages the top rank needs (its best stages, as
# many as the rank needs), when the full player finishes a stage with less
# than a tenth of its clock left or meets it within a fifth of it (or as it
# begins), meets a stage that asks for money before its second payday, wins a
# level inside a third of its clock (uses no more than a third of it), or
# when the share of the clock it leaves at the median does not fall by five
# points or more from season to season. Run it after tuning levels; CI does
# not (the whole sweep takes a while on a few cores).
#
#   tools/autoplay/sweep.sh [PLAYER [JOBS [RANGES]]]
#
# PLAYER defaults to the optimised build's (cmake --preset release-check &&
# cmake --build --preset release-check --target autoplay), JOBS to 3, RANGES
# to "1-40 41-60". With BM_JOURNEY_UPDATE=1 the sweep's figures are written to
# the last section of tools/autoplay/JOURNEY.md. BM_LEVELS ("3 16 20 30")
# plays those levels only (scripts/autoplay.sh): every check but the
# seasons' curve, which is the whole journey's, holds for them; their
# figures are not written to the journey.
set -uo pipefail
cd "$(dirname "$0")/../.."

player="${1:-build/release-check/tools/autoplay}"
jobs="${2:-3}"
ranges="${3:-1-40 41-60}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
reports=()
all_seeds=""
for range in $ranges; do
    first=${range%-*}
    last=${range#*-}
    all_seeds="$all_seeds $(seq -s ' ' "$first" "$last")"
    report="$work/report-$range"
    BM_REPORT="$report" BM_JOURNEY="$work/journey-$range" \
        bash scripts/autoplay.sh "$player" "$jobs" "$(seq -s ' ' "$first" "$last")" || status=1
    reports+=("$report")
    echo
    echo "sweep.sh: seeds $range:"
    sed -n '/^The casual player keeps/,$p' "$work/journey-$range"
    echo
done
# The slow newcomer keeps the top rank everywhere.
newcomer="$work/report-newcomer"
BM_PACE=newcomer BM_REPORT="$newcomer" bash scripts/autoplay.sh "$player" "$jobs" "${all_seeds# }" || status=1
# The sweep's closing notes and checks over all the ranges, the newcomer's
# included: written to the journey's file with BM_JOURNEY_UPDATE=1, else to
# a copy of it.
journey=tools/autoplay/JOURNEY.md
if [ -z "${BM_JOURNEY_UPDATE:-}" ] || [ -n "${BM_LEVELS:-}" ]; then
    cp "$journey" "$work/JOURNEY.md"
    journey="$work/JOURNEY.md"
fi
partial=()
[ -z "${BM_LEVELS:-}" ] || partial=(--partial)
python3 tools/autoplay/journey.py --sweep "${reports[@]}" --newcomer "$newcomer" --update "$journey" --check \
    "${partial[@]}" || status=1
sed -n '/^## Over more seeds/,$p' "$journey"
exit "$status"
