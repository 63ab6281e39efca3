#!/usr/bin/env bash
# The layering check must fail on each kind of violation it names and pass the includes that are allowed.
# Each case plants one include in a small tree of its own and runs the check over that tree.
set -uo pipefail
check="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant EXPECTED FILE INCLUDE: a tree holding FILE with one include of INCLUDE; the check must exit EXPECTED.
plant() {
    local expected="$1" file="$2" include="$3" tree
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/$(dirname "$file")"
    printf '#include "%s"\n' "$include" >"$tree/$file"
    bash "$check" "$tree" >"$tree.out"
    local status=$?
    if [ "$status" != "$expected" ]; then
        echo "FAIL: $file including $include: exit $status, expected $expected"
        cat "$tree.out"
        failures=$((failures + 1))
    fi
}

plant 1 engine/render/mk_a.cpp railway/track/track_piece.h
plant 1 engine/core/mk_a.h animation/sk_core.h
plant 1 platform/gfx/gfx_a.cpp engine/core/mk_device.h
plant 1 railway/world/ui/ui_a.cpp railway/world/screens/track_screen.h
plant 1 railway/world/ui/ui_a.cpp railway/track/track_piece.h
plant 1 railway/world/ui/ui_a.cpp railway/trains/rakes.h
plant 1 railway/world/ui/ui_a.cpp railway/scenery/scenic/scenic.h
plant 1 railway/world/ui/ui_a.cpp railway/world/world.h
plant 1 railway/world/screens/track_screen.cpp railway/world/screens/table_screen.h

plant 0 engine/render/mk_a.cpp engine/core/mk_device.h
plant 0 platform/gfx/gfx_a.cpp platform/system/plat_system.h
plant 0 railway/world/ui/ui_a.cpp railway/world/ui/ui_gadget.h
plant 0 railway/world/screens/track_screen.cpp railway/world/screens/track_screen.h
plant 0 railway/world/screens/table_screen.cpp railway/world/screens/screen_table.h
plant 0 railway/world/screens/control_screen.cpp railway/world/screens/train_screens.h
plant 0 railway/world/screens/control_screen.cpp railway/world/screens/train_screens_internal.h
plant 0 railway/world/screens/main_menu_screen.cpp railway/world/screens/front_screens_internal.h

exit $((failures > 0))
