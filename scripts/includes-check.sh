#!/usr/bin/env bash
# Checks that every C++ source and header compiles on its own. The test,
# optimised and Windows builds compile their sources in unity batches,
# where a file can build only because a neighbour in its batch brought a
# header in; a player's build, or any build without batches, then breaks;
# and a header that needs its includer to bring something in first breaks
# the next file that includes it first. Here each source is compiled alone
# (syntax only, its warnings errors as in the builds: a warning a batch
# hides, such as a constant used nowhere in the file, fails it too), with
# clang so that the fuzz targets are among them; then
# each of the repository's headers those sources include is compiled alone,
# as the only line of a file, with the flags of a source that includes it
# (also a header its own source includes first: compiled as the source's
# first line it still sees what the rest of the source declares by the time
# a template is instantiated; a header that takes names its includer
# brought in first says so on a line "// includes-check: after <header>").
#
# Most of such a compile is spent in headers that are not the file's own:
# GoogleTest's and GoogleMock's (about two seconds of a test file), the
# standard library's (<memory> alone takes a second and a half in C++20). A
# file that includes the framework with nothing but other includes before
# it, or that reads one of a few sets of standard headers, gets them
# precompiled (once for each set of flags) when no code stands above its
# includes: what it then sees first it would see further down anyway, and a
# header it includes that uses one of their names without including it is
# compiled alone here too, with only what that header itself includes.
#
#   bash scripts/includes-check.sh [jobs [regex]]
#   bash scripts/includes-check.sh --windows [jobs [regex]]
#
# A regex (Python's, searched in each file's path) checks only the files it
# matches. With --windows the sources only the Windows build compiles, and
# the headers they include, are compiled alone the same way, by the
# cross-compiler (of the headers the Linux check compiled alone as they and
# the repository's headers they include are now, only those that read the
# _WIN32 macro or a library's headers); that needs the Windows libraries
# (scripts/windows-deps.sh).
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
    -DBM_TESTS=ON -DBM_BENCH=ON -DBM_FUZZ=ON -DBM_SANITIZE=ON -DBM_PCH=OFF -DCMAKE_UNITY_BUILD=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$dir.log" 2>&1 || {
    cat "$dir.log"
    exit 1
}

