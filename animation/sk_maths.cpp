/** @file sk_maths.cpp Rotations, vectors and rotation matrices of the animation library. */
#include "animation/sk_maths.h"

#include <cmath>

/* ---- SkRotQuat ------------------------------------------------------------------------------- */

void SkRotQuat::Product(SkRotQuat &out, const SkRotQuat &a, const SkRotQuat &b)
{
    // All four results are computed before out is written, so out may be a or b; MulAssign depends
    // on this.
    float x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    float y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    float z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    float w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    out.Set(x, y, z, w);
}

void SkRotQuat::MulAssign(const SkRotQuat &r)
{
    Product(*this, *this, r);
}

// Treats the vector as a quaternion with w = 0; Rotate uses it for the first half of its product.
void SkRotQuat::MulVecAssign(const SkVec3 &v)
{
    Product(*this, *this, SkRotQuat(v.x, v.y, v.z, 0.0f));
}

bool SkRotQuat::Equals(const SkRotQuat &r) const
{
    return x == r.x && y == r.y && z == r.z && w == r.w;
}

// Compares components, not rotations: q and -q turn alike but do not match. The comparison is
// strict, so a tolerance of 0 matches nothing.
bool SkRotQuat::NearlyEquals(const SkRotQuat &r, float tolerance) const
{
    return std::fabs(x - r.x) < tolerance && std::fabs(y - r.y) < tolerance && std::fabs(z - r.z) < tolerance &&
           std::fabs(w - r.w) < tolerance;
}

// The weights are exact at both ends: t = 0 gives 1 and 0, t = 1 gives 0 and 1. At t = 0.5 with d
// = 0 both are 0.6875, where true spherical interpolation has about 0.7071.
void SkRotQuat::Blend(float t, const SkRotQuat &r)
{
    float d = x * r.x + y * r.y + z * r.z + w * r.w;
    // r and -r are the same rotation, so a negative dot product means that blending towards -r is
    // the shorter way.
    bool flip = d < 0.0f;
    if (flip)
        d = -d;
    float u = 1.0f - t;
    float a = 1.0f - 0.5f * (3.0f - u) * u * u;
    float b = 1.0f - 0.5f * (3.0f - t) * t * t;
    float wr = a + (t - a) * d;
    float wq = b + (u - b) * d;
    if (flip)
        wr = -wr;
    x = wq * x + wr * r.x;
    y = wq * y + wr * r.y;
    z = wq * z + wr * r.z;
    w = wq * w + wr * r.w;
    /* One Newton step towards unit length is enough at the small errors the weights leave. */
    float n = w * w + x * x + y * y + z * z;
    // Approximates 1 / sqrt(n) near n = 1. For the case of two weights of 0.6875, n is about 0.945
    // and s about 1.027, which brings the weights to about 0.706.
    float s = (3.0f - n) * 0.5f;
    x *= s;
    y *= s;
    z *= s;
    w *= s;
}

void SkRotQuat::Invert()
{
    Conjugate();
    float n = x * x + y * y + z * z + w * w;
    if (n != 0.0f) {
        x /= n;
        y /= n;
        z /= n;
        w /= n;
    }
}

// With w = 0.6 and vector part (0.4, 0, 0), s is 0.16 and room 0.64, so f is 2 and x becomes 0.8.
void SkRotQuat::FixUnit()
{
    float s = x * x + y * y + z * z;
    float room = 1.0f - w * w;
    // Identity results when the vector part is zero and gives no axis, or when w alone already
    // reaches length 1.
    if (s != 0.0f && room > 0.0f) {
        float f = 1.0f / std::sqrt(s / room);
        x *= f;
        y *= f;
        z *= f;
    } else {
        SetIdentity();
    }
}

