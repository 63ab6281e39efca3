/** @file flex_edit.h The editing state of the flexible piece being laid. */
#pragma once

#include <cstdint>

constexpr float kFlexFreshSpacing = 15.0f;  ///< control points of a fresh curve lie this far apart
constexpr float kFlexDetachSquared = 25.0f; ///< a snapped far end lets go beyond 5 units in plan
constexpr float kFlexPickSquared = 20.0f;   ///< a control point within this squared distance of the ray is picked

constexpr float kFlexLayReach = 3.0f;   ///< table units round a flexible piece where a double-click lays it, at least
constexpr float kFlexLayPixels = 10.0f; ///< pixels round it where a double-click lays it, however far the view

/** Index in the open-end list of the end the flexible piece being laid is snapped to, -1 = none. */
extern int32_t gFlexSnappedOpenEnd;

class FlexCurve;

/**
 * Whether a point of the table lies on a flexible piece as the user sees it: within reach, in plan, of its curve
 * or of any of its control points.
 * @param reach table units
 */
bool FlexPieceUnder(const FlexCurve &curve, float x, float y, float reach);
