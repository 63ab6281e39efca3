/** @file track_route.h Track positions: evaluating routes and moving along the joined pieces. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/track_piece.h"

/** One place on the track, facing the route's direction of travel. */
struct TrackPosition {
    uint32_t piece;   ///< index of the piece
    uint32_t route;   ///< route index within the piece (0 to 3)
    float distance;   ///< distance from the route's start, 0 to its length
    Vector4 position; ///< the point on the track
    Vector4 frame[3]; ///< forward (direction of travel), side, up
};

constexpr uint32_t kMaxRakes = 32;                             ///< rakes in a layout
constexpr uint32_t kStopsPerRake = 4;                          ///< both ends of a rake, each in both directions
constexpr uint32_t kMaxTrackStops = kMaxRakes * kStopsPerRake; ///< room for every rake's stops
constexpr uint32_t kStopFilterWords = 64;                      ///< 4096 bits: which routes may hold a stop

/**
 * What a series of moves must respect; the train code fills it before moving a rake.
 * The stop list is filled only through ClearTrackStops and AddTrackStop, which keep a
 * packed copy of each stop's piece and route beside it and a bit filter of the routes
 * that hold stops: every pass of every move asks for the stops on its route, and the
 * filter answers "none" for almost all of them without scanning the list.
 */
struct TrackFollowState {
    TrackPosition stops[kMaxTrackStops];   ///< places a moving position must not pass
    uint32_t stopCount;                    ///< entries in stops
    uint32_t occupancyBit;                 ///< OR-ed into the occupancy mask of every piece passed; 0 = none
    uint32_t blockingMask;                 ///< crossings whose occupancy shares a bit with this cannot be entered
    uint32_t stopKeys[kMaxTrackStops];     ///< piece and route of each stop, packed by AddTrackStop
    uint64_t stopFilter[kStopFilterWords]; ///< one bit per hashed key; set bits may hold stops
};

extern TrackFollowState gTrackFollow; ///< the route-following state

/** Empties the stop list. */
void ClearTrackStops();

/**
 * Adds a place that moving positions must not pass.
 * @param stop the place (copied whole)
 * @return 1 when added, 0 when the list is full
 */
uint32_t AddTrackStop(const TrackPosition &stop);

/**
 * Evaluates a route at a distance from its start.
 * @param route the route
 * @param distance distance along it (clamped to the route)
 * @param outPosition receives the point
 * @param outFrame receives forward, side and up
 * @return outFrame
 */
Vector4 *EvaluateRoute(const TrackRoute &route, float distance, Vector4 &outPosition, Vector4 outFrame[3]);

/**
 * EvaluateRoute with the up axis blended towards a neighbouring route near a joint.
 * @param route the route
 * @param distance distance along it
 * @param outPosition receives the point
 * @param outFrame receives forward, side and up
 * @param previous the route arriving at the start, or null
 * @param next the route leaving the end, or null
 */
void PlaceVehicleOnRoute(const TrackRoute &route, float distance, Vector4 &outPosition, Vector4 outFrame[3],
                         const TrackRoute *previous, const TrackRoute *next);

/**
 * Places a position at a fraction of a route.
 * @param position the position to set
 * @param piece piece index (up to the piece count: the piece being laid is accepted)
 * @param route route index
 * @param fraction fraction of the route's length, clamped to [0, 1]
 * @return 1 when placed, 0 when the piece or route does not exist (position unchanged)
 */
uint32_t TrackPositionAt(TrackPosition &position, uint32_t piece, uint32_t route, float fraction);

/**
 * Moves a position along the track, forwards for a positive distance, backwards for a negative one.
 * @param position the position to move
 * @param distance the signed distance to move
 * @return the part of the distance not travelled, with the sign of the move
 */
float MoveTrackPosition(TrackPosition &position, float distance);

/**
 * Moves a position backwards.
 * @param position the position to move
 * @param distance how far to move back (a value of 0 or less does not move)
 * @return minus the distance not travelled
 */
float MoveTrackPositionBack(TrackPosition &position, float distance);

/**
 * Moves a position onto the paired route, facing the other way at the same place.
 * @param position the position to reverse
 */
void ReverseTrackPosition(TrackPosition &position);
