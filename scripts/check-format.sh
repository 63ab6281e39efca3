#!/usr/bin/env bash
# Checks that every C++ source file of the tree at ROOT (default: this checkout) is laid out as .clang-format
# says. Prints the first places clang-format would change and exits 1 when any file differs.
# To apply the format: git ls-files '*.cpp' '*.h' '*.inl' '*.hpp' | xargs clang-format -i
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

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
    exit 1
fi
echo "Every source file is in the tree's format."
