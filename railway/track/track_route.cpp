/** @file track_route.cpp Evaluating routes and moving track positions across joints.
 *
 * A route is walked segment by segment from its starting frame. On two-ended pieces
 * the walk is done in plan and the incline is put back afterwards from the chord, so
 * a curve on a ramp climbs evenly with its horizontal distance; on points and
 * crossings, which are always level, the frame simply turns about its up axis.
 *
 * A move crosses joints by piece, route and distance alone and evaluates the frame
 * only where it ends. Points trailed against their setting, crossings held by another
 * rake, open ends and the listed stops end a move exactly there; the caller gets the
 * distance left over. A ring of zero-length routes would let a move go round for
 * ever without travelling, so the passes that make no progress are counted and
 * bounded by the number of routes in the layout.
 */
#include "railway/track/track_route.h"

#include <cmath>

#include "railway/track/track_maths.h"

TrackFollowState gTrackFollow;

static constexpr float kNoStop = 1e20f;

/** @return the piece record behind a route, null when its index is out of the table. */
static const TrackPiece *RoutePiece(const TrackRoute &route)
{
    return route.piece < kTrackPieceRecords ? &gTrackLayout.pieces[route.piece] : nullptr;
}

/** Evaluates a flexible route on its piece's curve, forwards or backwards. */
static void EvaluateFlexRoute(const TrackPiece &piece, const TrackRoute &route, float distance, Vector4 &outPosition,
                              Vector4 outFrame[3])
{
    if (route.kind == ROUTE_FLEX_FORWARD) {
        piece.curve.FrameAt(distance, outPosition, outFrame);
        return;
    }
    piece.curve.FrameAt(route.length - distance, outPosition, outFrame);
    outFrame[0] = outFrame[0].Negated();
    outFrame[1] = outFrame[1].Negated();
}

/** One arc step on a level multi-ended piece: the frame turns about its own up. */
static void ArcStepLevel(const TrackSegment &seg, float theta, Vector4 &position, Vector4 frame[3], const Vector4 &f0,
                         const Vector4 &s0)
{
    float sign = theta < 0.0f ? -1.0f : 1.0f;
    float r = seg.radius;
    position =
        position.Add(f0.Scale(std::fabs(MKSSinDeg(theta)) * r)).Add(s0.Scale((1.0f - MKSCosDeg(theta)) * sign * r));
    frame[0] = RotateAroundAxis(frame[0], frame[2], theta);
    frame[1] = RotateAroundAxis(frame[1], frame[2], theta);
}

/** One arc step on a two-ended piece: walked in plan, then given the piece's incline. */
static void ArcStepInclined(const TrackPiece &piece, const TrackRoute &route, const TrackSegment &seg, float theta,
                            Vector4 &position, Vector4 frame[3], Vector4 &f0, Vector4 &s0, const Vector4 &start)
{
    float sign = theta < 0.0f ? -1.0f : 1.0f;
    float r = seg.radius;
    f0 = TrackLevelled(f0, kTrackUnitX);
    s0 = TrackLevelled(s0, kTrackUnitY);
    Vector4 u0 = f0.Cross(s0);
    position =
        position.Add(f0.Scale(std::fabs(MKSSinDeg(theta)) * r)).Add(s0.Scale((1.0f - MKSCosDeg(theta)) * sign * r));
    f0 = RotateAroundAxis(f0, u0, theta);
    s0 = RotateAroundAxis(s0, u0, theta);
    if (piece.gradient == 0) {
        frame[0] = f0;
        frame[1] = s0;
        frame[2] = u0;
        return;
    }
    float g = route.fromEnd == 1 ? -piece.inclineValue : piece.inclineValue;
    Vector4 forward = TrackInclined(Vector4(f0.x, f0.y, 0.0f), g);
    float dx = position.x - start.x, dy = position.y - start.y;
    position.z += g * std::sqrt(dx * dx + dy * dy);
    frame[0] = forward;
    frame[1] = s0;
    frame[2] = forward.Cross(s0);
}

