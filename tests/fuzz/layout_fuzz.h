/** @file layout_fuzz.h The form of the layout-file fuzzer's inputs: layout files without their terrain section.
 *
 *  The terrain section is a fixed 264,196 bytes of alike records with a fuzz target of its own, and nothing in
 *  the other sections depends on it. In every input it would leave the fuzzer copying, reading and writing bytes
 *  that all take the same path, at two thirds of the time of a run; so the fuzzer and its seed writer take it
 *  out of the section table, and the frame and every other section are read and written as the program does. */
#pragma once

#include "railway/world/layout_file.h"

/** Puts a section that reads and writes nothing in the terrain section's place. */
inline void LayoutLeaveOutTerrain()
{
    LayoutSection &terrain = GetLayoutSections()[LAYOUT_TERRAIN];
    terrain.write = [](LayoutSink &) -> uint32_t { return 1; };
    terrain.parse = [](const uint8_t *, size_t, size_t &consumed, LayoutStage &) -> uint32_t {
        consumed = 0;
        return 1;
    };
    terrain.commit = [](const LayoutStage &) {};
}
