#!/usr/bin/env bash
# The end-to-end scripts' shared steps must fail a script whose program ends by a signal, however the script goes
# on: each case plants a small script on those steps whose program (the crash probe, which writes through a null
# pointer, or a shell that ends itself by a signal) crashes at a point a script meets, and runs it. The script must
# fail, name the step it was in, and show the probe's report with its calls read back to their functions and
# source lines; a script whose program ends well must pass. The probe also overruns a heap block, which the heap
# checks the scripts turn on must stop at once. The planted scripts need no display and start no X server.
# usage: check_crash_planted.sh E2E_COMMON PROBE_CRASH
set -uo pipefail
common=$(realpath "$1")
probe=$(realpath "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

# plant EXPECTED BODY [TEXT...]: a script that sources the shared steps, takes a work folder of its own and runs
# BODY; it must exit EXPECTED, and its output hold every TEXT.
plant() {
    local expected="$1" body="$2" script status text
    shift 2
    script=$(mktemp "$root/planted.XXXX")
    {
        printf '#!/usr/bin/env bash\nset -uo pipefail\nfail() { echo "FAIL: $*"; exit 1; }\n'
        printf 'source "%s"\ne2e_own_display() { :; }\nprobe="%s"\ne2e_work_folder\n%s\n' "$common" "$probe" "$body"
    } >"$script"
    timeout 60 bash "$script" >"$script.out" 2>&1
    status=$?
    for text in "$@"; do
        grep -qF -- "$text" "$script.out" || status="$status without \"$text\""
    done
    if [ "$status" != "$expected" ]; then
        echo "FAIL: exit $status, expected $expected, for:"
        cat "$script" "$script.out"
        failures=$((failures + 1))
    fi
}

# A crash the script meets at its next step: its report, read back to the probe's own functions and lines.
plant 1 'e2e_step="the first step"
"$probe" 2>"$work/run.err" &
pid=$!
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the second step"
    sleep 0.05
done
echo PASS' "FAIL: the program ended before the second step" "the crash report (in the first step)" \
    "probe_crash crashed: signal 11" "WriteThroughNull(int volatile*) at " "crash_fixture.h:" \
    "main at " "probe_crash_main.cpp:"

# A crash that no step of the script looks for: the script would pass, and fails at its end.
plant 1 'e2e_step="a step that looks at nothing"
"$probe" 2>"$work/run.err" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
echo PASS' "ended by signal 11 (SIGSEGV) in a step that looks at nothing" "probe_crash crashed: signal 11"

# A crash where the script waits for its program's end, whatever status it asks for; and a crash without a report.
plant 1 '"$probe" 2>"$work/run.err" &
pid=$!
e2e_wait_exit "the last step"
echo PASS' "the program ended by signal 11 (SIGSEGV), by the end awaited after the last step"
plant 1 'bash -c "kill -SEGV \$\$" &
pid=$!
e2e_wait_exit "the last step"' "the program ended by signal 11 (SIGSEGV)"

# A sanitiser's report, shown whole.
plant 1 'bash -c "echo \"==1==ERROR: AddressSanitizer: heap-use-after-free\" >&2; kill -ABRT \$\$" 2>"$work/run.err" &
pid=$!
e2e_wait_exit "the last step"' "the program ended by signal 6 (SIGABRT)" "ERROR: AddressSanitizer: heap-use-after-free"

# A step that crashed and ran again to pass: the script fails all the same.
plant 1 'go() {
    [ -e "$work/went" ] && return 0
    touch "$work/went"
    "$probe" 2>"$work/run.err" &
    pid=$!
    e2e_wait_exit "the first go"
}
(go) || (go)
echo PASS' "the crash report" "FAIL: the program crashed: signal 11 (SIGSEGV)"

# Nothing crashes: the script passes, also with a FIFO among its files, which the search for reports leaves alone.
plant 0 'sleep 0.2 &
pid=$!
mkfifo "$work/store.reg"
e2e_expect_exit 0 "its end"
echo PASS' PASS

# A block overrun by a byte ends the program at its release.
plant 1 '"$probe" overrun 2>"$work/run.err" &
pid=$!
e2e_wait_exit "the overrun"' "the program ended by signal 6 (SIGABRT)"

exit $((failures > 0))
