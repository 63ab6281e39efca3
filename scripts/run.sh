#!/usr/bin/env bash
# Builds the programs, writes the default data set into data/ and starts Cmx2 there. Only the
# programs and the generator are built (the test command builds the tests and benchmarks). The
# generator writes only what changed and never replaces a layout the user saved.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh Cmx2 corvellconfig cmx2_datagen
mkdir -p data
build/tools/cmx2_datagen data
cd data
exec ../build/Cmx2 "$@"
