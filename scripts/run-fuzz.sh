#!/usr/bin/env bash
# Short fuzz run for CI: write the seed corpus, then fuzz for a bounded time.
# usage: run-fuzz.sh FUZZER CORPUS_DIR [SEED_WRITER]
set -euo pipefail
fuzzer=$1 corpus=$2 seeds=${3:-}
mkdir -p "$corpus"
if [ -n "$seeds" ]; then "$seeds" "$corpus"; fi
# Inputs that once failed are replayed with the corpus.
regressions="$(dirname "$0")/../tests/fuzz/regressions/$(basename "$fuzzer" | sed 's/^fuzz_//')"
if [ -d "$regressions" ]; then cp "$regressions"/* "$corpus"/; fi
exec "$fuzzer" -max_total_time="${CMX2_FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "$corpus"
