/** @file test_track_draw.cpp Track drawing on a recording device: culling, near and far pieces, the
 *  flexible buffers across a lost device, refused buffers, tints and plan-view labels. */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/mk_camera.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/railway/track/track_record_fixture.h"

namespace {

using TrackDraw = TrackRecordTest;

TEST_F(TrackDraw, CulledProceduralPieceIssuesNothing)
{
    uint32_t piece = LayTrackType(TRACK_STRAIGHT);    // from the origin along -x
    Look(Vector4(100, 0, -10), Vector4(200, 0, -10)); // looking away
    Forget();
    DrawProceduralTrackPiece(piece, 0);
    EXPECT_EQ(CallsSince(), 0u);
}

TEST_F(TrackDraw, PieceAtTheDetailDistanceIsNearAndWithoutDetailEveryPieceIsFar)
{
    uint32_t piece = LayTrackType(TRACK_STRAIGHT);
    Look(Vector4(0, 0, -100), Vector4(-8, 0, 0)); // end 0 exactly 100 away: d^2 = D^2
    Forget();
    DrawProceduralTrackPiece(piece, 0);
    std::vector<GfxRecordedCall> near = Draws();
    ASSERT_EQ(near.size(), 4u);
    EXPECT_EQ(near[1].c, 718u);         // the sleepers
    SetTrackQuality(GRAPH_QUALITY_LOW); // D = 0
    Look(Vector4(0, 0, -30), Vector4(-8, 0, 0));
    Forget();
    DrawProceduralTrackPiece(piece, 0);
    std::vector<GfxRecordedCall> far = Draws();
    ASSERT_EQ(far.size(), 3u); // no sleepers
    EXPECT_EQ(far[0].c, 8u);
    EXPECT_EQ(far[1].c, 20u);
}

/** A 45-unit flexible piece along -x from the origin: 22 rail samples, 69 sleepers. */
TrackPiece &LayFlexiblePiece()
{
    TrackPiece &piece = gTrackLayout.pieces[0];
    Vector4 start(0, 0, 0), direction(-1, 0, 0);
    piece.flexible = 1;
    piece.curve.ownerIndex = 0;
    piece.curve.SetEnds(&start, &direction);
    gTrackLayout.pieceCount = 1;
    return piece;
}

TEST_F(TrackDraw, FlexibleTessellationIsKeptUntilTheCurveChangesAndRemadeAfterALostDevice)
{
    TrackPiece &piece = LayFlexiblePiece();
    Look(Vector4(-20, 0, -40), Vector4(-20, 0, 0));
    uint32_t before = FlexBuffersHeld();
    Forget();
    piece.curve.DrawPiece(0);
    EXPECT_EQ(FlexBuffersHeld(), before + kFlexRenderBuffers);
    for (uint32_t f : piece.curve.rebuildFlags)
        EXPECT_EQ(f, 0u);
    std::vector<GfxRecordedCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u + 3u + 1u); // ballast, three rail strips, every sleeper at once
    EXPECT_EQ(draws[0].c, 6u * 22u - 2u);
    EXPECT_EQ(draws[1].c, 4u * 22u + 2u);
    EXPECT_EQ(draws[4].c, 10u * 69u);
    // Drawn again unchanged: the buffers are drawn as they are, nothing is made or filled.
    Forget();
    piece.curve.DrawPiece(0);
    EXPECT_EQ(Draws().size(), 5u);
    for (size_t i = mark_; i < dev_->calls.size(); i++) {
        std::string name = dev_->calls[i].name;
        EXPECT_TRUE(name != "CreateVertexBuffer" && name != "CreateIndexBuffer") << name;
    }
    // A changed curve is tessellated again.
    Vector4 moved(-30, 5, 0);
    piece.curve.MoveControlPoint(2, moved);
    for (uint32_t f : piece.curve.rebuildFlags)
        EXPECT_EQ(f, 1u);
    piece.curve.DrawPiece(0);
    for (uint32_t f : piece.curve.rebuildFlags)
        EXPECT_EQ(f, 0u);
    EXPECT_EQ(FlexBuffersHeld(), before + kFlexRenderBuffers);
    // Device lost: every buffer goes, once; the next draw makes exactly the drawn piece's again.
    ReleaseAllFlexBuffers();
    EXPECT_EQ(FlexBuffersHeld(), 0u);
    for (uint32_t h : piece.curve.renderBuffers)
        EXPECT_EQ(h, 0u);
    ReleaseAllFlexBuffers();
    EXPECT_EQ(FlexBuffersHeld(), 0u);
    piece.curve.DrawPiece(0);
    EXPECT_EQ(FlexBuffersHeld(), kFlexRenderBuffers);
}

