/** @file mk_maths.cpp The engine's maths library.
 *
 * Everything is single precision. Lengths go through MKSRSqrt, a reciprocal square root built from a
 * 256-byte table of mantissa estimates and five Newton steps; MKSSqrt is x times that. The estimate ignores
 * the parity of the exponent, so it can start off by a factor of the square root of two; five steps bring
 * it to float precision. Zero, negative and NaN arguments give 0 rather than a non-finite value, and
 * denormals are scaled into the normal range first so that the estimate is not far off.
 *
 * Spherical interpolation reads the angle between the two quaternions from a 257-entry table of arc
 * cosines, indexed by the dot product rounded down to a multiple of 1/128; close quaternions blend
 * linearly. The inverse classifies a matrix by its fourth column and takes the cheapest exact route.
 */
#include "engine/core/mk_maths.h"

#include "platform/d3dx/d3dx_maths.h"

#include <cmath>
#include <cstring>

// The rotation and translation builders start from a copy of this, and it is not const, so a write
// to it would change the matrices they build afterwards.
MKMatrix MKIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// InverseCofactor copies between the two types with memcpy, which needs equal sizes. The order of
// the elements is not checked here.
static_assert(sizeof(MKMatrix) == sizeof(D3dxMatrix), "MKMatrix and D3dxMatrix share one layout");

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

/** floor(256 x (sqrt(2 / (1 + j / 256)) - 1)): the top mantissa byte of 1 / sqrt for mantissa byte j. */
const uint8_t kRSqrtTable[256] = {
    106, 105, 104, 103, 103, 102, 101, 101, 100, 99, 99, 98, 97, 97, 96, 95, 95, 94, 93, 93, 92, 92, 91, 90, 90, 89,
    88,  88,  87,  87,  86,  85,  85,  84,  84,  83, 82, 82, 81, 81, 80, 80, 79, 78, 78, 77, 77, 76, 76, 75, 75, 74,
    74,  73,  72,  72,  71,  71,  70,  70,  69,  69, 68, 68, 67, 67, 66, 66, 65, 65, 64, 64, 63, 63, 62, 62, 61, 61,
    60,  60,  60,  59,  59,  58,  58,  57,  57,  56, 56, 55, 55, 54, 54, 54, 53, 53, 52, 52, 51, 51, 51, 50, 50, 49,
    49,  48,  48,  48,  47,  47,  46,  46,  45,  45, 45, 44, 44, 43, 43, 43, 42, 42, 41, 41, 41, 40, 40, 39, 39, 39,
    38,  38,  38,  37,  37,  36,  36,  36,  35,  35, 35, 34, 34, 33, 33, 33, 32, 32, 32, 31, 31, 31, 30, 30, 30, 29,
    29,  29,  28,  28,  28,  27,  27,  26,  26,  26, 25, 25, 25, 24, 24, 24, 23, 23, 23, 23, 22, 22, 22, 21, 21, 21,
    20,  20,  20,  19,  19,  19,  18,  18,  18,  17, 17, 17, 17, 16, 16, 16, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13,
    12,  12,  12,  12,  11,  11,  11,  10,  10,  10, 10, 9,  9,  9,  8,  8,  8,  8,  7,  7,  7,  7,  6,  6,  6,  5,
    5,   5,   5,   4,   4,   4,   4,   3,   3,   3,  3,  2,  2,  2,  2,  1,  1,  1,  1,  0,  0,  0,
};

// Entry i stands for the dot product (i - 128) / 128, so -1 to 1 inclusive takes 257 entries.
// MKSQuatSlerp makes its dot non-negative first and reads only entries 128 to 254.
const int kSlerpTableSize = 257;
float g_slerpTable[kSlerpTableSize];
int g_slerpTableFilled;

uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

/** y x (1.5 - h y²), one Newton step towards 1 / sqrt(2h). */
float NewtonStep(float y, float h)
{
    // The factor is 1 when h y² = 0.5, so a converged y stays put. For x = 4, h is 2, and y = 0.4
    // becomes 0.4 x (1.5 - 0.32) = 0.472 on its way to 0.5.
    return y * (1.5f - h * y * y);
}

