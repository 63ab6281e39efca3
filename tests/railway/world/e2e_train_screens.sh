#!/usr/bin/env bash
# Cmx2 on the generated data: the main menu loads "demo loop"; on the TRAIN screen a steam loco and two
# coaches go into the built-train slots and a click on the track places them; on the CONTROL screen the new
# train's controller is open and a drag on its speed dial sets it going. Pictures of each step are compared
# region by region; with CMX2_E2E_SHOTS set to a folder they are kept there.
# A build whose program shows no MODE SELECT bar yet cannot reach the screens: the test reports a skip (77).
# usage: e2e_train_screens.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
fail() {
    echo "FAIL: $*"
    [ -n "${CMX2_E2E_SHOTS:-}" ] && cp "$work"/shots/*.png "$CMX2_E2E_SHOTS"/ 2>/dev/null
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder

e2e_environment "$(dirname "$cmx2")" "$work/shots"
cd "$work/data"

e2e_start_cmx2
sleep 4
eval "$(xdotool getwindowgeometry --shell "$window")"

# Takes a picture of the window as $work/shots/NAME.png.
shot() {
    import -window root "$work/full.png" || fail "cannot take a picture of the screen"
    convert "$work/full.png" -crop "640x480+$X+$Y" +repage "$work/shots/$1.png"
}
# Prints how many pixels of a region (WxH+X+Y) differ clearly between two pictures.
changed() {
    compare -metric AE -fuzz 10% "$work/shots/$1.png" "$work/shots/$2.png" -crop "$3" null: 2>&1 |
        sed 's/[^0-9.].*//'
}
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.4
    xdotool click 1
    sleep 0.8
}
region_changed() { # picture, picture, region, least pixels
    local n
    n=$(changed "$1" "$2" "$3")
    [ "${n%.*}" -ge "$4" ] 2>/dev/null
}

shot frontend
# MAIN MENU: LOAD, the first row of the list, OK, then YES.
click 320 84
shot menu
if ! region_changed frontend menu 640x120+0+150 200; then
    echo "SKIP: this build shows no main menu or MODE SELECT bar yet"
    exit 77
fi
click 320 203
click 245 460
click 480 132
sleep 1
shot loaded

# TRAIN: the steam strip; the type selector's list, which stands in one order under it (DIESEL, STOCK, STEAM at
# y 116), and a click on STEAM, the type chosen, in its place: the list closes and the steam strip stays, so that
# the train built has locos to drive.
click 440 30
sleep 0.5
shot train
region_changed loaded train 640x36+0+90 2000 || fail "the TRAIN screen shows no catalogue strip"
click 121 108
xdotool mousemove --window "$window" 328 70
sleep 0.5
xdotool mousemove --window "$window" 328 116
sleep 0.5
xdotool click 1
sleep 0.8
click 121 108
click 121 108
xdotool mousemove --window "$window" 600 200
sleep 0.5
shot built
region_changed train built 440x34+50+374 6000 || fail "the built-train slots stay empty"

# A click on the track places the train: the built-train slots empty. The layout's camera looks across the
# table at the loop's far straight, which crosses the view at y 233, and the loop's own trains run along it.
# A click on a straight that is merely empty may come just as the next train enters it, which then runs into
# the new one within seconds and takes its controller with it; so the click waits (at most about two minutes)
# for a train to leave the straight, when the next is furthest off.
dark_on_straight() {
    convert "$work/shots/$1.png" -crop 600x12+20+227 +repage -colorspace gray -threshold 12% -negate \
        -format "%[fx:round(mean*w*h)]" info:
}
occupied=0
for _ in $(seq 120); do
    shot straight
    if [ "$(dark_on_straight straight)" != 0 ]; then
        occupied=1
    elif [ "$occupied" = 1 ]; then
        break
    fi
    sleep 0.2
done
placed=0
for x in 320 420 220 520 120; do
    click "$x" 233
    xdotool mousemove --window "$window" 600 200
    sleep 0.5
    shot placed
    if region_changed built placed 440x34+50+374 6000; then
        placed=1
        break
    fi
done
[ "$placed" = 1 ] || fail "no click on the track placed the train"

# CONTROL: the new train's controller (rake 2, small controllers, opened below the loco list) is open; drag its
# dial to the right. The dial (centre 206, 184, 21 pixels round) is a rate control that turns in every frame the
# held pointer stays on it off to one side, so the pointer is held on its right part rather than passing over it;
# the press is held a second first so that a slow frame sees where the drag began. The steps here are the mouse's
# relative motion; the pad table drives the dials by absolute moves as well.
click 500 30
sleep 0.5
shot control
region_changed placed control 72x95+170+132 2000 || fail "the new train's controller is not open"
xdotool mousemove --window "$window" 206 184
sleep 0.3
xdotool mousedown 1
sleep 1
for dx in 4 4 4 2; do
    xdotool mousemove_relative -- "$dx" 0
    sleep 0.1
done
sleep 1.5
xdotool mouseup 1
sleep 0.3
xdotool mousemove --window "$window" 600 200
sleep 0.3
shot driving
region_changed control driving 40x40+186+164 20 || fail "the speed dial did not turn"
sleep 3
shot later
region_changed driving later 640x200+0+200 200 || fail "nothing moves in the view"

kill -0 "$pid" 2>/dev/null || { cat "$work/run.err"; fail "Cmx2 ended"; }
[ -n "${CMX2_E2E_SHOTS:-}" ] && cp "$work"/shots/*.png "$CMX2_E2E_SHOTS"/
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM"
echo "PASS"