// Both vectors must be unit length. s is twice the cosine of half the angle, so c / s has the sine
// of the half angle as its length. The negative w gives the turn its direction under q^-1 v q.
// Equal vectors give (0, 0, 0, -1), which is also the identity.
void SkRotQuat::ShortestArc(SkRotQuat &out, const SkVec3 &a, const SkVec3 &b)
{
    SkVec3 c;
    SkVec3::Cross(c, a, b);
    float s = std::sqrt(2.0f * (SkVec3::Dot(a, b) + 1.0f));
    // Written as a negation so that NaN is caught too: rounding can push the dot product below -1
    // and make the square root invalid.
    if (!(s > 1e-6f)) {
        /* Opposite vectors: no single cross product gives the axis, so take one perpendicular
         * to a and turn half way round it (w = 0 either way). */
        SkVec3 axis;
        // Picks a coordinate axis that is not nearly parallel to a, so the cross product keeps a
        // usable length.
        SkVec3 other = std::fabs(a.x) < 0.9f ? SkVec3(1, 0, 0) : SkVec3(0, 1, 0);
        SkVec3::Cross(axis, a, other);
        axis.Normalise();
        out.Set(axis.x, axis.y, axis.z, 0.0f);
        return;
    }
    out.Set(c.x / s, c.y / s, c.z / s, -0.5f * s);
}

// Inverts FromQuat's layout. The trace of a rotation matrix is 4w² - 1, which yields w; the other
// components come from sums or differences of mirrored elements.
void SkRotQuat::FromMatrix(const SkRotMatrix &mat)
{
    const float(&m)[3][4] = mat.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    // Near a half turn w is close to 0 and cannot be divided by, so the largest diagonal element
    // selects x, y or z instead. A half turn about z has diagonal -1, -1, 1 and gives z = 1, f =
    // 0.25 and w = 0.
    if (trace > 1e-7f) {
        w = std::sqrt(trace + 1.0f) * 0.5f;
        float f = 1.0f / (4.0f * w);
        x = (m[1][2] - m[2][1]) * f;
        y = (m[2][0] - m[0][2]) * f;
        z = (m[0][1] - m[1][0]) * f;
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        x = std::sqrt(m[0][0] + 1.0f - m[1][1] - m[2][2]) * 0.5f;
        float f = 1.0f / (4.0f * x);
        y = (m[1][0] + m[0][1]) * f;
        z = (m[2][0] + m[0][2]) * f;
        w = (m[1][2] - m[2][1]) * f;
    } else if (m[1][1] < m[2][2]) {
        z = std::sqrt(m[2][2] + 1.0f - m[0][0] - m[1][1]) * 0.5f;
        float f = 1.0f / (4.0f * z);
        x = (m[2][0] + m[0][2]) * f;
        y = (m[2][1] + m[1][2]) * f;
        w = (m[0][1] - m[1][0]) * f;
    } else {
        y = std::sqrt(m[1][1] + 1.0f - m[0][0] - m[2][2]) * 0.5f;
        float f = 1.0f / (4.0f * y);
        x = (m[1][0] + m[0][1]) * f;
        z = (m[2][1] + m[1][2]) * f;
        w = (m[2][0] - m[0][2]) * f;
    }
}

/* ---- SkVec3 ---------------------------------------------------------------------------------- */

void SkVec3::Divide(float s)
{
    Divided(*this, *this, s);
}

void SkVec3::Sum(SkVec3 &out, const SkVec3 &a, const SkVec3 &b)
{
    out.Set(a.x + b.x, a.y + b.y, a.z + b.z);
}

void SkVec3::Difference(SkVec3 &out, const SkVec3 &a, const SkVec3 &b)
{
    out.Set(a.x - b.x, a.y - b.y, a.z - b.z);
}

void SkVec3::Scaled(SkVec3 &out, const SkVec3 &a, float s)
{
    out.Set(a.x * s, a.y * s, a.z * s);
}

void SkVec3::Divided(SkVec3 &out, const SkVec3 &a, float s)
{
    if (s == 0.0f) {
        out.Clear();
        return;
    }
    Scaled(out, a, 1.0f / s);
}

