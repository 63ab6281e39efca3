/** @file test_d3dx.cpp The utility-library maths against hand-worked matrices. */
#include "platform/d3dx/d3dx_maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A quarter turn carries each axis exactly onto another, and as a field of view it gives a
// vertical scale of cot(45 degrees) = 1, so the expected values can be worked by hand.
const float kHalfPi = 1.5707964f;

// Fills the matrix in storage order, four values to a row with the translation in the last row.
// The copy takes its length from the list, so a list must hold 16 values: more would run past the
// array.
D3dxMatrix Matrix(std::initializer_list<float> values)
{
    D3dxMatrix m;
    std::copy(values.begin(), values.end(), m.m);
    return m;
}

// A tolerance of 0 asks for equal elements, which the tests use where the result must be the same
// to the bit.
void ExpectMatrixNear(const D3dxMatrix &a, const D3dxMatrix &b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

void ExpectVectorNear(const D3dxVector3 &a, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, x, tolerance);
    EXPECT_NEAR(a.y, y, tolerance);
    EXPECT_NEAR(a.z, z, tolerance);
}

void ExpectFinite(const D3dxMatrix &m)
{
    for (float f : m.m)
        EXPECT_TRUE(std::isfinite(f));
}

/** Upper 3 x 3 rows are unit length and at right angles. */
void ExpectOrthonormal(const D3dxMatrix &m)
{
    // The dot product of a row with itself is its squared length, 1, and with another row 0. A
    // mirrored set of axes passes too, so handedness is left to the tests with worked matrices.
    for (int r = 0; r < 3; r++) {
        for (int s = 0; s < 3; s++) {
            float dot = m.m[r * 4] * m.m[s * 4] + m.m[r * 4 + 1] * m.m[s * 4 + 1] + m.m[r * 4 + 2] * m.m[s * 4 + 2];
            EXPECT_NEAR(dot, r == s ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

} // namespace

TEST(D3dxMaths, LookAtLeftAndRightHanded)
{
    // The last row holds minus the dot product of each view axis with the eye: left-handed z is
    // (0, 0, 1), giving 5. Right-handed z points from target to eye, (0, 0, -1), which gives -5
    // and turns x round as well.
    D3dxVector3 eye = {0, 0, -5}, target = {0, 0, 0}, up = {0, 1, 0};
    D3dxMatrix m;
    EXPECT_EQ(D3dxMatrixLookAtLH(&m, &eye, &target, &up), &m);
    ExpectMatrixNear(m, Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}));
    D3dxMatrixLookAtRH(&m, &eye, &target, &up);
    ExpectMatrixNear(m, Matrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1}));

    // Looking along +x from (1, 2, 3) with z up: the target lies 10 ahead on the view axis.
    D3dxVector3 eye2 = {1, 2, 3}, target2 = {11, 2, 3}, zUp = {0, 0, 1}, seen;
    D3dxMatrixLookAtLH(&m, &eye2, &target2, &zUp);
    D3dxVec3TransformCoord(&seen, &target2, &m);
    ExpectVectorNear(seen, 0, 0, 10);
    D3dxMatrixLookAtRH(&m, &eye2, &target2, &zUp);
    D3dxVec3TransformCoord(&seen, &target2, &m);
    ExpectVectorNear(seen, 0, 0, -10);
}

TEST(D3dxMaths, LookAtWithDegenerateInputsStaysOrthonormal)
{
    // The four cases are an eye on its own target, a view direction along up, one straight against
    // up, and an up vector of length zero. In each a cross product or a normalisation has nothing
    // to work with, and a plain division by the length would give NaN.
    D3dxVector3 eye = {3, 4, 5}, above = {3, 4, -20}, up = {0, 0, -1}, zero = {0, 0, 0};
    struct {
        D3dxVector3 target, up;
    } cases[] = {{eye, up}, {above, up}, {{3, 4, 6}, up}, {{10, 4, 5}, zero}};
    for (const auto &c : cases) {
        D3dxMatrix lh, rh;
        D3dxMatrixLookAtLH(&lh, &eye, &c.target, &c.up);
        D3dxMatrixLookAtRH(&rh, &eye, &c.target, &c.up);
        ExpectFinite(lh);
        ExpectFinite(rh);
        ExpectOrthonormal(lh);
        ExpectOrthonormal(rh);
        D3dxVector3 seen;
        // Whatever axes were chosen in place of the missing ones, the translation must be built
        // from the same axes, or the eye would not land on the origin.
        D3dxVec3TransformCoord(&seen, &eye, &lh);
        ExpectVectorNear(seen, 0, 0, 0);
    }
}

