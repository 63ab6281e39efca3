#!/usr/bin/env bash
# Every editing gesture of the screens, driven through the window as a hand does (the button pressed, the pointer
# moved in steps, the button released), at 640 x 480 and 1024 x 768. Each row of the table below names a gesture
# and checks its outcome in the layout saved through the MAIN MENU (read back by probe_layout) or in a picture.
# Pointer positions are given in the 640 x 480 screen the screens are laid out in and scaled to the window;
# pictures are scaled back to 640 x 480, so that both sizes share every position and region.
#
# A row starts from a new layout ("new"), or carries on from the row above it ("-"): running a row alone runs the
# rows it carries on from first. A failing row is reported and the table goes on with the next row.
#   GESTURE_ROWS="lay drag"      runs only these rows (and the rows they carry on from)
#   GESTURE_SKIP="flex_bend"     leaves rows out
#   GESTURE_SIZES="640x480"      the window sizes (both by default)
#   CMX2_E2E_SHOTS=FOLDER        keeps the pictures, NAME-WIDTH.png
# usage: e2e_gestures.sh PATH_TO_CMX2 (probe_layout is built next to the tests)
set -o pipefail # rows that carry on from a failed row may find its variables unset
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
probe="$build/tests/probe_layout"
[ -x "$probe" ] || fail "no probe at $probe"
saves="$work/data/saves"
cp "$saves/demo loop.bin" "$work/sample.bin" # the sample as the data set has it; the rows' saves remove it
cd "$work/data"

# ---- the hand, in 640 x 480 screen units --------------------------------------------------------------------

tick=${GESTURE_TICK:-0.15} # what a frame of a loaded machine takes to see an event, and more
# The controls keep their 640 x 480 x positions scaled to the window; the bars at the top keep their heights in
# pixels, so that they stay where they are at 640 x 480, while the pads at the foot scale both ways, as points of
# the view found in the pictures (which are scaled to 640 x 480) do: give the latter through "view".
coords=ui
px() { echo $(($1 * width / 640)); }
py() {
    if [ "$coords" = ui ] && [ "$1" -lt 240 ]; then
        echo "$1"
    else
        echo $(($1 * height / 480))
    fi
}
# view COMMAND...: the command with its points in the view's (the pictures') units.
view() {
    coords=view
    "$@"
    local status=$?
    coords=ui
    return $status
}
# ui_region REGION: a region of the top bars (as at 640 x 480) in the pictures' units.
ui_region() {
    local w h x y
    IFS='x+' read -r w h x y <<<"$1"
    echo "${w}x$((h * 480 / height))+$x+$((y * 480 / height))"
}
at() { xdotool mousemove --window "$window" "$(px "$1")" "$(py "$2")"; sleep "$tick"; }
click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep "$tick"; }
# drag X Y X2 Y2 [BUTTON]: the button down at the first point, the pointer there in ten steps, the button up.
drag() {
    local button=${5:-1} k
    at "$1" "$2"
    xdotool mousedown "$button"
    sleep 0.2
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove --window "$window" "$(px $(($1 + ($3 - $1) * k / 10)))" "$(py $(($2 + ($4 - $2) * k / 10)))"
        sleep 0.06
    done
    sleep 0.3
    xdotool mouseup "$button"
    sleep "$tick"
}
# pad_drag X Y DX DY: the left button down on a camera pad and the mouse moved by (DX, DY) in ten steps, the button
# up. The pads steer by the mouse's own motion, so the steps are motion (a pointer put in a place brings none);
# the offsets are in the pads' pixels, which keep their size at every window size.
pad_drag() {
    local k
    # The pads keep their pixels at every window size, centred at the window's foot: their 640 x 480 points are
    # offsets from there.
    xdotool mousemove --window "$window" $((width / 2 + $1 - 320)) $((height - 480 + $2))
    sleep "$tick"
    xdotool mousedown 1
    sleep 0.2
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- $(($3 / 10)) $(($4 / 10))
        sleep 0.06
    done
    sleep 0.3
    xdotool mouseup 1
    sleep "$tick"
}
# hold X Y SECONDS: the left button held at a point.
hold() { at "$1" "$2"; xdotool mousedown 1; sleep "$3"; xdotool mouseup 1; sleep "$tick"; }
key() { xdotool key --delay 15 "$@"; sleep "$tick"; }
# rest: the pointer away from the controls and the view's edges, so that nothing is hovered.
rest() { view at 600 250; }

# shot NAME: the window's client area, scaled to 640 x 480 pixel for pixel (no blending of colours).
shot() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$1\""
    # Cropped as it is taken; at 640 x 480 that is the picture, larger windows pass through unpacked to be scaled.
    if [ "$width" = 640 ] && [ "$height" = 480 ]; then
        import -window root -crop "640x480+$X+$Y" +repage "$shots/$1.png" 2>/dev/null || fail "cannot take a picture"
    else
        import -window root -crop "${width}x${height}+$X+$Y" +repage "$work/screen.miff" 2>/dev/null ||
            fail "cannot take a picture"
        convert "$work/screen.miff" -sample 640x480! "$shots/$1.png"
    fi
}
# mask NAME REGION COLOUR FUZZ: a region of a picture, white where it has the colour (within FUZZ per cent).
mask() {
    convert "$shots/$1.png" -crop "$2" +repage -fuzz "$4%" -fill black +opaque "$3" -fill white -opaque "$3" "${@:5}" 2>/dev/null
}
# count NAME REGION COLOUR FUZZ: how many pixels of the region have the colour.
count() { mask "$@" -format "%[fx:int(mean*w*h+0.5)]" info:; }
# box NAME REGION COLOUR FUZZ: sets bx, by, bw, bh to the box round those pixels (in the whole picture); 1 when
# there are none.
box() {
    local b ox oy
    b=$(mask "$@" -format "%@" info:)
    [[ "$b" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    IFS='x+' read -r _ _ ox oy <<<"$2"
    bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]}
    bx=$((BASH_REMATCH[3] + ox)) by=$((BASH_REMATCH[4] + oy))
    [ "$(count "$@")" -gt 0 ]
}
# changed A B REGION: how many pixels of a region differ clearly between two pictures.
changed() {
    compare -metric AE -fuzz 10% -extract "$3" "$shots/$1.png" "$shots/$2.png" null: 2>&1 | sed 's/[^0-9].*//'
}
# until_true SECONDS COMMAND...: runs the command until it succeeds, for SECONDS by the clock (e2e_until).
until_true() { e2e_until "$@"; }

# ---- the layout, saved through the MAIN MENU and read back --------------------------------------------------

