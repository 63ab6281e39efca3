/** @file track_pick.h Spatial questions asked of the layout: boxes, point tests, picking, tints, piers. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/track_piece.h"

constexpr uint32_t kMaxPiers = 512;           ///< most piers placed under raised track
constexpr uint32_t kPierLevels = 7;           ///< pier models, one per height
extern const float kPierHeights[kPierLevels]; ///< height of each pier level

/** One pier under raised track. */
struct TrackPier {
    Vector4 foot;   ///< where the pier stands
    Vector4 axisA;  ///< horizontal axis: the track's side reversed
    Vector4 axisB;  ///< axis A turned by +90 degrees
    uint32_t level; ///< pier level 0 to 6
};

/** The piers of the layout. */
struct TrackPierList {
    TrackPier piers[kMaxPiers]; ///< placed piers
    uint32_t count;             ///< entries in piers
};

extern TrackPierList gTrackPiers; ///< the layout's piers

/** Recomputes the boxes of all laid pieces (and stamps their routes' and curves' piece index). */
void ComputePieceBounds();

/**
 * @param point the point tested
 * @param route the route sampled
 * @param r half the reach: samples closer than 2r count
 * @return 1 when a sample of the route lies closer than 2r to the point in three dimensions
 */
uint32_t PointNearRoute(const Vector4 &point, const TrackRoute &route, float r);

/**
 * PointNearRoute in plan (x and y only).
 * @param outZ receives the z of the sample hit
 * @return 1 on a hit
 */
uint32_t PointOverRoute(const Vector4 &point, const TrackRoute &route, float r, float &outZ);

/** @return 1 when route 0 of any laid piece passes within 2r of point in three dimensions. */
uint32_t PointHitsTrack(const Vector4 &point, float r);

/**
 * @param outZ receives the z of the track found
 * @return 1 when route 0 of any laid piece passes within 2r of point in plan
 */
uint32_t PointOverTrack(const Vector4 &point, float r, float &outZ);

/** @return PointOverTrack with r = 1.5 (within 3 units in plan); outZ gets the track's z. */
uint32_t PointNearTrack(const Vector4 &point, float &outZ);

/**
 * @param origin ray origin
 * @param direction unit ray direction
 * @return the piece hit nearest along the ray (the piece being laid included), -1 for none
 */
int32_t PickTrackPiece(const Vector4 &origin, const Vector4 &direction);

/**
 * @param piece a piece the pick returned, the piece being laid included
 * @return its catalogue number, 0 for none
 */
uint32_t PickedPieceCatalogueNumber(int32_t piece);

/**
 * @param piece piece index
 * @param outR, outG, outB receive the tint
 * @return 1 when the piece is drawn tinted
 */
uint32_t PieceTint(uint32_t piece, float &outR, float &outG, float &outB);

/** @return 1 when an end of the piece being laid, or the far point of its route 0, is in view. */
uint32_t IsPreviewVisible();

/** Recomputes the pier list. */
void PlacePiers();
