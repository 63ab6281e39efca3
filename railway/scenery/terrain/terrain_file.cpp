/** @file terrain_file.cpp Writing and reading the terrain section.
 *
 * The section has no header or count of its own: it is exactly the grid, vertex (0, 0) first, i the
 * outer index. A short section or a material above 15 refuses the whole section, so a damaged file
 * never leaves half a landscape from the file over half of the old one.
 */
#include "railway/scenery/terrain/terrain_file.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/mk_log.h"
#include "railway/track/track_file.h"

static constexpr int kLogLevel = 3;
static constexpr uint8_t kKeptFlags = kTerrainFlagUsed | kTerrainFlagPainted;

uint32_t SaveTerrain(LayoutSink &sink)
{
    std::vector<uint8_t> bytes(kTerrainSectionSize);
    uint8_t *out = bytes.data();
    for (const TerrainVertexWord &w : gTerrainGrid.v) {
        uint16_t h = static_cast<uint16_t>(w.height);
        out[0] = static_cast<uint8_t>(h);
        out[1] = static_cast<uint8_t>(h >> 8);
        out[2] = w.material;
        out[3] = w.flags;
        out += kTerrainRecordSize;
    }
    return sink.Write(bytes.data(), bytes.size());
}

uint32_t ParseTerrain(const uint8_t *data, size_t length, TerrainStage &stage, size_t &outConsumed)
{
    if (data == nullptr || length < kTerrainSectionSize) {
        MKPrintf(kLogLevel, "Terrain section short: %u bytes of %u\n", static_cast<unsigned>(data ? length : 0),
                 static_cast<unsigned>(kTerrainSectionSize));
        return 0;
    }
    for (int32_t k = 0; k < kTerrainGridWords; k++) {
        const uint8_t *r = data + 4 * k;
        TerrainVertexWord &w = stage.v[k];
        w.height = static_cast<int16_t>(static_cast<uint16_t>(r[0] | r[1] << 8));
        w.material = r[2];
        w.flags = r[3] & kKeptFlags;
        if (w.material > 15) {
            MKPrintf(kLogLevel, "Terrain section refused: vertex %d has material %u\n", k, w.material);
            return 0;
        }
    }
    outConsumed = kTerrainSectionSize;
    return 1;
}

void CommitTerrain(const TerrainStage &stage)
{
    std::memcpy(gTerrainGrid.v, stage.v, sizeof gTerrainGrid.v);
    gTerrainMesh.dirty[0] = 0;
    gTerrainMesh.dirty[1] = 0;
    gTerrainMesh.dirty[2] = 256;
}

uint32_t LoadTerrain(const uint8_t *data, size_t length, size_t &outConsumed)
{
    std::unique_ptr<TerrainStage> stage(new TerrainStage);
    if (!ParseTerrain(data, length, *stage, outConsumed))
        return 0;
    CommitTerrain(*stage);
    return 1;
}
