#!/usr/bin/env bash
# Cmx2 on the generated data, "demo loop" loaded, the camera pads, the speed dials and the camera buttons under the
# hand, at 640 x 480 and at 1024 x 768. Every drag is made either of relative motion (the way a mouse reports it) or of
# absolute moves to the points on the way (the way a pen, a touch screen or a remote desktop reports it), and every
# gesture is driven both ways. The six camera buttons show six different pictures; a fixed sequence of drags from the
# second camera frames a house, the same at both sizes; every pad of every screen that has pads (the track screen's plan
# view, LANDSCAPE, furniture, the Train Manager, CONTROL) dragged 300 pixels each way, one way of each pair absolute and
# the other relative, moves the view and leaves the table in view; a speed dial dragged right turns up and dragged left
# turns back to stop, by either form, and from full throttle one quick absolute drag to the window's edge stops it; and
# a PAN drag carried on below the window's bottom edge goes on turning the view while the pointer moves, and the release
# puts the pointer back on the pad where the press began. The same drags of both forms give the same view with every
# frame stretched as on a loaded machine. The wheel zooms and comes back on three screens; a ZOOM drag out undoes one
# in, by either form (an absolute one as long a share of the room below the pad as the drag in was of the room above);
# long ZOOM drags on the landscape keep the eye over the table; Home (key and button) frames the table. The wheel out
# towards the window's corners on the landscape keeps the table in view; Home, the key and the button, frames the table
# on the Train Manager and brings the numbered camera back to the layout's view on CONTROL. Each size and frame rate
# starts the program once. Set CMX2_E2E_SHOTS to a folder to keep the pictures.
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

# back_at X Y [TENTHS]: waits up to TENTHS tenths of a second (150) until the pointer stands at window point (X, Y)
# again, where a drag's release puts it back once the program has taken the release; returns 1 when it does not.
back_at() {
    local k mouse
    for k in $(seq "${3:-150}"); do
        mouse=$(xdotool getmouselocation --shell)
        [ "$(sed -n 's/^X=//p' <<<"$mouse")" = $((win_x + $1)) ] &&
            [ "$(sed -n 's/^Y=//p' <<<"$mouse")" = $((win_y + $2)) ] && return 0
        sleep 0.1
    done
    return 1
}

# press FORM X Y DX DY: the button down at (X, Y) and the pointer moved by (DX, DY) in three steps: relative motion
# (FORM r) or absolute moves to the points on the way (FORM a, which stay inside the window as such a pointer does).
press() {
    local k steps=()
    for k in 1 2 3; do
        if [ "$1" = a ]; then
            steps+=(mousemove --window "$window" $(($2 + k * $4 / 3)) $(($3 + k * $5 / 3)) sleep 0.05)
        else
            steps+=(mousemove_relative -- $(($4 / 3)) $(($5 / 3)) sleep 0.05)
        fi
    done
    xdotool mousemove --window "$window" "$2" "$3" sleep 0.1 mousedown 1 sleep 0.1 "${steps[@]}"
}

# drag FORM X Y DX DY: a drag of a pad as press makes it, the button up, and the program's taking the release: the
# pointer put back where the press began, unless a slow frame took the whole drag at once and never hid it.
drag() {
    press "$@"
    xdotool sleep 0.1 mouseup 1
    back_at "$2" "$3" 20 || true
}

# The pads of each screen: the mode bar's icon, then the pads' row ("plain": the pixel-sized pads at the bottom;
# "bar": the Control screen's camera bar).
screens="track:260:plain landscape:320:plain furniture:380:plain train:440:plain control:500:bar"
# The drags of each pad: pad (0 MOVE, 1 PAN, 2 ZOOM), then the way, 300 pixels of the 768-pixel window (the pads
# move the view by about the drag on the screen, so the same share of a smaller window). Each pair comes back to
# where it began, the way that can meet a wall second. A drag up is made of absolute moves and a drag down of
# relative motion (which goes on past the window's bottom edge); across, the first of a pair is absolute on every
# other screen and relative on the rest, so that each pad of each screen has both forms.
drags="0:300:0 0:-300:0 0:0:-300 0:0:300 1:300:0 1:-300:0 1:0:300 1:0:-300 2:0:-300 2:0:300"

