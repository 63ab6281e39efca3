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
#include "railway/track/track_draw.h"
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

/** Bisection steps that find how far along a drag the curve stays wide enough: the last step is 1/4096 of it. */
static constexpr int kFlexHoldSteps = 12;
static constexpr float kFlexStraightAside = 1e-6f; ///< a far end this little aside (per unit away) lies straight on

/**
 * Puts P1 and P2 a third and two thirds of the way round the circular arc that leaves P0 along T0 and reaches far,
 * in plan: the piece bends evenly along its length, as flexible track does when its end is drawn round. Straight
 * on (or straight back) they stand evenly along the line to far.
 */
static void PlaceInnerPointsOnArc(FlexCurve &curve, const Vector4 &far)
{
    const Vector4 &start = curve.controlPoints[0];
    const Vector4 t = TrackNormalised(Vector4(curve.tangents[0].x, curve.tangents[0].y, 0.0f, 0.0f), kTrackUnitX);
    const Vector4 n(-t.y, t.x, 0.0f, 0.0f);
    const float dx = far.x - start.x, dy = far.y - start.y;
    const float ahead = dx * t.x + dy * t.y, aside = dx * n.x + dy * n.y;
    const bool straight = !(std::fabs(aside) > kFlexStraightAside * std::sqrt(dx * dx + dy * dy));
    for (int k = 1; k <= 2; k++) {
        const float share = static_cast<float>(k) / 3.0f;
        Vector4 &p = curve.controlPoints[k];
        if (straight) {
            p = Vector4(start.x + share * dx, start.y + share * dy, 0.0f, p.w);
            continue;
        }
        // The centre lies on the normal at P0, radius away (signed: on the side far lies); the arc sweeps twice
        // the angle between T0 and the chord.
        const float radius = (dx * dx + dy * dy) / (2.0f * aside);
        const float turn = 2.0f * std::atan2(aside, ahead) * share;
        const float c = std::cos(turn), s = std::sin(turn);
        const float ox = -n.x * radius, oy = -n.y * radius; // from the centre to P0
        p = Vector4(start.x + n.x * radius + c * ox - s * oy, start.y + n.y * radius + s * ox + c * oy, 0.0f, p.w);
    }
}

bool FlexCurve::DragControlPoint(int i, Vector4 point, float minRadius)
{
    if (i < 0 || i >= static_cast<int>(kFlexControlPoints))
        return false;
    if (i == 3 && attached) {
        const float dx = controlPoints[3].x - point.x, dy = controlPoints[3].y - point.y;
        if (dx * dx + dy * dy <= kFlexDetachSquared)
            return false; // the far end stays on its open end
    }
    const FlexCurveState before = *this;
    const int32_t snappedBefore = gFlexSnappedOpenEnd;
    const float least = std::fmin(minRadius, TightestRadius());
    const Vector4 from = before.controlPoints[i];
    // The curve with point i a share f of the way from where it was to point.
    auto moveTo = [&](float f) {
        static_cast<FlexCurveState &>(*this) = before;
        gFlexSnappedOpenEnd = snappedBefore;
        const Vector4 at(from.x + (point.x - from.x) * f, from.y + (point.y - from.y) * f, 0.0f, point.w);
        if (i == 3)
            PlaceInnerPointsOnArc(*this, at);
        MoveControlPoint(i, at);
    };
    moveTo(1.0f);
    if (TightestRadius() >= least)
        return false;
    // The furthest point on the way that keeps the bend: the drag stops where the curve reaches it.
    float reached = 0.0f, missed = 1.0f;
    for (int step = 0; step < kFlexHoldSteps; step++) {
        const float f = 0.5f * (reached + missed);
        moveTo(f);
        (TightestRadius() >= least ? reached : missed) = f;
    }
    if (reached > 0.0f) {
        moveTo(reached);
    } else {
        static_cast<FlexCurveState &>(*this) = before;
        gFlexSnappedOpenEnd = snappedBefore;
        Rebuild(); // the trials left their picking trees in this curve's slot
    }
    return true;
}

bool FlexCurve::SnapToOpenEndWithin(const Vector4 *position, const Vector4 *direction, uint32_t index, float minRadius)
{
    const FlexCurveState before = *this;
    const int32_t snappedBefore = gFlexSnappedOpenEnd;
    SnapToOpenEnd(position, direction, index);
    if (TightestRadius() >= minRadius)
        return true;
    static_cast<FlexCurveState &>(*this) = before;
    gFlexSnappedOpenEnd = snappedBefore;
    Rebuild();
    return false;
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

float FlexGrabReach(const FlexCurve &curve)
{
    Vector4 start;
    curve.ControlPoint(start, 0);
    const float pixels = PixelsPerUnitAt(start);
    return pixels > 0.0f ? std::fmax(kFlexPickReach, kFlexGrabPixels / pixels) : kFlexPickReach;
}

int32_t FlexCurve::PickControlPoint(Vector4 origin, Vector4 direction, float reach) const
{
    int32_t picked = -1;
    float nearest = reach * reach;
    for (int i = 0; i < static_cast<int>(kFlexControlPoints); i++) {
        Vector4 point, tangent;
        if (i < 3)
            PointAndTangent(0.0f, i + 1, point, tangent);
        else
            PointAndTangent(1.0f, 3, point, tangent);
        Vector4 d = origin.Subtract(point);
        const float across = d.Subtract(direction.Scale(MKDot3(d, direction))).LengthSquared();
        // Within reach of several points, the one nearest the ray is under the pointer: grab regions wider than
        // the points lie apart then still give each point its own.
        if (across < reach * reach && across <= nearest) {
            picked = i;
            nearest = across;
        }
    }
    return picked;
}
