#!/usr/bin/env bash
# The sanitiser pass: a clang build with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, whose unit
# and GL test programs run again (each program whole, in one process: a sanitised process's start and its leak
# check at the end cost more than most cases take), and a short fuzz run of every file reader. The fuzz runs
# replay every input kept in tests/fuzz/regressions/ and share one budget: CMX2_FUZZ_BUDGET seconds (default 240)
# for all targets together, at least 5 s each, so adding a reader does not lengthen CI by a fixed run of its own.
# The build's own output goes to build-asan/build.log, and its last lines to standard output when it fails. With
# CMX2_SANITISED_GESTURES=1 the gesture table's train rows run against the sanitised program as well (below).
# test.sh runs this beside the normal build's end-to-end scripts, at the lowest priority.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Optimised a little (-O1, the level the sanitisers' own guides advise): unoptimised, the picture tests' loops
# over every pixel ran twenty times slower than in the normal build, and the sanitisers' checks are the same.
# Line tables are all the debug information a sanitiser's report reads.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
    -DCMX2_TESTS_PER_PROGRAM=ON -DCMX2_SANITIZE=ON -DCMX2_FUZZ=ON -DCMX2_BENCH=OFF > /dev/null
if ! cmake --build build-asan > build-asan/build.log 2>&1; then
    tail -n 80 build-asan/build.log
    echo "The sanitiser build failed."
    exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export CMX2_FUZZ_BUDGET=${CMX2_FUZZ_BUDGET:-240}
# A whole program beside the end-to-end scripts at the lowest priority may take many times its own length.
timeout=1800
# LeakSanitizer's tracer crashes while it stops the GL driver's threads at a program's end, after every check
# has passed ("Tracer caught signal 11"), in some GL programs more often than not; so the GL tests run under
# the address and behaviour checks without the leak check. Every program runs once: a failure or a crash fails
# the pass, since a finding that does not come again on a second run is a fault all the same.
cd build-asan
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" --timeout "$timeout" -L unit -LE tree
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure -j"$jobs" --timeout "$timeout" -L gl
# CMX2_SANITISED_GESTURES=1: the gesture table's train rows at both window sizes against the sanitised program too,
# whose picks, splits and deletes meet trains that the engine's helper threads place. They take about three minutes
# of processor time, which a two-core CI run, bound by processor time, has not to spare: asked for, not by default.
# A sanitiser's finding ends the program by a signal (abort_on_error), which fails the table with its report; the
# leak check is off for the GL driver's threads, as above. The sanitised program at the lowest priority beside the
# end-to-end scripts answers an event in several of its slower frames: the table's hand waits 0.4 s after each.
if [ "${CMX2_SANITISED_GESTURES:-0}" = 1 ]; then
    GESTURE_ROWS="train_first train_second train_miss train_onto decouple delete_train" GESTURE_SIZES= \
        GESTURE_TICK="${GESTURE_TICK:-0.4}" \
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
        bash ../tests/railway/world/e2e_gestures.sh Cmx2
fi
ctest --output-on-failure -j"$jobs" --timeout 600 -L fuzz
