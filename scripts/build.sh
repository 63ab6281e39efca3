#!/usr/bin/env bash
# Configures and builds the programs, tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths relative to the work tree, so a fresh clone in another folder reuses the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
