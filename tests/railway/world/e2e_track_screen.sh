#!/usr/bin/env bash
# The track-laying screen in the running program: the probe starts as Cmx2 does and goes to the screen; the
# pointer rests on the double straight until it is previewed, then clicks it, and the piece is laid; the
# labels go on and the schematic is printed beside the layouts, where its page names the piece. The print
# button answers at the foot of its face over the right arrow, and a menu box at its top under the tool bar.
# The group list lights the row under the pointer and no other.
# A second run loads the demo loop, whose plan labels every piece in view, as it first shows and zoomed in, and
# prints it with its catalogue numbers to a printer that is paused: the page names every piece once with labels
# that cover none of the others, the message says so on two lines, and the OK button below them closes it. At
# 1024 x 768 the plan shows the whole loop, labelled but for a few of its shortest pieces, all of them one notch
# closer. A third run prints while the print service
# does not answer: the frames go on, the failure shows within 15 s, and a quit while a print is on its way does not
# wait on it. Fake print-system programs stand first on PATH, so that no real printer is reached. Screenshots of each step go to $CMX2_E2E_SHOTS when it is set.
# usage: e2e_track_screen.sh PATH_TO_CMX2 (the probe is built next to the tests)
set -uo pipefail
build="$(dirname "$(realpath "$1")")"
probe="$build/tests/probe_tracklay"
[ -x "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$work/out" 2>/dev/null; cat "$work/err" 2>/dev/null; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder
shots="${CMX2_E2E_SHOTS:-$work/shots}"
export ALSOFT_DRIVERS=null
e2e_environment "$build" "$shots" "$work/bin"

export PATH="$work/bin:$PATH"
fake_printer "no system default destination" ""

# Waits up to 20 s for a line of the probe's output matching a pattern.
expect() {
    for _ in $(seq 200); do
        grep -q -x -E -- "$1" "$work/out" && return 0
        kill -0 "$pid" 2>/dev/null || fail "the probe ended"
        sleep 0.1
    done
    fail "no \"$1\""
}
shot() { import -window "$window" "$shots/$1.png" 2>/dev/null; }
at() { xdotool mousemove --window "$window" "$1" "$2"; }

# expect_all_labelled SHOT: waits up to 20 s for the plan view's labels to be placed with every piece in view
# labelled, and takes the picture SHOT.
expect_all_labelled() {
    local name=$1 last
    for _ in $(seq 200); do
        last=$(grep -E "^plan labels [0-9]+ [0-9]+ [0-9]+$" "$work/out" | tail -1)
        set -- $last
        [ -n "$last" ] && [ "$4" -gt 0 ] && [ "$4" = "$5" ] && { shot "$name"; return 0; }
        sleep 0.1
    done
    shot "$name"
    fail "not every piece in view is labelled (${last:-no labels placed})"
}

# Starts the probe with its arguments and waits for the screen.
start() {
    : >"$work/out"
    (cd "$work/data" && exec "$probe" "$@") >"$work/out" 2>"$work/err" &
    pid=$!
    e2e_wait_window "Corvell Vazarev" || fail "the probe $e2e_why"
    expect "ready [0-9]+"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 2
}

stop() {
    kill -TERM "$pid"
    e2e_wait_exit "SIGTERM"
}

# At 640 x 480 the straights menu shows four buttons 145 pixels apart, 102 pixels down; the double straight
# (button 1) is centred at x 254. The tool bar's top row is 72 pixels down: labels at 544, print at 608.
start
shot 1-screen
at 250 100
sleep 0.3
at 254 102
expect "previewed 1"
sleep 1
shot 2-preview
xdotool click 1
expect "laid 1 1"
sleep 1
shot 3-laid
at 544 66
sleep 0.5
xdotool click 1
expect "labels 1"
sleep 1
shot 4-labels
at 634 72 # the foot of the print button's face, over the top of the right arrow's hit area
sleep 0.5
xdotool click 1
expect "message PDF WRITTEN: Untitled - Track Schematic.pdf \(no default printer\)"
expect "detail in $work/data/saves"
grep -q "names no default printer" "$work/err" || fail "a PDF that went to no printer is not logged"
sleep 0.5
shot 5-printed
pdf="$work/data/saves/Untitled - Track Schematic.pdf"
[ -f "$pdf" ] || fail "no schematic beside the layouts"
pdftotext "$pdf" - | grep -q "Q1002" || fail "the schematic does not name the double straight"
# OK closes the message; the screen takes clicks again. The folder's line lowers the button to 140 pixels down.
at 320 146
sleep 0.5
xdotool click 1
sleep 1
# The top of the double straight's box, 2 pixels below the INCLINE button's face, lays the piece too.
at 250 82
sleep 0.3
at 254 80
sleep 1
xdotool click 1
expect "laid 2 1"
# The chooser opens under the pointer: points, then curves; resting on a piece previews it.
at 64 72
sleep 0.5
at 64 126
sleep 0.5
xdotool click 1
sleep 1
at 109 102
expect "previewed 14"
sleep 1
shot 7-points
at 64 72
sleep 0.5
at 64 108
sleep 0.5
xdotool click 1
sleep 1
at 109 92
expect "previewed 6"
sleep 1
shot 8-curves
# The open list keeps Straights, Curves and Points in their rows whichever is chosen, and lights the row under the
# pointer and no other: each row's face is pale blue at rest and yellow lit.
lit_fraction() {
    convert "$shots/$1.png" -crop "120x12+4+$(($2 - 6))" +repage -fx "(r-b>0.15)?1:0" -format "%[fx:int(mean*100)]" info:
}
rows_shown() {
    convert "$shots/$1.png" -crop 120x50+4+78 +repage -fx "(abs(r-0.863)<0.03&&abs(b-0.929)<0.03)?1:0" \
        -format "%[fx:int(mean*100)]" info:
}
at 64 72
for _ in $(seq 40); do # the list opens once a frame has seen the pointer on the chooser
    shot 12-list-open
    [ "$(rows_shown 12-list-open)" -gt 15 ] && break
    sleep 0.1
done
[ "$(rows_shown 12-list-open)" -gt 15 ] || fail "the group list does not open"
for row in 84 102 120; do
    at 64 "$row"
    lit=""
    for _ in $(seq 40); do
        shot "12-list-$row"
        lit="$(lit_fraction "12-list-$row" 84) $(lit_fraction "12-list-$row" 102) $(lit_fraction "12-list-$row" 120)"
        set -- $lit
        case $row in 84) want=$1 ;; 102) want=$2 ;; 120) want=$3 ;; esac
        [ "$want" -gt 80 ] && [ $(($1 + $2 + $3 - want)) -lt 10 ] && break
        sleep 0.1
    done
    [ "$want" -gt 80 ] && [ $(($1 + $2 + $3 - want)) -lt 10 ] ||
        fail "resting on the row at $row lit the rows' faces by $lit percent"
