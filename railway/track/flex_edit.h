/** @file flex_edit.h The editing state of the flexible piece being laid. */
#pragma once

#include <cstdint>

constexpr float kFlexFreshSpacing = 15.0f;  ///< control points of a fresh curve lie this far apart
constexpr float kFlexDetachSquared = 25.0f; ///< a snapped far end lets go beyond 5 units in plan

constexpr float kFlexLayReach = 3.0f;    ///< table units round a flexible piece where a double-click lays it, at least
constexpr float kFlexLayPixels = 10.0f;  ///< pixels round it where a double-click lays it, however far the view
constexpr float kFlexGrabPixels = 10.0f; ///< pixels round a control point where the pointer takes it, however far
constexpr float kFlexHandlePixels = 12.0f; ///< pixels a control point's arrow spans at least, however far

/** Index in the open-end list of the end the flexible piece being laid is snapped to, -1 = none. */
extern int32_t gFlexSnappedOpenEnd;

class FlexCurve;

/**
 * Whether a point of the table lies on a flexible piece as the user sees it: within reach, in plan, of its curve
 * or of any of its control points.
 * @param reach table units
 */
bool FlexPieceUnder(const FlexCurve &curve, float x, float y, float reach);

/**
 * How near the pointer's ray a control point of the curve is taken: kFlexPickReach, or kFlexGrabPixels where the
 * view shows the curve so small that those units span fewer pixels.
 * @return units
 */
float FlexGrabReach(const FlexCurve &curve);
