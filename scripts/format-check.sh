#!/usr/bin/env bash
# Fails when a C++ source or header of the repository differs from what
# clang-format makes of it with the root .clang-format, and names each such
# file. With --fix it formats them in place instead.
#
#   bash scripts/format-check.sh         check (what CI runs)
#   bash scripts/format-check.sh --fix   format the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
    echo "format-check.sh: $format not found (bash scripts/install-deps.sh installs it)" >&2
    exit 1
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 4 "$format" -i
    exit 0
fi

# One clang-format per batch; a batch that differs names its files one by one.
differing=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 4 "$format" --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u) || {
    echo "format-check.sh: $format failed" >&2
    exit 1
}
if [ -n "$differing" ]; then
    echo "format-check.sh: these files differ from .clang-format (bash scripts/format-check.sh --fix):" >&2
    echo "$differing" >&2
    exit 1
fi
echo "format-check.sh: ${#files[@]} files match .clang-format"
