/** @file sk_maths.h Rotations, vectors and rotation matrices of the animation library.
 *
 * Every pose, key and blend of the library is computed with these three value types, and their
 * conventions decide the numbers an animation produces: a quaternion is stored vector part
 * first (x, y, z, w); products are Hamilton products; a vector is rotated by q as q^-1 v q, so
 * rotating by a and then by b is rotating by a x b; and blending is a polynomial approximation
 * of spherical interpolation, not a trigonometric one. Another convention gives mirrored or
 * inverted poses. All arithmetic is single precision and angles are radians.
 */
#pragma once

struct SkRotMatrix;
struct SkVec3;

/** A rotation quaternion, vector part first. */
struct SkRotQuat {
    float x = 0.0f; ///< vector part x
    float y = 0.0f; ///< vector part y
    float z = 0.0f; ///< vector part z
    float w = 1.0f; ///< scalar part

    SkRotQuat() = default;
    SkRotQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    void SetIdentity()
    {
        x = y = z = 0.0f;
        w = 1.0f;
    }
    void Set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Assign(const SkRotQuat &r) { *this = r; }
    /** this = this x r. */
    void MulAssign(const SkRotQuat &r);
    /** this = this x (v, 0). */
    void MulVecAssign(const SkVec3 &v);
    /** out = a x b. */
    static void Product(SkRotQuat &out, const SkRotQuat &a, const SkRotQuat &b);
    bool Equals(const SkRotQuat &r) const;
    /** True when every component differs from r's by less than tolerance. */
    bool NearlyEquals(const SkRotQuat &r, float tolerance) const;
    /** Moves towards r by the fraction t (approximate spherical interpolation, renormalised once). */
    void Blend(float t, const SkRotQuat &r);
    void Conjugate()
    {
        x = -x;
        y = -y;
        z = -z;
    }
    /** Conjugate divided by the squared norm; a zero quaternion stays zero. */
    void Invert();
    /** Scales the vector part so the quaternion is unit length with w kept; identity when it cannot. */
    void FixUnit();
    /** out = the rotation turning unit vector a onto unit vector b in this library's convention;
     *  for opposite vectors a half turn about a perpendicular axis. */
    static void ShortestArc(SkRotQuat &out, const SkVec3 &a, const SkVec3 &b);
    /** Sets the rotation of a rotation matrix. */
    void FromMatrix(const SkRotMatrix &m);
};

/** A vector of three floats. */
struct SkVec3 {
    float x = 0.0f; ///< x
    float y = 0.0f; ///< y
    float z = 0.0f; ///< z

    SkVec3() = default;
    SkVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void Assign(const SkVec3 &a) { *this = a; }
    void Clear() { x = y = z = 0.0f; }
    void Add(const SkVec3 &a)
    {
        x += a.x;
        y += a.y;
        z += a.z;
    }
    void Sub(const SkVec3 &a)
    {
        x -= a.x;
        y -= a.y;
        z -= a.z;
    }
    void Scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }
    /** Divides by s through its reciprocal; a zero divisor leaves the vector zero. */
    void Divide(float s);
    static void Sum(SkVec3 &out, const SkVec3 &a, const SkVec3 &b);
    static void Difference(SkVec3 &out, const SkVec3 &a, const SkVec3 &b);
    static void Scaled(SkVec3 &out, const SkVec3 &a, float s);
    static void ScaledBy(SkVec3 &out, float s, const SkVec3 &a) { Scaled(out, a, s); }
    /** out = a / s; a zero divisor gives zero. */
    static void Divided(SkVec3 &out, const SkVec3 &a, float s);
    static float Dot(const SkVec3 &a, const SkVec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static void Cross(SkVec3 &out, const SkVec3 &a, const SkVec3 &b);
    /** out = this x a. */
    void CrossInto(const SkVec3 &a, SkVec3 &out) const { Cross(out, *this, a); }
    float Length() const;
    /** Makes the vector unit length and returns the old length; a zero vector stays zero. */
    float Normalise();
    /** this += (a - this) t. */
    void Lerp(float t, const SkVec3 &a);
    bool Equals(const SkVec3 &a) const { return x == a.x && y == a.y && z == a.z; }
    bool NearlyEquals(const SkVec3 &a, float tolerance) const;
    /** this = q^-1 this q. */
    void Rotate(const SkRotQuat &q);
    /** this = M this. */
    void MulMatrix(const SkRotMatrix &m);
};

/** A 3 x 3 rotation matrix kept as three rows of four floats; the fourth float of each row is 0. */
struct SkRotMatrix {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}; ///< rows

    SkRotMatrix() = default;
    explicit SkRotMatrix(const SkRotQuat &q) { FromQuat(q); }

    void Clear();
    void Assign(const SkRotMatrix &a) { *this = a; }
    void FromQuat(const SkRotQuat &q);
    /** this = s a. */
    void SetScaled(float s, const SkRotMatrix &a);
    /** this += s a. */
    void AddScaled(float s, const SkRotMatrix &a);
    void Scale(float s);
    /** this = a this. */
    void PreMultiply(const SkRotMatrix &a);
    void RotationY(float angle);
    void RotationZ(float angle);
    void Transpose();
};
