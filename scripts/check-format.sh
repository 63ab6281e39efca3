#!/usr/bin/env bash
# Checks that every C++ source file of the tree at ROOT (default: this checkout) is laid out as .clang-format
# says and opens with its @file line (STYLE.md). Prints the first places clang-format would change and the files
# without an @file line, and exits 1 when there is any.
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
[ "$status" = 0 ] || exit 1
echo "Every source file is in the tree's format and opens with its @file line."
