#!/usr/bin/env bash
# Cmx2 on the generated data, "demo loop" loaded, the camera pads and buttons under the hand, at 640 x 480 and at 1024
# x 768: the six camera buttons show six different pictures; a fixed sequence of drags from the second camera frames a
# house, the same at both sizes; every pad of every screen that has pads (the track screen's plan view, LANDSCAPE,
# furniture, the Train Manager, CONTROL) dragged 300 pixels each way leaves the table in view; and a PAN drag carried
# on below the window's bottom edge goes on turning the view while the pointer moves, and the release puts the pointer
# back on the pad where the press began. The same drags give the same view with every frame stretched as on a loaded
# machine. The wheel zooms and comes back on three screens; equal ZOOM drags in and out return; long ZOOM drags on the
# landscape keep the eye over the table; Home (key and button) frames the table. The wheel out towards the window's
# corners on the landscape keeps the table in view; Home, the key and the button, frames the table on the Train
# Manager and brings the numbered camera back to the layout's view on CONTROL. Set CMX2_E2E_SHOTS to a folder to
# keep the pictures.
# usage: e2e_camera_pads.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
cd "$work/data"

# Points of the window: x on the 640-wide layout of the bars, y in pixels; the Control screen's camera bar grows
# with the width (c), the other screens' pads keep their pixel size at the bottom middle.
sx() { echo $(($1 * W / 640)); }
cx() { echo $((W / 2 + $1 * W / 640)); }
cy() { echo $((H - $1 * W / 640)); }
at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.2; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.35; }
away() { at $((W - 4)) $((H / 2)); }

# snap NAME: the window's picture as SIZE_NAME.png in $shots.
snap() {
    sleep "${2:-0.4}"
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$1\" at ${W}x$H"
    last="$shots/${W}x${H}_$1.png"
    import -window "$window" "$last" 2>/dev/null || fail "cannot take a picture of \"$1\""
}

# green: the table's green in the view between the bars of $last, in thousandths.
green() {
    convert "$last" -crop "${W}x$((H - 220))+0+150" +repage -scale 25% -fx "g > r + 0.05 && g > b + 0.05" \
        -format "%[fx:int(mean*1000)]" info:
}

# drag X Y DX DY: the button down on a pad, the pointer moved by (DX, DY) in three steps, the button up.
drag() {
    xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove_relative -- $(($3 / 3)) $(($4 / 3)) sleep 0.05 \
        mousemove_relative -- $(($3 / 3)) $(($4 / 3)) sleep 0.05 \
        mousemove_relative -- $(($3 / 3)) $(($4 / 3)) sleep 0.15 mouseup 1 sleep 0.15
}

# The pads of each screen: the mode bar's icon, then the pads' row ("plain": the pixel-sized pads at the bottom;
# "bar": the Control screen's camera bar).
screens="track:260:plain landscape:320:plain furniture:380:plain train:440:plain control:500:bar"
# The drags of each pad: pad (0 MOVE, 1 PAN, 2 ZOOM), then the way, 300 pixels of the 768-pixel window (the pads
# move the view by about the drag on the screen, so the same share of a smaller window).
# Each pair comes back to where it began, the way that can meet a wall second.
drags="0:300:0 0:-300:0 0:0:-300 0:0:300 1:300:0 1:-300:0 1:0:300 1:0:-300 2:0:-300 2:0:300"

pad_point() { # pad_point ROW PAD: sets px and py
    if [ "$1" = bar ]; then
        px=$(cx $((($2 - 1) * 495 / 10)))
        py=$(cy 24)
    else
        px=$((W / 2 + ($2 - 1) * 49))
        py=$((H - 26))
    fi
}

camera_button() { # camera_button N: the Control screen's camera button N (0 to 5)
    click "$(cx $(((2 * $1 - 5) * 1249 / 100)))" "$(cy 52)"
}

load_demo() { # the MAIN MENU's LOAD: demo loop, OK and YES
    click "$(sx 80)" 30
    click "$(sx 320)" 84
    click "$(sx 320)" 218
    click "$(sx 245)" 460
    click "$(sx 480)" 132
    sleep 2
}

