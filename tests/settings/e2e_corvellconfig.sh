#!/usr/bin/env bash
# corvellconfig under the test display, on a store of its own: without a display it repairs the
# store and gives up with a message; a store it cannot read, or a FIFO in its place, shows an error with the
# reason and ends with status 1; a store over the size limit is left as it is without a display, and with one the
# program says why, shows the defaults, and only OK replaces the file (never copied); a store of exactly the limit
# is saved with the settings, what they do not use dropped as far as they need and named;
# driven by the keyboard it shows the choices (a picture of the dialog with "1280x800" chosen is
# left as corvellconfig_dialog.png in the folder the test starts in), opens its About box, and OK
# stores what was chosen; a run that opens the About box and ends with Escape writes nothing but
# the repair.
# usage: e2e_corvellconfig.sh PATH_TO_CMX2 (corvellconfig is built beside it)
set -uo pipefail
config="$(dirname "$(realpath "$1")")/corvellconfig"
out=$PWD
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../e2e_common.sh"
e2e_work_folder

mkdir -p "$work/cwd" "$work/layouts" "$work/config"
export XDG_CONFIG_HOME="$work/config"
export CMX2_REGISTRY_FILE="$work/registry.reg"
cd "$work/cwd"

# Waits for a visible window of the running program with the given name; sets window.
wait_window() {
    e2e_wait_window "^$1\$" --all --onlyvisible || { cat "$work"/*.err; fail "corvellconfig $e2e_why (\"$1\")"; }
}

# Gives the window the keyboard (there is no window manager under the test display).
focus() {
    xdotool windowfocus --sync "$1"
    xdotool mousemove --window "$1" 5 5
}

keys() { xdotool key --delay 60 "$@"; }

# Checks that the store holds each of the given lines.
expect_store() {
    for line in "$@"; do
        grep -qxF -- "$line" "$CMX2_REGISTRY_FILE" || { cat "$CMX2_REGISTRY_FILE"; fail "store lacks $line"; }
    done
}

# 1. No display: the store is repaired all the same, then the program gives up and says so.
e2e_without_display "$config"
[ "$status" -eq 1 ] || fail "exit status $status with no display"
expect_store '"dwGraphRes"=dword:00000001' '"dwGraphQuality"=dword:00000001' '"dwGamma"=dword:00000032' \
    '"dwCompressedTextures"=dword:00000000' "\"szSavePath\"=\"$work/cwd/saves\""

# 2. A store that cannot be read: an error box, then status 1.
touch "$work/not-a-folder"
CMX2_REGISTRY_FILE="$work/not-a-folder/registry.reg" "$config" 2>"$work/unreadable.err" &
pid=$!
wait_window "CMX2 Configuration"
focus "$window"
keys Return
e2e_expect_exit 1 "the error box"
grep -q "Cannot read the settings store $work/not-a-folder/registry.reg: Not a directory" "$work/unreadable.err" ||
    fail "no message with its reason for an unreadable store"

# 2b. A FIFO in the store's place is refused at once, not waited on, and the box says why.
mkfifo "$work/fifo.reg"
CMX2_REGISTRY_FILE="$work/fifo.reg" "$config" 2>"$work/fifo.err" &
pid=$!
wait_window "CMX2 Configuration"
focus "$window"
keys Return
e2e_expect_exit 1 "the error box on a FIFO"
grep -q "Cannot read the settings store $work/fifo.reg: not a regular file." "$work/fifo.err" ||
    fail "no message for a FIFO store"

# 2c. A store over the size limit (2 GiB, sparse) is refused unread. Without a display it is left as it is; with one
# the program says why and shows the defaults: Escape leaves the file as it was, OK replaces it. It is never copied.
big="$work/big.reg"
truncate -s 2G "$big"
CMX2_REGISTRY_FILE="$big" DISPLAY=:9999 WAYLAND_DISPLAY= timeout 20 "$config" 2>"$work/big.err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status on a store too large with no display"
grep -q "Cannot read the settings store $big: File too large (over 64 KiB)." "$work/big.err" ||
    { cat "$work/big.err"; fail "no message with its reason for a store too large"; }
# dialog_after BOX: sets window to a dialog of the program's other than BOX; 1 while there is none.
dialog_after() {
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^CMX2 Configuration\$" | grep -vx "$1" | head -1)
    [ -n "$window" ]
}

# Starts the program on the store too large, says yes to the warning and waits for the dialog behind it.
start_on_big_store() {
    CMX2_REGISTRY_FILE="$big" "$config" 2>"$work/big.err" &
    pid=$!
    wait_window "CMX2 Configuration"
    focus "$window"
    keys Return
    local box="$window"
    window=""
    e2e_until 30 dialog_after "$box"
    [ -n "$window" ] || fail "the dialog did not follow the warning on a store too large"
    focus "$window"
}
start_on_big_store
grep -q "is not read: File too large (over 64 KiB)" "$work/big.err" || fail "no warning for a store too large"
keys Escape
e2e_expect_exit 0 "Escape on a store too large"
[ "$(stat -c %s "$big")" = 2147483648 ] || fail "Escape changed the store too large"
start_on_big_store
keys shift+Tab Return # OK, the last button
e2e_expect_exit 0 "OK on a store too large"
[ "$(stat -c %s "$big")" -lt 1024 ] || fail "OK did not replace the store too large"
grep -qxF '"dwGraphRes"=dword:00000001' "$big" || { cat "$big"; fail "OK did not store the defaults"; }
[ -e "$big.bak" ] && fail "a copy of a store too large was made"

# 2d. A store of exactly 64 KiB of another program's values is read, and saved with the settings in it: what had to
# go for them to fit goes, and the program says what (here without a display, so it then gives up).
full="$work/full.reg"
{
    printf 'Windows Registry Editor Version 5.00\n\n[Other\\Program]\n'
    for i in $(seq 0 1199); do printf '"n%d"="%040d"\n' "$i" 0; done
} >"$full"
printf '"last"="%s"\n' "$(head -c $((65536 - $(stat -c %s "$full") - 10)) /dev/zero | tr '\0' w)" >>"$full"
[ "$(stat -c %s "$full")" = 65536 ] || fail "the full store is $(stat -c %s "$full") bytes"
CMX2_REGISTRY_FILE="$full" DISPLAY=:9999 WAYLAND_DISPLAY= timeout 20 "$config" 2>"$work/full.err"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status on a full store with no display"
grep -q "corvellconfig: The settings store $full would have grown over 64 KiB with the settings, so [0-9]* entr" \
    "$work/full.err" || { cat "$work/full.err"; fail "no word of what was dropped from a full store"; }
[ "$(stat -c %s "$full")" -le 65536 ] || fail "the full store was saved over 64 KiB"
grep -qxF '"dwGraphRes"=dword:00000001' "$full" || fail "the settings were not saved into the full store"
grep -q '^"n0"=' "$full" || fail "more was dropped from the full store than had to go"

# 3. The dialog driven by the keyboard. Focus starts on the chosen resolution (800x600).
"$config" &
pid=$!
wait_window "CMX2 Configuration"
focus "$window"
keys Down Down Down Down   # 1280x800, under "Widescreen"
keys Tab Down              # Desktop Window
keys Tab Down              # High quality
keys Tab Down              # Full Steam
keys Tab space             # Reflections
keys Tab End               # gamma at the end of the scale: 2.00
keys Tab space             # 16-bit rendering
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$out/corvellconfig_dialog.png"
spread=$(convert "$out/corvellconfig_dialog.png" -format '%[fx:standard_deviation]' info:)
[ "$spread" != 0 ] || fail "the dialog's picture is one colour"

keys Tab Tab Tab Tab Tab Tab Tab ctrl+a # the save path, past the other check boxes
xdotool type --delay 20 "$work/layouts"
keys Return
e2e_expect_exit 0 "OK"
expect_store '"dwGraphRes"=dword:00000005' '"dwWindowed"=dword:00000001' '"dwGraphReflect"=dword:00000001' \
    '"dwGraphQuality"=dword:00000002' '"dwGamma"=dword:00000064' '"dwSteam"=dword:00000002' \
    '"dw16Bit"=dword:00000001' '"dwSoftwareTL"=dword:00000000' '"dwSoundOn"=dword:00000001' \
    "\"szSavePath\"=\"$work/layouts\""

# 4. A value turned into text is repaired at start; Escape then writes nothing more.
sed 's/^"dwSteam"=.*/"dwSteam"="full"/' "$CMX2_REGISTRY_FILE" >"$work/broken.reg"
cp "$work/broken.reg" "$CMX2_REGISTRY_FILE"
sed 's/^"dwSteam"=.*/"dwSteam"=dword:00000001/' "$work/broken.reg" >"$work/repaired.reg"
"$config" &
pid=$!
wait_window "CMX2 Configuration"
focus "$window"
keys Down Tab Down Tab Down # changes that Escape throws away
keys alt+a                 # the About box, over the dialog
wait_window "About CMX2 Config"
focus "$window"
keys Return
e2e_until 5 eval '! xdotool search --all --onlyvisible --pid "$pid" --name "^About CMX2 Config\$" >/dev/null 2>&1'
xdotool search --all --onlyvisible --pid "$pid" --name "^About CMX2 Config\$" >/dev/null 2>&1 && fail "About box stays"
focus "$(xdotool search --all --onlyvisible --pid "$pid" --name "^CMX2 Configuration\$" | head -1)"
keys Escape
e2e_expect_exit 0 "Escape"
cmp -s "$CMX2_REGISTRY_FILE" "$work/repaired.reg" || { diff "$work/repaired.reg" "$CMX2_REGISTRY_FILE"; fail "Escape wrote more than the repair"; }
echo "PASS"
