/** @file d3dx_maths.cpp Matrix, vector, quaternion and plane helpers.
 *
 * These are the general-purpose versions the device code and the camera call: exact square roots and arc
 * cosines from the C library, no tables. Each function reads all of its inputs into locals before it writes
 * the output, so callers may pass the same object as input and output.
 */
#include "platform/d3dx/d3dx_maths.h"

#include <cmath>
#include <cstring>

namespace {

// Builds view, projection and rotation matrices and applies them to points, with quaternions and
// planes beside them. The two look-at functions share LookAlong and the two projections share
// Perspective, differing only in direction or sign. Project and Unproject both go through Combined
// and D3dxVec3TransformCoord, Unproject with the inverse. No state is kept between calls. This
// limit is a squared length, so directions shorter than about 1e-6 count as having none.
const float kDegenerateSq = 1e-12f;

D3dxVector3 Sub(const D3dxVector3 &a, const D3dxVector3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

D3dxVector3 Cross(const D3dxVector3 &a, const D3dxVector3 &b)
{
    // Order matters, as swapping the operands flips the result: x cross y is +z, y cross x is -z.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3dxVector3 &a, const D3dxVector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3dxVector3 Scaled(const D3dxVector3 &a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

/** Unit copy of a, or fallback when a has (almost) no length. */
D3dxVector3 UnitOr(const D3dxVector3 &a, const D3dxVector3 &fallback)
{
    float lengthSq = Dot(a, a);
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(lengthSq > kDegenerateSq))
        return fallback;
    return Scaled(a, 1.0f / std::sqrt(lengthSq));
}

/** A unit vector at right angles to the unit vector f: built from the world axis least aligned with f. */
D3dxVector3 AnyPerpendicular(const D3dxVector3 &f)
{
    float ax = std::fabs(f.x), ay = std::fabs(f.y), az = std::fabs(f.z);
    D3dxVector3 axis = {0.0f, 0.0f, 1.0f};
    // The smallest component marks the axis furthest from f, which keeps the cross product well
    // away from zero. For f = (0, 0, 1) the x axis is chosen and the result is (0, -1, 0).
    if (ax <= ay && ax <= az)
        axis = {1.0f, 0.0f, 0.0f};
    else if (ay <= az)
        axis = {0.0f, 1.0f, 0.0f};
    return UnitOr(Cross(axis, f), {0.0f, 1.0f, 0.0f});
}

/** View matrix from an eye and a unit forward axis f: right = up x f, up' = f x right. */
D3dxMatrix *LookAlong(D3dxMatrix *out, const D3dxVector3 &eye, const D3dxVector3 &f, const D3dxVector3 &up)
{
    D3dxVector3 r = Cross(up, f);
    // When up is parallel to f, or zero, the cross product vanishes and any perpendicular serves
    // as the right axis.
    r = Dot(r, r) > kDegenerateSq ? Scaled(r, 1.0f / std::sqrt(Dot(r, r))) : AnyPerpendicular(f);
    // Needs no normalising, since f and r are already unit length and at right angles.
    D3dxVector3 u = Cross(f, r);
    float *m = out->m;
    // The axes fill columns, not rows, so that a row vector times the matrix yields its dot
    // product with each axis.
    m[0] = r.x;
    m[1] = u.x;
    m[2] = f.x;
    m[3] = 0.0f;
    m[4] = r.y;
    m[5] = u.y;
    m[6] = f.y;
    m[7] = 0.0f;
    m[8] = r.z;
    m[9] = u.z;
    m[10] = f.z;
    m[11] = 0.0f;
    // Moves the eye to the origin. With the eye at (0, 0, -5) and f = +z, m[14] is 5, so the world
    // origin sits 5 units ahead.
    m[12] = -Dot(r, eye);
    m[13] = -Dot(u, eye);
    m[14] = -Dot(f, eye);
    m[15] = 1.0f;
    return out;
}

/** Perspective matrix; handedness -1 for right-handed, which mirrors z. */
D3dxMatrix *Perspective(D3dxMatrix *out, float fovY, float aspect, float zNear, float zFar, float handedness)
{
    // Cotangent of half the angle: a 90 degree field of view gives a scale of 1. The angle and
    // aspect must not be zero, and near and far must differ.
    float h = 1.0f / std::tan(fovY * 0.5f);
    float q = zFar / (zFar - zNear);
    std::memset(out->m, 0, sizeof(out->m));
    out->m[0] = h / aspect;
    out->m[5] = h;
    out->m[10] = q * handedness;
    // Copies z, or -z for the right-handed case, into w, which gives the perspective divide its
    // distance.
    out->m[11] = handedness;
    // Places the near plane at depth 0. With near 1 and far 101, q is 1.01: z = 1 gives 1.01 -
    // 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
    out->m[14] = -zNear * q;
    return out;
}

/** world x view x projection with null meaning identity. */
D3dxMatrix Combined(const D3dxMatrix *projection, const D3dxMatrix *view, const D3dxMatrix *world)
{
    D3dxMatrix result;
    D3dxMatrixIdentity(&result);
    // World comes first because row vectors meet the leftmost matrix first. Passing result as
    // output and operand relies on D3dxMatrixMultiply working in a local.
    if (world)
        result = *world;
    if (view)
        D3dxMatrixMultiply(&result, &result, view);
    if (projection)
        D3dxMatrixMultiply(&result, &result, projection);
    return result;
}

} // namespace

D3dxMatrix *D3dxMatrixIdentity(D3dxMatrix *out)
{
    std::memset(out->m, 0, sizeof(out->m));
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
    return out;
}

D3dxMatrix *D3dxMatrixMultiply(D3dxMatrix *out, const D3dxMatrix *a, const D3dxMatrix *b)
{
    // Built apart from out, because callers here pass the same matrix as output and as a.
    D3dxMatrix r;
    for (int row = 0; row < 4; row++) {
        for (int col = 0; col < 4; col++) {
            const float *ar = &a->m[row * 4];
            r.m[row * 4 + col] = ar[0] * b->m[col] + ar[1] * b->m[4 + col] + ar[2] * b->m[8 + col] +
                                 ar[3] * b->m[12 + col];
        }
    }
    *out = r;
    return out;
}

float D3dxMatrixCofactorInverse(D3dxMatrix *out, const D3dxMatrix *src)
{
    const float *a = src->m;
    // 2 x 2 minors of the top two rows (s) and the bottom two rows (c); every 3 x 3 cofactor is a
    // combination of one row's entries with these.
    float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    float c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    float c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    // Each top-row minor is paired with the bottom-row minor of the other two columns. For a
    // diagonal of 2, 2, 2, 1, s0 = 4 and c5 = 2, so the determinant is 8.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    float k = 1.0f / det;
    D3dxMatrix r;
    float *b = r.m;
    // The cofactors are written transposed: the first two columns of the result use the bottom
    // minors c, the last two the top minors s. In the diagonal example b[0] = 2 * 2 / 8 = 0.5.
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    *out = r;
    return det;
}

D3dxMatrix *D3dxMatrixInverse(D3dxMatrix *out, float *det, const D3dxMatrix *m)
{
    D3dxMatrix r;
    float d = D3dxMatrixCofactorInverse(&r, m);
    // Stored before the singular test, so the caller gets the determinant even when null is
    // returned.
    if (det)
        *det = d;
    // Also rejects NaN and overflowed determinants. On this path out keeps its earlier contents; a
    // tiny but nonzero determinant still passes.
    if (d == 0.0f || !std::isfinite(d))
        return nullptr;
    *out = r;
    return out;
}

D3dxMatrix *D3dxMatrixLookAtLH(D3dxMatrix *out, const D3dxVector3 *eye, const D3dxVector3 *target,
                               const D3dxVector3 *up)
{
    // Points from the eye to the target; when the two coincide the view faces +z.
    D3dxVector3 f = UnitOr(Sub(*target, *eye), {0.0f, 0.0f, 1.0f});
    return LookAlong(out, *eye, f, *up);
}

D3dxMatrix *D3dxMatrixLookAtRH(D3dxMatrix *out, const D3dxVector3 *eye, const D3dxVector3 *target,
                               const D3dxVector3 *up)
{
    // The right-handed view looks down -z, so its third axis points from the target back to the eye.
    D3dxVector3 f = UnitOr(Sub(*eye, *target), {0.0f, 0.0f, 1.0f});
    return LookAlong(out, *eye, f, *up);
}

D3dxMatrix *D3dxMatrixPerspectiveFovLH(D3dxMatrix *out, float fovY, float aspect, float zNear, float zFar)
{
    return Perspective(out, fovY, aspect, zNear, zFar, 1.0f);
}

D3dxMatrix *D3dxMatrixPerspectiveFovRH(D3dxMatrix *out, float fovY, float aspect, float zNear, float zFar)
{
    return Perspective(out, fovY, aspect, zNear, zFar, -1.0f);
}

D3dxMatrix *D3dxMatrixRotationYawPitchRoll(D3dxMatrix *out, float yaw, float pitch, float roll)
{
    float cy = std::cos(yaw), sy = std::sin(yaw);
    float cp = std::cos(pitch), sp = std::sin(pitch);
    float cr = std::cos(roll), sr = std::sin(roll);
    D3dxMatrix z, x, y;
    D3dxMatrixIdentity(&z);
    D3dxMatrixIdentity(&x);
    D3dxMatrixIdentity(&y);
    // Rows show where each axis goes: a roll of 90 degrees makes the first row (0, 1, 0), turning
    // +x into +y. In the same way pitch turns +y towards +z, and yaw turns +z towards +x.
    z.m[0] = cr;
    z.m[1] = sr;
    z.m[4] = -sr;
    z.m[5] = cr;
    x.m[5] = cp;
    x.m[6] = sp;
    x.m[9] = -sp;
    x.m[10] = cp;
    y.m[0] = cy;
    y.m[2] = -sy;
    y.m[8] = sy;
    y.m[10] = cy;
    // The matrix z doubles as the accumulator, holding roll times pitch before yaw is applied on
    // the right.
    D3dxMatrixMultiply(&z, &z, &x);
    return D3dxMatrixMultiply(out, &z, &y);
}

D3dxVector3 *D3dxVec3TransformCoord(D3dxVector3 *out, const D3dxVector3 *v, const D3dxMatrix *m)
{
    const float *a = m->m;
    float x = v->x * a[0] + v->y * a[4] + v->z * a[8] + a[12];
    float y = v->x * a[1] + v->y * a[5] + v->z * a[9] + a[13];
    float z = v->x * a[2] + v->y * a[6] + v->z * a[10] + a[14];
    float w = v->x * a[3] + v->y * a[7] + v->z * a[11] + a[15];
    // Affine matrices give w = 1 and pass through unchanged. A negative w is divided like any
    // other, so points behind a perspective camera still produce coordinates.
    float k = w != 0.0f ? 1.0f / w : 1.0f;
    *out = {x * k, y * k, z * k};
    return out;
}

// Leaves out the translation row and does not restore unit length. It multiplies by M itself, so
// surface normals stay perpendicular only under rotation and uniform scale.
D3dxVector3 *D3dxVec3TransformNormal(D3dxVector3 *out, const D3dxVector3 *v, const D3dxMatrix *m)
{
    const float *a = m->m;
    *out = {v->x * a[0] + v->y * a[4] + v->z * a[8], v->x * a[1] + v->y * a[5] + v->z * a[9],
            v->x * a[2] + v->y * a[6] + v->z * a[10]};
    return out;
}

D3dxVector3 *D3dxVec3Project(D3dxVector3 *out, const D3dxVector3 *v, const D3dxViewport *viewport,
                             const D3dxMatrix *projection, const D3dxMatrix *view, const D3dxMatrix *world)
{
    // Projected x and y run from -1 to 1, and y is flipped because screen rows grow downwards. In
    // a 640 x 480 viewport at the origin, (0, 0) lands on (320, 240) and y = 1 on row 0.
    D3dxMatrix all = Combined(projection, view, world);
    D3dxVector3 p;
    D3dxVec3TransformCoord(&p, v, &all);
    *out = {viewport->x + (1.0f + p.x) * viewport->width * 0.5f, viewport->y + (1.0f - p.y) * viewport->height * 0.5f,
            viewport->minZ + p.z * (viewport->maxZ - viewport->minZ)};
    return out;
}

D3dxVector3 *D3dxVec3Unproject(D3dxVector3 *out, const D3dxVector3 *v, const D3dxViewport *viewport,
                               const D3dxMatrix *projection, const D3dxMatrix *view, const D3dxMatrix *world)
{
    D3dxMatrix all = Combined(projection, view, world);
    // Inverting in place works because D3dxMatrixInverse writes its output last. When it fails,
    // out is left untouched.
    if (!D3dxMatrixInverse(&all, nullptr, &all))
        return nullptr;
    float depth = viewport->maxZ - viewport->minZ;
    // Undoes the viewport mapping: x = 320 in a 640 wide viewport returns to 0. An empty depth
    // range cannot be undone, so z becomes 0.
    D3dxVector3 p = {2.0f * (v->x - viewport->x) / viewport->width - 1.0f,
                     1.0f - 2.0f * (v->y - viewport->y) / viewport->height,
                     depth != 0.0f ? (v->z - viewport->minZ) / depth : 0.0f};
    return D3dxVec3TransformCoord(out, &p, &all);
}

D3dxQuaternion *D3dxQuaternionRotationMatrix(D3dxQuaternion *out, const D3dxMatrix *matrix)
{
    // Take the square root of the largest of 4w², 4x², 4y², 4z² so the divisor is never small.
    const float *m = matrix->m;
    float trace = m[0] + m[5] + m[10];
    D3dxQuaternion q;
    // The matrix must be a pure rotation, as scale would distort the result. In this branch s is
    // 4w: the identity has trace 3, so s = 4 and w = 1. A half turn about x has trace -1 and falls
    // to the next branch, where s = 4 and x = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[6] - m[9]) / s, (m[8] - m[2]) / s, (m[1] - m[4]) / s, 0.25f * s};
    } else if (m[0] >= m[5] && m[0] >= m[10]) {
        float s = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 2.0f;
        q = {0.25f * s, (m[4] + m[1]) / s, (m[8] + m[2]) / s, (m[6] - m[9]) / s};
    } else if (m[5] >= m[10]) {
        float s = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 2.0f;
        q = {(m[4] + m[1]) / s, 0.25f * s, (m[9] + m[6]) / s, (m[8] - m[2]) / s};
    } else {
        float s = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 2.0f;
        q = {(m[8] + m[2]) / s, (m[9] + m[6]) / s, 0.25f * s, (m[1] - m[4]) / s};
    }
    *out = q;
    return out;
}

