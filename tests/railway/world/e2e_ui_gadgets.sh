#!/usr/bin/env bash
# Every kind of screen control under the test display, through the engine's frame loop and the HUD: a
# probe window over the generated frontend bank is hovered until its tooltip shows, clicked, held, typed
# into ("Ab1", Backspace, Return), its option group opened and an option chosen, a toggle clicked, the
# window dragged past its bounds, and, with the window resized to twice its size, a button clicked where
# it now shows. Screenshots of each step go to $CMX2_E2E_SHOTS when it is set.
# usage: e2e_ui_gadgets.sh PATH_TO_CMX2 (the probe is built next to the tests, the data set beside it)
set -uo pipefail
build="$(dirname "$(realpath "$1")")"
probe="$build/tests/probe_ui"
data="$build/data"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
[ -f "$data/scenes/frontend.msf" ] || { echo "FAIL: no generated data in $data"; exit 1; }
fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$work/out"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e_common.sh"
e2e_work_folder
shots="${CMX2_E2E_SHOTS:-$work/shots}"
e2e_private_store "$shots"
export ALSOFT_DRIVERS=null
shot() { import -window "$window" "$shots/$1.png" 2>/dev/null; }
# Waits up to 10 s for a line of the probe's output.
expect() {
    for _ in $(seq 100); do
        grep -q -x -- "$1" "$work/out" && return 0
        sleep 0.1
    done
    fail "no \"$1\""
}
# Moves the pointer to a point of the window's client area.
at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; }

(cd "$data" && exec "$probe" 90) >"$work/out" 2>"$work/err" &
pid=$!
e2e_wait_window '^UiProbe$' || fail "the probe $e2e_why"
expect ready
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 1

# The window's corner is at (20, 20); its OK button is centred at (110, 70).
at 110 70
sleep 1
expect tooltip
shot 1-tooltip
xdotool click 1
expect "click 1"
shot 2-clicked

# Next fires every second frame while held.
at 270 70
xdotool mousedown 1
sleep 1
shot 3-held
xdotool mouseup 1
sleep 0.3
held=$(grep -c -x "click 2" "$work/out")
[ "$held" -ge 3 ] || fail "holding Next fired $held times"

at 190 130
xdotool click 1
sleep 0.3
xdotool key --delay 150 shift+a b 1
shot 4-typed
xdotool key --delay 150 BackSpace Return
expect "text Ab"

# The option group opens under the pointer; its third member is chosen.
at 110 190
sleep 0.5
shot 5-group-open
at 110 266
xdotool click 1
expect "option 42 0"
at 500 300
sleep 0.5
shot 6-chosen
at 270 190
xdotool click 1
expect "option 5 0"

# Dragged far right and up, the window stops at its bounds (240, 0).
at 410 430
xdotool mousedown 1
sleep 0.2
for p in "450 400" "550 300" "650 150" "700 10"; do
    xdotool mousemove --window "$window" $p
    sleep 0.2
done
xdotool mouseup 1
expect "dragged 240 0"
shot 7-dragged

# Twice the window size: the picture is scaled, and OK (centred at (90, 50) in the window, now at
# (240, 0)) shows at twice (330, 50).
xdotool windowsize "$window" 1280 960
sleep 1.5
at 660 100
xdotool click 1
sleep 1
n=$(grep -c -x "click 1" "$work/out")
[ "$n" -eq 2 ] || fail "OK in the enlarged window: $n clicks in all"
shot 8-resized

kill -TERM "$pid" 2>/dev/null
e2e_wait_exit "SIGTERM"
echo "PASS"