Vector4 *EvaluateRoute(const TrackRoute &route, float distance, Vector4 &outPosition, Vector4 outFrame[3])
{
    const TrackPiece *piece = RoutePiece(route);
    if (piece == nullptr || route.fromEnd >= kMaxPieceEnds || route.toEnd >= kMaxPieceEnds)
        return outFrame;
    if (route.kind != ROUTE_SEGMENTS) {
        EvaluateFlexRoute(*piece, route, distance, outPosition, outFrame);
        return outFrame;
    }
    const OpenEnd &from = piece->ends[route.fromEnd];
    const OpenEnd &to = piece->ends[route.toEnd];
    Vector4 position = from.position;
    if (route.directionFlag) {
        outFrame[0] = to.forward;
        outFrame[1] = to.side;
        outFrame[2] = to.up;
    } else {
        outFrame[0] = from.forward.Negated();
        outFrame[1] = from.side.Negated();
        outFrame[2] = from.up;
    }
    Vector4 f0 = outFrame[0], s0 = outFrame[1];
    float remaining = distance;
    uint32_t count = route.segmentCount < kMaxRouteSegments ? route.segmentCount : kMaxRouteSegments;
    for (uint32_t i = 0; i < count && remaining > 0.0f; i++) {
        const TrackSegment &seg = route.segments[i];
        float step = remaining < seg.length ? remaining : seg.length;
        remaining -= step;
        if (seg.angle == 0.0f) {
            position = position.Add(outFrame[0].Scale(step));
            continue;
        }
        float theta = seg.length > 0.0f ? step / seg.length * seg.angle : 0.0f;
        if (piece->endCount >= 3)
            ArcStepLevel(seg, theta, position, outFrame, f0, s0);
        else
            ArcStepInclined(*piece, route, seg, theta, position, outFrame, f0, s0, from.position);
    }
    outPosition = position;
    return outFrame;
}

void PlaceVehicleOnRoute(const TrackRoute &route, float distance, Vector4 &outPosition, Vector4 outFrame[3],
                         const TrackRoute *previous, const TrackRoute *next)
{
    Vector4 frame[3];
    EvaluateRoute(route, distance, outPosition, frame);
    float f = route.length > 0.0f ? distance / route.length : 0.5f;
    Vector4 up = frame[2];
    Vector4 neighbourPosition, neighbour[3];
    if (f < 0.5f && previous != nullptr) {
        EvaluateRoute(*previous, 0.99f * previous->length, neighbourPosition, neighbour);
        up = TrackNormalised(frame[2].Scale(f + 0.5f).Add(neighbour[2].Scale(0.5f - f)), frame[2]);
    } else if (f >= 0.5f && next != nullptr) {
        EvaluateRoute(*next, 0.01f * next->length, neighbourPosition, neighbour);
        up = TrackNormalised(frame[2].Scale(1.5f - f).Add(neighbour[2].Scale(f - 0.5f)), frame[2]);
    }
    outFrame[0] = frame[1].Cross(up);
    outFrame[1] = frame[1];
    outFrame[2] = up;
}

