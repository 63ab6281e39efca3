/** @file flex_edit.cpp Shaping a flexible curve: laying it out, dragging, snapping, moving, turning, picking.
 *
 * A modified curve remembers its shape relative to its start (offsets from P0 and the
 * turn of every tangent from T0), so that when the piece being laid moves to another
 * open end the shape is carried along: the offsets unturned, the tangents keeping their
 * angle to the new start direction. Every change ends with a rebuild, so heights, arc
 * lengths and the picking tree always follow the control points.
 */
#include "railway/track/flex_edit.h"

#include <cmath>

#include "railway/track/flex_curve.h"
#include "railway/track/track_maths.h"
#include "railway/track/track_piece.h"

int32_t gFlexSnappedOpenEnd = -1;

bool FlexPieceUnder(const FlexCurve &curve, float x, float y, float reach)
{
    const float reachSquared = reach * reach;
    auto near = [&](const Vector4 &at) { return (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y) <= reachSquared; };
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        Vector4 point;
        if (near(curve.ControlPoint(point, static_cast<int>(i))))
            return true;
    }
    // Samples a quarter of the reach apart: a point just within reach of the curve between two is within reach
    // of one of them but for a hair.
    const float length = curve.Length();
    const int32_t steps = length > 0.0f ? static_cast<int32_t>(std::fmin(1024.0f, std::ceil(4.0f * length / reach)))
                                        : 0;
    for (int32_t k = 0; k <= steps; k++) {
        Vector4 at, frame[3];
        curve.FrameAt(steps ? length * static_cast<float>(k) / static_cast<float>(steps) : 0.0f, at, frame);
        if (near(at))
            return true;
    }
    return false;
}

static constexpr float kSameStartSquared = 0.001f;
static constexpr float kSameDirectionDot = 0.99999f;

/** @return v with w = 0. */
static Vector4 Direction(const Vector4 &v)
{
    return Vector4(v.x, v.y, v.z, 0.0f);
}

uint32_t FlexCurve::SetEnds(const Vector4 *position, const Vector4 *direction)
{
    if (!modified) {
        controlPoints[0] = *position;
        tangents[0] = *direction;
        for (uint32_t i = 1; i < kFlexControlPoints; i++)
            controlPoints[i] = controlPoints[i - 1].Add(direction->Scale(kFlexFreshSpacing));
        Rebuild();
        return 1;
    }
    float moved = position->Subtract(controlPoints[0]).LengthSquared();
    float dot = MKDot3(*direction, tangents[0]);
    if (moved <= kSameStartSquared && (dot >= kSameDirectionDot || dot <= -kSameDirectionDot))
        return 1;
    controlPoints[0] = *position;
    tangents[0] = *direction;
    const Vector4 &t0 = tangents[0];
    for (uint32_t i = 1; i < kFlexControlPoints; i++) {
        controlPoints[i] = controlPoints[0].Add(Direction(offsets[i]));
        float c = turns[i].x, s = turns[i].y;
        tangents[i] = Vector4(c * t0.x - s * t0.y, c * t0.y + s * t0.x, c * t0.z, 0.0f);
    }
    Rebuild();
    return 1;
}

void FlexCurve::MoveControlPoint(int i, Vector4 point)
{
    if (i < 0 || i >= static_cast<int>(kFlexControlPoints))
        return;
    if (i == 0 && attached)
        return;
    if (i == 3 && attached) {
        float dx = controlPoints[3].x - point.x, dy = controlPoints[3].y - point.y;
        if (dx * dx + dy * dy <= kFlexDetachSquared)
            return;
        attached = 0;
        gFlexSnappedOpenEnd = -1;
    }
    controlPoints[i] = Vector4(point.x, point.y, 0.0f, point.w);
    modified = 1;
    Rebuild();
}

void FlexCurve::SnapToOpenEnd(const Vector4 *position, const Vector4 *direction, uint32_t index)
{
    attachIndex = index;
    attached = 1;
    controlPoints[3] = *position;
    tangents[3] = *direction;
    Rebuild();
    float best = 1e20f;
    for (uint32_t k = 0; k < gTrackLayout.openEndCount && k < kMaxOpenEnds; k++) {
        if (static_cast<int32_t>(k) == gTrackLayout.selectedOpenEnd)
            continue;
        float squared = gTrackLayout.openEnds[k].position.Subtract(*position).LengthSquared();
        if (squared < best) {
            best = squared;
            gFlexSnappedOpenEnd = static_cast<int32_t>(k);
        }
    }
}

void FlexCurve::Translate(Vector4 offset)
{
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        controlPoints[i].x += offset.x;
        controlPoints[i].y += offset.y;
        controlPoints[i].z += offset.z;
    }
    Rebuild();
}

void FlexCurve::Rotate(float angle, Vector4 pivot)
{
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        Vector4 turned = RotateAroundAxis(controlPoints[i].Subtract(pivot), kTrackUp, angle);
        controlPoints[i] = Vector4(pivot.x + turned.x, pivot.y + turned.y, pivot.z + turned.z, 0.0f);
        tangents[i] = RotateAroundAxis(tangents[i], kTrackUp, angle);
    }
    Rebuild();
}

int32_t FlexCurve::PickControlPoint(Vector4 origin, Vector4 direction) const
{
    int32_t picked = -1;
    for (int i = 0; i < static_cast<int>(kFlexControlPoints); i++) {
        Vector4 point, tangent;
        if (i < 3)
            PointAndTangent(0.0f, i + 1, point, tangent);
        else
            PointAndTangent(1.0f, 3, point, tangent);
        Vector4 d = origin.Subtract(point);
        Vector4 across = d.Subtract(direction.Scale(MKDot3(d, direction)));
        if (across.LengthSquared() < kFlexPickSquared)
            picked = i;
    }
    return picked;
}
