#!/usr/bin/env bash
# Cmx2 on the generated data at 640 x 480, driven as a user would:
#  - a MOVE pad dragged far out of its square moves the camera and leaves the saved terrain byte for byte;
#  - on an L-shaped table drawn in the designer the track starts on the table, and straights laid towards its
#    edge stop with "Cannot lay track off the table" once a piece's ballast would reach off it;
#  - "demo loop" shows its catalogue numbers in the plan view and prints them at a readable size;
#  - two joined straights show in the plan as one band with no gap at their joint, at three scales;
#  - at the Low quality setting the track shows no sleepers.
# Set CMX2_E2E_SHOTS to a folder to keep the pictures.
# usage: e2e_landscape_track.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
saves="$work/data/saves"
# No printer is set up, whatever the machine has: printing writes the PDF and says so, and where, on two lines.
fake_printer "no system default destination" ""
export PATH="$work/bin:$PATH"
cd "$work/data"

# drag X Y DX DY: the left button down at a point and the mouse moved in ten steps by an offset, then up. The pads
# steer by the mouse's own motion, so the steps are motion (a pointer put in a place brings none).
drag() {
    at "$1" "$2"
    xdotool mousedown 1
    for k in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- $(($3 / 10)) $(($4 / 10))
        sleep 0.08
    done
    sleep 0.4
    xdotool mouseup 1
    sleep 0.3
}
# flick X Y DX DY: the button down and the pointer far away at once, both read in the same frame, then on.
flick() {
    at "$1" "$2"
    xdotool mousedown 1 mousemove_relative -- "$3" "$4"
    for k in 1 2 3 4 5; do
        xdotool mousemove_relative -- 8 0
        sleep 0.08
    done
    xdotool mouseup 1
    sleep 0.3
}
# count NAME REGION FX: the pixels of a region (WxH+X+Y) of a picture for which an fx expression holds.
count() {
    convert "$shots/$1.png" -crop "$2" +repage -fx "$3" -format "%[fx:int(mean*w*h+0.5)]" info:
}
# save: MAINMENU, SAVE, OK, and yes when the name exists already.
save() {
    click 80 30
    click 192 84
    click 520 148
    sleep 0.5
    [ "${1:-}" = again ] && click 480 130
    sleep 1
}
# terrain FILE: the file's terrain section (it follows the track pieces, 1228 bytes each).
terrain() {
    local pieces
    pieces=$(od -An -tu4 -j8 -N4 "$1" | tr -d ' ')
    tail -c +$((13 + pieces * 1228)) "$1" | head -c 264196
}
pieces() { od -An -tu4 -j8 -N4 "$1" | tr -d ' '; }
# aim FILE: the layout's first camera, made current, stands 50 units back from the origin and 30 above the table,
# where it looks down onto the start marker (eye and requested position (0, 50, -30); the cameras end 4 bytes
# before the file's end).
aim() {
    local size
    size=$(stat -c %s "$1")
    printf '\x00\x00\x00\x00' | dd of="$1" bs=1 seek=$((size - 1048)) conv=notrunc status=none
    for at in $((size - 1032)) $((size - 1016)); do
        printf '\x00\x00\x00\x00\x00\x00\x48\x42\x00\x00\xf0\xc1' | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
    done
    # Looking along -y, 25 degrees down: forward, right and up (a new layout's camera looks at the whole table).
    printf '\x00\x00\x00\x00\xca\x03\x68\xbf\x6d\x61\xd8\x3e\x00\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x6d\x61\xd8\xbe\xca\x03\x68\xbf\x00\x00\x00\x00' |
        dd of="$1" bs=1 seek=$((size - 984)) conv=notrunc status=none
}
# load_first: MAINMENU, LOAD, the list's first row, OK, and yes to clearing the layout shown.
load_first() {
    click 80 30
    click 320 84
    click 320 218
    click 245 460
    click 480 130
    sleep 2
}
# along NAME: how much the straights laid from the origin vary along the track in a picture (sleepers and lit,
# textured ballast give stripes across it; the plain far ballast and unlit rails none), in thousandths.
along() {
    convert "$shots/$1.png" -crop 300x14+330+294 +repage -colorspace gray -morphology Convolve '3x1: -1,2,-1' \
        -format "%[fx:int(mean*1000+0.5)]" info:
}

# joined NAME: the plan view's laid track in picture $shots/NAME.png, between the bars and the pads, is one band
# at least two pixels across, with no gap along its middle row (the ends, where the arrows stand, left out).
track_mask='(abs(r-0.502)<0.02&&abs(g-0.502)<0.02&&abs(b-0.502)<0.02)?1:0'
joined() {
    local box w h x y gap
    convert "$shots/$1.png" -crop 640x220+0+160 +repage -fx "$track_mask" "$work/mask.png"
    box=$(convert "$work/mask.png" -bordercolor black -border 1 -format "%@" info:)
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no track in the plan \"$1\" ($box)"
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=$((BASH_REMATCH[3] - 1)) y=$((BASH_REMATCH[4] - 1))
    [ "$h" -ge 2 ] || fail "the track in the plan \"$1\" is $h pixel across"
    [ "$w" -ge 20 ] || fail "the track in the plan \"$1\" is $w pixels long"
    gap=$(convert "$work/mask.png" -crop "$((w * 8 / 10))x1+$((x + w / 10))+$((y + h / 2))" +repage \
        -format "%[fx:int((1-mean)*w+0.5)]" info:)
    [ "$gap" = 0 ] || fail "the joined track in the plan \"$1\" has $gap pixels of gap along it ($box)"
}

