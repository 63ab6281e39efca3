/** @file fuzz_terrainsection.cpp Fuzzes the reader of the terrain section. A section that loads is
 *  saved and read back: the second load must succeed and save the same bytes, and every loaded
 *  material must lie in 0 to 15 with no stray flag bits.
 *
 *  The section is a fixed 264,196 bytes of alike vertex records; inputs that large leave the
 *  fuzzer copying and mutating bytes that all take the same path. So an input shorter than a
 *  section is laid end to end until it fills one (a whole section is read as it is), which keeps
 *  inputs small and lets a mutation reach every record at once. */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/mk_log.h"
#include "railway/scenery/terrain/terrain_file.h"
#include "railway/track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), true);
    static std::vector<uint8_t> section(kTerrainSectionSize);
    (void)ready;
    if (size == 0)
        return 0;
    const uint8_t *bytes = data;
    if (size < kTerrainSectionSize) {
        for (size_t at = 0; at < kTerrainSectionSize; at += size)
            std::memcpy(section.data() + at, data, std::min(size, kTerrainSectionSize - at));
        bytes = section.data();
        size = kTerrainSectionSize;
    }
    size_t consumed = 0;
    if (!LoadTerrain(bytes, size, consumed))
        return 0;
    if (consumed != kTerrainSectionSize || consumed > size)
        abort();
    for (const TerrainVertexWord &w : gTerrainGrid.v)
        if (w.material > 15 || (w.flags & ~(kTerrainFlagUsed | kTerrainFlagPainted)) != 0)
            abort();
    static LayoutBufferSink first, second; // kept, so that their sections' room is not made again every run
    first.bytes.clear();
    second.bytes.clear();
    if (!SaveTerrain(first))
        abort();
    if (!LoadTerrain(first.bytes.data(), first.bytes.size(), consumed))
        abort();
    if (!SaveTerrain(second))
        abort();
    if (second.bytes != first.bytes)
        abort();
    return 0;
}
