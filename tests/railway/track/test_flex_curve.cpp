/** @file test_flex_curve.cpp Arc length, frames, heights and picking tree of the flexible curve. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "railway/track/track_pick.h"
#include "tests/railway/track/track_fixture.h"

namespace {

/** Lays a curve by hand in record 0: P0 and T0 given, P1..P3 as listed; then rebuilds. */
FlexCurve &MakeCurve(const Vector4 (&points)[4], const Vector4 &t0, float incline = 0.0f)
{
    // Every curve made here lives in record 0, so a second call in a test overwrites the first and
    // both references then name the same curve. The attached flag and the last tangent are not
    // touched, which lets a test set them beforehand.
    TrackPiece &piece = gTrackLayout.pieces[0];
    // Rebuild takes no arguments, so the incline has to be in the record before it runs.
    piece.inclineValue = incline;
    FlexCurve &curve = piece.curve;
    curve.ownerIndex = 0;
    for (int i = 0; i < 4; i++)
        curve.controlPoints[i] = points[i];
    curve.tangents[0] = t0;
    curve.Rebuild();
    return curve;
}

// Rejects NaN as well as infinities; w is not looked at.
bool Finite(const Vector4 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class FlexCurves : public ::testing::Test {
protected:
    void SetUp() override { ResetTrackTables(); }
};

TEST_F(FlexCurves, StraightCurveIsEvenAndKeepsItsDirection)
{
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(45, 0, 0)},
                             Vector4(1, 0, 0));
    EXPECT_NEAR(c.Length(), 45.0f, 1e-3f);
    Vector4 position, frame[3];
    // Half of 45 lies in the middle of the second segment, so this also checks the distance found
    // across a segment joint.
    c.FrameAt(22.5f, position, frame);
    EXPECT_NEAR(position.x, 22.5f, 1e-3f);
    // 4.5 and its multiples are exact in floats, so the loop ends on 45 itself and samples both
    // ends of the curve.
    for (float d = 0.0f; d <= 45.0f; d += 4.5f) {
        c.FrameAt(d, position, frame);
        EXPECT_NEAR(frame[0].x, 1.0f, 1e-6f);
    }
}

TEST_F(FlexCurves, ParameterClampsToTheEnds)
{
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(15, 5, 0), Vector4(30, 0, 0), Vector4(40, -10, 0)},
                             Vector4(1, 0, 0));
    // The parameter counts one unit per segment, so it runs from 0 to 3. Distances outside the
    // curve must give the end values exactly, while the length itself may come out of the solver
    // and gets a small tolerance.
    EXPECT_EQ(c.ParameterAt(0.0f), 0.0f);
    EXPECT_EQ(c.ParameterAt(-5.0f), 0.0f);
    EXPECT_EQ(c.ParameterAt(c.Length() + 1.0f), 3.0f);
    EXPECT_NEAR(c.ParameterAt(c.Length()), 3.0f, 1e-4f);
    Vector4 position, frame[3];
    // Ten units past the end still gives the last control point, not a point extrapolated along
    // the tangent.
    c.FrameAt(c.Length() + 10.0f, position, frame);
    EXPECT_NEAR(position.x, 40.0f, 1e-4f);
    EXPECT_NEAR(position.y, -10.0f, 1e-4f);
}

