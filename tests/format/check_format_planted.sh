#!/usr/bin/env bash
# The format check must fail on a yes or no returned as a uint32_t, int32_t or int and documented "@return 1 when",
# "1 if", "1 on" or "1 while", in each form a doc comment takes, and pass the same comment over a bool, a count
# documented otherwise and an older function its allow-list names. Each case plants one header in a small tree of
# its own (with the tree's .clang-format, so that only the rule under test can fail) and runs the check over that
# tree.
set -uo pipefail
check="$1"
style="$(dirname "$check")/../.clang-format"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant EXPECTED TEXT [ALLOWED]: a tree holding railway/a.h, whose text is its @file line and TEXT, and, when
# given, ALLOWED as its scripts/yes-no-allowed.txt; the check must exit EXPECTED.
plant() {
    local expected="$1" text="$2" allowed="${3-}" tree status
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/railway" "$tree/scripts"
    cp "$style" "$tree/.clang-format"
    printf '/** @file a.h A planted header. */\n#pragma once\n\n#include <cstdint>\n\n%s\n' "$text" >"$tree/railway/a.h"
    [ -n "$allowed" ] && printf '%s\n' "$allowed" >"$tree/scripts/yes-no-allowed.txt"
    bash "$check" "$tree" >"$tree.out" 2>&1
    status=$?
    # A failure must be this rule's, not the layout's or the @file line's.
    if [ "$status" = 1 ] && ! grep -q '^railway/a.h:[0-9]*: ' "$tree.out"; then
        status="1 for another reason"
    fi
    if [ "$status" != "$expected" ]; then
        echo "FAIL: exit $status, expected $expected, for:"
        cat "$tree/railway/a.h" "$tree.out"
        failures=$((failures + 1))
    fi
}

# A yes or no as a uint32_t, each wording and each form of comment.
plant 1 '/** Whether it stands. @return 1 when it stands */
uint32_t Stands();'
plant 1 '/** @return 1 if it stands, else 0 */
uint32_t Stands();'
plant 1 '/** @return 1 on success */
uint32_t Stand();'
plant 1 '/**
 * Whether it stands.
 * @param at where it is
 * @return 1 when it stands
 */
static inline uint32_t Stands(int at)
{
    return at > 0;
}'
plant 1 '/// @return 1 when it stands
uint32_t Stands();'
plant 1 '/** @return 1 when it stands */
uint32_t Railway::Stands();'
plant 1 '/** @return 1 while it stands */
uint32_t Stands();'

# The same as an int32_t or an int.
plant 1 '/** @return 1 when it stands */
int32_t Stands();'
plant 1 '/** @return 1 if it stands, else 0 */
static int Stands(int at)
{
    return at > 0;
}'
plant 1 '/// @return 1 while it stands
int Stands();'

# The same comment over a bool, a number documented as one, a comment that does not stand over the function, and
# an older function that the allow-list names.
plant 0 '/** @return 1 when it stands */
bool Stands();'
plant 0 '/** @return 1 when it stands */
int64_t Stands();'
plant 0 '/** @return the items standing, 1 while one is */
int Standing();'
plant 0 '/** @return the items standing, 1 when one is */
uint32_t Standing();'
plant 0 '/** @return 10 when full */
uint32_t Room();'
plant 0 '/** @return 1 when it stands */

uint32_t Stands();'
plant 0 '/** @return 1 when it stands */
uint32_t Stands();' 'railway/a.h Stands'

# The allow-list names a function in its own file only, and only that function.
plant 1 '/** @return 1 when it stands */
uint32_t Stands();' 'railway/b.h Stands'
plant 1 '/** @return 1 when it stands */
uint32_t Stands();' 'railway/a.h Stand'

exit $((failures > 0))
