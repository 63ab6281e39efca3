/** @file track_points.cpp Points and the Y point: fixed three-ended shapes laid level at the open end.
 *
 * Each shape is described by the routes from its toe (end 0) to its two branches; the
 * branch ends are found by walking those routes in the shape's own plane, so the end
 * positions always agree with the routes the trains follow. The shape is then turned
 * and moved rigidly so that whichever end the variant names sits on the open end,
 * facing back along it. The right-hand pieces are the mirror images of the left.
 */
#include <cmath>

#include "railway/track/track_build_internal.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_maths.h"

/** Walks a route in the shape's plane from end 0 (origin, heading 0) and returns where it ends. */
static TrackShapeEnd WalkShapeRoute(const TrackSegment *segments, uint32_t count)
{
    TrackShapeEnd at = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; i++) {
        const TrackSegment &seg = segments[i];
        float ahead = seg.length, aside = 0.0f;
        if (seg.angle != 0.0f) {
            float sign = seg.angle < 0.0f ? -1.0f : 1.0f;
            ahead = std::fabs(MKSSinDeg(seg.angle)) * seg.radius;
            aside = (1.0f - MKSCosDeg(seg.angle)) * sign * seg.radius;
        }
        float c = MKSCosDeg(at.heading), s = MKSSinDeg(at.heading);
        at.x += ahead * c - aside * s;
        at.y += ahead * s + aside * c;
        at.heading += seg.angle;
    }
    return at;
}

/** @return a three-ended shape whose branch ends lie where routes 0 and 2 lead. */
static TrackShape PointsShape(const TrackSegment *toEnd1, uint32_t count1, const TrackSegment *toEnd2, uint32_t count2)
{
    TrackShape shape = {};
    shape.endCount = 3;
    shape.ends[0] = {0.0f, 0.0f, 180.0f};
    shape.ends[1] = WalkShapeRoute(toEnd1, count1);
    shape.ends[2] = WalkShapeRoute(toEnd2, count2);
    shape.segmentCounts[0] = count1;
    shape.segmentCounts[1] = count2;
    for (uint32_t i = 0; i < count1; i++)
        shape.segments[0][i] = toEnd1[i];
    for (uint32_t i = 0; i < count2; i++)
        shape.segments[1][i] = toEnd2[i];
    return shape;
}

TrackShape MirroredShape(const TrackShape &shape)
{
    TrackShape mirrored = shape;
    for (uint32_t e = 0; e < shape.endCount; e++) {
        mirrored.ends[e].y = -shape.ends[e].y;
        mirrored.ends[e].heading = -shape.ends[e].heading;
    }
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t i = 0; i < kMaxRouteSegments; i++)
            mirrored.segments[r][i].angle = -shape.segments[r][i].angle;
    return mirrored;
}

/** @return the segments of a route travelled backwards: reverse order, angles negated. */
static void ReversedSegments(const TrackSegment *segments, uint32_t count, TrackSegment *out)
{
    for (uint32_t i = 0; i < count; i++) {
        out[i] = segments[count - 1 - i];
        out[i].angle = -out[i].angle;
    }
}

