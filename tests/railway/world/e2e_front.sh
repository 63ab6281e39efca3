#!/usr/bin/env bash
# Cmx2 on the generated data, driven with the mouse through the front screens: the MODE SELECT bar and the
# main menu show at start; LOAD lists the sample layouts and loads one; SAVE offers its name and, after the
# overwrite question, writes it again; DELETE removes the other file; LOCATION's arrow changes the room picture; the shopping cart
# prints the layout's list to a PDF beside the layouts; QUIT and yes end the program with status 0.
# Set CMX2_E2E_SHOTS to a folder to keep the screenshots.
# usage: e2e_front.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder

e2e_environment "$(dirname "$cmx2")"
saves="$work/data/saves"
[ -f "$saves/demo loop.bin" ] || fail "the generator wrote no sample layout"
cp "$saves/demo loop.bin" "$saves/spare.bin"
cd "$work/data"

e2e_start_cmx2
sleep 5
eval "$(xdotool getwindowgeometry --shell "$window")"

# A screenshot of the window as $work/NAME.png (kept when asked).
shot() {
    import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
    convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$work/$1.png"
    [ -n "${CMX2_E2E_SHOTS:-}" ] && cp "$work/$1.png" "$CMX2_E2E_SHOTS/"
    return 0
}
# Clicks at a point of the 640 x 480 window and waits.
click() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2))
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep "${3:-1}"
}
# The mean of a channel (r, g or b, 0 to 1) over a rectangle W x H + L + T of a shot.
mean() { convert "$work/$1.png" -crop "$2" +repage -format "%[fx:mean.$3]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Start: the bar across the top is blue, and the chosen MAINMENU icon gold.
shot start
above "$(mean start 600x20+20+40 b)" "$(mean start 600x20+20+40 r)" || fail "no MODE SELECT bar at the top"
above "$(mean start 20x20+70+20 r)" "$(mean start 20x20+70+20 b)" || fail "the MAINMENU button is not chosen"

# LOAD, the sample layout's row, OK, and yes to the question.
click 320 84
shot list
click 320 218
click 245 460
shot question
click 480 132 3
kill -0 "$pid" 2>/dev/null || fail "Cmx2 ended while loading"
shot loaded
# The layout's cameras look down onto its table: the lower half of the view is the green table top.
above "$(mean loaded 600x150+20+300 g)" "$(mean loaded 600x150+20+300 r)" || fail "the loaded view shows no table top"
above "$(mean loaded 600x150+20+300 g)" "$(mean loaded 600x150+20+300 b)" || fail "the loaded view shows no table top"

# SAVE offers the loaded layout's name; OK asks before overwriting, and yes writes it again.
size=$(stat -c %s "$saves/demo loop.bin")
touch -d '2000-01-01' "$saves/demo loop.bin"
click 192 84
click 520 144
shot overwrite
click 480 132 2
[ "$(find "$saves/demo loop.bin" -newermt '2001-01-01')" ] || fail "SAVE did not write demo loop.bin again"
[ "$(stat -c %s "$saves/demo loop.bin")" = "$size" ] || fail "the saved layout is not the loaded one"

# DELETE the second row (spare sorts after demo loop) and say yes.
click 448 84
click 320 242
click 245 460
click 480 132 2
[ -f "$saves/spare.bin" ] && fail "DELETE left spare.bin"
[ -f "$saves/demo loop.bin" ] || fail "DELETE removed the wrong file"

# LOCATION and its arrow: the room picture changes.
click 140 30 2
shot location
click 176 118 2
shot location_next
changed=$(compare -metric AE "$work/location.png[240x240+200+136]" "$work/location_next.png[240x240+200+136]" null: 2>&1)
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "the room picture did not change ($changed)"

# SHOPPING CART, PRINT: the PDF of the layout's list is written beside the layouts, named after the layout.
click 560 30 2
shot cart
click 576 84 4
shot printed
pdf="$saves/demo loop - Corvell Document.pdf"
[ -f "$pdf" ] || fail "no shopping-list PDF"
[ -n "${CMX2_E2E_SHOTS:-}" ] && cp "$pdf" "$CMX2_E2E_SHOTS/"
text=$(pdftotext -layout "$pdf" - 2>/dev/null)
grep -qF "CMX2 Shopping List for demo loop.bin" <<<"$text" || fail "the PDF has no title"
grep -qF "TRACK" <<<"$text" || fail "the PDF lists no track"
click 320 126

# MAINMENU, QUIT and yes: the program ends by itself.
click 80 30
click 576 84
click 480 132
e2e_expect_exit 0 "QUIT and yes"
echo "PASS"