TEST(D3dxMaths, PerspectiveLeftAndRightHanded)
{
    D3dxMatrix m;
    // With aspect 2 the x scale is 1 / 2. Depth scales by 11 / (11 - 1) = 1.1 and shifts by -1.1,
    // so z = 1 gives 0 / 1 = 0 and z = 11 gives (12.1 - 1.1) / 11 = 1.
    EXPECT_EQ(D3dxMatrixPerspectiveFovLH(&m, kHalfPi, 2, 1, 11), &m);
    ExpectMatrixNear(m, Matrix({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0}));
    D3dxVector3 nearPoint = {0, 0, 1}, farPoint = {0, 0, 11}, projected;
    D3dxVec3TransformCoord(&projected, &nearPoint, &m);
    EXPECT_NEAR(projected.z, 0, 1e-6f);
    D3dxVec3TransformCoord(&projected, &farPoint, &m);
    EXPECT_NEAR(projected.z, 1, 1e-6f);

    // Right-handed views look down -z, so w is -z: the far point z = -11 gives (12.1 - 1.1) / 11 =
    // 1.
    D3dxMatrixPerspectiveFovRH(&m, kHalfPi, 2, 1, 11);
    ExpectMatrixNear(m, Matrix({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0}));
    D3dxVector3 ahead = {0, 0, -11};
    D3dxVec3TransformCoord(&projected, &ahead, &m);
    EXPECT_NEAR(projected.z, 1, 1e-6f);
}

TEST(D3dxMaths, InverseGeneralAndSingular)
{
    const D3dxMatrix m = Matrix({2, 1, 0, 0.5f, 1, 3, 1, 0.25f, 0, 1, 4, 1, 1, 2, 3, 5});
    D3dxMatrix inv, product, identity;
    float det = 0;
    EXPECT_EQ(D3dxMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_NE(det, 0.0f);
    D3dxMatrixMultiply(&product, &m, &inv);
    // D3dxMatrixIdentity fills identity here and returns its address. The singular case below
    // copies that matrix, so this step must come first.
    ExpectMatrixNear(product, *D3dxMatrixIdentity(&identity));
    // Input and output are the same matrix, so the inverse must not read elements it has already
    // overwritten. The null pointer shows that the determinant is optional.
    D3dxMatrix same = m;
    D3dxMatrixInverse(&same, nullptr, &same);
    ExpectMatrixNear(same, inv, 0);

    // Diagonal: determinant is the product.
    const D3dxMatrix diagonal = Matrix({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1});
    D3dxMatrixInverse(&inv, &det, &diagonal);
    EXPECT_FLOAT_EQ(det, 4);
    ExpectMatrixNear(inv, Matrix({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}), 0);

    // The second row is twice the first, so the determinant is 0. The call reports that
    // determinant, returns null and leaves the output matrix as it was.
    const D3dxMatrix singular = Matrix({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0});
    D3dxMatrix untouched = identity;
    EXPECT_EQ(D3dxMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    ExpectMatrixNear(untouched, identity, 0);
}

TEST(D3dxMaths, YawPitchRollOrderIsRollPitchYaw)
{
    D3dxMatrix m;
    D3dxVector3 x = {1, 0, 0}, z = {0, 0, 1}, out;
    // Roll first takes x to y; yaw then leaves y alone.
    D3dxMatrixRotationYawPitchRoll(&m, kHalfPi, 0, kHalfPi);
    // The other order would show: yaw first takes x to -z, which roll about z leaves there, giving
    // (0, 0, -1).
    D3dxVec3TransformNormal(&out, &x, &m);
    ExpectVectorNear(out, 0, 1, 0);
    // Yaw alone turns z to x; pitch alone turns z to -y.
    D3dxMatrixRotationYawPitchRoll(&m, kHalfPi, 0, 0);
    D3dxVec3TransformNormal(&out, &z, &m);
    ExpectVectorNear(out, 1, 0, 0);
    D3dxMatrixRotationYawPitchRoll(&m, 0, kHalfPi, 0);
    D3dxVec3TransformNormal(&out, &z, &m);
    ExpectVectorNear(out, 0, -1, 0);
    // Pitch then yaw: z -> -y -> -y.
    D3dxMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, 0);
    // Yaw first would take z to x, and pitch about x would leave it there, giving (1, 0, 0).
    D3dxVec3TransformNormal(&out, &z, &m);
    ExpectVectorNear(out, 0, -1, 0);
}

TEST(D3dxMaths, TransformCoordDividesAndNormalIgnoresTranslation)
{
    // The 1 at the end of the third row adds z to w, so the point (1, 2, 3) gets w = 3 + 1 = 4 and
    // x = (1 * 2 + 10) / 4 = 3.
    const D3dxMatrix m = Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1, 10, 20, 30, 1});
    D3dxVector3 v = {1, 2, 3}, out;
    D3dxVec3TransformCoord(&out, &v, &m);
    ExpectVectorNear(out, 12.0f / 4, 24.0f / 4, 36.0f / 4);
    // Source and result are the same vector here, so all three components must be read before the
    // first is written.
    D3dxVec3TransformNormal(&v, &v, &m);
    ExpectVectorNear(v, 2, 4, 6);
}