float Dot3Rows(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Holds only when the upper 3 x 3 is orthonormal, because its transpose is then its inverse.
// ClassifyForInverse does not pick this route; a caller has to ask for it. d must not be s, since
// elements are still read after their mirror images are written.
void InverseRigid(const float *s, float *d)
{
    const float *t = &s[12];
    d[0] = s[0];
    d[1] = s[4];
    d[2] = s[8];
    d[4] = s[1];
    d[5] = s[5];
    d[6] = s[9];
    d[8] = s[2];
    d[9] = s[6];
    d[10] = s[10];
    d[3] = d[7] = d[11] = 0.0f;
    // From p' = p x R + t follows p = (p' - t) x transpose(R), so each new translation term is
    // minus the dot product of t with one source row.
    d[12] = -Dot3Rows(t, &s[0]);
    d[13] = -Dot3Rows(t, &s[4]);
    d[14] = -Dot3Rows(t, &s[8]);
    d[15] = 1.0f;
}

void InverseAffine(const float *s, float *d)
{
    float c00 = s[5] * s[10] - s[6] * s[9], c01 = s[6] * s[8] - s[4] * s[10], c02 = s[4] * s[9] - s[5] * s[8];
    float c10 = s[2] * s[9] - s[1] * s[10], c11 = s[0] * s[10] - s[2] * s[8], c12 = s[1] * s[8] - s[0] * s[9];
    float c20 = s[1] * s[6] - s[2] * s[5], c21 = s[2] * s[4] - s[0] * s[6], c22 = s[0] * s[5] - s[1] * s[4];
    // The determinant, expanded along the first row. A diagonal of 2, 4, 5 gives c00 = 20 and a
    // determinant of 40, so d[0] = 20 / 40 = 0.5. A zero determinant yields non-finite elements.
    float k = 1.0f / (s[0] * c00 + s[1] * c01 + s[2] * c02);
    // The cofactors go in transposed: c10 lands in row 0, column 1.
    d[0] = c00 * k;
    d[1] = c10 * k;
    d[2] = c20 * k;
    d[4] = c01 * k;
    d[5] = c11 * k;
    d[6] = c21 * k;
    d[8] = c02 * k;
    d[9] = c12 * k;
    d[10] = c22 * k;
    d[3] = d[7] = d[11] = 0.0f;
    d[15] = 1.0f;
    const float *t = &s[12];
    // Uses the 3 x 3 just written to d, so it has to come after those nine elements.
    d[12] = -(t[0] * d[0] + t[1] * d[4] + t[2] * d[8]);
    d[13] = -(t[0] * d[1] + t[1] * d[5] + t[2] * d[9]);
    d[14] = -(t[0] * d[2] + t[1] * d[6] + t[2] * d[10]);
}

void InverseCofactor(const float *s, float *d, int dropXYW)
{
    D3dxMatrix in, out;
    std::memcpy(in.m, s, sizeof(in.m));
    // Matters when the caller names MK_INVERSE_NO_XY_W itself; after classification these two
    // elements are already zero. The change is made in the copy, not in the source.
    if (dropXYW)
        in.m[3] = in.m[7] = 0.0f;
    D3dxMatrixCofactorInverse(&out, &in);
    std::memcpy(d, out.m, sizeof(out.m));
}

// The comparisons are exact. A fourth column of (0, 0, 0, 1.0001) misses the affine route and goes
// to the cofactor inverse, which costs more but handles it.
int ClassifyForInverse(const float *s)
{
    if (s[3] != 0.0f || s[7] != 0.0f)
        return MK_INVERSE_AUTO;
    if (s[11] == 0.0f && s[15] == 1.0f)
        return MK_INVERSE_AFFINE;
    return MK_INVERSE_NO_XY_W;
}

/** Square root as v x MKSRSqrt(v). */
float RootOf(float v)
{
    return v * MKSRSqrt(v);
}

void SetQuat(MKQuat *out, float w, float x, float y, float z)
{
    out->w = w;
    out->x = x;
    out->y = y;
    out->z = z;
}

} // namespace

float MKSRSqrt(float x)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, leaves
    // here too; x <= 0 would let it through.
    if (!(x > 0.0f))
        return 0.0f;
    if (std::isinf(x))
        return 0.0f;
    float scale = 1.0f;
    if (x < 1.17549435e-38f) {
        // Denormal: lift it by 2^64 so the exponent field means something; the root scales by 2^32.
        x *= 18446744073709551616.0f;
        scale = 4294967296.0f;
    }
    uint32_t bits = FloatBits(x);
    uint32_t e = (bits >> 23) & 0xFF;
    uint32_t j = (bits >> 15) & 0xFF;
    float h = x * 0.5f;
    // Subtracting from 380 and halving negates and halves the exponent, bias included. For x = 4,
    // e is 129 and j is 0, giving exponent field 125 and table byte 106, so y = 0.25 x 1.4140625 =
    // 0.3535. The true value is 0.5, the worst-case factor the Newton steps must remove. For x = 2
    // the start is already 0.7070.
    float y = BitsFloat((((380u - e) >> 1) << 23) | (uint32_t(kRSqrtTable[j]) << 15));
    for (int step = 0; step < 5; step++)
        y = NewtonStep(y, h);
    return y * scale;
}

