/** @file test_maths.cpp Vectors, matrices, quaternions, angles and the table-driven square root. */
#include "engine/core/mk_maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The copy takes its length from the list, not from the matrix, so a list must hold at most
// sixteen values. Values fill the matrix row by row: m[4] starts the second row and m[12] to m[14]
// hold the translation.
MKMatrix Matrix(std::initializer_list<float> values)
{
    MKMatrix m;
    std::copy(values.begin(), values.end(), m.m);
    return m;
}

/** Gauss-Jordan with partial pivoting in double: the reference the float inverse is held against. */
MKMatrix ReferenceInverse(const MKMatrix &src)
{
    // The left half starts as src and the right half as the identity. Row operations that turn the
    // left half into the identity leave the inverse on the right.
    double a[4][8];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 8; c++)
            a[r][c] = c < 4 ? src.m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; col++) {
        // Taking the largest magnitude at or below the diagonal keeps the divisor away from zero
        // where the matrix allows it. A singular matrix would still divide by zero here, so each
        // case must be invertible.
        int pivot = col;
        for (int r = col + 1; r < 4; r++)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        for (int c = 0; c < 8; c++)
            std::swap(a[col][c], a[pivot][c]);
        // Held in a local because the loop overwrites the pivot itself, at c == col, before it
        // reaches the columns to its right.
        double k = 1.0 / a[col][col];
        for (int c = 0; c < 8; c++)
            a[col][c] *= k;
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed afterwards.
        for (int r = 0; r < 4; r++) {
            if (r == col)
                continue;
            // Read before the loop, which sets this very element to zero and still needs the old
            // value for the later columns.
            double f = a[r][col];
            for (int c = 0; c < 8; c++)
                a[r][c] -= f * a[col][c];
        }
    }
    MKMatrix out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out.m[r * 4 + c] = float(a[r][c + 4]);
    return out;
}

void ExpectMatrixNear(const MKMatrix &a, const MKMatrix &b, float tolerance)
{
    // The tolerance is absolute for each element, so passing 0 demands equal values.
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Compares sign as well as size: q and -q fail against each other although they turn a vector
// alike, so a caller that accepts either must settle the sign first.
void ExpectQuatNear(const MKQuat &q, float w, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.w, w, tolerance);
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
}

} // namespace

TEST(MathsVector, ArithmeticClearsWAndAssignCopiesIt)
{
    // Both w values are non-zero so that an operation carrying one through would show in the
    // results below.
    Vector4 a(1, 2, 3, 7), b(4, -5, 6, 9);
    const Vector4 results[] = {a.Add(b),    a.Subtract(b), a.Scale(2),    a.Divided(2),
                               a.Negated(), a.Cross(b),    a.Normalised()};
    for (const Vector4 &r : results)
        EXPECT_EQ(r.w, 0.0f);
    Vector4 c = a.Cross(b);
    EXPECT_FLOAT_EQ(c.x, 2 * 6 - 3 * -5);
    EXPECT_FLOAT_EQ(c.y, 3 * 4 - 1 * 6);
    EXPECT_FLOAT_EQ(c.z, 1 * -5 - 2 * 4);
    Vector4 d(0, 0, 0, 0);
    d.Assign(b);
    EXPECT_EQ(d.w, 9.0f);
    // Only x, y and z count towards the length; with w included this would be about 100.1 instead
    // of 5.
    EXPECT_NEAR(Vector4(3, 4, 0, 100).Length(), 5.0f, 1e-6f);
    EXPECT_NEAR(a.Normalised().Length(), 1.0f, 1e-6f);
}

