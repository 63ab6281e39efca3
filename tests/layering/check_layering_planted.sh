#!/usr/bin/env bash
# The layering check must fail on each kind of violation it names, in each form an include can take, and pass
# the includes that are allowed. Each case plants one file and the files its include may reach in a small tree of
# its own and runs the check over that tree; the cases run four at a time.
set -uo pipefail
check="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# plant EXPECTED FILE TEXT [TARGET...]: a tree holding FILE, whose text is TEXT, and the files TARGET the include
# may reach (none: it reaches nothing in the tree), each empty or, written PATH=TEXT, holding TEXT; the check
# must exit EXPECTED. @TREE@ in a text stands for the tree's folder, and the tree's build/ is the check's build.
plant() {
    local expected="$1" file="$2" text="$3" target tree
    shift 3
    tree=$(mktemp -d "$work/tree.XXXX")
    mkdir -p "$tree/$(dirname "$file")"
    printf '%s\n' "$text" >"$tree/$file"
    for target in "$@"; do
        mkdir -p "$tree/$(dirname "${target%%=*}")"
        if [[ $target == *=* ]]; then
            target=${target//@TREE@/$tree}
            printf '%s\n' "${target#*=}" >"$tree/${target%%=*}"
        else
            touch "$tree/$target"
        fi
    done
    while [ "$(jobs -rp | wc -l)" -ge 4 ]; do
        wait -n
    done
    (
        bash "$check" "$tree" "$tree/build" >"$tree.out" 2>&1
        status=$?
        if [ "$status" != "$expected" ]; then
            { echo "FAIL: $file with $text: exit $status, expected $expected"; cat "$tree.out"; } >"$tree.fail"
        fi
    ) &
}

# Each rule, in the plain form.
plant 1 engine/render/mk_a.cpp '#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/core/mk_a.h '#include "animation/sk_core.h"' animation/sk_core.h
plant 1 engine/core/mk_a.cpp '#include "tools/datagen/datagen.h"' tools/datagen/datagen.h
plant 1 engine/core/mk_a.cpp '#include "bench/bench_picture.h"' bench/bench_picture.h
plant 1 platform/gfx/gfx_a.cpp '#include "engine/core/mk_device.h"' engine/core/mk_device.h
plant 1 platform/gfx/gfx_a.cpp '#include "animation/sk_core.h"' animation/sk_core.h
plant 1 platform/gfx/gfx_a.cpp '#include "railway/world/world.h"' railway/world/world.h
plant 1 platform/gfx/gfx_a.cpp '#include "settings/settings_store.h"' settings/settings_store.h
plant 1 animation/sk_a.cpp '#include "railway/trains/rakes.h"' railway/trains/rakes.h
plant 1 animation/sk_a.cpp '#include "tools/datagen/datagen.h"' tools/datagen/datagen.h
plant 1 animation/sk_a.cpp '#include "bench/bench_picture.h"' bench/bench_picture.h
plant 1 railway/track/track_a.cpp '#include "railway/world/world.h"' railway/world/world.h
plant 1 railway/trains/rakes_a.cpp '#include "railway/world/ui/ui_gadget.h"' railway/world/ui/ui_gadget.h
plant 1 railway/world/ui/ui_a.cpp '#include "railway/world/screens/track_screen.h"' railway/world/screens/track_screen.h
plant 1 railway/world/ui/ui_a.cpp '#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 railway/world/ui/ui_a.cpp '#include "railway/trains/rakes.h"' railway/trains/rakes.h
plant 1 railway/world/ui/ui_a.cpp '#include "railway/scenery/scenic/scenic.h"' railway/scenery/scenic/scenic.h
plant 1 railway/world/ui/ui_a.cpp '#include "railway/world/world.h"' railway/world/world.h
plant 1 railway/world/screens/track_screen.cpp '#include "railway/world/screens/table_screen.h"' \
    railway/world/screens/table_screen.h
plant 1 railway/scenery/scenic/scenic_a.cpp '#include "railway/world/world.h"' railway/world/world.h
plant 1 railway/scenery/world_scenery_a.h '#include "railway/world/user_camera.h"' railway/world/user_camera.h
plant 1 railway/scenery/scenic/scenic_a.cpp '#include "railway/trains/stock_rig.h"' railway/trains/stock_rig.h
plant 1 railway/world/world_a.cpp '#include "tests/railway/world/world_fakes.h"' tests/railway/world/world_fakes.h
plant 1 tools/datagen/datagen_a.cpp '#include "tests/railway/world/world_fakes.h"' tests/railway/world/world_fakes.h
plant 1 tools/writers/writer_a.h '#include "tests/railway/track/track_fixture.h"' tests/railway/track/track_fixture.h

# Each form an include can take.
plant 1 engine/render/mk_a.cpp '#include <railway/track/track_piece.h>' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include "../../railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include"railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '  #  include <railway/track/track_piece.h> // the pieces' railway/track/track_piece.h
plant 1 engine/render/mk_a.inl '#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.hpp '#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 railway/trains/rakes_a.cpp '#include "../world/world.h"' railway/world/world.h
plant 1 railway/world/screens/track_screen.cpp '#include "table_screen.h"' railway/world/screens/table_screen.h
plant 1 railway/world/ui/ui_a.cpp '#include "../screens/track_screen.h"' railway/world/screens/track_screen.h
plant 1 railway/world/ui/ui_a.cpp '#include "../world.h"' railway/world/world.h
plant 1 railway/scenery/terrain/terrain_a.cpp '#include "../../world/world.h"' railway/world/world.h
plant 1 railway/scenery/table/table_a.cpp '#include "../../trains/rakes.h"' railway/trains/rakes.h
plant 1 engine/render/mk_a.cpp '#include "../../tests/engine/render/gl_engine_reset.h"' \
    tests/engine/render/gl_engine_reset.h
plant 1 railway/track/track_a.cpp '#include "railway/track/track_fixture_a.h"' \
    'railway/track/track_fixture_a.h=#include "tests/railway/track/track_fixture.h"' tests/railway/track/track_fixture.h

# Allowed includes, in the same forms.
plant 0 engine/render/mk_a.cpp '#include "engine/core/mk_device.h"' engine/core/mk_device.h
plant 0 engine/render/mk_a.cpp '#include "../core/mk_device.h"' engine/core/mk_device.h
plant 0 engine/render/mk_a.cpp '#include <platform/gfx/gfx.h>' platform/gfx/gfx.h
plant 0 engine/render/mk_a.cpp '#include <vector>'
plant 0 platform/gfx/gfx_a.cpp '#include "platform/system/plat_system.h"' platform/system/plat_system.h
plant 0 platform/gfx/gfx_a.cpp '#include <SDL2/SDL.h>'
plant 0 animation/sk_a.cpp '#include "engine/core/mk_device.h"' engine/core/mk_device.h
plant 0 animation/sk_a.cpp '#include "sk_core.h"' animation/sk_core.h
plant 0 railway/track/track_a.cpp '#include "railway/trains/rakes.h"' railway/trains/rakes.h
plant 0 railway/trains/rakes_a.cpp '#include "../track/track_piece.h"' railway/track/track_piece.h
plant 0 railway/world/ui/ui_a.cpp '#include "railway/world/ui/ui_gadget.h"' railway/world/ui/ui_gadget.h
plant 0 railway/world/ui/ui_a.cpp '#include "ui_gadget.h"' railway/world/ui/ui_gadget.h
plant 0 railway/scenery/scenic/scenic_a.cpp '#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 0 railway/scenery/scenic/scenic_a.cpp '#include "engine/core/mk_block_lines.h"' engine/core/mk_block_lines.h
plant 0 railway/scenery/scenic/scenic_a.cpp '#include "railway/scenery/world_scenery.h"' \
    railway/scenery/world_scenery.h
plant 0 railway/world/world_a.cpp '#include "railway/scenery/world_scenery.h"' railway/scenery/world_scenery.h
plant 0 railway/world/world_a.cpp '#include "railway/world/tests_a.h"' railway/world/tests_a.h
plant 0 railway/world/screens/track_screen.cpp '#include "railway/world/screens/track_screen.h"' \
    railway/world/screens/track_screen.h
plant 0 railway/world/screens/track_screen.cpp '#include "track_screen.h"' railway/world/screens/track_screen.h
plant 0 railway/world/screens/track_screen.cpp '#include "../world.h"' railway/world/world.h
plant 0 railway/world/screens/table_screen.cpp '#include "railway/world/screens/screen_table.h"' \
    railway/world/screens/screen_table.h
plant 0 railway/world/screens/control_screen.cpp '#include "train_screens.h"' railway/world/screens/train_screens.h
plant 0 railway/world/screens/control_screen.cpp '#include "railway/world/screens/train_screens_internal.h"' \
    railway/world/screens/train_screens_internal.h
plant 0 railway/world/screens/main_menu_screen.cpp '#include "front_screens_internal.h"' \
    railway/world/screens/front_screens_internal.h
plant 0 tools/datagen/datagen_a.cpp '#include "railway/world/world.h"' railway/world/world.h

# A quoted include finds the including file's own folder first: a header of that name beside an engine file is
# the engine's own, even where the include root holds one of the same path; an angled include never does.
plant 0 engine/render/mk_a.cpp '#include "railway/mk_rail.h"' engine/render/railway/mk_rail.h railway/mk_rail.h
plant 1 engine/render/mk_a.cpp '#include <railway/mk_rail.h>' engine/render/railway/mk_rail.h railway/mk_rail.h

# The includes are read as the compiler reads them: through a macro, over a continued line, past a comment inside
# the directive, from a file of any name, and from settings/ on the way to another layer; an include under #if 0
# is no include.
plant 1 engine/render/mk_a.cpp $'#define MK_RAIL_HEADER "railway/track/track_piece.h"\n#include MK_RAIL_HEADER' \
    railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp $'#include \\\n    "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include /* the pieces */ "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include "mk_a_table.inc"' \
    'engine/render/mk_a_table.inc=#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include "settings/keys/settings_keys.h"' \
    'settings/keys/settings_keys.h=#include "railway/track/track_piece.h"' railway/track/track_piece.h
plant 0 engine/render/mk_a.cpp $'#if 0\n#include "railway/track/track_piece.h"\n#endif' railway/track/track_piece.h

# What GCC compiles counts though clang leaves it out: an include under "#if !defined(__clang__)" or in the #else
# of "#ifdef __clang__", in a source file, in a header a source file reaches and in a header none reaches. What
# clang compiles still counts too.
plant 1 engine/render/mk_a.cpp $'#if !defined(__clang__)\n#include "railway/track/track_piece.h"\n#endif' \
    railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp \
    $'#ifdef __clang__\n#include <vector>\n#else\n#include "railway/track/track_piece.h"\n#endif' \
    railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp '#include "engine/render/mk_a.h"' \
    $'engine/render/mk_a.h=#ifndef __clang__\n#include "railway/track/track_piece.h"\n#endif' \
    railway/track/track_piece.h
plant 1 engine/render/mk_a.h $'#if !defined(__clang__)\n#include "railway/track/track_piece.h"\n#endif' \
    railway/track/track_piece.h
plant 1 engine/render/mk_a.cpp $'#if defined(__clang__)\n#include "railway/track/track_piece.h"\n#endif' \
    railway/track/track_piece.h
plant 0 engine/render/mk_a.cpp $'#if !defined(__clang__)\n#include "engine/core/mk_device.h"\n#endif' \
    engine/core/mk_device.h

# An include of a file the preprocessor has read already still counts, though the file is not read again.
plant 1 railway/track/track_a.cpp $'#include "railway/scenery/scenic.h"\n#include "railway/world/world.h"' \
    'railway/scenery/scenic.h=#include "railway/world/world.h"' 'railway/world/world.h=#pragma once'

# settings/ includes only itself and the platform layer; settings/keys is part of it.
plant 1 settings/settings_a.cpp '#include "engine/core/mk_device.h"' engine/core/mk_device.h
plant 1 settings/keys/settings_keys.h '#include "railway/world/world.h"' railway/world/world.h
plant 0 settings/settings_store.cpp '#include "platform/registry/plat_registry.h"' \
    platform/registry/plat_registry.h
plant 0 settings/settings_model.h '#include "settings/keys/settings_keys.h"' settings/keys/settings_keys.h

# A file the build compiles takes its include paths and definitions from the build's compile_commands.json.
plant 0 engine/render/mk_a.cpp '#include <railway/mk_rail.h>' engine/render/railway/mk_rail.h railway/mk_rail.h \
    'build/compile_commands.json=[
{
  "directory": "@TREE@/build",
  "command": "/usr/bin/c++ -I@TREE@/engine/render -I@TREE@ -O2 -o mk_a.o -c @TREE@/engine/render/mk_a.cpp",
  "file": "@TREE@/engine/render/mk_a.cpp"
}
]'
plant 1 engine/render/mk_a.cpp '#include MK_RAIL_HEADER' railway/track/track_piece.h \
    'build/compile_commands.json=[
{
  "directory": "@TREE@/build",
  "command": "/usr/bin/c++ -I@TREE@ -DMK_RAIL_HEADER=\\\"railway/track/track_piece.h\\\" -o mk_a.o -c @TREE@/engine/render/mk_a.cpp",
  "file": "@TREE@/engine/render/mk_a.cpp"
}
]'

wait
failures=$(find "$work" -maxdepth 1 -name '*.fail' | wc -l)
cat "$work"/*.fail 2>/dev/null
exit $((failures > 0))