done
at 300 300
stop

# The demo loop, printed with its catalogue numbers to a paused printer.
fake_printer "system default destination: Office" "printer Office disabled since Tue Dec 15 21:20:46 2026 -"
start "demo loop.bin"
grep -q -x "ready 0" "$work/out" && fail "the demo loop did not load"
demo_pieces=$(sed -n 's/^ready \([0-9]*\)$/\1/p' "$work/out" | head -1)
at 544 66
sleep 0.5
xdotool click 1
expect "labels 1"
expect_all_labelled 6-demo-labels
# Zoomed in on the loop's end, every piece in view still has its number.
at 200 300
for _ in 1 2 3 4; do
    xdotool click 4
    sleep 0.3
done
at 620 300
sleep 1
expect_all_labelled 6-demo-labels-near
at 608 66
sleep 0.5
xdotool click 1
expect "message PRINT WAITING: the printer Office is paused"
expect "detail PDF written: demo loop - Track Schematic.pdf in $work/data/saves"
sleep 0.5
shot 9-printer-paused
pdf="$work/data/saves/demo loop - Track Schematic.pdf"
pdftotext "$pdf" - | grep -q "Q1001" || fail "the demo loop's schematic has no Q1001"
# The page names every piece once, and no label covers another.
pdftoppm -r 60 -png -singlefile "$pdf" "$shots/9-schematic"
pdftotext -bbox "$pdf" - | sed -n 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)" xMax="\([0-9.]*\)" yMax="\([0-9.]*\)">Q1[0-9]*<.*/\1 \2 \3 \4/p' \
    >"$work/labels"
