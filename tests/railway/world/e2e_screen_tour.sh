#!/usr/bin/env bash
# Cmx2 on the generated data at 640 x 480 (small controllers) and at 1024 x 768 (big ones); the size comes from the
# settings store. Every screen is visited once and a picture of each is kept in screen_tour/ beside the test
# results, named SIZE_SCREEN.png, to be looked at. The run fails when the program ends on the way, or when a picture
# shows a panel that does not fit: mode icons that are not square, a chosen LOAD row that looks like the others, the
# interface toggle not back to its look after the panels are shown again, a track menu box under the tool bar's
# buttons or beside the right arrow, the Train Manager's pads over the built train, two open controllers of which
# one hides the other's close button, or no message with the address when no browser opens the web site (and one
# over the next screen when the opener fails only after the cart was left).
# usage: e2e_screen_tour.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
out="$PWD/screen_tour"
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_work_folder
e2e_environment "$(dirname "$cmx2")" "$work/bin"
mkdir -p "$out"
# No browser on this desktop: the opener of web pages gives up at once.
printf '#!/bin/sh\nexit 3\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
cd "$work/data"

# settings INDEX BIG: the store asks for the resolution of that index, windowed, without the intro, with big (1) or
# small (0) controllers.
settings() {
    printf '%s\n\n%s\n"dwGraphRes"=dword:%08x\n"dwWindowed"=dword:00000001\n"dwVideo"=dword:00000001\n"dwBigControllers"=dword:%08x\n' \
        "Windows Registry Editor Version 5.00" \
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]" "$1" "$2" >"$CMX2_REGISTRY_FILE"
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

