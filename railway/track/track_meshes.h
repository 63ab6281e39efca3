/** @file track_meshes.h Shared meshes of the plain pieces and the rail templates of points and crossings. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class GfxVertexBuffer;
class GfxIndexBuffer;
class FlexCurve;
struct TrackPiece;

constexpr uint32_t kTrackVertexFvf = 0x112;      ///< position, normal, one texture coordinate set
constexpr uint32_t kTrackMeshSlots = 12;         ///< plain straight and curve shapes
constexpr uint32_t kTrackMeshPasses = 4;         ///< ballast, sleepers, rail sides, rail tops
constexpr uint32_t kPointsTemplates = 9;         ///< points and crossing types
constexpr uint32_t kTemplatePasses = 6;          ///< rail sides, rail tops, ballast strip, for two routes
constexpr uint32_t kTrackMeshMaxVertices = 2048; ///< most vertices of one pass (slot 2's sleepers: 1900)
constexpr uint32_t kTrackMeshMaxIndices = 3072;  ///< most indices of one pass (slot 2's sleepers: 2850)
constexpr float kTrackBallastEdge = 2.10175f;    ///< half the ballast's width

/** One vertex of the track meshes (32 bytes). */
struct TrackVertex {
    float x, y, z;    ///< position in the piece's frame
    float nx, ny, nz; ///< normal
    float u, v;       ///< texture coordinates
};

/** Passes of a plain piece's mesh. */
enum TrackMeshPass : uint32_t {
    MESH_BALLAST = 0,
    MESH_SLEEPERS = 1,
    MESH_RAIL_SIDES = 2,
    MESH_RAIL_TOPS = 3,
};

/** One indexed triangle strip as built in memory. */
struct TrackStrip {
    TrackVertex vertices[kTrackMeshMaxVertices]; ///< the vertices
    uint16_t indices[kTrackMeshMaxIndices];      ///< the strip
    uint32_t vertexCount;                        ///< vertices written
    uint32_t indexCount;                         ///< indices written (triangles = indexCount - 2)
};

/** A plain shape's mesh as built in memory, before it goes to the device. */
struct TrackMeshData {
    TrackStrip passes[kTrackMeshPasses];       ///< ballast, sleepers, rail sides, rail tops
    TrackStrip farBallast;                     ///< the ballast with the far texture coordinates
    float radius;                              ///< bounding-sphere radius
    Vector4 centre;                            ///< bounding-sphere centre in the piece's frame
    uint32_t vertexCapacity[kTrackMeshPasses]; ///< vertices each pass's device buffer is sized for
};

/** One plain shape's device buffers. */
struct TrackMeshSlot {
    GfxVertexBuffer *vertexBuffers[kTrackMeshPasses]; ///< one per pass
    GfxIndexBuffer *indexBuffers[kTrackMeshPasses];   ///< one per pass
    GfxVertexBuffer *farBallastVertices;              ///< ballast with the far texture coordinates
    GfxIndexBuffer *farBallastIndices;                ///< its indices
    uint32_t vertexCounts[kTrackMeshPasses];          ///< vertices of each pass
    uint32_t primitiveCounts[kTrackMeshPasses];       ///< triangles of each pass
    float radius;                                     ///< bounding-sphere radius
    Vector4 centre;                                   ///< bounding-sphere centre in the piece's frame
    uint32_t emptyLogged;                             ///< a missing buffer was reported
};

/** The rails and ballast strips that points and crossings add to their model parts. */
struct PointsTemplate {
    GfxVertexBuffer *vertexBuffers[kTemplatePasses]; ///< route 0's sides, tops, strip; then route 2's
    GfxIndexBuffer *indexBuffers[kTemplatePasses];   ///< one per pass
    uint32_t vertexCounts[kTemplatePasses];          ///< vertices of each pass
    uint32_t primitiveCounts[kTemplatePasses];       ///< triangles of each pass
    uint32_t reserved[kTemplatePasses];              ///< always 0
};

/** A template's passes as built in memory. */
struct PointsTemplateData {
    TrackStrip passes[kTemplatePasses]; ///< route 0's sides, tops, strip; then route 2's
};

extern TrackMeshSlot gTrackMeshSlots[kTrackMeshSlots];    ///< one per plain shape
extern PointsTemplate gPointsTemplates[kPointsTemplates]; ///< one per points or crossing type

/** @return the mesh slot a catalogue number draws from, -1 for none. */
int32_t TrackMeshSlotFor(uint32_t catalogueNumber);
/** @return the points template of a catalogue number, -1 for none. */
int32_t PointsTemplateFor(uint32_t catalogueNumber);

/** Builds a straight shape of length L in memory. */
void BuildStraightMeshData(float length, TrackMeshData &out);
/** Builds a curve of radius R and angle A degrees in memory. */
void BuildCurveMeshData(float radius, float angleDegrees, TrackMeshData &out);
/**
 * Builds a points template in memory from the type's builder in piece record 0 of the
 * empty layout.
 * @param templateIndex 0 to 8
 * @param modelSlot the type's piece-model slot
 */
void BuildPointsTemplateData(uint32_t templateIndex, uint32_t modelSlot, PointsTemplateData &out);

/** Fills one slot with a straight. */
void BuildStraightMesh(uint32_t slot, float length);
/** Fills one slot with a curve. */
void BuildCurveMesh(uint32_t slot, float radius, float angleDegrees);
/** Fills one points template; the layout must be empty. */
void BuildPointMeshes(uint32_t templateIndex, uint32_t modelSlot);
/** Builds every slot and template; runs while the layout is empty. */
void BuildTrackMeshes();
/** Releases every slot's buffers and zeroes them, then the templates'. */
void ReleaseTrackMeshes();
/** Releases the templates' buffers (the handles stay until the next build). */
void ReleaseTrackTemplateBuffers();

/** Draws a laid piece (or the piece being laid) from its slot; flat is always 0. */
void DrawProceduralTrackPiece(uint32_t piece, uint32_t flat);
/**
 * Draws untinted plain pieces as DrawProceduralTrackPiece would one after the other, with the
 * same picture, but pass by pass over all of them.
 * @param pieces piece indices, in drawing order
 * @param count entries in pieces
 */
void DrawProceduralTrackRun(const uint32_t *pieces, uint32_t count);
/** Draws a points or crossing piece: model parts and template rails; the model is placed and tinted. */
void DrawTrackPiece(uint32_t piece);
/**
 * Draws untinted points and crossings as DrawTrackPiece would one after the other (each placed
 * and lit here), but the template rails pass by pass over all of them.
 */
void DrawPointsRun(const uint32_t *pieces, uint32_t count);
/** @return 1 when points lie beyond the detail distance: every end and their mean are farther. */
uint32_t PointsPieceIsFar(const TrackPiece &piece);

/** Releases a flexible curve's device buffers (the services' hook). */
void ReleaseFlexCurveBuffers(FlexCurve &curve);
/** Releases the buffers of every curve of the piece table. */
void ReleaseAllFlexBuffers();
/** @return device buffers held for flexible curves. */
uint32_t FlexBuffersHeld();
/** Samples a curve for its ballast and rails (at most 65). @return samples taken */
uint32_t FlexSampleRails(const FlexCurve &curve);
/** Samples a curve for its sleepers (at most 1024). @return sleepers */
uint32_t FlexSampleSleepers(const FlexCurve &curve);
