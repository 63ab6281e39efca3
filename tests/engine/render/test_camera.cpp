/** @file test_camera.cpp The camera and its frustum against the utility library's look-at and projection, and the
 *  frustum's edge cases. */

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mk_camera.h"
#include "platform/d3dx/d3dx_maths.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mkCameraSettings = {1.3333334f, 1.0f, 50000.0f, 1.0f, 0.7853982f, 1};
        g_mkCamera.depthMin = 0.0f;
    }
    void Place(Vector4 eye, Vector4 target, Vector4 up = Vector4(0, 0, -1)) { MKSetCamera(&eye, &target, &up); }
    static void ExpectNear(const MKMatrix &a, const D3dxMatrix &b, float tolerance)
    {
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "entry " << i;
    }
};

TEST_F(CameraTest, ViewAndProjectionMatchTheLibraryAndTheFrustumMatchesClipSpace)
{
    struct Case {
        Vector4 eye, target, up;
    } cases[] = {
        {Vector4(10, 20, -5), Vector4(0, 0, 0), Vector4(0, 0, -1)},
        {Vector4(-300, 40, -80), Vector4(200, -10, 3), Vector4(0, 0, -1)},
        {Vector4(1, 2, 3), Vector4(1, 2, 50), Vector4(0, 1, 0)},
    };
    g_mkCameraSettings.farDistance = 1000.0f;
    for (const Case &c : cases) {
        Place(c.eye, c.target, c.up);
        D3dxMatrix view, projection, chain;
        D3dxVector3 e = {c.eye.x, c.eye.y, c.eye.z}, t = {c.target.x, c.target.y, c.target.z},
                    u = {c.up.x, c.up.y, c.up.z};
        D3dxMatrixLookAtLH(&view, &e, &t, &u);
        D3dxMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.3333334f, 1.0f, 1000.0f);
        ExpectNear(g_mkCamera.view, view, 1e-4f);
        ExpectNear(g_mkCamera.projection, projection, 1e-4f);
        D3dxMatrixMultiply(&chain, &view, &projection);
        // Points on a grid around the camera: a zero-radius sphere is visible exactly when the
        // point is inside clip space, the far plane aside; the box test includes the far plane.
        int inside = 0, outside = 0;
        for (int i = -6; i <= 6; i++)
            for (int j = -6; j <= 6; j++)
                for (int k = -6; k <= 6; k++) {
                    Vector4 p(c.eye.x + i * 97.0f, c.eye.y + j * 101.0f, c.eye.z + k * 89.0f);
                    const float *m = chain.m;
                    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
                    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
                    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
                    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
                    float margin = 1e-3f * std::fabs(w) + 1e-3f;
                    bool sides = std::fabs(x) <= w && std::fabs(y) <= w && z >= 0;
                    bool near_edge = std::fabs(std::fabs(x) - w) < margin || std::fabs(std::fabs(y) - w) < margin ||
                                     std::fabs(z) < margin || std::fabs(z - w) < margin;
                    if (near_edge)
                        continue;
                    EXPECT_EQ(MKSphereInFrustum(&p, 0.0f), sides ? 1 : 0);
                    const Vector4 box[2] = {p, p};
                    EXPECT_EQ(MKBoxInFrustum(box), sides && z <= w ? 1 : 0);
                    (sides ? inside : outside)++;
                }
        EXPECT_GT(inside, 10);
        EXPECT_GT(outside, 10);
    }
}

