/** @file flex_edit.cpp Laying out and reshaping the flexible track's curve. */
#include <cmath>

#include "railway/track/flex_curve.h"

static constexpr float kFreshSpacing = 15.0f;          ///< a fresh curve's control points are this far apart
static constexpr float kSameStartSquared = 0.001f;     ///< a start this close counts as unchanged
static constexpr float kSameDirectionDot = 0.99999f;   ///< a direction this parallel counts as unchanged

uint32_t FlexCurve::SetEnds(const Vector4 *position, const Vector4 *direction)
{
    if (!modified) {
        controlPoints[0].Assign(*position);
        tangents[0] = *direction;
        for (uint32_t i = 1; i < kFlexControlPoints; i++) controlPoints[i] = controlPoints[i - 1].Add(direction->Scale(kFreshSpacing));
        Rebuild();
        return 1;
    }
    bool sameStart = position->Subtract(controlPoints[0]).LengthSquared() <= kSameStartSquared;
    if (sameStart && std::fabs(MKDot3(*direction, tangents[0])) >= kSameDirectionDot) return 1;
    // The shape is carried to the new start: offsets unturned, tangents keeping their angle to T0.
    controlPoints[0].Assign(*position);
    tangents[0] = *direction;
    const Vector4 &t0 = tangents[0];
    for (uint32_t i = 1; i < kFlexControlPoints; i++) {
        controlPoints[i] = controlPoints[0].Add(offsets[i]);
        float c = turns[i].x, s = turns[i].y;
        tangents[i] = Vector4(c * t0.x - s * t0.y, c * t0.y + s * t0.x, c * t0.z, 0.0f);
    }
    Rebuild();
    return 1;
}