TEST(D3dxMaths, ProjectAndUnproject)
{
    // Null matrices count as identity, which leaves the viewport step alone: x = 1 lands on the
    // right edge, 640, and y = 1 on the top edge, 0, as screen y runs downwards.
    const D3dxViewport viewport = {0, 0, 640, 480, 0, 1};
    D3dxVector3 centre = {0, 0, 0.5f}, corner = {1, 1, 0}, out;
    D3dxVec3Project(&out, &centre, &viewport, nullptr, nullptr, nullptr);
    ExpectVectorNear(out, 320, 240, 0.5f);
    D3dxVec3Project(&out, &corner, &viewport, nullptr, nullptr, nullptr);
    ExpectVectorNear(out, 640, 0, 0);

    D3dxMatrix projection, view, world;
    D3dxVector3 eye = {5, -40, -30}, target = {0, 0, 0}, up = {0, 0, -1};
    D3dxMatrixPerspectiveFovLH(&projection, 0.8f, 640.0f / 480.0f, 1, 1000);
    D3dxMatrixLookAtLH(&view, &eye, &target, &up);
    D3dxMatrixRotationYawPitchRoll(&world, 0.3f, 0.2f, 0.1f);
    // Projects through all three matrices and back again. The wider tolerance allows for the float
    // rounding of the whole chain and of its inverse.
    D3dxVector3 point = {3, -2, 7}, screen, back;
    D3dxVec3Project(&screen, &point, &viewport, &projection, &view, &world);
    EXPECT_GT(screen.z, 0.0f);
    EXPECT_LT(screen.z, 1.0f);
    EXPECT_EQ(D3dxVec3Unproject(&back, &screen, &viewport, &projection, &view, &world), &back);
    ExpectVectorNear(back, point.x, point.y, point.z, 2e-3f);

    // The target sits in the middle of the screen.
    D3dxVec3Project(&screen, &target, &viewport, &projection, &view, nullptr);
    // The depth is handed in as its own expected value, so this checks x and y alone.
    ExpectVectorNear(screen, 320, 240, screen.z, 1e-3f);

    // The third row is all zeros, so the combined matrix has no inverse and there is no point to
    // return.
    D3dxMatrix flat = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(D3dxVec3Unproject(&back, &screen, &viewport, &flat, nullptr, nullptr), nullptr);
}

