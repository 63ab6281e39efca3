/** @file track_maths.h Small vector helpers shared by the track geometry files. */
#pragma once

#include <cmath>

#include "engine/core/mk_maths.h"

constexpr Vector4 kTrackUnitX(1.0f, 0.0f, 0.0f); ///< the x axis, the usual fallback direction
constexpr Vector4 kTrackUnitY(0.0f, 1.0f, 0.0f); ///< the y axis
constexpr Vector4 kTrackUp(0.0f, 0.0f, 1.0f);    ///< the vertical that pieces turn about

/** Shortest vector length treated as a direction; anything shorter has no direction. */
constexpr float kTrackTinyLength = 1e-12f;

/** @return v normalised (w = 0), or fallback when v has no length. */
inline Vector4 TrackNormalised(const Vector4 &v, const Vector4 &fallback)
{
    float lengthSquared = v.LengthSquared();
    if (!(lengthSquared > kTrackTinyLength))
        return fallback;
    return v.Scale(1.0f / std::sqrt(lengthSquared));
}

/** @return v with z dropped and normalised; fallback when v is vertical. */
inline Vector4 TrackLevelled(const Vector4 &v, const Vector4 &fallback)
{
    return TrackNormalised(Vector4(v.x, v.y, 0.0f), fallback);
}

/** @return a horizontal unit direction tilted to have the incline v as its z (w = 0). */
inline Vector4 TrackInclined(const Vector4 &horizontal, float v)
{
    Vector4 d = horizontal.Scale(std::sqrt(1.0f - v * v));
    d.z = v;
    return d;
}

/** @return the least of a and b in each of x, y and z (w = 0). */
inline Vector4 TrackLeast(const Vector4 &a, const Vector4 &b)
{
    return Vector4(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}

/** @return the greatest of a and b in each of x, y and z (w = 0). */
inline Vector4 TrackGreatest(const Vector4 &a, const Vector4 &b)
{
    return Vector4(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

/**
 * Two ends join, snap or close a gap when they are near and one faces the other: b's
 * forward points back along a's. Each caller has its own reach and tolerance.
 * @param aPosition, aForward the first end's point and outward direction
 * @param bPosition, bForward the second end's point and outward direction
 * @param reachSquared greatest squared distance between the points
 * @param facingDot least dot product of a's reversed forward with b's forward
 * @return true when both hold
 */
inline bool TrackEndsFace(const Vector4 &aPosition, const Vector4 &aForward, const Vector4 &bPosition,
                          const Vector4 &bForward, float reachSquared, float facingDot)
{
    return aPosition.Subtract(bPosition).LengthSquared() <= reachSquared &&
           MKDot3(aForward.Negated(), bForward) >= facingDot;
}

/** @return v turned by degrees about (0, 0, 1), x towards y (w = 0). */
inline Vector4 TrackTurnedZ(const Vector4 &v, float degrees)
{
    float c = MKSCosDeg(degrees), s = MKSSinDeg(degrees);
    return Vector4(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}
