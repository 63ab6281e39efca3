#!/usr/bin/env bash
# The LANDSCAPE screen in the running program: opened from the MODE SELECT bar, the brush held down over
# the table raises a hill there, and with PAINT chosen and the snow button clicked, the brush paints the
# ground white. The brush goes to points of the table top found in the first picture, so that the script
# follows the view the program opens on. Screenshots of each step go to $CMX2_E2E_SHOTS when it is set.
# usage: e2e_landscape.sh PATH_TO_CMX2 (the data set is generated beside it)
set -uo pipefail
cmx2=$(realpath "$1")
build="$(dirname "$cmx2")"
[ -f "$build/data/scenes/terrain.msf" ] || { echo "FAIL: no generated data in $build/data"; exit 1; }
fail() { echo "FAIL: $*"; cat "$work/err"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder
shots="${CMX2_E2E_SHOTS:-$work/shots}"
e2e_private_store "$shots"
export ALSOFT_DRIVERS=null
cp -r "$build/data" "$work/data"
shot() { import -window root "$work/screen.png" && convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$shots/$1.png"; }
# Moves the pointer to a point of the window's client area, in small steps so that every frame sees it move.
at() {
    for k in 4 3 2 1 0; do xdotool mousemove "$((X + $1 + k))" "$((Y + $2))"; sleep 0.05; done
    sleep 0.3
}
click() { at "$1" "$2"; xdotool click 1; sleep 0.5; }
hold() { at "$1" "$2"; xdotool mousedown 1; sleep "$3"; xdotool mouseup 1; at "$(($1 + 200))" "$(($2 + 100))"; sleep 0.5; }
# Mean colour channel (r, g or b, 0 to 1) of a square of a screenshot around a point.
mean() { convert "$shots/$1.png" -crop "40x40+$(($3 - 20))+$(($4 - 20))" +repage -format "%[fx:mean.$2]" info:; }

(cd "$work/data" && exec "$cmx2" -marrik -win) >"$work/out" 2>"$work/err" &
pid=$!
e2e_wait_window "Corvell Vazarev" || fail "the program $e2e_why"
sleep 5
eval "$(xdotool getwindowgeometry --shell "$window")"
shot start
table_top start
click 320 30 # LANDSCAPE on the MODE SELECT bar: raise is the tool
shot landscape
on_table 50 50
hill_x=$tx hill_y=$ty
hold "$hill_x" "$hill_y" 0.6
shot hill
# The hill stands up out of the flat ground: the view round the brush changes, the table's near left part does
# not.
on_table 12 50
changed=$(compare -metric AE -fuzz 6% -extract "200x120+$((hill_x - 100))+$((hill_y - 60))" \
    "$shots/landscape.png" "$shots/hill.png" null: 2>&1)
same=$(compare -metric AE -fuzz 6% -extract "80x60+$tx+$ty" "$shots/landscape.png" "$shots/hill.png" null: 2>&1)
[ "${changed%%.*}" -gt 2000 ] || fail "no hill under the brush ($changed pixels changed)"
[ "${same%%.*}" -lt 200 ] || fail "the ground changed far from the brush ($same pixels)"

click 72 72   # the mode button: PAINT
click 124 98  # ground 2, snow
on_table 20 70
hold "$tx" "$ty" 1.5
shot painted
white=$(mean painted b "$tx" "$ty")
[ "$(echo "$white > 0.6" | bc)" = 1 ] || fail "the painted ground is not white (blue mean $white)"
on_table 85 80
grass=$(mean painted b "$tx" "$ty")
[ "$(echo "$grass < 0.35" | bc)" = 1 ] || fail "the ground far from the brush is not grass (blue mean $grass)"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM"
echo "PASS"
