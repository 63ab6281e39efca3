/** @file track_mesh_internal.h Cross-section constants and strip helpers shared by the track's mesh files. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/track_meshes.h"

constexpr float kRailOuter = 0.975846f;  ///< lateral offset of a rail's outer face
constexpr float kRailInner = 0.775337f;  ///< lateral offset of a rail's inner face
constexpr float kRailBottom = -0.1517f;  ///< rail foot: the sleepers' top
constexpr float kRailTop = -0.401108f;   ///< rail top
constexpr float kTrackSleeperPitch = 0.6979167f; ///< 16.75 / 24
constexpr float kTrackSleeperFirst = 0.3489583f; ///< half a pitch
constexpr float kTrackBallastEdge = 2.10175f;    ///< half the ballast's width

/** Empties a strip. */
void TrackStripClear(TrackStrip &strip);
/** Appends a vertex (ignored once the strip is full). */
void TrackStripVertex(TrackStrip &strip, float x, float y, float z, float nx, float ny, float nz, float u, float v);
/** Appends an index (ignored once the strip is full). */
void TrackStripIndex(TrackStrip &strip, uint32_t index);
/** @return the strip's triangles: indices - 2. */
uint32_t TrackStripTriangles(const TrackStrip &strip);
/**
 * The rail strips over rows 0 to n: the sides of both rails (8 vertices a row: at each of the
 * four lateral offsets a bottom and a top) and the tops (4 vertices a row).
 */
void TrackRailStrips(TrackStrip &sides, TrackStrip &tops, uint32_t n);
/** @return the whole part of a x b, the product taken in double precision. */
uint32_t WholeProduct(float a, float b);

/** A dynamic write-only vertex buffer for capacity vertices holding the strip's; null when refused. */
GfxVertexBuffer *UploadTrackVertices(const TrackStrip &strip, uint32_t capacity);
/** A dynamic write-only 16-bit index buffer holding count indices; null when refused. */
GfxIndexBuffer *UploadTrackIndices(const uint16_t *indices, uint32_t count);

/** @return the squared distance from the camera to a point. */
float TrackCameraDistanceSquared(const Vector4 &point);
/** Culling off, then one indexed strip draw when there is something to draw. */
void TrackDrawStrip(GfxVertexBuffer *vertices, GfxIndexBuffer *indices, uint32_t vertexCount, uint32_t triangles);
/**
 * The piece's tint and lighting: tinted, the material colour and every light; untinted,
 * every light or (lighting switched off) no lighting.
 * @return 1 when tinted
 */
uint32_t TrackPieceLighting(uint32_t piece, float &r, float &g, float &b);
/** Rows forward, side, forward x side, position (w 1). */
void TrackPlacementMatrix(MKMatrix &out, const Vector4 &position, const Vector4 &forward, const Vector4 &side);
