/** @file track_mesh_internal.h Cross-section constants and strip helpers shared by the track's mesh files. */
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/track_meshes.h"

constexpr float kRailOuter = 0.975846f;          ///< lateral offset of a rail's outer face
constexpr float kRailInner = 0.775337f;          ///< lateral offset of a rail's inner face
constexpr float kRailBottom = -0.1517f;          ///< rail foot: the sleepers' top
constexpr float kRailTop = -0.401108f;           ///< rail top
constexpr float kTrackSleeperPitch = 0.6979167f; ///< 16.75 / 24
constexpr float kTrackSleeperFirst = 0.3489583f; ///< half a pitch
constexpr uint32_t kPointsNearParts = 18;        ///< model parts near points draw: sleepers and ballast
/** Far points draw no model part: their flat ballast strips cover the ballast part from above, and what
 *  shows of its slopes beside them is under a pixel wide beyond the detail distance. */
constexpr uint32_t kPointsFarParts = 0;

/** Empties a strip. */
void TrackStripClear(TrackStrip &strip);
/** Appends a vertex (ignored once the strip is full). */
void TrackStripVertex(TrackStrip &strip, float x, float y, float z, float nx, float ny, float nz, float u, float v);
/** Appends an index (ignored once the strip is full). */
void TrackStripIndex(TrackStrip &strip, uint32_t index);
/** @return the strip's triangles: indices - 2. */
uint32_t TrackStripTriangles(const TrackStrip &strip);
/** The ballast strip over rows 0 to n of four vertices each (its profile across): three bands, out and back. */
void TrackBallastBands(TrackStrip &ballast, uint32_t n);
/**
 * The rail strips over rows 0 to n: the sides of both rails (8 vertices a row: at each of the
 * four lateral offsets a bottom and a top) and the tops (4 vertices a row).
 */
void TrackRailStrips(TrackStrip &sides, TrackStrip &tops, uint32_t n);
/** @return the whole part of a x b, the product taken in double precision. */
uint32_t WholeProduct(float a, float b);

/** A plain shape's mesh as last built, in memory; null while the slot has no buffers. */
const TrackMeshData *TrackSlotMeshData(uint32_t slot);
/** A points template as last built, in memory, its straight runs merged into one row span each (the
 *  same surfaces in fewer triangles); null while it has no buffers. */
const PointsTemplateData *PointsTemplateMeshData(uint32_t templateIndex);

/** @return the length of a plain straight shape's mesh, 0 for a curve's. */
float TrackSlotStraightLength(uint32_t slot);
/** A straight's far ballast of a length, in the piece's frame: its texture runs on from u = 0. */
void BuildStraightFarBallast(float length, TrackStrip &ballast);
/** A straight's rail sides (with their end caps) and tops of a length, in the piece's frame. */
void BuildStraightRails(float length, TrackStrip &sides, TrackStrip &tops);

/**
 * Builds a points template's far form: its routes' rails and strips with every run of rows that runs
 * straight within tolerance of its ends taken as one span. Simpler (simple 1), each rail is two crossed
 * quads in the rail sides' pass, and the tops' pass is left empty.
 * @return 0 when the template is not built
 */
uint32_t BuildPointsTemplateFarData(uint32_t templateIndex, float tolerance, uint32_t simple, PointsTemplateData &out);
/**
 * Where a template's route (0 or 1) runs when it runs straight, in the piece's own frame: from a to b,
 * side its side vector.
 * @return 0 when it bends, or the template is not built
 */
uint32_t PointsTemplateRouteLine(uint32_t templateIndex, uint32_t route, Vector4 &a, Vector4 &b, Vector4 &side);

/** A dynamic write-only vertex buffer for capacity vertices holding the strip's; null when refused. */
GfxVertexBuffer *UploadTrackVertices(const TrackStrip &strip, uint32_t capacity);
/** A dynamic write-only 16-bit index buffer holding count indices; null when refused. */
GfxIndexBuffer *UploadTrackIndices(const uint16_t *indices, uint32_t count);

/** @return the squared distance from the camera to a point. */
float TrackCameraDistanceSquared(const Vector4 &point);
/** Culling off, then one indexed strip draw when there is something to draw. */
void TrackDrawStrip(GfxVertexBuffer *vertices, GfxIndexBuffer *indices, uint32_t vertexCount, uint32_t triangles);
/** Every light, and the material an untinted model part sets itself (no tint: the ambient as emissive
 *  light), so that the track's light does not depend on what was drawn before it. */
