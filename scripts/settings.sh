#!/usr/bin/env bash
# Builds and starts the settings program corvellconfig in Cmx2's working folder
# (data/), so that the default save path is the saves folder Cmx2 uses.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh corvellconfig
mkdir -p data
cd data
exec ../build/corvellconfig "$@"
