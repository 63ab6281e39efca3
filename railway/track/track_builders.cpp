/** @file track_builders.cpp Laying out straights, curves, bridges and the start of flexible track.
 *
 * Every builder fills the piece being laid from the selected open end. The end that
 * meets the open end (the attach end) is the open end reversed, kept even when the
 * open end is inclined, so the two always join. Straights and curves may climb or
 * fall by one fixed incline; the far end is then stopped at the table top or at the
 * height limit by scaling the incline down (or slightly up, to land exactly on the
 * limit). A curve's incline runs along its chord, which is what route evaluation
 * uses to put the height back onto the arc walked in plan.
 */
#include "railway/track/track_builders.h"

#include <cmath>

#include "railway/track/track_build_internal.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_maths.h"
#include "railway/track/track_piece.h"

static constexpr float kDegreesToRadians = 0.017453292f;
static constexpr float kGapFacingDot = 0.97f;
static constexpr float kGapReachSquared = 4.0f;

const OpenEnd *SelectedOpenEnd()
{
    int32_t selected = gTrackLayout.selectedOpenEnd;
    if (selected < 0 || static_cast<uint32_t>(selected) >= gTrackLayout.openEndCount)
        return nullptr;
    if (static_cast<uint32_t>(selected) >= kMaxOpenEnds)
        return nullptr;
    return &gTrackLayout.openEnds[selected];
}

void SetReversedEnd(OpenEnd &end, const OpenEnd &openEnd)
{
    end.position = openEnd.position;
    end.forward = openEnd.forward.Negated();
    end.side = openEnd.side.Negated();
    end.up = openEnd.up;
}

void SetSegmentRoute(TrackPiece &piece, uint32_t index, uint32_t from, uint32_t to, uint32_t directionFlag,
                     const TrackSegment *segments, uint32_t segmentCount)
{
    TrackRoute &route = piece.routes[index];
    route.piece = gTrackLayout.pieceCount;
    route.fromEnd = from;
    route.toEnd = to;
    route.kind = ROUTE_SEGMENTS;
    route.segmentCount = segmentCount;
    route.directionFlag = directionFlag;
    for (uint32_t i = 0; i < segmentCount && i < kMaxRouteSegments; i++)
        route.segments[i] = segments[i];
}

/** Fills the two routes of a plain straight: route 0 takes its frame from end 1, route 1 from end 1 reversed. */
static void SetStraightRoutes(TrackPiece &piece, float length)
{
    TrackSegment straight = {0.0f, length, 0.0f};
    SetSegmentRoute(piece, 0, 0, 1, 1, &straight, 1);
    SetSegmentRoute(piece, 1, 1, 0, 0, &straight, 1);
    piece.routeCount = 2;
    piece.endCount = 2;
}

float InclineValueFor(int gradient)
{
    static const float kSines[3] = {-kInclineSine, 0.0f, kInclineSine};
    if (gradient < -1)
        gradient = -1;
    if (gradient > 1)
        gradient = 1;
    return std::asin(kSines[gradient + 1]);
}

/**
 * Stops a far end at the table top or the height limit by rescaling the incline.
 * @param z0 height of the open end
 * @param run horizontal run of the piece
 * @param v the incline value, changed when clamped
 * @param outFarZ receives the far end's height
 */
static void ClampIncline(float z0, float run, float &v, float &outFarZ)
{
    float e = z0 + run * v;
    outFarZ = e;
    if (gTrackEdit.gradientSelection == 0 || run * v == 0.0f)
        return;
    if (e > 0.0f) {
        gTrackEdit.inclineClamped = 1;
        v = v * (-z0) / (e - z0);
        outFarZ = 0.0f;
    } else if (e < -kHeightClampAt) {
        gTrackEdit.inclineClamped = 1;
        v = v * (-kHeightLimit - z0) / (e - z0);
        outFarZ = -kHeightLimit;
    }
}

/** Sets a piece's placement frame. */
static void SetPlacement(TrackPiece &piece, const Vector4 &position, const Vector4 &forward, const Vector4 &side)
{
    piece.position = position;
    piece.forward = forward;
    piece.side = side;
    piece.up = forward.Cross(side);
}

/** Sets an end's frame with up = forward x side. */
static void SetEnd(OpenEnd &end, const Vector4 &position, const Vector4 &forward, const Vector4 &side)
{
    end.position = position;
    end.forward = forward;
    end.side = side;
    end.up = forward.Cross(side);
}

void OpenEndFrame(Vector4 outFrame[4])
{
    const OpenEnd *openEnd = SelectedOpenEnd();
    if (openEnd == nullptr)
        return;
    outFrame[0] = openEnd->position;
    outFrame[1] = TrackLevelled(openEnd->forward, kTrackUnitX);
    outFrame[2] = openEnd->side;
    outFrame[3] = outFrame[1].Cross(outFrame[2]);
}

