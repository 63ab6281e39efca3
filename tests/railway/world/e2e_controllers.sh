#!/usr/bin/env bash
# Cmx2 with big controllers at 640 x 480 and at 1024 x 768 (the settings store asks for each): the main menu
# loads "demo loop" and the CONTROL screen opens its two trains' controllers side by side. Each controller's
# speed-dial markers must be drawn on its dial, inside the dial's square, and none above the controllers
# where they once floated. With CMX2_E2E_SHOTS set to a folder the pictures are kept there.
# usage: e2e_controllers.sh PATH_TO_CMX2
set -uo pipefail
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
cd "$work/data"

# settings RESOLUTION: the store with that screen size (0 640 x 480, 2 1024 x 768), windowed, big controllers.
settings() {
    cat >"$CMX2_REGISTRY_FILE" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]
"dwGraphRes"=dword:0000000$1
"dwWindowed"=dword:00000001
"dwVideo"=dword:00000001
"dwBigControllers"=dword:00000001
"dwSoundOn"=dword:00000000
EOF
}

# start WIDTH HEIGHT: the program, and $window set to its window of that size.
start() {
    "$cmx2" -marrik -win 2>"$work/run.err" &
    pid=$!
    window=""
    e2e_until 30 window_of "$1" "$2"
    kill -0 "$pid" 2>/dev/null || fail "Cmx2 ended while starting ($(cat "$work/run.err"))"
    [ -n "$window" ] || fail "no window of $1 x $2"
}
# window_of WIDTH HEIGHT: sets window to the program's window of that size; 1 while it has none and still runs.
window_of() {
    local w
    for w in $(xdotool search --pid "$pid" --name "Corvell Vazarev" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && window=$w && return 0
    done
    ! kill -0 "$pid" 2>/dev/null
}

# at X Y: a click at a pixel of the window.
tap() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.4
    xdotool click 1
    sleep 0.8
}

# picture NAME: the window's client area as $shots/NAME.png.
picture() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/screen.png" || fail "cannot take a picture"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$shots/$1.png"
}

# pale X Y: waits up to 30 s until the window shows a pale button face at that pixel (the main menu is up).
pale() {
    for _ in $(seq 60); do
        import -window "$window" "$work/ready.png" 2>/dev/null &&
            [ "$(convert "$work/ready.png" -crop "1x1+$1+$2" -format "%[fx:r>0.7&&g>0.7&&b>0.7]" info:)" = 1 ] &&
            return 0
        sleep 0.5
    done
    fail "the main menu did not show"
}

# marks NAME WxH+X+Y: pixels of the region in the red of a dial's marker.
marks() {
    convert "$shots/$1.png" -crop "$2" +repage -fuzz 12% -fill black +opaque "rgb(196,72,80)" \
        -fill white -opaque "rgb(196,72,80)" -format "%[fx:round(mean*w*h)]" info:
}

# One size: RES WIDTH HEIGHT, then the main menu's LOAD, the list's first row, OK and YES, and CONTROL, as pixels.
check_size() {
    local res=$1 width=$2 height=$3
    settings "$res"
    start "$width" "$height"
    pale $(($4 - 50)) $5
    tap $4 $5; tap $6 $7; tap $8 $9; tap ${10} ${11}
    sleep 2
    tap ${12} ${13}
    xdotool mousemove --window "$window" $((width / 2)) $((height - 2))
    sleep 1
    picture "controllers_$width"
    # Big controllers of rakes 0 and 1: 144 x 190 side by side from the cascade's origin, at (20, 200) and
    # (168, 200) of the 640 x 480 units, their 96-unit dials centred 104 down; above each, the 96 units where the
    # markers floated.
    local k x dial above n
    for k in 0 1; do
        x=$((20 + 148 * k))
        dial="$((96 * width / 640))x$((96 * height / 480))+$(((x + 24) * width / 640))+$((256 * height / 480))"
        above="$((144 * width / 640))x$((60 * height / 480))+$((x * width / 640))+$((140 * height / 480))"
        n=$(marks "controllers_$width" "$dial")
        [ "${n:-0}" -ge 10 ] || fail "$width x $height: controller $k's red marker is not on its dial ($n pixels)"
        n=$(marks "controllers_$width" "$above")
        [ "${n:-0}" -le 3 ] || fail "$width x $height: a marker floats above controller $k ($n pixels)"
    done
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM at $width x $height"
}

check_size 0 640 480 320 84 320 203 245 460 480 132 500 30
check_size 2 1024 768 512 81 512 216 392 459 768 131 800 30
echo "PASS"