TEST_F(TrackDraw, FlexiblePieceBeyondTheDetailDistanceDropsItsSleepersAndOutOfViewDrawsNothing)
{
    TrackPiece &piece = LayFlexiblePiece();
    Look(Vector4(-20, 0, -300), Vector4(-20, 0, 0)); // every point of it farther than 100
    Forget();
    piece.curve.DrawPiece(0);
    std::vector<GfxRecordedCall> far = Draws();
    ASSERT_EQ(far.size(), 4u); // ballast and the three rail strips
    EXPECT_EQ(far[0].c, 6u * 22u - 2u);
    Look(Vector4(100, 0, -10), Vector4(200, 0, -10)); // looking away
    Forget();
    piece.curve.DrawPiece(0);
    EXPECT_EQ(Draws().size(), 0u);
}

/** A device that refuses every vertex buffer. */
class RefusingDevice : public GfxRecordingDevice {
public:
    RefusingDevice() : GfxRecordingDevice(640, 480) {}
    GfxResult CreateVertexBuffer(uint32_t, uint32_t, uint32_t, uint32_t, GfxVertexBuffer **buffer) override
    {
        *buffer = nullptr;
        return GFX_E_OUTOFMEMORY;
    }
};

TEST_F(TrackDraw, RefusedBuffersDrawNothingAndStayMarkedForRebuilding)
{
    TrackPiece &piece = LayFlexiblePiece();
    Look(Vector4(-20, 0, -40), Vector4(-20, 0, 0));
    ReleaseTrackMeshes();
    RefusingDevice *refusing = new RefusingDevice;
    g_pD3DDevice = refusing;
    piece.curve.DrawPiece(0);
    EXPECT_EQ(refusing->Count("DrawIndexedPrimitive"), 0);
    for (uint32_t f : piece.curve.rebuildFlags)
        EXPECT_EQ(f, 1u);
    EXPECT_EQ(FlexBuffersHeld(), 0u); // nothing made before the refusal is kept
    // Plain meshes without buffers: the piece is skipped, nothing is drawn.
    BuildTrackMeshes();
    uint32_t straight = LayTrackType(TRACK_STRAIGHT);
    Look(Vector4(0, 0, -30), Vector4(-8, 0, 0));
    DrawProceduralTrackPiece(straight, 0);
    EXPECT_EQ(refusing->Count("DrawIndexedPrimitive"), 0);
    ReleaseTrackMeshes();
    g_pD3DDevice = dev_;
    refusing->Release();
}

TEST_F(TrackDraw, RestoreRebuildsTheMeshesAndKeepsTheLayout)
{
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_CURVE_R1);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    ReleaseTrackMeshes();
    for (const TrackMeshSlot &s : gTrackMeshSlots)
        EXPECT_EQ(s.vertexBuffers[0], nullptr);
    for (const PointsTemplate &t : gPointsTemplates)
        EXPECT_EQ(t.vertexBuffers[0], nullptr);
    ReleaseTrackMeshes(); // a second release finds nothing
    BuildTrackTemplates();
    EXPECT_EQ(gTrackLayout.pieceCount, 3u);
    EXPECT_EQ(gTrackLayout.pieces[1].type, uint32_t(TRACK_CURVE_R1));
    EXPECT_EQ(gTrackLayout.pieces[2].type, uint32_t(TRACK_LEFT_STANDARD_POINT));
    for (const TrackMeshSlot &s : gTrackMeshSlots)
        EXPECT_NE(s.vertexBuffers[0], nullptr);
    for (const PointsTemplate &t : gPointsTemplates)
        EXPECT_NE(t.vertexBuffers[0], nullptr);
    EXPECT_EQ(gPointsTemplates[2].vertexCounts[0], 72u);
}

TEST_F(TrackDraw, TintSavesAndRestoresEveryPartMappingUpToTheTable)
{
    int model = MKModelCreateDummy(1.0f, 0, 0, 0);
    MKModel *record = MKModelGetRecord(model);
    ASSERT_NE(record, nullptr);
    std::vector<MKModelPart> parts(70);
    for (size_t i = 0; i < parts.size(); i++)
        parts[i].mappingType = static_cast<int8_t>(int(i % 7) - 3);
    parts[1].mappingType = -128;
    MKModelPart *own = record->parts;
    int32_t ownCount = record->partCount;
    record->parts = parts.data();
    record->partCount = 70;
    SetPieceTint(model, 0.5f, 0.25f, 1.0f);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(parts[i].mappingType, MK_MAP_FLAT_COLOUR) << i;
    EXPECT_EQ(parts[64].mappingType, int8_t(int(64 % 7) - 3)); // past the table: untouched
    ClearPieceTint(model);
    for (size_t i = 0; i < parts.size(); i++)
        EXPECT_EQ(parts[i].mappingType, i == 1 ? -128 : int8_t(int(i % 7) - 3)) << i;
    record->parts = own;
    record->partCount = ownCount;
}

