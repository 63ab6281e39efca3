/** @file test_pick.cpp Point tests, picking, tints, preview visibility and piers. */
#include <cmath>
#include <vector>

#include "tests/railway/track/test_edit_fixture.h"

namespace {

using TrackPiers = TrackEditTest;
using TrackPointTests = TrackEditTest;
using TrackPicking = TrackEditTest;

/** Makes a level end at a height the only, selected open end, facing -x. */
void StartAtHeight(float height)
{
    OpenEnd end{};
    end.position = Vector4(0, 0, -height);
    end.forward = Vector4(-1, 0, 0);
    end.side = Vector4(0, -1, 0);
    end.up = Vector4(0, 0, 1);
    SetOpenEnd(end);
}

TEST_F(TrackPiers, LevelPieces)
{
    struct Case {
        const char *name;
        uint32_t type;
        float height;
        std::vector<float> distances; ///< along route 0
        uint32_t level;
        float footZ;
    };
    const Case cases[] = {
        {"16.75 at 2.0", TRACK_STRAIGHT, 2.0f, {4.1875f}, 1, 0.5f},
        {"16.75 at 0.7", TRACK_STRAIGHT, 0.7f, {}, 0, 0},
        {"67.0 at 3.0", TRACK_LONG_STRAIGHT, 3.0f, {6.7f, 20.1f, 33.5f, 46.9f}, 2, 1.0f},
        {"curve shorter than 16", TRACK_HALF_CURVE, 3.0f, {}, 0, 0},
        {"bridges carry themselves", TRACK_GIRDER_BRIDGE, 3.0f, {}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLayout();
        StartAtHeight(c.height);
        AddTrack(c.type);
        ASSERT_EQ(gTrackPiers.count, c.distances.size());
        for (uint32_t i = 0; i < gTrackPiers.count; i++) {
            const TrackPier &pier = gTrackPiers.piers[i];
            EXPECT_EQ(pier.level, c.level);
            EXPECT_NEAR(pier.foot.x, -c.distances[i], 1e-3f);
            EXPECT_NEAR(pier.foot.z, c.footZ, 1e-4f);
            EXPECT_NEAR(pier.axisA.y, 1.0f, 1e-5f); // the side (0, -1) reversed
            EXPECT_NEAR(pier.axisB.x, -1.0f, 1e-5f);
        }
    }
}

TEST_F(TrackPiers, RampsGetOnePierPerLevelReached)
{
    gTrackEdit.gradientSelection = -1;
    AddTrack(TRACK_STRAIGHT); // 0 to about 1.04: below the lowest pier
    EXPECT_EQ(gTrackPiers.count, 0u);
    FreshLayout();
    gTrackEdit.gradientSelection = -1;
    AddTrack(TRACK_LONG_STRAIGHT); // 0 to about 4.18
    ASSERT_EQ(gTrackPiers.count, 3u);
    for (uint32_t k = 0; k < 3; k++) {
        const TrackPier &pier = gTrackPiers.piers[k];
        EXPECT_EQ(pier.level, k);
        EXPECT_NEAR(pier.foot.z, 0.0f, 1e-3f) << "the pier reaches from the table to the track";
    }
    EXPECT_LT(gTrackPiers.piers[0].foot.x, 0.0f);
    EXPECT_LT(gTrackPiers.piers[2].foot.x, gTrackPiers.piers[1].foot.x);
}

TEST_F(TrackPointTests, NearTrackBesideTheStartOfAStraight)
{
    AddTrack(TRACK_STRAIGHT);
    float z = 99.0f;
    EXPECT_EQ(PointNearTrack(Vector4(0, 2.9f, 0), z), 1u);
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(PointNearTrack(Vector4(0, 3.1f, 0), z), 0u);
    EXPECT_EQ(PointHitsTrack(Vector4(-8, 0, -3.4f), 3.0f), 1u);
    EXPECT_EQ(PointHitsTrack(Vector4(-8, 0, -3.6f), 3.0f), 0u) << "above the box widened by r";
    EXPECT_EQ(PointNearTrack(Vector4(-8, 0, -50), z), 1u) << "the plan test ignores height";
    TrackRoute empty{};
    EXPECT_EQ(PointNearRoute(Vector4(0, 0, 0), empty, 1.0f), 0u) << "a route of length 0 is never near";
    EXPECT_EQ(PointNearRoute(Vector4(0, 0, 0), gTrackLayout.pieces[0].routes[0], 0.0f), 0u);
}

TEST_F(TrackPointTests, BoxesFollowPiecesThatMoveShiftDownOrAreReplaced)
{
    for (int i = 0; i < 3; i++)
        AddTrack(TRACK_STRAIGHT); // x from 0 to -50.25 along y = 0
    auto spans = [](uint32_t i, float x0, float x1) {
        const TrackBox &box = gTrackLayout.boxes[i];
        EXPECT_NEAR(box.min.x, x0, 1e-3f) << i;
        EXPECT_NEAR(box.max.x, x1, 1e-3f) << i;
    };
    spans(2, -50.25f, -33.5f);
    SetSelection({2});
    MoveSelection(2, 0, 30, 0, 0); // out of snapping reach
    EXPECT_NEAR(gTrackLayout.boxes[2].min.y, 28.0f, 1e-3f);
    EXPECT_EQ(DeletePiece(0), 0u); // the others shift down a record
    spans(0, -33.5f, -16.75f);
    EXPECT_NEAR(gTrackLayout.boxes[1].min.y, 28.0f, 1e-3f);
    // A record taken over by a piece of another shape gets that piece's box.
    gTrackLayout.pieces[1].Assign(gTrackLayout.pieces[0]);
    ComputePieceBounds();
    spans(1, -33.5f, -16.75f);
}

/** Models: slot + 1 for pieces, 100 + index for bridges. */
void GiveEveryTypeAModel()
{
    GetTrackServices().pieceModel = [](uint32_t slot) { return slot + 1; };
    GetTrackServices().bridgeModel = [](uint32_t index) { return 100 + index; };
}

struct CastRecord {
    uint32_t model;
    Vector4 position, axisA, axisB;
};
std::vector<CastRecord> gCasts;

/** A ray cast that records where each model was placed and hits at its distance from the ray origin in x. */
float RecordingCast(uint32_t model, const Vector4 &position, const Vector4 &a, const Vector4 &b, const Vector4 &origin,
                    const Vector4 &)
{
    gCasts.push_back({model, position, a, b});
    return std::fabs(position.x - origin.x);
}

TEST_F(TrackPicking, NearestHitWinsAndBridgesArePickedWhereTheyAreDrawn)
{
    GiveEveryTypeAModel();
    gCasts.clear();
    AddTrack(TRACK_STRAIGHT);                                              // 0: end 0 at x = 0
    AddTrackAt(TRACK_LONG_BRIDGE, Vector4(100, 0, 0), Vector4(1, 0, 0));   // 1
    AddTrackAt(TRACK_GIRDER_BRIDGE, Vector4(200, 0, 0), Vector4(1, 0, 0)); // 2
    CreatePreviewPiece(TRACK_STRAIGHT);
    GetTrackWorldHooks().rayCastModel = RecordingCast;
    EXPECT_EQ(PickTrackPiece(Vector4(95, 0, -50), Vector4(0, 0, 1)), 1);
    ASSERT_EQ(gCasts.size(), 4u); // three laid pieces and the piece being laid
    EXPECT_EQ(gCasts[1].model, 100u);
    EXPECT_EQ(gCasts[1].position.z, -12.0f);
    EXPECT_EQ(gCasts[2].position.z, -8.0f);
    EXPECT_EQ(gCasts[1].axisA.y, -gTrackLayout.pieces[1].side.y); // -side
    EXPECT_EQ(gCasts[1].axisB.x, 1.0f);                           // forward
    EXPECT_EQ(gCasts[0].axisA.x, -1.0f);                          // -forward of end 0
    EXPECT_EQ(PickTrackPiece(Vector4(201, 0, -50), Vector4(0, 0, 1)), 2);
    // The piece being laid is left out while the world does not show it.
    gCasts.clear();
    GetTrackWorldHooks().previewShown = [] { return 0u; };
    PickTrackPiece(Vector4(0, 0, -50), Vector4(0, 0, 1));
    EXPECT_EQ(gCasts.size(), 3u);
    GetTrackWorldHooks().rayCastModel = [](uint32_t, const Vector4 &, const Vector4 &, const Vector4 &, const Vector4 &,
                                           const Vector4 &) { return kTrackNoHit; };
    EXPECT_EQ(PickTrackPiece(Vector4(0, 0, -50), Vector4(0, 0, 1)), -1);
}

TEST_F(TrackPicking, ControlPointOfTheFlexiblePieceBeingLaidWins)
{
    GiveEveryTypeAModel();
    GetTrackWorldHooks().rayCastModel = RecordingCast;
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_FLEXIBLE);
    // Straight down onto P2 of the fresh curve (30 units on from the open end).
    EXPECT_EQ(PickTrackPiece(Vector4(-16.75f - 30, 0, -50), Vector4(0, 0, 1)), 1);
    EXPECT_EQ(PieceBeingLaid().curve.GetSelectedPoint(), 2);
    // Its tooltip names it by its catalogue number as a laid piece's does.
    EXPECT_EQ(PickedPieceCatalogueNumber(1), (uint32_t)CATNO_FLEXIBLE);
    EXPECT_EQ(PickedPieceCatalogueNumber(0), TrackTypeCatalogueNumber(TRACK_STRAIGHT));
    EXPECT_EQ(PickedPieceCatalogueNumber(-1), (uint32_t)CATNO_NONE);
    EXPECT_EQ(PickedPieceCatalogueNumber(2), (uint32_t)CATNO_NONE);
    PickTrackPiece(Vector4(500, 500, -50), Vector4(0, 0, 1));
    EXPECT_EQ(PieceBeingLaid().curve.GetSelectedPoint(), -1);
}

TEST_F(TrackPicking, Tints)
{
    AddTrack(TRACK_STRAIGHT);            // 0
    AddTrack(TRACK_LEFT_STANDARD_POINT); // 1, three ends
    CreatePreviewPiece(TRACK_STRAIGHT);  // 2 is the piece being laid
    SetSelection({0});
    static uint32_t mode;
    static int32_t hovered;
    GetTrackWorldHooks().highlightMode = [] { return mode; };
    GetTrackWorldHooks().hoveredPiece = [] { return hovered; };
    struct Case {
        const char *name;
        uint32_t mode;
        int32_t hovered;
        uint32_t piece;
        uint32_t tinted;
        float r, g, b;
    };
    const Case cases[] = {
        {"mode 0 decides first", 0, -1, 2, 0, 0, 0, 0},
        {"piece being laid", 1, -1, 2, 1, 0, 1, 0},
        {"selected", 1, -1, 0, 1, 0, 1, 1},
        {"selected without bit 1", 2, -1, 0, 0, 0, 0, 0},
        {"hovered points", 4, 1, 1, 1, 0, 1, 1},
        {"hovered plain piece in points mode", 4, 0, 0, 0, 0, 0, 0},
        {"hovered", 2, 1, 1, 1, 0, 0.5f, 0.5f},
        {"not hovered", 2, 0, 1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode = c.mode;
        hovered = c.hovered;
        float r = -1, g = -1, b = -1;
        ASSERT_EQ(PieceTint(c.piece, r, g, b), c.tinted);
        if (!c.tinted)
            continue;
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST_F(TrackPicking, PreviewVisibleWhenAnyEndOrTheFarPointIsInView)
{
    static int calls;
    calls = 0;
    GetTrackWorldHooks().sphereInFrustum = [](const Vector4 &, float) { return ++calls == 3 ? 1u : 0u; };
    EXPECT_EQ(IsPreviewVisible(), 1u); // the far point of route 0, after both ends
    EXPECT_EQ(calls, 3);
    GetTrackWorldHooks().sphereInFrustum = [](const Vector4 &, float) { return 0u; };
    EXPECT_EQ(IsPreviewVisible(), 0u);
}

} // namespace
