#!/usr/bin/env bash
# Cmx2 as the run command starts it, in a folder of the generated data: the window shows the loft
# after the splash, looking onto the starting table. Without the splash picture the program shows the "Error" box, writes the line
# to standard error and ends with a non-zero status.
# usage: e2e_world.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder

e2e_environment "$(dirname "$cmx2")"
cd "$work/data"

e2e_start_cmx2
sleep 4
kill -0 "$pid" 2>/dev/null || { cat "$work/run.err"; fail "Cmx2 ended while starting"; }
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$work/loft.png"
[ -n "${CMX2_E2E_SHOT:-}" ] && cp "$work/loft.png" "$CMX2_E2E_SHOT"
# The loft's brick wall fills the upper half with a pattern; the splash's dark top would not.
spread=$(convert "$work/loft.png" -crop 640x200+0+0 +repage -format '%[fx:standard_deviation]' info:)
red=$(convert "$work/loft.png" -crop 640x200+0+0 +repage -format '%[fx:mean.r > mean.b]' info:)
[ "$spread" != 0 ] || fail "the window shows one even colour"
[ "$red" = 1 ] || fail "the loft's wall is not in view"
# The first view shows the starting table: its green top across the middle.
green=$(convert "$work/loft.png" -crop 400x80+120+200 +repage -format '%[fx:mean.g > mean.r && mean.g > mean.b]' info:)
[ "$green" = 1 ] || fail "the first view shows no table"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM"

# Without the splash the program tells the user and ends with a failure status.
rm -f "$work/data/titlescreen/splash.bmp"
"$cmx2" -marrik -win 2>"$work/nosplash.err" &
pid=$!
# The box shows only where the X server has a font for it. Its window carries no process number and its name is
# UTF-8 text that xdotool's search does not read: look for it in the window tree (the tests have the display to
# themselves) until it shows or the program has ended. No window manager runs to pass the focus on: give it to
# the box, and press Return as a keyboard would.
error_box() {
    window=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Error\":" { print $1; exit }')
    [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null
}
if e2e_until 30 error_box && [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key Return 2>/dev/null
fi
e2e_wait_exit "the missing splash picture"
[ "$status" -ne 0 ] || fail "exit status 0 without the splash picture"
grep -qF 'Cannot create texture. titlescreen\splash.bmp' "$work/nosplash.err" || {
    cat "$work/nosplash.err"
    fail "no message on standard error"
}
echo "PASS"