# count PICTURE WxH+X+Y TEST: how many pixels of the part of the picture pass an fx test of r, g and b (0 to 1).
count() {
    convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# runs PICTURE WxH+X+Y TEST: how many separate runs of columns hold a pixel that passes the test.
runs() {
    convert "$1" -crop "$2" +repage -fx "$3" -scale "$(echo "$2" | cut -dx -f1)x1!" -threshold 0 txt:- 2>/dev/null |
        awk 'NR > 1 { lit = $0 ~ /#FFFFFF/ || $0 ~ /white/; if (lit && !was) n++; was = lit } END { print n + 0 }'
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

# The chosen row of the LOAD list (the first, its middle at 218) is clearly blue.
chosen_row() {
    local blue
    blue=$(count "$last" "$(sx 280)x18+$(sx 180)+206" "(b > 0.7) * (b - r > 0.25)")
    [ "${blue:-0}" -gt 200 ] || fail "the chosen LOAD row does not stand out at ${W}x$H ($blue blue pixels)"
}

# The interface toggle at the top right looks as it did at the start.
toggle_as_at_start() {
    local crop="$(sx 32)x26+$(sx 608)+0" n
    convert "$out/${W}x${H}_start.png" -crop "$crop" +repage "$work/toggle_start.png"
    convert "$last" -crop "$crop" +repage "$work/toggle_now.png"
    n=$(compare -metric AE "$work/toggle_start.png" "$work/toggle_now.png" null: 2>&1 | cut -d' ' -f1)
    [ "${n%.*}" -le 20 ] 2>/dev/null || fail "the interface toggle keeps another look at ${W}x$H ($n pixels)"
}

# A track menu's boxes (dark green) stay below the tool bar's buttons, which show down to 77 pixels, and none
# shows beside the right arrow, within its last 16 pixels of the screen.
track_boxes_clear() {
    # The boxes' dark green is bluer than red; the table's, which the plan view may show behind the bar, is not.
    local green="(g - r > 0.05) * (g - b > 0.02) * (g < 0.45) * (b > r)" n
    n=$(count "$last" "${W}x18+0+58" "$green")
    [ "${n:-0}" -le 10 ] || fail "menu boxes under the tool bar's buttons in \"$1\" at ${W}x$H ($n pixels)"
    n=$(count "$last" "16x60+$((W - 16))+70" "$green")
    [ "${n:-0}" -le 2 ] || fail "a menu box beside the right arrow in \"$1\" at ${W}x$H ($n pixels)"
}

# The Train Manager's pads (saturated faces) keep below the built-train panel, which ends 47 pixels above the
# screen's foot: none in the panel's rows under its slots.
pads_below_panel() {
    local n
    n=$(count "$last" "150x21+$((W / 2 - 75))+$((H - 70))" "(max(r, max(g, b)) - min(r, min(g, b)) > 0.3)")
    [ "${n:-0}" -le 10 ] || fail "the camera pads lie over the built-train panel at ${W}x$H ($n pixels)"
}

# Both open controllers show their red close buttons: two separate runs of red along the top of the first two
# controllers, which open side by side where the cascade begins, (20c, 200c) below the loco list. C is 2 / c.
close_buttons() {
    local c=$1 top left n
    top=$((200 * H / 480 / c))
    [ "$top" -ge 132 ] || top=132
    left=$((20 * W / 640 / c))
    n=$(runs "$last" "$((300 * W / 640 / c))x$((20 * H / 480 / c))+$left+$top" \
        "(r > 0.6) * (r - g > 0.35) * (r - b > 0.35)")
    [ "${n:-0}" -ge 2 ] || fail "a controller hides another's close button at ${W}x$H ($n seen)"
}

tour() {
    settings "$1" "$4"
    W=$2
    H=$3
    e2e_start_cmx2
    sleep 4
    snap start
    square_icon
    click "$(sx 628)" 12 # the interface toggle: hidden, then shown again
    away
    snap hidden
    click "$(sx 628)" 12
    away
    snap shown_again
    toggle_as_at_start
    click "$(sx 320)" 84 # LOAD: the list, then demo loop, OK and YES
    snap load
    click "$(sx 320)" 218
    away
    snap load_chosen
    chosen_row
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
        track)
            track_boxes_clear straights
            at "$(sx 64)" 72 # the chooser, open: CURVES, then POINTS
            click "$(sx 64)" 108
            away
            snap track_curves
            track_boxes_clear curves
            at "$(sx 64)" 72
            click "$(sx 64)" 126
            away
            snap track_points
            track_boxes_clear points
            click "$(sx 544)" 72 # the plan view's labels
            away
            snap track_labels
            xdotool key --window "$window" F1 # the track's help page, its lines whole
            snap track_help
            xdotool key --window "$window" Escape
            ;;
        furniture)
            click 151 105 3 # the chapel's info window: the strip's items stand in pixels
            away
            snap info
            click "$(sx 560)" "$(sy 178)"
            ;;
        train)
            at "$(sx 200)" 72 # the type list, open
            snap types
            click "$(sx 60)" 105 # a train of two steam locos being built
            click "$(sx 60)" 105
            away
            snap train_built
            pads_below_panel
            ;;
        control)
            close_buttons $((2 - $4))
            ;;
        shopping)
            click "$(sx 448)" 84 # WEB SITE, with no browser: the message gives the address
            away
            sleep 1
            snap website
            differ_from shopping website "the web site's message" 2000
            click "$(sx 320)" 126 # OK
            # An opener that gives up only after the user has closed the message that the page is being opened and
            # gone on to CONTROL: its failure is the cart's, so it goes to the log and not over CONTROL.
            # The opener gives up when the test says so, not after a time that a loaded machine may outrun.
            rm -f "$work/give_up"
            printf '#!/bin/sh\nwhile [ ! -e "%s" ]; do sleep 0.1; done\nexit 3\n' "$work/give_up" >"$work/bin/xdg-open"
            click "$(sx 448)" 84
            away
            snap web_opening
            differ_from shopping web_opening "the message that the web site is being opened" 2000
            click "$(sx 320)" 126
            click "$(sx 500)" 30
            away
            for _ in $(seq 30); do # CONTROL shows before the opener gives up, however long the machine takes
                snap control_after_cart
                n=$(compare -metric AE "$out/${W}x${H}_shopping.png" "$last" null: 2>&1 | cut -d' ' -f1)
                [ "${n%.*}" -gt 2000 ] 2>/dev/null && break
            done
            differ_from shopping control_after_cart "CONTROL after the shopping cart" 2000
            touch "$work/give_up"
            # The program ends an opener that runs 10 s as one that opened the page: a machine so loaded that the
            # two clicks took that long leaves nothing for this check to see.
            if ! e2e_wait_log "$work/run.err" "told in the log alone: the shopping cart was left"; then
                grep -q "xdg-open still ran after" "$work/run.err" ||
                    fail "a web page that failed after the cart was left is not logged as such at ${W}x$H"
                echo "note: the opener outlasted the program's time before CONTROL showed at ${W}x$H"
            fi
            printf '#!/bin/sh\nexit 3\n' >"$work/bin/xdg-open"
            ;;
        esac
    done
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM at ${W}x$H"
}

# differ_from A B WHAT PIXELS: pictures A and B of this size differ in more than PIXELS pixels.
differ_from() {
    local n
    n=$(compare -metric AE "$out/${W}x${H}_$1.png" "$out/${W}x${H}_$2.png" null: 2>&1 | cut -d' ' -f1)
    [ "${n%.*}" -gt "$4" ] 2>/dev/null || fail "$3 does not show at ${W}x$H ($n pixels differ)"
}

tour 0 640 480 0
tour 2 1024 768 1
echo "PASS"