TEST_F(TrackDraw, ProjectPointMayWriteOverItsInput)
{
    MKMatrix m;
    for (int i = 0; i < 16; i++)
        m.m[i] = float(i + 1);
    Vector4 p(1, 2, 3, 1), separate;
    ProjectPoint(separate, m, p);
    ProjectPoint(p, m, p);
    EXPECT_FLOAT_EQ(p.x, separate.x);
    EXPECT_FLOAT_EQ(p.w, separate.w);
    EXPECT_FLOAT_EQ(separate.x, 1 * 1 + 2 * 5 + 3 * 9 + 13);
}

std::vector<std::string> gLabels;
std::vector<PieceLabelSpot> gSpots; ///< where each label's piece runs on the screen

/** The plan view with its labels on, each label's text kept in gLabels. */
void RecordPlanLabels()
{
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    hooks.topView = [] { return 1u; };
    hooks.labelsOn = [] { return 1u; };
    hooks.clearLabels = [] {
        gLabels.clear();
        gSpots.clear();
    };
    hooks.addLabel = [](PieceLabelSpot &spot) {
        gLabels.push_back(spot.text);
        gSpots.push_back(spot);
        return 0u;
    };
}

TEST_F(TrackDraw, PlanViewLabelsOnlyPiecesInFrontOfTheCamera)
{
    RecordPlanLabels();
    GetTrackServices().pieceModel = [](uint32_t) { return 1u; }; // every piece has a model
    LayTrackType(TRACK_STRAIGHT);                                // x from 0 to -16.75
    LayTrackType(TRACK_STRAIGHT);                                // x from -16.75 to -33.5
    for (uint32_t i = 0; i < 2; i++)
        gTrackLayout.pieces[i].model = 1;
    Look(Vector4(-20, 0, -50), Vector4(-20, 0, 0));
    DrawTrackLayout(0, 0, 0);
    EXPECT_EQ(gLabels, (std::vector<std::string>{"Q1001", "Q1001"}));
    EXPECT_EQ(dev_->Count("DrawPrimitiveUP"), 2);
    // The camera between them looking towards +x: the second piece is behind it.
    Look(Vector4(-17, 0, -1), Vector4(100, 0, -1));
    DrawTrackLayout(0, 0, 0);
    EXPECT_EQ(gLabels, (std::vector<std::string>{"Q1001"}));
}

/**
 * Close by, the ribbon is the track's own width; from far off it stays wide enough to see. A label's spot gives
 * the piece's length and width on the screen and the ribbon itself, end to end, so that the placer can keep
 * labels off the track and put a label on its piece only where the piece is longer than the label.
 */
TEST_F(TrackDraw, PlanViewKeepsTrackVisibleAndLabelsWithinTheirPiece)
{
    RecordPlanLabels();
    GetTrackServices().pieceModel = [](uint32_t) { return 1u; };
    LayTrackType(TRACK_STRAIGHT); // 16.75 long
    gTrackLayout.pieces[0].model = 1;
    const Vector4 middle(-8.375f, 0.0f, kRibbonZ, 1.0f);
    for (const float height : {50.0f, 3000.0f}) {
        Look(Vector4(-8.375f, 0, -height), Vector4(-8.375f, 0, 0));
        DrawTrackLayout(0, 0, 0);
        const float pixels = PixelsPerUnitAt(middle);
        ASSERT_GT(pixels, 0.0f) << height;
        const float shown = 2.0f * RibbonHalfWidth(pixels) * pixels;
        EXPECT_GE(shown, 2.0f) << height;
        if (height < 100.0f) {
            EXPECT_FLOAT_EQ(RibbonHalfWidth(pixels), kRibbonHalfWidth);
        }
        ASSERT_EQ(gSpots.size(), 1u) << height;
        const PieceLabelSpot &spot = gSpots[0];
        EXPECT_NEAR(spot.length, 16.75f * pixels, 0.03f * 16.75f * pixels) << height; // the track lies lower
        EXPECT_FLOAT_EQ(spot.halfWidth, RibbonHalfWidth(pixels) * pixels) << height;
        EXPECT_NEAR(std::fabs(spot.alongX) + std::fabs(spot.alongY), 1.0f, 1e-3f) << "along the screen's x or y";
        ASSERT_EQ(spot.strokeCount, kPieceLabelRouteStrokes) << height;
        float run = 0.0f;
        for (uint32_t k = 0; k < spot.strokeCount; k++) {
            const float *s = spot.strokes[k];
            run += std::hypot(s[2] - s[0], s[3] - s[1]);
            if (k > 0) {
                EXPECT_FLOAT_EQ(s[0], spot.strokes[k - 1][2]) << "the strokes join";
                EXPECT_FLOAT_EQ(s[1], spot.strokes[k - 1][3]) << "the strokes join";
            }
        }
        EXPECT_NEAR(run, spot.length, 0.03f * spot.length) << "the strokes run the piece's length";
        const float *middle = spot.strokes[kPieceLabelRouteStrokes / 2];
        EXPECT_NEAR(spot.x, middle[0], 0.01f * spot.length) << "the spot is the middle";
        EXPECT_NEAR(spot.y, middle[1], 0.01f * spot.length) << "the spot is the middle";
    }
    EXPECT_LT(gSpots[0].length, 10.0f) << "far off, the piece is shorter than any label";
}

