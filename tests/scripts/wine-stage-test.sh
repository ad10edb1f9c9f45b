#!/usr/bin/env bash
# Checks the scripts of the wine stage without wine: a stand-in "wine" first
# on the PATH prints the filter it was given and the GoogleTest output a case
# asks for.
#
#   bash tests/scripts/wine-stage-test.sh CASE
#
# CASE: refuses-update-references, filters, names-failures.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The stand-in: prints "filter=..." and then $FAKE_OUTPUT (with the Windows
# line ends the real program writes), exits with $FAKE_CODE, or sleeps.
mkdir -p "$work/bin"
cat >"$work/bin/wine" <<'EOF'
#!/usr/bin/env bash
for arg in "$@"; do
    case $arg in --gtest_filter=*) printf 'filter=%s\r\n' "${arg#--gtest_filter=}" ;; esac
done
printf '%b' "${FAKE_OUTPUT:-}" | sed 's/$/\r/'
[ -n "${FAKE_SLEEP:-}" ] && exec sleep "$FAKE_SLEEP"
exit "${FAKE_CODE:-0}"
EOF
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH"

# Runs wine-gtest.sh for the group "video" with the arguments given; its
# output in $out, its code in $code.
run() {
    out=$(bash "$root/scripts/wine-gtest.sh" video "$work/test_engine_video.exe" "$@" 2>&1)
    code=$?
}

case ${1:-} in
refuses-update-references)
    # Set, the comparisons write pictures and pass: only a run naming the
    # tests to retake may set it. The script runs from a copy whose library
    # step stands in for the build, so a run not refused ends there.
    mkdir -p "$work/repo/scripts"
    cp "$root/scripts/windows-test.sh" "$root/scripts/wine-session.sh" "$work/repo/scripts/"
    printf 'echo "windows-deps.sh reached"\nexit 1\n' >"$work/repo/scripts/windows-deps.sh"
    for filter in unset '' '*' '-Journey.*' '*-Journey.*' '*:-X' '*:*' ':*' '*.*' 'PlayLevelRun.*ToTheEndByMouse'; do
        settings=(-u BM_GTEST_FILTER BM_UPDATE_REFERENCES=1)
        [ "$filter" = unset ] || settings+=("BM_GTEST_FILTER=$filter")
        out=$(env "${settings[@]}" bash "$work/repo/scripts/windows-test.sh" 2>&1)
        code=$?
        if [ "$filter" = 'PlayLevelRun.*ToTheEndByMouse' ]; then
            grep -q "windows-deps.sh reached" <<<"$out" || fail "a filter naming tests was refused: $out"
            continue
        fi
        [ "$code" -eq 1 ] || fail "filter '$filter': exit code $code, not 1"
        grep -q "BM_UPDATE_REFERENCES is set" <<<"$out" || fail "filter '$filter': no refusal in: $out"
        grep -q "windows-deps.sh reached" <<<"$out" && fail "filter '$filter': the build was reached"
    done
    ;;
filters)
    # The group's filter over the shared one over all, less the skipped tests.
    while IFS='|' read -r shared group skipped expected; do
        settings=(-u BM_GTEST_FILTER -u BM_GTEST_FILTER_video)
        [ -z "$shared" ] || settings+=("BM_GTEST_FILTER=$shared")
        [ -z "$group" ] || settings+=("BM_GTEST_FILTER_video=$group")
        out=$(env "${settings[@]}" bash "$root/scripts/wine-gtest.sh" video "$work/test_engine_video.exe" 60 \
            "$skipped" 2>&1)
        line=$(head -n 1 <<<"$out" | tr -d '\r')
        [ "$line" = "filter=$expected" ] || fail "shared '$shared' group '$group' skipped '$skipped': $line"
    done <<'EOF'
|||*
||A.B:C.D|*-A.B:C.D
Drv.*||A.B|Drv.*-A.B
Drv.*|Quad.*||Quad.*
Drv.*|Quad.*-Quad.Slow|A.B|Quad.*-Quad.Slow:A.B
-Journey.Long*|||-Journey.Long*
|-Journey.Long*|A.B|-Journey.Long*:A.B
EOF
    ;;
names-failures)
    # A pass shows the whole output and adds nothing.
    FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)' run 60
    [ "$code" -eq 0 ] || fail "a pass gave $code"
    grep -q '^\[       OK \] Quad.One' <<<"$out" || fail "a pass hid the output: $out"
    grep -q 'wine-gtest:' <<<"$out" && fail "a pass named something: $out"

    # Failed tests are named once each, without the summary's count line.
    FAKE_CODE=1 FAKE_OUTPUT='[ RUN      ] Quad.One\n[  FAILED  ] Quad.One (1 ms)\n[ RUN      ] Quad.Two
