/** @file test_track_meshes.cpp The track's meshes built in memory: plain shapes, points templates,
 *  flexible-track samples and plan-view ribbons. */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "railway/track/track_draw.h"
#include "railway/track/track_meshes.h"
#include "tests/railway/track/track_fixture.h"

namespace {

/** Expected counts of one plain shape. */
struct SlotCase {
    uint32_t slot;
    // A length along the track when angle is 0, otherwise the curve's radius; Build picks the mesh
    // builder by that test.
    float lengthOrRadius;
    float angle; ///< 0 for a straight
    uint32_t sleepers;
    // Indexed by mesh pass, in the same order as TrackMeshData::passes.
    uint32_t vertices[4];
    // Index count less two, because each pass is one triangle strip; the flat triangles that join
    // its parts are counted too.
    uint32_t triangles[4];
};

// The sleeper counts agree with a pitch of 0.6979167, cut down for straights and rounded for
// curves. A 33.5 straight holds 47.9999 pitches and gets 47; a 37.1 curve of 22.5 degrees has an
// arc of 14.57, or 20.87 pitches, and gets 21. Each sleeper takes 20 vertices and 30 strip
// indices, so 24 of them make 480 vertices and 24 * 30 - 2 = 718 triangles.
const SlotCase kSlotCases[] = {
    {0, 16.8f, 0, 24, {8, 480, 16, 8}, {8, 718, 20, 10}},
    {1, 33.5f, 0, 47, {8, 940, 16, 8}, {8, 1408, 20, 10}},
    {2, 67.0f, 0, 95, {8, 1900, 16, 8}, {8, 2848, 20, 10}},
    {3, 3.8f, 0, 5, {8, 100, 16, 8}, {8, 148, 20, 10}},
    {4, 37.1f, 22.5f, 21, {32, 420, 64, 32}, {52, 628, 66, 34}},
    {5, 37.1f, 45.0f, 42, {60, 840, 120, 60}, {94, 1258, 122, 62}},
    {6, 43.8f, 22.5f, 25, {40, 500, 80, 40}, {64, 748, 82, 42}},
    {7, 43.8f, 45.0f, 49, {72, 980, 144, 72}, {112, 1468, 146, 74}},
    {8, 50.5f, 22.5f, 28, {44, 560, 88, 44}, {70, 838, 90, 46}},
    {9, 50.5f, 45.0f, 57, {80, 1140, 160, 80}, {124, 1708, 162, 82}},
    {10, 85.2f, 11.25f, 24, {36, 480, 72, 36}, {58, 718, 74, 38}},
    {11, 43.8f, 11.25f, 12, {24, 240, 48, 24}, {40, 358, 50, 26}},
};

// The caller owns the result. An angle of exactly 0 chooses the straight builder, so a row's angle
// must be a true zero for a straight.
std::unique_ptr<TrackMeshData> Build(const SlotCase &c)
{
    std::unique_ptr<TrackMeshData> data(new TrackMeshData);
    if (c.angle == 0.0f)
        BuildStraightMeshData(c.lengthOrRadius, *data);
    else
        BuildCurveMeshData(c.lengthOrRadius, c.angle, *data);
    return data;
}

TEST(TrackMeshes, EverySlotHasItsVertexTriangleAndSleeperCounts)
{
    for (const SlotCase &c : kSlotCases) {
        SCOPED_TRACE(c.slot);
        std::unique_ptr<TrackMeshData> data = Build(c);
        for (uint32_t p = 0; p < kTrackMeshPasses; p++) {
            EXPECT_EQ(data->passes[p].vertexCount, c.vertices[p]) << "pass " << p;
            EXPECT_EQ(data->passes[p].indexCount - 2, c.triangles[p]) << "pass " << p;
            // An index at or past vertexCount would draw a vertex that was never filled. The
            // assertion stops at the first bad index instead of reporting hundreds.
            for (uint32_t i = 0; i < data->passes[p].indexCount; i++)
                ASSERT_LT(data->passes[p].indices[i], data->passes[p].vertexCount);
        }
        EXPECT_EQ(data->passes[MESH_SLEEPERS].vertexCount, 20 * c.sleepers);
        // The far ballast must match the near ballast in size, for both vertices and indices.
        EXPECT_EQ(data->farBallast.vertexCount, c.vertices[0]);
        EXPECT_EQ(data->farBallast.indexCount, data->passes[0].indexCount);
    }
}

// Plain shapes and points have separate tables, and each lookup answers -1 for a number that
// belongs to the other. Callers must test for -1 before using the result as an index.
TEST(TrackMeshes, SlotsFollowTheirCatalogueNumbers)
{
    EXPECT_EQ(TrackMeshSlotFor(CATNO_STRAIGHT), 0);
    EXPECT_EQ(TrackMeshSlotFor(CATNO_SHORT_STRAIGHT), 3);
    EXPECT_EQ(TrackMeshSlotFor(CATNO_HALF_CURVE), 11);
    EXPECT_EQ(TrackMeshSlotFor(CATNO_LEFT_STANDARD_POINT), -1);
    EXPECT_EQ(PointsTemplateFor(CATNO_LEFT_DIAMOND_CROSSING), 0);
    EXPECT_EQ(PointsTemplateFor(CATNO_RIGHT_LONG_POINT), 8);
    EXPECT_EQ(PointsTemplateFor(CATNO_STRAIGHT), -1);
}

TEST(TrackMeshes, CurveEndsExactlyAtItsAngleAndSleepersStopBeforeIt)
{
    std::unique_ptr<TrackMeshData> data = Build(kSlotCases[6]); // 43.8, 22.5 degrees, 9 segments
    const float R = 43.8f, A = 22.5f * 0.017453292f;
    const TrackStrip &ballast = data->passes[MESH_BALLAST];
    // Ballast has four vertices a row, and nine segments make ten rows, so the last row starts at
    // vertex 36. The offset points to the curve's centre, which puts this vertex on a radius of
    // 43.8 - 2.10175 = 41.69825.
    const TrackVertex &last = ballast.vertices[4 * 9 + 0]; // p0 of the last row, offset +2.10175
    EXPECT_NEAR(last.x, (R - 2.10175f) * std::sin(A), 1e-4f);
    EXPECT_NEAR(last.y, R - (R - 2.10175f) * std::cos(A), 1e-4f);
    EXPECT_FLOAT_EQ(last.u, 9 * 1.125f); // the full step, though the last row is closer
    EXPECT_EQ(data->passes[MESH_SLEEPERS].vertexCount, 25u * 20u);
    // The capacity has room for two sleepers more than are laid, so drawing must go by
    // vertexCount.
    EXPECT_EQ(data->vertexCapacity[MESH_SLEEPERS], 27u * 20u);
    // The straight's sphere: centre at its middle, radius from its length and the ballast width.
    std::unique_ptr<TrackMeshData> straight = Build(kSlotCases[0]);
    EXPECT_FLOAT_EQ(straight->centre.x, 8.4f);
    // 4.4173527 is 2.10175 squared. The root of 282.24 + 4.4173527 is about 16.931, giving a
    // radius of about 8.466.
    EXPECT_NEAR(straight->radius, 0.5f * std::sqrt(16.8f * 16.8f + 4.4173527f), 1e-5f);
    // Sleeper k of a straight is centred half a pitch plus k pitches along.
    const TrackVertex &face = straight->passes[MESH_SLEEPERS].vertices[20 * 3];
    EXPECT_NEAR(face.x, 0.3489583f + 3 * 0.6979167f - 0.1375f, 1e-5f);
}

// Building a template also fills piece 0 of the global gTrackLayout, so the tables are reset on
// both sides of each test.
class PointsTemplates : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }
    void TearDown() override { ResetTrackTables(); }
};