/** The plan view labels every piece the printed schematic labels, flexible track too, with the same text. */
TEST_F(TrackDraw, PlanViewLabelsFlexibleTrackAsTheSchematicDoes)
{
    RecordPlanLabels();
    GetTrackServices().pieceModel = [](uint32_t) { return 1u; };
    LayTrackType(TRACK_STRAIGHT);
    gTrackLayout.pieces[0].model = 1;
    // Flexible track settles its curve on a second build before it may be laid.
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_EQ(CommitPiece(), 1u);
    ASSERT_EQ(gTrackLayout.pieces[1].flexible, 1u);
    Look(Vector4(-30, 0, -120), Vector4(-30, 0, 0));
    DrawTrackLayout(0, 0, 0);
    std::vector<std::string> printed;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        char text[kTrackPieceLabelSize];
        ASSERT_TRUE(TrackPieceLabel(gTrackLayout.pieces[i], text));
        printed.push_back(text);
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"Q1001", "Q1301"}));
    EXPECT_EQ(gLabels, printed);
}

/**
 * A points indicator is the arrow with its tip on its point and its length along the route, standing clear of the
 * rail tops and turned to the eye. Close by it keeps its own size; far off it keeps a length one can read, 28 rows
 * of every 480 on the screen. Looking straight along it, it lies across the track.
 */
TEST(PointsIndicator, StandsClearOfTheRailsFacesTheEyeAndKeepsAReadableLength)
{
    const Vector4 tip(10, 20, 0, 1), back(1, 0, 0, 0), side(0, 1, 0, 0);
    const struct {
        const char *from;
        Vector4 eye;
        float pixelsPerUnit, screenHeight, length;
    } kCases[] = {
        {"above, near", Vector4(13, 20, -50, 1), 20.0f, 480.0f, 6.0f},
        {"above, far", Vector4(13, 20, -500, 1), 1.0f, 480.0f, 28.0f},
        {"above, far, on a taller screen", Vector4(13, 20, -500, 1), 1.0f, 768.0f, 44.8f},
        {"low beside, far", Vector4(13, 400, -1, 1), 0.5f, 480.0f, 56.0f},
        {"straight along", Vector4(400, 20, 0, 1), 20.0f, 480.0f, 6.0f},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.from);
        RibbonVertex v[18];
        ASSERT_EQ(BuildPointsIndicator(tip, back, side, c.eye, c.pixelsPerUnit, c.screenHeight, v), 18u);
        float nearest = 1e9f, farthest = -1e9f, lowest = -1e9f;
        for (const RibbonVertex &p : v) {
            nearest = std::min(nearest, p.x - tip.x);
            farthest = std::max(farthest, p.x - tip.x);
            lowest = std::max(lowest, p.z);
            EXPECT_EQ(p.colour, 0xFF0000FFu);
        }
        EXPECT_NEAR(nearest, 0.0f, 1e-4f);
        EXPECT_NEAR(farthest, c.length, 1e-3f);
        EXPECT_NEAR(v[0].x, tip.x, 1e-4f) << "the tip";
        EXPECT_NEAR(v[0].y, tip.y, 1e-4f) << "the tip";
        EXPECT_LE(lowest, tip.z - 0.59f) << "clear of the rail tops, 0.4 above the route";
        // The face: square to the way to the eye, or lying across the track when the eye looks along it.
        const Vector4 a(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z, 0);
        const Vector4 b(v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z, 0);
        Vector4 normal = a.Cross(b);
        normal = normal.Scale(1.0f / normal.Length());
        Vector4 toEye = c.eye.Subtract(Vector4(tip.x + 0.5f * c.length, tip.y, tip.z, 1));
        toEye = toEye.Subtract(back.Scale(MKDot3(toEye, back)));
        const Vector4 facing = toEye.Length() > 1e-3f ? toEye.Scale(1.0f / toEye.Length()) : Vector4(0, 0, 1, 0);
        EXPECT_GT(std::fabs(MKDot3(normal, facing)), 0.99f);
    }
}

} // namespace
