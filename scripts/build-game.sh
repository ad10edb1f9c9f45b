#!/usr/bin/env bash
# Installs what building and playing need and makes the game's optimised
# build, build/release/brindlemoor: the build scripts/run.sh starts, and the
# one CI makes to check that a player's build works from a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh play
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target brindlemoor