/** Lays a straight of a length along a direction from the open end: ends, routes and saved end. */
static void LayStraight(TrackPiece &piece, const OpenEnd &openEnd, const Vector4 &forward, const Vector4 &side,
                        const Vector4 &farPosition, float length)
{
    SetPlacement(piece, openEnd.position, forward, side);
    SetReversedEnd(piece.ends[0], openEnd);
    SetEnd(piece.ends[1], farPosition, forward, side);
    SetStraightRoutes(piece, length);
    gTrackLayout.savedEnd.Assign(piece.ends[1]);
    gTrackEdit.endHeight = -farPosition.z;
}

/**
 * The short straight closes a gap to an open end that faces it within reach. The piece
 * is aimed at that end, so its routes finish exactly on it; an end that the aimed piece
 * would no longer face is passed over, because the piece could not join it.
 * @return 1 when a gap was found (far position, direction and length changed)
 */
static uint32_t CloseGap(const OpenEnd &openEnd, Vector4 &farPosition, Vector4 &forward, float &length)
{
    int32_t selected = gTrackLayout.selectedOpenEnd;
    for (uint32_t j = 0; j < gTrackLayout.openEndCount && j < kMaxOpenEnds; j++) {
        if (static_cast<int32_t>(j) == selected)
            continue;
        const OpenEnd &other = gTrackLayout.openEnds[j];
        if (!TrackEndsFace(farPosition, forward, other.position, other.forward, kGapReachSquared, kGapFacingDot))
            continue;
        Vector4 gap = other.position.Subtract(openEnd.position);
        float distance = gap.Length();
        if (!(distance < kShortStraightLength) || !(distance > 0.0f))
            continue;
        Vector4 aimed = gap.Scale(1.0f / distance);
        if (MKDot3(aimed.Negated(), other.forward) < kGapFacingDot)
            continue;
        farPosition.Assign(other.position);
        forward = aimed;
        length = distance;
        return 1;
    }
    return 0;
}

void BuildStraightPiece(float length)
{
    const OpenEnd *openEnd = SelectedOpenEnd();
    if (openEnd == nullptr)
        return;
    TrackPiece &piece = PieceBeingLaid();
    float v = InclineValueFor(gTrackEdit.gradientSelection);
    float farZ = 0.0f;
    ClampIncline(openEnd->position.z, length, v, farZ);
    Vector4 forward = TrackInclined(TrackLevelled(openEnd->forward, kTrackUnitX), v);
    Vector4 side = openEnd->side;
    Vector4 farPosition = openEnd->position.Add(forward.Scale(length));
    farPosition.z = farZ;
    if (gTrackEdit.currentType == TRACK_SHORT_STRAIGHT && CloseGap(*openEnd, farPosition, forward, length)) {
        side = TrackNormalised(kTrackUp.Cross(forward), openEnd->side);
        v = forward.z;
    }
    piece.gradient = gTrackEdit.gradientSelection;
    piece.inclineValue = v;
    LayStraight(piece, *openEnd, forward, side, farPosition, length);
}

void BuildCurvePiece(float radius, float angle, int hand)
{
    const OpenEnd *openEnd = SelectedOpenEnd();
    if (openEnd == nullptr)
        return;
    TrackPiece &piece = PieceBeingLaid();
    float arcLength = std::fabs(angle) * radius * kDegreesToRadians;
    Vector4 f = TrackLevelled(openEnd->forward, kTrackUnitX);
    Vector4 s = TrackLevelled(openEnd->side, kTrackUp.Cross(f));
    float a = hand == 0 ? angle : -angle;
    float turnSign = a < 0.0f ? -1.0f : 1.0f;
    Vector4 farForwardLevel = TrackTurnedZ(f, a);
    Vector4 farSide = TrackTurnedZ(s, a);
    Vector4 farPosition = openEnd->position.Add(f.Scale(std::fabs(MKSSinDeg(a)) * radius))
                              .Add(s.Scale((1.0f - MKSCosDeg(a)) * turnSign * radius));
    farPosition.z = openEnd->position.z;
    float chord = farPosition.Subtract(openEnd->position).Length();
    float v = InclineValueFor(gTrackEdit.gradientSelection);
    float farZ = 0.0f;
    ClampIncline(openEnd->position.z, chord, v, farZ);
    farPosition.z = farZ;
    gTrackEdit.endHeight = -farZ;

    OpenEnd farEnd;
    SetEnd(farEnd, farPosition, TrackInclined(farForwardLevel, v), farSide);
    OpenEnd attachEnd;
    SetReversedEnd(attachEnd, *openEnd);
    if (hand == 0) {
        piece.ends[0].Assign(attachEnd);
        piece.ends[1].Assign(farEnd);
        piece.gradient = gTrackEdit.gradientSelection;
        piece.inclineValue = v;
        SetPlacement(piece, openEnd->position, TrackInclined(f, v), openEnd->side);
        gTrackLayout.savedEnd.Assign(piece.ends[1]);
    } else {
        piece.ends[0].Assign(farEnd);
        piece.ends[1].Assign(attachEnd);
        piece.gradient = -gTrackEdit.gradientSelection;
        piece.inclineValue = -v;
        SetPlacement(piece, farPosition, farEnd.forward.Negated(), farSide.Negated());
        gTrackLayout.savedEnd.Assign(piece.ends[0]);
    }
    // Only the segment fields are rewritten, so the owner, joined flag and curve stay as the record had them.
    TrackSegment forwardArc = {radius, arcLength, angle};
    TrackSegment backwardArc = {radius, arcLength, -angle};
    SetSegmentRoute(piece, 0, 0, 1, 0, &forwardArc, 1);
    SetSegmentRoute(piece, 1, 1, 0, 0, &backwardArc, 1);
    piece.routeCount = 2;
    piece.endCount = 2;
}

