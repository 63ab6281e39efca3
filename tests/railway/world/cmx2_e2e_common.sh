# Shared steps of the Cmx2 end-to-end scripts; source it first. The picture and pointer helpers use $shots,
# $window and $pid; a script may define its own after sourcing this file.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e_common.sh"

# fail MESSAGE: the message, then a crash's report whole (e2e_show_crashes), else the end of what Cmx2 wrote to
# standard error, and status 1. A script that reports otherwise defines its own fail() before sourcing this file.
if ! declare -F fail >/dev/null; then
    fail() {
        echo "FAIL: $*"
        e2e_show_crashes || tail -20 "$work/run.err" 2>/dev/null
        exit 1
    }
fi

# e2e_environment BUILD_DIR [FOLDER...]: a private runtime folder, settings store and registry under $work, the
# generated data in $work/data, and any further folders asked for.
e2e_environment() {
    local build="$1"
    shift
    e2e_private_store "$work/data" "$@"
    "$build/tools/cmx2_datagen" "$work/data" >/dev/null || fail "cannot write the data set"
}

# e2e_begin PATH_TO_CMX2: $cmx2, $build, a private $work folder removed on exit (with the program, when it still
# runs), $shots ($CMX2_E2E_SHOTS when set), no sound device, and the environment above.
e2e_begin() {
    cmx2=$(realpath "$1")
    build=$(dirname "$cmx2")
    e2e_work_folder
    shots="${CMX2_E2E_SHOTS:-$work/shots}"
    export ALSOFT_DRIVERS=null
    e2e_environment "$build" "$shots"
}

# e2e_start_cmx2: starts $cmx2 windowed in the current folder (stderr to $work/run.err), sets $pid and $window.
e2e_start_cmx2() {
    "$cmx2" -marrik -win 2>"$work/run.err" &
    pid=$!
    e2e_wait_window "Corvell Vazarev" || fail "Cmx2 $e2e_why"
}

# shot NAME: a picture of the window's client area in $shots/NAME.png, once the frame has settled.
shot() {
    sleep 0.8
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$1\""
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Cropped as it is taken: one program, and no picture of the whole screen written and read back.
    import -window root -crop "640x480+$X+$Y" +repage "$shots/$1.png" 2>/dev/null || fail "cannot take a picture"
}

# differ A B [PIXELS]: fails unless pictures A and B differ in more than PIXELS pixels (50).
differ() {
    local n
    n=$(compare -metric AE "$shots/$1.png" "$shots/$2.png" null: 2>&1 | cut -d' ' -f1)
    [ "${n%.*}" -gt "${3:-50}" ] 2>/dev/null || fail "\"$2\" looks like \"$1\" ($n pixels differ)"
}

# at X Y: the pointer to a point of the window; click X Y [BUTTON]: and a click there.
at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; }
click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep 0.35; }

# table_top NAME: finds the table's green top in picture $shots/NAME.png, between the bars and the pads below,
# and sets table_x, table_y, table_w and table_h to the box round it. Points on the table then follow the view
# the picture shows, rather than fixed pixels that a camera aimed elsewhere moves.
table_top() {
    local box
    box=$(convert "$shots/$1.png" -crop 640x350+0+81 +repage -fx "min(g-r,g-b)" -threshold 6% \
        -bordercolor black -border 1 -format "%@" info:)
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no table top in \"$1\" ($box)"
    table_w=${BASH_REMATCH[1]} table_h=${BASH_REMATCH[2]}
    table_x=$((BASH_REMATCH[3] - 1)) table_y=$((BASH_REMATCH[4] - 1 + 81))
    [ "$table_w" -ge 300 ] && [ "$table_h" -ge 100 ] || fail "the table top in \"$1\" is too small to use ($box)"
}

# on_table U V: sets tx and ty to the point U across (0 left, 1 right) and V down (0 far edge, 1 near edge) the
# box table_top found; U and V are in hundredths.
on_table() {
    tx=$((table_x + table_w * $1 / 100))
    ty=$((table_y + table_h * $2 / 100))
}

# e2e_stop_cmx2: SIGTERM must end the program with status 0; then PASS.
e2e_stop_cmx2() {
    kill -TERM "$pid"
    e2e_expect_exit 0 "SIGTERM"
    echo "PASS"
}

# fake_printer DEFAULT STATUS [COPY]: print-system programs in $work/bin (put it first on PATH), so that no real
# printer is reached: lpstat answers that the print service runs, names DEFAULT (a whole answer of lpstat -d) and
# gives STATUS for the printer; lp takes every job, and copies it to the file COPY when one is given.
fake_printer() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\ncase "$1" in\n-r) echo "scheduler is running" ;;\n-d) echo "%s" ;;\n-p) echo "%s" ;;\nesac\n' \
        "$1" "$2" >"$work/bin/lpstat"
    if [ -n "${3:-}" ]; then
        printf '#!/bin/sh\nfor a in "$@"; do last=$a; done\ncp -- "$last" "%s"\n' "$3" >"$work/bin/lp"
    else
        printf '#!/bin/sh\nexit 0\n' >"$work/bin/lp"
    fi
    chmod +x "$work/bin/lpstat" "$work/bin/lp"
}