# save NAME: MAIN MENU, SAVE, OK; the file is read into $work/NAME.txt.
save() {
    rm -f "$saves"/*.bin
    click 80 30
    click 192 84
    click 520 144
    until_true 10 compgen -G "$saves/*.bin" >/dev/null || { why="SAVE wrote no layout"; return 1; }
    sleep 0.2
    "$probe" "$saves"/*.bin >"$work/$1.txt" || { why="the saved layout does not load"; return 1; }
}
# value NAME KEY: the number after KEY in a saved layout's summary.
value() { awk -v k="$2" '$1 == k { print $2; exit }' "$work/$1.txt"; }
# expect NAME KEY WANT: 1 with the reason in $why unless the summary's KEY is WANT.
expect() {
    local got
    got=$(value "$1" "$2")
    [ "$got" = "$3" ] || { why="$2 $got in the saved layout, not $3"; return 1; }
}
# moved A B KIND COLUMNS: how many records of a kind differ between two summaries in the given columns (1 is
# the kind, 2 the index).
moved() {
    join <(awk -v k="$3" '$1 == k { print $2, $0 }' "$work/$1.txt") \
        <(awk -v k="$3" '$1 == k { print $2, $0 }' "$work/$2.txt") |
        awk -v cols="$4" 'BEGIN { n = split(cols, c, " ") }
            { w = (NF - 1) / 2; for (i = 1; i <= n; i++) { d = $(1 + c[i]) - $(1 + w + c[i]); if (d > 0.05 || d < -0.05) { m++; break } } }
            END { print m + 0 }'
}

# new_layout: MAIN MENU, NEW, yes to clearing what is there.
new_layout() {
    click 80 30
    click 64 82
    click 480 130
    sleep 0.5
}

# ---- the rows -------------------------------------------------------------------------------------------------

view_region=440x240+20+160 # the 3-D or plan view under the screens' bars, left of the message banners
run_region=600x240+20+160  # the plan view to the pads' right: a laid run's grey is no banner's colour
grey=("#808080" 3)          # laid track in the plan view
cyan=("#00FFFF" 25)         # selected track

# The TRACK screen's chooser lists "Straights" at y 84, "Curves" at 102 and "Points" at 120, whichever is chosen.
# list_open: the chooser shows its list: its rows, pale blue at rest and the one under the pointer yellow.
list_open() {
    shot chooser-list
    [ $(($(count chooser-list "$(ui_region 20x45+10+78)" "#DCE2ED" 10) +
        $(count chooser-list "$(ui_region 20x45+10+78)" "#FAE5A8" 10))) -gt 150 ]
}
# lit Y: the choice at y Y is lit under the pointer (yellow, where the rows at rest are pale blue).
lit() {
    local region w h
    region=$(ui_region "20x6+10+$(($1 - 3))")
    IFS='x+' read -r w h _ _ <<<"$region"
    shot chooser-list
    [ "$(count chooser-list "$region" "#FAE5A8" 10)" -gt $((w * h / 2)) ]
}
# choose Y: a click on the chooser, and once its list shows, a click on the choice at y Y.
choose() {
    click 64 72
    until_true 3 list_open || { why="the chooser's list does not open"; return 1; }
    at 64 90
    click 64 "$1"
}
# strip_is NAME: the strip of the TRACK screen looks as it did in the picture strip-NAME (once it has slid in).
strip_is() {
    shot strip
    [ "$(changed "strip-$1" strip "$(ui_region 560x40+40+82)")" -lt 200 ]
}
# strip_differs BEFORE NAME: a picture NAME taken now shows another strip than the picture BEFORE.
strip_differs() {
    shot "$2"
    [ "$(changed "$1" "$2" "$(ui_region 560x40+40+82)")" -gt 300 ]
}
# lay_straights N: the TRACK screen, its chooser on "Straights" (the strip as it first showed, in the picture
# strip-straights), and N double straights laid from the selected open end, one click each on the strip.
lay_straights() {
    local k
    click 260 30
    rest
    rest
    if ! strip_is straights; then
        choose 84 || return 1
        rest
        until_true 2 strip_is straights || { why="the chooser does not come to \"Straights\""; return 1; }
    fi
    at 250 100
    for ((k = 0; k < $1; k++)); do click 254 102; done
}

# Three double straights laid from the start marker.
row_lay() {
    lay_straights 3 || return 1
    save lay && expect lay pieces 3
}

# shown_selected NAME: sets selected to the number of pieces a picture shows cyan along the line of the straights
# row_select found. The plan draws joined pieces end to end, so they are counted by length: the three laid
# straights span the run.
shown_selected() {
    local on
    on=$(mask "$1" "${run_w}x1+${run_x}+${run_y}" "${cyan[@]}" txt:- |
        awk 'NR > 1 && $3 == "#FFFFFF" { n++ } END { print n + 0 }')
    selected=$(((on * 3 + run_w / 2) / run_w))
}

# A click on the middle straight of the plan view shows it (or what a click selects) cyan.
row_select() {
    click 260 30
    rest
    shot select-before
    box select-before "$run_region" "${grey[@]}" || { why="no laid track in the plan view"; return 1; }
    run_x=$bx run_w=$bw run_y=$((by + bh / 2))
    view click $((run_x + run_w / 2)) "$run_y"
    rest
    shot select
    local c
    c=$(count select "$view_region" "${cyan[@]}")
    [ "$c" -gt 10 ] || { why="nothing shows cyan after the click ($c pixels)"; return 1; }
    shown_selected select
    [ "$selected" -ge 1 ] || { why="no piece on the track's line shows cyan"; return 1; }
}

# The selection dragged 30 pixels down: what moved is what the picture showed selected.
row_drag() {
    click 260 30
    view drag $((run_x + run_w / 2)) "$run_y" $((run_x + run_w / 2)) $((run_y + 30))
    rest
    shot drag
    save drag || return 1
    local n
    n=$(moved lay drag piece "4 5")
    [ "$n" = "$selected" ] || { why="$n pieces moved for $selected shown selected"; return 1; }
}

# One Undo takes the whole drag back.
row_undo_drag() {
    click 260 30
    click 416 66
    save undo || return 1
    local n
    n=$(moved lay undo piece "4 5 6")
    [ "$n" = 0 ] || { why="$n pieces still moved after one Undo"; return 1; }
}

# A right-button drag sideways on the selected piece turns it (and only what was shown selected).
row_rotate() {
    click 260 30
    view click $((run_x + run_w / 2)) "$run_y"
    rest
    shot rotate-selected
    shown_selected rotate-selected
    view drag $((run_x + run_w / 2)) "$run_y" $((run_x + run_w / 2 + 60)) "$run_y" 3
    save rotate || return 1
    local n
    n=$(moved undo-delete rotate piece "6")
    [ "$n" -ge 1 ] || { why="no piece turned"; return 1; }
    [ "$n" = "$selected" ] || { why="$n pieces turned for $selected shown selected"; return 1; }
}

# Delete removes the selection; Undo brings it back.
row_delete() {
    click 260 30
    view click $((run_x + run_w / 2)) "$run_y"
    rest
    shot delete-selected
    shown_selected delete-selected
    key Delete
    save delete || return 1
    local want=$((3 - selected))
    expect delete pieces "$want"
}
row_undo_delete() {
    click 260 30
    click 416 66
    save undo-delete && expect undo-delete pieces 3
}

# The chooser: a click on "Straights", a click on "Curves"; then a press on the chooser, a slide down onto
# "Points" with the button held and a release there. Each changes the strip.
row_chooser_click() {
    click 260 30
    rest
    strip_is straights || choose 84 || return 1
    rest
    until_true 2 strip_is straights || { why="the chooser does not come to \"Straights\""; return 1; }
    shot chooser-before
    choose 102 || return 1
    rest
    until_true 3 strip_differs chooser-before chooser-click || { why="the strip did not change"; return 1; }
}
row_chooser_slide() {
    at 64 72
    xdotool mousedown 1
    until_true 3 list_open || { xdotool mouseup 1; why="the chooser's list does not open on the press"; return 1; }
    local y
    for y in 78 84 90 96 102 108 114 120; do xdotool mousemove --window "$window" "$(px 64)" "$(py "$y")"; sleep 0.05; done
    # The choice under the held pointer lights up once a frame has seen it there.
    until_true 3 lit 120 || { xdotool mouseup 1; why="the choice under the held pointer does not light up"; return 1; }
    xdotool mouseup 1
    sleep "$tick" # a frame reads the release with the pointer still on the choice
    rest
    until_true 3 strip_differs chooser-click chooser-slide || { why="the strip did not change after the slide"; return 1; }
}

# runs NAME REGION COLOUR FUZZ: the centres of the runs of a colour along a one-pixel row of a picture, left to
# right (x in the whole picture).
runs() {
    local ox
    IFS='x+' read -r _ _ ox _ <<<"$2"
    mask "$@" txt:- | awk -F'[,: ]+' -v ox="$ox" 'NR > 1 { on = ($0 ~ /#FFFFFF/) }
        on && !was { first = $1 } !on && was { printf "%d ", ox + (first + $1 - 1) / 2 } { was = on }
        END { if (was) printf "%d ", ox + (first + $1) / 2 }'
}

# second_piece NAME CONDITION WHY: the layout saved as NAME holds two pieces, and the second meets an awk condition
# on its record's fields; else 1, with WHY and the pieces in $why.
second_piece() {
    save "$1" || return 1
    expect "$1" pieces 2 || return 1
    awk '$1 == "piece" && $2 == 1 && ('"$2"') { ok = 1 } END { exit !ok }' "$work/$1.txt" ||
        { why="$3: $(grep '^piece' "$work/$1.txt" | tr '\n' ';')"; return 1; }
}

# flex_button: CURVES chosen, the strip slid on until the flexible piece's button (its yellow control points)
# shows; sets fx to the button's middle.
flex_button() {
    choose 102 || return 1
    local k
    for k in 0 1 2 3 4; do
        rest
        shot flex-strip
        if box flex-strip "$(ui_region 560x40+40+82)" "#E2B03C" 12 &&
            [ "$(count flex-strip "$(ui_region 560x40+40+82)" "#E2B03C" 12)" -ge 3 ]; then
            fx=$((bx + bw / 2))
            return 0
        fi
        click 624 100
    done
    why="no flexible piece in the CURVES strip"
    return 1
}

# flex_shaping NAME: a picture NAME of the piece being shaped; sets fy to the row through its middle, fstart and fend
# to its ends and points to the middles of its blue control points along that row, left to right.
flex_shaping() {
    shot "$1"
    box "$1" "$view_region" "#00FF00" 10 || { why="no flexible piece to shape in the plan view"; return 1; }
    fy=$((by + bh / 2)) fstart=$bx fend=$((bx + bw - 1))
    points=($(runs "$1" "440x1+20+$fy" "#0000A9" 10))
    [ "${#points[@]}" -ge 3 ] || { why="the piece shows ${#points[@]} control points"; return 1; }
}

# drag_by X Y DX DY: the button down at a point of the view, the pointer moved by (DX, DY) view units in ten steps
# of the mouse's own motion, the button up.
drag_by() {
    local k
    view at "$1" "$2"
    xdotool mousedown 1
    sleep 0.2
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- $(($3 * width / 6400)) $(($4 * height / 4800))
        sleep 0.06
    done
    sleep 0.3
    xdotool mouseup 1
    sleep "$tick"
}

# flex_started NAME: a straight laid, then a click on the flexible piece's button, which starts the piece to shape
# at the straight's end; flex_shaping NAME finds it.
flex_started() {
    lay_straights 1 || return 1
    flex_button || return 1
    click "$fx" 100
    rest
    flex_shaping "$1"
}

# A click on the flexible piece's button lays nothing: it starts a piece to shape at the open end, with the caption
# that says how; Return lays it.
row_flex_click() {
    flex_started flex-clicked || return 1
    save flex-clicked || return 1
    expect flex-clicked pieces 1 || { why="$why: the click laid the piece"; return 1; }
    click 260 30
    rest
    flex_shaping flex-back || { why="$why, back on the TRACK screen"; return 1; }
    key Return
    rest
    second_piece flex-return '$7 == 1' "no flexible piece laid"
}

# A click on the flexible piece's button, its far (last) control point dragged aside by pointer positions: the piece
# bends round, and a double click on it lays it bent, no tighter than the tightest curve.
row_flex_bend() {
    flex_started flex-before || return 1
    local p3=${points[${#points[@]} - 1]}
    view drag "$p3" "$fy" "$p3" $((fy + 12))
    rest
    shot flex-bent
    view at $((fstart + 2)) "$fy"
    xdotool click --repeat 2 --delay 250 1 # apart by more than a frame of a loaded machine, within the double click's half second
    sleep "$tick"
    rest
    shot flex-laid
    second_piece flex '$7 == 1 && $8 > 2 && $9 >= 37.1' "no flexible piece laid bent within the tightest radius"
}

# A hook: the piece's middle control point dragged far aside by the mouse's own motion. The piece bends only as
# tight as the tightest curve, the caption says so, and Return lays it at that radius.
row_flex_tight() {
    flex_started flex-straight || return 1
    shot flex-caption-before
    local p2=${points[${#points[@]} - 2]}
    drag_by "$p2" "$fy" 0 80
    rest
    shot flex-tight
    [ "$(changed flex-caption-before flex-tight "$(ui_region 600x24+20+160)")" -gt 100 ] ||
        { why="the caption does not change at the tightest bend"; return 1; }
    key Return
    rest
    second_piece flex-tight '$7 == 1 && $8 > 0.2 && $9 >= 37.1 && $9 < 38' "the hook is not held at the tightest radius"
}

# ---- the plan view: where it looks as the layout changes, and what it draws ---------------------------------

# extent NAME REGION COLOUR FUZZ: the x of the first pixel of a colour along a one-pixel row of a picture and the
# x just past its last (in the whole picture); nothing when there is none.
extent() {
    local ox
    IFS='x+' read -r _ _ ox _ <<<"$2"
    mask "$@" txt:- | awk -F'[,: ]+' -v ox="$ox" 'NR > 1 && /#FFFFFF/ { if (first == "") first = $1; last = $1 }
        END { if (first != "") print ox + first, ox + last + 1 }'
}

# A run, the view brought nearer with the ZOOM pad and taken back to the run's start with the MOVE pad, the second
# piece deleted: the view does not move; UNDO shows the piece back where it was, the run whole again.
row_plan_stays() {
    lay_straights 10 || return 1
    rest
    local k found=""
    for k in 1 2 3 4 5 6; do # nearer, until the run's start has left the view
        shot plan-run
        box plan-run "$view_region" "${grey[@]}" && [ "$bx" -le 22 ] && break
        pad_drag 369 456 0 -60
        rest
    done
    for k in 1 2 3 4 5 6 7 8 9 10; do
        shot plan-run
        box plan-run "$view_region" "${grey[@]}" && [ "$bx" -gt 40 ] && { found=1; break; }
        pad_drag 271 456 -120 0 # MOVE carries the eye with the drag: left, to the run's start
        rest
    done
    [ -n "$found" ] || { why="the MOVE pad did not bring the run's start into view"; return 1; }
    # The pieces meet end to end, one band: a click on the first shows it cyan, and so how long a piece is.
    local y=$((by + bh / 2)) start=$bx before
    before=$(runs plan-run "440x1+20+$y" "${grey[@]}")
    [ -n "$before" ] || { why="no track along the run's line"; return 1; }
    view click $((start + 4)) "$y"
    rest
    shot plan-first
    local a b c d
    read -r a b <<<"$(extent plan-first "440x1+20+$y" "${cyan[@]}")"
    [ -n "$b" ] || { why="the click on the first piece shows nothing cyan"; return 1; }
    bw=$((b - a))
    [ "$bw" -ge 8 ] && [ $((a - start)) -le 2 ] && [ $((start - a)) -le 2 ] ||
        { why="the first piece shows cyan from $a to $b for a run from $start"; return 1; }
    # The second piece deleted: a gap as long as a piece right after the first, which stays where it was (the
    # arrow at its new open end over its end).
    view click $((b + bw / 2)) "$y"
    rest
    key Delete
    rest
    shot plan-deleted
    read -r c d <<<"$(extent plan-deleted "$((b - 20))x1+20+$y" "${grey[@]}")"
    [ -n "$d" ] && [ $((c - start)) -le 2 ] && [ $((start - c)) -le 2 ] && [ "$d" -le $((b + 2)) ] &&
        [ "$d" -ge $(((a + b) / 2)) ] ||
        { why="the view moved after Delete: the first piece now from $c to $d, was $start to $b"; return 1; }
    [ "$(count plan-deleted "$((bw - 4))x1+$((b + 2))+$y" "${grey[@]}")" = 0 ] ||
        { why="track where the second piece was deleted"; return 1; }
    click 416 66
    rest
    shot plan-undone
    local back=$((2 * bw - 4)) shown
    shown=$(($(count plan-undone "${back}x1+$((start + 2))+$y" "${grey[@]}") +
        $(count plan-undone "${back}x1+$((start + 2))+$y" "${cyan[@]}")))
    [ "$shown" = "$back" ] || { why="the restored piece is not where it was after UNDO ($shown of $back)"; return 1; }
}

# load_layout FILE NAME: a layout file loaded: put in the saves as NAME, the only file of the list (the rows' saves
# remove every other), then MAIN MENU, LOAD, its row, OK (the dialog keeps its pixel rows), yes.
load_layout() {
    rm -f "$saves"/*.bin
    cp "$1" "$saves/$2"
    click 80 30
    click 320 84
    click 320 212
    xdotool mousemove --window "$window" "$(px 245)" 454
    sleep "$tick"
    xdotool click 1
    sleep "$tick"
    click 480 132
    sleep 2
}
# The sample "demo loop" loaded.
load_demo() { load_layout "$work/sample.bin" "demo loop.bin"; }
# loop_whole NAME: the demo's loop shows whole in a picture of the plan view: its grey box clear of the view's
# edges; sets bx, by, bw and bh to it.
loop_whole() {
    bw="" bh=""
    box "$1" 600x250+20+160 "${grey[@]}" && [ "$bx" -gt 22 ] && [ $((bx + bw)) -lt 618 ] && [ "$by" -gt 162 ] &&
        [ $((by + bh)) -lt 408 ] && [ "$bw" -ge 150 ] && [ "$bh" -ge 50 ]
}
# The demo's plan view draws its items as the ground they stand on, brown or dark green, and, where the loop shows
# whole (its track fits the larger window), nothing grey in the loop's middle: the barn there, whose corrugated roof
# seen from above passed for a piece of track, shows as its brown footprint.
row_plan_demo() {
    load_demo
    click 260 30
    rest
    shot plan-demo
    [ "$(count plan-demo "$run_region" "#9C7A58" 4)" -ge 20 ] || { why="no item drawn as its footprint"; return 1; }
    loop_whole plan-demo || return 0
    local middle="$((bw / 3))x$((bh / 3))+$((bx + bw / 3))+$((by + bh / 3))" n
    n=$(convert "$shots/plan-demo.png" -crop "$middle" +repage \
        -fx "abs(r-g)<0.06 && abs(g-b)<0.06 && r>0.3 && r<0.7 ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:)
    [ "$n" -lt 3 ] || { why="$n grey pixels in the middle of the loop ($middle)"; return 1; }
    [ "$(count plan-demo "$middle" "#9C7A58" 4)" -ge 4 ] || { why="the barn is not drawn as its footprint"; return 1; }
}

# pad_click X Y: a click on a pad at the window's foot (a point of it at 640 x 480; the pads keep their pixels).
pad_click() {
    xdotool mousemove --window "$window" $((width / 2 + $1 - 320)) $((height - 480 + $2))
    sleep "$tick"
    xdotool click 1
    sleep "$tick"
}
# pull_left X Y: the left button down at a point of the view and the mouse moved 150 pixels left by its own motion
# in ten steps, the button up.
pull_left() {
    view at "$1" "$2"
    xdotool mousedown 1
    sleep 0.2
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- -15 0
        sleep 0.06
    done
    sleep 0.3
    xdotool mouseup 1
    sleep "$tick"
}
# stop_trains: the CONTROL screen, both of the demo's speed dials (found by their brass rims) turned down to
# nothing; back on the TRACK screen, the plan view shows the trains standing.
stop_trains() {
    local k
    click 500 30
    rest
    shot controllers
    for k in 16 92; do
        box controllers "60x100+$k+110" "#AC853C" 10 || { why="no speed dial near x $k on the CONTROL screen"; return 1; }
        pull_left $((bx + bw / 2)) $((by + bh / 2))
    done
    click 260 30
    rest
    shot standing-a
    sleep 1
    shot standing-b
    [ "$(changed standing-a standing-b "$run_region")" -lt 20 ] || { why="the trains still run"; return 1; }
}
# quiet_spot NAME Y X0 X1 REACH: the x of laid track on a picture's row Y between X0 and X1 that lies farthest from
# any train within 4 rows of the row (anywhere along it), when that is at least REACH pixels; nothing otherwise.
# Track, ground and the open ends' arrows are no train.
quiet_spot() {
    convert "$shots/$1.png" -crop "640x9+0+$(($2 - 4))" +repage txt:- |
        awk -v x0="$3" -v x1="$4" -v reach="$5" 'NR > 1 {
                split($1, at, /[,:]/); x = at[1]; y = at[2]; c = $3
                split(substr($2, 2), v, /[,)]/); r = v[1] / 255; g = v[2] / 255; b = v[3] / 255
                lo = r < g ? (r < b ? r : b) : (g < b ? g : b); hi = r > g ? (r > b ? r : b) : (g > b ? g : b)
                arrow = (r > 0.5 && g < 0.1 && b < 0.1) || (lo > 0.7 && hi - lo < 0.03)
                if (c != "#808080" && c != "#406B40" && !arrow) train[x] = 1
                if (y == 4 && c == "#808080") track[x] = 1 }
            END {
                best = -1
                for (x = x0; x <= x1; x++) {
                    if (!(x in track)) continue
                    d = 100000
                    for (t in train) { e = x - t; if (e < 0) e = -e; if (e < d) d = e }
                    if (d > best) { best = d; at_x = x }
                }
                if (best >= reach) print at_x }'
}
# on_pixel X Y: the pointer to the middle of a pixel of the pictures (a larger window's pixel there may be thin,
# and its edge miss the track drawn a pixel wide).
on_pixel() {
    xdotool mousemove --window "$window" $(((2 * $1 + 1) * width / 1280)) $(((2 * $2 + 1) * height / 960))
    sleep "$tick"
}
# The demo's plan, its trains stopped: a piece of the loop dragged 75 pixels down, put back by UNDO, clicked again
# and deleted takes one piece away, not a run. After UNDO nothing shows selected, and the click selects that piece
# alone.
row_demo_undo_delete() {
    load_demo
    stop_trains || return 1
    pad_click 413 457 # the whole table
    rest
    shot demo-whole
    loop_whole demo-whole || { why="the loop does not show whole after HOME"; return 1; }
    # A piece of the loop's top or bottom line with no train standing within the longest piece's length of it
    # (the box spans about 635 units; the long bridge is 134).
    local y x c n k step line rows reach=$((bw * 140 / 635))
    for line in "$by 1" "$((by + bh - 1)) -1"; do
        # The line: the middle of the rows near the box's edge that are mostly track (the ribbon is a few pixels
        # wide; the track a click takes runs down its middle).
        read -r n step <<<"$line"
        rows=()
        for ((k = 0; k < 10; k++, n += step)); do
            c=$(count demo-whole "${bw}x1+$bx+$n" "${grey[@]}")
            [ "$c" -gt $((bw / 2)) ] && rows+=("$n")
        done
        [ "${#rows[@]}" -gt 0 ] || continue
        y=$(((rows[0] + rows[${#rows[@]} - 1]) / 2))
        x=$(quiet_spot demo-whole "$y" $((bx + bw / 5)) $((bx + bw * 4 / 5)) "$reach")
        [ -n "$x" ] && break
    done
    [ -n "$x" ] || { why="trains stand all along the loop's top and bottom lines"; return 1; }
    on_pixel "$x" "$y"
    xdotool click 1
    rest
    shot demo-selected
    [ "$(count demo-selected "$view_region" "${cyan[@]}")" -gt 10 ] || { why="the click selects nothing"; return 1; }
    on_pixel "$x" "$y" # and down 75 pixels in ten steps, the button held
    xdotool mousedown 1
    sleep 0.2
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove --window "$window" $(((2 * x + 1) * width / 1280)) $(((2 * y + 1) * height / 960 + 75 * k / 10))
        sleep 0.06
    done
    sleep 0.3
    xdotool mouseup 1
    rest
    click 416 66
    rest
    shot demo-undone
    n=$(count demo-undone "$run_region" "${cyan[@]}")
    [ "$n" = 0 ] || { why="$n pixels still show selected after UNDO"; return 1; }
    on_pixel "$x" "$y"
    xdotool click 1
    rest
    shot demo-reselected
    local a b
    read -r a b <<<"$(extent demo-reselected "600x1+20+$y" "${cyan[@]}")"
    [ -n "$b" ] || { why="the click after UNDO selects nothing"; return 1; }
    [ $((b - a)) -lt $((bw / 3)) ] || { why="the click after UNDO selects a run ($a to $b of the loop's $bw)"; return 1; }
    key Delete
    save demo-delete && expect demo-delete pieces 53
}

# whites NAME: how many pixels of the plan view are the lit white of the chosen open end's arrow (no colour of the
# plan's track, table or trains is a grey as light as that).
white_fx="min(r,min(g,b)) > 0.7 && max(r,max(g,b)) - min(r,min(g,b)) < 0.03 ? 1 : 0"
whites() { convert "$shots/$1.png" -crop "$run_region" +repage -fx "$white_fx" -format "%[fx:int(mean*w*h+0.5)]" info:; }
# reds NAME: how many pixels of the plan view are the lit red of the other open ends' arrows.
reds() {
    convert "$shots/$1.png" -crop "$run_region" +repage -fx "r > 0.6 && g < 0.15 && b < 0.15 ? 1 : 0" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
# white_box NAME: sets bx and by to the top left of the white pixels of the plan view; 1 when there are none.
white_box() {
    local b
    b=$(convert "$shots/$1.png" -crop "$run_region" +repage -fx "$white_fx" -format "%@" info:)
    [[ "$b" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] || return 1
    bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
}
# Then N: the next open end's arrow turns white at once, the others stay red; and with the pointer resting on a
# piece of the strip, N moves the white arrow on, and the piece shown there with it.
row_demo_next_end() {
    click 260 30
    rest
    shot ends-before
    [ "$(reds ends-before)" -gt 50 ] || { why="the open ends' arrows are not red"; return 1; }
    local before after first
    before=$(whites ends-before)
    key n
    rest
    shot ends-next
    after=$(whites ends-next)
    [ "$after" -gt $((before + 8)) ] || { why="N marks no end white ($before white pixels, then $after)"; return 1; }
    white_box ends-next
    first="$bx $by"
    at 254 102
    sleep 1
    key n
    sleep 0.5
    rest
    shot ends-strip
    white_box ends-strip || { why="no end shows white after N on the strip"; return 1; }
    [ "$bx $by" != "$first" ] || { why="N with the pointer on the strip leaves the chosen end where it was"; return 1; }
}

# ---- trains: six double straights from the start marker, seen by the first camera brought near them ----------

# PLACE TRAIN and DELETE TRAIN stand side by side at x 72 and 200; the type chooser right of them, at 328, lists
# the three kinds below itself in one order, whichever is chosen: "DIESEL" at y 84, "STOCK" at 102 and "STEAM" at
# 120. build_vehicle Y: the chooser's choice at y Y (none for 0), then the strip's first vehicle of that kind into
# the built-train slots.
build_vehicle() {
    if [ "$1" != 0 ]; then
        click 328 66
        sleep 0.2
        click 328 "$1"
    fi
    click 121 108
}
# find_track NAME: sets track_x, track_w and track_y to the laid straights in a picture of the 3-D view.
find_track() {
    box "$1" 620x90+0+250 "#76695D" 8 || { why="no track in the view"; return 1; }
    track_x=$bx track_w=$bw track_y=$((by + bh / 2))
}
# near_track: the first camera, across the table, shows the straights small and far, a level line across the table
# top. It is found as the row of the table top's middle with the most of the track's colour (the floor and the
# furniture beyond the table's edges hold much of it); three notches of the wheel with the pointer a little beyond
# the line's left end bring it near, down into the band find_track looks in, the left end staying in view and the
# run reaching across the rest of it.
near_track() {
    rest
    shot train-far
    local b tx ty tw th
    b=$(convert "$shots/train-far.png" -crop "$shown_region" +repage -fx "min(g-r,g-b) > 0.06 ? 1 : 0" \
        -format "%@" info:)
    IFS='x+' read -r tw th tx ty <<<"$b"
    [ "${tw:-0}" -ge 200 ] && [ "${th:-0}" -ge 60 ] || { why="no table top in the view ($b)"; return 1; }
    ty=$((ty + ${shown_region##*+}))
    local y n most=0 row=0 ends
    for ((y = ty + th / 8; y < ty + th * 7 / 8; y += 2)); do
        n=$(count train-far "$((tw / 2))x1+$((tx + tw / 4))+$y" "#76695D" 8)
        [ "$n" -gt "$most" ] && most=$n row=$y
    done
    [ "$most" -ge 20 ] || { why="no track across the table"; return 1; }
    ends=$(extent train-far "$((tw / 2 + tw / 4))x1+$((tx + tw / 4))+$row" "#76695D" 8)
    view at $((${ends%% *} + 30)) $((row - 45))
    local k
    for k in 1 2 3; do
        xdotool click 4
        sleep "$tick"
    done
    rest
}
# status_width NAME: sets status to the width, in screen pixels, of the words on the Train Manager's status line
# (right of the type chooser, as high as its face) in a picture; 0 when the line is empty. "Train placed" is about
# 70 pixels wide, every refusal over 150.
status_width() {
    status=0
    box "$1" "$(ui_region 230x13+402+59)" "#FFFFFF" 20 && status=$((bw * width / 640))
    return 0
}
# status_after NAME MORE [LESS]: the picture NAME, taken again until the words on the status line are more than MORE
# and less than LESS pixels wide, for 5 s by the clock: a loaded machine shows what a click did some frames later.
# Sets status.
status_after() { until_true 5 status_within "$@"; }
status_within() {
    shot "$1"
    status_width "$1"
    [ "$status" -gt "$2" ] && [ "$status" -lt "${3:-100000}" ]
}
# caption NAME COLOUR: the caption beside the pointer (at the view point vx, vy), below it, shows in that colour:
# the teal of a click that acts, the red of a refusal.
caption() {
    [ "$(count "$1" "640x40+0+$vy" "$2" 6)" -gt 40 ]
}
acts="#146E82" refused="#802020"
# A steam loco and a maroon coach: over free track the piece under the pointer lights and the pointer shows
# "place train"; the click places them and the status line says so.
row_train_first() {
    lay_straights 6 || return 1
    click 500 30
    click 257 421
    click 440 30
    near_track || return 1
    shot train-track
    find_track train-track || return 1
    build_vehicle 0
    build_vehicle 102
    vx=$((track_x + 60)) vy=$track_y
    view at "$vx" "$vy"
    sleep 0.3
    shot train-first-aim
    caption train-first-aim "$acts" || { why="no \"place train\" by the pointer over free track"; return 1; }
    view click "$vx" "$vy"
    rest
    status_after train-first 20 110
    [ "$status" -gt 20 ] && [ "$status" -lt 110 ] || { why="the status line does not say \"Train placed\" ($status px)"; return 1; }
    save train-first && expect train-first rakes 1
}
# With one rake on the track, a blue diesel chosen through the chooser and a click on free track: a second rake.
row_train_second() {
    click 440 30
    build_vehicle 84
    view click $((track_x + 190)) "$track_y"
    rest
    shot train-second
    save train-second && expect train-second rakes 2
}
# A diesel chosen and a click on the grass well above the track: the pointer shows a red refusal before the click,
# the status line says why after it, and nothing is placed.
row_train_miss() {
    click 440 30
    build_vehicle 0
    vx=$((track_x + 100)) vy=$((track_y - 40))
    view at "$vx" "$vy"
    sleep 0.3
    shot train-miss-aim
    caption train-miss-aim "$refused" || { why="no red refusal by the pointer off the track"; return 1; }
    view click "$vx" "$vy"
    rest
    status_after train-miss 150
    [ "$status" -gt 150 ] || { why="the status line does not say why nothing was placed ($status px)"; return 1; }
    # Nothing was placed: the diesel is still in the built-train slots, which stand pixel-true 89 pixels above the
    # window's foot (the next row's saved layout counts the rakes).
    local slots_y=$(((height - 89) * 480 / height - 17))
    [ "$(changed train-miss-aim train-miss "440x34+50+$slots_y")" -lt 100 ] || { why="the diesel left the built-train slots"; return 1; }
}
# The diesel clicked onto the coupling between the first train's loco and its coach while placing: it is refused
# (the train stands there) and the standing train is not split.
row_train_onto() {
    click 440 30
    rest
    shot train-onto-before
    box train-onto-before "200x20+${track_x}+$((track_y - 14))" "#4F141B" 10 || { why="no maroon coach on the track"; return 1; }
    vx=$((bx - 2)) vy=$((track_y - 4))
    view at "$vx" "$vy"
    sleep 0.3
    shot train-onto-aim
    caption train-onto-aim "$refused" || { why="no red refusal by the pointer over the standing train"; return 1; }
    view click "$vx" "$vy"
    rest
    status_after train-onto 150
    [ "$status" -gt 150 ] && [ "$(changed train-onto-aim train-onto "$(ui_region 230x18+402+63)")" -gt 20 ] ||
        { why="the status line does not say why nothing was placed ($status px)"; return 1; }
    save train-onto && expect train-onto rakes 2
}
# DELETE TRAIN, the pointer on that coupling: it shows "uncouple"; a click uncouples the coach (one rake more) and
# the status line says so.
row_decouple() {
    click 440 30
    click 200 66
    rest
    shot decouple-before
    box decouple-before "200x20+${track_x}+$((track_y - 14))" "#4F141B" 10 || { why="no maroon coach on the track"; return 1; }
    vx=$((bx - 2)) vy=$((track_y - 4))
    view at "$vx" "$vy"
    sleep 0.3
    shot decouple-aim
    caption decouple-aim "$acts" || { why="no \"uncouple\" by the pointer on the coupling"; return 1; }
    view click "$vx" "$vy"
    rest
    status_after decoupled 100
    [ "$status" -gt 100 ] || { why="the status line does not say what the click did ($status px)"; return 1; }
    save decouple && expect decouple rakes 3
}
# Still deleting, a click on the blue diesel: one rake less; then back to placing.
row_delete_train() {
    click 440 30
    click 200 66
    rest
    shot delete-train-before
    box delete-train-before "300x20+$((track_x + 150))+$((track_y - 14))" "#1E3571" 10 ||
        { why="no blue diesel on the track"; return 1; }
    view click $((bx + bw / 2)) $((by + bh / 2))
    click 72 66
    rest
    shot train-deleted
    save train-delete && expect train-delete rakes 2
}

# ---- the CONTROL screen's camera picks: a click on a train picks it for the camera and never splits it --------
# They carry on from the first train (its loco and coach seen close by the second camera) and turn that camera to
# the train; the train rows after them find the view as the first train left it, loaded back from its save.

# caption_width NAME: sets cw to the width, in window pixels, of the caption below the pointer (at vx, vy) in a
# picture: "uncouple" is about 60 pixels wide, a camera's pick over 150.
caption_width() {
    cw=0
    box "$1" "640x40+0+$vy" "$acts" 6 && cw=$((bw * width / 640))
    return 0
}
# picked_whole BEFORE NAME WHY: after a click that picked the train for the camera, a picture NAME shows the view
# moved from the picture BEFORE (else the row fails with WHY), and the saved layout still holds the one train.
picked_whole() {
    rest
    shot "$2"
    local n
    n=$(changed "$1" "$2" "$view_region")
    [ "${n:-0}" -gt 3000 ] || { why="$3 ($n pixels changed)"; return 1; }
    save "$2" && expect "$2" rakes 1
}
# The CONTROL screen with the loco's controller closed, FOLLOW, and the pointer put on the coupling between the loco
# and its coach: the pointer tells the camera's pick, not "uncouple"; the click turns the camera to the train and
# leaves it whole.
row_follow_coupling() {
    cp "$saves"/*.bin "$work/first-train.bin" || { why="no saved first train to come back to"; return 1; }
    click 500 30
    key ctrl+n # every controller closed: a click on the loco opens its own
    rest
    shot follow-before
    box follow-before "200x20+${track_x}+$((track_y - 14))" "#4F141B" 10 || { why="no maroon coach on the track"; return 1; }
    vx=$((bx - 2)) vy=$((track_y - 4))
    click 445 455 # FOLLOW
    view at "$vx" "$vy"
    sleep 0.3
    shot follow-aim
    caption_width follow-aim
    [ "$cw" -gt 120 ] || { why="the pointer on the coupling does not tell the camera's pick ($cw pixels)"; return 1; }
    view click "$vx" "$vy"
    picked_whole follow-aim follow-picked "the camera did not turn to the train"
}
# ATTACH, and the pointer moved (by the mouse's own motion, not put there) onto the loco's thumbnail in the list:
# its click puts the camera on the train, and the train stays whole. Then the first train's layout comes back.
row_attach_list() {
    attach_by_thumbnail
    local status=$?
    [ -f "$work/first-train.bin" ] && load_layout "$work/first-train.bin" "first train.bin"
    return $status
}
attach_by_thumbnail() {
    click 500 30
    click 445 470 # ATTACH
    rest
    shot attach-before
    # The thumbnail's green, exactly: the grass about the list is a green too.
    box attach-before "$(ui_region 580x50+30+80)" "#286E3C" 3 || { why="no loco in the list"; return 1; }
    local tx=$(((bx + bw / 2) * width / 640)) ty=$(((by + bh / 2) * height / 480)) mx my k
    eval "$(xdotool getmouselocation --shell)"
    mx=$((X + 0)) my=$((Y + 0))
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- $(((tx + X - mx) * k / 10 - (tx + X - mx) * (k - 1) / 10)) \
            $(((ty + Y - my) * k / 10 - (ty + Y - my) * (k - 1) / 10))
        sleep 0.05
    done
    sleep "$tick"
    xdotool click 1
    sleep "$tick"
    picked_whole attach-before attach-picked "the thumbnail's click did not move the camera to the train"
}

# ---- furniture, through the second camera, which shows the whole table from its far side ---------------------
# The barn is put down nearer the far edge than the middle: the rows move it to the right and turn it, and a turn
# that would take its corners over the table's edge is refused.

row_furniture_place() {
    click 500 30
    click 283 421
    click 380 30
    rest
    shot furniture
    table_top furniture
    click 78 108
    on_table 45 45
    item_x=$tx item_y=$ty
    view click "$item_x" "$item_y"
    rest
    shot furniture-placed
    save furniture-place && expect furniture-place scenics 1
}
row_furniture_move() {
    click 380 30
    click 232 72
    view drag "$item_x" $((item_y - 2)) $((item_x + 60)) $((item_y - 2))
    item_x=$((item_x + 60))
    save furniture-move || return 1
    [ "$(moved furniture-place furniture-move scenic "4 5")" = 1 ] || { why="the item did not move"; return 1; }
}
row_furniture_rotate() {
    click 380 30
    click 168 72
    view drag "$item_x" $((item_y - 2)) $((item_x + 80)) $((item_y - 2))
    save furniture-rotate || return 1
    [ "$(moved furniture-move furniture-rotate scenic "7")" = 1 ] || { why="the item did not turn"; return 1; }
}
# turn NAME: the turn of the first item in a saved layout's summary, degrees.
turn() { awk '$1 == "scenic" { print $7; exit }' "$work/$1.txt"; }
# ROTATE, and a click on the barn (the button down and up on the spot): before the click the caption line names
# what it does, and the click turns the barn by its step, 15 degrees.
row_furniture_rotate_click() {
    click 380 30
    click 168 72
    view at "$item_x" $((item_y - 2))
    sleep 0.3
    shot furniture-rotate-aim
    # The caption line under the tool bar: dark words on its light panel.
    local line w h
    line=$(ui_region 300x14+170+86)
    IFS='x+' read -r w h _ _ <<<"$line"
    [ "$(count furniture-rotate-aim "$line" "#DCE1EA" 4)" -gt $((w * h / 2)) ] &&
        [ "$(convert "$shots/furniture-rotate-aim.png" -crop "$line" +repage -fx "intensity < 0.3" \
            -format "%[fx:int(mean*w*h+0.5)]" info:)" -gt $((w * h / 50)) ] ||
        { why="no caption line says what a click does"; return 1; }
    xdotool click 1
    sleep "$tick"
    save furniture-rotate-click || return 1
    grep -q '^scenic 0 BARN01 ' "$work/furniture-rotate-click.txt" || { why="the item is not the barn"; return 1; }
    local by
    by=$(awk -v a="$(turn furniture-rotate)" -v b="$(turn furniture-rotate-click)" \
        'BEGIN { d = b - a; while (d > 180) d -= 360; while (d < -180) d += 360; print (d < 0 ? -d : d) }')
    awk -v d="$by" 'BEGIN { exit !(d > 14.5 && d < 15.5) }' || { why="the click turned the barn by $by degrees"; return 1; }
}
row_furniture_delete() {
    click 380 30
    click 104 72
    view click "$item_x" $((item_y - 2))
    save furniture-delete && expect furniture-delete scenics 0
}
# Through the first camera, which shows the floor in front of the table: a barn clicked on the floor is refused.
row_furniture_off() {
    click 500 30
    click 257 421
    click 380 30
    click 78 108
    view click 560 420
    rest
    shot furniture-off
    save furniture-off && expect furniture-off scenics 0
}

# banner_at NAME: the refusal banner shows in a picture of the lower half of the window; sets bx, by, bw and bh.
banner_at() {
    shot "$1"
    box "$1" 640x240+0+240 "#FF4040" 12
}
# Carrying on through the first camera: a barn clicked on the floor by the window's right edge is refused with a
# banner that stands wholly inside the window, every word of it (not cut to "Cannot place" at the edge), and is
# still there 2.5 s after the click, timed by the clock rather than by frames.
row_message_edge() {
    click 380 30
    click 78 108
    view at 632 400
    local start elapsed
    start=$(date +%s%N)
    xdotool click 1
    until_true 5 banner_at message-edge || { why="no banner after the refusal"; return 1; }
    [ $((bw * width / 640)) -ge 150 ] || { why="the banner is $((bw * width / 640)) pixels wide: cut short"; return 1; }
    [ $((bx + bw)) -le 640 ] && [ "$bx" -gt 0 ] || { why="the banner at $bx, $bw wide, leaves the window"; return 1; }
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$elapsed" -lt 2500 ] && sleep "$(printf '%d.%03d' $(((2500 - elapsed) / 1000)) $(((2500 - elapsed) % 1000)))"
    banner_at message-edge-later
    local shown=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$shown" = 0 ] || { why="the banner went within ${elapsed} ms of the click"; return 1; }
    rest
}

# The L-shaped table of the TABLES screen's presets, through the first camera: a barn clicked in the L's notch,
# where the terrain grid still spans the square round the table, is refused and the layout keeps no item.
row_furniture_notch() {
    click 200 30
    click 64 78
    sleep 0.2
    click 64 115
    click 500 30
    click 257 421
    click 380 30
    click 78 108
    view click 270 215
    shot furniture-notch
    rest
    save furniture-notch && expect furniture-notch scenics 0
}

# near_edge NAME: sets ex and ey to the middle of the table top's near edge in a picture of the 3-D view: the lowest
# point of the top in the middle column, above the camera pads.
near_edge() {
    ex=320
    ey=$(convert "$shots/$1.png" -crop 1x270+320+150 +repage -fx "min(g-r,g-b)" -threshold 6% txt:- |
        awk -F'[,: ]+' 'NR > 1 && /#FFFFFF/ { y = $2 } END { if (y) print y + 150 }')
    [ -n "$ey" ] || { why="no table top in \"$1\""; return 1; }
}

# The first camera over the start-up board, drawn nearer by its ZOOM pad: a barn clicked two pixels inside the
# table's near edge has its point on the table and would stand half over the edge, so it is refused and the layout
# keeps no item.
row_furniture_edge() {
    click 500 30
    click 257 421
    click 380 30
    click 78 108
    local k
    for k in 1 2 3; do view drag 369 470 369 430; done
    rest
    shot furniture-edge-before
    near_edge furniture-edge-before || return 1
    view click "$ex" $((ey - 2))
    shot furniture-edge
    rest
    for k in 1 2 3; do view drag 369 430 369 470; done # the camera back as far as it was, for the rows after
    save furniture-edge && expect furniture-edge scenics 0
}

# notch_point NAME: sets nx and ny to a point of the floor (wood: red over green over blue) inside the L's notch in
# a picture of the plan view: the floor there has table top both along its row and along its column; the point is
# the one of those nearest their middle, above the camera pads (so that the banner shows clear of them). 1 when the
# picture shows too few of them.
notch_point() {
    local at
    at=$(convert "$shots/$1.png" -crop 640x205+0+155 +repage -sample 160x41! \
        -fx "min(g-r,g-b) > 0.06 ? 1 : (r > g && g - b > 0.04 && r - b > 0.15 ? 0.5 : 0)" txt:- |
        awk -F'[,: ]+' 'NR > 1 { x[NR] = $1; y[NR] = $2; top[NR] = /#FFFFFF/; floor_[NR] = /#80808|#7F7F7/
                                  if (top[NR]) { row[$2] = 1; col[$1] = 1 } }
            END { for (k in x) if (floor_[k] && row[y[k]] && col[x[k]]) { n++; sx += x[k]; sy += y[k]; in_[k] = 1 }
                  if (n < 150) exit
                  best = 1e9
                  for (k in in_) { d = (x[k] - sx / n) ^ 2 + (y[k] - sy / n) ^ 2; if (d < best) { best = d; bx = x[k]; by = y[k] } }
                  print bx * 4 + 2, by * 5 + 157 }')
    [ -n "$at" ] || return 1
    read -r nx ny <<<"$at"
}

# The L-shaped preset in the furniture screen's 2-D view, zoomed out by its ZOOM pad until the notch shows: a barn clicked on
# the floor in the notch is refused with the 3-D view's words, and the layout keeps no item.
row_furniture_notch_2d() {
    click 200 30
    click 64 78
    sleep 0.2
    click 64 115
    click 380 30
    click 40 66 # ADD: the screen keeps the mode the rows before left it in
    click 78 108
    click 576 72
    rest
    local k found=""
    for k in 1 2 3 4 5 6 7 8; do
        shot notch-2d
        notch_point notch-2d && { found=1; break; }
        pad_drag 369 456 0 40
        pad_drag 369 456 0 40
    done
    [ -n "$found" ] || { why="the plan view shows no notch"; click 576 72; return 1; }
    view at "$nx" "$ny"
    xdotool click 1
    shot notch-2d-click
    click 576 72 # back to the 3-D view for the rows after
    # Nothing else in the plan view changes: the refusal's banner shows wherever it finds room by the pointer, so the
    # whole view counts, less the pointer's own arrow.
    local all arrow
    all=$(changed notch-2d notch-2d-click "600x310+20+90")
    arrow=$(changed notch-2d notch-2d-click "28x36+$((nx > 4 ? nx - 4 : 0))+$((ny - 4))")
    [ $((all - arrow)) -gt 50 ] || { why="no refusal showed ($all pixels changed, $arrow by the arrow)"; return 1; }
    save notch-2d && expect notch-2d scenics 0
}

# An L drawn on the TABLES screen, at both sizes the same clicks. Its notch takes in the middle of the designer's
# board, where a new layout's start marker begins: the marker stands in the table's body instead, so the first two
# pieces laid from it lie on the table. The run goes on to the table's edge, where the piece resting under the
# pointer shows in the refusal colour before the click, and the click lays nothing.
row_track_notch() {
    click 200 30
    click 192 84 # CLEAR, and YES to its question
    click 480 126
    local p
    for p in "150 160" "450 160" "450 400" "330 400" "330 280" "150 280" "150 160"; do view click $p; done
    rest
    # One click each on the strip's second button (the plan behind the strip is darker than at the start, so the
    # strip is not compared with its first picture).
    click 260 30
    choose 84 || return 1
    rest
    at 250 100
    local k
    for k in 1 2; do click 254 102; done
    save track-notch-start || return 1
    expect track-notch-start pieces 2 || { why="$why: the start marker has no room for two pieces"; return 1; }
    click 260 30
    at 250 100
    for k in $(seq 28); do click 254 102; done # more than the arm holds at both sizes
    at 250 100
    sleep 0.5
    at 252 102
    sleep 1
    shot track-notch
    [ "$(count track-notch "$view_region" "#FF4040" 12)" -gt 8 ] ||
        { why="the piece over the table's edge does not show in the refusal colour"; return 1; }
    save track-notch-edge || return 1
    local laid
    laid=$(value track-notch-edge pieces)
    [ "$laid" -lt 30 ] || { why="all $laid pieces were laid: the run never reached the edge"; return 1; }
    click 260 30
    at 250 100
    sleep 0.5
    at 252 102
    sleep 1
    xdotool click 1
    sleep "$tick"
    rest
    save track-notch && expect track-notch pieces "$laid"
}

# green_top NAME: sets gx, gy, gw and gh to the box round the table's green top in a picture of the view below the
# furniture strip; 1 when there is none.
green_top() {
    local b
    b=$(convert "$shots/$1.png" -crop 640x270+0+160 +repage -fx "min(g-r,g-b)" -threshold 6% -format "%@" info:)
    [[ "$b" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    gw=${BASH_REMATCH[1]} gh=${BASH_REMATCH[2]} gx=${BASH_REMATCH[3]} gy=$((BASH_REMATCH[4] + 160))
    [ "$gw" -ge 200 ] && [ "$gh" -ge 100 ]
}
# furniture_home: the Home button beside the furniture screen's camera pads, which keep their pixels at the foot.
furniture_home() {
    xdotool mousemove --window "$window" $((width / 2 + 94)) $((height - 24))
    sleep "$tick"
    xdotool click 1
    sleep 0.5
}

# TABLES, BOARD (a new layout keeps the table of the one before), then the furniture screen's 2-D view, framed whole
# by Home: with the barn chosen, the pointer on the board's outer corner shows the barn in the refusal colour with
# the reason beside it before any click, and the click places nothing; the pointer in the board's middle shows no
# refusal and its click places the barn. Then DELETE on the bare board says that nothing is there and deletes
# nothing.
row_furniture_corner_2d() {
    click 200 30
    click 64 78
    sleep 0.2
    click 64 99
    click 380 30
    click 40 66
    click 78 108
    click 576 72
    furniture_home
    rest
    shot corner-2d
    green_top corner-2d || { why="no board in the 2-D view"; click 576 72; return 1; }
    vx=$gx vy=$gy
    view at "$vx" "$vy"
    sleep 0.3
    shot corner-2d-aim
    caption corner-2d-aim "$refused" || { why="no red refusal by the pointer on the corner"; click 576 72; return 1; }
    view click "$vx" "$vy"
    vx=$((gx + gw / 2)) vy=$((gy + gh / 2))
    view at "$vx" "$vy"
    sleep 0.3
    shot corner-2d-middle
    caption corner-2d-middle "$refused" && { why="a refusal by the pointer in the board's middle"; click 576 72; return 1; }
    view click "$vx" "$vy"
    click 104 66 # DELETE, on the bare board a quarter of the way across
    view at $((gx + gw / 4)) "$vy"
    shot corner-2d-bare
    xdotool click 1
    sleep "$tick"
    shot corner-2d-nothing
    click 40 66
    click 576 72 # back to ADD and the 3-D view for the rows after
    [ "$(changed corner-2d-bare corner-2d-nothing "$view_region")" -gt 100 ] ||
        { why="DELETE on the bare board said nothing"; return 1; }
    save corner-2d && expect corner-2d scenics 1
}

# clear_table: CLEAR on the TABLE screen, and YES to its question.
clear_table() {
    click 192 84
    click 480 126
    rest
}
# The TABLE screen: after CLEAR the chooser reads as it reads after CLEAR again with L-SHAPE chosen between, which
# it names; a triangle drawn and closed on the cleared paper takes no further point from clicks on blank paper,
# inside it or beside it.
row_table_closed() {
    click 200 30
    clear_table
    shot chooser-tables
    click 64 78
    sleep 0.2
    click 64 115
    rest
    shot chooser-l
    [ "$(changed chooser-tables chooser-l "$(ui_region 110x14+8+71)")" -gt 20 ] ||
        { why="TABLES does not name the preset chosen"; return 1; }
    clear_table
    shot chooser-cleared
    [ "$(changed chooser-tables chooser-cleared "$(ui_region 110x14+8+71)")" -lt 10 ] ||
        { why="TABLES still names the preset after CLEAR"; return 1; }
    local p
    for p in "200 200" "440 200" "320 380" "200 200"; do view click $p; done
    view click 320 260
    view click 560 420
    rest
    save table-closed || return 1
    expect table-closed outlines 1 || return 1
    awk '$1 == "outline" && $3 == 3 && $4 == 1 { ok = 1 } END { exit !ok }' "$work/table-closed.txt" ||
        { why="not one closed triangle: $(grep '^outline' "$work/table-closed.txt")"; return 1; }
}

# The demo: TABLE, TABLES, BOARD asks before the table changes (the question darkens the plan), and NO keeps the
# round table and everything on it.
choose_board() {
    click 200 30
    rest
    shot board-before
    click 64 78
    sleep 0.2
    click 64 99
    rest
    shot board-question
    [ "$(changed board-before board-question 600x150+20+260)" -gt 20000 ] ||
        { why="BOARD asked nothing before it changed the table"; return 1; }
}
row_board_no() {
    load_demo
    save board-demo || return 1
    choose_board || return 1
    click 160 126 # NO
    save board-no || return 1
    cmp -s <(grep '^outline' "$work/board-demo.txt") <(grep '^outline' "$work/board-no.txt") ||
        { why="NO did not keep the round table"; return 1; }
    local key
    for key in pieces rakes scenics; do expect board-no "$key" "$(value board-demo "$key")" || return 1; done
}
# YES takes the board and removes what lies off it: fewer pieces, every one left on the board.
row_board_yes() {
    choose_board || return 1
    click 480 126 # YES
    save board-yes || return 1
    [ "$(value board-yes pieces)" -lt "$(value board-demo pieces)" ] || { why="YES removed no track"; return 1; }
    [ "$(value board-yes rakes)" -le "$(value board-demo rakes)" ] || { why="YES added trains"; return 1; }
    awk '$1 == "piece" && ($4 < -303 || $4 > 299 || $5 < -153 || $5 > 149) { print; bad = 1 } END { exit bad }' \
        "$work/board-yes.txt" >"$work/off.txt" || { why="track left off the board: $(head -1 "$work/off.txt")"; return 1; }
}

# ---- landscape ------------------------------------------------------------------------------------------------

row_terrain_raise() {
    click 320 30
    rest
    shot landscape
    table_top landscape
    on_table 40 50
    hill_x=$tx hill_y=$ty
    view hold "$hill_x" "$hill_y" 0.8
    save raise || return 1
    [ "$(value raise terrain)" -gt 0 ] || { why="no ground raised"; return 1; }
}
row_terrain_lower() {
    click 320 30
    click 262 66
    on_table 70 50
    view hold "$tx" "$ty" 0.8
    save lower || return 1
    awk '$1 == "terrain" && $3 > 0 { ok = 1 } END { exit !ok }' "$work/lower.txt" || { why="no ground lowered"; return 1; }
}
row_terrain_flatten() {
    click 320 30
    click 326 66
    view hold "$hill_x" "$hill_y" 1.5
    save flatten || return 1
    local before after
    before=$(value lower terrain) after=$(value flatten terrain)
    [ "$after" -lt "$before" ] || { why="the hill kept $after of $before raised points"; return 1; }
}
row_terrain_paint() {
    click 320 30
    click 72 66
    click 124 98
    on_table 20 70
    view hold "$tx" "$ty" 1
    save paint || return 1
    awk '$1 == "terrain" && $4 > 0 { ok = 1 } END { exit !ok }' "$work/paint.txt" || { why="no ground painted"; return 1; }
}

# ---- the table designer: the start-up table's plan, corners at (217, 238) and (424, 342) -------------------

row_table_corner() {
    save table-before || return 1
    click 200 30
    view drag 424 342 470 380
    save table-corner || return 1
    cmp -s <(grep '^outline' "$work/table-before.txt") <(grep '^outline' "$work/table-corner.txt") &&
        { why="the outline did not change"; return 1; }
    return 0
}
row_table_curve() {
    click 200 30
    view click 320 238 3
    save table-curve || return 1
    awk '$1 == "outline" && $5 > 0 { ok = 1 } END { exit !ok }' "$work/table-curve.txt" ||
        { why="no curved edge: $(grep '^outline' "$work/table-curve.txt")"; return 1; }
}

# ---- cameras: the CONTROL screen's camera buttons change the view, and the first brings it back -------------

row_camera_buttons() {
    click 500 30
    rest
    # From camera 1, turned by its PAN pad so that it differs from every other camera's start, whichever camera
    # the rows before left chosen.
    click 257 421
    pad_drag 320 456 120 0
    rest
    shot camera-1
    click 283 421
    rest
    shot camera-2
    click 257 421
    rest
    shot camera-1-again
    local n
    n=$(changed camera-1 camera-2 640x240+0+120)
    [ "${n:-0}" -gt 10000 ] || { why="camera 2 shows the same view ($n pixels differ)"; return 1; }
    n=$(changed camera-1 camera-1-again 640x240+0+120)
    [ "${n:-0}" -lt 2000 ] || { why="camera 1 did not come back ($n pixels differ)"; return 1; }
}

# ---- the numbered cameras on a table without track, and the wheel's nearest ---------------------------------

# green NAME REGION: how many pixels of a region of a picture are the table top's green (green well above red and
# blue); the floor, the walls and the table's edge are not.
green() {
    convert "$shots/$1.png" -crop "$2" +repage -fx "min(g-r,g-b) > 0.06 ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}
shown_region=640x250+0+160 # the view between the Control screen's bars and above its pads
shown_pixels=160000
# After NEW on the sample's oval table, each numbered camera shows the table and something beyond it: a tenth of the
# view or more is table top, and a twentieth or more is not (its edge, the floor, the walls): no view of grass,
# floor or wall alone.
row_cameras_after_new() {
    load_demo
    new_layout
    click 500 30
    local k n xs=(257 283 308 332 357 382)
    for k in 0 1 2 3 4 5; do
        click "${xs[k]}" 421
        rest
        shot "camera-new-$((k + 1))"
        n=$(green "camera-new-$((k + 1))" "$shown_region")
        [ "$n" -ge $((shown_pixels / 10)) ] && [ "$n" -le $((shown_pixels * 19 / 20)) ] ||
            { why="camera $((k + 1)) shows $n of $shown_pixels pixels of table top"; return 1; }
    done
}
# Sixty notches of the wheel in at the view's middle, on camera 1: the view still shows more than table top (its
# edge, the floor beyond), not one flat green.
row_wheel_in_control() {
    click 257 421
    view at 320 280
    local k
    for k in $(seq 60); do
        xdotool click 4
        sleep 0.02
    done
    sleep 0.5
    rest
    shot wheel-in-60
    local n
    n=$(green wheel-in-60 "$shown_region")
    [ "$n" -le $((shown_pixels * 19 / 20)) ] || { why="after 60 notches in, $n of $shown_pixels pixels are table top"; return 1; }
}

# ---- the MAIN MENU's name entry and the help screen's links ----------------------------------------------------

# SAVE takes a name typed at once, in place of the name given before (here the sample's, loaded), and writes it
# under that name alone: the sample stays as it was.
row_save_name_typed() {
    rm -f "$saves"/*.bin
    cp "$work/sample.bin" "$saves/demo loop.bin"
    click 80 30
    click 320 84 # LOAD: the sample is the only row
    click 320 212
    xdotool mousemove --window "$window" "$(px 245)" 454 # the list's OK keeps its pixel row
    sleep "$tick"
    xdotool click 1
    sleep "$tick"
    click 480 132 # YES
    sleep 1
    click 192 84 # SAVE, and the name typed straight away
    xdotool type --delay 15 yard
    sleep "$tick"
    click 520 144 # OK
    until_true 10 test -f "$saves/yard.bin" || { why="SAVE wrote no yard.bin ($(ls "$saves" | tr '\n' ' '))"; return 1; }
    cmp -s "$saves/demo loop.bin" "$work/sample.bin" || { why="the sample was written over"; return 1; }
    "$probe" "$saves/yard.bin" >/dev/null || { why="yard.bin does not load"; return 1; }
}

# ---- the main menu's questions and panels, answered by keys ------------------------------------------------

# The second line of a question, between its YES and NO, where the question of an unchanged layout has none: its
# dark text counted on the light panel.
detail_region=180x10+230+108
# question_lines NAME: sets lines to the dark pixels of a picture's second question line.
question_lines() {
    lines=$(convert "$shots/$1.png" -crop "$(ui_region $detail_region)" +repage -fx "intensity < 0.4" \
        -format "%[fx:int(mean*w*h+0.5)]" info:)
}
# panel_light NAME REGION: the pixels of a picture's region in the light colour of the questions' and messages'
# panels, under their buttons.
panel_light() { count "$1" "$(ui_region "$2")" "#D8DEE6" 8; }
# asking NAME: a picture NAME taken now shows a question: its panel spans the screen, to the left edge where a
# message's panel and the main menu's name panel do not reach.
asking() {
    shot "$1"
    [ "$(panel_light "$1" 40x20+10+150)" -gt 300 ]
}
# telling NAME: a picture NAME taken now shows a message: a panel in the middle that is no question's.
telling() {
    shot "$1"
    [ "$(panel_light "$1" 200x20+220+150)" -gt 1500 ] && [ "$(panel_light "$1" 40x20+10+150)" -lt 100 ]
}
# menu_quit NAME: MAIN MENU, QUIT; once the question shows, its picture NAME.
menu_quit() {
    click 80 30
    click 576 84
    until_true 3 asking "$1" || { why="QUIT asks nothing"; return 1; }
}
# answer_no: Escape answers NO: the question goes and the program runs on.
answer_no() {
    key Escape
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { why="Escape ended the program"; return 1; }
    ! asking after-escape || { why="Escape left the question up"; return 1; }
}

# A layout just made: QUIT asks only whether to quit.
row_quit_unchanged() {
    menu_quit quit-unchanged || return 1
    question_lines quit-unchanged
    [ "$lines" -lt 10 ] || { why="QUIT of an unchanged layout has a second line ($lines pixels)"; return 1; }
    answer_no
}

# A piece laid (whichever the TRACK screen's strip offers first): QUIT says that the changes since the last save
# will be lost.
row_quit_changed() {
    click 260 30
    rest
    at 250 100
    click 254 102
    menu_quit quit-changed || return 1
    question_lines quit-changed
    [ "$lines" -ge 30 ] || { why="QUIT after an edit does not name the changes ($lines pixels)"; return 1; }
    answer_no
}

# SAVE, a name typed at once as a hand types it and Return: the layout is saved under it; then QUIT names no
# changes, the layout being saved.
row_save_return() {
    rm -f "$saves"/*.bin
    click 80 30
    click 192 84
    xdotool type --delay 15 sidings
    key Return
    until_true 10 test -f "$saves/sidings.bin" || { why="Return saved no sidings.bin ($(ls "$saves" | tr '\n' ' '))"; return 1; }
    "$probe" "$saves/sidings.bin" >/dev/null || { why="sidings.bin does not load"; return 1; }
    menu_quit quit-saved || return 1
    question_lines quit-saved
    [ "$lines" -lt 10 ] || { why="QUIT after the save still names changes ($lines pixels)"; return 1; }
    answer_no
}

# The demo loaded and its trains left to run ten seconds: QUIT asks only whether to quit, as for a layout just made.
# Running trains change where they stand and which pieces they hold, which a save keeps, but nothing was edited.
# Two saves a moment apart then show that the trains did run.
row_demo_runs_unchanged() {
    load_demo
    local began=$SECONDS
    rest
    until_true 15 test $((SECONDS - began)) -ge 10
    menu_quit demo-ran-quit || return 1
    question_lines demo-ran-quit
    [ "$lines" -lt 10 ] || { why="QUIT after the demo's trains ran names changes ($lines pixels)"; return 1; }
    answer_no || return 1
    save demo-ran || return 1
    sleep 2
    save demo-ran-later || return 1
    [ "$(moved demo-ran demo-ran-later rake "4 5")" -ge 1 ] || { why="the demo's trains stood still"; return 1; }
}

# closes_asking NAME HOW...: the window asked to close by HOW (a command); the question shows with the changes
# line, and NO keeps the program running.
closes_asking() {
    local name=$1
    shift
    "$@" || { why="cannot ask the window to close ($*)"; return 1; }
    until_true 3 asking "$name" || { why="$* closed the window or asked nothing"; return 1; }
    question_lines "$name"
    [ "$lines" -ge 30 ] || { why="the question after $* does not name the changes ($lines pixels)"; return 1; }
    answer_no
}
# A piece laid, then the window manager's close (the WM_DELETE_WINDOW request probe_close sends as a window
# manager does; the X server has none) and Alt+F4: each asks QUIT's question with the changes line, and NO keeps
# the work. SIGTERM at the end of the table still ends the program at once.
row_close_changed() {
    click 260 30
    rest
    at 250 100
    click 254 102
    closes_asking close-wm "$build/tests/probe_close" "$window" || return 1
    xdotool windowfocus "$window" 2>/dev/null
    closes_asking close-alt-f4 xdotool key alt+F4
}

# still NAME REGION: a picture NAME taken now, and the region the same half a second later (nothing fades there).
still() {
    shot "$1-before"
    sleep 0.5
    shot "$1"
    [ "$(changed "$1-before" "$1" "$2")" -lt 50 ]
}
# Escape closes SAVE's name panel, LOAD's list and DELETE's list: the main menu shows as before each opened.
row_escape_closes() {
    local button
    click 80 30
    rest
    # The banner of the save before stays its three seconds by the pointer: the menu is pictured once it has gone.
    until_true 8 still menu-closed "$(ui_region 600x300+20+100)" || { why="the main menu never settles"; return 1; }
    for button in 192 320 448; do
        click "$button" 84
        rest
        shot "menu-open-$button"
        [ "$(changed menu-closed "menu-open-$button" "$(ui_region 600x300+20+100)")" -gt 500 ] ||
            { why="the panel of the button at $button does not open"; return 1; }
        key Escape
        rest
        shot "menu-escaped-$button"
        [ "$(changed menu-closed "menu-escaped-$button" "$(ui_region 600x300+20+100)")" -lt 200 ] ||
            { why="Escape leaves the panel of the button at $button up"; return 1; }
    done
}

# SAVE under a name that is a symbolic link: refused at once, with the reason, and never asked to overwrite; the
# file the link names is untouched.
row_save_link() {
    echo outside >"$work/outside.bin"
    ln -sf "$work/outside.bin" "$saves/linked.bin"
    click 80 30
    click 192 84
    xdotool type --delay 15 linked
    key Return
    until_true 3 telling save-link || { why="SAVE over a link tells nothing"; return 1; }
    ! asking save-link-asked || { why="SAVE over a link asks before it refuses"; key Escape; return 1; }
    grep -q "COULDN'T SAVE LAYOUT: not a regular file" "$work/run.err" || { why="no reason given for the refusal"; return 1; }
    key Return # the message's OK
    until_true 3 eval '! telling save-link-answered' || { why="Return leaves the message up"; return 1; }
    [ "$(cat "$work/outside.bin")" = outside ] || { why="the link's file was written"; return 1; }
    rm -f "$saves/linked.bin"
}

# words NAME REGION: the columns (start and end, in the picture) of each word of light text on the dark panel of a
# region, one word a line: columns apart by more than 4 pixels are two words.
words() {
    local x0
    IFS='x+' read -r _ _ x0 _ <<<"$2"
    convert "$shots/$1.png" -crop "$2" +repage -fx "g > 0.4" -scale "$(echo "$2" | cut -dx -f1)x1!" -threshold 0 txt:- |
        awk -v x0="$x0" -F'[,:]' 'NR > 1 && /#FFFFFF|white/ { if (start == "" || $1 - end > 4) { if (start != "") print x0 + start, x0 + end; start = $1 } end = $1 }
            END { if (start != "") print x0 + start, x0 + end }'
}
# word_middle N: sets wx to the middle of the N-th link of the help screen's navigation bar, as drawn in the picture
# help-nav; 1 when there is no such word.
word_middle() {
    local line
    line=$(words help-nav 500x24+70+58 | sed -n "${1}p")
    [ -n "$line" ] || return 1
    wx=$(((${line% *} + ${line#* }) / 2))
}
# content_shot NAME: the help screen's content page as it is now.
content_shot() {
    rest
    sleep 0.5
    shot "$1"
}

# A click at the middle of a help link's words, as the picture shows them, opens the link: "Land", then "Track"
# (the fourth and fifth links of the navigation bar); each changes the content page.
row_help_link_middle() {
    click 80 30
    rest
    key F1
    sleep 1
    content_shot help-nav
    word_middle 4 || { why="no fourth link in the navigation bar"; return 1; }
    view click "$wx" 70
    content_shot help-land
    [ "$(changed help-nav help-land 480x200+80+130)" -gt 500 ] || { why="the middle of \"Land\" opened nothing"; key Escape; return 1; }
    word_middle 5 || { why="no fifth link in the navigation bar"; key Escape; return 1; }
    view click "$wx" 70
    content_shot help-track
    local n
    n=$(changed help-land help-track 480x200+80+130)
    key Escape
    [ "$n" -gt 500 ] || { why="the middle of \"Track\" (x $wx) opened nothing ($n pixels changed)"; return 1; }
}

# ---- the table ------------------------------------------------------------------------------------------------

# name            starts from
table=(
    "lay             new"
    "select          -"
    "drag            -"
    "undo_drag       -"
    "delete          -"
    "undo_delete     -"
    "rotate          -"
    "flex_click      new"
    "flex_bend       new"
    "flex_tight      new"
    "plan_stays      new"
    "chooser_click   new"
    "chooser_slide   -"
    "train_first     new"
    "follow_coupling -"
    "attach_list     -"
    "train_second    -"
    "train_miss      -"
    "train_onto      -"
    "decouple        -"
    "delete_train    -"
    "furniture_place new"
    "furniture_move  -"
    "furniture_rotate -"
    "furniture_rotate_click -"
    "furniture_delete -"
    "furniture_off   new"
    "message_edge    -"
    "furniture_edge  new"
    "terrain_raise   new"
    "terrain_lower   -"
    "terrain_flatten -"
    "terrain_paint   -"
    "table_corner    new"
    "table_curve     -"
    "camera_buttons  new"
    "furniture_notch new"
    "furniture_notch_2d new"
    "track_notch     new"
    "save_name_typed new"
    "help_link_middle new"
    "furniture_corner_2d new"
    "table_closed    new"
    "quit_unchanged  new"
    "quit_changed    -"
    "save_return     -"
    "escape_closes   -"
    "save_link       -"
    # Last, the rows that load the sample: its room stays for the new layouts of the rows after a load, whose
    # points are the start's room.
    "board_no        new"
    "board_yes       -"
    "plan_demo       new"
    "demo_undo_delete new"
    "demo_next_end   -"
    "cameras_after_new new"
    "wheel_in_control -"
    "demo_runs_unchanged new"
    "close_changed   new"
)

# Marks the rows to run: those asked for (all by default) less those skipped, and the rows they carry on from.
declare -A wanted=()
names=()
for line in "${table[@]}"; do
    read -r name _ <<<"$line"
    names+=("$name")
    [ -z "${GESTURE_ROWS:-}" ] || [[ " $GESTURE_ROWS " == *" $name "* ]] && wanted[$name]=1
    [[ " ${GESTURE_SKIP:-} " == *" $name "* ]] && unset "wanted[$name]"
done
for ((i = ${#table[@]} - 1; i > 0; i--)); do
    read -r name start <<<"${table[i]}"
    [ -n "${wanted[$name]:-}" ] && [ "$start" = - ] && wanted[${names[i - 1]}]=1
done

# window_is SIZE: the window has that size; sets X, Y, width and height.
window_is() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    width=$WIDTH height=$HEIGHT
    [ "$1" = "${width}x${height}" ]
}

# strip_in: the picture strip-straights shows the TRACK screen's strip (its khaki between the buttons), as the
# picture before it did: the strip has slid in and stands. Sets strip_seen when the picture shows the strip.
strip_in() {
    local region w h
    region=$(ui_region 560x40+40+82)
    IFS='x+' read -r w h _ _ <<<"$region"
    [ -f "$shots/strip-straights.png" ] && mv "$shots/strip-straights.png" "$shots/strip-last.png"
    shot strip-straights
    strip_seen=""
    [ "$(count strip-straights "$region" "#A6A958" 12)" -gt $((w * h / 8)) ] && strip_seen=1
    [ -n "$strip_seen" ] && [ -f "$shots/strip-last.png" ] &&
        [ "$(changed strip-last strip-straights "$region")" -lt 200 ]
}

# run_size SIZE: the wanted rows in one run of the program at that size; fails when a row failed or the program
# ended. Run in a subshell of its own, so that a crash ends that size alone; the subshell ends its program when it
# ends, also when the table is asked to end.
run_size() {
    local size=$1 failed=()
    trap 'e2e_kill KILL "$pid"' EXIT
    case "$size" in
    640x480) e2e_settings 0 1 0 ;;
    1024x768) e2e_settings 2 1 0 ;;
    *) fail "no setting for $size" ;;
    esac
    e2e_step="the start at $size"
    e2e_start_cmx2
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    # A loaded machine may map the window at its first size before the asked one.
    until_true 15 window_is "$size" || fail "the window is ${width}x${height}, not $size"
    sleep 3
    # The TRACK screen as it first shows: the chooser on "Straights"; then back to the MAIN MENU. A program still
    # starting (a slow one, sanitised or on a loaded machine) may not take the click yet: while no strip shows, the
    # click is given again every 10 s, for a minute by the clock.
    rm -f "$shots/strip-straights.png" "$shots/strip-last.png"
    click 260 30
    rest
    local began=$SECONDS clicked=$SECONDS strip_seen="" pause=0.1
    until strip_in; do
        [ $((SECONDS - began)) -lt 60 ] || fail "the TRACK screen's strip does not come in"
        [ -z "$strip_seen" ] && [ $((SECONDS - clicked)) -ge 10 ] && { click 260 30; rest; clicked=$SECONDS; }
        sleep "$pause" # each look takes and reads a picture: a slow start costs a look every half second at most
        pause=0.5
    done
    click 80 30
    for line in "${table[@]}"; do
        read -r name start <<<"$line"
        [ -n "${wanted[$name]:-}" ] || continue
        e2e_step="row $name at $size"
        [ "$start" = new ] && new_layout
        why=""
        began=$SECONDS
        if "row_$name"; then
            echo "pass $size $name ($((SECONDS - began)) s)"
        else
            echo "FAIL $size $name: $why"
            failed+=("$size $name")
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended in row $name"
    done
    e2e_step="the end at $size"
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM"
    pid=""
    [ -n "${CMX2_E2E_SHOTS:-}" ] && for f in "$shots"/*.png; do
        case "$f" in *-640.png | *-1024.png) ;; *) mv "$f" "${f%.png}-$width.png" ;; esac
    done
    [ "${#failed[@]}" = 0 ] || fail "${#failed[@]} rows failed: $(printf '%s; ' "${failed[@]}")"
}

# A size that fails does not stop the next: the table says what fails at every size before it fails. A crash fails
# its size as any other fault does, with its report and the row it came in: no size runs again.
failed_sizes=()
for size in ${GESTURE_SIZES:-640x480 1024x768}; do
    (run_size "$size") &
    pids=("$!")
    wait "$!" || failed_sizes+=("$size")
    pids=()
done
[ "${#failed_sizes[@]}" = 0 ] || { echo "FAIL at ${failed_sizes[*]}"; exit 1; }
echo "PASS"
