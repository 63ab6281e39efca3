#!/usr/bin/env bash
# Configures and builds into build/. With no arguments everything is built: the programs, the
# tests and the benchmarks; arguments name the targets to build instead (the run command builds
# only what it runs). CMX2_WERROR=ON makes every compiler warning an error (the test command sets it;
# a user's run is not stopped by a warning of a newer compiler).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMX2_WERROR="${CMX2_WERROR:-OFF}"
if [ $# -gt 0 ]; then
    cmake --build build --target "$@"
else
    cmake --build build
fi
