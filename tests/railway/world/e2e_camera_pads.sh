#!/usr/bin/env bash
# Cmx2 on the generated data, "demo loop" loaded, the CONTROL screen's camera pads under the hand: the ZOOM pad
# dragged far up turns the view down onto the table and stops there, never over onto the room beyond; a PAN drag
# carried on below the window's bottom edge, where the pads sit, goes on moving the view for as long as the button
# is held, and the release puts the pointer back on the pad where the press began. Set CMX2_E2E_SHOTS to a folder
# to keep the pictures.
# usage: e2e_camera_pads.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
cd "$work/data"
e2e_start_cmx2
sleep 4

# MAIN MENU: LOAD, the first row, OK and YES; then CONTROL.
click 320 84
click 320 203
click 245 460
click 480 132
sleep 2
click 500 30
at 600 300
shot control

# The table's green in a region of a picture, in thousandths.
green() {
    convert "$shots/$1.png" -crop "$2" +repage -fx "g > r + 0.05 && g > b + 0.05" -format "%[fx:int(mean*1000)]" info:
}
# press X Y: the button down on a pad and a first small move, which starts the drag.
press() {
    at "$1" "$2"
    xdotool mousedown 1
    sleep 0.3
    xdotool mousemove_relative -- 0 2
    sleep 0.3
}
release() {
    xdotool mouseup 1
    sleep 0.5
}

# ZOOM dragged far up for three seconds: the view turns down onto the table, whose green fills it, and no further.
press 369 456
xdotool mousemove_relative -- 0 -200
sleep 3
release
at 600 300
shot zoomed
[ "$(green zoomed 640x240+0+160)" -ge 700 ] ||
    fail "the view turned past the table after a long zoom ($(green zoomed 640x240+0+160) of 1000 green)"
differ control zoomed 2000

# PAN dragged down and right past the window's bottom edge: the view goes on turning while the button is held.
press 320 456
for _ in 1 2 3; do
    xdotool mousemove_relative -- 15 20
    sleep 0.05
done
sleep 1
shot panning-1
sleep 1.5
shot panning-2
differ panning-1 panning-2 20000
release
mouse=$(xdotool getmouselocation --shell)
mx=$(sed -n 's/^X=//p' <<<"$mouse")
my=$(sed -n 's/^Y=//p' <<<"$mouse")
eval "$(xdotool getwindowgeometry --shell "$window")"
[ $((mx - X)) -eq 320 ] && [ $((my - Y)) -eq 456 ] ||
    fail "the pointer is not back where the press began: ($((mx - X)), $((my - Y))) in the window"
e2e_stop_cmx2
