# Steps every end-to-end script shares; source it first. The script defines fail() (message, then exit 1).

# e2e_work_folder: a fresh folder $work and an X server of the script's own (e2e_own_display), removed at exit
# together with the process $pid (and those in $pids) if they still run. What the script starts writes its message
# boxes to standard error alone: nobody is there to press their OK (a script that looks for a box unsets
# CMX2_NO_MESSAGE_BOXES for that run), and checks its heap (e2e_heap_checks).
e2e_work_folder() {
    export CMX2_NO_MESSAGE_BOXES=1
    work=$(mktemp -d)
    pid=""
    pids=()
    e2e_step=""
    trap e2e_cleanup EXIT
    e2e_own_display
    e2e_heap_checks
}

# At exit, a program of the script's that has ended by a signal, a crash report in any file of $work not shown yet,
# and every crash noted on the way (e2e_crashed) fail the script however it was ending: a crash is a fault of its
# own, whatever the script checked, and a step run again that passed does not make up for it.
e2e_cleanup() {
    local status=$? p signal crashes=""
    for p in "$pid" "${pids[@]}"; do
        [ -n "$p" ] && ! kill -0 "$p" 2>/dev/null || continue
        wait "$p" 2>/dev/null
        signal=$(e2e_signal $?) || continue
        echo "FAIL: the program (process $p) ended by $signal${e2e_step:+ in $e2e_step}"
        e2e_crashed "$signal${e2e_step:+ in $e2e_step}"
    done
    e2e_show_crashes
    [ -s "$work/crashes" ] && crashes=$(paste -s -d ';' "$work/crashes" | sed 's/;/; /g')
    # Asked to end first, so that a shell of the script's ends what it started in turn (a program left running
    # would draw on for nobody, using a core); what has not ended within 3 s is killed.
    e2e_kill TERM "$pid" "${pids[@]}"
    e2e_until 3 e2e_ended "$pid" "${pids[@]}"
    e2e_kill KILL "$pid" "${pids[@]}"
    e2e_end_display
    rm -rf "$work"
    if [ -n "$crashes" ] && [ "$status" = 0 ]; then
        echo "FAIL: the program crashed: $crashes"
        exit 1
    fi
    return 0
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
    e2e_until 30 e2e_display_named
    grep -q '^[0-9]' "$work/xdisplay" 2>/dev/null || fail "no X server: $(tail -3 "$work/xvfb.err")"
    export DISPLAY=":$(head -1 "$work/xdisplay")" XAUTHORITY="$work/xauth"
}

# e2e_display_named: the X server has written its display number, or has ended without one.
e2e_display_named() { grep -q '^[0-9]' "$work/xdisplay" 2>/dev/null || ! kill -0 "$e2e_xvfb" 2>/dev/null; }

# e2e_end_display: ends the script's X server, asked politely so that it removes its lock file, and waits (3 s at
# most) until it has gone: a server left behind would hold its display number and its memory.
e2e_end_display() {
    [ -n "${e2e_xvfb:-}" ] || return 0
    e2e_kill TERM "$e2e_xvfb"
    e2e_until 3 e2e_ended "$e2e_xvfb"
    e2e_kill KILL "$e2e_xvfb"
    wait "$e2e_xvfb" 2>/dev/null
    e2e_xvfb=""
}

# e2e_until SECONDS COMMAND...: runs COMMAND until it succeeds, for SECONDS by the clock; 1 when it never did. The
# pause between tries grows from 0.05 s to 0.4 s: what is there at once is met at once, and a wait that lasts (a
# loaded machine starting the software renderer) costs a few tries a second rather than ten or twenty. Each try
# starts a program or two, and what a wait costs must not grow with how slow the machine is.
e2e_until() {
    local end=$((${EPOCHREALTIME/./} + $1 * 1000000)) pause=50 p
    shift
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -lt "$end" ] || return 1
        printf -v p '0.%03d' "$pause"
        sleep "$p"
        pause=$((pause * 2 < 400 ? pause * 2 : 400))
    done
}