// Newton's steps on a segment whose length cubic is not monotonic (a short, sharply bent segment,
// or numbers too large for floats) can leave the segment; the parameter must stay inside it.
TEST_F(FlexCurves, ParameterStaysInsideItsSegmentWhenNewtonOvershoots)
{
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(15, 5, 0), Vector4(30, 0, 0), Vector4(40, -10, 0)},
                             Vector4(1, 0, 0));
    const struct {
        // The a and b of the first segment's length cubic, and the distance to ask for as a
        // fraction of that segment's length: 0.1 means a tenth of the way along it.
        float a, b, at;
    } cases[] = {{0, -1, 0.1f}, {-1, 1, 0.1f}, {1, 100, 0.9f}, {1, 1e30f, 0.5f}};
    for (const auto &k : cases) {
        // Written straight into the built curve with no Rebuild afterwards, since a rebuild would
        // work the values out afresh.
        c.lengthControls[0].a = k.a;
        c.lengthControls[0].b = k.b;
        float s = c.ParameterAt(k.at * c.cumulativeLengths[1]);
        // The distance asked for is below cumulativeLengths[1], so the answer belongs to the first
        // segment, parameters 0 to 1. A NaN fails both comparisons and is caught too.
        EXPECT_TRUE(s >= 0.0f && s <= 1.0f) << k.a << ", " << k.b << " gave " << s;
    }
}

/** @return the arc length of the curve's position from parameter 0 to s, by a fine chord sum. */
double NumericArcLength(const FlexCurve &c, float s)
{
    // Summed in double because 20000 tiny chords added in float would pile up rounding error of
    // their own.
    double total = 0.0;
    Vector4 previous = c.controlPoints[0], point, tangent;
    const int steps = 20000;
    for (int i = 1; i <= steps; i++) {
        float at = s * static_cast<float>(i) / steps;
        // Segments are numbered from 1: parameter 1.4 is segment 2 at 0.4. Parameter 3 would give
        // segment 4, so it is held to segment 3, at its local end 1.
        int segment = at >= 3.0f ? 3 : static_cast<int>(at) + 1;
        c.PointAndTangent(at - static_cast<float>(segment - 1), segment, point, tangent);
        total += point.Subtract(previous).Length();
        previous = point;
    }
    return total;
}

TEST_F(FlexCurves, ArcLengthMatchesAFineIntegration)
{
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(20, 10, 0), Vector4(25, 35, 0), Vector4(0, 45, 0)},
                             Vector4(1, 0, 0));
    double length = NumericArcLength(c, 3.0f);
    EXPECT_NEAR(c.Length(), length, 1e-3 * length);
    // Goes there and back: ParameterAt turns a distance into a parameter, and the chord sum up to
    // that parameter must return the distance. The tolerance is a share of the whole length, so it
    // is the same for short and long distances.
    for (float fraction : {0.1f, 0.37f, 0.5f, 0.82f}) {
        float d = fraction * c.Length();
        EXPECT_NEAR(NumericArcLength(c, c.ParameterAt(d)), d, 2e-3 * length) << fraction;
    }
}

TEST_F(FlexCurves, FramesStayOrthonormal)
{
    FlexCurve &c = MakeCurve({Vector4(0, 0, -2), Vector4(20, 10, 0), Vector4(25, 35, 0), Vector4(0, 45, 0)},
                             Vector4(0.998f, 0, -0.0623f), -0.0623f);
    // Steps of a 29th of the length do not line up with the three segments, so the samples fall at
    // varied places inside them.
    for (float d = 0.0f; d <= c.Length(); d += c.Length() / 29.0f) {
        Vector4 position, f[3];
        c.FrameAt(d, position, f);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(f[i].Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(MKDot3(f[0], f[1]), 0.0f, 1e-5f);
        EXPECT_NEAR(MKDot3(f[0], f[2]), 0.0f, 1e-5f);
        EXPECT_NEAR(MKDot3(f[1], f[2]), 0.0f, 1e-5f);
        // With three perpendicular unit vectors this product is 1 or -1; only the sign tells a
        // proper frame from a mirrored one, which the checks above would let through.
        EXPECT_NEAR(MKDot3(f[0].Cross(f[1]), f[2]), 1.0f, 1e-5f); // up = forward x side
    }
}

TEST_F(FlexCurves, HeightsFollowTheInclineUpToTheLimit)
{
    // Rising from the table: z = g times the length value, until it would pass -8.
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(50, 0, 0), Vector4(100, 0, 0), Vector4(150, 0, 0)},
                             Vector4(1, 0, 0), -0.0623f);
    // Up is negative z, so a negative incline rises. The points lie about 50 apart: the second
    // reaches about -3.1 and the third about -6.2, but the last would reach about -9.3 and is held
    // at -8.
    EXPECT_NEAR(c.controlPoints[1].z, -0.0623f * c.cumulativeLengths[1], 1e-4f);
    EXPECT_NEAR(c.controlPoints[2].z, -0.0623f * c.cumulativeLengths[2], 1e-4f);
    EXPECT_NEAR(c.tangents[1].z, -0.0623f, 1e-6f);
    EXPECT_EQ(c.controlPoints[3].z, -8.0f);
    // An end held at the limit must run level, or the track would go on climbing past it.
    EXPECT_EQ(c.tangents[3].z, 0.0f);

    // Falling from the table top: everything stays on the table, unsloped.
    FlexCurve &f = MakeCurve({Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(45, 0, 0)},
                             Vector4(1, 0, 0), 0.0623f);
    // A positive incline would put the second point about 0.93 below the table, so heights are
    // held at 0 and the slope is dropped with them.
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(f.controlPoints[i].z, 0.0f);
        EXPECT_EQ(f.tangents[i].z, 0.0f);
    }
}