TEST_F(CameraTest, PlanesRunNearLeftFarRightTopBottomWithNormalsInside)
{
    Place(Vector4(0, 0, 0), Vector4(0, 10, 0));
    // Forward +y, up -z, right = up x forward = +x.
    const Vector4 expectedAlong[6] = {Vector4(0, 1, 0),  Vector4(1, 0, 0), Vector4(0, -1, 0),
                                      Vector4(-1, 0, 0), Vector4(0, 0, 1), Vector4(0, 0, -1)};
    for (int plane = 0; plane < 6; plane++)
        EXPECT_GT(MKDot3(g_mkCamera.planeNormals[plane], expectedAlong[plane]), 0.5f) << "plane " << plane;
    EXPECT_NEAR(g_mkCamera.right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(g_mkCamera.corners[0].y, 1.0f, 1e-5f);
    // A reversed orientation flag turns every normal outwards.
    Vector4 n0 = g_mkCamera.planeNormals[1];
    MKBuildFrustum(&g_mkCamera.eye, &g_mkCamera.forward, &g_mkCamera.up, &g_mkCamera.right, 1.0f, 50000.0f,
                   1.3333334f * 0.41421357f, 0.41421357f, 0);
    EXPECT_NEAR(g_mkCamera.planeNormals[1].x, -n0.x, 1e-6f);
}

TEST_F(CameraTest, DegenerateDirections)
{
    Place(Vector4(5, 5, 5), Vector4(5, 5, 5));
    EXPECT_NEAR(g_mkCamera.forward.x, 1.0f, 1e-6f);
    // The world up (0, 0, -1) is not parallel to +x, so the right axis is up x forward.
    Place(Vector4(0, 0, 0), Vector4(0, 0, 10), Vector4(0, 0, 1));
    EXPECT_NEAR(g_mkCamera.right.y, 1.0f, 1e-6f);
    // Eye straight above the target: the world up is parallel to the view.
    const Vector4 eye(3, 4, -100), target(3, 4, 0);
    MKSetCameraLookAt(&eye, &target);
    EXPECT_NEAR(g_mkCamera.right.x, 0.0f, 1e-6f);
    EXPECT_NEAR(g_mkCamera.right.y, 1.0f, 1e-6f);
    float position[3];
    MKGetCameraPosition(position);
    EXPECT_NEAR(position[2], -100.0f, 1e-3f);
}

TEST_F(CameraTest, SphereAndBoxEdges)
{
    Place(Vector4(0, 0, 0), Vector4(0, 10, 0));
    // Beyond the far distance, straight ahead: the sphere test keeps it, the box test does not.
    const Vector4 far(0, 60000, 0);
    EXPECT_EQ(MKSphereInFrustum(&far, 1.0f), 1);
    const Vector4 box[2] = {Vector4(-1, 59999, -1), Vector4(1, 60001, 1)};
    EXPECT_EQ(MKBoxInFrustum(box), 0);
    // Touching the left plane from outside counts as visible; a hair further does not.
    const Vector4 &n = g_mkCamera.planeNormals[1], &p = g_mkCamera.planePoints[1];
    Vector4 along = g_mkCamera.forward.Scale(100.0f);
    Vector4 on = p.Add(along).Subtract(n.Scale(MKDot3(n, along)));
    Vector4 touching = on.Subtract(n.Scale(4.0f));
    float d = MKDot3(n, touching.Subtract(p));
    EXPECT_EQ(MKSphereInFrustum(&touching, -d), 1);
    EXPECT_EQ(MKSphereInFrustum(&touching, -d * 0.99f), 0);
    EXPECT_EQ(MKClassifySphere(&touching, -d * 0.99f), 2u);
    const Vector4 centre(0, 100, 0);
    EXPECT_EQ(MKSphereInFrustumInner(&centre, 1.0f), 1);
    EXPECT_EQ(MKSphereInFrustumInner(&centre, 1000.0f), 0);
}

TEST_F(CameraTest, DepthRange)
{
    Place(Vector4(0, 0, 0), Vector4(0, 10, 0));
    float z33 = g_mkCamera.projection.m[10];
    MKSetDepthRange(1.0f, 1.0f);
    EXPECT_NEAR(g_mkCamera.depthMin, 0.99999f, 1e-7f);
    EXPECT_EQ(MKGetDepthMax(), 1.0f);
    MKSetDepthRange(0.25f, 0.25f);
    EXPECT_NEAR(MKGetDepthMax(), 0.25001f, 1e-7f);
    MKSetDepthRange(0.0f, 1.0f);
    EXPECT_EQ(g_mkCamera.projection.m[10], z33);
}

} // namespace
