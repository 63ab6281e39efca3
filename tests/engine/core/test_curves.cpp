/** @file test_curves.cpp Catmull-Rom paths and cubic segments. */
#include "engine/core/mk_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Lets unique_ptr give a path back through MKSPathFree, also when an ASSERT leaves the test early.
// unique_ptr does not call it for null, so a failed create needs no special care.
struct PathDeleter {
    void operator()(MKSPath *path) const { MKSPathFree(path); }
};
using PathPtr = std::unique_ptr<MKSPath, PathDeleter>;

// The vector is often a temporary that is gone once this returns, so the path has to hold its own
// copy of the points.
PathPtr MakePath(const std::vector<Vector4> &points, uint32_t flags)
{
    return PathPtr(MKSPathCreate(int(points.size()), flags, points.data()));
}

// Compares x, y and z only. In path points w holds a distance, so tests check it separately; a
// tolerance of 0 asks for equality.
void ExpectNear(const Vector4 &got, const Vector4 &want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

const float kInf = std::numeric_limits<float>::infinity();

// A square with sides of 2: on the closed path corner i lies at distance 2 * i, and the way round
// is 8.
const std::vector<Vector4> kSquare = {Vector4(0, 0, 0), Vector4(2, 0, 0), Vector4(2, 2, 0), Vector4(0, 2, 0)};

} // namespace

TEST(CurvesPath, SetPointsStoresHowManyItCopied)
{
    PathPtr path(MKSPathCreate(4, 0, nullptr));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->count, 4);
    EXPECT_EQ(path->capacity, 4);
    std::vector<Vector4> many(10, Vector4(1, 2, 3, 4));
    // Ten points are offered to a path with room for four: the call succeeds, stores four and
    // replaces the flags.
    EXPECT_EQ(MKSPathSetPoints(path.get(), 10, MKS_PATH_CLOSED, many.data()), 1);
    EXPECT_EQ(path->count, 4);
    EXPECT_EQ(path->flags, MKS_PATH_CLOSED);
    // A negative count is taken as zero and still reported as success, leaving an empty path.
    EXPECT_EQ(MKSPathSetPoints(path.get(), -1, 0, many.data()), 1);
    EXPECT_EQ(path->count, 0);
    // A path without room for any point is not made at all, unlike one that is emptied later.
    EXPECT_FALSE(MKSPathCreate(0, 0, nullptr));
}

// SetPoints writes the running distance into w. An open path is measured from its second to its
// last but one point: 0, then 2, then 2 + 3 = 5. The outer points only shape the curve, so their w
// of 99 and 77 stays.
TEST(CurvesPath, DistancesOfOpenAndClosedPaths)
{
    PathPtr open = MakePath(
        {Vector4(0, 0, 0, 99), Vector4(1, 0, 0), Vector4(3, 0, 0), Vector4(6, 0, 0), Vector4(10, 0, 0, 77)}, 0);
    const Vector4 *p = MKSPathPoints(open.get());
    EXPECT_EQ(p[0].w, 99.0f);
    EXPECT_EQ(p[1].w, 0.0f);
    EXPECT_FLOAT_EQ(p[2].w, 2.0f);
    EXPECT_FLOAT_EQ(p[3].w, 5.0f);
    EXPECT_EQ(p[4].w, 77.0f);
    EXPECT_FLOAT_EQ(open->length, 5.0f);

    PathPtr closed = MakePath(kSquare, MKS_PATH_CLOSED);
    p = MKSPathPoints(closed.get());
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(p[i].w, 2.0f * i);
    // The length includes the side from the last corner back to the first, so it is 8 and not the
    // 6 stored at the last corner.
    EXPECT_FLOAT_EQ(closed->length, 8.0f);
}

// The parameter is a point index, and on an open path it is held between 1 and count - 2, here 1
// to 3. Smaller or larger values give the end of the range.
TEST(CurvesPath, OpenPathRunsFromSecondToLastButOnePoint)
{
    const std::vector<Vector4> points = {Vector4(0, 0, 0), Vector4(1, 5, 0), Vector4(2, -3, 1), Vector4(4, 2, 2),
                                         Vector4(9, 9, 9)};
    PathPtr path = MakePath(points, 0);
    Vector4 position, tangent;
    for (float t : {-5.0f, 0.0f, 0.7f, 1.0f}) {
        EXPECT_EQ(MKSPathCatmullRom(path.get(), t, &position, &tangent), 1);
        ExpectNear(position, points[1]);
        EXPECT_EQ(position.w, 0.0f);
    }
    for (float t : {3.0f, 3.5f, 100.0f}) {
        MKSPathCatmullRom(path.get(), t, &position, nullptr);
        ExpectNear(position, points[3]);
    }
    // Through point 2 at t = 2 with the tangent of the neighbours' chord.
    MKSPathCatmullRom(path.get(), 2, &position, &tangent);
    ExpectNear(position, points[2]);
    // Half the chord between the neighbours: (4, 2, 2) minus (1, 5, 0), halved, is (1.5, -1.5, 1).
    ExpectNear(tangent, points[3].Subtract(points[1]).Scale(0.5f));
    EXPECT_EQ(tangent.w, 0.0f);
}

