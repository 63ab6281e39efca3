/** @file test_sk_maths.cpp Rotation conventions, matrix conversions, blending and the guarded divisions. */
#include "animation/sk_maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees, the half angle of a quarter turn.
const float kHalf = std::sqrt(0.5f);

// Compares component by component, so q and -q count as different here. A tolerance of 0 asks for
// exact values.
void ExpectQuat(const SkRotQuat &q, float x, float y, float z, float w, float tol = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

TEST(SkMaths, QuarterTurnAboutZSendsXToMinusY)
{
    SkVec3 v(1, 0, 0);
    // The sense of rotation is the reverse of the usual right-handed one; the mixer's expected
    // positions rest on it too.
    v.Rotate(SkRotQuat(0, 0, kHalf, kHalf));
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

TEST(SkMaths, RotatingByAThenBIsRotatingByTheirProduct)
{
    SkRotQuat a(0.2f, -0.4f, 0.1f, 0.0f), b(-0.3f, 0.1f, 0.5f, 0.7f);
    // Picks w so that the length is 1: the squares of x, y and z add up to 0.21, which leaves w as
    // the root of 0.79.
    a.w = std::sqrt(1 - a.x * a.x - a.y * a.y - a.z * a.z);
    float n = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w);
    b.Set(b.x / n, b.y / n, b.z / n, b.w / n);
    SkVec3 step(0.3f, 1.2f, -2.0f), once = step;
    step.Rotate(a);
    step.Rotate(b);
    SkRotQuat ab;
    // The factors stand in the order in which they are applied: a first, then b.
    SkRotQuat::Product(ab, a, b);
    once.Rotate(ab);
    EXPECT_TRUE(step.NearlyEquals(once, 1e-5f));
}

TEST(SkMaths, MatrixOfAQuaternionRotatesLikeTheQuaternion)
{
    SkRotQuat q(0.1f, 0.7f, -0.1f, 0.7f);
    // The squares add up to 1, so this division just takes out rounding.
    float n = std::sqrt(0.01f + 0.49f + 0.01f + 0.49f);
    q.Set(q.x / n, q.y / n, q.z / n, q.w / n);
    SkVec3 a(1, 2, 3), b = a;
    a.Rotate(q);
    b.MulMatrix(SkRotMatrix(q));
    EXPECT_TRUE(a.NearlyEquals(b, 1e-5f));
}

/* Each case lands in one branch of FromMatrix; the round trip gives the quaternion back (up to sign). */
TEST(SkMaths, FromMatrixBranches)
{
    // The identity has trace 3, while the half turns have trace -1 and go by the largest diagonal
    // entry. For (0.6, 0, 0.8, 0) the diagonal is -0.28, -1, 0.28, so z wins over x.
    const struct {
        SkRotQuat q;
        const char *branch;
    } cases[] = {
        {SkRotQuat(0, 0, 0, 1), "trace"},          {SkRotQuat(1, 0, 0, 0), "x largest"},
        {SkRotQuat(0, 0, 1, 0), "z largest"},      {SkRotQuat(0, 1, 0, 0), "y largest"},
        {SkRotQuat(0.6f, 0, 0.8f, 0), "z over x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.branch);
        SkRotQuat back;
        back.FromMatrix(SkRotMatrix(c.q));
        // q and -q are the same rotation. A negative dot product means the other one came back, so
        // the expected signs are turned round.
        float sign = back.x * c.q.x + back.y * c.q.y + back.z * c.q.z + back.w * c.q.w < 0 ? -1.0f : 1.0f;
        ExpectQuat(back, sign * c.q.x, sign * c.q.y, sign * c.q.z, sign * c.q.w);
    }
}

TEST(SkMaths, IdentityMatrixAndBack)
{
    SkRotMatrix m(SkRotQuat(0, 0, 0, 1));
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    // Starts from odd values, so a component that FromMatrix failed to write would show.
    SkRotQuat q(5, 5, 5, 5);
    q.FromMatrix(m);
    ExpectQuat(q, 0, 0, 0, 1, 0.0f);
}

TEST(SkMaths, Blend)
{
    SkRotQuat q(0, 0, 0, 1), r(0, 0, kHalf, kHalf);
    SkRotQuat t0 = q;
    t0.Blend(0.0f, r);
    ExpectQuat(t0, 0, 0, 0, 1);

    /* d = 1: plain linear blend. */
    SkRotQuat same = r;
    same.Blend(0.3f, r);
    ExpectQuat(same, 0, 0, kHalf, kHalf);

    /* d = 0, t = 0.5: both weights 0.6875, then one unit-length step. */
    SkRotQuat a(1, 0, 0, 0), b(0, 1, 0, 0);
    a.Blend(0.5f, b);
    // n is the squared length, 0.9453, and s the correction, 1.0273. The result is 0.7063 and not
    // the exact 0.7071, so the test pins the approximation itself.
    float n = 2 * 0.6875f * 0.6875f, s = (3 - n) * 0.5f;
    ExpectQuat(a, 0.6875f * s, 0.6875f * s, 0, 0);

    /* r = -q: the flip keeps the blend on q's side. */
    SkRotQuat c(0, 0, kHalf, kHalf), minus(0, 0, -kHalf, -kHalf);
    // Without the flip, equal parts of q and -q would cancel to zero.
    c.Blend(0.5f, minus);
    ExpectQuat(c, 0, 0, kHalf, kHalf);
}

TEST(SkMaths, FixUnitInvertAndNearlyEquals)
{
    SkRotQuat a(0, 0, 0, 0.5f);
    // With no vector part to scale, w itself becomes 1.
    a.FixUnit();
    ExpectQuat(a, 0, 0, 0, 1, 0.0f);
    SkRotQuat b(1, 0, 0, 0.6f);
    // Here w is kept and the vector part is scaled to fit: sqrt(1 - 0.36) = 0.8.
    b.FixUnit();
    ExpectQuat(b, 0.8f, 0, 0, 0.6f);
    SkRotQuat z(0, 0, 0, 0);
    // The squared length is 0, and the guard leaves zeros instead of dividing by it.
    z.Invert();
    ExpectQuat(z, 0, 0, 0, 0, 0.0f);
    SkRotQuat i(0, 0, 1, 1);
    // Divides the conjugate by the squared length, 2, so the inverse of a quaternion that is not
    // of unit length is a true inverse.
    i.Invert();
    ExpectQuat(i, 0, 0, -0.5f, 0.5f);
    // A difference equal to the tolerance does not count as near.
    EXPECT_FALSE(SkRotQuat(0, 0, 0, 0).NearlyEquals(SkRotQuat(0.1f, 0, 0, 0), 0.1f));
    EXPECT_FALSE(SkRotQuat(NAN, 0, 0, 1).Equals(SkRotQuat(NAN, 0, 0, 1)));
}

TEST(SkMaths, ZeroLengthAndZeroDivisorLeaveZero)
{
    SkVec3 v;
    // Normalise returns the length from before the call, so 0 tells the caller that there was no
    // direction.
    EXPECT_EQ(v.Normalise(), 0.0f);
    EXPECT_TRUE(v.Equals(SkVec3(0, 0, 0)));
    SkVec3 w(1, 2, 3);
    // Division by zero gives the zero vector rather than infinities.
    w.Divide(0.0f);
    EXPECT_TRUE(w.Equals(SkVec3(0, 0, 0)));
    SkVec3 u(3, 0, 4);
    EXPECT_EQ(u.Normalise(), 5.0f);
    EXPECT_TRUE(u.NearlyEquals(SkVec3(0.6f, 0, 0.8f), 1e-6f));
}

/* The arc turns a onto b in this library's convention, including for opposite vectors. */
TEST(SkMaths, ShortestArcTurnsAOntoB)
{
    // Opposite vectors have a zero cross product and so give no axis. They are tried along both x
    // and y, because one fixed spare axis would be parallel to one of them.
    const SkVec3 pairs[][2] = {
        {SkVec3(1, 0, 0), SkVec3(0, 1, 0)},
        {SkVec3(0, 0, 1), SkVec3(0, 0.6f, 0.8f)},
        {SkVec3(1, 0, 0), SkVec3(-1, 0, 0)},
        {SkVec3(0, 1, 0), SkVec3(0, -1, 0)},
    };
    for (const auto &p : pairs) {
        SkRotQuat q;
        SkRotQuat::ShortestArc(q, p[0], p[1]);
        SkVec3 v = p[0];
        v.Rotate(q);
        EXPECT_TRUE(v.NearlyEquals(p[1], 1e-5f)) << v.x << " " << v.y << " " << v.z;
        // The arc must also be of unit length, since callers use it as a rotation.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

TEST(SkMaths, MatrixOperations)
{
    SkRotMatrix z;
    z.RotationZ(0.5f);
    SkRotMatrix y;
    y.RotationY(0.3f);
    SkRotMatrix p = z;
    // The result applies z first and then y, as the two separate steps on b do.
    p.PreMultiply(y);
    SkVec3 a(1, 2, 3), b = a;
    a.MulMatrix(p);
    b.MulMatrix(z);
    b.MulMatrix(y);
    EXPECT_TRUE(a.NearlyEquals(b, 1e-5f));
    // The transpose of a rotation is its inverse, so it takes a back to where it started.
    p.Transpose();
    a.MulMatrix(p);
    EXPECT_TRUE(a.NearlyEquals(SkVec3(1, 2, 3), 1e-5f));
    // The fourth column stays 0 through the product and the transpose.
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(p.m[r][3], 0.0f);
}

} // namespace
