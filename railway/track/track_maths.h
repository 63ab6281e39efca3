/** @file track_maths.h Small vector helpers shared by the track geometry files. */
#pragma once

#include <cmath>

#include "engine/core/mk_maths.h"

/** Shortest vector length treated as a direction; anything shorter has no direction. */
constexpr float kTrackTinyLength = 1e-12f;

/** @return v normalised (w = 0), or fallback when v has no length. */
inline Vector4 TrackNormalised(const Vector4 &v, const Vector4 &fallback)
{
    float lengthSquared = v.LengthSquared();
    if (!(lengthSquared > kTrackTinyLength)) return fallback;
    return v.Scale(1.0f / std::sqrt(lengthSquared));
}

/** @return v with z dropped and normalised; fallback when v is vertical. */
inline Vector4 TrackLevelled(const Vector4 &v, const Vector4 &fallback)
{
    return TrackNormalised(Vector4(v.x, v.y, 0.0f), fallback);
}

/** @return v turned by degrees about (0, 0, 1), x towards y (w = 0). */
inline Vector4 TrackTurnedZ(const Vector4 &v, float degrees)
{
    float c = MKSCosDeg(degrees), s = MKSSinDeg(degrees);
    return Vector4(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

