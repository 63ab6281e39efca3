/** @file fuzz_polybuild.cpp Fuzzes the reader of the table outlines' section ("POLY_BUILD").
 *  A section that loads is saved and read back: the second load must succeed and save the same
 *  bytes. A loaded table of up to four outlines is also tessellated, so that whatever the reader
 *  lets through is something the geometry can build (larger tables build too slowly under the
 *  sanitizers to fuzz well; the unit tests build the largest ones). */
#include <cstdlib>
#include <cstring>

#include "engine/core/mk_log.h"
#include "railway/scenery/table_file.h"
#include "railway/scenery/table_geometry.h"
#include "railway/track/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), true);
    (void)ready;
    size_t consumed = 0;
    if (!LoadPolyBuild(data, size, consumed)) return 0;
    if (consumed > size) abort();
    LayoutBufferSink first;
    if (!SavePolyBuild(first)) abort();
    if (!LoadPolyBuild(first.bytes.data(), first.bytes.size(), consumed)) abort();
    if (consumed != first.bytes.size()) abort();
    LayoutBufferSink second;
    if (!SavePolyBuild(second)) abort();
    if (second.bytes != first.bytes) abort();
    if (TablePolygonCount() > 4) return 0;
    BuildTableGeometry();
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++)
        for (int32_t v : gTableMesh.triangles[t])
            if (v < 0 || v >= gTableMesh.vertexCount) abort();
    TableAreaQuery(0, 0, 512);
    return 0;
}
