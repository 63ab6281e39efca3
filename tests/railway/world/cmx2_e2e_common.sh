# Shared steps of the Cmx2 end-to-end scripts; source it after setting $work and defining fail().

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
