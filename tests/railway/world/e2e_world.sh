#!/usr/bin/env bash
# Cmx2 as the run command starts it, in a folder of the generated data: the window shows the loft
# after the splash. Without the splash picture the program shows the "Error" box, writes the line
# to standard error and ends with a non-zero status.
# usage: e2e_world.sh PATH_TO_CMX2
set -uo pipefail
cmx2=$(realpath "$1")
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"

e2e_environment "$(dirname "$cmx2")"
cd "$work/data"

# Waits up to 30 s for a window of the process with that name; sets window.
wait_window() {
    window=""
    for _ in $(seq 300); do
        window=$(xdotool search --pid "$pid" --name "$1" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

"$cmx2" -marrik -win 2>"$work/run.err" &
pid=$!
wait_window "Corvell Vazarev" || fail "no window"
sleep 4
kill -0 "$pid" 2>/dev/null || { cat "$work/run.err"; fail "Cmx2 ended while starting"; }
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$work/screen.png" || fail "cannot take a picture of the screen"
convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$work/loft.png"
[ -n "${CMX2_E2E_SHOT:-}" ] && cp "$work/loft.png" "$CMX2_E2E_SHOT"
# The loft's brick wall fills the upper half with a pattern; the splash's dark top would not.
spread=$(convert "$work/loft.png" -crop 640x200+0+0 +repage -format '%[fx:standard_deviation]' info:)
red=$(convert "$work/loft.png" -crop 640x200+0+0 +repage -format '%[fx:mean.r > mean.b]' info:)
[ "$spread" != 0 ] || fail "the window shows one even colour"
[ "$red" = 1 ] || fail "the loft's wall is not in view"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

# Without the splash the program tells the user and ends with a failure status.
rm -f "$work/data/titlescreen/splash.bmp"
"$cmx2" -marrik -win 2>"$work/nosplash.err" &
pid=$!
if wait_window "^Error$"; then
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool key --window "$window" Return 2>/dev/null
fi
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Cmx2 still runs without its splash picture"
wait "$pid"
status=$?
pid=""
[ "$status" -ne 0 ] || fail "exit status 0 without the splash picture"
grep -qF 'Cannot create texture. titlescreen\splash.bmp' "$work/nosplash.err" || {
    cat "$work/nosplash.err"
    fail "no message on standard error"
}
echo "PASS"
