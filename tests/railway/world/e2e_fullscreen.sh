#!/usr/bin/env bash
# Cmx2 started as a new user starts it, with no settings: full screen at 800 x 600 covers the whole test screen
# with the picture scaled in at its own shape (black bars above and below on a 1280 x 1024 screen), its first
# view shows the starting table, and clicks land on the gadgets drawn under the pointer: LOAD, the sample's row,
# OK and YES load the sample layout. The largest size of each mode starts too, saying how it is shown: 1600 x 1200
# full screen scaled into the desktop, 1920 x 1200 in a window shrunk to fit. Then, in a 640 x 480 window, NEW
# forgets the loaded layout's name and the shopping list prints as "Untitled" to a fake default printer.
# Set CMX2_E2E_SHOTS to a folder to keep the screenshots.
# usage: e2e_fullscreen.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
cd "$work/data"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# keep NAME: the whole screen as $shots/NAME.png.
keep() {
    sleep 0.8
    import -window root "$shots/$1.png" 2>/dev/null || fail "cannot take a picture"
}
# mean NAME W H L T CHANNEL: the mean of a channel (r, g or b, 0 to 1) over a rectangle of a picture.
mean() { convert "$shots/$1.png" -crop "$2x$3+$4+$5" +repage -format "%[fx:mean.$6]" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# press X Y [WAIT]: a click at a point of the screen.
press() {
    xdotool mousemove --sync "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep "${3:-1}"
}
# start_full RESOLUTION WINDOWED: Cmx2 with those settings (no store at all for "default"), its window found.
start_with() {
    if [ "$1" = default ]; then e2e_no_settings; else e2e_settings "$1" "$2" 1; fi
    "$cmx2" 2>"$work/run.err" &
    pid=$!
    e2e_wait_window "Corvell Vazarev" || fail "Cmx2 $e2e_why"
    sleep 5
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# No settings: full screen at 800 x 600 over the whole screen.
start_with default
[ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,$screen_w,$screen_h" ] || fail "full screen is ${WIDTH}x${HEIGHT} at $X,$Y"
grep -q "The display has no 800 x 600 mode" "$work/run.err" || fail "no word on the scaled picture"
keep full_start
# The picture keeps 4:3: on 1280 x 1024 it is 1280 x 960, with 32 black rows above and below.
bar=$(( (screen_h - screen_w * 3 / 4) / 2 ))
scale_num=$screen_w scale_den=800
[ "$bar" -gt 4 ] || fail "the test screen must be taller than 4:3"
for edge in 0 $((screen_h - bar + 2)); do
    above 0.01 "$(mean full_start "$screen_w" $((bar - 2)) 0 "$edge" g)" || fail "no black bar at row $edge"
done
above "$(mean full_start 400 40 440 $((bar + 14)) b)" 0.2 || fail "the picture does not start below the bar"
# The first view shows the starting table: its green top across the middle of the picture.
top=$(mean full_start 600 100 340 $((bar + 350)) g)
above "$top" "$(mean full_start 600 100 340 $((bar + 350)) r)" || fail "the first view shows no table"
above "$top" "$(mean full_start 600 100 340 $((bar + 350)) b)" || fail "the first view shows no table"

# A point of the 800 x 600 picture on the screen.
sx() { echo $(($1 * scale_num / scale_den)); }
sy() { echo $((bar + $1 * scale_num / scale_den)); }
press "$(sx 400)" "$(sy 84)"            # LOAD
keep full_list
press "$(sx 400)" "$(sy 216)"           # the sample's row
press "$(sx 306)" "$(sy 457)"           # OK
keep full_question
above "$(mean full_question 800 80 240 "$(sy 110)" b)" 0.7 || fail "OK asked no question"
press "$(sx 600)" "$(sy 130)" 3         # YES
keep full_loaded
kill -0 "$pid" 2>/dev/null || fail "Cmx2 ended while loading"
green=$(mean full_loaded 800 200 240 "$(sy 330)" g)
above "$green" "$(mean full_loaded 800 200 240 "$(sy 330)" r)" || fail "the loaded layout's table is not in view"
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM at full screen"

# The largest sizes: 1600 x 1200 full screen, scaled down into the desktop.
start_with 4 0
[ "$WIDTH,$HEIGHT" = "$screen_w,$screen_h" ] || fail "1600 x 1200 full screen is ${WIDTH}x${HEIGHT}"
grep -q "The display has no 1600 x 1200 mode" "$work/run.err" || fail "no word on the 1600 x 1200 picture"
keep full_1600x1200
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM at 1600 x 1200"
# 1920 x 1200 in a window: larger than the screen, so the window opens at the largest 16:10 size that fits.
start_with 7 1
[ "$WIDTH" -le "$screen_w" ] && [ "$HEIGHT" -le "$screen_h" ] || fail "the 1920 x 1200 window is ${WIDTH}x${HEIGHT}"
[ $((WIDTH * 10)) -eq $((HEIGHT * 16)) ] || fail "the 1920 x 1200 window is ${WIDTH}x${HEIGHT}, not 16:10"
grep -q "A 1920 x 1200 window does not fit" "$work/run.err" || fail "no word on the shrunk window"
keep window_1920x1200
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM at 1920 x 1200"

# NEW forgets the name: after loading the sample and NEW, the shopping list prints as "Untitled", and a default
# printer named by the print system receives the PDF.
fake_printer "system default destination: Loft_Printer" "printer Loft_Printer is idle." "$work/printed.pdf"
e2e_settings 0 1 0
PATH="$work/bin:$PATH" "$cmx2" -marrik -win 2>"$work/run.err" &
pid=$!
e2e_wait_window "Corvell Vazarev" || fail "Cmx2 $e2e_why"
sleep 5
eval "$(xdotool getwindowgeometry --shell "$window")"
at640() { press $((X + $1)) $((Y + $2)) "${3:-1}"; }
at640 320 84; at640 320 218; at640 245 460; at640 480 132 3     # LOAD the sample
at640 64 84; at640 480 132 2                                    # NEW, yes
at640 560 30 2; at640 576 84 4                                  # SHOPPING CART, PRINT
shot printed_untitled
saves="$work/data/saves"
[ -f "$saves/Untitled - Corvell Document.pdf" ] || { ls "$saves"; fail "the list after NEW was not printed as Untitled"; }
[ -f "$saves/demo loop - Corvell Document.pdf" ] && fail "the list after NEW went over the sample's PDF"
grep -qF "CMX2 Shopping List for Untitled" <<<"$(pdftotext -layout "$saves/Untitled - Corvell Document.pdf" - 2>/dev/null)" ||
    fail "the printed title does not say Untitled"
cmp -s "$work/printed.pdf" "$saves/Untitled - Corvell Document.pdf" || fail "the default printer did not receive the PDF"
e2e_stop_cmx2
