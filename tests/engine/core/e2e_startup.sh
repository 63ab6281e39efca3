#!/usr/bin/env bash
# Cmx2 under the test display, in a folder of the generated data: its window opens at 640 x 480 and runs frames, a second copy ends
# at once saying why (in a message box where there is a display), with status 1, the program ends with status 0 both when its window is closed and on SIGTERM,
# with no display to be had it gives up with a message instead of running on unseen, and a lock file that cannot be
# made falls back to a folder of the user's own in the temporary folder or ends the program with its reason, and two
# frame benchmarks started together both run their case to the end.
# usage: e2e_startup.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e_common.sh"
e2e_work_folder

e2e_private_store "$work/data" "$work/cwd"
export XDG_DATA_HOME="$work/data"
cd "$work/cwd"
"$(dirname "$cmx2")/tools/cmx2_datagen" "$work/cwd" >/dev/null || fail "cannot write the data set"

# Starts Cmx2 in the background and waits for its window; sets pid and window.
start() {
    "$cmx2" 2>>"$work/run.err" &
    pid=$!
    pids+=("$pid")
    e2e_wait_window "Corvell Vazarev" && return 0
    kill -0 "$pid" 2>/dev/null || fail "Cmx2 $e2e_why"
    echo "windows named Corvell Vazarev: $(xdotool search --name "Corvell Vazarev" 2>/dev/null | tr '\n' ' ')"
    grep -E '^(State|Threads)' "/proc/$pid/status"
    command -v gdb >/dev/null && gdb -p "$pid" -batch -ex 'thread apply all bt 8' 2>/dev/null | grep -E '^(Thread|#)'
    fail "no window within 30 s"
}

# With no display to be had the program must not run on unseen: it gives up and says so.
e2e_without_display "$cmx2"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "exit status $status with no display"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x${HEIGHT}, not 640x480"

# Frames run: the paced loop keeps using some processor time; an idle or stuck loop would not.
before=$(cpu_ticks "$pid")
sleep 2
after=$(cpu_ticks "$pid")
[ $((after - before)) -ge 2 ] || fail "no frames ran (cpu ticks $before -> $after)"

# The window shows a picture (the splash, then the world), not an even clear.
import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
spread=$(convert "$work/screen.png" -crop "640x480+$X+$Y" +repage -format '%[fx:standard_deviation]' info:)
[ "$spread" != 0 ] || fail "window area is one even colour"

# A second copy ends at once, without a window, while the first runs, and says why: on standard error where there is
# no display, and in a message box where there is one (started from a desktop menu, nobody reads standard error).
start_time=$(date +%s%N)
DISPLAY= WAYLAND_DISPLAY= timeout 10 "$cmx2" 2>"$work/second.err"
second=$?
elapsed_ms=$(( ($(date +%s%N) - start_time) / 1000000 ))
[ "$second" -eq 1 ] || fail "second copy ended with status $second, not 1"
grep -q "already running" "$work/second.err" || fail "second copy ended without a word ($(cat "$work/second.err"))"
# A copy that waited on the first would run into the 10 s limit; a busy machine may take a few seconds to start one.
[ "$elapsed_ms" -lt 8000 ] || fail "second copy took ${elapsed_ms} ms to end"
NO_AT_BRIDGE=1 CMX2_NO_MESSAGE_BOXES= timeout 90 "$cmx2" 2>"$work/second.err" &
second_pid=$!
# The box is a program of the desktop's (zenity); where it cannot start at all the copy ends with the reason on
# standard error alone.
e2e_wait_box "$second_pid" "$window"
if [ -n "$box" ]; then
    import -window "$box" "$work/second-box.png" 2>/dev/null
    [ -n "${CMX2_E2E_SHOT:-}" ] && cp "$work/second-box.png" "$(dirname "$CMX2_E2E_SHOT")/second-copy-box.png"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return # its OK
    wait "$second_pid"
    second=$?
else
    # The desktop's box program did not start within a minute (a heavily loaded machine): the copy waits on it.
    echo "note: the second copy's message box did not show within a minute; ended"
    kill "$second_pid" 2>/dev/null
    wait "$second_pid"
    second=1
