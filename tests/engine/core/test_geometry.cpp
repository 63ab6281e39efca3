/** @file test_geometry.cpp Plane sets, spheres and boxes. */
#include "engine/core/mk_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const float kRoot = std::sqrt(0.5f);

MKSPlane Plane(float a, float b, float c, float d)
{
    MKSPlane p;
    p.point = Vector4(0, 0, 0, 0);
    p.a = a;
    p.b = b;
    p.c = c;
    p.d = d;
    return p;
}

/** The cube -1..1 as six inward-facing planes. */
MKSPlaneSet UnitCube()
{
    MKSPlaneSet set = {};
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; i++)
        set.planes[i] = Plane(normals[i][0], normals[i][1], normals[i][2], -1);
    set.count = 6;
    return set;
}

MKSOrientedBox Box(Vector4 centre, Vector4 a0, Vector4 a1, Vector4 a2)
{
    MKSOrientedBox box;
    box.centre = centre;
    box.axis[0] = a0;
    box.axis[1] = a1;
    box.axis[2] = a2;
    return box;
}

MKSOrientedBox Cube(Vector4 centre, float half)
{
    return Box(centre, Vector4(half, 0, 0), Vector4(0, half, 0), Vector4(0, 0, half));
}

} // namespace

TEST(GeometryPlanes, PointsSpheresAndBoxesAgainstACube)
{
    MKSPlaneSet cube = UnitCube();
    Vector4 inside(0.5f, 0, 0), onFace(1, 0, 0), outside(1.01f, 0, 0);
    EXPECT_EQ(MKSPointInPlanes(&inside, &cube), 1);
    EXPECT_EQ(MKSPointInPlanes(&onFace, &cube), 1);
    EXPECT_EQ(MKSPointInPlanes(&outside, &cube), 0);

    struct {
        Vector4 sphere;
        int in, inside, touches;
    } spheres[] = {
        {Vector4(0, 0, 0, 0.5f), 1, 1, 1},     // well inside
        {Vector4(0.5f, 0, 0, 0.5f), 1, 1, 1},  // touching a face from inside
        {Vector4(0.9f, 0, 0, 0.5f), 0, 0, 1},  // crossing
        {Vector4(1.5f, 0, 0, 0.5f), 0, 0, 1},  // touching a face from outside
        {Vector4(1.6f, 0, 0, 0.5f), -1, 0, 0}, // wholly outside
    };
    for (const auto &c : spheres) {
        EXPECT_EQ(MKSSphereInPlanes(&c.sphere, c.sphere.w, &cube), c.in) << c.sphere.x;
        EXPECT_EQ(MKSSphereInsidePlanes(&c.sphere, &cube), c.inside) << c.sphere.x;
        EXPECT_EQ(MKSSphereTouchesPlanes(&c.sphere, &cube), c.touches) << c.sphere.x;
    }

    // A box turned 45 degrees: its centre and faces are inside, but a corner pokes out.
    MKSOrientedBox turned = Box(Vector4(0, 0, 0), Vector4(0.4f, 0.4f, 0), Vector4(-0.4f, 0.4f, 0), Vector4(0, 0, 0.5f));
    EXPECT_EQ(MKSBoxInPlanes(&turned, &cube), 1);
    turned.centre = Vector4(0.25f, 0, 0);
    EXPECT_EQ(MKSBoxInPlanes(&turned, &cube), 0);
}

TEST(GeometryPlanes, WhollyOutsideWinsOverAnEarlierCrossingPlane)
{
    MKSPlaneSet set = {};
    set.planes[0] = Plane(1, 0, 0, 0);  // the sphere crosses x = 0
    set.planes[1] = Plane(0, 1, 0, 10); // and lies wholly below y = 10
    set.count = 2;
    Vector4 centre(0, 0, 0);
    EXPECT_EQ(MKSSphereInPlanes(&centre, 1, &set), -1);
}

TEST(GeometryPlanes, EmptySetContainsEverything)
{
    for (int count : {0, -3}) {
        MKSPlaneSet set = UnitCube();
        set.count = count;
        Vector4 far(1e6f, -1e6f, 3, 50);
        MKSOrientedBox box = Cube(far, 100);
        EXPECT_EQ(MKSPointInPlanes(&far, &set), 1);
        EXPECT_EQ(MKSSphereInPlanes(&far, far.w, &set), 1);
        EXPECT_EQ(MKSSphereInsidePlanes(&far, &set), 1);
        EXPECT_EQ(MKSSphereTouchesPlanes(&far, &set), 1);
        EXPECT_EQ(MKSBoxInPlanes(&box, &set), 1);
    }
}

TEST(GeometryPlanes, CountAboveCapacityReadsOnlyTheSet)
{
    auto set = std::make_unique<MKSPlaneSet>(UnitCube());
    for (int i = 6; i < MKS_MAX_SET_PLANES; i++)
        set->planes[i] = set->planes[0];
    set->count = 1000;
    Vector4 inside(0, 0, 0, 0.5f);
    EXPECT_EQ(MKSSphereInPlanes(&inside, inside.w, set.get()), 1);
    EXPECT_EQ(MKSPointInPlanes(&inside, set.get()), 1);
}

