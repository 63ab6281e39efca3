#!/usr/bin/env bash
# Builds the program, writes the default data set into data/ and starts Cmx2 there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p data
if [ -x build/tools/cmx2_datagen ]; then build/tools/cmx2_datagen data; fi
cd data
exec ../build/Cmx2 "$@"
