#!/usr/bin/env bash
# The software rasteriser's fences outlive its threads' last touch. Frames are drawn in parts, each handed over as
# it ends (as the World draws its ground, rakes and scenery), with every rasteriser thread held up as it signals a
# part's fence, as a busy machine holds it up now and then: under Valgrind, no thread of the driver may read or
# write a block that was freed. A fence freed under a signalling thread corrupts the heap, and the program stops in
# a later allocation or faults.
# usage: e2e_rasteriser_fences.sh PATH_TO_CMX2 (the probe and the stall library are built next to the tests)
set -o pipefail
fail() {
    echo "FAIL: $*"
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../e2e_common.sh"
build=$(dirname "$(realpath "$1")")
probe="$build/tests/probe_fences"
stall="$build/tests/libstall_fence_signals.so"
[ -x "$probe" ] || fail "no probe at $probe"
[ -f "$stall" ] || fail "no stall library at $stall"
command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/setup.sh installs it)"
e2e_work_folder

# Two rasteriser threads, whatever the machine: the fence is signalled by whichever thread ends last.
LP_NUM_THREADS=2 LD_PRELOAD="$stall" valgrind --error-limit=no --num-callers=24 --log-file="$work/valgrind.log" \
    "$probe" 60 8 >"$work/probe.out" 2>"$work/probe.err" || {
    tail -20 "$work/probe.err" "$work/valgrind.log"
    fail "the probe did not finish"
}
grep -q "drew 60 frames of 8 parts" "$work/probe.out" || fail "the probe drew nothing: $(cat "$work/probe.out")"
if grep -q "free'd" "$work/valgrind.log"; then
    grep -B12 -A14 "free'd" "$work/valgrind.log" | head -80
    fail "a rasteriser thread touched a freed block"
fi
echo "PASS"
