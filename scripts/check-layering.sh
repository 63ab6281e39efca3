#!/usr/bin/env bash
# Checks the include rules that keep the layers apart, over the tree at ROOT (default: this checkout):
#   engine/            includes nothing of animation/ or railway/ (the railway reaches the engine, never back);
#   platform/          includes nothing of engine/ (the engine stands on the platform layer);
#   railway/world/ui/  includes no screen and nothing of the World, the track, the trains or the scenery
#                      (screens and the HUD are built on the toolkit, not the other way round);
#   a screen           includes no other screen's own header; the shared screen headers (screen_table.h, the
#                      train screens' pair and the front screens' pair) are for every screen.
# Prints each offending line as file:line: include, and exits 1 when there is any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

found=0
report() { # FILE-LINE-INCLUDE RULE
    echo "$1  ($2)"
    found=1
}

# includes FOLDER: every quoted include under FOLDER as "file:line:path".
includes() {
    [ -d "$1" ] || return 0
    grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$1" \
        | sed -E 's/^([^:]+:[0-9]+):[^"]*"([^"]+)".*/\1:\2/'
}

while IFS= read -r hit; do
    case "${hit##*:}" in
    animation/* | railway/*) report "$hit" "the engine includes no animation or railway header" ;;
    esac
done < <(includes engine)

while IFS= read -r hit; do
    case "${hit##*:}" in
    engine/*) report "$hit" "the platform layer includes no engine header" ;;
    esac
done < <(includes platform)

while IFS= read -r hit; do
    case "${hit##*:}" in
    railway/world/ui/*) ;;
    railway/*) report "$hit" "the UI toolkit includes nothing above it" ;;
    esac
done < <(includes railway/world/ui)

shared_screen_header() {
    case "$1" in
    screen_table.h | train_screens.h | train_screens_internal.h | front_screens.h | front_screens_internal.h) return 0 ;;
    esac
    return 1
}
while IFS= read -r hit; do
    file=${hit%%:*}
    target=${hit##*:}
    case "$target" in
    railway/world/screens/*) ;;
    *) continue ;;
    esac
    header=${target#railway/world/screens/}
    own=$(basename "$file")
    own=${own%.*}.h
    if [ "$header" != "$own" ] && ! shared_screen_header "$header"; then
        report "$hit" "a screen includes no other screen's own header"
    fi
done < <(includes railway/world/screens)

exit $found
