#!/usr/bin/env bash
# Builds and runs every test: the normal build (unit, GL and e2e tests under
# Xvfb), then a clang build with AddressSanitizer and UndefinedBehaviorSanitizer
# that runs the unit and GL tests again and gives every file reader a short fuzz run.
# The fuzz runs replay every input kept in tests/fuzz/regressions/ and share one budget:
# CMX2_FUZZ_BUDGET seconds (default 240) for all targets together, at least 5 s each, so
# adding a reader does not lengthen CI by a fixed run of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Warnings are errors here, so that a new one is mended before it lands.
CMX2_WERROR=ON bash scripts/build.sh

# The sanitiser build is made at the lowest priority while the normal build's tests run: the end-to-end scripts
# spend most of their time waiting on the program under Xvfb, and the build takes the processor time they leave
# (on a two-core machine that hides most of it) while they keep the processor whenever they want it.
# It is optimised a little (-O1, the level the sanitisers' own guides advise): unoptimised, the picture tests'
# loops over every pixel ran twenty times slower than in the normal build, and the sanitiser's checks are the same.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMX2_SANITIZE=ON -DCMX2_FUZZ=ON -DCMX2_BENCH=OFF
nice -n 19 cmake --build build-asan > build-asan/build.log 2>&1 &
asan_build=$!
if ! (cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" --timeout 600); then
  kill "$asan_build" 2> /dev/null || true
  exit 1
fi
if ! wait "$asan_build"; then
  tail -n 80 build-asan/build.log
  echo "The sanitiser build failed."
  exit 1
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export CMX2_FUZZ_BUDGET=${CMX2_FUZZ_BUDGET:-240}
# LeakSanitizer's tracer crashes while it stops the GL driver's threads at a program's end, after every check
# has passed ("Tracer caught signal 11"), in some GL programs more often than not; so the GL tests run under
# the address and behaviour checks without the leak check, and a unit test that fails is run once more. A fuzz
# run is not: what it found may not come again.
(cd build-asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" \
   --timeout 600 --repeat until-pass:2 -L unit)
(cd build-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
   ctest --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:2 -L gl)
(cd build-asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" \
   --timeout 600 -L fuzz)