TEST_F(PointsTemplates, LeftStandardPointHasNineAndTenRows)
{
    std::unique_ptr<PointsTemplateData> data(new PointsTemplateData);
    BuildPointsTemplateData(2, 12, *data);
    EXPECT_FLOAT_EQ(gTrackLayout.pieces[0].routes[0].length, 16.75f);
    EXPECT_EQ(data->passes[0].vertexCount, 72u); // 9 rows of 8
    EXPECT_EQ(data->passes[3].vertexCount, 80u); // 10 rows of 8
    // Nine rows have eight gaps between them: 8 * 8 + 10 = 74 triangles for this pass.
    EXPECT_EQ(data->passes[0].indexCount - 2, 8u * 8u + 10u);
    EXPECT_EQ(data->passes[1].indexCount - 2, 4u * 8u + 6u);
    EXPECT_EQ(data->passes[2].indexCount - 2, 2u * 8u + 2u);
    // Route 0 runs straight along +x in the piece's frame, its strip at its own height.
    const TrackStrip &strip = data->passes[2];
    EXPECT_NEAR(strip.vertices[strip.vertexCount - 1].x, 16.75f, 1e-3f);
    EXPECT_NEAR(std::fabs(strip.vertices[0].y), 2.10175f, 1e-4f);
    EXPECT_FLOAT_EQ(strip.vertices[0].z, -0.12f);
    EXPECT_FLOAT_EQ(data->passes[5].vertices[0].z, -0.16f);
}