float MKSSqrt(float x)
{
    // MKSRSqrt gives 0 for infinity, and infinity x 0 would be NaN, so infinity is returned
    // directly.
    if (std::isinf(x) && x > 0.0f)
        return x;
    return x > 0.0f ? x * MKSRSqrt(x) : 0.0f;
}

float MKSRSqrtFast(float x)
{
    // Halving the bit pattern and subtracting it from a constant roughly halves and negates the
    // exponent. There are no guards as in MKSRSqrt: zero comes out as a huge finite number, not 0,
    // so x should be positive and normal.
    int32_t i = int32_t(FloatBits(x)) >> 1;
    float y = BitsFloat(uint32_t(0x5F3759DF - i));
    float h = x * 0.5f;
    for (int step = 0; step < 3; step++)
        y = NewtonStep(y, h);
    return y;
}

float MKSLog2(float x)
{
    // The factor is 1 / ln 2, which makes this a base-2 logarithm: for 8, 2.0794 x 1.442695 is
    // about 3. Zero gives minus infinity and a negative x gives NaN.
    return float(std::log(double(x))) * 1.442695f;
}
float MKSFMod(float x, float y)
{
    // The result takes the sign of x: -5 and 3 give -2, not 1.
    return std::fmod(x, y);
}
int MKSIsFinite(float x)
{
    // An exponent field of all ones marks both infinities and NaN.
    return ((FloatBits(x) >> 23) & 0xFF) != 0xFF;
}

float MKSSin(float a)
{
    return float(std::sin(double(a)));
}
float MKSCos(float a)
{
    return float(std::cos(double(a)));
}
float MKSTan(float a)
{
    return float(std::tan(double(a)));
}
float MKSASin(float x)
{
    return float(std::asin(double(x)));
}
// An argument even slightly outside -1 to 1 gives NaN, so a dot product that may round past 1
// needs clamping by the caller.
float MKSACos(float x)
{
    return float(std::acos(double(x)));
}
float MKSATan(float x)
{
    return float(std::atan(double(x)));
}
float MKSATan2(float y, float x)
{
    return float(std::atan2(double(y), double(x)));
}
float MKSSinDeg(float a)
{
    return MKSSin(a * kPi / 180.0f);
}
float MKSCosDeg(float a)
{
    return MKSCos(a * kPi / 180.0f);
}
float MKSTanDeg(float a)
{
    return MKSTan(a * kPi / 180.0f);
}
float MKSASinDeg(float x)
{
    return MKSASin(x) * 180.0f / kPi;
}
float MKSACosDeg(float x)
{
    return MKSACos(x) * 180.0f / kPi;
}
float MKSATanDeg(float x)
{
    return MKSATan(x) * 180.0f / kPi;
}
float MKSATan2Deg(float y, float x)
{
    return MKSATan2(y, x) * 180.0f / kPi;
}

Vector4 Vector4::Transformed(MKMatrix m) const
{
    Vector4 r;
    MKTransformPoint4(&r, &m, this);
    return r;
}

void Vector4::Transform(MKMatrix m)
{
    MKTransformPoint4(this, &m, this);
}

// The input's w is ignored and taken as 1, so the translation row is added in full. Nothing is
// divided by the resulting w.
void MKTransformPoint4(Vector4 *out, const MKMatrix *m, const Vector4 *p)
{
    const float *a = m->m;
    float x = p->x * a[0] + p->y * a[4] + p->z * a[8] + a[12];
    float y = p->x * a[1] + p->y * a[5] + p->z * a[9] + a[13];
    float z = p->x * a[2] + p->y * a[6] + p->z * a[10] + a[14];
    float w = p->x * a[3] + p->y * a[7] + p->z * a[11] + a[15];
    *out = Vector4(x, y, z, w);
}

