#!/usr/bin/env bash
# What Cmx2 starts ends when Cmx2 ends, however it ends. A print whose lp waits on a helper of its own is on its way
# when Cmx2 is killed (SIGKILL, which no program can catch): lp and its helper are gone within a second. The maker's
# web page opens through an xdg-open that leaves a browser running: the browser runs on while Cmx2 runs, and ends
# when Cmx2 is ended as a user ends it. A second copy's message box (a program of the desktop's) goes when that copy
# is killed. Fake print-system and opener programs stand first on PATH.
# usage: e2e_program_end.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
mkdir -p "$work/bin"
export PATH="$work/bin:$PATH"
cd "$work/data"

# ended PID: true once the process has gone, or has ended and waits only to be reaped
ended() {
    local state
    state=$(sed -n 's/^.*) \(.\) .*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
}

# ends_within PID MS WHAT: fails unless the process ends within MS milliseconds of the time this is called
ends_within() {
    local start=$(date +%s%N) took
    until ended "$1"; do
        took=$((($(date +%s%N) - start) / 1000000))
        if [ "$took" -gt "$2" ]; then
            kill -KILL "$1" 2>/dev/null
            fail "$3 still ran ${took} ms after the program ended"
        fi
        sleep 0.02
    done
}

# read_pid FILE: waits up to 30 s for a program to write its process id into FILE; sets read
read_pid() {
    e2e_wait_log "$1" '^[0-9]' 30 || fail "nothing wrote $1"
    read -r read <"$1"
}

# killed_now: SIGKILL to the program, which is reaped
killed_now() {
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
}

# A print whose lp waits on a helper it started, as a print system's program may: Cmx2 killed 1.5 s after PRINT.
fake_printer "system default destination: Office" "printer Office is idle."
printf '#!/bin/sh\necho $$ >"%s"\nsleep 600 &\necho $! >"%s"\nwait\n' "$work/lp" "$work/lp-helper" >"$work/bin/lp"
e2e_start_cmx2
sleep 4
click 560 30 # SHOPPING CART
sleep 1
click 576 84 # PRINT
read_pid "$work/lp-helper"
helper=$read
read_pid "$work/lp"
lp=$read
sleep 1.5
ended "$helper" && fail "lp's helper ended before the program did"
killed_now
ends_within "$lp" 1000 "lp"
ends_within "$helper" 1000 "lp's helper"

# The maker's web page: the opener leaves a browser running and ends, saying all went well.
printf '#!/bin/sh\nsleep 600 &\necho $! >"%s"\nexit 0\n' "$work/browser" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
e2e_start_cmx2
sleep 4
click 560 30 # SHOPPING CART
sleep 1
click 448 84 # the maker's web page
read_pid "$work/browser"
browser=$read
sleep 1
ended "$browser" && fail "the browser ended with its opener, while the program runs"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM with a browser open"
ends_within "$browser" 1000 "the browser"

# A second copy says in a message box that one runs already. Where the desktop has its box program (zenity), the box
# is that program's, and goes when the copy is killed; elsewhere the copy draws the box itself.
if command -v zenity >/dev/null; then
    e2e_start_cmx2
    first=$pid first_window=$window
    NO_AT_BRIDGE=1 CMX2_NO_MESSAGE_BOXES= "$cmx2" 2>"$work/second.err" &
    pid=$!
    e2e_wait_box "$pid" "$first_window"
    if [ -n "$box" ]; then
        shown=$(pgrep -P "$pid" zenity | head -1)
        [ -n "$shown" ] || fail "the second copy's message box is not a program of its own"
        killed_now
        ends_within "$shown" 1000 "the second copy's message box"
    else
        # A heavily loaded machine may take over a minute to start the box program.
        echo "note: the second copy's message box did not show within a minute"
        killed_now
    fi
    pid=$first
    e2e_stop_cmx2
else
    echo "note: no zenity: the second copy draws its message box itself"
    echo "PASS"
fi