void BuildFlexPiece()
{
    const OpenEnd *openEnd = SelectedOpenEnd();
    if (openEnd == nullptr)
        return;
    TrackPiece &piece = PieceBeingLaid();
    float v = InclineValueFor(gTrackEdit.gradientSelection);
    piece.inclineValue = v;
    piece.gradient = gTrackEdit.gradientSelection;
    SetPlacement(piece, openEnd->position, TrackInclined(TrackLevelled(openEnd->forward, kTrackUnitX), v),
                 openEnd->side);
    piece.curve.ownerIndex = gTrackLayout.pieceCount;
    if (!piece.curve.modified)
        piece.curve.attached = 0;
    piece.curve.SetEnds(&piece.position, &piece.forward);
    for (uint32_t r = 0; r < 2; r++) {
        TrackRoute &route = piece.routes[r];
        route.piece = gTrackLayout.pieceCount;
        route.fromEnd = r;
        route.toEnd = 1 - r;
        route.kind = r == 0 ? ROUTE_FLEX_FORWARD : ROUTE_FLEX_BACKWARD;
        route.segmentCount = 0;
        route.directionFlag = 0;
    }
    piece.routeCount = 2;
}

/**
 * Lays a bridge: a level straight of fixed length. A bridge cannot climb, so it is
 * built level whatever incline is selected.
 */
static void BuildBridge(float length)
{
    const OpenEnd *openEnd = SelectedOpenEnd();
    if (openEnd == nullptr)
        return;
    TrackPiece &piece = PieceBeingLaid();
    Vector4 forward = TrackLevelled(openEnd->forward, kTrackUnitX);
    piece.gradient = 0;
    piece.inclineValue = 0.0f;
    LayStraight(piece, *openEnd, forward, openEnd->side, openEnd->position.Add(forward.Scale(length)), length);
}

void BuildLongBridge()
{
    BuildBridge(TrackCatalogue::entries[TRACK_LONG_BRIDGE].length);
}

void BuildGirderBridge()
{
    BuildBridge(TrackCatalogue::entries[TRACK_GIRDER_BRIDGE].length);
}

void BuildPieceOfType(uint32_t type, int hand, int variant)
{
    switch (type) {
        case TRACK_LEFT_STANDARD_POINT:
            BuildLeftStandardPoint(variant);
            return;
        case TRACK_RIGHT_STANDARD_POINT:
            BuildRightStandardPoint(variant);
            return;
        case TRACK_Y_POINT:
            BuildYPoint(variant);
            return;
        case TRACK_LEFT_CURVED_POINT:
            BuildLeftCurvedPoint(variant);
            return;
        case TRACK_RIGHT_CURVED_POINT:
            BuildRightCurvedPoint(variant);
            return;
        case TRACK_LEFT_LONG_POINT:
            BuildLeftLongPoint(variant);
            return;
        case TRACK_RIGHT_LONG_POINT:
            BuildRightLongPoint(variant);
            return;
        case TRACK_LEFT_DIAMOND_CROSSING:
            BuildLeftDiamondCrossing(hand);
            return;
        case TRACK_RIGHT_DIAMOND_CROSSING:
            BuildRightDiamondCrossing(hand);
            return;
        case TRACK_LONG_BRIDGE:
            BuildLongBridge();
            return;
        case TRACK_GIRDER_BRIDGE:
            BuildGirderBridge();
            return;
        default:
            break;
    }
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    if (entry == nullptr)
        return;
    if (entry->builder == TRACK_BUILD_STRAIGHT)
        BuildStraightPiece(entry->length);
    if (entry->builder == TRACK_BUILD_CURVE)
        BuildCurvePiece(entry->radius, entry->angle, hand);
}
