#!/usr/bin/env bash
# The FURNITURE screen on the start-up table of the program as the run command starts it: the browser scrolls;
# a barn and two fence panels are chosen and placed with clicks in the 3-D view; a right click on a browser item
# opens its help in the info window; MOVE drags one panel against the other until their ends join; ROTATE turns
# the pair as one; DELETE removes the barn; the SHOPPING CART prints what is left; NEW clears the table and LOAD
# brings a saved layout's items back. Each step is checked by a picture that changes or by the saved layout's
# item records (position and turn by catalogue id). The work is done through camera 6 (the table from above)
# brought near the table's middle by the wheel (the whole table's view shows items too small to pick surely), and
# items go to points of the table top found in its picture rather than to fixed pixels. Screenshots go to $CMX2_E2E_SHOTS when set.
# usage: e2e_furniture.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
saves="$work/data/saves"
cd "$work/data"

e2e_start_cmx2
sleep 5
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# Holds the left button from the first point to the second in small steps.
drag() {
    at "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    local steps=12 i
    for i in $(seq $steps); do
        xdotool mousemove --window "$window" $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.5
}
# Waits up to five seconds for a file to appear.
wait_for() {
    local i
    for i in $(seq 50); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# Saves the layout under a new name from the main menu and comes back to the FURNITURE screen.
save_as() {
    click 80 30
    click 192 82
    sleep 1
    click 320 144
    xdotool key --delay 120 $(printf 'BackSpace %.0s' $(seq 12))
    xdotool type --delay 200 "$1"
    sleep 0.3
    click 520 144
    wait_for "$saves/$1.bin" || fail "SAVE wrote no \"$1.bin\""
    click 380 30
}
# The item records of one catalogue id in a saved layout, one line each: x y z rotation.
items() {
    local file="$saves/$1.bin" offset
    for offset in $(grep -obUaP "$2\x00" "$file" | cut -d: -f1); do
        od -An -v -w20 -t f4 -j $((offset - 20)) -N 20 "$file" | awk '{ print $1, $2, $3, $5 }'
    done
}
# Fails unless two panels' centres lie 10 units apart (their ends meet) and both are turned alike by about want.
joined() {
    items "$1" FENCE01 | awk -v want="$2" -v name="$1" '
        { x[NR] = $1; y[NR] = $2; r[NR] = $4 }
        END {
            if (NR != 2) { print "two panels expected in " name ", found " NR; exit 1 }
            d = sqrt((x[1] - x[2]) ^ 2 + (y[1] - y[2]) ^ 2)
            turn = r[1] - r[2]; turn -= 360 * int(turn / 360)
            if (d < 9.99 || d > 10.01) { print "panels in " name " are " d " apart, not joined"; exit 1 }
            if (turn > 0.5 && turn < 359.5) { print "panels in " name " turned apart: " r[1] ", " r[2]; exit 1 }
            if (want != "" && (r[1] < want / 2 || r[1] > want * 2)) { print "panels in " name " turned " r[1]; exit 1 }
        }' || fail "$(items "$1" FENCE01 | tr '\n' ';')"
}

shot 0-start
click 500 30  # CONTROL, camera 6
click 387 421
shot 0-camera6
table_top 0-camera6
# Camera 6 shows the whole table from steeply above; the wheel over its middle brings the middle near, its items
# large enough to pick.
on_table 50 50
at "$tx" "$ty"
xdotool click --repeat 3 --delay 150 4
sleep 1
shot 0-near
table_top 0-near
click 380 30
shot 1-furniture
differ 0-start 1-furniture
# More items than the browser shows: the forward arrow slides it on and the back arrow back.
click 624 100
shot 2-scrolled
differ 1-furniture 2-scrolled
click 15 100

# The barn (first item), then the fence panel (third), each placed with a click on the table: the barn near
# the front, the panels side by side behind it.
click 78 108
on_table 50 80
barn_x=$tx barn_y=$ty
click "$barn_x" "$barn_y"
shot 4-barn
differ 2-scrolled 4-barn
click 223 108
on_table 50 40
left_x=$((tx - 40)) right_x=$((tx + 40)) fence_y=$ty
click "$left_x" "$fence_y"
click "$right_x" "$fence_y"
shot 5-fences
differ 4-barn 5-fences 20

# A right click on an item opens its help page beside its turning model; CLOSE shuts it.
click 150 108 3
shot 6-help
differ 5-fences 6-help 5000
click 560 178

# MOVE: the right panel is dragged onto the left one's place; on the way their ends meet and join, and the
# joined pair stays end to end however far the drag goes on.
click 232 72
drag "$right_x" $((fence_y - 1)) "$left_x" $((fence_y - 1))
shot 8-moved
differ 6-help 8-moved 5000
save_as furn1
joined furn1 ""

# ROTATE: dragging the moved panel sideways turns it, and the joined panel goes round with it (the barn is saved
# here too, and deleted after).
click 168 72
drag "$left_x" $((fence_y - 1)) $((left_x + 100)) $((fence_y - 1))
shot 9-turned
differ 8-moved 9-turned 20
save_as furn2
joined furn2 30

# DELETE: a click on the barn removes it.
click 104 72
at "$barn_x" $((barn_y - 4))
click "$barn_x" $((barn_y - 4))
shot 10-deleted
differ 9-turned 10-deleted

# The SHOPPING CART's printed list counts the panels and has no barn.
click 560 30
click 320 82
click 576 84
pdf="$saves/furn2 - Corvell Document.pdf"
wait_for "$pdf" || fail "no shopping-list PDF"
sleep 0.5
[ -n "${CMX2_E2E_SHOTS:-}" ] && cp "$pdf" "$CMX2_E2E_SHOTS/"
text=$(pdftotext -layout "$pdf" - 2>/dev/null)
grep -qE "FENCE01 .*Fence panel +2\s*$" <<<"$text" ||
    fail "the printed list does not count two panels: $(grep -i fence <<<"$text")"
grep -q "BARN01" <<<"$text" && fail "the printed list still has the barn"
click 320 126

# NEW clears the table; LOAD brings the first saved layout's barn and panels back.
click 80 30
click 64 82
click 480 130
sleep 1
click 380 30
shot 11-new
click 80 30
click 320 82
click 320 240
click 244 457
click 480 130
sleep 2
click 380 30
shot 12-loaded
differ 11-new 12-loaded
differ 10-deleted 12-loaded

e2e_stop_cmx2
