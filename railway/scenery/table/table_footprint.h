/** @file table_footprint.h Whether what stands on the table plane (a piece's ballast, an item's box) fits its top. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** How far a footprint may reach past the table's edge: ballast laid along an edge overhangs it a little. */
constexpr float kTableFootprintTolerance = 1.0f;

/**
 * Whether a footprint lies on the table top as it is drawn: every point of it on the top, or within tolerance of
 * its edge. A well cut out of an outline counts as off the table, and so does the gap between two outlines.
 * @param corners the footprint's corners in world units (x and y; z is ignored), in order round it, the last
 *                joined back to the first; one corner is a point
 * @param count corners in use
 * @param tolerance how far past the edge any of it may reach
 * @return 1 when it fits; 0 when some of it lies further off, or there is no table
 */
int32_t TableTopHoldsFootprint(const Vector4 *corners, int32_t count, float tolerance);
