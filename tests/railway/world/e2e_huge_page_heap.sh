#!/usr/bin/env bash
# Cmx2 puts its heap on huge pages by itself where the kernel offers them: started without the C library's
# setting, it runs (the same process, which the scripts find its window by, its arguments as given) with
# glibc.malloc.hugetlb=1 in GLIBC_TUNABLES, and its heap asks the kernel for huge pages; a value of that setting
# given in the environment stands. (How the setting joins others given is platform/e2e_huge_page_heap.sh's.)
# Skipped where the kernel offers no huge pages, and in a build under a sanitiser, whose runtime takes over malloc.
# usage: e2e_huge_page_heap.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"

e2e_needs_huge_page_heap "$1"
e2e_begin "$1"
cd "$work/data"

# tunables_of PID: the GLIBC_TUNABLES the process was started with ("(unset)" when none); the C library ends each
# setting's value it reads with a zero there, so only the first of several shows.
tunables_of() {
    local line
    line=$(tr '\0' '\n' <"/proc/$1/environ" | grep '^GLIBC_TUNABLES=')
    [ -n "$line" ] && echo "${line#GLIBC_TUNABLES=}" || echo "(unset)"
}

# heap_asks_huge_pages PID: whether the process's heap ([heap] in its smaps) asks for huge pages (VmFlags hg).
heap_asks_huge_pages() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { heap = ($NF == "[heap]") } heap && /^VmFlags:/ { for (i = 2; i <= NF; i++) if ($i == "hg") found = 1 } END { exit !found }' "/proc/$1/smaps"
}

# run_with GIVEN EXPECTED HEAP: starts Cmx2 with GLIBC_TUNABLES set to GIVEN ("(unset)": not in the environment);
# the running program must have EXPECTED, its own process and arguments, and a heap that asks for huge pages when
# HEAP is yes (where the kernel gives them only to memory that asks: it gives them to all memory otherwise).
run_with() {
    local given="$1" expected="$2" heap="$3" seen
    if [ "$given" = "(unset)" ]; then
        env -u GLIBC_TUNABLES "$cmx2" -marrik -win 2>"$work/run.err" &
    else
        GLIBC_TUNABLES="$given" "$cmx2" -marrik -win 2>"$work/run.err" &
    fi
    pid=$!
    e2e_wait_window "Corvell Vazarev" || fail "Cmx2 with GLIBC_TUNABLES $given $e2e_why"
    seen=$(tunables_of "$pid")
    [ "$seen" = "$expected" ] || fail "GLIBC_TUNABLES $given: the program runs with '$seen', not '$expected'"
    [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$cmx2")" ] || fail "the process runs another program"
    [ "$(tr '\0' '\n' <"/proc/$pid/cmdline" | head -1)" = "$cmx2" ] || fail "the program's name changed"
    if [[ "$thp" == *"[madvise]"* ]]; then
        if [ "$heap" = yes ]; then
            heap_asks_huge_pages "$pid" || fail "GLIBC_TUNABLES $given: the heap asks for no huge pages"
        else
            heap_asks_huge_pages "$pid" && fail "GLIBC_TUNABLES $given: the heap asks for huge pages"
        fi
    fi
    e2e_kill TERM "$pid"
    e2e_wait_exit "TERM"
}

run_with "(unset)" "glibc.malloc.hugetlb=1" yes
run_with "glibc.malloc.hugetlb=0" "glibc.malloc.hugetlb=0" no
echo "PASS"