TEST_F(FlexCurves, OnlyAnAttachedCurveKeepsItsEndTangent)
{
    Vector4 points[4] = {Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(40, 10, 0)};
    // Set before MakeCurve because that rebuilds at once, and the rebuild decides from this flag
    // whether to keep the last tangent.
    gTrackLayout.pieces[0].curve.attached = 1;
    gTrackLayout.pieces[0].curve.tangents[3] = Vector4(0, 1, 0);
    FlexCurve &c = MakeCurve(points, Vector4(1, 0, 0));
    EXPECT_EQ(c.tangents[3].y, 1.0f);
    c.attached = 0;
    c.Rebuild();
    // The kept tangent had x = 0. Once detached, the direction is worked out from the points,
    // whose last step (10, 10) leads towards positive x.
    EXPECT_GT(c.tangents[3].x, 0.0f);
    EXPECT_NEAR(c.tangents[3].Length(), 1.0f, 1e-5f);
}

/** @return every number of a curve's points, directions, handles and lengths. */
std::vector<float> CurveNumbers(const FlexCurve &c)
{
    // Compared as a whole with ==, so one differing number fails the test; a NaN does too, as it
    // is unequal to itself.
    std::vector<float> n;
    auto add = [&](const Vector4 &v) { n.insert(n.end(), {v.x, v.y, v.z, v.w}); };
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        add(c.controlPoints[i]);
        add(c.tangents[i]);
        add(c.offsets[i]);
        add(c.turns[i]);
        n.push_back(c.cumulativeLengths[i]);
    }
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        add(c.positionHandles[j].first);
        add(c.positionHandles[j].second);
        add(c.tangentControls[j].first);
        add(c.tangentControls[j].second);
        n.insert(n.end(), {c.lengthControls[j].a, c.lengthControls[j].b});
    }
    return n;
}

// What a rebuild reads it must not change: a curve rebuilt again (as loading a saved layout
// does) comes out the same to the bit, on an incline too, where the far end keeps its snap.
TEST_F(FlexCurves, RebuildingAgainChangesNothing)
{
    Vector4 points[4] = {Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(32, 40, 0)};
    for (uint32_t attached : {0u, 1u}) {
        SCOPED_TRACE(attached);
        gTrackLayout.pieces[0].curve.attached = attached;
        gTrackLayout.pieces[0].curve.tangents[3] = Vector4(0.29080963f, 0.95678091f, 0);
        FlexCurve &c = MakeCurve(points, Vector4(1, 0, 0), -0.0623f);
        if (attached) {
            EXPECT_EQ(c.tangents[3].x, 0.29080963f) << "the snapped direction stays";
        }
        // The first build has already written heights back into the control points, so the second
        // one reads its own results. Any drift from that would show here.
        std::vector<float> first = CurveNumbers(c);
        c.Rebuild();
        EXPECT_EQ(CurveNumbers(c), first);
    }
    // MakeCurve leaves this flag as it finds it, so a left-over 1 could make a later curve in this
    // record keep an old end tangent.
    gTrackLayout.pieces[0].curve.attached = 0;
}