uint32_t TrackPositionAt(TrackPosition &position, uint32_t piece, uint32_t route, float fraction)
{
    if (piece > gTrackLayout.pieceCount || piece >= kTrackPieceRecords)
        return 0;
    const TrackPiece &record = gTrackLayout.pieces[piece];
    if (route >= record.routeCount || route >= kMaxPieceRoutes)
        return 0;
    if (!(fraction > 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    position.piece = piece;
    position.route = route;
    position.distance = fraction * record.routes[route].length;
    EvaluateRoute(record.routes[route], position.distance, position.position, position.frame);
    return 1;
}

/** @return the position's route, or null when the position names no route of the table. */
static const TrackRoute *PositionRoute(const TrackPosition &p)
{
    if (p.piece >= kTrackPieceRecords)
        return nullptr;
    const TrackPiece &piece = gTrackLayout.pieces[p.piece];
    if (p.route >= piece.routeCount || p.route >= kMaxPieceRoutes)
        return nullptr;
    return &piece.routes[p.route];
}

/** @return the joined piece at an end of a piece, or null when the end is open. */
static const TrackPiece *JoinedPiece(const TrackPiece &piece, uint32_t end, uint32_t &outEnd)
{
    if (end >= kMaxPieceEnds)
        return nullptr;
    const TrackConnection &link = piece.connections[end];
    if (link.piece < 0 || static_cast<uint32_t>(link.piece) >= kTrackPieceRecords)
        return nullptr;
    const TrackPiece &other = gTrackLayout.pieces[link.piece];
    if (link.end < 0 || static_cast<uint32_t>(link.end) >= other.endCount)
        return nullptr;
    outEnd = static_cast<uint32_t>(link.end);
    return &other;
}

/** @return the first route of the piece joined at an end that arrives at (arriving) or leaves from the joined end. */
static const TrackRoute *NeighbourRoute(const TrackPiece &piece, uint32_t end, bool arriving)
{
    uint32_t joinedEnd = 0;
    const TrackPiece *other = JoinedPiece(piece, end, joinedEnd);
    if (other == nullptr)
        return nullptr;
    for (uint32_t r = 0; r < other->routeCount && r < kMaxPieceRoutes; r++) {
        const TrackRoute &route = other->routes[r];
        if ((arriving ? route.toEnd : route.fromEnd) == joinedEnd)
            return &route;
    }
    return nullptr;
}

/** Evaluates a position where a forward move ends, tilting it towards the neighbouring route it is nearer. */
static void PlaceForward(TrackPosition &p, const TrackPiece &piece, const TrackRoute &route)
{
    bool nearStart = route.length > 0.0f && p.distance < 0.5f * route.length;
    const TrackRoute *previous = nearStart ? NeighbourRoute(piece, route.fromEnd, true) : nullptr;
    const TrackRoute *next = nearStart ? nullptr : NeighbourRoute(piece, route.toEnd, false);
    PlaceVehicleOnRoute(route, p.distance, p.position, p.frame, previous, next);
}

/** Evaluates a position where a backward move ends. */
static void PlaceBackward(TrackPosition &p, const TrackRoute &route)
{
    EvaluateRoute(route, p.distance, p.position, p.frame);
}

/** Routes taken entering points, by [backwards][entry end][set for the branch]; -1: trailed against the setting. */
static const int8_t kPointsEntryRoutes[2][3][2] = {
    {{0, 2}, {1, -1}, {-1, 3}},
    {{1, 3}, {0, -1}, {-1, 2}},
};

/**
 * @param piece the piece being entered
 * @param end the end it is entered at
 * @param backwards 1 when backing into it (the route must arrive at that end)
 * @return the route taken on the piece, or -1 when it may not be entered
 */
static int32_t RouteEntering(const TrackPiece &piece, uint32_t end, uint32_t backwards)
{
    if (piece.endCount == 3)
        return end < 3 ? kPointsEntryRoutes[backwards][end][piece.pointsState != 0] : -1;
    if (piece.endCount == 4 && (piece.occupancyMask & gTrackFollow.blockingMask) != 0)
        return -1;
    return static_cast<int32_t>(backwards ? end ^ 1u : end);
}

/** @return a stop key: piece and route packed into one word. */
static inline uint32_t StopKey(uint32_t piece, uint32_t route)
{
    return (piece << 2) | (route & 3u);
}

/** @return the filter bit of a stop key. */
static inline uint32_t StopFilterBit(uint32_t key)
{
    return (key * 2654435761u) >> 20;
}

/** @return 1 when a stop may lie on the route with that key (0 means certainly none). */
static inline uint32_t MayHoldStop(uint32_t key)
{
    uint32_t bit = StopFilterBit(key);
    return static_cast<uint32_t>(gTrackFollow.stopFilter[bit >> 6] >> (bit & 63)) & 1u;
}

void ClearTrackStops()
{
    gTrackFollow.stopCount = 0;
    for (uint32_t i = 0; i < kStopFilterWords; i++)
        gTrackFollow.stopFilter[i] = 0;
}

uint32_t AddTrackStop(const TrackPosition &stop)
{
    if (gTrackFollow.stopCount >= kMaxTrackStops)
        return 0;
    gTrackFollow.stops[gTrackFollow.stopCount] = stop;
    uint32_t key = StopKey(stop.piece, stop.route);
    gTrackFollow.stopKeys[gTrackFollow.stopCount] = key;
    uint32_t bit = StopFilterBit(key);
    gTrackFollow.stopFilter[bit >> 6] |= uint64_t{1} << (bit & 63);
    gTrackFollow.stopCount++;
    return 1;
}

/**
 * @param p the moving position
 * @param ahead 1 for the nearest stop at or beyond p, 0 for the nearest behind it (above 0, at most p)
 * @return that stop's distance; kNoStop ahead or 0 behind when there is none
 */
static float NearestStop(const TrackPosition &p, uint32_t ahead)
{
    float best = ahead ? kNoStop : 0.0f;
    uint32_t count = gTrackFollow.stopCount < kMaxTrackStops ? gTrackFollow.stopCount : kMaxTrackStops;
    uint32_t key = StopKey(p.piece, p.route);
    if (!MayHoldStop(key))
        return best;
    for (uint32_t i = 0; i < count; i++) {
        if (gTrackFollow.stopKeys[i] != key)
            continue;
        float e = gTrackFollow.stops[i].distance;
        bool nearer = ahead ? (p.distance <= e && e < best) : (best < e && e <= p.distance);
        if (nearer)
            best = e;
    }
    return best;
}

/** @return how many passes without progress can happen before a move must be going round a loop. */
static uint32_t IdlePassLimit()
{
    return (gTrackLayout.pieceCount + 1) * kMaxPieceRoutes + 1;
}

static void MarkOccupied(TrackPiece &piece)
{
    piece.occupancyMask |= gTrackFollow.occupancyBit;
}

float MoveTrackPosition(TrackPosition &p, float distance)
{
    if (distance < 0.0f)
        return MoveTrackPositionBack(p, -distance);
    float d = distance;
    uint32_t idlePasses = 0;
    do {
        const TrackRoute *route = PositionRoute(p);
        if (route == nullptr)
            return d;
        TrackPiece &piece = gTrackLayout.pieces[p.piece];
        float rem = route->length - p.distance;
        float stop = NearestStop(p, 1);
        bool stopFound = stop < kNoStop;
        if (stopFound)
            rem = stop - p.distance;
        MarkOccupied(piece);
        if (rem >= d) {
            p.distance += d;
            PlaceForward(p, piece, *route);
            return 0.0f;
        }
        if (rem > 0.0f)
            d -= rem;
        if (stopFound) {
            p.distance = stop;
            PlaceForward(p, piece, *route);
            return d;
        }
        uint32_t entryEnd = 0;
        const TrackPiece *next = JoinedPiece(piece, route->toEnd, entryEnd);
        int32_t nextRoute = next != nullptr ? RouteEntering(*next, entryEnd, 0) : -1;
        idlePasses = rem > 0.0f ? 0 : idlePasses + 1;
        if (nextRoute < 0 || static_cast<uint32_t>(nextRoute) >= next->routeCount || idlePasses > IdlePassLimit()) {
            p.distance = route->length;
            PlaceForward(p, piece, *route);
            return d;
        }
        p.piece = static_cast<uint32_t>(next - gTrackLayout.pieces);
        p.route = static_cast<uint32_t>(nextRoute);
        p.distance = 0.0f;
    } while (d > 0.0f);
    return 0.0f;
}

float MoveTrackPositionBack(TrackPosition &p, float distance)
{
    if (!(distance > 0.0f))
        return -distance;
    float d = distance;
    uint32_t idlePasses = 0;
    for (;;) {
        const TrackRoute *route = PositionRoute(p);
        if (route == nullptr)
            return -d;
        TrackPiece &piece = gTrackLayout.pieces[p.piece];
        MarkOccupied(piece);
        float stop = NearestStop(p, 0);
        bool stopFound = stop > 0.0f;
        float rem = stopFound ? p.distance - stop : p.distance;
        if (rem >= d) {
            p.distance -= d;
            PlaceBackward(p, *route);
            return -0.0f;
        }
        if (rem > 0.0f)
            d -= rem;
        if (stopFound) {
            p.distance = stop;
            PlaceBackward(p, *route);
            return -d;
        }
        uint32_t entryEnd = 0;
        const TrackPiece *previous = JoinedPiece(piece, route->fromEnd, entryEnd);
        int32_t previousRoute = previous != nullptr ? RouteEntering(*previous, entryEnd, 1) : -1;
        idlePasses = rem > 0.0f ? 0 : idlePasses + 1;
        if (previousRoute < 0 || static_cast<uint32_t>(previousRoute) >= previous->routeCount ||
            idlePasses > IdlePassLimit()) {
            p.distance = 0.0f;
            PlaceBackward(p, *route);
            return -d;
        }
        p.piece = static_cast<uint32_t>(previous - gTrackLayout.pieces);
        p.route = static_cast<uint32_t>(previousRoute);
        p.distance = previous->routes[previousRoute].length;
    }
}

void ReverseTrackPosition(TrackPosition &p)
{
    if (PositionRoute(p) == nullptr)
        return;
    p.route ^= 1u;
    const TrackRoute *route = PositionRoute(p);
    if (route == nullptr) {
        p.route ^= 1u;
        return;
    }
    p.distance = route->length - p.distance;
    EvaluateRoute(*route, p.distance, p.position, p.frame);
}
