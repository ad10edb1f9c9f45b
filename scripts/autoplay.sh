#!/usr/bin/env bash
# Plays every level under assets/levels with the automatic player, once per
# seed, several at once, and prints the report in level order: the full
# player's result with the casual player's rank and time left beside it.
# Both play at a person's pace (a look a second at most; what a look chooses
# is given at its last click, after 2 s to find the place and 1.5 s a click).
# Fails (after the whole
# report) when a level cannot be read, when the full player does not finish a
# level with the top rank and every group done on some seed, when the player
# tried a command the play screen did not offer at that moment or one sooner
# than a person's hands could, or when the player ends with a crash or a
# sanitizer's report.
#
#   scripts/autoplay.sh [PLAYER [JOBS [SEEDS]]]     (SEEDS: "1 2 3" by default)
#
# BM_PACE=newcomer plays the slow newcomer (2.5 s a click, 3 s a place)
# alone, BM_PACE=unpaced the player at its own speed (four looks a second,
# every command at once): both only for their ranks, with no journey made
# (its margins are a person's).
#
# The table of the journey is made from the report (tools/autoplay/journey.py):
# with CI's seeds (the default) the run fails when tools/autoplay/JOURNEY.md
# differs from it (BM_JOURNEY_UPDATE=1 writes it there instead); with others
# it is written to the file BM_JOURNEY names, when set. A level with a stage
# already met as it begins or met within a fifth of its clock, one won inside
# a third of its clock or a stage finished with less than a tenth of its clock
# left fails the run as well.
# BM_REPORT names a file to keep the report in. BM_LEVELS restricts the run
# to the levels it names ("3 16 20 30"), to check the levels a change
# touches before the whole run.
set -uo pipefail
cd "$(dirname "$0")/.."

player="${1:-build/test/tools/autoplay}"
jobs="${2:-$(nproc)}"
ci_seeds="1 2 3"
seeds="${3:-$ci_seeds}"
pace="${BM_PACE:-person}"
case "$pace" in
person) play_args="" ;;
newcomer) play_args="--pace newcomer --no-casual" ;;
unpaced) play_args="--pace unpaced" ;;
*) echo "autoplay.sh: BM_PACE is person, newcomer or unpaced, not $pace" >&2
   exit 2 ;;
esac
if [ -n "${BM_LEVELS:-}" ]; then
    levels=$(for number in $BM_LEVELS; do echo "assets/levels/level$number"; done)
else
    levels=$(ls -d assets/levels/level*)
fi
for level in $levels; do
    if [ ! -d "$level" ]; then
        echo "autoplay.sh: BM_LEVELS names $level, which does not exist" >&2
        exit 2
    fi
done
report="$(mktemp)"
codes="$(mktemp)"
trap 'rm -f "$report" "$codes"' EXIT

# The player's own codes are 0 (top rank, every group done), 1 (below that),
# 2 (unread), 3 (it tried a command the play screen did not offer at that
# moment, which a player never could) and 4 (it took one while its hands
# were still busy with another, or two at one look, which a person never
# could); a
# sanitizer's report, even one after the report line, ends it with 86.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
# The longest levels first, so that no one of them is left to run alone at
# the end.
for level in $(echo "$levels" | sort -rV); do
    for seed in $seeds; do
        echo "$level $seed"
    done
done | xargs -P "$jobs" -n 2 sh -c '"$1" --no-header --source . $3 --seed "$5" "$4"; echo "$4 $5 $?" >>"$2"' \
    sh "$player" "$codes" "$play_args" >"$report"
"$player" --header
sort -V -k1,1 -k2,2n "$report"
status=0
while read -r level seed code; do
    case "$code" in
    0) ;;
    1) echo "autoplay.sh: $level (seed $seed) was not finished with the top rank and every group done"
       status=1 ;;
    2) echo "autoplay.sh: $level could not be read"
       status=1 ;;
    3) echo "autoplay.sh: on $level (seed $seed) the automatic player tried commands the play screen did not offer"
       status=1 ;;
    4) echo "autoplay.sh: on $level (seed $seed) the automatic player tried commands sooner than a person could"
       status=1 ;;
    *) echo "autoplay.sh: the automatic player ended with code $code on $level (seed $seed)"
       status=1 ;;
    esac
done <"$codes"
for level in $levels; do
    for seed in $seeds; do
        if ! grep -q "^$level  *$seed " "$report"; then
            echo "autoplay.sh: $level (seed $seed) has no report"
            status=1
        fi
    done
done
casual=$(awk '$3 == "finished" && $10 == 2 { n++ } END { print n + 0 }' "$report")
echo "autoplay.sh: $(wc -l <"$report") plays; the casual player took the top rank in $casual of them"
[ -z "${BM_REPORT:-}" ] || cp "$report" "$BM_REPORT"
# The journey's table is made from every run; CI's seeds make the committed
# file's, which must be what this run makes (the player gives the same
# report on every machine and build: its clock is stepped, its randomness
# seeded). The journey is a person's: the other paces tell their ranks only.
if [ "$pace" != person ]; then
    exit "$status"
fi
# The committed table is every level's: a run of some levels only makes its
# own.
if [ "$seeds" = "$ci_seeds" ] && [ -z "${BM_LEVELS:-}" ] && [ -n "${BM_JOURNEY_UPDATE:-}" ]; then
    python3 tools/autoplay/journey.py --report "$report" --update tools/autoplay/JOURNEY.md --check || status=1
elif [ "$seeds" = "$ci_seeds" ] && [ -z "${BM_LEVELS:-}" ]; then
    python3 tools/autoplay/journey.py --report "$report" --compare tools/autoplay/JOURNEY.md --check || status=1
else
    journey="${BM_JOURNEY:-$(mktemp)}"
    python3 tools/autoplay/journey.py --report "$report" --out "$journey" --check || status=1
    [ -n "${BM_JOURNEY:-}" ] || rm -f "$journey"
fi
exit "$status"
