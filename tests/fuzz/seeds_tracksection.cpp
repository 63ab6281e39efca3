/** @file seeds_tracksection.cpp Writes the seed corpus of the track-section fuzzer into the folder given:
 *  sections saved by the program's own writer, from empty to a layout of every piece type. */
#include <cstdio>
#include <string>
#include <vector>

#include "railway/track/flex_curve.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_file.h"
#include "railway/track/track_services.h"

/** Writes the current layout's section as one seed file. */
static int WriteSeed(const std::string &folder, int number)
{
    LayoutBufferSink sink;
    if (!SaveTrackPieces(sink))
        return 0;
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    size_t written = fwrite(sink.bytes.data(), 1, sink.bytes.size(), f);
    return fclose(f) == 0 && written == sink.bytes.size();
}

/** Lays a piece of a type at the selected open end. */
static void Lay(uint32_t type)
{
    if (CreatePreviewPiece(type))
        CommitPiece();
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    GetTrackServices().pieceModel = [](uint32_t slot) { return slot + 1; };
    GetTrackServices().bridgeModel = [](uint32_t index) { return 100 + index; };
    int number = 0, ok = 1;
    ClearLayout();
    ok &= WriteSeed(folder, ++number); // empty
    Lay(TRACK_STRAIGHT);
    ok &= WriteSeed(folder, ++number);
    for (uint32_t type = 0; type < kTrackTypeCount; type++)
        Lay(type);
    ok &= WriteSeed(folder, ++number); // every type that has a builder, in one chain
    ClearLayout();
    gTrackEdit.gradientSelection = -1;
    for (int k = 0; k < 4; k++)
        Lay(TRACK_LONG_STRAIGHT); // a ramp up to the height limit, with piers
    CreatePreviewPiece(TRACK_FLEXIBLE);
    PieceBeingLaid().curve.MoveControlPoint(3, Vector4(-300, 40, 0));
    UpdateFlexPieceEnds(PieceBeingLaid());
    CommitPiece();
    ok &= WriteSeed(folder, ++number);
    return ok ? 0 : 1;
}
