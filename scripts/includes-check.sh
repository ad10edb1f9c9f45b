#!/usr/bin/env bash
# Checks that every C++ source compiles on its own. The test, optimised,
# Windows and fuzz builds compile their sources in unity batches, where a
# file can build only because a neighbour in its batch brought a header in;
# a player's build, or any build without batches, then breaks. Here each
# source is compiled alone (syntax only, no precompiled header), with clang
# so that the fuzz targets are among them:
#
#   bash scripts/includes-check.sh [jobs [regex]]
#   bash scripts/includes-check.sh --windows [jobs [regex]]
#
# A regex (Python's, searched in each source's path) checks only the files
# it matches. With --windows the sources only the Windows build compiles are
# compiled alone the same way, by the cross-compiler; that needs the Windows
# libraries (scripts/windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
windows=""
if [ "${1:-}" = --windows ]; then
    windows=yes
    shift
fi
jobs="${1:-$(nproc)}"
only="${2:-}"
dir=build/includes
mkdir -p build

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DBM_TESTS=ON -DBM_BENCH=ON -DBM_FUZZ=ON -DBM_PCH=OFF -DCMAKE_UNITY_BUILD=OFF >"$dir.log" 2>&1 || {
    cat "$dir.log"
    exit 1
}

# Runs each compile of $1/compile_commands.json as a syntax-only compile of
# the file alone; prints the errors of every file that fails.
check() {
    python3 - "$1" "$jobs" "$only" "${2:-}" <<'PY'
import json, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

folder, jobs, only, linux = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
entries = [e for e in json.load(open(f"{folder}/compile_commands.json")) if re.search(only, e["file"])]
if linux:
    # Only what the Linux check does not compile already.
    known = {e["file"] for e in json.load(open(f"{linux}/compile_commands.json"))}
    entries = [e for e in entries if e["file"] not in known]
if not entries:
    print("includes-check: no source to check")
    sys.exit(1)

def compile_alone(entry):
    words = shlex.split(entry["command"])
    out = []
    skip = False
    for w in words:
        if skip:
            skip = False
        elif w == "-o":
            skip = True
        elif w != "-c":
            out.append(w)
    run = subprocess.run(out[:-1] + ["-fsyntax-only", out[-1]], cwd=entry["directory"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return entry["file"], run.returncode, run.stdout

failed = 0
with ThreadPoolExecutor(jobs) as pool:
    for name, code, text in pool.map(compile_alone, entries):
        if code != 0:
            failed += 1
            print(f"includes-check: {name} does not compile on its own:\n{text}")
print(f"includes-check: {len(entries)} files compiled alone, {failed} failed")
sys.exit(1 if failed else 0)
PY
}

if [ -z "$windows" ]; then
    check "$dir"
    exit
fi
windir=build/includes-windows
BM_WINDOWS_DEPS="$(pwd)/build/windows-deps" cmake -S . -B "$windir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBM_TESTS=ON -DBM_BENCH=OFF -DBM_PCH=OFF -DCMAKE_UNITY_BUILD=OFF >"$windir.log" 2>&1 || {
    cat "$windir.log"
    exit 1
}
check "$windir" "$dir"