TEST(GeometryBoxes, PointAndSphereTestsOnBoundaries)
{
    Vector4 sphere(1, 1, 1, 2);
    Vector4 onSphere(3, 1, 1), inSphere(2.9f, 1, 1);
    EXPECT_EQ(MKSPointInSphere(&onSphere, &sphere), 0);
    EXPECT_EQ(MKSPointInSphere(&inSphere, &sphere), 1);

    MKSAxisBox axisBox = {Vector4(1, 2, 3), {1, 2, 3}};
    Vector4 onFace(2, 2, 3), beyond(1, 4.01f, 3);
    EXPECT_EQ(MKSPointOutsideAxisBox(&onFace, &axisBox), 0);
    EXPECT_EQ(MKSPointInAxisBox(&onFace, &axisBox), 1);
    EXPECT_EQ(MKSPointOutsideAxisBox(&beyond, &axisBox), 1);

    // A box turned 45 degrees about z, half size 1: (1.4, 0, 0) is inside, (1.42, 0, 0) is past the edge.
    MKSOrientedBox turned = Box(Vector4(0, 0, 0), Vector4(kRoot, kRoot, 0), Vector4(-kRoot, kRoot, 0),
                                Vector4(0, 0, 1));
    Vector4 nearEdge(1.4f, 0, 0), pastEdge(1.42f, 0, 0);
    EXPECT_EQ(MKSPointInOrientedBox(&nearEdge, &turned), 1);
    EXPECT_EQ(MKSPointOutsideOrientedBox(&pastEdge, &turned), 1);
    Vector4 axis(2, 0, 0), offset(2, 100, 0), offsetOut(2.01f, 0, 0);
    EXPECT_EQ(MKSOutsideAxisSlab(&axis, &offset), 0);
    EXPECT_EQ(MKSOutsideAxisSlab(&axis, &offsetOut), 1);
}

TEST(GeometryBoxes, BoxInBoxAndSpheresInBoxes)
{
    MKSOrientedBox outer = Cube(Vector4(0, 0, 0), 2);
    MKSOrientedBox small = Cube(Vector4(0.5f, 0.5f, 0.5f), 1);
    MKSOrientedBox poking = Cube(Vector4(1.5f, 0, 0), 1);
    EXPECT_EQ(MKSOrientedBoxInOrientedBox(&small, &outer), 1);
    EXPECT_EQ(MKSOrientedBoxInOrientedBox(&poking, &outer), 0);

    Vector4 sphereInside(0.5f, 0, 0, 1.4f), sphereCrossing(1, 0, 0, 1.5f), sphereNear(3.4f, 0, 0, 1.5f),
        sphereFar(3.6f, 0, 0, 1.5f);
    EXPECT_EQ(MKSSphereInOrientedBox(&sphereInside, &outer), 1);
    EXPECT_EQ(MKSSphereInOrientedBox(&sphereCrossing, &outer), 0);
    EXPECT_EQ(MKSSphereTouchesOrientedBox(&sphereNear, &outer), 1);
    EXPECT_EQ(MKSSphereTouchesOrientedBox(&sphereFar, &outer), 0);
}

TEST(GeometryBoxes, SphereAsWideAsAThinBoxIsNotInsideIt)
{
    // Shrinking the 0.5-thick axis by a radius of 3 would turn it over; the sphere is far larger than the box.
    MKSOrientedBox slab = Box(Vector4(0, 0, 0), Vector4(10, 0, 0), Vector4(0, 10, 0), Vector4(0, 0, 0.5f));
    for (float radius : {0.5f, 3.0f, 20.0f}) {
        Vector4 sphere(0, 0, 0, radius);
        EXPECT_EQ(MKSSphereInOrientedBox(&sphere, &slab), 0) << radius;
    }
    Vector4 fits(0, 0, 0, 0.49f);
    EXPECT_EQ(MKSSphereInOrientedBox(&fits, &slab), 1);
}

TEST(GeometryBoxes, OverlapSeparatedOnlyByAnEdgeAxis)
{
    // A is a cube turned 45 degrees about z (a vertical edge at x = +1.414); B is a cube turned 45 degrees
    // about y (an edge along y at x = centre - 1.414). Between centre distances 2.83 and 3.83 no face
    // direction separates them, only the cross product of those two edges (the x axis).
    MKSOrientedBox a = Box(Vector4(0, 0, 0), Vector4(kRoot, kRoot, 0), Vector4(-kRoot, kRoot, 0), Vector4(0, 0, 1));
    struct {
        float distance;
        int overlap;
    } cases[] = {{2.7f, 1}, {3.0f, 0}, {3.5f, 0}, {4.0f, 0}, {-2.7f, 1}, {-3.2f, 0}};
    for (const auto &c : cases) {
        MKSOrientedBox b = Box(Vector4(c.distance, 0, 0), Vector4(kRoot, 0, kRoot), Vector4(0, 1, 0),
                               Vector4(-kRoot, 0, kRoot));
        EXPECT_EQ(MKSOrientedBoxesOverlap(&a, &b), c.overlap) << c.distance;
        EXPECT_EQ(MKSOrientedBoxesOverlap(&b, &a), c.overlap) << c.distance;
    }
}

TEST(GeometryBoxes, TouchingBoxesOverlapAndParallelEdgesAreSkipped)
{
    MKSOrientedBox a = Cube(Vector4(0, 0, 0), 1);
    MKSOrientedBox touching = Cube(Vector4(2, 0, 0), 1);
    MKSOrientedBox apart = Cube(Vector4(2.001f, 0, 0), 1);
    MKSOrientedBox offsetCorner = Cube(Vector4(2, 2, 2), 1);
    EXPECT_EQ(MKSOrientedBoxesOverlap(&a, &touching), 1);
    EXPECT_EQ(MKSOrientedBoxesOverlap(&a, &offsetCorner), 1);
    EXPECT_EQ(MKSOrientedBoxesOverlap(&a, &apart), 0);
}
