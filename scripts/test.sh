#!/usr/bin/env bash
# Builds and runs every test: the normal build's unit and GL tests under Xvfb, then its end-to-end scripts (each
# with an X server of its own, side by side), and beside them the sanitiser pass (scripts/test-sanitised.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The end-to-end scripts spend most of their time waiting on the program: two at once even on two cores, half
# as many as cores on a larger machine.
e2e_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))

# Warnings are errors here, so that a new one is mended before it lands.
CMX2_WERROR=ON bash scripts/build.sh

# The sanitiser pass builds and tests at the lowest priority while the normal build's tests run: the end-to-end
# scripts mostly wait on the program under Xvfb, and the pass takes the processor time they leave while they
# keep the processor whenever they want it. It runs in a process group of its own, so that it can be stopped
# whole when the normal tests fail.
sanitised_log=build/sanitised.log
set -m
nice -n 19 bash scripts/test-sanitised.sh > "$sanitised_log" 2>&1 &
sanitised=$!
set +m
trap 'kill -- "-$sanitised" 2> /dev/null || true' EXIT
stop_sanitised() {
    kill -- "-$sanitised" 2> /dev/null || true
    echo "The normal build's tests failed; the sanitiser pass was stopped."
    exit 1
}

(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$jobs" --timeout 600 -LE e2e) ||
    stop_sanitised
(cd build && ctest --output-on-failure -j"$e2e_jobs" --timeout 600 -L e2e) || stop_sanitised

status=0
wait "$sanitised" || status=$?
echo "---- the sanitiser pass ----"
cat "$sanitised_log"
[ "$status" = 0 ] || { echo "The sanitiser pass failed."; exit 1; }