# form_of DX DY FLIP: the form of a table drag (FLIP 1 swaps the form of drags across).
form_of() {
    if [ "$2" -lt 0 ]; then
        echo a
    elif [ "$2" -gt 0 ]; then
        echo r
    elif [ $(($1 > 0)) = "$3" ]; then
        echo r
    else
        echo a
    fi
}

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

# dial_crop NAME: the first controller's speed dial (44 units of the 640-wide layout square, centred at (46 units,
# $dial_y pixels): the controllers stand below the loco list, whose height is not a share of the window's) as
# $work/NAME.png.
dial_crop() {
    import -window "$window" "$work/dial_window.png" 2>/dev/null || fail "cannot take a picture of the dial"
    local side=$((44 * W / 640))
    convert "$work/dial_window.png" -crop "${side}x$side+$((24 * W / 640))+$((dial_y - side / 2))" +repage \
        "$work/$1.png"
}

# dial_differs A B: the dial pictures A and B differ in more than a few pixels.
dial_differs() {
    local n
    n=$(compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" null: 2>&1)
    [ "${n%% *}" -gt 6 ] 2>/dev/null
}

# dial_turn FORM DX UNTIL [REF] WHAT: the first controller's dial pressed and dragged by DX in FORM and held until its
# picture differs from REF (UNTIL off), shows REF again (UNTIL on) or has stayed the same for a second and a half
# (UNTIL still, the throttle at an end), then let go. The dial is a rate control: the longer the drag is held off to
# one side the further it turns, so the hold waits on the picture, not on a time.
dial_turn() {
    local form=$1 dx=$(($2 * W / 640)) until=$3 ref=${4:-} what=${!#} x=$((46 * W / 640)) y=$dial_y
    local k same=0
    press "$form" "$x" "$y" "$dx" 0
    dial_crop turn_prev
    for k in $(seq 100); do
        sleep 0.25
        dial_crop turn
        case $until in
            off) dial_differs "$ref" turn && break ;;
            on) dial_differs "$ref" turn || break ;;
            still)
                if dial_differs turn_prev turn; then same=0; else same=$((same + 1)); fi
                [ "$same" -ge 6 ] && break
                cp "$work/turn.png" "$work/turn_prev.png"
                ;;
        esac
        if [ "$k" = 100 ]; then
            xdotool mouseup 1
            fail "the speed dial $what at ${W}x$H"
        fi
    done
    xdotool mouseup 1
    back_at "$x" "$y" || fail "the pointer did not come back to the speed dial at ${W}x$H"
}

# start_at RATE: the program started with every frame stretched by RATE ms; sets win_x and win_y.
start_at() {
    CMX2_FRAME_DELAY_MS=$1 e2e_start_cmx2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y
}

