/** @file datagen_table.cpp The table presets presets\baseboard_1.bin to baseboard_6.bin, each one
 *  "POLY_BUILD" section written by the program's own section writer, and the wood of the table's edge
 *  and legs, "terrain\table1". */
#include <cmath>
#include <cstdio>
#include <vector>

#include "railway/scenery/table/table_file.h"
#include "railway/track/track_file.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/datagen/table_presets.h"
#include "tools/writers/texture_writer.h"

int DatagenTablePresets(const char *root)
{
    for (int32_t n = 1; n <= kTablePresetCount; n++) {
        BuildTablePreset(n);
        LayoutBufferSink sink;
        if (!SavePolyBuild(sink))
            return 0;
        char name[64];
        std::snprintf(name, sizeof name, "presets\\baseboard_%d.bin", n);
        if (!DatagenWriteFile(root, name, sink.bytes))
            return 0;
    }
    ClearTablePolygons();
    return 1;
}

namespace {

constexpr int kWoodWidth = 128; ///< along the edge
constexpr int kWoodHeight = 32; ///< down the edge, top to bottom

/**
 * Stained plywood seen edge on: the skirt stretches the picture 200 units along the table and 10 down,
 * so the grain runs across the picture in long wavy bands, with a dark rim along the top and bottom
 * edges. Each texel is an index into a ramp from dark to light brown.
 */
std::vector<uint8_t> WoodTexture()
{
    TexturePalette palette = {};
    for (int i = 0; i < 256; i++) {
        const float t = (float)i / 255.0f;
        palette.rgba[4 * i] = (uint8_t)std::lround(70 + 120 * t);
        palette.rgba[4 * i + 1] = (uint8_t)std::lround(40 + 80 * t);
        palette.rgba[4 * i + 2] = (uint8_t)std::lround(20 + 45 * t);
        palette.rgba[4 * i + 3] = 255;
    }
    std::vector<uint8_t> pixels((size_t)kWoodWidth * kWoodHeight);
    for (int y = 0; y < kWoodHeight; y++)
        for (int x = 0; x < kWoodWidth; x++) {
            const float u = (float)x / kWoodWidth, v = ((float)y + 0.5f) / kWoodHeight;
            const float wave = 0.04f * std::sin(6.2831853f * (2 * u + 0.3f * std::sin(6.2831853f * 3 * u)));
            const float band = 0.5f + 0.5f * std::sin(6.2831853f * 7 * (v + wave));
            float value = 0.55f + 0.3f * band * band;
            const float rim = std::fmin(v, 1.0f - v) * kWoodHeight; // texels from the nearer edge
            if (rim < 2.0f)
                value *= 0.45f + 0.25f * rim;
            pixels[(size_t)y * kWoodWidth + x] = (uint8_t)std::lround(std::fmin(value, 1.0f) * 255.0f);
        }
    return BuildP32(kWoodWidth, kWoodHeight, palette, pixels);
}

} // namespace

int DatagenTableTexture(const char *root)
{
    return DatagenWriteFile(root, "textures\\terrain\\table1.p32", WoodTexture());
}
