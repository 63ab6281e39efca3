#!/usr/bin/env bash
# The keyboard by key position under the test display: a probe window prints the engine codes
# pressed each frame; xdotool types letters, arrows, keypad Enter and right Ctrl (each press and
# release sent at once), and every code must appear exactly once.
# usage: e2e_input.sh PATH_TO_CMX2 (the probe is built next to the tests)
set -uo pipefail
probe="$(dirname "$(realpath "$1")")/tests/probe_input"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$work/out"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e_common.sh"
e2e_work_folder

"$probe" 20 >"$work/out" 2>"$work/err" &
pid=$!
e2e_wait_window '^InputProbe$' || fail "the probe $e2e_why"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1
xdotool key --delay 150 a q z Up Down Left Right KP_Enter Control_R
sleep 1
kill -TERM "$pid" 2>/dev/null
e2e_wait_exit "SIGTERM"

declare -A want=([0x1e]=a [0x10]=q [0x2c]=z [0xc8]=Up [0xd0]=Down [0xcb]=Left [0xcd]=Right [0x9c]=KP_Enter
                 [0x9d]=Control_R)
for code in "${!want[@]}"; do
    n=$(grep -c "^pressed $code\$" "$work/out")
    [ "$n" -eq 1 ] || fail "${want[$code]} ($code) pressed $n times"
done
# xdotool holds the Control modifier's first key (left Ctrl) while it types right Ctrl.
others=$(grep '^pressed' "$work/out" | grep -v -E "pressed (0x1e|0x10|0x2c|0xc8|0xd0|0xcb|0xcd|0x9c|0x9d|0x1d)$")
[ -z "$others" ] || fail "unexpected codes: $others"
echo "PASS"
