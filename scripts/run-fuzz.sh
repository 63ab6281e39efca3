#!/usr/bin/env bash
# Short fuzz run for CI: write the seed corpus, add every input that ever made the target fail,
# then fuzz for this target's share of the fuzz budget.
# usage: run-fuzz.sh FUZZER CORPUS_DIR [SEED_WRITER] [REGRESSIONS_DIR] [TARGET_COUNT]
#   CMX2_FUZZ_BUDGET   seconds of fuzzing for all targets together (default 240), shared evenly
#                      by the TARGET_COUNT targets, at least 5 seconds each
#   CMX2_FUZZ_SECONDS  seconds for this target alone, in place of its share (local runs)
set -euo pipefail
fuzzer=$1 corpus=$2 seeds=${3:-} regressions=${4:-} targets=${5:-1}
mkdir -p "$corpus"
if [ -n "$seeds" ]; then "$seeds" "$corpus"; fi
# Replayed first: libFuzzer runs every corpus input before it mutates any.
if [ -n "$regressions" ] && [ -d "$regressions" ]; then
    find "$regressions" -maxdepth 1 -type f -exec cp -f {} "$corpus"/ \;
fi
budget=${CMX2_FUZZ_BUDGET:-240}
if ! [[ $budget =~ ^[0-9]+$ ]] || ! [[ $targets =~ ^[1-9][0-9]*$ ]]; then
    echo "run-fuzz.sh: CMX2_FUZZ_BUDGET ($budget) and the target count ($targets) must be whole numbers" >&2
    exit 2
fi
seconds=$((budget / targets))
[ "$seconds" -ge 5 ] || seconds=5
seconds=${CMX2_FUZZ_SECONDS:-$seconds}
echo "fuzzing $(basename "$fuzzer") for $seconds s ($budget s shared by $targets targets)"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