void PlaceTrackShape(const TrackShape &shape, uint32_t attachEnd)
{
    Vector4 frame[4];
    if (SelectedOpenEnd() == nullptr)
        return;
    OpenEndFrame(frame);
    const Vector4 &origin = frame[0], &f = frame[1], &s = frame[2], &u = frame[3];
    TrackPiece &piece = PieceBeingLaid();
    if (attachEnd >= shape.endCount)
        attachEnd = 0;
    const TrackShapeEnd &attach = shape.ends[attachEnd];
    float phi = 180.0f - attach.heading;
    float cosPhi = MKSCosDeg(phi), sinPhi = MKSSinDeg(phi);
    for (uint32_t e = 0; e < shape.endCount; e++) {
        const TrackShapeEnd &shapeEnd = shape.ends[e];
        float dx = shapeEnd.x - attach.x, dy = shapeEnd.y - attach.y;
        float along = dx * cosPhi - dy * sinPhi, across = dx * sinPhi + dy * cosPhi;
        float c = MKSCosDeg(shapeEnd.heading + phi), sn = MKSSinDeg(shapeEnd.heading + phi);
        OpenEnd &end = piece.ends[e];
        end.position = origin.Add(f.Scale(along)).Add(s.Scale(across));
        end.position.z = origin.z;
        end.forward = f.Scale(c).Add(s.Scale(sn));
        end.side = f.Scale(-sn).Add(s.Scale(c));
        end.up = u;
    }
    // The attach end gets the levelled open-end frame exactly, free of rounding in the turn.
    OpenEnd &attached = piece.ends[attachEnd];
    attached.position = origin;
    attached.forward = f.Negated();
    attached.side = s.Negated();
    attached.up = u;
    piece.endCount = shape.endCount;
    piece.gradient = 0; // always level, whatever incline is selected
    piece.inclineValue = 0.0f;
    uint32_t branchEnd[2] = {1, shape.endCount == 4 ? 3u : 2u};
    uint32_t branchStart[2] = {0, shape.endCount == 4 ? 2u : 0u};
    for (uint32_t r = 0; r < 2; r++) {
        TrackSegment reversed[kMaxRouteSegments];
        ReversedSegments(shape.segments[r], shape.segmentCounts[r], reversed);
        SetSegmentRoute(piece, 2 * r, branchStart[r], branchEnd[r], 0, shape.segments[r], shape.segmentCounts[r]);
        SetSegmentRoute(piece, 2 * r + 1, branchEnd[r], branchStart[r], 0, reversed, shape.segmentCounts[r]);
    }
    piece.routeCount = 4;
    piece.position = piece.ends[0].position;
    piece.forward = piece.ends[0].forward.Negated();
    piece.side = piece.ends[0].side.Negated();
    piece.up = piece.ends[0].up;
    gTrackLayout.savedEnd.Assign(piece.ends[1]);
}

/** Arc lengths of the points' arcs, stored as constants like the catalogue's. */
static constexpr float kStandardArc = 17.2264f;
static constexpr float kLongArc = 8.60011f;
static constexpr float kCurvedMainArc = 25.80033f;
static constexpr float kCurvedBranchArc = 17.20022f;
static constexpr float kYArc = 16.72898f;

static const TrackShape &LeftStandardShape()
{
    static const TrackSegment main[1] = {{0.0f, 16.75f, 0.0f}};
    static const TrackSegment branch[1] = {{42.0f, kStandardArc, 23.5f}};
    static const TrackShape shape = PointsShape(main, 1, branch, 1);
    return shape;
}

static const TrackShape &LeftLongShape()
{
    static const TrackSegment main[1] = {{0.0f, 24.5f, 0.0f}};
    static const TrackSegment branch[2] = {{43.8f, kLongArc, 11.25f}, {0.0f, 16.084f, 0.0f}};
    static const TrackShape shape = PointsShape(main, 1, branch, 2);
    return shape;
}

static const TrackShape &LeftCurvedShape()
{
    static const TrackSegment main[1] = {{43.8f, kCurvedMainArc, 33.75f}};
    static const TrackSegment branch[2] = {{0.0f, 6.9721f, 0.0f}, {43.8f, kCurvedBranchArc, 22.5f}};
    static const TrackShape shape = PointsShape(main, 1, branch, 2);
    return shape;
}

static const TrackShape &YShape()
{
    static const TrackSegment main[1] = {{85.2f, kYArc, 11.25f}};
    static const TrackSegment branch[1] = {{85.2f, kYArc, -11.25f}};
    static const TrackShape shape = PointsShape(main, 1, branch, 1);
    return shape;
}

/** Lays points level at the open end, attached by the end the variant names (0 to 2). */
static void BuildPoints(const TrackShape &shape, int variant)
{
    uint32_t attach = variant >= 0 && variant <= 2 ? static_cast<uint32_t>(variant) : 0u;
    PlaceTrackShape(shape, attach);
}

void BuildLeftStandardPoint(int variant)
{
    BuildPoints(LeftStandardShape(), variant);
}

void BuildRightStandardPoint(int variant)
{
    static const TrackShape shape = MirroredShape(LeftStandardShape());
    BuildPoints(shape, variant);
}

void BuildLeftLongPoint(int variant)
{
    BuildPoints(LeftLongShape(), variant);
}

void BuildRightLongPoint(int variant)
{
    static const TrackShape shape = MirroredShape(LeftLongShape());
    BuildPoints(shape, variant);
}

void BuildLeftCurvedPoint(int variant)
{
    BuildPoints(LeftCurvedShape(), variant);
}

void BuildRightCurvedPoint(int variant)
{
    static const TrackShape shape = MirroredShape(LeftCurvedShape());
    BuildPoints(shape, variant);
}

void BuildYPoint(int variant)
{
    BuildPoints(YShape(), variant);
}