[ "$(wc -l <"$work/labels")" = "$demo_pieces" ] ||
    fail "the schematic names $(wc -l <"$work/labels") pieces of the demo's $demo_pieces"
meeting=$(awk '{ l[NR] = $1; t[NR] = $2; r[NR] = $3; b[NR] = $4 }
    END { for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
              if (l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i]) n++
          print n + 0 }' "$work/labels")
[ "$meeting" = 0 ] || fail "$meeting pairs of the schematic's labels cover each other"
# Two lines lower the OK button to 140 pixels down.
at 320 146
sleep 0.5
xdotool click 1
expect "message closed"
stop

# At 1024 x 768 the demo's plan shows its whole loop, all but a few of its pieces numbered (four curves of a
# tenth of a label's length meet at each end of the loop); a notch of the wheel closer numbers every piece in view.
e2e_settings 2 1 0
start "demo loop.bin"
at 870 66
sleep 0.5
xdotool click 1
expect "labels 1"
expect "plan labels [0-9]+ $demo_pieces [0-9]+"
sleep 1
shot 11-demo-labels-1024
last=$(grep -E "^plan labels [0-9]+ [0-9]+ [0-9]+$" "$work/out" | tail -1)
[ "${last##* }" -ge $((demo_pieces - 3)) ] || fail "the whole loop is not labelled at 1024 x 768 ($last)"
at 512 440
xdotool click 4
sleep 0.3
at 1000 440
expect_all_labelled 11-demo-labels-1024-near
stop
e2e_settings 0 1 0

# A print service stopped by a signal: lpstat -r still answers from its socket, lpstat -d waits on it. The frames go
# on while the print is on its way, and the failure shows within 15 s, logged, with the PDF kept.
printf '#!/bin/sh\ncase "$1" in\n-r) echo "scheduler is running" ;;\n*) sleep 617 ;;\nesac\n' >"$work/bin/lpstat"
start
rm -f "$work/data/saves/Untitled - Track Schematic.pdf"
at 608 66
sleep 0.5
xdotool click 1
expect "message PRINTING: waiting for the print service"
sleep 1
shot 10-printing
expect "message PRINT FAILED: the print service did not answer"
expect "detail PDF written: Untitled - Track Schematic.pdf in $work/data/saves"
sleep 0.5
shot 11-no-answer
grep -q "stall" "$work/out" && fail "the frame loop was held: $(grep stall "$work/out")"
grep -q "the print service did not answer" "$work/err" || fail "the print service's silence is not logged"
[ -f "$work/data/saves/Untitled - Track Schematic.pdf" ] || fail "the PDF was not kept"
# A quit while a print is on its way ends the program at once, and leaves no print-system program behind.
at 320 146
sleep 0.5
xdotool click 1
expect "message closed"
at 608 66
sleep 0.5
xdotool click 1
sleep 1
pgrep -f "sleep 617" >/dev/null || fail "the print was not on its way"
quit_at=$(date +%s%N)
stop
# A quit that waited would take the print service's whole answer time, 8 s; a busy machine may take a few seconds.
[ $(( ($(date +%s%N) - quit_at) / 1000000 )) -lt 6000 ] || fail "the quit waited on the print service"
sleep 0.2
pgrep -f "sleep 617" >/dev/null && fail "a print-system program outlived the program"
echo "PASS"