// With three points the second is also the last but one, so the curve is a single point of length
// zero. Every parameter and distance must give that point, without reading a neighbour outside the
// array or dividing by the zero length.
TEST(CurvesPath, ThreePointOpenPathStaysInsideItsPoints)
{
    const std::vector<Vector4> points = {Vector4(0, 0, 0), Vector4(1, 2, 3), Vector4(5, 5, 5)};
    PathPtr path = MakePath(points, 0);
    Vector4 position, tangent;
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 7.0f}) {
        MKSPathCatmullRom(path.get(), t, &position, &tangent);
        ExpectNear(position, points[1]);
    }
    MKSPathPointAtDistance(path.get(), 3.0f, &position);
    ExpectNear(position, points[1]);
}

// On a closed path both inputs wrap instead of stopping at an end. With four points, parameter -1
// is point 3 and 9 is point 1; infinite values cannot be wrapped and give point 0.
TEST(CurvesPath, ClosedPathWrapsParameterAndDistance)
{
    PathPtr path = MakePath(kSquare, MKS_PATH_CLOSED);
    Vector4 position;
    struct {
        float t;
        int point;
    } params[] = {{0, 0}, {3, 3}, {4, 0}, {-1, 3}, {9, 1}, {kInf, 0}, {-kInf, 0}};
    for (const auto &c : params) {
        MKSPathCatmullRom(path.get(), c.t, &position, nullptr);
        ExpectNear(position, kSquare[c.point]);
    }
    struct {
        float distance;
        int point;
    } distances[] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 0}, {10, 1}, {-2, 3}, {-6, 1}, {-16, 0}};
    // Distances wrap at the length of 8: 10 becomes 2, which is point 1, and -2 becomes 6, which
    // is point 3.
    for (const auto &c : distances) {
        EXPECT_EQ(MKSPathPointAtDistance(path.get(), c.distance, &position), 1);
        ExpectNear(position, kSquare[c.point]);
    }
    MKSPathPointAtDistance(path.get(), std::numeric_limits<float>::quiet_NaN(), &position);
    ExpectNear(position, kSquare[0]);
}

TEST(CurvesPath, OpenPathPointAtDistanceOnEvenlySpacedPoints)
{
    // Catmull-Rom through evenly spaced points on a line is the line itself.
    PathPtr path = MakePath({Vector4(-1, 0, 0), Vector4(0, 0, 0), Vector4(1, 0, 0), Vector4(2, 0, 0), Vector4(3, 0, 0)},
                            0);
    Vector4 position;
    // Distance starts at the second point, x 0, so 1.5 lands at x 1.5.
    MKSPathPointAtDistance(path.get(), 1.5f, &position);
    ExpectNear(position, Vector4(1.5f, 0, 0));
    // Distance wraps on an open path too, although the parameter is clamped there: the length is
    // 2, so -0.5 becomes 1.5.
    MKSPathPointAtDistance(path.get(), -0.5f, &position);
    ExpectNear(position, Vector4(1.5f, 0, 0));
}

// The effect's four vectors are start, start tangent, end and end tangent. The inner Bezier points
// are the start plus a third of its tangent and the end minus a third of its own; the outer ones
// are copied with their w.
TEST(CurvesSegments, BezierFromEffectAndHermiteAgree)
{
    const Vector4 effect[4] = {Vector4(0, 0, 0, 5), Vector4(3, 0, 0, 1), Vector4(10, 0, 4, 7), Vector4(0, 3, 0, 1)};
    Vector4 b[4];
    MKSBezierFromEffect(effect, b);
    EXPECT_EQ(b[0].w, 5.0f);
    EXPECT_EQ(b[3].w, 7.0f);
    EXPECT_EQ(b[1].w, 0.0f);
    // With tolerance 0 the factor must be 0.333333f itself; an exact third would give 1 and fail.
    ExpectNear(b[1], Vector4(3 * 0.333333f, 0, 0), 0);
    ExpectNear(b[2], Vector4(10, -3 * 0.333333f, 4), 0);

    const float hermite[16] = {0, 0, 0, 5, 3, 0, 0, 1, 10, 0, 4, 7, 0, 3, 0, 1};
    Vector4 viaBezier, viaHermite;
    EXPECT_EQ(MKSBezierPoint(&viaBezier, 0, b), &viaBezier);
    ExpectNear(viaBezier, effect[0], 0);
    MKSBezierPoint(&viaBezier, 1, b);
    ExpectNear(viaBezier, effect[2], 0);
    EXPECT_EQ(viaBezier.w, 0.0f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        MKSBezierPoint(&viaBezier, t, b);
        EXPECT_EQ(MKSHermitePoint(&viaHermite, t, hermite), &viaHermite);
        // The Bezier form uses the rounded third and the Hermite form takes the tangents directly,
        // so they agree only within the tolerance.
        ExpectNear(viaHermite, viaBezier);
        EXPECT_EQ(viaHermite.w, 0.0f);
    }
}
