#!/usr/bin/env bash
# Runs a Windows test program whole through wine, as ctest's test
# "win.GROUP.x" (cmake/Brindlemoor.cmake):
#
#   bash scripts/wine-gtest.sh GROUP PROGRAM SECONDS [SKIPPED]
#
# The tests run are those of the GoogleTest filter in $BM_GTEST_FILTER_GROUP,
# else in $BM_GTEST_FILTER, else all of them, less SKIPPED (Suite.Test names
# joined by ':'), the tests of things Windows does differently.
# scripts/windows-test.sh sets the filters; one start of wine runs them all.
#
# The program's output goes to a file, never into ctest's pipe: a helper wine
# leaves running would keep the pipe open. It is shown when the program ends;
# on a failure the last line names the tests that failed, or the test a crash
# ended the program in, or the test it still ran after SECONDS (a hang: it is
# stopped then, before ctest's own limit).
set -u
group=$1
program=$2
seconds=$3
skipped=${4:-}

chosen="BM_GTEST_FILTER_$group"
filter=${!chosen:-${BM_GTEST_FILTER:-*}}
if [ -n "$skipped" ]; then
    case $filter in
    *-*) filter="$filter:$skipped" ;;
    *) filter="$filter-$skipped" ;;
    esac
fi

output=$(mktemp "${TMPDIR:-/tmp}/wine-gtest.XXXXXX")
trap 'rm -f "$output"' EXIT

timeout -k 30 "$seconds" wine "$program" "--gtest_filter=$filter" >"$output" 2>&1 </dev/null
code=$?
cat "$output"
# A program ended mid-line: what is said below starts a line of its own.
if [ -s "$output" ] && [ -n "$(tail -c 1 "$output")" ]; then
    echo
fi
# The program's own check as it ends (tests/support/WindowsTestMain.cpp): a
# thread or a window its tests made was still there. It fails the stage
# whatever code the program ended with.
left_alive() {
    awk '{ sub(/\r$/, "") } /^Left alive at exit/ { on = 1; next } on && /^  / { sub(/^  /, "");
        printf "%s%s", sep, $0; sep = "; "; next } { on = 0 }' "$output"
}
if [ "$code" -eq 0 ] && grep -q '^Left alive at exit' "$output"; then
    echo "wine-gtest: $(basename "$program") left alive at exit what its tests made: $(left_alive)" \
        "(and ended with code 0)"
    exit 1
fi
if [ "$code" -ne 0 ]; then
    # The program writes its lines with Windows' line ends.
    failed=$(awk '{ sub(/\r$/, "") } /^\[  FAILED  \] [^ ]+\.[^ ]+/ && !seen[$4]++ { printf "%s ", $4 }' "$output")
    # The test that started last and did not end.
    unfinished=$(awk '{ sub(/\r$/, "") } /^\[ RUN      \]/ { test = $4 }
        /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ { test = "" } END { print test }' "$output")
    if [ "$code" -eq 124 ]; then
        echo "wine-gtest: $(basename "$program") still ran after $seconds s, in ${unfinished:-no test}"
    elif [ -n "$unfinished" ]; then
        echo "wine-gtest: $(basename "$program") ended with code $code in $unfinished"
    elif [ -n "$failed" ]; then
        echo "wine-gtest: $(basename "$program") failed: $failed"
    elif grep -q '^Left alive at exit' "$output"; then
        echo "wine-gtest: $(basename "$program") left alive at exit what its tests made: $(left_alive)"
    elif grep -q '^\[  PASSED  \]' "$output" &&
        [ "$(awk 'NF { line = $0 } END { sub(/\r$/, "", line); print line }' "$output")" = "Nothing left alive at exit" ]; then
        # Every test passed and the program's last word says it found
        # nothing of its own alive before it ended itself: what ended the
        # process with this code came after, in the system's (wine's)
        # ending of the process. Still a failure: named apart, never passed
        # over.
        echo "wine-gtest: $(basename "$program") ended with code $code after it had ended cleanly" \
            "(every test passed, nothing it made left alive): the process failed in wine's end of it"
    elif grep -q '^\[  PASSED  \]' "$output"; then
        # Wine kills (SIGKILL, 137) a process still on the host some
        # tenths of a second after it asked to end; the test programs end
        # at once for that (tests/support/WindowsTestMain.cpp), so this
        # names a kill after every test passed should it come back.
        echo "wine-gtest: $(basename "$program") ended with code $code after its tests passed"
    else
        echo "wine-gtest: $(basename "$program") ended with code $code before its tests"
    fi
fi
exit "$code"