D3dxQuaternion *D3dxQuaternionSlerp(D3dxQuaternion *out, const D3dxQuaternion *a, const D3dxQuaternion *b, float t)
{
    D3dxQuaternion q1 = *a, q2 = *b;
    float cosine = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // q and -q are the same rotation, so flipping one end selects the shorter arc. After a flip, t
    // = 1 gives -b rather than b.
    if (cosine < 0.0f) {
        cosine = -cosine;
        q2 = {-q2.x, -q2.y, -q2.z, -q2.w};
    }
    // These linear weights stay in use for nearly equal inputs, which also keeps a cosine rounded
    // above 1 away from acos. That blend is not normalised again, and t is not clamped.
    float wa = 1.0f - t, wb = t;
    // Near-parallel quaternions: sin θ is too small to divide by, and a linear blend is as good.
    if (cosine < 0.9999f) {
        float theta = std::acos(cosine);
        float r = 1.0f / std::sin(theta);
        // At 90 degrees apart and t = 0.5, both weights are sin 45 / sin 90, about 0.707, which
        // keeps unit length where weights of 0.5 would not.
        wa = std::sin((1.0f - t) * theta) * r;
        wb = std::sin(t * theta) * r;
    }
    *out = {wa * q1.x + wb * q2.x, wa * q1.y + wb * q2.y, wa * q1.z + wb * q2.z, wa * q1.w + wb * q2.w};
    return out;
}

D3dxPlane *D3dxPlaneFromPoints(D3dxPlane *out, const D3dxVector3 *p1, const D3dxVector3 *p2, const D3dxVector3 *p3)
{
    // The winding decides which side the normal faces; swapping p2 and p3 reverses it.
    D3dxVector3 n = Cross(Sub(*p2, *p1), Sub(*p3, *p1));
    float lengthSq = Dot(n, n);
    // Tested against exact zero, not kDegenerateSq, so very small triangles still get a plane. NaN
    // input fails here too.
    if (!(lengthSq > 0.0f)) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return nullptr;
    }
    // Must precede the offset, which is measured along the unit normal. Points (0, 0, 5), (1, 0,
    // 5) and (0, 1, 5) give n = (0, 0, 1) and d = -5.
    n = Scaled(n, 1.0f / std::sqrt(lengthSq));
    *out = {n.x, n.y, n.z, -Dot(n, *p1)};
    return out;
}