[       OK ] Quad.Two (1 ms)\n[ RUN      ] Drv.Three\n[  FAILED  ] Drv.Three (2 ms)
[  FAILED  ] 2 tests, listed below:\n[  FAILED  ] Quad.One\n[  FAILED  ] Drv.Three' run 60
    [ "$code" -eq 1 ] || fail "a failure gave $code"
    [ "$(tail -n 1 <<<"$out")" = "wine-gtest: test_engine_video.exe failed: Quad.One Drv.Three " ] ||
        fail "failures named as: $(tail -n 1 <<<"$out")"

    # A crash is named by the test it ended the program in, with its code.
    FAKE_CODE=3 FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)\n[ RUN      ] Quad.Two' run 60
    [ "$code" -eq 3 ] || fail "a crash gave $code"
    [ "$(tail -n 1 <<<"$out")" = "wine-gtest: test_engine_video.exe ended with code 3 in Quad.Two" ] ||
        fail "a crash named as: $(tail -n 1 <<<"$out")"

    # A start that ends before any test says so.
    FAKE_CODE=5 run 60
    [ "$code" -eq 5 ] || fail "an early end gave $code"
    [ "$(tail -n 1 <<<"$out")" = "wine-gtest: test_engine_video.exe ended with code 5 before its tests" ] ||
        fail "an early end named as: $(tail -n 1 <<<"$out")"

    # An end that kills the process after every test passed still fails.
    FAKE_CODE=137 FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)\n[  PASSED  ] 1 test.' run 60
    [ "$code" -eq 137 ] || fail "a killed end gave $code"
    [ "$(tail -n 1 <<<"$out")" = "wine-gtest: test_engine_video.exe ended with code 137 after its tests passed" ] ||
        fail "a killed end named as: $(tail -n 1 <<<"$out")"

    # What a program's tests left alive at its end is named, and fails it.
    FAKE_CODE=1 FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)\n[  PASSED  ] 1 test.
Left alive at exit, 2:\n  thread 12 "wined3d_cs"\n  window "Brindlemoor"' run 60
    [ "$code" -eq 1 ] || fail "what was left alive gave $code"
    [ "$(tail -n 1 <<<"$out")" = 'wine-gtest: test_engine_video.exe left alive at exit what its tests made: thread 12 "wined3d_cs"; window "Brindlemoor"' ] ||
        fail "what was left alive named as: $(tail -n 1 <<<"$out")"

    # ... also when the program ended with code 0.
    FAKE_CODE=0 FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)\n[  PASSED  ] 1 test.
Left alive at exit, 1:\n  window "Brindlemoor"' run 60
    [ "$code" -ne 0 ] || fail "what was left alive passed with code 0"
    grep -q '^wine-gtest: test_engine_video.exe left alive at exit what its tests made: window "Brindlemoor"' \
        <<<"$(tail -n 1 <<<"$out")" || fail "what was left alive with code 0 named as: $(tail -n 1 <<<"$out")"

    # A program that ended its own work cleanly and then failed in the
    # system's end of it is told apart, and still fails.
    FAKE_CODE=139 FAKE_OUTPUT='[ RUN      ] Quad.One\n[       OK ] Quad.One (1 ms)\n[  PASSED  ] 1 test.
Nothing left alive at exit' run 60
    [ "$code" -eq 139 ] || fail "a crash after a clean end gave $code"
    grep -q '^wine-gtest: test_engine_video.exe ended with code 139 after it had ended cleanly' <<<"$(tail -n 1 <<<"$out")" ||
        fail "a crash after a clean end named as: $(tail -n 1 <<<"$out")"

    # A hang is stopped at the limit and named by the test it hung in.
    FAKE_SLEEP=30 FAKE_OUTPUT='[ RUN      ] Quad.Hangs' run 1
    [ "$code" -eq 124 ] || fail "a hang gave $code"
    [ "$(tail -n 1 <<<"$out")" = "wine-gtest: test_engine_video.exe still ran after 1 s, in Quad.Hangs" ] ||
        fail "a hang named as: $(tail -n 1 <<<"$out")"
    ;;
*)
    echo "wine-stage-test.sh: unknown case '${1:-}'" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "passed"
