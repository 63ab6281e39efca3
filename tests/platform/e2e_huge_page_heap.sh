#!/usr/bin/env bash
# The heap on huge pages without a word from the user: a program that calls PlatUseHugePageHeap first runs on as
# the same process under the name it was started by, with glibc.malloc.hugetlb=1 added to the C library's settings
# given in GLIBC_TUNABLES, once, and its heap asks the kernel for huge pages; a value of that setting given stands.
# With more rights than its user's, or under valgrind, it runs on as it was started.
# Skipped where the kernel offers no huge pages, and in a build under a sanitiser, whose runtime takes over malloc.
# usage: e2e_huge_page_heap.sh PATH_TO_CMX2 (the probe is built next to the tests)
set -uo pipefail
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../e2e_common.sh"
build=$(dirname "$(realpath "$1")")
probe="$build/tests/probe_huge_heap"
[ -x "$probe" ] || fail "no probe at $probe"
e2e_needs_huge_page_heap "$probe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Started by another name: the name stays, though the program starts itself again by its file.
ln -s "$probe" "$work/by another name"

# run_with GIVEN EXPECTED HEAP: the probe started with GLIBC_TUNABLES GIVEN ("(unset)": not in the environment)
# runs with EXPECTED, and its heap asks for huge pages when HEAP is yes (where the kernel gives them only to memory
# that asks; it gives them to all memory otherwise, and the C library does not ask).
run_with() {
    local given="$1" expected="$2" heap="$3" pid
    if [ "$given" = "(unset)" ]; then
        env -u GLIBC_TUNABLES "$work/by another name" >"$work/out" &
    else
        GLIBC_TUNABLES="$given" "$work/by another name" >"$work/out" &
    fi
    pid=$!
    wait "$pid" || fail "GLIBC_TUNABLES $given: the probe failed"
    grep -qx "pid $pid" "$work/out" || fail "GLIBC_TUNABLES $given: another process ran: $(head -1 "$work/out")"
    grep -qx "name $work/by another name" "$work/out" || fail "the name changed: $(sed -n 2p "$work/out")"
    grep -qxF "tunables $expected" "$work/out" ||
        fail "GLIBC_TUNABLES $given: the probe ran with '$(sed -n 's/^tunables //p' "$work/out")', not '$expected'"
    if [[ "$thp" == *"[madvise]"* ]]; then
        grep -qx "heap asks for huge pages: $heap" "$work/out" ||
            fail "GLIBC_TUNABLES $given: $(sed -n 4p "$work/out"), not $heap"
    fi
}

run_with "(unset)" "glibc.malloc.hugetlb=1" yes
run_with "" "glibc.malloc.hugetlb=1" yes
run_with "glibc.malloc.arena_max=4" "glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1" yes
run_with "glibc.malloc.hugetlb=0" "glibc.malloc.hugetlb=0" no
run_with "glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1" "glibc.malloc.arena_max=4:glibc.malloc.hugetlb=1" yes

# Set-group-id to a group of which the user is not a member (any, for root): the C library drops the setting as the
# program starts, and a program that started itself again for it would do so without end.
other_group=$([ "$(id -u)" = 0 ] && echo 65534 || id -G | tr ' ' '\n' | grep -vxF "$(id -g)" | head -1)
if [ -n "$other_group" ] && cp "$probe" "$work/raised" && chgrp "$other_group" "$work/raised" &&
    chmod g+s "$work/raised"; then
    env -u GLIBC_TUNABLES timeout 10 "$work/raised" >"$work/out"
    status=$?
    [ "$status" != 124 ] || fail "with more rights than its user's, the probe starts itself again without end"
    [ "$status" = 0 ] || fail "with more rights than its user's, the probe failed ($status)"
    if grep -qx "rights raised: yes" "$work/out"; then
        grep -qxF "tunables (unset)" "$work/out" ||
            fail "with more rights than its user's, the probe ran with '$(sed -n 's/^tunables //p' "$work/out")'"
    else
        echo "(a set-group-id program gains no rights in $work: that case is not run)"
    fi
fi

# valgrind refuses a program that starts its own file again, and would lose one it let run.
if command -v valgrind >/dev/null; then
    env -u GLIBC_TUNABLES valgrind -q "$probe" >"$work/out" 2>"$work/valgrind.err" ||
        fail "under valgrind the probe did not run: $(head -2 "$work/valgrind.err")"
    grep -qxF "tunables (unset)" "$work/out" ||
        fail "under valgrind the probe ran with '$(sed -n 's/^tunables //p' "$work/out")'"
fi
echo "PASS"
