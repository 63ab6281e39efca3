/** @file fuzz_terrainsection.cpp Fuzzes the reader of the terrain section. A section that loads is
 *  saved and read back: the second load must succeed and save the same bytes, and every loaded
 *  material must lie in 0 to 15 with no stray flag bits. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/scenery/terrain_file.h"
#include "railway/track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), true);
    (void)ready;
    size_t consumed = 0;
    if (!LoadTerrain(data, size, consumed)) return 0;
    if (consumed != kTerrainSectionSize || consumed > size) abort();
    for (const TerrainVertexWord &w : gTerrainGrid.v)
        if (w.material > 15 || (w.flags & ~(kTerrainFlagUsed | kTerrainFlagPainted)) != 0) abort();
    LayoutBufferSink first;
    if (!SaveTerrain(first)) abort();
    if (!LoadTerrain(first.bytes.data(), first.bytes.size(), consumed)) abort();
    LayoutBufferSink second;
    if (!SaveTerrain(second)) abort();
    if (second.bytes != first.bytes) abort();
    return 0;
}
