/** @file datagen_layout.cpp The sample layout "saves\demo loop.bin": a closed loop holding every kind of
 *  piece that can be laid, laid by the track editor's own builders and saved by the layout writer.
 *
 * The loop is one half laid twice. The half's pieces turn by 180 degrees in all, so the second
 * half is the first turned half a circle about the loop's centre and ends where the first began:
 * the editor joins the last piece to the first as it would for a user closing a loop. Points,
 * crossings and the Y point leave their side roads open.
 */
#include <cstdio>

#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/world/layout_file.h"
#include "tools/datagen/datagen.h"

/** One piece of the half loop: its type and which way it turns (0 left, 1 right). */
struct DemoPiece {
    uint32_t type; ///< catalogue type
    uint32_t hand; ///< curve and crossing hand
};

/** The half loop: a long run of pieces that do not turn, then curves adding up to 180 degrees. */
static const DemoPiece kDemoHalf[] = {
    {TRACK_STRAIGHT, 0},
    {TRACK_DOUBLE_STRAIGHT, 0},
    {TRACK_LEFT_STANDARD_POINT, 0},
    {TRACK_LONG_STRAIGHT, 0},
    {TRACK_RIGHT_STANDARD_POINT, 0},
    {TRACK_SHORT_STRAIGHT, 0},
    {TRACK_LEFT_DIAMOND_CROSSING, 0},
    {TRACK_LONG_BRIDGE, 0},
    {TRACK_RIGHT_DIAMOND_CROSSING, 0},
    {TRACK_LEFT_LONG_POINT, 0},
    {TRACK_FLEXIBLE, 0},
    {TRACK_RIGHT_LONG_POINT, 0},
    {TRACK_GIRDER_BRIDGE, 0},
    {TRACK_CURVE_R1, 0},            // +22.5
    {TRACK_CURVE_R2, 0},            // +22.5
    {TRACK_LEFT_CURVED_POINT, 0},   // +33.75
    {TRACK_DOUBLE_CURVE_R1, 1},     // -45
    {TRACK_RIGHT_CURVED_POINT, 0},  // -33.75
    {TRACK_DOUBLE_CURVE_R2, 0},     // +45
    {TRACK_Y_POINT, 0},             // +11.25
    {TRACK_CURVE_R3, 0},            // +22.5
    {TRACK_DOUBLE_CURVE_R3, 0},     // +45
    {TRACK_LARGE_RADIUS_CURVE, 0},  // +11.25
    {TRACK_HALF_CURVE, 0},          // +11.25
    {TRACK_HALF_CURVE, 0},          // +11.25
    {TRACK_HALF_CURVE, 0},          // +11.25
    {TRACK_HALF_CURVE, 0},          // +11.25
};
static const uint32_t kDemoHalfCount = sizeof kDemoHalf / sizeof kDemoHalf[0];

/** Lays one piece at the selected open end as the editor does. @return 1 when laid */
static int LayDemoPiece(const DemoPiece &piece)
{
    gTrackEdit.hand = piece.hand;
    gTrackEdit.endVariant = 0;
    if (!CreatePreviewPiece(piece.type)) return 0;
    // Flexible track settles its curve on a second build before it may be laid.
    if (piece.type == TRACK_FLEXIBLE && !CreatePreviewPiece(piece.type)) return 0;
    return CommitPiece() != 0;
}

int DatagenDemoLayout(const char *root)
{
    ClearLayout();
    // Started so that the loop lies about the middle of the table.
    gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position = Vector4(266.0f, 86.0f, 0.0f);
    for (uint32_t half = 0; half < 2; half++)
        for (uint32_t i = 0; i < kDemoHalfCount; i++)
            if (!LayDemoPiece(kDemoHalf[i])) {
                fprintf(stderr, "demo loop: piece %u of type %u was not laid\n", i, kDemoHalf[i].type);
                return 0;
            }
    // Closed: the only open ends left are the side roads of points and crossings.
    const TrackPiece &first = gTrackLayout.pieces[0];
    if (!first.ends[0].joined || !first.ends[1].joined) {
        fprintf(stderr, "demo loop: the loop did not close\n");
        return 0;
    }
    SetLayoutName("demo loop");
    LayoutBufferSink sink;
    if (!LayoutWrite(sink)) return 0;
    ClearLayout();
    return DatagenWriteFile(root, "saves\\demo loop.bin", sink.bytes);
}