e2e_settings 0 1 1 # 640 x 480 in a window, Medium quality
e2e_start_cmx2
sleep 5

# A MOVE pad dragged far out of its square and round over the ground steers the camera, and no brush acts, even
# when the pointer has left the pad before the frame that reads the press.
save
[ -f "$saves/Untitled.bin" ] || fail "SAVE wrote no layout"
cp "$saves/Untitled.bin" "$work/before.bin"
click 320 30
shot pad-before
drag 270 456 0 -250
drag 270 456 -200 -200
flick 270 456 -150 -220
at 600 300
shot pad-after
differ pad-before pad-after 2000
save again
cmp -s <(terrain "$work/before.bin") <(terrain "$saves/Untitled.bin") || fail "the pad drag changed the terrain"
cmp -s <(tail -c 1048 "$work/before.bin") <(tail -c 1048 "$saves/Untitled.bin") && fail "the pad drag moved no camera"

# An L-shaped table whose notch holds the origin: the start marker moves onto the table.
click 200 30
click 192 84
for p in "180 180" "460 180" "460 260" "300 260" "300 400" "180 400" "180 180"; do click $p; done
click 260 30
at 600 300
shot l-table
# The piece waiting at the start (bright green) lies on the table top: no light clear colour round it.
green=$(count l-table 600x260+20+160 "g>0.9&&r<0.2&&b<0.2")
[ "$green" -gt 3 ] || fail "no piece waits at the start ($green green pixels)"
box=$(convert "$shots/l-table.png" -crop 600x260+20+160 +repage -fx "g>0.9&&r<0.2&&b<0.2" -trim \
    -format "%wx%h+%[fx:page.x+17]+%[fx:page.y+157]" info:)
width=${box%%x*}
rest=${box#*x}
height=${rest%%+*}
offsets=${rest#*+}
around="$((width + 6))x$((height + 6))+${offsets}"
clear=$(count l-table "$around" "abs(r-0.5)<0.05&&abs(g-0.69)<0.05&&abs(b-0.5)<0.05")
[ "$clear" -lt 3 ] || fail "the piece at the start is not on the table ($clear pixels of floor round $around)"
# Long straights, one click each, run to the table's edge; the first that would reach off it is refused with a word.
refused=0
# quick NAME: a picture at once, while a banner of 30 frames still shows.
quick() {
    import -window root "$work/screen.png" 2>/dev/null || fail "cannot take a picture"
    convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$shots/$1.png"
}
for n in 1 2 3 4 5 6 7 8 9 10; do
    at 400 104
    sleep 0.5
    xdotool click 1
    sleep 0.15
    quick "l-track-$n"
    if [ "$(count "l-track-$n" 230x34+400+118 "r-g>0.2&&r-b>0.3")" -gt 200 ]; then # the red banner
        refused=$n
        break
    fi
done
[ "$refused" -gt 1 ] || fail "no straight was refused at the table's edge (or the first was)"
save again
laid=$(pieces "$saves/Untitled.bin")
[ "$laid" = $((refused - 1)) ] || fail "$laid pieces laid for $((refused - 1)) accepted clicks"

# "demo loop": the plan view's labels, and the printed schematic's. (The work of the steps above goes, so that
# the sample is the list's first row.)
rm -f "$saves/Untitled.bin"
click 260 30
load_first
click 260 30
at 600 300
shot labels-off
click 544 70
at 600 300
shot labels-on
white=$(count labels-on 600x260+20+160 "r>0.9&&g>0.9&&b>0.9")
before=$(count labels-off 600x260+20+160 "r>0.9&&g>0.9&&b>0.9")
# Only the pieces longer on the screen than their labels carry them: at this view the straights and the curves.
[ $((white - before)) -gt 30 ] || fail "no labels in the plan view ($before then $white light pixels)"
click 608 70
sleep 2
pdf="$saves/demo loop - Track Schematic.pdf"
[ -f "$pdf" ] || fail "the schematic was not printed"
small=$(pdftotext -bbox "$pdf" - | awk -F'"' '/>Q[0-9]+</ { n++; if ($8 - $4 < 7) s++ } END { print n + 0, s + 0 }')
[ "${small% *}" -gt 20 ] || fail "the schematic shows few labels ($small)"
[ "${small#* }" = 0 ] || fail "schematic labels under 7 points ($small)"
click 320 146 # the message window's OK, below its two lines

# Close track at Medium: a new layout, two long straights from the start marker at the origin, saved, the saved
# camera set to look down onto them, and the layout loaded again; the FURNITURE screen has no brush over them.
click 80 30
click 64 82 # NEW
click 480 130
sleep 1
click 260 30
for n in 1 2; do
    at 400 104
    xdotool click 1
    sleep 0.3
done
# In the plan the two straights meet with no gap between them, close by and two steps further out. The labels go
# off first: a piece long enough for its number carries it across its middle.
click 544 70
at 600 400
for scale in near mid far; do
    shot "plan-$scale"
    joined "plan-$scale"
    for notch in 1 2 3 4; do
        xdotool click 5
        sleep 0.1
    done
done
save
aim "$saves/Untitled.bin"
load_first
click 380 30
at 600 460
shot track-medium
e2e_stop_cmx2 >/dev/null
medium=$(along track-medium)
[ "$medium" -gt 15 ] || fail "no sleepers at Medium ($medium)"

# ... and at Low the same view has no sleepers: the track is even all along.
e2e_settings 0 1 0
e2e_start_cmx2
sleep 4
load_first
click 380 30
at 600 460
shot track-low
low=$(along track-low)
[ "$low" -lt 5 ] || fail "sleepers at Low ($low; $medium at Medium)"
e2e_stop_cmx2