void SkVec3::Cross(SkVec3 &out, const SkVec3 &a, const SkVec3 &b)
{
    out.Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float SkVec3::Length() const
{
    return std::sqrt(Dot(*this, *this));
}

// A zero length reaches Divided, which clears the vector instead of dividing.
float SkVec3::Normalise()
{
    float length = Length();
    Divide(length);
    return length;
}

// t is not clamped, so values outside 0 to 1 extrapolate.
void SkVec3::Lerp(float t, const SkVec3 &a)
{
    x += (a.x - x) * t;
    y += (a.y - y) * t;
    z += (a.z - z) * t;
}

bool SkVec3::NearlyEquals(const SkVec3 &a, float tolerance) const
{
    return std::fabs(x - a.x) < tolerance && std::fabs(y - a.y) < tolerance && std::fabs(z - a.z) < tolerance;
}

// Uses the conjugate as the inverse, so q must be unit length; otherwise the vector is scaled by
// q's squared length. A quarter turn q = (0, 0, 0.7071, 0.7071) takes (1, 0, 0) to (0, -1, 0).
void SkVec3::Rotate(const SkRotQuat &q)
{
    SkRotQuat t(-q.x, -q.y, -q.z, q.w);
    t.MulVecAssign(*this);
    t.MulAssign(q);
    Set(t.x, t.y, t.z);
}

void SkVec3::MulMatrix(const SkRotMatrix &mat)
{
    const float(&m)[3][4] = mat.m;
    Set(m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
        m[2][0] * x + m[2][1] * y + m[2][2] * z);
}

/* ---- SkRotMatrix ----------------------------------------------------------------------------- */

void SkRotMatrix::Clear()
{
    for (auto &row : m)
        for (float &v : row)
            v = 0.0f;
}

// Expects a unit quaternion. The signs are laid out so that MulMatrix with this matrix gives the
// same result as Rotate with q.
void SkRotMatrix::FromQuat(const SkRotQuat &q)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1 - 2 * y * y - 2 * z * z;
    m[0][1] = 2 * z * w + 2 * x * y;
    m[0][2] = 2 * x * z - 2 * y * w;
    m[1][0] = 2 * x * y - 2 * z * w;
    m[1][1] = 1 - 2 * x * x - 2 * z * z;
    m[1][2] = 2 * x * w + 2 * y * z;
    m[2][0] = 2 * y * w + 2 * x * z;
    m[2][1] = 2 * y * z - 2 * x * w;
    m[2][2] = 1 - 2 * x * x - 2 * y * y;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void SkRotMatrix::SetScaled(float s, const SkRotMatrix &a)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            m[r][c] = s * a.m[r][c];
        m[r][3] = 0.0f;
    }
}

void SkRotMatrix::AddScaled(float s, const SkRotMatrix &a)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m[r][c] += s * a.m[r][c];
}

void SkRotMatrix::Scale(float s)
{
    SetScaled(s, *this);
}

// Each result element reads a whole column of the old matrix, so the product is built apart and
// copied at the end.
void SkRotMatrix::PreMultiply(const SkRotMatrix &a)
{
    SkRotMatrix out;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out.m[r][c] = a.m[r][0] * m[0][c] + a.m[r][1] * m[1][c] + a.m[r][2] * m[2][c];
        out.m[r][3] = 0.0f;
    }
    *this = out;
}

// The sine signs match FromQuat, so matrices from either source can be combined.
void SkRotMatrix::RotationY(float angle)
{
    Clear();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][2] = -s;
    m[1][1] = 1.0f;
    m[2][0] = s;
    m[2][2] = c;
}

void SkRotMatrix::RotationZ(float angle)
{
    Clear();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    m[2][2] = 1.0f;
}

void SkRotMatrix::Transpose()
{
    // Starting at r + 1 swaps each pair once; visiting the full square would swap everything back.
    for (int r = 0; r < 3; r++)
        for (int c = r + 1; c < 3; c++) {
            float t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
}