TEST(MathsVector, TransformsKeepOrOverwriteTheFourthFloat)
{
    MKMatrix m;
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); the translation then gives (10, 21,
    // 30). The input's w of 42 does not scale the translation, which is added once.
    MKMatrixRotationZ(&m, 3.1415927f / 2);
    m.m[12] = 10;
    m.m[13] = 20;
    m.m[14] = 30;
    Vector4 p(1, 0, 0, 42);

    Vector4 t = p.Transformed(m);
    EXPECT_NEAR(t.x, 10, 1e-5f);
    EXPECT_NEAR(t.y, 21, 1e-5f);
    EXPECT_NEAR(t.z, 30, 1e-5f);
    EXPECT_EQ(t.w, 1.0f);

    Vector4 coord(0, 0, 0, 42), normal(0, 0, 0, 42);
    MKTransformCoord(&coord, &m, &p);
    // The translation row is left out for a normal, so y ends at 1 and not at 21.
    MKTransformNormal(&normal, &m, &p);
    EXPECT_EQ(coord.w, 42.0f);
    EXPECT_EQ(normal.w, 42.0f);
    EXPECT_NEAR(normal.x, 0, 1e-6f);
    EXPECT_NEAR(normal.y, 1, 1e-6f);

    // In place: every output is computed before it is stored.
    Vector4 q = p;
    // If x were stored first, y would be computed from the new x of 0 and come out as 0 instead of
    // 1.
    MKTransformNormal(&q, &m, &q);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 1, 1e-6f);
    q = p;
    MKTransformPoint4(&q, &m, &q);
    EXPECT_NEAR(q.y, 21, 1e-5f);
    EXPECT_EQ(q.w, 1.0f);
    q = p;
    q.Transform(m);
    EXPECT_NEAR(q.x, 10, 1e-5f);
}