TEST_F(FlexCurves, PickingTreeEnclosesTheCurve)
{
    FlexCurve &s = MakeCurve({Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(45, 0, 0)},
                             Vector4(1, 0, 0));
    const FlexTreeNode &leaf = s.SegmentTable()->nodes[kFlexTreeFirstLeaf];
    // The axes are half extents. The leaf covers an eighth of the curve, 45 / 8 = 5.625 long, so
    // its half length is 2.8125.
    EXPECT_NEAR(leaf.axisA[0], 45.0f / 16.0f, 1e-3f);
    // An axis may point either way along its line, so only its size is compared.
    EXPECT_NEAR(std::fabs(leaf.axisB[1]), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(leaf.axisC[2]), 0.05f, 1e-6f);
    // The root is node 0 and is nobody's child, so 0 can stand for "no child".
    EXPECT_EQ(leaf.firstChild, 0u);

    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(20, 10, 0), Vector4(25, 35, 0), Vector4(0, 45, 0)},
                             Vector4(1, 0, 0));
    const FlexTree &tree = *c.SegmentTable();
    EXPECT_EQ(tree.nodes[0].firstChild, 1u);
    EXPECT_EQ(tree.nodes[0].secondChild, 2u);
    for (uint32_t n = kFlexTreeFirstLeaf; n < kFlexTreeNodes; n++) {
        const FlexTreeNode &l = tree.nodes[n];
        for (int axis = 0; axis < 3; axis++) {
            // A leaf box is turned to follow the curve, so its reach along a world axis is the sum
            // of what its three half axes contribute. With axisA (2, 2, 0) and axisB (-0.7, 0.7,
            // 0) it reaches 2.7 along x.
            float extent = std::fabs(l.axisA[axis]) + std::fabs(l.axisB[axis]) + std::fabs(l.axisC[axis]);
            // The root box lies along the world axes, so each half size is read from a single
            // component.
            float rootHalf = axis == 0   ? tree.nodes[0].axisA[0]
                             : axis == 1 ? tree.nodes[0].axisB[1]
                                         : tree.nodes[0].axisC[2];
            EXPECT_LE(l.centre[axis] + extent, tree.nodes[0].centre[axis] + rootHalf + 1e-4f);
            EXPECT_GE(l.centre[axis] - extent, tree.nodes[0].centre[axis] - rootHalf - 1e-4f);
        }
    }
}

TEST_F(FlexCurves, DegenerateCurvesStayFinite)
{
    // All four points in one place, then a middle segment without length, then first and last
    // segments without length. Each is tried with a level, a vertical and a zero start tangent, as
    // those leave nothing to normalize or cross with.
    const Vector4 cases[][4] = {
        {Vector4(5, 5, 0), Vector4(5, 5, 0), Vector4(5, 5, 0), Vector4(5, 5, 0)},
        {Vector4(0, 0, 0), Vector4(10, 0, 0), Vector4(10, 0, 0), Vector4(20, 0, 0)},
        {Vector4(0, 0, 0), Vector4(0, 0, 0), Vector4(10, 0, 0), Vector4(10, 0, 0)},
    };
    const Vector4 starts[] = {Vector4(1, 0, 0), Vector4(0, 0, 1), Vector4(0, 0, 0)};
    for (const auto &points : cases) {
        for (const Vector4 &t0 : starts) {
            FlexCurve &c = MakeCurve(points, t0, -0.0623f);
            // Stops the test here, as the length is used below to choose the distances.
            ASSERT_TRUE(std::isfinite(c.Length()));
            for (int i = 0; i < 4; i++)
                EXPECT_TRUE(Finite(c.tangents[i]) && Finite(c.controlPoints[i]));
            for (float d : {0.0f, 0.5f * c.Length(), c.Length()}) {
                Vector4 position, f[3];
                c.FrameAt(d, position, f);
                EXPECT_TRUE(Finite(position) && Finite(f[0]) && Finite(f[1]) && Finite(f[2]));
            }
            for (const FlexTreeNode &node : c.SegmentTable()->nodes)
                EXPECT_TRUE(std::isfinite(node.radius));
        }
    }
}

