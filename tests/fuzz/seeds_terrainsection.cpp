/** @file seeds_terrainsection.cpp Writes the seed corpus of the terrain-section fuzzer into the folder
 *  given: one grid row each of flat ground, raised and lowered ground with painted materials, and
 *  the extreme heights; the fuzzer lays a row end to end into a whole section. */
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/fuzz/seed_file.h"

#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_file.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/track/track_file.h"

/** Writes one row of the current grid's section as one seed file: the row with the most records that are not zero. */
static int WriteSeed(const std::string &folder, int number)
{
    LayoutBufferSink sink;
    if (!SaveTerrain(sink))
        return 0;
    const size_t rowBytes = static_cast<size_t>(kTerrainVertices) * kTerrainRecordSize;
    size_t best = 0, bestCount = 0;
    for (size_t row = 0; row < static_cast<size_t>(kTerrainVertices); row++) {
        size_t count = 0;
        for (size_t k = 0; k < rowBytes; k += kTerrainRecordSize)
            count += std::memcmp(sink.bytes.data() + row * rowBytes + k, "\0\0\0\0", kTerrainRecordSize) != 0;
        if (count > bestCount)
            best = row, bestCount = count;
    }
    return WriteSeedFile(folder, number, sink.bytes.data() + best * rowBytes, rowBytes);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    int number = 0, ok = 1;
    TerrainResetAll();
    ok &= WriteSeed(folder, ++number); // flat
    for (int k = 0; k < 20; k++)
        TerrainHeightBrush(100.0f, -50.0f, 60.0f, kTerrainBrushRaise);
    for (int k = 0; k < 5; k++)
        TerrainHeightBrush(-200.0f, 120.0f, 30.0f, kTerrainBrushLower);
    for (uint8_t m = 0; m < 15; m++)
        TerrainPaintBrush(-480.0f + 64.0f * m, 300.0f, 20.0f, m);
    ok &= WriteSeed(folder, ++number); // a hill, a hollow and painted ground
    for (int i = 0; i < kTerrainVertices; i++)
        for (int j = 0; j < kTerrainVertices; j++) {
            TerrainVertexWord &w = TerrainWord(i, j);
            w.height = static_cast<int16_t>((i + j) % 2 ? 32767 : -32768);
            w.material = static_cast<uint8_t>((i * 7 + j) % 16);
            w.flags = static_cast<uint8_t>((i + 2 * j) % 4 << 6);
        }
    ok &= WriteSeed(folder, ++number); // extremes
    return ok ? 0 : 1;
}
