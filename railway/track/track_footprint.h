/** @file track_footprint.h A piece's ballast outline on the table plane, and whether the table holds it. */
#pragma once

#include <cstdint>

#include "railway/track/track_piece.h"

constexpr uint32_t kFootprintSamples = 64; ///< most places along a route its outline passes
/** Corners of one route's outline: both sides of each place. */
constexpr uint32_t kFootprintCorners = 2 * kFootprintSamples;

/**
 * The outline of a route's ballast on the table plane: out along its left edge and back along its right, with a
 * corner at each end of a straight and every few degrees round a bend, as the far forms draw it.
 * @param route a route of a piece in the layout's table (its piece index names its record)
 * @param outCorners receives the corners, kFootprintCorners at most
 * @return the corners written
 */
uint32_t RouteBallastOutline(const TrackRoute &route, Vector4 *outCorners);

/** @return 1 when the table holds the ballast of every route of the piece (the hook's answer) */
uint32_t PieceFitsTable(const TrackPiece &piece);

/** Notes, once a frame before the layout is drawn, whether the table holds the piece being laid. */
void NotePieceBeingLaidFit();

/** @return 1 when the last note found the piece being laid off the table: it shows in the refusal colour */
uint32_t PieceBeingLaidOffTable();
