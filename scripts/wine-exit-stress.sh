#!/usr/bin/env bash
# Runs Windows test programs through wine again and again, as CI runs them,
# to catch what goes wrong only now and then, above all as a program ends:
#
#   bash scripts/wine-exit-stress.sh [RUNS] [NAMES]
#
# Each ctest test of the Windows stage whose name matches NAMES (a regular
# expression, by default every program of the stage) runs RUNS times in a row
# (10 by default) through scripts/wine-gtest.sh, with its filters, while the
# other programs of the stage run one after another beside it, as ctest runs
# two at a time on two cores (programs that show windows never beside one
# another, as in CI). Pin it to two cores as CI runs: `taskset -c 0,1 bash
# scripts/wine-exit-stress.sh 50 '^win\.video\.engine_video$'`.
#
# Every run starts with an empty Mesa shader cache of its own, as a cold run
# finds it: the cache's thread then writes out what the program compiles, up
# to its end. A run that does not end with code 0 keeps its output, wine's
# core dump when the system writes one into the program's folder (core
# files are allowed here) and the kernel's lines about the crash where it
# may read them. Nothing is retried; the programs are not built here
# (scripts/windows-test.sh builds them). BM_WINEDEBUG sets wine's debug
# channels for the runs of NAMES (e.g. "+seh,+process"). Written to
# build/windows/exit-stress/: report.txt (each run's code and time, then a
# count of the codes for each program) and the kept runs. Ends with status 1
# when a run ended with any code but 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-10}
names=${2:-.}

source scripts/wine-session.sh
wine_tests_chosen
out="$root/build/windows/exit-stress"
rm -rf "$out"
mkdir -p "$out"
report="$out/report.txt"
say() { echo "$*" | tee -a "$report"; }

# The stage's programs, and those that show windows (one at a time).
tests=()
desktop=" "
while IFS=$'\t' read -r name lock; do
    tests+=("$name")
    [ "$lock" = desktop ] && desktop+="$name "
done < <(ctest --preset windows "${selection[@]}" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    locks = [p["value"] for p in test.get("properties", []) if p["name"] == "RESOURCE_LOCK"]
    print(test["name"], "desktop" if any("desktop" in lock for lock in locks) else "", sep="\t")')
chosen=()
for name in "${tests[@]}"; do
    [[ $name =~ $names ]] && chosen+=("$name")
done
if [ ${#chosen[@]} -eq 0 ]; then
    echo "wine-exit-stress.sh: no test of the Windows stage matches \"$names\" (${tests[*]})" >&2
    exit 1
fi

ulimit -c unlimited
trap 'kill $(jobs -p) 2>/dev/null; wine_session_stop' EXIT
wine_session_start "$out/wine.log"

# Runs ctest test $1 once into $2.log; prints its code: the program's own as
# wine-gtest.sh names it, 0 when it passed, else ctest's.
run_once() {
    local name=$1 log=$2 cache status code
    cache=$(mktemp -d "$out/shader-cache.XXXXXX")
    status=0
    MESA_SHADER_CACHE_DIR=$cache ctest --preset windows -R "^${name//./\\.}\$" --output-on-failure \
        >"$log.log" 2>&1 || status=$?
    rm -rf "$cache"
    code=0
    if [ "$status" -ne 0 ]; then
        code=$(sed -n 's/^wine-gtest: .* ended with code \([0-9]*\).*/\1/p' "$log.log" | tail -n 1)
        code=${code:-ctest-$status}
    fi
    echo "$code"
}

failed=0
for name in "${chosen[@]}"; do
    # Beside it, the stage's other programs in turn until its runs end.
    others=()
    for other in "${tests[@]}"; do
        [ "$other" = "$name" ] && continue
        [[ $desktop == *" $name "* && $desktop == *" $other "* ]] && continue
        others+=("$other")
    done
    stop="$out/$name.done"
    (
        n=0
        while [ ! -e "$stop" ] && [ ${#others[@]} -gt 0 ]; do
            other=${others[$((n % ${#others[@]}))]}
            n=$((n + 1))
            code=$(WINEDEBUG=-all run_once "$other" "$out/beside-$n")
            echo "beside $name: $other ended with code $code" >>"$out/beside.txt"
            [ "$code" = 0 ] && rm -f "$out/beside-$n.log"
        done
    ) &
    beside=$!
    codes=()
    for n in $(seq "$runs"); do
        marker="$out/$name-$n.start"
        touch "$marker"
        kernel=$(dmesg 2>/dev/null | wc -l || echo 0)
        start=$SECONDS
        code=$(WINEDEBUG=${BM_WINEDEBUG:--all} run_once "$name" "$out/$name-$n")
        codes+=("$code")
        if [ "$code" = 0 ]; then
            rm -f "$out/$name-$n.log"
            say "$name, run $n: code 0 ($((SECONDS - start)) s)"
        else
            failed=1
            kept=""
            while IFS= read -r core; do
                mv "$core" "$out/$name-$n.$(basename "$core")"
                kept+=" $name-$n.$(basename "$core")"
            done < <(find build/windows/tests -name 'core*' -type f -newer "$marker")
            dmesg 2>/dev/null | tail -n "+$((kernel + 1))" | grep -E 'segfault|general protection|trap' \
                >"$out/$name-$n.kernel" || true
            [ -s "$out/$name-$n.kernel" ] || rm -f "$out/$name-$n.kernel"
            say "$name, run $n: code $code ($((SECONDS - start)) s): $name-$n.log${kept}"
        fi
        rm -f "$marker"
    done
    touch "$stop"
    wait "$beside" || true
    say "$name: $runs runs, codes: $(printf '%s\n' "${codes[@]}" | sort | uniq -c | awk '{ printf "%s%s x %s", sep, $1, $2; sep = ", " }')"
done
touch "$out/beside.txt"
say "beside them: $(awk '{ n++ } !/code 0$/ { bad++ } END { printf "%d runs, %d of them with a code but 0", n, bad }' "$out/beside.txt")"
exit "$failed"
