#!/usr/bin/env bash
# Cmx2 on the generated data set under Xvfb: F1 opens the help screen over the world with the navigation bar
# and the current screen's page, a click on the bar's "Track" link loads the track page into the content page,
# and Escape closes help again.
# usage: e2e_help.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder
# CMX2_E2E_KEEP=FOLDER keeps the pictures, whether the script passes or fails; the script's own end stands.
keep_pictures() {
    local status=$?
    [ -n "${CMX2_E2E_KEEP:-}" ] && cp "$work"/*.png "$CMX2_E2E_KEEP" 2>/dev/null
    return $status
}
trap 'keep_pictures; e2e_cleanup' EXIT

e2e_environment "$(dirname "$cmx2")"
cd "$work/data"

e2e_start_cmx2
sleep 4
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# shot NAME: the window's 640 x 480 client picture as NAME.png
shot() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
    convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$work/$1.png"
}
# differs A B: how many pixels of the content page differ between two pictures
differs() {
    compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" -crop 492x210+74+135 null: 2>&1 | cut -d' ' -f1
}

shot world
xdotool key --window "$window" F1
sleep 1
shot help
kill -0 "$pid" 2>/dev/null || fail "Cmx2 ended after F1"
opened=$(differs world help)
[ "${opened:-0}" -gt 3000 ] || fail "F1 shows no page text ($opened pixels changed)"

# The navigation bar is centred on x 320 at y 60: "Track" is its fifth link.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 313 68
sleep 0.3
xdotool click 1
sleep 1
shot track
changed=$(differs help track)
[ "${changed:-0}" -gt 500 ] || fail "the Track link changed nothing in the content page ($changed pixels)"

xdotool key --window "$window" Escape
sleep 1
shot closed
left=$(differs world closed)
[ "${left:-0}" -lt $((opened / 4)) ] || fail "Escape leaves the help text up ($left of $opened pixels)"
[ -n "${CMX2_E2E_SHOT:-}" ] && cp "$work/track.png" "$CMX2_E2E_SHOT"
kill -TERM "$pid"
e2e_wait_exit "SIGTERM"
echo "PASS"
