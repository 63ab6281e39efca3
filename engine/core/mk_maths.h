/** @file mk_maths.h The engine's maths types: Vector4 and MKMatrix, shared by engine and railway. */
#pragma once

#include <cstdint>

float MKSSqrt(float x);
float MKSRSqrt(float x);

/** Four floats: a point, a direction, or a sphere (centre and radius in w).
 *  The arithmetic writes w = 0; assignment copies all four floats. */
struct Vector4 {
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float ax, float ay, float az, float aw = 0.0f) : x(ax), y(ay), z(az), w(aw) {}

    Vector4 Add(const Vector4 &b) const { return Vector4(x + b.x, y + b.y, z + b.z, 0.0f); }
    Vector4 Subtract(const Vector4 &b) const { return Vector4(x - b.x, y - b.y, z - b.z, 0.0f); }
    Vector4 Scale(float s) const { return Vector4(x * s, y * s, z * s, 0.0f); }
    Vector4 Divided(float s) const { float r = 1.0f / s; return Vector4(x * r, y * r, z * r, 0.0f); }
    Vector4 Negated() const { return Vector4(-x, -y, -z, 0.0f); }
    Vector4 Cross(const Vector4 &b) const
    {
        return Vector4(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0.0f);
    }
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return MKSSqrt(LengthSquared()); }
    Vector4 Normalised() const { return Scale(1.0f / MKSSqrt(LengthSquared())); }
    void Assign(const Vector4 &b) { x = b.x; y = b.y; z = b.z; w = b.w; }
};

/** Dot product of the x, y, z parts. */
inline float MKDot3(const Vector4 &a, const Vector4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/** 4 x 4 floats, row by row: element (r, c) at m[4r + c]. Points are row vectors
 *  (p' = p x M) and the translation is row 3, the Direct3D layout. */
struct MKMatrix {
    float m[16];
};

extern MKMatrix MKIdentityMatrix;