class FlexSamples : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }
    /** A straight curve whose control points lie spacing apart along +x. */
    static void Straight(FlexCurve &curve, float spacing)
    {
        // Even spacing along one line makes each of the three segments as long as the spacing, so
        // sample counts can be worked out by hand.
        for (uint32_t i = 0; i < kFlexControlPoints; i++)
            curve.controlPoints[i] = Vector4(i * spacing, 0, 0);
        curve.tangents[0] = Vector4(1, 0, 0);
        curve.modified = 1;
        // Must follow the control points, tangent and flag, since the lengths that the samplers
        // use are worked out from them here.
        curve.Rebuild();
    }
};

TEST_F(FlexSamples, FreshCurveOf45Has22RailSamplesAnd69Sleepers)
{
    FlexCurve &curve = gTrackLayout.pieces[0].curve;
    Vector4 start(0, 0, 0), direction(1, 0, 0);
    curve.SetEnds(&start, &direction);
    ASSERT_NEAR(curve.Length(), 45.0f, 1e-3f);
    // The step is 45 / (22 + 1) = 1.957. Each 15-unit segment holds 7 whole steps, and the start
    // adds one: 3 * 7 + 1 = 22.
    EXPECT_EQ(FlexSampleRails(curve), 22u);
    // 15 * 1.5625 = 23.4, cut to 23 sleepers a segment.
    EXPECT_EQ(FlexSampleSleepers(curve), 69u);
}

TEST_F(FlexSamples, LongCurvesStopAtTheTables)
{
    FlexCurve &curve = gTrackLayout.pieces[0].curve;
    Straight(curve, 50.0f); // 150 long: N = 65, step 2.31, 21 samples a segment
    // Uncapped, N would be 75 + 1 = 76. With 65 the step is 2.31, and 3 * 21 + 1 = 64.
    EXPECT_EQ(FlexSampleRails(curve), 64u);
    EXPECT_EQ(FlexSampleSleepers(curve), 3u * 78u);
    Straight(curve, 300.0f); // 468 sleepers a segment
    // 3 * 468 = 1404 would overrun the sleeper table, so sampling stops at its 1024 entries.
    EXPECT_EQ(FlexSampleSleepers(curve), 1024u);
    // A tiny first segment forces one sample; 1 + 1 + 32 + 32 would pass the table's 65.
    curve.controlPoints[1] = Vector4(0.01f, 0, 0);
    curve.controlPoints[2] = Vector4(75.01f, 0, 0);
    curve.controlPoints[3] = Vector4(150.01f, 0, 0);
    curve.Rebuild();
    EXPECT_EQ(FlexSampleRails(curve), 65u);
}

TEST_F(FlexSamples, ShortSegmentHasNoSleepersButEndsInARailSample)
{
    FlexCurve &curve = gTrackLayout.pieces[0].curve;
    curve.controlPoints[0] = Vector4(0, 0, 0);
    curve.controlPoints[1] = Vector4(0.5f, 0, 0);
    curve.controlPoints[2] = Vector4(20.5f, 0, 0);
    curve.controlPoints[3] = Vector4(40.5f, 0, 0);
    curve.tangents[0] = Vector4(1, 0, 0);
    curve.modified = 1;
    curve.Rebuild();
    float first = curve.cumulativeLengths[1];
    // 0.64 is 1 / 1.5625, the length that earns one sleeper; anything shorter is cut to none.
    ASSERT_LT(first, 0.64f);
    // Segment lengths are differences of the running totals, measured on the built curve and not
    // assumed to equal the 20 between control points.
    float s2 = curve.cumulativeLengths[2] - first, s3 = curve.cumulativeLengths[3] - curve.cumulativeLengths[2];
    EXPECT_EQ(FlexSampleSleepers(curve), uint32_t(std::trunc(s2 * 1.5625f) + std::trunc(s3 * 1.5625f)));
    float L = curve.Length(), step = L / (std::trunc(L * 0.5f) + 1);
    // One sample for the start and one forced at the end of the short segment, which holds no
    // whole step; the other two segments add their whole steps.
    uint32_t expected = 1 + 1 + uint32_t(std::trunc(s2 / step)) + uint32_t(std::trunc(s3 / step));
    EXPECT_EQ(FlexSampleRails(curve), expected);
}

class Ribbons : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }
    RibbonVertex vertices[kRibbonVertices];
};