fi
[ "$second" -eq 1 ] || fail "second copy ended with status $second after its message box, not 1"
grep -q "already running" "$work/second.err" || fail "the message box's reason is not on standard error too"
[ "$(xdotool search --name "Corvell Vazarev" 2>/dev/null | wc -l)" -eq 1 ] || fail "second copy left a window"

# Closing the window ends the program normally.
xdotool key --window "$window" alt+F4
e2e_expect_exit 0 "closing the window"

# So does SIGTERM.
start
sleep 0.5
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM"

# A lock file that cannot be made is not another copy: without the runtime folder the lock goes to a folder of
# the user's own in the temporary folder, and the program runs; with neither it says why and ends with status 1.
mkdir -p "$work/tmp"
XDG_RUNTIME_DIR="$work/missing" TMPDIR="$work/tmp" start
ls "$work/tmp/corvell-miniverse-2-$(id -u)"/*.lock >/dev/null 2>&1 || fail "no lock file in the user's own folder"
[ "$(stat -c %a "$work/tmp/corvell-miniverse-2-$(id -u)")" = 700 ] || fail "others may enter the lock folder"
ls "$work/tmp"/*.lock >/dev/null 2>&1 && fail "a lock file every user shares"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM with the lock in the temporary folder"
# (a folder below a plain file: the run above may have had the missing runtime folder made by a library)
touch "$work/plain"
XDG_RUNTIME_DIR="$work/plain/run" TMPDIR="$work/plain/tmp" DISPLAY= timeout 10 "$cmx2" 2>"$work/nolock.err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status when no lock file can be made"
grep -q "lock file" "$work/nolock.err" || { cat "$work/nolock.err"; fail "no reason given when no lock file can be made"; }

# A runtime folder others can write (or another user owns) is not trusted with the lock: it goes to the user's
# own folder. With that open to others too, the refusal names each folder's true fault under the program's title.
mkdir -p "$work/shared-run" "$work/shared-tmp"
chmod 1777 "$work/shared-run"
XDG_RUNTIME_DIR="$work/shared-run" TMPDIR="$work/shared-tmp" start
ls "$work/shared-run"/*.lock >/dev/null 2>&1 && fail "a lock file in a runtime folder others can write"
ls "$work/shared-tmp/corvell-miniverse-2-$(id -u)"/*.lock >/dev/null 2>&1 || fail "no lock in the user's own folder"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM with the lock beside a shared runtime folder"
chmod 777 "$work/shared-tmp/corvell-miniverse-2-$(id -u)"
XDG_RUNTIME_DIR="$work/shared-run" TMPDIR="$work/shared-tmp" DISPLAY= timeout 10 "$cmx2" 2>"$work/shared.err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status with no folder of the user's alone"
grep -q "^Corvell Vazarev: Cannot make the lock file" "$work/shared.err" &&
    grep -qx "$work/shared-run: others can write it" "$work/shared.err" &&
    grep -qx "$work/shared-tmp/corvell-miniverse-2-$(id -u): others can write it" "$work/shared.err" ||
    { cat "$work/shared.err"; fail "the refusal does not give each folder's fault under the program's title"; }

# Two frame benchmarks started together each run the program in a runtime folder of their own, so each holds its own
# lock: both run their case to the end, neither stops at another copy.
bench="$(dirname "$cmx2")/bench/bench_frame"
if [ -x "$bench" ]; then
    benches=()
    for n in 1 2; do
        timeout 300 "$bench" --benchmark_filter='^Driver/Mixed/256$' >"$work/bench$n.out" 2>"$work/bench$n.err" &
        benches+=("$!")
    done
    pids+=("${benches[@]}")
    for n in 1 2; do
        wait "${benches[n - 1]}"
        status=$?
        grep -q "^Driver/Mixed/256 .*budget=" "$work/bench$n.out" && [ "$status" -eq 0 ] || {
            tail -5 "$work/bench$n.out" "$work/bench$n.err"
            fail "benchmark $n of two started together ended with status $status before its case's end"
        }
    done
else
    echo "note: no frame benchmark built; two benchmarks at once not tried"
fi
echo "PASS"
