/** @file rake_motion.h Rake motion, coupling and occupancy, once per frame. */
#pragma once

#include <cstdint>

/** Moves every powered rake one frame's step, couples rakes that touch and marks the pieces they cover. */
void UpdateRakes();

/**
 * Recomputes a rake's front and rear ends from its vehicles; nothing for a rake not in use.
 * @param index the rake slot
 */
void UpdateRakeEnds(uint32_t index);

/**
 * Moves one rake with a loco, turns its wheels, refreshes its ends and couples touching rakes.
 * @param index the rake slot
 */
void MovePoweredRake(uint32_t index);

/**
 * Merges the rakes whose end touches this rake's leading end.
 * @param index the rake slot
 */
void CoupleTouchingRakes(uint32_t index);

/**
 * Sets this rake's bit on the pieces it covers, after clearing it everywhere.
 * @param index the rake slot
 */
void MarkRakeOccupancy(uint32_t index);

/** Marks the occupancy of every rake in use, after dropping the bits of rakes not in use. */
void MarkAllRakeOccupancy();

/**
 * Turns every wheel of every vehicle and records quarter-turn events.
 * @param index the rake slot
 * @param distance how far the rake moved, in its own frame
 */
void AnimateRakeWheels(uint32_t index, float distance);
