/** @file mk_maths.h The engine's maths types and functions: Vector4, MKBox, MKMatrix, the engine quaternion,
 *  transforms, inverse, angle helpers and the table-driven square root. */
#pragma once

#include <cmath>
#include <cstdint>

float MKSSqrt(float x);
float MKSRSqrt(float x);

struct MKMatrix;

/** Four floats: a point, a direction, or a sphere (centre and radius in w).
 *  The arithmetic writes w = 0; assignment copies all four floats; lengths use x, y, z. */
struct Vector4 {
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float ax, float ay, float az, float aw = 0.0f) : x(ax), y(ay), z(az), w(aw) {}

    Vector4 Add(const Vector4 &b) const { return Vector4(x + b.x, y + b.y, z + b.z, 0.0f); }
    Vector4 Subtract(const Vector4 &b) const { return Vector4(x - b.x, y - b.y, z - b.z, 0.0f); }
    Vector4 Scale(float s) const { return Vector4(x * s, y * s, z * s, 0.0f); }
    Vector4 Divided(float s) const
    {
        float r = 1.0f / s;
        return Vector4(x * r, y * r, z * r, 0.0f);
    }
    Vector4 Negated() const { return Vector4(-x, -y, -z, 0.0f); }
    Vector4 Cross(const Vector4 &b) const
    {
        return Vector4(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0.0f);
    }
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return MKSSqrt(LengthSquared()); }
    Vector4 Normalised() const { return Scale(1.0f / MKSSqrt(LengthSquared())); }
    void Assign(const Vector4 &b)
    {
        x = b.x;
        y = b.y;
        z = b.z;
        w = b.w;
    }

    /** The point (x, y, z, 1) x m, keeping the computed w. */
    Vector4 Transformed(MKMatrix m) const;
    /** The same, written over this vector. */
    void Transform(MKMatrix m);
};

/** Dot product of the x, y, z parts. */
inline float MKDot3(const Vector4 &a, const Vector4 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/** An axis-aligned box from its least corner to its greatest (their w 0). One made by MKBoxEmpty holds nothing:
 *  growing it by a point makes that point both its corners. */
struct MKBox {
    Vector4 low, high;
};

/** A box that holds nothing yet. */
constexpr MKBox MKBoxEmpty()
{
    return {Vector4(1e30f, 1e30f, 1e30f, 0.0f), Vector4(-1e30f, -1e30f, -1e30f, 0.0f)};
}

/** @return whether nothing was put into a box since it was made empty */
inline bool MKBoxIsEmpty(const MKBox &box)
{
    return box.low.x > box.high.x;
}

/** Widens a box to hold another box; an empty one adds nothing. */
inline void MKBoxGrowBox(MKBox &box, const MKBox &other)
{
    box.low = Vector4(std::fmin(box.low.x, other.low.x), std::fmin(box.low.y, other.low.y),
                      std::fmin(box.low.z, other.low.z), 0.0f);
    box.high = Vector4(std::fmax(box.high.x, other.high.x), std::fmax(box.high.y, other.high.y),
                       std::fmax(box.high.z, other.high.z), 0.0f);
}

/** Widens a box to hold a point. */
inline void MKBoxGrow(MKBox &box, const Vector4 &point)
{
    MKBoxGrowBox(box, {point, point});
}

/** 4 x 4 floats, row by row: element (r, c) at m[4r + c]. Points are row vectors
 *  (p' = p x M) and the translation is row 3, the Direct3D layout. */
struct MKMatrix {
    float m[16];
};

extern MKMatrix MKIdentityMatrix;

/** Engine quaternion, scalar part first. */
struct MKQuat {
    float w, x, y, z;
};

/** Ways of inverting a matrix; MK_INVERSE_AUTO classifies it from its fourth column. */
enum {
    MK_INVERSE_AUTO = 0,       ///< choose; a matrix that is none of the below is inverted in full
    MK_INVERSE_RIGID = 1,      ///< rotation and translation only: transpose the 3 x 3
    MK_INVERSE_AFFINE_3X3 = 2, ///< affine: invert the 3 x 3, translation follows
    MK_INVERSE_AFFINE = 3,     ///< fourth column (0, 0, 0, 1)
    MK_INVERSE_NO_XY_W = 4,    ///< fourth column begins 0, 0
};

// Point and normal transforms. Each computes all of its results before writing, so out may be p or v.
void MKTransformPoint4(Vector4 *out, const MKMatrix *m, const Vector4 *p);
void MKTransformCoord(Vector4 *out, const MKMatrix *m, const Vector4 *p);
void MKTransformNormal(Vector4 *out, const MKMatrix *m, const Vector4 *v);

/** out = a x b; out must be distinct from a and b. */
void MKMatrixMultiply(MKMatrix *out, const MKMatrix *a, const MKMatrix *b);
/** out = a x b through a temporary when out is a or b; returns out. */
MKMatrix *MKMatrixMultiplyAliasSafe(MKMatrix *out, const MKMatrix *a, const MKMatrix *b);
MKMatrix *MKMatrixRotationX(MKMatrix *out, float angle);
MKMatrix *MKMatrixRotationY(MKMatrix *out, float angle);
MKMatrix *MKMatrixRotationZ(MKMatrix *out, float angle);
MKMatrix *MKMatrixTranslation(MKMatrix *out, float x, float y, float z);
MKMatrix *MKMatrixTranspose(MKMatrix *out, const MKMatrix *in);
/** Transposes the upper 3 x 3; row 3 and column 3 are copied unchanged. */
MKMatrix *MKMatrixTranspose3x3(MKMatrix *out, const MKMatrix *in);
/** Writes the inverse of src into dst (which may be src) and returns dst. No singular check. */
MKMatrix *MKSMatrixInverse(const MKMatrix *src, MKMatrix *dst, int kind);

/** v rotated about the unit axis by angle degrees; w = 0. */
Vector4 RotateAroundAxis(Vector4 v, Vector4 axis, float angle);

/** Rotation matrix of the unit quaternion (w, x, y, z); returns 1. */
int MKSQuatToMatrix(MKMatrix *out, float w, float x, float y, float z);
/** Quaternion of the rotation in the upper 3 x 3 of m; returns 1. */
int MKSMatrixToQuat(MKQuat *out, const MKMatrix *m);
/** Spherical interpolation from q1 (t = 0) to q2 (t = 1), the short way round; returns 1. */
int MKSQuatSlerp(MKQuat *out, MKQuat q1, MKQuat q2, float t);
void MKSSlerpTablesInit();

// Angles: radians, or degrees with the single-precision pi.
float MKSSin(float a);
float MKSCos(float a);
float MKSTan(float a);
float MKSASin(float x);
float MKSACos(float x);
float MKSATan(float x);
float MKSATan2(float y, float x);
float MKSSinDeg(float a);
float MKSCosDeg(float a);
float MKSTanDeg(float a);
float MKSASinDeg(float x);
float MKSACosDeg(float x);
float MKSATanDeg(float x);
float MKSATan2Deg(float y, float x);

/** 1 / square root by the bit-pattern estimate and three Newton steps (rougher than MKSRSqrt). */
float MKSRSqrtFast(float x);
/** Natural logarithm x 1.442695. */
float MKSLog2(float x);
float MKSFMod(float x, float y);
/** 1 unless x is infinite or NaN. */
int MKSIsFinite(float x);