TEST(D3dxMaths, QuaternionFromMatrixEveryBranch)
{
    // Rotations about each axis by 60 degrees (trace branch) and 180 degrees (largest-diagonal branches).
    struct {
        float yaw, pitch, roll;
        D3dxQuaternion expected;
    } cases[] = {
        {0, 0, 0, {0, 0, 0, 1}},          {0, 1.0471976f, 0, {0.5f, 0, 0, 0.8660254f}},
        {0, 3.1415927f, 0, {1, 0, 0, 0}}, {3.1415927f, 0, 0, {0, 1, 0, 0}},
        {0, 0, 3.1415927f, {0, 0, 1, 0}},
    };
    for (const auto &c : cases) {
        D3dxMatrix m;
        D3dxMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        D3dxQuaternion q;
        EXPECT_EQ(D3dxQuaternionRotationMatrix(&q, &m), &q);
        // A quaternion and its negative are the same rotation, so the expected one is flipped when
        // the dot product shows that the result came out with the other sign.
        float sign = q.x * c.expected.x + q.y * c.expected.y + q.z * c.expected.z + q.w * c.expected.w < 0 ? -1 : 1;
        EXPECT_NEAR(q.x, sign * c.expected.x, 1e-5f);
        EXPECT_NEAR(q.y, sign * c.expected.y, 1e-5f);
        EXPECT_NEAR(q.z, sign * c.expected.z, 1e-5f);
        EXPECT_NEAR(q.w, sign * c.expected.w, 1e-5f);
    }
}

TEST(D3dxMaths, SlerpEndsMiddleAndShortWay)
{
    const D3dxQuaternion identity = {0, 0, 0, 1}, turn = {0, 0, 1, 0}; // half turn about z
    D3dxQuaternion out;
    D3dxQuaternionSlerp(&out, &identity, &turn, 0);
    EXPECT_NEAR(out.w, 1, 1e-6f);
    D3dxQuaternionSlerp(&out, &identity, &turn, 1);
    EXPECT_NEAR(out.z, 1, 1e-6f);
    // The two quaternions lie 90 degrees apart, so halfway both parts are sin(45 degrees) =
    // 0.7071, a quarter turn about z.
    D3dxQuaternionSlerp(&out, &identity, &turn, 0.5f);
    EXPECT_NEAR(out.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out.w, std::sqrt(0.5f), 1e-6f);

    // This is a quarter turn about z written with both signs reversed. Its dot product with
    // identity is negative, so the short way flips it and ends on the positive form.
    const D3dxQuaternion negated = {0, 0, -std::sqrt(0.5f), -std::sqrt(0.5f)};
    D3dxQuaternionSlerp(&out, &identity, &negated, 1);
    EXPECT_NEAR(out.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out.w, std::sqrt(0.5f), 1e-6f);

    // Equal inputs have an angle of 0 between them, where the usual formula would divide by
    // sin(0).
    D3dxQuaternionSlerp(&out, &identity, &identity, 0.3f);
    EXPECT_NEAR(out.w, 1, 1e-6f);
}

TEST(D3dxMaths, PlaneFromPoints)
{
    D3dxVector3 a = {1, 1, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    D3dxPlane plane;
    // The normal is (b - a) x (c - a) = (0, -1, 0) x (-1, 0, 0) = (0, 0, -1), so the order of the
    // points decides which way the plane faces.
    EXPECT_EQ(D3dxPlaneFromPoints(&plane, &a, &b, &c), &plane);
    EXPECT_NEAR(plane.a, 0, 1e-7f);
    EXPECT_NEAR(plane.b, 0, 1e-7f);
    EXPECT_NEAR(plane.c, -1, 1e-7f);
    EXPECT_NEAR(plane.d, 0, 1e-7f);

    // The cross product is (0, 0, 12), brought to unit length, and d = -2 makes c * z + d zero at
    // z = 2.
    D3dxVector3 p = {0, 0, 2}, q = {3, 0, 2}, r = {0, 4, 2};
    D3dxPlaneFromPoints(&plane, &p, &q, &r);
    EXPECT_NEAR(plane.c, 1, 1e-7f);
    EXPECT_NEAR(plane.d, -2, 1e-6f);

    // Three points on a line give a zero cross product. Unlike the matrix inverse, the failing
    // call does write its output: the plane reads back as zeros.
    D3dxVector3 onLine = {2, 0, 2};
    EXPECT_EQ(D3dxPlaneFromPoints(&plane, &p, &q, &onLine), nullptr);
    EXPECT_EQ(plane.a, 0.0f);
    EXPECT_EQ(plane.d, 0.0f);
}
