#!/usr/bin/env bash
# Cmx2 on the generated data at 640 x 480 and at 1024 x 768 (the size comes from the settings store): every
# screen is visited once and a picture of each is kept in screen_tour/ beside the test results, named
# SIZE_SCREEN.png, to be looked at. The run fails when the program ends on the way or when the mode bar's icons
# are not square.
# usage: e2e_screen_tour.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
out="$PWD/screen_tour"
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder
e2e_environment "$(dirname "$cmx2")"
mkdir -p "$out"
cd "$work/data"

# settings INDEX: the store asks for the resolution of that index, windowed, without the intro.
settings() {
    printf '%s\n\n%s\n"dwGraphRes"=dword:%08x\n"dwWindowed"=dword:00000001\n"dwVideo"=dword:00000001\n' \
        "Windows Registry Editor Version 5.00" \
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]" "$1" >"$CMX2_REGISTRY_FILE"
}

# Window points: x given on the 640-wide screen the windows are laid out on, y in pixels (the bars keep their
# pixel heights) unless scaled with sy.
sx() { echo $(($1 * W / 640)); }
sy() { echo $(($1 * H / 480)); }
at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; }
click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep 0.4; }
away() { at $((W - 4)) $((H / 2)); }

# snap NAME: the window's picture as SIZE_NAME.png, which becomes $last.
snap() {
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$1\" at ${W}x$H"
    last="$out/${W}x${H}_$1.png"
    import -window "$window" "$last" 2>/dev/null || fail "cannot take a picture of \"$1\""
}

# The chosen MAINMENU icon is gold and square: the gold right of its centre must be half as wide as it is high.
square_icon() {
    local box
    box=$(convert "$last" -crop "24x48+$(sx 80)+6" +repage -fuzz 30% -fill black +opaque "#E8B838" \
        -trim -format '%w %h' info: 2>/dev/null)
    set -- $box
    [ -n "${2:-}" ] && [ $((2 * $1 - $2)) -le 4 ] && [ $(($2 - 2 * $1)) -le 4 ] ||
        fail "the mode icons are not square at ${W}x$H (right half $box)"
}

tour() {
    settings "$1"
    W=$2
    H=$3
    e2e_start_cmx2
    sleep 4
    snap start
    square_icon
    click "$(sx 320)" 84 # LOAD: the list, then demo loop, OK and YES
    snap load
    click "$(sx 320)" 218
    click "$(sx 245)" 460
    click "$(sx 480)" 132
    sleep 1.5
    click "$(sx 192)" 84 # SAVE: the name panel over the list
    away
    snap save
    click "$(sx 120)" 148 # CANCEL
    at "$(sx 140)" 30     # the LOCATION icon's tooltip
    sleep 1.5
    snap tooltip
    click "$(sx 140)" 30
    away
    snap location
    xdotool key --window "$window" F1
    snap help
    xdotool key --window "$window" Escape
    local screen x
    for screen in table:200 track:260 landscape:320 furniture:380 train:440 control:500 shopping:560; do
        x=${screen#*:}
        click "$(sx "$x")" 30
        away
        snap "${screen%:*}"
        case ${screen%:*} in
        furniture)
            click 151 105 3 # the chapel's info window: the strip's items stand in pixels
            away
            snap info
            click "$(sx 560)" "$(sy 178)"
            ;;
        train)
            at "$(sx 200)" 72 # the type list, open
            snap types
            ;;
        esac
    done
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM at ${W}x$H"
}

tour 0 640 480
tour 2 1024 768
echo "PASS"
