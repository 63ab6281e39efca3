/** @file mk_curves.h Catmull-Rom paths, cubic Bezier and Hermite segments. */
#pragma once

#include "engine/core/mk_maths.h"

#include <cstdint>

/** Path flag: the last point joins back to the first. */
const uint32_t MKS_PATH_CLOSED = 1;

/** Header of a path block; capacity points of four floats (x, y, z, distance along the path) follow it
 *  in the same block. */
struct MKSPath {
    int32_t count;    ///< points in use
    uint32_t flags;   ///< MKS_PATH_CLOSED
    float length;     ///< total length
    int32_t capacity; ///< points the block has room for
};

/** The points that follow the header. */
Vector4 *MKSPathPoints(MKSPath *path);
const Vector4 *MKSPathPoints(const MKSPath *path);

/** Returns a new path with room for n points (count = n), filled from points when not null; null when n is
 *  not positive or memory runs out. */
MKSPath *MKSPathCreate(int n, uint32_t flags, const Vector4 *points);
/** Copies up to the path's capacity of points, stores how many were copied and the flags, and fills the
 *  distances and total length; returns 1. */
int MKSPathSetPoints(MKSPath *path, int count, uint32_t flags, const Vector4 *points);
/** Returns the block to the engine allocator; returns 1. */
int MKSPathFree(MKSPath *path);
/** Position (and tangent when not null) at parameter t in point-index units, both with w = 0. An open path
 *  runs from point 1 to point count - 2; a closed one wraps. Returns 1, or 0 for a path with no points. */
int MKSPathCatmullRom(const MKSPath *path, float t, Vector4 *position, Vector4 *tangent);
/** Position at a distance along the path, taken modulo the total length (negative distances count back
 *  from the end); returns what MKSPathCatmullRom returns. */
int MKSPathPointAtDistance(const MKSPath *path, float distance, Vector4 *position);
float MKSPathZ(const Vector4 *point);

/** Four Bezier control points from the start point, start tangent, end point and end tangent at the head
 *  of effect (four Vector4). */
void MKSBezierFromEffect(const Vector4 *effect, Vector4 *out);
/** Point of the cubic Bezier b[0..3] at t; w = 0. Returns out. */
Vector4 *MKSBezierPoint(Vector4 *out, float t, const Vector4 *b);
/** The same curve from the Hermite form: h holds start, start tangent, end, end tangent as sixteen floats. */
Vector4 *MKSHermitePoint(Vector4 *out, float t, const float *h);
