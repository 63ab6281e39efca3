# Steps every end-to-end script shares; source it first. The script defines fail() (message, then exit 1).

# e2e_work_folder: a fresh folder $work and an X server of the script's own (e2e_own_display), removed at exit
# together with the process $pid (and those in $pids) if they still run. What the script starts writes its message
# boxes to standard error alone: nobody is there to press their OK (a script that looks for a box unsets
# CMX2_NO_MESSAGE_BOXES for that run).
e2e_work_folder() {
    export CMX2_NO_MESSAGE_BOXES=1
    work=$(mktemp -d)
    pid=""
    pids=()
    trap e2e_cleanup EXIT
    e2e_own_display
}

e2e_cleanup() {
    e2e_kill KILL "$pid" "${pids[@]}"
    e2e_end_display
    rm -rf "$work"
}

# e2e_kill SIGNAL PID...: sends the signal to those of the processes that are still this shell's own children. A
# process that ended earlier may have left its number to another program's process: numbers come round within
# minutes on a busy machine (a build beside the tests starts thousands of processes), and a stale one must not end
# another script's X server or a compiler.
e2e_kill() {
    local signal=$1 p parent
    shift
    for p in "$@"; do
        [ -n "$p" ] || continue
        parent=$(sed -n 's/^.*) . \([0-9]*\) .*$/\1/p' "/proc/$p/stat" 2>/dev/null)
        [ "$parent" = "$BASHPID" ] && kill "-$signal" "$p" 2>/dev/null
    done
    return 0
}

# e2e_own_display: an X server of the script's own (Xvfb, 1280 x 1024 at 24 bits), so that scripts run side by
# side without sharing a screen, a pointer or the focus. The server takes the first free display number itself;
# its one cookie, in $work, holds for whichever number that is (an entry with no address and no display number),
# so no other user's program reaches it. The server never resets: a reset (when its last client leaves) reads the
# cookie again, and a program connecting meanwhile on a busy machine was refused. Sets DISPLAY and XAUTHORITY, and
# e2e_xvfb to the server's process.
e2e_own_display() {
    { printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'; head -c 16 /dev/urandom; } >"$work/xauth"
    Xvfb -displayfd 3 -auth "$work/xauth" -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/xdisplay" \
        2>"$work/xvfb.err" &
    e2e_xvfb=$!
    for _ in $(seq 300); do
        grep -q '^[0-9]' "$work/xdisplay" 2>/dev/null && break
        kill -0 "$e2e_xvfb" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^[0-9]' "$work/xdisplay" 2>/dev/null || fail "no X server: $(tail -3 "$work/xvfb.err")"
    export DISPLAY=":$(head -1 "$work/xdisplay")" XAUTHORITY="$work/xauth"
}

# e2e_end_display: ends the script's X server, asked politely so that it removes its lock file.
e2e_end_display() {
    [ -n "${e2e_xvfb:-}" ] || return 0
    e2e_kill TERM "$e2e_xvfb"
    for _ in $(seq 30); do
        kill -0 "$e2e_xvfb" 2>/dev/null || break
        sleep 0.1
    done
    e2e_kill KILL "$e2e_xvfb"
    e2e_xvfb=""
}

# e2e_private_store [FOLDER...]: a runtime folder, a settings folder and a settings store of the test's own
# under $work, and any further folders asked for. The store asks for a 640 x 480 window at low quality, which the
# scripts' pointer positions and pictures are made for (without a store Cmx2 starts full screen at 800 x 600).
e2e_private_store() {
    mkdir -p "$work/run" "$work/config" "$@"
    chmod 700 "$work/run"
    export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" CMX2_REGISTRY_FILE="$work/registry.reg"
    e2e_settings 0 1 0
}

# e2e_settings RESOLUTION WINDOWED QUALITY: writes the private store with these three settings (the others keep
# their defaults): RESOLUTION is the settings program's number (0 640 x 480, 1 800 x 600, ... 7 1920 x 1200).
e2e_settings() {
    printf 'Windows Registry Editor Version 5.00\n\n[%s]\n"dwGraphRes"=dword:%08x\n"dwWindowed"=dword:%08x\n"dwGraphQuality"=dword:%08x\n' \
        'HKEY_LOCAL_MACHINE\SOFTWARE\Corvell Vazarev\Corvell Miniverse 2\1.00' "$1" "$2" "$3" >"$CMX2_REGISTRY_FILE"
}

# e2e_no_settings: removes the private store, so that the program starts with its defaults.
e2e_no_settings() { rm -f "$CMX2_REGISTRY_FILE"; }

# e2e_wait_window NAME [SEARCH OPTION...]: waits up to 30 s (a loaded machine starts the software renderer
# slowly) for a window of the process $pid whose name matches NAME; sets window. Returns 1 when the process ends
# first or no window shows in time, with the reason in $e2e_why.
e2e_wait_window() {
    local name="$1"
    shift
    window=""
    for _ in $(seq 300); do
        window=$(xdotool search "$@" --pid "$pid" --name "$name" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            e2e_why="ended before its window opened"
            return 1
        fi
        sleep 0.1
    done
    e2e_why="showed no window within 30 s"
    return 1
}

# e2e_wait_box PID WINDOW: waits up to a minute (the desktop's box program, zenity, takes seconds to start on a
# loaded machine) for a message box of the program, a window named "Corvell Vazarev" other than WINDOW, while the
# process PID runs; sets box, "" when none showed.
e2e_wait_box() {
    box=""
    for _ in $(seq 600); do
        box=$(xdotool search --name "Corvell Vazarev" 2>/dev/null | grep -vx "$2" | head -1)
        [ -n "$box" ] || ! kill -0 "$1" 2>/dev/null && break
        sleep 0.1
    done
}

# e2e_wait_log FILE TEXT [SECONDS]: waits up to SECONDS (30) for FILE to hold TEXT; returns 1 when it never does.
# A loaded machine can take far longer than the program's own timers to get there, so a test waits for the line
# itself rather than for a time.
e2e_wait_log() {
    local tenths=$((${3:-30} * 10))
    for _ in $(seq "$tenths"); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# e2e_wait_exit WHAT: waits up to 10 s for the process $pid to end after WHAT; sets status.
e2e_wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program still runs after $1"
    wait "$pid"
    status=$?
    pid=""
}

# e2e_expect_exit STATUS WHAT: the same, and the exit status must be STATUS.
e2e_expect_exit() {
    e2e_wait_exit "$2"
    [ "$status" -eq "$1" ] || fail "exit status $status after $2, not $1"
}

# e2e_without_display PROGRAM: runs PROGRAM with no display to be had (20 s at most), which must give up and
# say so on standard error rather than run on unseen; sets status.
e2e_without_display() {
    DISPLAY=:9999 WAYLAND_DISPLAY= timeout 20 "$1" 2>"$work/nodisplay.err"
    status=$?
    grep -q "no display" "$work/nodisplay.err" || fail "no message without a display"
}