// Rejoining the layout builds a flexible curve again only when something it reads has changed,
// or when the picking tree in its slot was since built by another curve (a record put back by undo).
TEST_F(FlexCurves, RejoiningRebuildsOnlyCurvesThatChanged)
{
    static TrackPiece saved;
    TrackPiece &piece = gTrackLayout.pieces[0];
    // MakeCurve sets neither the flexible mark nor the piece count, and ComputePieceBounds needs
    // both to treat record 0 as a laid curve.
    piece.flexible = 1;
    gTrackLayout.pieceCount = 1;
    FlexCurve &c = MakeCurve({Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(45, 0, 0)},
                             Vector4(1, 0, 0));
    ComputePieceBounds();
    EXPECT_NEAR(c.Length(), 45.0f, 1e-3f);

    // Changed without calling Rebuild, so a length of 60 can only come from ComputePieceBounds
    // noticing the moved point.
    c.controlPoints[3] = Vector4(60, 0, 0);
    ComputePieceBounds();
    EXPECT_NEAR(c.Length(), 60.0f, 1e-3f) << "a moved control point is built again";

    piece.inclineValue = -0.0623f;
    ComputePieceBounds();
    EXPECT_LT(c.controlPoints[3].z, -1.0f) << "a new incline is built again";

    // The copy holds the curve but not its picking tree, which stays in gFlexTrees; hence the
    // root's centre is noted separately.
    saved.Assign(piece);
    const float savedRootX = gFlexTrees[0].nodes[0].centre[0];
    // Runs along negative y, so the root's centre in the shared slot moves away from the saved x.
    // The incline goes back to 0 as well.
    MakeCurve({Vector4(0, 0, 0), Vector4(0, -15, 0), Vector4(0, -30, 0), Vector4(0, -45, 0)}, Vector4(0, -1, 0));
    ComputePieceBounds();
    // Without a real difference here the last check would pass even if nothing were rebuilt.
    ASSERT_NE(gFlexTrees[0].nodes[0].centre[0], savedRootX);
    // The restored record agrees with the inputs it was last built from, so comparing those alone
    // would find nothing to do. Only the tree in the slot is out of step.
    piece.Assign(saved);
    ComputePieceBounds();
    EXPECT_FLOAT_EQ(gFlexTrees[0].nodes[0].centre[0], savedRootX) << "a restored curve rebuilds its tree";
}

// Kept outside the test because the hook is a lambda without captures and cannot reach a local
// counter.
int gReleased = 0;

