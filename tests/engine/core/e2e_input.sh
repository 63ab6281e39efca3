#!/usr/bin/env bash
# The keyboard by key position under the test display: a probe window prints the engine codes
# pressed each frame; xdotool types letters, arrows, keypad Enter and right Ctrl (each press and
# release sent at once), and every code must appear exactly once.
# usage: e2e_input.sh PATH_TO_CMX2 (the probe is built next to the tests)
set -uo pipefail
probe="$(dirname "$(realpath "$1")")/tests/probe_input"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$work/out"; exit 1; }

"$probe" 20 >"$work/out" 2>"$work/err" &
pid=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --name '^InputProbe$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the probe ended before its window opened"
    sleep 0.1
done
[ -n "$window" ] || fail "no probe window"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1
xdotool key --delay 150 a q z Up Down Left Right KP_Enter Control_R
sleep 1
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""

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