void TrackAllLights();
/** Every light, or (lighting switched off) no lighting: how untinted pieces are lit. */
void TrackUntintedLighting();
/** Lighting back on after TrackUntintedLighting switched it off. */
void TrackLightingRestore();
/**
 * The piece's tint and lighting: tinted, the material colour and every light; untinted,
 * every light or (lighting switched off) no lighting.
 * @return 1 when tinted
 */
uint32_t TrackPieceLighting(uint32_t piece, float &r, float &g, float &b);
/** Rows forward, side, forward x side, position (w 1). */
void TrackPlacementMatrix(MKMatrix &out, const Vector4 &position, const Vector4 &forward, const Vector4 &side);

class FlexCurve;

constexpr uint32_t kFlexRailSamples = 65;                     ///< most samples along a curve for its ballast and rails
constexpr uint32_t kFlexSleeperSamples = 1024;                ///< most sleepers of one flexible piece
constexpr uint32_t kFlexStripVertices = 4 * kFlexRailSamples; ///< four rows of samples
constexpr uint32_t kFlexBallastIndices = 6 * kFlexRailSamples;
constexpr uint32_t kFlexRailIndices = 4 * kFlexRailSamples + 4;
constexpr uint32_t kSleeperBoxVertices = 20; ///< five faces of four vertices
constexpr uint32_t kSleeperBoxIndices = 30;  ///< ten triangles, as a list
constexpr float kFlexShortest = 1e-3f;       ///< a curve shorter than this draws nothing
constexpr float kFlexFarTolerance =
    0.02f; ///< how far the far form's edges may leave the curve's (a fifth of a pixel at the detail distance)

/**
 * A flexible piece's drawing, tessellated once in world space: the ballast twice (near and far
 * texture coordinates, one index strip), the faces of each rail and both tops (one index strip),
 * and every sleeper's box as a triangle list. The far form, which the batches draw beyond the
 * detail distance, keeps only the samples where the curve bends: along a straight run its ballast
 * and rails are one quad long.
 */
struct FlexGeometry {
    TrackVertex ballast[2 * kFlexStripVertices];  ///< 4n with the near texture coordinates, then 4n with the far
    uint16_t ballastIndices[kFlexBallastIndices]; ///< the strip out along A-B, back along B-C, out along C-D
    TrackVertex rails[3 * kFlexStripVertices];    ///< 4n each: the +side rail's faces, the -side rail's, both tops
    uint16_t railIndices[kFlexRailIndices];       ///< two strips joined by degenerate triangles
    TrackVertex sleepers[kSleeperBoxVertices * kFlexSleeperSamples];
    uint16_t sleeperIndices[kSleeperBoxIndices * kFlexSleeperSamples];
    uint32_t samples;                               ///< rail samples n: each strip has 4n vertices
    uint32_t sleeperCount;                          ///< sleepers m: 20m vertices, 30m indices
    TrackVertex farBallast[2 * kFlexStripVertices]; ///< the far form's ballast, as the ballast
    uint16_t farBallastIndices[kFlexBallastIndices];
    TrackVertex farRails[3 * kFlexStripVertices]; ///< the far form's rails, as the rails
    uint16_t farRailIndices[kFlexRailIndices];
    uint32_t farSamples; ///< the far form's samples
    Vector4 ends[2];     ///< the first and the last sample's positions
};

/**
 * Tessellates a curve of at least kFlexShortest in length; its far form keeps every sample left out
 * within farTolerance of the straight runs between those kept.
 * @return 0 when it is shorter (nothing to draw)
 */
uint32_t BuildFlexGeometry(const FlexCurve &curve, FlexGeometry &out, float farTolerance = kFlexFarTolerance);
/** The far form of a straight run of flexible track from one point to another, as one span: its texture
 *  runs on from the start. */
void BuildFlexFarSpan(const Vector4 &from, const Vector4 &to, FlexGeometry &out);
/** The sphere round a curve's control points and handles, widened by the ballast: the curve lies inside it. */
void FlexBoundingSphere(const FlexCurve &curve, Vector4 &centre, float &radius);
/** @return the squared distance from the camera to the nearest of a curve's ends and its sphere's centre. */
float FlexCameraDistanceSquared(const FlexCurve &curve);