TEST_F(FlexCurves, AssignKeepsTheCurveButNeverSharesDeviceBuffers)
{
    GetTrackServices().releaseFlexBuffers = [](FlexCurve &) { gReleased++; };
    gReleased = 0;
    FlexCurve &source = MakeCurve({Vector4(0, 0, 0), Vector4(15, 0, 0), Vector4(30, 0, 0), Vector4(45, 0, 0)},
                                  Vector4(1, 0, 0));
    // Source and copy get different handles, and some flags are cleared, so the checks can tell a
    // value carried over from one left in place or reset.
    source.renderBuffers[0] = 7;
    source.rebuildFlags[0] = 0;
    source.attached = 1;
    source.attachIndex = 3;
    source.selectedPoint = 2;
    source.modified = 1;
    FlexCurve &copy = gTrackLayout.pieces[1].curve;
    copy.renderBuffers[3] = 9;
    copy.rebuildFlags[2] = 0;
    gTrackLayout.pieces[1].Assign(gTrackLayout.pieces[0]);
    // One release for one Assign: the buffers the destination held are given up before its record
    // is overwritten.
    EXPECT_EQ(gReleased, 1);
    // Neither the old 9 nor the source's 7 may remain. Two records holding one handle would both
    // release it.
    for (uint32_t i = 0; i < kFlexRenderBuffers; i++)
        EXPECT_EQ(copy.renderBuffers[i], 0u);
    // With no buffers left, every pass has to be marked for building again, whatever the flags
    // were on either side.
    for (uint32_t i = 0; i < kFlexRebuildPasses; i++)
        EXPECT_EQ(copy.rebuildFlags[i], 1u);
    EXPECT_EQ(source.renderBuffers[0], 7u);

    // The curve itself, its attachment, its pick and the record of its last build come along.
    EXPECT_EQ(copy.Length(), source.Length());
    EXPECT_EQ(copy.controlPoints[2].x, 30.0f);
    EXPECT_EQ(copy.tangents[1].x, 1.0f);
    // Checked to be non-zero first, so that the equality below cannot pass merely because both
    // sides are empty. The same is done for the length controls and the build stamp.
    EXPECT_NE(source.positionHandles[1].second.x, 0.0f);
    EXPECT_EQ(copy.positionHandles[1].second.x, source.positionHandles[1].second.x);
    EXPECT_NE(source.lengthControls[2].b, 0.0f);
    EXPECT_EQ(copy.lengthControls[2].b, source.lengthControls[2].b);
    EXPECT_EQ(copy.attached, 1u);
    EXPECT_EQ(copy.attachIndex, 3u);
    EXPECT_EQ(copy.selectedPoint, 2);
    EXPECT_EQ(copy.modified, 1u);
    EXPECT_NE(source.buildStamp, 0u);
    EXPECT_EQ(copy.buildStamp, source.buildStamp);
    EXPECT_EQ(copy.builtFrom.controlPoints[3].x, 45.0f);
}

TEST_F(FlexCurves, FlexibleRoutesFollowTheCurveBothWays)
{
    TrackPiece &piece = gTrackLayout.pieces[0];
    MakeCurve({Vector4(0, 0, 0), Vector4(20, 10, 0), Vector4(25, 35, 0), Vector4(0, 45, 0)}, Vector4(1, 0, 0));
    piece.routeCount = 2;
    piece.endCount = 2;
    // Both routes use the one curve and its full length; the second swaps the ends and walks it
    // backward.
    piece.routes[0] = {piece.curve.Length(), 0, 0, 1, ROUTE_FLEX_FORWARD, 0, 0, {}};
    piece.routes[1] = {piece.curve.Length(), 0, 1, 0, ROUTE_FLEX_BACKWARD, 0, 0, {}};
    ComputeRouteLengths(piece);
    EXPECT_EQ(piece.routes[0].length, piece.curve.Length());
    gTrackLayout.pieceCount = 1;
    TrackPosition p{};
    ASSERT_EQ(TrackPositionAt(p, 0, 0, 0.3f), 1u);
    // Reversing works in place, so a copy keeps the original for comparison.
    TrackPosition back = p;
    ReverseTrackPosition(back);
    EXPECT_NEAR(back.position.x, p.position.x, 1e-3f);
    EXPECT_NEAR(back.position.y, p.position.y, 1e-3f);
    // Turning round flips forward and keeps up, so the side direction must flip too for the frame
    // to stay unmirrored.
    EXPECT_NEAR(MKDot3(back.frame[0], p.frame[0]), -1.0f, 1e-5f);
    EXPECT_NEAR(MKDot3(back.frame[2], p.frame[2]), 1.0f, 1e-5f);
}

} // namespace
