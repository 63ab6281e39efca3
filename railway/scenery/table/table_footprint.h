/** @file table_footprint.h Whether what stands on the table plane (a piece's ballast, an item's box) fits its top. */
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/mk_maths.h"

struct TableOutlineMesh;
struct TablePolygon;

/** How far a footprint may reach past the table's edge: ballast laid along an edge overhangs it a little. */
constexpr float kTableFootprintTolerance = 1.0f;

/**
 * Whether a footprint lies on the table top as it is drawn: every point of it on the top, or within tolerance of
 * its edge. A well cut out of an outline counts as off the table, and so does the gap between two outlines.
 * @param corners the footprint's corners in world units (x and y; z is ignored), in order round it, the last
 *                joined back to the first; one corner is a point
 * @param count corners in use
 * @param tolerance how far past the edge any of it may reach
 * @return whether it fits: false when some of it lies further off, or there is no table
 */
bool TableTopHoldsFootprint(const Vector4 *corners, int32_t count, float tolerance);

/**
 * Finds the point of the table top farthest from its edges: the middle of its widest part. Depths are measured on a
 * grid a few units apart that runs through the given point; of points about as deep, the nearest to it is taken.
 * @param x in: the point to stay near; out: the deepest point (world units)
 * @param y the same across
 * @return false, the point unchanged, when there is no table or no grid point lies on it
 */
bool TableDeepestPoint(float &x, float &y);

/**
 * While it lives, the rule answers for the table that outlines would make rather than for the table built, so that
 * what a new table would leave off can be asked before the table changes. It keeps its own copy of the outlines'
 * contours; scopes nest, each putting back what the rule read before it.
 */
class TableFootprintOf {
public:
    TableFootprintOf(const TablePolygon *outlines, int32_t count);
    ~TableFootprintOf();
    TableFootprintOf(const TableFootprintOf &) = delete;
    TableFootprintOf &operator=(const TableFootprintOf &) = delete;

private:
    std::unique_ptr<TableOutlineMesh> mesh; ///< the outlines' contours
    const TableOutlineMesh *previous;       ///< what the rule read before
};