TEST_F(Ribbons, RunFromEndToEndSoThatJoinedPiecesMeet)
{
    LayTrackType(TRACK_STRAIGHT);
    // A copy, so changing its length below leaves the laid piece as it is for the curves that join
    // on later.
    TrackRoute route = gTrackLayout.pieces[0].routes[0];
    ASSERT_FLOAT_EQ(route.length, 16.75f);
    // Each cross edge is a pair of vertices. Steps of 3 reach 15, and a last edge at the true end,
    // 16.75, makes seven edges.
    uint32_t n = BuildRibbonVertices(route, kRibbonGrey, kRibbonHalfWidth, vertices);
    ASSERT_EQ(n, 14u);
    const float expected[7] = {0.0f, 3.0f, 6.0f, 9.0f, 12.0f, 15.0f, 16.75f};
    for (uint32_t k = 0; k < 7; k++) {
        // The straight runs along -x from the origin; the ribbon lies 3 wide at z -1.
        EXPECT_NEAR(-(vertices[2 * k].x + vertices[2 * k + 1].x) * 0.5f, expected[k], 1e-4f);
        EXPECT_NEAR(std::fabs(vertices[2 * k].y - vertices[2 * k + 1].y), 3.0f, 1e-4f);
        EXPECT_FLOAT_EQ(vertices[2 * k].z, -1.0f);
        EXPECT_EQ(vertices[2 * k].colour, kRibbonGrey);
    }
    ASSERT_EQ(BuildRibbonVertices(route, kRibbonGrey, 5.0f, vertices), 14u); // widened for a far view
    EXPECT_NEAR(std::fabs(vertices[0].y - vertices[1].y), 10.0f, 1e-4f);
    route.length = 2.9f; // shorter than a step: its two ends
    // The segment's length is changed along with the route's so that the two agree.
    route.segments[0].length = 2.9f;
    EXPECT_EQ(BuildRibbonVertices(route, kRibbonGrey, kRibbonHalfWidth, vertices), 4u);

    // A curve joined to a curve: the first's last edge is the second's first, with no gap between them.
    LayTrackType(TRACK_CURVE_R1);
    LayTrackType(TRACK_CURVE_R1);
    RibbonVertex next[kRibbonVertices];
    uint32_t m = BuildRibbonVertices(gTrackLayout.pieces[1].routes[0], kRibbonGrey, kRibbonHalfWidth, vertices);
    ASSERT_GE(m, 4u);
    ASSERT_GE(BuildRibbonVertices(gTrackLayout.pieces[2].routes[0], kRibbonGrey, kRibbonHalfWidth, next), 4u);
    for (uint32_t k = 0; k < 2; k++) {
        // The last pair of one ribbon is compared with the first pair of the next, side by side,
        // so swapped sides would fail as well as a gap.
        EXPECT_NEAR(vertices[m - 2 + k].x, next[k].x, 1e-3f) << k;
        EXPECT_NEAR(vertices[m - 2 + k].y, next[k].y, 1e-3f) << k;
    }
}

TEST(RibbonWidth, IsTheTracksOwnUnlessThatWouldShowThinnerThanTheLeastPixels)
{
    // The third row is the turning point, where 3 units of track show exactly the least pixels. In
    // the last, 0.1 pixels a unit needs a half width of 2.5 * 5 = 12.5, since 2 * 12.5 * 0.1 =
    // 2.5.
    const struct {
        float pixelsPerUnit, halfWidth;
    } kCases[] = {{0.0f, kRibbonHalfWidth},  // behind the camera: nothing to widen for
                  {10.0f, kRibbonHalfWidth}, // close: 30 pixels of true width
                  {kRibbonLeastPixels / 3.0f, kRibbonHalfWidth},
                  {0.1f, kRibbonLeastPixels * 5.0f}}; // far: 0.3 pixels of track, drawn 2.5 wide
    for (const auto &c : kCases)
        EXPECT_FLOAT_EQ(RibbonHalfWidth(c.pixelsPerUnit), c.halfWidth) << c.pixelsPerUnit;
}

TEST_F(Ribbons, LongRouteStopsAtTheArray)
{
    LayTrackType(TRACK_STRAIGHT);
    TrackRoute route = gTrackLayout.pieces[0].routes[0];
    route.length = 5000.0f;
    route.segments[0].length = 5000.0f;
    // Cleared first, so that finding the ribbon's colour there afterwards shows that this call
    // filled the last element.
    vertices[kRibbonVertices - 1].colour = 0;
    EXPECT_EQ(BuildRibbonVertices(route, kRibbonLaying, kRibbonHalfWidth, vertices), kRibbonVertices);
    EXPECT_EQ(vertices[kRibbonVertices - 1].colour, kRibbonLaying);
}

} // namespace