run_size() {
    e2e_settings "$1" 1 0
    W=$2 H=$3
    e2e_start_cmx2
    sleep 4
    load_demo

    # The six camera buttons: six different pictures (the trains run, so a few pixels differ anyway).
    click "$(sx 500)" 30
    local k j n
    for k in 0 1 2 3 4 5; do
        camera_button "$k"
        away
        snap "camera$((k + 1))"
    done
    for k in 1 2 3 4 5 6; do
        for j in $(seq $((k + 1)) 6); do
            n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_camera$k.png" "$shots/${W}x${H}_camera$j.png" null: 2>&1)
            [ "${n%% *}" -gt $((W * H / 10)) ] 2>/dev/null ||
                fail "cameras $k and $j show the same view at ${W}x$H ($n pixels differ)"
        done
    done

    # From the second camera (the whole table), a fixed sequence: PAN right and a little down onto the brick house by
    # the line's far end, then ZOOM in three times by about 100 pixels (a tenth of the distance in all). The house
    # fills the middle of the view, its red brick clear of the table's edge.
    camera_button 1
    pad_point bar 1
    drag "$px" "$py" $((240 * H / 480)) $((20 * H / 480)) # PAN turns by the share of the view dragged
    pad_point bar 2
    for k in 1 2 3; do drag "$px" "$py" 0 -108; done
    away
    snap framed 0.8
    n=$(convert "$last" -crop "$((W / 3))x$((H / 4))+$((W / 3))+$((H * 3 / 8))" +repage -scale 25% \
        -fx "(r > 0.45) * (r - g > 0.2) * (r - b > 0.2)" -format "%[fx:int(mean*1000)]" info:)
    [ "$n" -ge 20 ] || fail "the house is not framed at ${W}x$H ($n of 1000 brick red in the middle)"

    # The wheel over the view: three notches forward come nearer what lies under the pointer, three back return
    # to the view it left; on the track screen's plan view, the landscape and the Control screen.
    local name icon
    for screen in track:260 landscape:320 control:500; do
        IFS=: read -r name icon <<<"$screen"
        click "$(sx "$icon")" 30
        at $((W / 2 + W / 8)) $((H / 2))
        snap "${name}_wheel0"
        xdotool click --repeat 3 --delay 120 4
        snap "${name}_wheel_in"
        xdotool click --repeat 3 --delay 120 5
        snap "${name}_wheel_back"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_${name}_wheel0.png" "$shots/${W}x${H}_${name}_wheel_in.png" null: 2>&1)
        [ "${n%% *}" -gt $((W * H / 8)) ] 2>/dev/null || fail "$name: the wheel did not zoom at ${W}x$H ($n)"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_${name}_wheel0.png" "$shots/${W}x${H}_${name}_wheel_back.png" null: 2>&1)
        [ "${n%% *}" -lt $((W * H / 12)) ] 2>/dev/null || fail "$name: the wheel back did not return at ${W}x$H ($n)"
    done

    # LANDSCAPE: a ZOOM drag of 150 pixels up and the same down come back to the view they left; four long
    # drags up keep the eye over the table top (the view all table green, no floor or legs); Home, the key and the
    # button, frame the whole table again (the table in the middle, the room round it).
    click "$(sx 320)" 30
    away
    snap land_before
    pad_point plain 2
    drag "$px" "$py" 0 -150
    drag "$px" "$py" 0 150
    away
    snap land_back
    n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_land_before.png" "$last" null: 2>&1)
    [ "${n%% *}" -lt $((W * H / 12)) ] 2>/dev/null || fail "equal ZOOM drags in and out did not return at ${W}x$H ($n)"
    for k in 1 2 3 4; do drag "$px" "$py" 0 -500; done
    away
    snap land_close
    n=$(green)
    [ "$n" -ge 900 ] || fail "long ZOOM drags took the eye off the table top at ${W}x$H ($n of 1000 green)"
    xdotool key --delay 15 Home
    away
    snap land_home
    n=$(green)
    [ "$n" -ge 150 ] && [ "$n" -le 850 ] || fail "Home did not frame the table at ${W}x$H ($n of 1000 green)"
    for k in 1 2 3 4; do drag "$px" "$py" 0 -500; done
    away # the pointer back from the pad, where the end of the drag puts it, before it goes to the button
    sleep 0.5
    click $((px + 44)) "$py"
    away
    snap land_home_button
    n=$(green)
    [ "$n" -ge 150 ] && [ "$n" -le 850 ] || fail "the Home button did not frame the table at ${W}x$H ($n of 1000 green)"

    # LANDSCAPE from the fifth camera, whose Home stands by the shelves: from Home, four wheel notches out with the
    # pointer towards each corner of the window stop where the view still shows the table, never a wall or a
    # shelf close up.
    click "$(sx 500)" 30
    camera_button 4
    click "$(sx 320)" 30
    local corner wx wy
    for corner in "$((W - 40)):150" "40:150" "$((W - 40)):$((H - 150))" "40:$((H - 150))"; do
        IFS=: read -r wx wy <<<"$corner"
        away
        xdotool key --delay 15 Home
        at "$wx" "$wy"
        xdotool click --repeat 4 --delay 150 5
        away
        snap "land_out_${wx}_$wy"
        n=$(green)
        [ "$n" -ge 100 ] || fail "the wheel out towards ($wx, $wy) lost the table at ${W}x$H ($n of 1000 green)"
    done

    # The Train Manager: zoomed in close on the table, Home (the key, then the button right of ZOOM) frames the
    # whole table again.
    click "$(sx 440)" 30
    pad_point plain 2
    for k in key button; do
        at $((W / 2)) $((H / 2))
        xdotool click --repeat 8 --delay 120 4
        away
        snap "train_close_$k"
        n=$(green)
        [ "$n" -ge 850 ] || fail "the wheel did not come close on the Train Manager at ${W}x$H ($n of 1000 green)"
        if [ "$k" = key ]; then xdotool key --delay 15 Home; else click $((px + 44)) "$py"; fi
        away
        snap "train_home_$k"
        n=$(green)
        [ "$n" -ge 150 ] && [ "$n" -le 850 ] ||
            fail "Home ($k) did not frame the table on the Train Manager at ${W}x$H ($n of 1000 green)"
    done

    # CONTROL: the second camera zoomed by the wheel, Home (the key, then the button left of MOVE) brings it back
    # to the view the layout brought, the picture taken after the load.
    click "$(sx 500)" 30
    camera_button 1
    for k in key button; do
        at $((W / 2)) $((H / 2))
        xdotool click --repeat 5 --delay 120 4
        away
        snap "control_wheeled_$k"
        if [ "$k" = key ]; then xdotool key --delay 15 Home; else click "$(cx -93)" "$(cy 24)"; fi
        away
        snap "control_home_$k"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_camera2.png" "$last" null: 2>&1)
        [ "${n%% *}" -lt $((W * H / 12)) ] 2>/dev/null ||
            fail "Home ($k) on CONTROL did not bring the second camera back at ${W}x$H ($n)"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_control_wheeled_$k.png" "$last" null: 2>&1)
        [ "${n%% *}" -gt $((W * H / 8)) ] 2>/dev/null || fail "the wheel did not move the second camera at ${W}x$H ($n)"
    done

    # Every pad of every screen, 300 pixels each way, from the first camera (the station) in the 3-D views and
    # the start of the plan view: the table stays in view.
    camera_button 0
    local screen row d pad dx dy
    for screen in $screens; do
        IFS=: read -r name icon row <<<"$screen"
        click "$(sx "$icon")" 30
        for d in $drags; do
            IFS=: read -r pad dx dy <<<"$d"
            pad_point "$row" "$pad"
            drag "$px" "$py" $((dx * H / 768)) $((dy * H / 768))
            snap "${name}_pad${pad}_${dx}_$dy" 0
            n=$(green)
            [ "$n" -ge 30 ] || fail "$name: pad $pad dragged by ($dx, $dy) lost the table at ${W}x$H ($n of 1000 green)"
        done
    done

    # PAN dragged down and right past the window's bottom edge: the view goes on turning while the pointer
    # moves, unstopped by the edge, and the release puts the pointer back where the press began.
    pad_point bar 1
    at "$px" "$py"
    xdotool mousedown 1
    sleep 0.2
    for k in 1 2 3 4 5 6; do
        xdotool mousemove_relative -- 15 20
        sleep 0.05
        [ "$k" = 3 ] && snap panning-1 0.2
    done
    snap panning-2 0.2
    xdotool mouseup 1
    sleep 0.4
    n=$(compare -metric AE -fuzz 5% "$shots/${W}x${H}_panning-1.png" "$shots/${W}x${H}_panning-2.png" null: 2>&1)
    [ "${n%% *}" -gt 2000 ] 2>/dev/null || fail "the PAN drag past the edge stopped turning at ${W}x$H ($n)"
    local mouse mx my
    mouse=$(xdotool getmouselocation --shell)
    mx=$(sed -n 's/^X=//p' <<<"$mouse")
    my=$(sed -n 's/^Y=//p' <<<"$mouse")
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ $((mx - X)) -eq "$px" ] && [ $((my - Y)) -eq "$py" ] ||
        fail "the pointer is not back where the press began: ($((mx - X)), $((my - Y))) for ($px, $py) at ${W}x$H"
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM at ${W}x$H"
}

