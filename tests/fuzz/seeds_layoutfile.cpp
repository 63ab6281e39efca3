/** @file seeds_layoutfile.cpp Writes the seed corpus of the layout-file fuzzer into the folder given:
 *  files saved by the layout writer (track of every type, a train, a table outline) as each
 *  version holds them, and the same layout without header; each without its terrain section
 *  (layout_fuzz.h). */
#include <cstdio>
#include <string>
#include <vector>

#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_edit.h"
#include "railway/world/layout_file.h"
#include "tests/fuzz/layout_fuzz.h"
#include "tests/railway/trains/trains_fixture.h"

/** Writes bytes as one seed file. */
static int WriteSeed(const std::string &folder, int number, const std::vector<uint8_t> &bytes)
{
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t written = fwrite(bytes.data(), 1, bytes.size(), f);
    return fclose(f) == 0 && written == bytes.size();
}

/** @return the file of the live layout cut to a version's sections (kLayoutHeaderless: no header) */
static std::vector<uint8_t> FileOfVersion(uint32_t version)
{
    LayoutBufferSink sink;
    if (!LayoutWrite(sink))
        return {};
    std::vector<uint8_t> &bytes = sink.bytes;
    LayoutStage stage;
    size_t at = kLayoutHeaderSize;
    for (uint32_t i = 0; i < kLayoutSectionCount; i++) {
        const LayoutSection &section = GetLayoutSections()[i];
        bool held = version == kLayoutHeaderless ? section.headerless : version >= section.firstVersion;
        if (!held)
            break;
        size_t consumed = 0;
        if (!section.parse(bytes.data() + at, bytes.size() - at, consumed, stage))
            return {};
        at += consumed;
    }
    bytes.resize(at);
    if (version == kLayoutHeaderless)
        return std::vector<uint8_t>(bytes.begin() + kLayoutHeaderSize, bytes.end());
    for (int b = 0; b < 4; b++)
        bytes[4 + b] = static_cast<uint8_t>(version >> (8 * b));
    return bytes;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    int number = 0, ok = 1;
    LayoutLeaveOutTerrain();
    ResetTrains();
    ok &= WriteSeed(folder, ++number, FileOfVersion(kLayoutVersionControls)); // empty layout
    LayStraightLine(6);
    ok &= PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 2) == ADD_TRAIN_PLACED;
    for (uint32_t type = 0; type < kTrackTypeCount; type++)
        if (CreatePreviewPiece(type))
            CommitPiece();
    TablePolygon &outline = gTablePolygons.outlines[0];
    const Vector4 corners[3] = {Vector4(-300, -200, 0), Vector4(300, -200, 0), Vector4(0, 250, 0)};
    for (int32_t k = 0; k < 3; k++)
        outline.points[k] = corners[k];
    outline.count = 3;
    outline.closed = 1;
    outline.curved[2] = 1;
    gTablePolygons.count = 1;
    for (uint32_t version : {kLayoutHeaderless, kLayoutVersionFirst, kLayoutVersionRoom, kLayoutVersionControls}) {
        std::vector<uint8_t> bytes = FileOfVersion(version);
        ok &= !bytes.empty() && WriteSeed(folder, ++number, bytes);
    }
    ClearAllRakes();
    return ok ? 0 : 1;
}