# e2e_ended PID...: every one of the processes has ended.
e2e_ended() {
    local p
    for p in "$@"; do
        [ -z "$p" ] || ! kill -0 "$p" 2>/dev/null || return 1
    done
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
    e2e_until 30 e2e_window_shown "$name" "$@"
    [ -n "$window" ] && return 0
    e2e_why="showed no window within 30 s"
    kill -0 "$pid" 2>/dev/null || e2e_why="ended before its window opened"
    return 1
}
# e2e_window_shown NAME [SEARCH OPTION...]: sets window to such a window of $pid's; 1 while it has none and runs.
e2e_window_shown() {
    local name="$1"
    shift
    window=$(xdotool search "$@" --pid "$pid" --name "$name" 2>/dev/null | head -1)
    [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null
}

# e2e_wait_box PID WINDOW: waits up to a minute (the desktop's box program, zenity, takes seconds to start on a
# loaded machine) for a message box of the program, a window named "Corvell Vazarev" other than WINDOW, while the
# process PID runs; sets box, "" when none showed.
e2e_wait_box() {
    box=""
    e2e_box_or_end() {
        box=$(xdotool search --name "Corvell Vazarev" 2>/dev/null | grep -vx "$2" | head -1)
        [ -n "$box" ] || e2e_ended "$1"
    }
    e2e_until 60 e2e_box_or_end "$1" "$2" || true
}

# e2e_wait_log FILE TEXT [SECONDS]: waits up to SECONDS (30) for FILE to hold TEXT; returns 1 when it never does.
# A loaded machine can take far longer than the program's own timers to get there, so a test waits for the line
# itself rather than for a time.
e2e_wait_log() { e2e_until "${3:-30}" grep -q -- "$2" "$1" 2>/dev/null; }

# e2e_wait_exit WHAT: waits up to 10 s for the process $pid to end after WHAT; sets status. A program that ended by a
# signal fails the script.
e2e_wait_exit() {
    e2e_until 10 e2e_ended "$pid"
    kill -0 "$pid" 2>/dev/null && fail "the program still runs after $1"
    wait "$pid"
    status=$?
    pid=""
    e2e_check_signal "$status" "by the end awaited after $1"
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
    e2e_check_signal "$status" "with no display"
    grep -q "no display" "$work/nodisplay.err" || fail "no message without a display"
}

# ---- heap checks and crashes ----------------------------------------------------------------------------------

# e2e_heap_checks: what the script starts from now on checks its heap at every allocation and release, and fills
# the memory it takes and gives back with a byte of its own: a write past a block, or through one already
# released, aborts the program there and then, where it would otherwise crash much later in another part (as in
# the GL driver's own allocation). The C library reads MALLOC_CHECK_ only in its debugging allocator, preloaded
# where it is installed. The X server, started before, runs as it would, and so do the picture tools (they are not
# under test, and the checks slow them by half).
e2e_heap_checks() {
    e2e_unchecked_preload=${LD_PRELOAD:-}
    export MALLOC_CHECK_=3 MALLOC_PERTURB_=165
    [ -z "$(LD_PRELOAD=libc_malloc_debug.so.0 /bin/true 2>&1)" ] &&
        export LD_PRELOAD="libc_malloc_debug.so.0${LD_PRELOAD:+ $LD_PRELOAD}"
    return 0
}
e2e_unchecked() { LD_PRELOAD=$e2e_unchecked_preload MALLOC_CHECK_= MALLOC_PERTURB_= command "$@"; }
convert() { e2e_unchecked convert "$@"; }
compare() { e2e_unchecked compare "$@"; }
import() { e2e_unchecked import "$@"; }

# e2e_signal STATUS: "signal N (SIGNAME)" when STATUS, a process's exit status in the shell, says it ended by a
# signal (128 + its number); else nothing, and 1.
e2e_signal() {
    [ "$1" -gt 128 ] && [ "$1" -le 192 ] || return 1
    echo "signal $(($1 - 128)) (SIG$(kill -l $(($1 - 128))))"
}

# e2e_check_signal STATUS WHAT: fails the script when STATUS says the program ended by a signal, naming WHAT and the
# step ($e2e_step) it was in.
e2e_check_signal() {
    local signal
    signal=$(e2e_signal "$1") || return 0
    e2e_crashed "$signal${e2e_step:+ in $e2e_step}"
    fail "the program ended by $signal${e2e_step:+ in $e2e_step}, $2"
}

# e2e_crashed WHAT: notes a crash in $work/crashes, which fails the script at its end (e2e_cleanup), also when the
# crash came in a subshell of the script's.
e2e_crashed() { echo "$*" >>"$work/crashes"; }

# e2e_show_crashes: shows every crash report (the program's own, or a sanitiser's) in the plain files of $work (a
# FIFO there would hold the reading) that was not shown yet, with its calls read back to functions and source lines
# (e2e_read_frames), and the step the script is in ($e2e_step); a file shown is kept as NAME.shown. Returns 1 when
# there was none.
e2e_show_crashes() {
    local file found=1
    [ -d "${work:-}" ] || return 1
    while IFS= read -r file; do
        [[ "$file" == *.shown || "$file" == "$work/crashes" ]] && continue
        e2e_crashed "the report in ${file##*/}${e2e_step:+ (in $e2e_step)}"
        echo "---- ${file##*/}, the crash report${e2e_step:+ (in $e2e_step)}:"
        if grep -q "crashed: signal" "$file"; then
            sed -n '/crashed: signal/,$p' "$file" | head -80 | e2e_read_frames
        else
            grep -m1 -A 120 -e "ERROR: AddressSanitizer" -e "WARNING: ThreadSanitizer" -e "runtime error: " "$file"
        fi
        mv "$file" "$file.shown"
        found=0
    done < <(grep -l -I -s -d skip -D skip -e "crashed: signal" -e "ERROR: AddressSanitizer" \
        -e "WARNING: ThreadSanitizer" -e "runtime error: " "$work"/*)
    return $found
}

# e2e_read_frames: copies a crash report from standard input, each call into a program of the tree (a line
# "PROGRAM(+0xOFFSET)[0xADDRESS]", or "PROGRAM(SYMBOL+0xOFFSET)[...]") followed by the function and the source
# line, inlined calls included, that the program's own line tables give for it (llvm-addr2line where installed:
# the GNU one names the wrong file for some inline functions of headers). A program is found by the path the
# report gives, else as $cmx2 by its name. The second call is the kernel's return from the handler and the third
# is where the signal met the program, read at its address; every other one is where a call returns to, read one
# byte before it, inside the call.
e2e_read_frames() {
    local lines=() line object symbol offset address i n tool text
    local -A program=() symbols=() where=() wanted=()
    mapfile -t lines
    tool=$(command -v llvm-addr2line || command -v addr2line) || { printf '%s\n' "${lines[@]}"; return; }
    n=-1
    for i in "${!lines[@]}"; do
        line=${lines[i]}
        [[ "$line" =~ \[0x[0-9a-f]+\]$ ]] || continue
        n=$((n + 1))
        [[ "$line" =~ ^([^\(]+)\(([^+\)]*)\+0x([0-9a-f]+)\) ]] || continue
        object=${BASH_REMATCH[1]} symbol=${BASH_REMATCH[2]} offset=$((16#${BASH_REMATCH[3]}))
        [ -f "$object" ] || object=${cmx2:-}
        [ -n "$object" ] && [ "${object##*/}" = "${BASH_REMATCH[1]##*/}" ] || continue
        [[ "$object" == /usr/* || "$object" == /lib* ]] && continue
        if [ -n "$symbol" ]; then
            [ -n "${symbols[$object]+set}" ] || symbols[$object]=$(nm --defined-only "$object" 2>/dev/null)
            address=$(awk -v s="$symbol" '$3 == s { print $1; exit }' <<<"${symbols[$object]}")
            [ -n "$address" ] || continue
            offset=$((16#$address + offset))
        fi
        [ "$n" != 2 ] && offset=$((offset - 1))
        program[$i]="$object $offset"
        printf -v address ' 0x%x' "$offset"
        wanted[$object]+=$address
    done
    for object in "${!wanted[@]}"; do
        address=""
        while IFS= read -r line; do
            if [[ "$line" =~ ^0x([0-9a-f]+):\ (.*)$ ]]; then
                address=$((16#${BASH_REMATCH[1]}))
                text=${BASH_REMATCH[2]}
            else
                text=$line
            fi
            [[ "$text" == "??"* ]] && continue
            text=${text% at \?\?:*}
            text=${text//\/build\/..\//\/}
            where["$object $address"]+="    ${text# }"$'\n'
        done < <("$tool" -a -f -C -i -p -e "$object" ${wanted[$object]} 2>/dev/null)
    done
    for i in "${!lines[@]}"; do
        printf '%s\n' "${lines[i]}"
        [ -n "${program[$i]:-}" ] && printf '%s' "${where[${program[$i]}]:-}"
    done
}

# e2e_needs_huge_page_heap PROGRAM: ends the script as skipped (77) where the C library cannot put PROGRAM's heap
# on huge pages: the kernel offers none, or PROGRAM is built under a sanitiser, whose runtime takes over malloc.
# Sets thp to the kernel's setting (the chosen word in brackets).
e2e_needs_huge_page_heap() {
    thp=$(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null)
    if [[ "$thp" != *"[always]"* && "$thp" != *"[madvise]"* ]]; then
        echo "SKIP: the kernel offers no huge pages ($thp)"
        exit 77
    fi
    if nm -D "$1" 2>/dev/null | grep -qE " (__asan_init|__tsan_init)$"; then
        echo "SKIP: a sanitiser's runtime takes over malloc"
        exit 77
    fi
}
