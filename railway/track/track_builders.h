/** @file track_builders.h Builders that lay out the piece being laid at the selected open end. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr float kInclineSine = 0.0623f;      ///< sine of the track's one incline
constexpr float kHeightLimit = 8.0f;         ///< highest track: z = -8
constexpr float kHeightClampAt = 7.9f;       ///< far ends higher than this are set to the limit
constexpr float kShortStraightLength = 3.8f; ///< the short straight, and the widest gap it closes

/**
 * The levelled frame of the selected open end.
 * @param outFrame receives position, forward (levelled), side, up = forward x side
 */
void OpenEndFrame(Vector4 outFrame[4]);

/** @param length straight length; builds a straight at the selected open end. */
void BuildStraightPiece(float length);

/**
 * Builds a curve at the selected open end.
 * @param radius curve radius
 * @param angle angle in degrees
 * @param hand 0 turns towards +side of the open end, anything else towards -side
 */
void BuildCurvePiece(float radius, float angle, int hand);

/** Starts a flexible piece at the selected open end. */
void BuildFlexPiece();

/* Points: variant names the end (0, 1 or 2) that attaches to the open end. */
void BuildLeftStandardPoint(int variant);  ///< left standard point
void BuildRightStandardPoint(int variant); ///< right standard point
void BuildLeftLongPoint(int variant);      ///< left long point
void BuildRightLongPoint(int variant);     ///< right long point
void BuildLeftCurvedPoint(int variant);    ///< left curved point
void BuildRightCurvedPoint(int variant);   ///< right curved point
void BuildYPoint(int variant);             ///< Y point

/* Crossings: hand 1 attaches by the crossing track's end 2, anything else by end 0. */
void BuildLeftDiamondCrossing(int hand);  ///< left diamond crossing
void BuildRightDiamondCrossing(int hand); ///< right diamond crossing

void BuildLongBridge();   ///< long bridge, always level
void BuildGirderBridge(); ///< girder bridge, always level

/**
 * Runs the builder of a catalogue type that has one, other than the flexible track, on the piece being laid.
 * @param type catalogue type
 * @param hand which way curves turn and which end of a crossing attaches
 * @param variant which end of points attaches
 */
void BuildPieceOfType(uint32_t type, int hand, int variant);

/**
 * @param gradient the gradient selection -1, 0 or +1
 * @return the incline value (z of the unit direction) for that gradient
 */
float InclineValueFor(int gradient);
