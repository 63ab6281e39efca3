# Shared steps of the Cmx2 end-to-end scripts; source it after setting $work and defining fail(). The picture and
# pointer helpers use $shots, $window and $pid; a script may define its own after sourcing this file.

# e2e_environment BUILD_DIR [FOLDER...]: a private runtime folder, settings store and registry under $work, the
# generated data in $work/data, and any further folders asked for.
e2e_environment() {
    local build="$1"
    shift
    mkdir -p "$work/run" "$work/config" "$work/data" "$@"
    chmod 700 "$work/run"
    export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" CMX2_REGISTRY_FILE="$work/registry.reg"
    "$build/tools/cmx2_datagen" "$work/data" >/dev/null || fail "cannot write the data set"
}

# e2e_begin PATH_TO_CMX2: $cmx2, $build, a private $work folder removed on exit (with the program, when it still
# runs), $shots ($CMX2_E2E_SHOTS when set), no sound device, and the environment above.
e2e_begin() {
    cmx2=$(realpath "$1")
    build=$(dirname "$cmx2")
    work=$(mktemp -d)
    shots="${CMX2_E2E_SHOTS:-$work/shots}"
    pid=""
    trap e2e_cleanup EXIT
    export ALSOFT_DRIVERS=null
    e2e_environment "$build" "$shots"
}
e2e_cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}

# e2e_start_cmx2: starts $cmx2 windowed in the current folder (stderr to $work/run.err), sets $pid and $window.
e2e_start_cmx2() {
    "$cmx2" -marrik -win 2>"$work/run.err" &
    pid=$!
    window=""
    for _ in $(seq 300); do
        window=$(xdotool search --pid "$pid" --name "Corvell Vazarev" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "Cmx2 ended while starting"
        sleep 0.1
    done
    fail "no window"
}

# shot NAME: a picture of the window's client area in $shots/NAME.png, once the frame has settled.
shot() {
    sleep 0.8
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$1\""
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/screen.png" 2>/dev/null || fail "cannot take a picture"
    convert "$work/screen.png" -crop "640x480+$X+$Y" +repage "$shots/$1.png"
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

# e2e_stop_cmx2: SIGTERM must end the program with status 0; then PASS.
e2e_stop_cmx2() {
    kill -TERM "$pid"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
    echo "PASS"
}