# open_landscape: the LANDSCAPE screen of a new start, its icon clicked again until the view shows it: on a loaded
# machine the program may not yet take the first click when its window comes up.
open_landscape() {
    local k n
    for k in 1 2 3 4 5 6 7 8 9 10; do
        click "$(sx 320)" 30
        snap landscape 1
        # The MOVE pad's blue at the bottom, which the MAIN MENU does not have.
        n=$(convert "$last" -crop "20x20+$((W / 2 - 59))+$((H - 36))" +repage -fx "b > r + 0.2" \
            -format "%[fx:int(mean*1000)]" info:)
        [ "$n" -ge 500 ] 2>/dev/null && return
    done
    fail "the LANDSCAPE screen did not open at ${W}x$H"
}

# rate_sequence NAME: on the LANDSCAPE screen of a new start, drags of every pad, among them drags that run past the
# window's bottom edge, then the picture NAME. Every wait is long enough for a slow frame to see what came.
rate_sequence() {
    open_landscape
    local d pad dx dy
    for d in 1:120:0 2:0:-150 0:0:-120 1:0:150 0:-90:0 2:0:100 1:-60:-60; do
        IFS=: read -r pad dx dy <<<"$d"
        pad_point plain "$pad"
        drag "$px" "$py" "$dx" "$dy"
        sleep 0.5
    done
    away
    snap "$1" 1.5
}

