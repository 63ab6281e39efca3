/** @file seeds_polybuild.cpp Writes the seed corpus of the table-section fuzzer into the folder given:
 *  the six presets, each also shrunk to a tenth (small enough for the fuzzer to build its geometry),
 *  and sections saved by the program's own writer, from empty to ten full outlines. */
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/fuzz/seed_file.h"

#include "railway/scenery/table/table_file.h"
#include "railway/track/track_file.h"
#include "tools/datagen/table_presets.h"

/** Writes the current outlines' section as one seed file. */
static int WriteSeed(const std::string &folder, int number)
{
    LayoutBufferSink sink;
    if (!SavePolyBuild(sink))
        return 0;
    return WriteSeedFile(folder, number, sink.bytes.data(), sink.bytes.size());
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    int number = 0, ok = 1;
    ClearTablePolygons();
    ok &= WriteSeed(folder, ++number); // no outlines
    for (int32_t n = 1; n <= kTablePresetCount; n++) {
        BuildTablePreset(n);
        ok &= WriteSeed(folder, ++number);
        for (int32_t k = 0; k < gTablePolygons.count; k++)
            for (Vector4 &p : gTablePolygons.outlines[k].points)
                p = Vector4(p.x * 0.1f, p.y * 0.1f, p.z, p.w);
        ok &= WriteSeed(folder, ++number);
    }
    // An open outline being drawn, with a selected point and a hovered edge.
    BuildTablePreset(1);
    TablePolygon &open = gTablePolygons.outlines[gTablePolygons.count++];
    open = TablePolygon();
    const float points[3][2] = {{350, 200}, {450, 200}, {450, 300}};
    for (int32_t i = 0; i < 3; i++)
        open.points[i] = Vector4(points[i][0], points[i][1], 0, 0);
    open.count = 3;
    open.selected = 2;
    open.hovered = 1;
    ok &= WriteSeed(folder, ++number);
    // Ten outlines of 64 points with every edge curved: the largest table.
    ClearTablePolygons();
    for (int32_t k = 0; k < kMaxTablePolygons; k++) {
        float ring[kTablePolygonPoints][2];
        for (int32_t i = 0; i < kTablePolygonPoints; i++) {
            float a = 6.2831853f * static_cast<float>(i) / kTablePolygonPoints;
            ring[i][0] = -400.0f + 200.0f * static_cast<float>(k % 5) + 90.0f * std::cos(a);
            ring[i][1] = (k < 5 ? -200.0f : 200.0f) + 90.0f * std::sin(a);
        }
        TablePresetOutline(ring, kTablePolygonPoints, ~0ull);
    }
    ok &= WriteSeed(folder, ++number);
    return ok ? 0 : 1;
}