// Leaves out->w as it was and drops the computed w without dividing by it.
void MKTransformCoord(Vector4 *out, const MKMatrix *m, const Vector4 *p)
{
    Vector4 r;
    MKTransformPoint4(&r, m, p);
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

// Skips the translation row and leaves out->w untouched. Any scale in the 3 x 3 carries over to
// the length of the result.
void MKTransformNormal(Vector4 *out, const MKMatrix *m, const Vector4 *v)
{
    const float *a = m->m;
    float x = v->x * a[0] + v->y * a[4] + v->z * a[8];
    float y = v->x * a[1] + v->y * a[5] + v->z * a[9];
    float z = v->x * a[2] + v->y * a[6] + v->z * a[10];
    out->x = x;
    out->y = y;
    out->z = z;
}

// With row vectors the product applies a first, then b. Elements are stored while later ones still
// need the inputs, which is why out may be neither a nor b.
void MKMatrixMultiply(MKMatrix *out, const MKMatrix *a, const MKMatrix *b)
{
    for (int r = 0; r < 4; r++) {
        const float *ar = &a->m[r * 4];
        for (int c = 0; c < 4; c++)
            out->m[r * 4 + c] = ar[0] * b->m[c] + ar[1] * b->m[4 + c] + ar[2] * b->m[8 + c] + ar[3] * b->m[12 + c];
    }
}

MKMatrix *MKMatrixMultiplyAliasSafe(MKMatrix *out, const MKMatrix *a, const MKMatrix *b)
{
    if (out != a && out != b) {
        MKMatrixMultiply(out, a, b);
        return out;
    }
    MKMatrix t;
    MKMatrixMultiply(&t, a, b);
    *out = t;
    return out;
}

/** The identity with the 2 x 2 block at rows/columns (i, j) set to a rotation. */
static MKMatrix *PlaneRotation(MKMatrix *out, int i, int j, float angle)
{
    // With row vectors, +s at (i, j) makes a positive angle, in radians, turn axis i towards axis
    // j.
    float c = MKSCos(angle), s = MKSSin(angle);
    *out = MKIdentityMatrix;
    out->m[i * 4 + i] = c;
    out->m[i * 4 + j] = s;
    out->m[j * 4 + i] = -s;
    out->m[j * 4 + j] = c;
    return out;
}

MKMatrix *MKMatrixRotationX(MKMatrix *out, float angle)
{
    return PlaneRotation(out, 1, 2, angle);
}
MKMatrix *MKMatrixRotationY(MKMatrix *out, float angle)
{
    // The order (2, 0) keeps the axes cyclic: a quarter turn takes Z to X. Passing (0, 2) would
    // reverse the rotation.
    return PlaneRotation(out, 2, 0, angle);
}
MKMatrix *MKMatrixRotationZ(MKMatrix *out, float angle)
{
    return PlaneRotation(out, 0, 1, angle);
}

MKMatrix *MKMatrixTranslation(MKMatrix *out, float x, float y, float z)
{
    *out = MKIdentityMatrix;
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

static MKMatrix *TransposeBlock(MKMatrix *out, const MKMatrix *in, int size)
{
    // Starting from a full copy keeps the elements outside the block and lets out be the same
    // matrix as in.
    MKMatrix t = *in;
    for (int r = 0; r < size; r++)
        for (int c = 0; c < size; c++)
            t.m[r * 4 + c] = in->m[c * 4 + r];
    *out = t;
    return out;
}

MKMatrix *MKMatrixTranspose(MKMatrix *out, const MKMatrix *in)
{
    return TransposeBlock(out, in, 4);
}
MKMatrix *MKMatrixTranspose3x3(MKMatrix *out, const MKMatrix *in)
{
    return TransposeBlock(out, in, 3);
}

MKMatrix *MKSMatrixInverse(const MKMatrix *src, MKMatrix *dst, int kind)
{
    // A kind other than MK_INVERSE_AUTO is taken on the caller's word and not checked against the
    // matrix.
    if (kind == MK_INVERSE_AUTO)
        kind = ClassifyForInverse(src->m);
    // The helpers write here rather than to dst, which is what allows dst to be src.
    MKMatrix r;
    switch (kind) {
        case MK_INVERSE_RIGID:
            InverseRigid(src->m, r.m);
            break;
        case MK_INVERSE_AFFINE_3X3:
        case MK_INVERSE_AFFINE:
            InverseAffine(src->m, r.m);
            break;
        case MK_INVERSE_NO_XY_W:
            InverseCofactor(src->m, r.m, 1);
            break;
        // Also reached when the classifier returns MK_INVERSE_AUTO, its answer for a matrix with
        // no shortcut.
        default:
            InverseCofactor(src->m, r.m, 0);
            break;
    }
    *dst = r;
    return dst;
}

Vector4 RotateAroundAxis(Vector4 v, Vector4 axis, float angle)
{
    float c = MKSCosDeg(angle), s = MKSSinDeg(angle);
    // The part of v along the axis, which the turn must preserve: v.Scale(c) keeps c of it and
    // this restores the other 1 - c. The axis enters twice, so a length other than 1 would count
    // squared.
    Vector4 along = axis.Scale(MKDot3(axis, v) * (1.0f - c));
    return v.Scale(c).Add(axis.Cross(v).Scale(s)).Add(along);
}

int MKSQuatToMatrix(MKMatrix *out, float w, float x, float y, float z)
{
    float *m = out->m;
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[1] = 2.0f * x * y + 2.0f * w * z;
    m[2] = 2.0f * x * z - 2.0f * w * y;
    m[4] = 2.0f * x * y - 2.0f * w * z;
    m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[6] = 2.0f * y * z + 2.0f * w * x;
    m[8] = 2.0f * x * z + 2.0f * w * y;
    m[9] = 2.0f * y * z - 2.0f * w * x;
    m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    m[3] = m[7] = m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return 1;
}

int MKSMatrixToQuat(MKQuat *out, const MKMatrix *matrix)
{
    // The branch is chosen by the largest diagonal term so that the divisor D is never small.
    const float *m = matrix->m;
    float trace = m[0] + m[5] + m[10];
    if (trace > 1e-7f) {
        // For a pure rotation the trace is 4w² - 1, and m[6] - m[9] is 4wx. The identity has trace
        // 3, so w = 1 and d = 4. Scale in the 3 x 3 would break these relations.
        float w = RootOf(trace + 1.0f) * 0.5f, d = 4.0f * w;
        SetQuat(out, w, (m[6] - m[9]) / d, (m[8] - m[2]) / d, (m[1] - m[4]) / d);
    } else if (m[0] >= m[5] && m[0] >= m[10]) {
        // Here the diagonal sum is 4x². A half turn about X has diagonal 1, -1, -1, giving x = 1
        // and the quaternion (0, 1, 0, 0).
        float x = RootOf(m[0] - m[5] - m[10] + 1.0f) * 0.5f, d = 4.0f * x;
        SetQuat(out, (m[6] - m[9]) / d, x, (m[4] + m[1]) / d, (m[8] + m[2]) / d);
    } else if (m[5] < m[10]) {
        float z = RootOf(m[10] - m[0] - m[5] + 1.0f) * 0.5f, d = 4.0f * z;
        SetQuat(out, (m[1] - m[4]) / d, (m[8] + m[2]) / d, (m[9] + m[6]) / d, z);
    } else {
        float y = RootOf(m[5] - m[0] - m[10] + 1.0f) * 0.5f, d = 4.0f * y;
        SetQuat(out, (m[8] - m[2]) / d, (m[4] + m[1]) / d, y, (m[9] + m[6]) / d);
    }
    return 1;
}

void MKSSlerpTablesInit()
{
    if (g_slerpTableFilled)
        return;
    g_slerpTableFilled = 1;
    // Angles are stored as fractions of a full turn: entry 128, for a dot of 0, holds 0.25.
    for (int i = 0; i < kSlerpTableSize; i++)
        g_slerpTable[i] = MKSACos(float(i - 128) / 128.0f) / kTwoPi;
}

int MKSQuatSlerp(MKQuat *out, MKQuat q1, MKQuat q2, float t)
{
    MKSSlerpTablesInit();
    float dot = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    if (dot < 0.0f) {
        dot = -dot;
        // q and -q are the same rotation, so flipping q2 changes only the path, making it the
        // shorter one.
        SetQuat(&q2, -q2.w, -q2.x, -q2.y, -q2.z);
    }
    float a = 1.0f - t, b = t;
    // Only a dot in [0, 127/128) reads the table; NaN and anything larger (quaternions that are not unit
    // length) take the linear blend, so the index cannot leave the table.
    float scaled = 128.0f * dot;
    if (scaled < 127.0f) {
        int i = 128 + int(scaled);
        // The dot is rounded down, so the angle is slightly large: 0.503 scales to 64.38 and reads
        // entry 192, which is 60 degrees. Stopping below 127 also keeps the sine well away from
        // zero for the division.
        float theta = g_slerpTable[i] * kTwoPi;
        float r = 1.0f / MKSSin(theta);
        a = MKSSin((1.0f - t) * theta) * r;
        b = MKSSin(t * theta) * r;
    }
    // The result is not renormalised. Table rounding and the linear blend both leave its length
    // slightly off 1, so repeated use can drift.
    SetQuat(out, a * q1.w + b * q2.w, a * q1.x + b * q2.x, a * q1.y + b * q2.y, a * q1.z + b * q2.z);
    return 1;
}