run_size() { # run_size RESOLUTION WIDTH HEIGHT DIAL_Y
    e2e_settings "$1" 1 0
    W=$2 H=$3 dial_y=$4
    start_at 0
    rate_sequence rate0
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
            [ "${n%% *}" -gt $((W * H / 20)) ] 2>/dev/null ||
                fail "cameras $k and $j show the same view at ${W}x$H ($n pixels differ)"
        done
    done

    # The first controller's speed dial, each way by each form: dragged left until it turns no more (the train
    # stopped), right until it turns away from there, left until it is back, by relative motion and then by
    # absolute moves.
    dial_turn a -40 still "did not come to rest dragged left"
    dial_crop dial_stopped
    dial_turn r 72 off dial_stopped "did not turn up by relative motion"
    dial_turn r -72 on dial_stopped "did not turn back by relative motion"
    dial_turn a 72 off dial_stopped "did not turn up by absolute moves"
    dial_turn a -40 on dial_stopped "did not turn back by absolute moves"
    # From full throttle, one quick drag by absolute moves from the dial to the window's left edge, let go at once:
    # the room to the edge spans the dial's range, and the train stops.
    dial_turn r 72 still "did not come to rest at full throttle"
    dial_crop dial_full
    dial_differs dial_stopped dial_full || fail "the speed dial shows no throttle at ${W}x$H"
    drag a $((46 * W / 640)) "$dial_y" $((-46 * W / 640)) 0
    local stopped=""
    for k in 1 2 3 4 5 6 7 8 9 10; do
        dial_crop dial_dropped
        dial_differs dial_stopped dial_dropped || { stopped=1; break; }
        sleep 0.2
    done
    [ -n "$stopped" ] || fail "one absolute drag to the window's edge did not stop the train at ${W}x$H"

    # From the second camera (the whole table), a fixed sequence of absolute drags: PAN right and a little down onto
    # the brick house by the line's far end, then ZOOM in three times by about 100 pixels (a tenth of the distance in
    # all). The house fills the middle of the view, its red brick clear of the table's edge.
    camera_button 1
    pad_point bar 1
    drag a "$px" "$py" $((240 * H / 480)) 0 # PAN turns by the share of the view dragged
    # A little down: by relative motion, as the few pixels below the pad count as much as the room above it by
    # absolute moves.
    drag r "$px" "$py" 0 $((21 * H / 480))
    pad_point bar 2
    for k in 1 2 3; do drag a "$px" "$py" 0 -108; done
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

    # LANDSCAPE: a ZOOM drag of 150 pixels up undoes a drag down, each way by either form: by relative motion the
    # drag down is as long; by absolute moves, which stop at the window's bottom edge, it is as long a share of the
    # room below the pad as the drag up was of the room above it. Four long drags up stop short of the house they
    # head for (the house whole in view on the table's green, no floor or legs); Home, the key and the
    # button, frame the whole table again (the table in the middle, the room round it).
    click "$(sx 320)" 30
    away
    snap land_before
    pad_point plain 2
    local up down
    for forms in "a r" "a a" "r r"; do
        read -r up down <<<"$forms"
        drag "$up" "$px" "$py" 0 -150
        away
        snap "land_in_$up$down"
        if [ "$down" = a ]; then
            drag a "$px" "$py" 0 $(((150 * (H - 1 - py) + py / 2) / py))
        else
            drag r "$px" "$py" 0 150
        fi
        away
        snap "land_back_$up$down"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_land_in_$up$down.png" "$last" null: 2>&1)
        [ "${n%% *}" -gt $((W * H / 8)) ] 2>/dev/null || fail "the ZOOM drag up by form $up did not zoom at ${W}x$H ($n)"
        n=$(compare -metric AE -fuzz 10% "$shots/${W}x${H}_land_before.png" "$last" null: 2>&1)
        [ "${n%% *}" -lt $((W * H / 12)) ] 2>/dev/null ||
            fail "a ZOOM drag down by form $down did not undo one up by form $up at ${W}x$H ($n)"
    done
    for k in 1 2 3 4; do drag r "$px" "$py" 0 -500; done
    away
    snap land_close
    n=$(green)
    [ "$n" -ge 400 ] || fail "long ZOOM drags took the eye off the table top at ${W}x$H ($n of 1000 green)"
    n=$(convert "$last" -crop "${W}x$((H - 220))+0+150" +repage -scale 25% \
        -fx "(r > 0.45) * (r - g > 0.2) * (r - b > 0.2)" -format "%[fx:int(mean*1000)]" info:)
    [ "$n" -ge 50 ] && [ "$n" -le 500 ] ||
        fail "long ZOOM drags did not stop short of the house at ${W}x$H ($n of 1000 brick red)"
    xdotool key --delay 15 Home
    away
    snap land_home
    n=$(green)
    [ "$n" -ge 150 ] && [ "$n" -le 850 ] || fail "Home did not frame the table at ${W}x$H ($n of 1000 green)"
    for k in 1 2 3 4; do drag r "$px" "$py" 0 -500; done
    away # the pointer back from the pad, where the end of the drag puts it, before it goes to the button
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

    # Every pad of every screen, 300 pixels each way by the forms of the table, from the first camera (the station)
    # in the 3-D views and the start of the plan view: the table stays in view, and each drag moves the view, but
    # for the PAN pad's tilt, which may already stand at its end one way: of its pair, one drag moves it.
    camera_button 0
    local screen row d pad dx dy form flip=0 before moved=0 pair=0
    for screen in $screens; do
        IFS=: read -r name icon row <<<"$screen"
        click "$(sx "$icon")" 30
        away
        snap "${name}_pads"
        for d in $drags; do
            IFS=: read -r pad dx dy <<<"$d"
            form=$(form_of "$dx" "$dy" "$flip")
            pad_point "$row" "$pad"
            before=$last
            drag "$form" "$px" "$py" $((dx * H / 768)) $((dy * H / 768))
            for k in 1 2 3 4 5 6 7 8; do
                snap "${name}_pad${pad}_${dx}_${dy}_$form" 0
                n=$(compare -metric AE -fuzz 10% "$before" "$last" null: 2>&1)
                [ "${n%% *}" -gt $((W * H / 20)) ] 2>/dev/null && moved=1 && break
                sleep 0.4
            done
            pair=$((1 - pair))
            if [ "$pad:$dx" != 1:0 ] || [ "$pair" = 0 ]; then
                [ "$moved" = 1 ] ||
                    fail "$name: pad $pad dragged by ($dx, $dy) by form $form did not move the view at ${W}x$H ($n)"
                moved=0
            fi
            n=$(green)
            [ "$n" -ge 30 ] || fail "$name: pad $pad dragged by ($dx, $dy) lost the table at ${W}x$H ($n of 1000 green)"
        done
        flip=$((1 - flip))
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
    back_at "$px" "$py" || fail "the pointer did not come back to ($px, $py) after the PAN drag at ${W}x$H"
    n=$(compare -metric AE -fuzz 5% "$shots/${W}x${H}_panning-1.png" "$shots/${W}x${H}_panning-2.png" null: 2>&1)
    [ "${n%% *}" -gt 2000 ] 2>/dev/null || fail "the PAN drag past the edge stopped turning at ${W}x$H ($n)"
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

# rate_sequence NAME: on the LANDSCAPE screen of a new start, drags of every pad by both forms, among them drags
# that run past the window's bottom edge, then the picture NAME. Each drag waits until the program took its release.
rate_sequence() {
    open_landscape
    local d form pad dx dy
    for d in a:1:120:0 a:2:0:-150 a:0:0:-120 r:1:0:150 r:0:-90:0 r:2:0:100 a:1:-60:-60 r:0:60:0; do
        IFS=: read -r form pad dx dy <<<"$d"
        pad_point plain "$pad"
        drag "$form" "$px" "$py" "$dx" "$dy"
        sleep 0.5 # two frames stretched as far as they go: the next press comes in a frame of its own
    done
    away
    snap "$1" 1.5
}

# The same drags at the normal frame rate (the start of run_size) and with every frame stretched by 250 ms
# (CMX2_FRAME_DELAY_MS), so that one frame takes in the press and several steps of the drag at once, as on a loaded
# machine: the same view, within a few pixels (the pictures compared at an eighth of their size).
run_rate() {
    local n
    start_at 250
    rate_sequence rate250
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM at ${W}x$H, frames stretched by 250 ms"
    convert "$shots/${W}x${H}_rate0.png" -scale 12.5% "$work/rate0.png"
    convert "$shots/${W}x${H}_rate250.png" -scale 12.5% "$work/rate250.png"
    n=$(compare -metric RMSE "$work/rate0.png" "$work/rate250.png" null: 2>&1)
    n=${n#*(}
    n=${n%)*}
    echo "rate check ${W}x$H: $n"
    awk -v n="$n" 'BEGIN { exit !(n < 0.03) }' ||
        fail "the same drags at a low frame rate framed another view at ${W}x$H (difference $n)"
}

run_size 0 640 480 184
run_rate
run_size 2 1024 768 243
run_rate
echo "PASS"
