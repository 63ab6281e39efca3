/** @file table_plan.h The table designer's plan of the outlines, drawn in screen pixels. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct TablePolygon;

constexpr uint32_t kTablePlanFvf = 0x44; ///< pre-transformed position and diffuse colour
/** Colours of the plan. */
enum TablePlanColour : uint32_t {
    TABLE_PLAN_BLACK = 0xFF000000,    ///< points and edges of an outline with nothing selected
    TABLE_PLAN_SELECTED = 0xFFFF0000, ///< the selected point; the edges of an outline with a selected point
    TABLE_PLAN_FIRST = 0xFF8080FF,    ///< the first point of an open outline
    TABLE_PLAN_LAST = 0xFFFF8080,     ///< the last point of an open outline
    TABLE_PLAN_MIDPOINT = 0xFF0000FF, ///< edge midpoint crosses and the hovered edge
    TABLE_PLAN_CLOSING = 0xFFC0C0C0,  ///< where the closing edge of an open outline would run
    TABLE_PLAN_TRACK = 0xFF7F7F7F,    ///< the laid track
    TABLE_PLAN_FLOOR = 0xFF000000,    ///< the room's floor outline
};

/** Draws every outline's points, edges and midpoints (the length and angle labels belong to the screen). */
void DrawTablePolygons();
/** Draws one outline. */
void DrawOutline(const TablePolygon &outline);
/** Pixels at the foot of the plan kept for the status line: the floor's frame stops above them. */
constexpr float kTablePlanFootBand = 52.0f;

/** Draws a room's floor outline (world units, which the table plane shares) as closed black lines, each end
 *  kept on the paper: below the button band, inside its rim and above the status line. */
void DrawFloorOnPlan(const Vector4 *points, uint32_t count);
/** Draws the laid track under the plan as grey lines, about one every 10 units along each route. */
void DrawTrackOnTableScreen();
