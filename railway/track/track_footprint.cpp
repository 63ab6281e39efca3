/** @file track_footprint.cpp A piece's ballast outline on the table plane, and whether the table holds it.
 *
 * Route 2k + 1 runs over route 2k backwards, so only the even routes are outlined. A straight segment needs its
 * two ends; a bend a place every few degrees, so that its chords stray from the arc by far less than the table's
 * tolerance; flexible track, whose bends the curve alone knows, a place every few units. Whether the outline lies
 * on the table is the table's own answer, through the track's hooks.
 */
#include "railway/track/track_footprint.h"

#include <algorithm>
#include <cmath>

#include "railway/track/track_meshes.h"
#include "railway/track/track_route.h"
#include "railway/track/track_services.h"

static constexpr float kBendStepDegrees = 5.0f; ///< a radius-200 bend's chords stray 0.2 units from it
static constexpr float kFlexStep = 3.0f;        ///< units between places along flexible track

/** Appends the distances along the route at which its outline takes corners. */
static uint32_t OutlinePlaces(const TrackRoute &route, float *outDistances)
{
    uint32_t count = 0;
    outDistances[count++] = 0.0f;
    if (route.kind != ROUTE_SEGMENTS) {
        const uint32_t steps = std::clamp(static_cast<uint32_t>(std::ceil(route.length / kFlexStep)), 1u,
                                          kFootprintSamples - 1);
        for (uint32_t k = 1; k <= steps; k++)
            outDistances[count++] = route.length * static_cast<float>(k) / static_cast<float>(steps);
        return count;
    }
    float start = 0.0f;
    const uint32_t segments = std::min(route.segmentCount, kMaxRouteSegments);
    for (uint32_t i = 0; i < segments; i++) {
        const TrackSegment &segment = route.segments[i];
        const uint32_t steps = std::max(1u,
                                        static_cast<uint32_t>(std::ceil(std::fabs(segment.angle) / kBendStepDegrees)));
        for (uint32_t k = 1; k <= steps && count < kFootprintSamples; k++)
            outDistances[count++] = start + segment.length * static_cast<float>(k) / static_cast<float>(steps);
        start += segment.length;
    }
    return count;
}

uint32_t RouteBallastOutline(const TrackRoute &route, Vector4 *outCorners)
{
    float distances[kFootprintSamples];
    const uint32_t places = OutlinePlaces(route, distances);
    for (uint32_t k = 0; k < places; k++) {
        Vector4 at, frame[3];
        EvaluateRoute(route, distances[k], at, frame);
        const Vector4 side = frame[1].Scale(kTrackBallastEdge);
        outCorners[k] = Vector4(at.x + side.x, at.y + side.y, 0.0f, 0.0f);
        outCorners[2 * places - 1 - k] = Vector4(at.x - side.x, at.y - side.y, 0.0f, 0.0f);
    }
    return 2 * places;
}

uint32_t PieceFitsTable(const TrackPiece &piece)
{
    TrackServices &services = GetTrackServices();
    Vector4 corners[kFootprintCorners];
    for (uint32_t r = 0; r < piece.routeCount && r < kMaxPieceRoutes; r += 2) {
        const uint32_t count = RouteBallastOutline(piece.routes[r], corners);
        if (!services.footprintOnTable(corners, count))
            return 0;
    }
    return 1;
}

static uint32_t sPieceBeingLaidOff = 0;

void NotePieceBeingLaidFit()
{
    sPieceBeingLaidOff = gTrackLayout.selectedOpenEnd >= 0 && !PieceFitsTable(PieceBeingLaid()) ? 1u : 0u;
}

uint32_t PieceBeingLaidOffTable()
{
    return sPieceBeingLaidOff;
}