TEST(MathsMatrix, RotationsMultiplyAndTransposeInPlace)
{
    MKMatrix x, y, z, xy;
    MKMatrixRotationX(&x, 0.3f);
    MKMatrixRotationY(&y, 0.3f);
    MKMatrixRotationZ(&z, 0.3f);
    // These signs fix the row-vector convention: a positive turn about x puts +sin in the second
    // row, third column. The transposed convention would flip each of them.
    EXPECT_FLOAT_EQ(x.m[6], std::sin(0.3f));
    EXPECT_FLOAT_EQ(y.m[8], std::sin(0.3f));
    EXPECT_FLOAT_EQ(y.m[2], -std::sin(0.3f));
    EXPECT_FLOAT_EQ(z.m[1], std::sin(0.3f));

    MKMatrixMultiply(&xy, &x, &y);
    MKMatrix alias = x;
    MKMatrixMultiplyAliasSafe(&alias, &alias, &y);
    // Zero tolerance: writing over an input must give the same floats as writing to a separate
    // matrix.
    ExpectMatrixNear(alias, xy, 0);

    MKMatrix t = Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Only the upper left 3x3 is mirrored; the fourth column (4, 8, 12) and the bottom row (13 to
    // 16) stay where they were.
    MKMatrixTranspose3x3(&t, &t);
    ExpectMatrixNear(t, Matrix({1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16}), 0);
    t = Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    MKMatrixTranspose(&t, &t);
    ExpectMatrixNear(t, Matrix({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), 0);
}

// The kind is passed straight to MKSMatrixInverse, so the same matrix can be listed once with
// automatic choice and once with an explicit kind.
struct InverseCase {
    const char *name;
    MKMatrix m;
    int kind;
};

TEST(MathsMatrix, InverseMatchesReferenceForEveryKindAndInPlace)
{
    MKMatrix rigid;
    MKMatrixRotationY(&rigid, 0.7f);
    rigid.m[12] = 3;
    rigid.m[13] = -4;
    rigid.m[14] = 5;
    const InverseCase cases[] = {
        {"affine auto", Matrix({2, 0.5f, 0, 0, 0.1f, 3, 0.2f, 0, 0, -1, 1.5f, 0, 7, 8, 9, 1}), MK_INVERSE_AUTO},
        {"affine explicit", Matrix({2, 0.5f, 0, 0, 0.1f, 3, 0.2f, 0, 0, -1, 1.5f, 0, 7, 8, 9, 1}),
         MK_INVERSE_AFFINE_3X3},
        {"rigid", rigid, MK_INVERSE_RIGID},
        {"rigid auto", rigid, MK_INVERSE_AUTO},
        {"projection-like auto", Matrix({1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0}), MK_INVERSE_AUTO},
        {"general auto", Matrix({2, 1, 0, 0.5f, 1, 3, 1, 0.25f, 0, 1, 4, 1, 1, 2, 3, 5}), MK_INVERSE_AUTO},
        {"general explicit", Matrix({2, 1, 0, 0.5f, 1, 3, 1, 0.25f, 0, 1, 4, 1, 1, 2, 3, 5}), 0},
    };
    for (const InverseCase &c : cases) {
        SCOPED_TRACE(c.name);
        MKMatrix expected = ReferenceInverse(c.m);
        MKMatrix out;
        EXPECT_EQ(MKSMatrixInverse(&c.m, &out, c.kind), &out);
        ExpectMatrixNear(out, expected, 1e-5f);
        // The case is const and its matrix is still needed intact, so the aliased call works on a
        // copy.
        MKMatrix inPlace = c.m;
        MKSMatrixInverse(&inPlace, &inPlace, c.kind);
        ExpectMatrixNear(inPlace, expected, 1e-5f);
    }
}

TEST(MathsMatrix, AffineInverseHasAnExactFourthColumn)
{
    // The large translation would make rounding visible, yet the fourth column is compared with
    // EXPECT_EQ: it has to be exactly 0, 0, 0, 1, not merely close.
    MKMatrix m = Matrix({0.3f, 0.2f, 0.1f, 0, -0.7f, 1.3f, 0.4f, 0, 0.9f, 0.1f, 2.2f, 0, 1e3f, -2e3f, 7, 1});
    MKSMatrixInverse(&m, &m, MK_INVERSE_AUTO);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[7], 0.0f);
    EXPECT_EQ(m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(MathsMatrix, RotateAroundAxisUsesDegrees)
{
    // Were 90 taken as radians, x would come out near -0.448 instead of 0. The input's w of 5 is
    // cleared.
    Vector4 r = RotateAroundAxis(Vector4(1, 0, 0, 5), Vector4(0, 0, 1), 90);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);
    EXPECT_NEAR(r.z, 0, 1e-6f);
    EXPECT_EQ(r.w, 0.0f);
    // A vector lying on the axis is unchanged by any angle and keeps its length of 2.
    Vector4 along = RotateAroundAxis(Vector4(0, 0, 2), Vector4(0, 0, 1), 33);
    EXPECT_NEAR(along.z, 2, 1e-6f);
}

struct QuatCase {
    const char *name;
    float w, x, y, z; // unit quaternion
};

TEST(MathsQuat, MatrixRoundTripThroughEveryBranch)
{
    const float h = std::sqrt(0.5f);
    // The sum of the three rotation diagonals is 4w² - 1: 2.24 for the small turn, but -0.96 when
    // w is 0.1, which leaves the largest of x, y and z to lead. In the last case x and y tie, with
    // both diagonals near 0. The square roots fill in whatever component makes the length 1.
    const QuatCase cases[] = {
        {"identity (trace)", 1, 0, 0, 0},
        {"small turn (trace)", 0.9f, 0.3f, -0.2f, std::sqrt(1 - 0.81f - 0.09f - 0.04f)},
        {"half turn about x", 0, 1, 0, 0},
        {"half turn about y", 0, 0, 1, 0},
        {"half turn about z", 0, 0, 0, 1},
        {"x dominant", 0.1f, 0.9f, 0.3f, std::sqrt(1 - 0.01f - 0.81f - 0.09f)},
        {"y dominant", 0.1f, 0.3f, -0.9f, std::sqrt(1 - 0.01f - 0.81f - 0.09f)},
        {"z dominant", -0.1f, 0.3f, std::sqrt(1 - 0.01f - 0.81f - 0.09f), 0.9f},
        {"quarter turns", 0, h, h, 0},
    };
    for (const QuatCase &c : cases) {
        SCOPED_TRACE(c.name);
        MKMatrix m;
        EXPECT_EQ(MKSQuatToMatrix(&m, c.w, c.x, c.y, c.z), 1);
        MKQuat q;
        EXPECT_EQ(MKSMatrixToQuat(&q, &m), 1);
        // q and -q are the same rotation.
        float sign = (q.w * c.w + q.x * c.x + q.y * c.y + q.z * c.z) < 0 ? -1.0f : 1.0f;
        // The expected value is flipped when its dot with the result is negative, so either sign
        // of the quaternion passes.
        ExpectQuatNear(q, sign * c.w, sign * c.x, sign * c.y, sign * c.z);
    }
    MKMatrix identity = MKIdentityMatrix;
    MKQuat q;
    MKSMatrixToQuat(&q, &identity);
    ExpectQuatNear(q, 1, 0, 0, 0, 0);
}

TEST(MathsQuat, QuatMatrixAgreesWithAxisRotations)
{
    // A quaternion carries half the angle; using a itself would describe a turn of 1.6 radians.
    const float a = 0.8f, c = std::cos(a / 2), s = std::sin(a / 2);
    MKMatrix fromQuat, rotation;
    MKSQuatToMatrix(&fromQuat, c, s, 0, 0);
    ExpectMatrixNear(fromQuat, *MKMatrixRotationX(&rotation, a), 1e-6f);
    MKSQuatToMatrix(&fromQuat, c, 0, s, 0);
    ExpectMatrixNear(fromQuat, *MKMatrixRotationY(&rotation, a), 1e-6f);
    MKSQuatToMatrix(&fromQuat, c, 0, 0, s);
    ExpectMatrixNear(fromQuat, *MKMatrixRotationZ(&rotation, a), 1e-6f);
}

TEST(MathsQuat, SlerpEndsShortWayTableAndLinearBranch)
{
    const MKQuat identity = {1, 0, 0, 0};
    const MKQuat sixty = {0.5f, std::sqrt(0.75f), 0, 0}; // 120 degrees about x; dot with identity is 64/128
    MKQuat out;

    MKSQuatSlerp(&out, identity, sixty, 0);
    ExpectQuatNear(out, 1, 0, 0, 0);
    // The dot of 0.5 is an exact multiple of 1/128, so rounding it down loses nothing and the end
    // point is met.
    MKSQuatSlerp(&out, identity, sixty, 1);
    ExpectQuatNear(out, sixty.w, sixty.x, 0, 0);

    // Half way lies on the arc: 60 degrees about x.
    MKSQuatSlerp(&out, identity, sixty, 0.5f);
    ExpectQuatNear(out, std::cos(3.1415927f / 6), std::sin(3.1415927f / 6), 0, 0);

    // The angle comes from the dot rounded down to a multiple of 1/128: a dot of 0.3 reads acos(38/128).
    const MKQuat between = {0.3f, std::sqrt(1 - 0.09f), 0, 0};
    // 0.3 x 128 is 38.4, cut to 38. At t = 0.5 both weights are equal, about 0.6209, giving w near
    // 0.8072; the unrounded angle would give about 0.8062, far outside the tolerance.
    const double theta = std::acos(38.0 / 128.0), weight = std::sin(theta / 2) / std::sin(theta);
    MKSQuatSlerp(&out, identity, between, 0.5f);
    ExpectQuatNear(out, float(weight * (1 + between.w)), float(weight * between.x), 0, 0);

    // A negative dot goes the short way: t = 1 gives -q2.
    const MKQuat negated = {-sixty.w, -sixty.x, 0, 0};
    MKSQuatSlerp(&out, identity, negated, 1);
    ExpectQuatNear(out, sixty.w, sixty.x, 0, 0);

    // Dot at or above 127/128 blends linearly, unnormalised.
    const MKQuat close = {127.0f / 128.0f, std::sqrt(1 - (127.0f / 128.0f) * (127.0f / 128.0f)), 0, 0};
    // The blend gives w = 0.75 + 0.25 x 0.9921875 = 0.998047, where a true arc would give about
    // 0.9995, so the tight tolerance tells the two apart.
    MKSQuatSlerp(&out, identity, close, 0.25f);
    ExpectQuatNear(out, 0.75f + 0.25f * close.w, 0.25f * close.x, 0, 0, 1e-7f);
}

TEST(MathsQuat, SlerpOfNaNOrOversizedQuaternionsStaysInTheTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MKQuat out;
    EXPECT_EQ(MKSQuatSlerp(&out, {nan, 0, 0, 0}, {1, 0, 0, 0}, 0.5f), 1);
    // The product of these two overflows a float to infinity, so the dot cannot be turned into a
    // table index as it is. Here, as with NaN, only the return value is checked.
    EXPECT_EQ(MKSQuatSlerp(&out, {1e30f, 0, 0, 0}, {1e30f, 0, 0, 0}, 0.5f), 1);
    // A dot of 6 is above the linear threshold, so the result is the plain average of 3 and 2.
    EXPECT_EQ(MKSQuatSlerp(&out, {3, 0, 0, 0}, {2, 0, 0, 0}, 0.5f), 1);
    ExpectQuatNear(out, 2.5f, 0, 0, 0);
}

TEST(MathsScalar, RSqrtIsAccurateAcrossExponentsAndDenormals)
{
    const float mantissas[] = {1.0f, 1.0078125f, 1.2345f, 1.5f, 1.75f, 1.99999f};
    float worst = 0;
    // Covers the exponent of every normal float, both odd and even, which matters because a square
    // root halves the exponent.
    for (int e = -126; e <= 127; e++) {
        for (float m : mantissas) {
            float x = std::ldexp(m, e);
            double exact = 1.0 / std::sqrt(double(x));
            // The error is relative, since the results run from about 1e-19 to 1e19 and no
            // absolute bound would suit both ends.
            worst = std::max(worst, float(std::fabs(MKSRSqrt(x) - exact) / exact));
            double root = std::sqrt(double(x));
            EXPECT_NEAR(MKSSqrt(x), root, root * 1e-6) << x;
        }
    }
    EXPECT_LT(worst, 1e-6f);

    // Values below the smallest normal float, about 1.175e-38, have no implicit leading bit; the
    // list runs from the very smallest to just under that limit.
    const float denormals[] = {std::numeric_limits<float>::denorm_min(), 1e-40f, 1e-42f, 1.1e-38f};
    for (float x : denormals) {
        double exact = 1.0 / std::sqrt(double(x));
        EXPECT_NEAR(MKSRSqrt(x), exact, exact * 1e-6) << x;
        EXPECT_NEAR(MKSSqrt(x), std::sqrt(double(x)), std::sqrt(double(x)) * 1e-6) << x;
    }
}

TEST(MathsScalar, SqrtOfZeroNegativeAndNonFiniteIsNeverNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MKSSqrt(0.0f), 0.0f);
    EXPECT_EQ(MKSSqrt(-0.0f), 0.0f);
    // The reciprocal root of zero is defined as 0 here, not infinity.
    EXPECT_EQ(MKSRSqrt(0.0f), 0.0f);
    EXPECT_EQ(MKSSqrt(-4.0f), 0.0f);
    EXPECT_EQ(MKSSqrt(nan), 0.0f);
    EXPECT_EQ(MKSRSqrt(nan), 0.0f);
    EXPECT_EQ(MKSSqrt(inf), inf);
    EXPECT_EQ(MKSRSqrt(inf), 0.0f);
    EXPECT_NEAR(MKSSqrt(4.0f), 2.0f, 2e-7f);
    EXPECT_EQ(Vector4(0, 0, 0).Length(), 0.0f);
}

TEST(MathsScalar, FastRSqrtAndHelpers)
{
    EXPECT_NEAR(MKSRSqrtFast(4.0f), 0.5f, 1e-6f);
    // The allowed 1e4 is one part in a million of the expected 1e10.
    EXPECT_NEAR(MKSRSqrtFast(1e-20f), 1e10f, 1e4f);
    EXPECT_NEAR(MKSLog2(8.0f), 3.0f, 1e-5f);
    EXPECT_EQ(MKSIsFinite(1e38f), 1);
    EXPECT_EQ(MKSIsFinite(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(MKSIsFinite(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_FLOAT_EQ(MKSFMod(7.5f, 2.0f), 1.5f);
}

TEST(MathsScalar, AnglesInRadiansAndDegrees)
{
    // One tolerance serves radians and degrees. Near 180 neighbouring floats are about 1.5e-5
    // apart, so the degree results there may be off by one step at most. The two-argument
    // arctangent takes y first: (1, -1) is 135 degrees, while swapped arguments would give -45.
    struct {
        float got, expected;
    } cases[] = {
        {MKSSinDeg(90), 1},
        {MKSCosDeg(180), -1},
        {MKSTanDeg(45), 1},
        {MKSASinDeg(1), 90},
        {MKSACosDeg(-1), 180},
        {MKSATanDeg(1), 45},
        {MKSATan2Deg(1, -1), 135},
        {MKSATan2(-1, 0), -1.5707964f},
        {MKSSin(3.1415927f / 6), 0.5f},
        {MKSCos(0), 1},
        {MKSTan(0.5f), std::tan(0.5f)},
        {MKSASin(0.5f), 0.5235988f},
        {MKSACos(0), 1.5707964f},
        {MKSATan(1), 0.7853982f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.got, c.expected, 2e-5f);
}