# The same drags at the normal frame rate and with every frame stretched by 250 ms (CMX2_FRAME_DELAY_MS), so that
# one frame takes in the press and several steps of the drag at once, as on a loaded machine: the same view,
# within a few pixels (the pictures compared at an eighth of their size).
run_rate() {
    e2e_settings "$1" 1 0
    W=$2 H=$3
    local rate n
    for rate in 0 250; do
        CMX2_FRAME_DELAY_MS=$rate e2e_start_cmx2
        sleep 4
        rate_sequence "rate$rate"
        kill -TERM "$pid"
        e2e_expect_exit 0 "SIGTERM at ${W}x$H, frames stretched by $rate ms"
    done
    convert "$shots/${W}x${H}_rate0.png" -scale 12.5% "$work/rate0.png"
    convert "$shots/${W}x${H}_rate250.png" -scale 12.5% "$work/rate250.png"
    n=$(compare -metric RMSE "$work/rate0.png" "$work/rate250.png" null: 2>&1)
    n=${n#*(}
    n=${n%)*}
    echo "rate check ${W}x$H: $n"
    awk -v n="$n" 'BEGIN { exit !(n < 0.03) }' ||
        fail "the same drags at a low frame rate framed another view at ${W}x$H (difference $n)"
}

run_rate 0 640 480
run_rate 2 1024 768
run_size 0 640 480
run_size 2 1024 768
echo "PASS"
