/** @file fuzz_polybuild.cpp Fuzzes the reader of the table outlines' section ("POLY_BUILD").
 *  A section that loads is saved and read back: the second load must succeed and save the same
 *  bytes. A loaded table of up to four outlines is also tessellated, so that whatever the reader
 *  lets through is something the geometry can build. Only small tables are built: the area tree
 *  goes down to single grid cells along every edge, so its cost follows the outlines' length, and a
 *  table of the presets' size takes a tenth of a second under the sanitizers where a small one of
 *  the same shape takes a millisecond (the unit tests build the largest tables). */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/mk_log.h"
#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_file.h"

static constexpr float kLongestOutlines = 400.0f; ///< table units of closed edges that are built

/** @return the length of the closed outlines as the geometry reads them (curved edges by their expanded points) */
static float ClosedLength()
{
    float length = 0.0f;
    for (int32_t i = 0; i < TablePolygonCount(); i++) {
        if (!TablePolygonClosed(i))
            continue;
        float x0 = 0.0f, y0 = 0.0f;
        TablePolygonPoint(x0, y0, i, 0);
        for (int32_t j = 1; j < TablePolygonPointCount(i); j++) {
            float x = 0.0f, y = 0.0f;
            TablePolygonPoint(x, y, i, j);
            length += std::hypot(x - x0, y - y0);
            x0 = x, y0 = y;
        }
    }
    return length;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), true);
    (void)ready;
    size_t consumed = 0;
    if (!LoadPolyBuild(data, size, consumed))
        return 0;
    if (consumed > size)
        abort();
    LayoutBufferSink first;
    if (!SavePolyBuild(first))
        abort();
    if (!LoadPolyBuild(first.bytes.data(), first.bytes.size(), consumed))
        abort();
    if (consumed != first.bytes.size())
        abort();
    LayoutBufferSink second;
    if (!SavePolyBuild(second))
        abort();
    if (second.bytes != first.bytes)
        abort();
    if (TablePolygonCount() > 4 || !(ClosedLength() <= kLongestOutlines))
        return 0;
    BuildTableGeometry();
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++)
        for (int32_t v : gTableMesh.triangles[t])
            if (v < 0 || v >= gTableMesh.vertexCount)
                abort();
    TableAreaQuery(0, 0, 512);
    return 0;
}
