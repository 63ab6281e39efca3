#!/usr/bin/env bash
# Checks that every C++ source file of the tree at ROOT (default: this checkout) is laid out as .clang-format
# says, opens with its @file line and returns no yes or no as a number documented "@return 1 when" (STYLE.md).
# Prints the first places clang-format would change, the files without an @file line and the functions of such a
# yes or no, and exits 1 when there is any.
# The format is clang-format 14's (Debian's, which scripts/setup.sh installs): another version lays out some
# lines differently, so the check stops with a message when clang-format is not version 14.
# To apply the format: git ls-files '*.cpp' '*.h' '*.inl' '*.hpp' | xargs clang-format -i
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

expected_version=14
version=$(clang-format --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')
if [ "$version" != "$expected_version" ]; then
    echo "The tree's format is clang-format $expected_version's, but the clang-format here is:"
    clang-format --version
    echo "Install clang-format $expected_version (scripts/setup.sh does on Debian) to check or apply the format."
    exit 1
fi

list_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' '*.inl' '*.hpp'
    else
        find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inl' -o -name '*.hpp' \) \
            -print0
    fi
}

status=0
report=$(list_sources | xargs -0 -r -n 50 -P "$(nproc)" clang-format --dry-run -Werror 2>&1) || status=1
if [ "$status" != 0 ] || [ -n "$report" ]; then
    printf '%s\n' "$report" | grep -E 'error:' | head -40
    echo "These files are not in the tree's format: apply clang-format to them."
    status=1
fi

# The first line is "/** @file NAME ...", or the first is "/**" and the second " * @file NAME ...", NAME being
# the file's own name.
unnamed=$(list_sources | xargs -0 -r awk '
    function names(line,    at, after) {
        at = index(line, "@file " name)
        if (!at) return 0
        after = substr(line, at + 6 + length(name), 1)
        return after == "" || after == " "
    }
    function judge() {
        if (file != "" && !named) print file
    }
    FNR == 1 {
        judge()
        file = FILENAME; name = file; sub(/.*\//, "", name)
        named = names($0)
        opener = $0 ~ /^\/\*\*[[:space:]]*$/
    }
    FNR == 2 && opener && !named { named = names($0) }
    END { judge() }
') || status=1
if [ -n "$unnamed" ]; then
    printf '%s\n' "$unnamed" | head -40
    echo "These files do not open with an @file line naming them (STYLE.md)."
    status=1
fi
# A yes or no is a bool (STYLE.md): a function returning uint32_t, int32_t or int whose doc comment says
# "@return 1 when", "1 if", "1 on" or "1 while" is one written as a number. The comment is the /** */ block or the
# /// lines right above the declaration. scripts/yes-no-allowed.txt names the older ones, "FILE FUNCTION" a line,
# until they are mended; a function of that name in another file is not allowed.
allowed=scripts/yes-no-allowed.txt
numbered=$(list_sources | xargs -0 -r awk -v allowed="$allowed" '
    BEGIN {
        while ((getline entry <allowed) > 0)
            if (entry !~ /^[[:space:]]*(#|$)/) {
                split(entry, part, " ")
                allow[part[1] " " part[2]] = 1
            }
    }
    function says_one(line) { return line ~ /@return 1 (when|if|on|while)([^[:alnum:]_]|$)/ }
    FNR == 1 { in_comment = 0; said = 0; pending = 0; file = FILENAME; sub(/^\.\//, "", file) }
    {
        line = $0
        if (!in_comment && line ~ /^[[:space:]]*\/\*\*/) { in_comment = 1; said = 0 }
        if (in_comment) {
            if (says_one(line)) said = 1
            if (line ~ /\*\//) { in_comment = 0; pending = said }
            next
        }
        if (line ~ /^[[:space:]]*\/\/\//) { pending = pending || says_one(line); next }
        if (pending && match(line, /^[[:space:]]*((static|inline|constexpr|extern|virtual)[[:space:]]+)*(uint32_t|int32_t|int)[[:space:]]+[[:alnum:]_:]+[[:space:]]*\(/)) {
            name = substr(line, RSTART, RLENGTH)
            sub(/[[:space:]]*\($/, "", name)
            sub(/.*[[:space:]]/, "", name)
            if (!((file " " name) in allow)) print file ":" FNR ": " name
        }
        pending = 0
    }
') || status=1
if [ -n "$numbered" ]; then
    printf '%s\n' "$numbered" | head -40
    echo "These functions return a number for a yes or no (their comments say \"@return 1 when\"): return bool (STYLE.md)."
    status=1
fi
[ "$status" = 0 ] || exit 1
echo "Every source file is in the tree's format and opens with its @file line."