# Runs each compile of $1/compile_commands.json as a syntax-only compile of
# the file alone, then each repository header it includes alone; prints the
# errors of every file that fails.
check() {
    python3 - "$1" "$jobs" "$only" "${2:-}" "$(pwd)" <<'PY'
import hashlib, json, os, re, shlex, subprocess, sys, tempfile, threading
from concurrent.futures import ThreadPoolExecutor

folder, jobs, only, linux, root = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
build = os.path.join(root, "build") + os.sep
# A header the regex names is found through the sources beside it.
header_folders = set()
for base, folders, files in os.walk(root):
    folders[:] = [f for f in folders if not f.startswith(".") and os.path.join(base, f) + os.sep != build]
    if any(f.endswith(".h") and re.search(only, os.path.join(base, f)) for f in files):
        header_folders.add(base)
entries = [e for e in json.load(open(f"{folder}/compile_commands.json"))
           if re.search(only, e["file"]) or os.path.dirname(e["file"]) in header_folders]
if linux:
    # Only what the Linux check does not compile already.
    known = {e["file"] for e in json.load(open(f"{linux}/compile_commands.json"))}
    entries = [e for e in entries if e["file"] not in known]
if not entries:
    print("includes-check: no source to check")
    sys.exit(1)
deps = tempfile.mkdtemp(prefix="includes-check-")

def words_of(entry):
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
    return out[:-1]

# The test framework's header a file includes with only other includes
# (comments, blank lines, "#pragma once") before it, or None.
framework_include = re.compile(r'\s*#\s*include\s*<(gtest/gtest\.h|gmock/gmock\.h)>')
before_framework = re.compile(r'\s*($|//|#\s*include\b|#\s*pragma\s+once\b)')

def framework_of(path):
    for line in open(path, errors="replace"):
        found = framework_include.match(line)
        if found:
            return found.group(1)
        if not before_framework.match(line):
            return None
    return None

# The standard headers a file includes, itself or through the repository's
# headers it includes, outside any #if: read from the files' #include lines
# (with the compiler's own list, the preprocessor's run over every file
# would cost a fifth of the check), so a few it reads may be missing, never
# one it does not read.
include_line = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
condition_start = re.compile(r'\s*#\s*if(n?def)?\b')
condition_end = re.compile(r'\s*#\s*endif\b')
standard_names = {}
standard_lock = threading.Lock()

# The repository's header `name` that `path` includes in quotes (beside it,
# or from the repository's root), or None.
def repository_header(path, name):
    for folder in (os.path.dirname(path), root):
        included = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(included):
            return included
    return None

def standard_headers(path, within=()):
    with standard_lock:
        if path in standard_names:
            return standard_names[path]
    names, depth = set(), 0
    for line in open(path, errors="replace"):
        if condition_start.match(line):
            depth += 1
            continue
        if condition_end.match(line):
            depth = max(0, depth - 1)
            continue
        found = include_line.match(line)
        if not found or depth:
            continue
        kind, name = found.groups()
        if kind == "<" and re.fullmatch(r'[a-z_0-9]+', name):
            names.add(name)
        elif kind == '"':
            included = repository_header(path, name)
            if included and included not in within:
                names |= standard_headers(included, within + (path,))
    with standard_lock:
        standard_names[path] = names
    return names

# Whether every line of the file before its last #include is a comment, a
# blank or a preprocessor line: then nothing in it can use a name before the
# include that declares it.
def includes_first(path):
    lines = open(path, errors="replace").read().split("\n")
    last = max((i for i, line in enumerate(lines) if include_line.match(line)), default=0)
    comment = False
    for line in lines[:last]:
        line = line.strip()
        if comment:
            if "*/" not in line:
                continue
            comment = False
            line = line.split("*/", 1)[1].strip()
        line = re.sub(r'/\*.*?\*/', "", line).strip()
        if line.startswith("/*"):
            comment = True
            continue
        if line and not line.startswith("//") and not line.startswith("#"):
            return False
    return True

# Most of a compile alone is the standard library's headers (<memory> alone
# takes a second and a half in C++20). A file that reads all of the headers
# of one of these sets gets the largest of them precompiled, made once for
# each set of flags.
standard_sets = [
    {"memory"},
    {"memory", "cstdint", "cstddef", "cstring", "type_traits", "utility", "functional", "algorithm", "new",
     "string_view"},
]
standard_sets.append(standard_sets[1] | {"iterator", "concepts", "array", "cmath", "numbers"})
standard_sets.append(standard_sets[-1] | {"vector", "string"})
standard_sets.append(standard_sets[-1] | {"mutex", "filesystem", "atomic", "cstdio"})

# The options that give a file compiled with `entry`'s flags its framework
# header and the largest of the standard sets it reads precompiled: none for
# a file that gets neither, for a compiler other than clang (the
# cross-compiler), for a file with code above an include, or when the
# header could not be precompiled.
#
# Compiled first, a header changes only where its names become visible to
# the file, never whether they do: a use of one above the include that
# brings it in, the one fault this could hide, needs code above an include,
# in the file itself (which then gets none) or in a repository header it
# includes (compiled alone here as well, with its own).
pchs = {}
pch_lock = threading.Lock()

def pch_for(entry, path):
    words = words_of(entry)
    if "clang" not in os.path.basename(words[0]) or not includes_first(path):
        return []
    framework = framework_of(path)
    read = standard_headers(path)
    standard = max((s for s in standard_sets if s <= read), key=len, default=set())
    if not framework and not standard:
        return []
    key = (entry["directory"], framework, tuple(words), tuple(sorted(standard)))
    with pch_lock:
        if key not in pchs:
            pchs[key] = (threading.Lock(), [])
        lock, made = pchs[key]
    with lock:
        if not made:
            number = len(pchs)
            header = os.path.join(deps, f"precompiled-{number}.h")
            with open(header, "w") as out:
                if framework:
                    out.write(f"#include <{framework}>\n")
                for name in sorted(standard):
                    out.write(f"#include <{name}>\n")
            pch = header + ".pch"
            run = subprocess.run(words + ["-x", "c++-header", header, "-o", pch], cwd=entry["directory"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            made.append(["-include-pch", pch] if run.returncode == 0 else [])
        return made[0]

def compile_alone(numbered):
    number, entry = numbered
    made = os.path.join(deps, f"{number}.d")
    run = subprocess.run(words_of(entry) + pch_for(entry, entry["file"]) +
                         ["-fsyntax-only", "-MMD", "-MF", made, entry["file"]],
                         cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    headers = []
    if os.path.exists(made):
        text = open(made).read().replace("\\\n", " ")
        for path in text.split(":", 1)[-1].split():
            path = os.path.normpath(os.path.join(entry["directory"], path))
            if path.endswith(".h") and path.startswith(root + os.sep) and not path.startswith(build):
                headers.append(path)
    return entry, run.returncode, run.stdout, headers

def header_alone(item):
    header, entry = item
    # A header written for what its includer brings in first (the Direct3D
    # version a shared driver header takes) names it on a line of its own:
    #   // includes-check: after "engine/video/D3D8Headers.h"
    # and is compiled after that alone.
    before = re.findall(r'^// includes-check: after ([<"][^>"]+[>"])[ \t]*$', open(header, errors="replace").read(), re.M)
    lines = "".join(f"#include {b}\n" for b in before) + f'#include "{header}"\n'
    run = subprocess.run(words_of(entry) + (pch_for(entry, header) if not before else []) +
                         ["-fsyntax-only", "-x", "c++", "-"], cwd=entry["directory"],
                         input=lines, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return header, run.returncode, run.stdout

# The repository's headers `path` includes, itself or through others (in
# any #if as well).
closures = {}

def repo_closure(path, within=()):
    with standard_lock:
        if path in closures:
            return closures[path]
    found = set()
    for line in open(path, errors="replace"):
        included = include_line.match(line)
        header = repository_header(path, included.group(2)) if included and included.group(1) == '"' else None
        if header and header not in within:
            found |= {header} | repo_closure(header, within + (path,))
    with standard_lock:
        closures[path] = found
    return found

# Each header's own digest and whether it may read otherwise on Windows (it
# names the Windows system's macro or includes a header other than the
# standard library's: a library's headers are the cross-built ones there),
# read once however many headers include it.
header_facts = {}

def facts_of(header):
    with standard_lock:
        if header in header_facts:
            return header_facts[header]
    data = open(header, "rb").read()
    differs = False
    for line in data.decode(errors="replace").split("\n"):
        included = include_line.match(line)
        if "_WIN32" in line or (included and included.group(1) == "<" and
                                not re.fullmatch(r'[a-z_0-9]+', included.group(2))):
            differs = True
            break
    facts = (hashlib.sha256(header.encode() + b"\0" + data).digest(), differs)
    with standard_lock:
        header_facts[header] = facts
    return facts

# What a header compiled alone reads of the repository: its digest covers the
# header and every repository header it includes.
def digest_of(path):
    digest = hashlib.sha256()
    for header in sorted({path} | repo_closure(path)):
        digest.update(facts_of(header)[0])
    return digest.hexdigest()

# Whether a header reads the same on Windows as on Linux as far as this check
# can tell: neither it nor a repository header it includes may read otherwise.
def same_on_windows(path):
    return not any(facts_of(header)[1] for header in {path} | repo_closure(path))

failed = 0
# Each header with the compile of the first source that includes it.
includer = {}
with ThreadPoolExecutor(jobs) as pool:
    for entry, code, text, headers in pool.map(compile_alone, enumerate(entries)):
        if code != 0 and re.search(only, entry["file"]):
            failed += 1
            print(f"includes-check: {entry['file']} does not compile on its own:\n{text}")
        for header in headers:
            includer.setdefault(header, entry)
    checked = sorted((h, e) for h, e in includer.items() if re.search(only, h))
    if linux:
        # A header the Linux check compiled alone, as it and the repository's
        # headers it includes are now, is compiled again here only when it
        # may read otherwise on Windows (same_on_windows): as for the
        # sources, what differs is what the system's macro and headers bring.
        done = {}
        if os.path.exists(os.path.join(linux, "headers-alone")):
            for line in open(os.path.join(linux, "headers-alone")):
                digest, _, header = line.rstrip("\n").partition(" ")
                done[header] = digest
        checked = [(h, e) for h, e in checked if done.get(h) != digest_of(h) or not same_on_windows(h)]
    alone = []
    for header, code, text in pool.map(header_alone, checked):
        if code != 0:
            failed += 1
            print(f"includes-check: {header} does not compile on its own:\n{text}")
        else:
            alone.append(header)
    if not linux:
        with open(os.path.join(folder, "headers-alone"), "w") as out:
            for header in alone:
                out.write(f"{digest_of(header)} {header}\n")
sources = sum(1 for e in entries if re.search(only, e["file"]))
print(f"includes-check: {sources} sources and {len(checked)} headers compiled alone, {failed} failed")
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
    -DBM_TESTS=ON -DBM_BENCH=OFF -DBM_PCH=OFF -DCMAKE_UNITY_BUILD=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    >"$windir.log" 2>&1 || {
    cat "$windir.log"
    exit 1
}
check "$windir" "$dir"
