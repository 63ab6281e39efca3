/** @file flex_edit.h The editing state of the flexible piece being laid. */
#pragma once

#include <cstdint>

constexpr float kFlexFreshSpacing = 15.0f;  ///< control points of a fresh curve lie this far apart
constexpr float kFlexDetachSquared = 25.0f; ///< a snapped far end lets go beyond 5 units in plan
constexpr float kFlexPickSquared = 20.0f;   ///< a control point within this squared distance of the ray is picked

/** Index in the open-end list of the end the flexible piece being laid is snapped to, -1 = none. */
extern int32_t gFlexSnappedOpenEnd;
