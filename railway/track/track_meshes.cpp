/** @file track_meshes.cpp Procedural meshes of the plain straights and curves.
 *
 * Every laid straight and curve of one shape draws the same four strips (ballast, sleepers,
 * rail sides, rail tops) through its own placement matrix, so twelve small meshes serve any
 * layout. Each mesh is built in memory first and then copied into dynamic write-only device
 * buffers; the memory copy is what the tests read. Mesh coordinates are the piece's own
 * frame: x along the track from end 0, y across it, z downwards.
 *
 * The sleeper count of a straight is the whole part of L times 96/67, the product taken in
 * double precision from the single-precision constant: 33.5 and 67 then fall just short of 48
 * and 96, and the pieces have always shown 47 and 95 sleepers. The curves' segment counts
 * and the points templates' row counts are taken the same way.
 */
#include "railway/track/track_meshes.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_batch.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"

TrackMeshSlot gTrackMeshSlots[kTrackMeshSlots];

static TrackMeshData sSlotData[kTrackMeshSlots];   ///< each shape as last built, kept for the batches
static float sSlotStraightLength[kTrackMeshSlots]; ///< each straight shape's length, 0 for a curve

/* Cross-section of the ballast: (y, z) of the four profile points and their v, near and far. */
static const float kBallastY[4] = {2.10175f, 1.82946f, -1.82946f, -2.10175f};
static const float kBallastZ[4] = {0.08496f, 0.001386f, 0.001386f, 0.08496f};
static const float kBallastNearV[4] = {3.5f, 3.2648f, 0.2352f, 0.0f};
static const float kBallastFarV[4] = {1.0f, 0.9328f, 0.0672f, 0.0f};
static constexpr float kBallastNearU = 0.5373135f;    ///< 36/67 per unit of length
static constexpr float kBallastFarU = 0.4776119f;     ///< 32/67 per unit of length
static constexpr float kSleepersPerUnit = 1.4328358f; ///< 96/67
static constexpr float kCurveRowSpacing = 2.09375f;   ///< 67/32 along the centre line
static constexpr float kCurveNearUStep = 1.125f;
static constexpr float kDegreesToRadians = 0.017453292f;
static constexpr float kSphereWidthSquared = 4.4173527f; ///< (2 x 1.05088)^2: the ballast width in the sphere
static const uint32_t kStraightBallastStrip[10] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7}; ///< a straight's three bands

/* Catalogue number of each slot's type. */
static const uint32_t kSlotCatalogueNumbers[kTrackMeshSlots] = {
    CATNO_STRAIGHT, CATNO_DOUBLE_STRAIGHT, CATNO_LONG_STRAIGHT,      CATNO_SHORT_STRAIGHT,
    CATNO_CURVE_R1, CATNO_DOUBLE_CURVE_R1, CATNO_CURVE_R2,           CATNO_DOUBLE_CURVE_R2,
    CATNO_CURVE_R3, CATNO_DOUBLE_CURVE_R3, CATNO_LARGE_RADIUS_CURVE, CATNO_HALF_CURVE,
};

int32_t TrackMeshSlotFor(uint32_t catalogueNumber)
{
    for (uint32_t i = 0; i < kTrackMeshSlots; i++)
        if (kSlotCatalogueNumbers[i] == catalogueNumber)
            return static_cast<int32_t>(i);
    return -1;
}

void TrackStripClear(TrackStrip &strip)
{
    strip.vertexCount = 0;
    strip.indexCount = 0;
}

void TrackStripVertex(TrackStrip &strip, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    if (strip.vertexCount >= kTrackMeshMaxVertices)
        return;
    strip.vertices[strip.vertexCount++] = TrackVertex{x, y, z, nx, ny, nz, u, v};
}

void TrackStripIndex(TrackStrip &strip, uint32_t index)
{
    if (strip.indexCount >= kTrackMeshMaxIndices)
        return;
    strip.indices[strip.indexCount++] = static_cast<uint16_t>(index);
}

uint32_t TrackStripTriangles(const TrackStrip &strip)
{
    return strip.indexCount >= 2 ? strip.indexCount - 2 : 0;
}

uint32_t WholeProduct(float a, float b)
{
    return static_cast<uint32_t>(std::floor(static_cast<double>(a) * static_cast<double>(b)));
}

void TrackBallastBands(TrackStrip &ballast, uint32_t n)
{
    for (uint32_t band = 0; band < 3; band++) {
        TrackStripIndex(ballast, band);
        for (uint32_t k = 0; k <= n; k++) {
            TrackStripIndex(ballast, 4 * k + band);
            TrackStripIndex(ballast, 4 * k + band + 1);
        }
        TrackStripIndex(ballast, 4 * n + band + 1);
    }
}

void TrackRailStrips(TrackStrip &sides, TrackStrip &tops, uint32_t n)
{
    /* Each rail: its outer face forwards, the far end cap, its inner face backwards. */
    for (uint32_t rail = 0; rail < 2; rail++) {
        uint32_t b = 4 * rail;
        TrackStripIndex(sides, b);
        TrackStripIndex(sides, b);
        TrackStripIndex(sides, b + 1);
        for (uint32_t k = 1; k <= n; k++) {
            TrackStripIndex(sides, 8 * k + b);
            TrackStripIndex(sides, 8 * k + b + 1);
        }
        for (int32_t k = static_cast<int32_t>(n); k >= 0; k--) {
            TrackStripIndex(sides, 8 * k + b + 2);
            TrackStripIndex(sides, 8 * k + b + 3);
        }
        TrackStripIndex(sides, b + 3);
    }
    for (uint32_t rail = 0; rail < 2; rail++) {
        uint32_t b = 2 * rail;
        TrackStripIndex(tops, b);
        for (uint32_t k = 0; k <= n; k++) {
            TrackStripIndex(tops, 4 * k + b);
            TrackStripIndex(tops, 4 * k + b + 1);
        }
        TrackStripIndex(tops, 4 * n + b + 1);
    }
}

/**
 * One sleeper: an open box of five quads (two ends across the track, two sides, the top),
 * centred at (cx, cy) with its along-track axis (tx, ty) and its across axis (nx, ny).
 */
static void AddSleeper(TrackStrip &strip, float cx, float cy, float tx, float ty, float nx, float ny)
{
    static const float kHalfWidth = 0.1375f, kHalfLength = 1.5f, kBottom = 0.0017f, kTop = -0.1517f;
    static const float kQuadU[4] = {0, 0, 1, 1}, kQuadV[4] = {0, 1, 1, 0};
    /* Corners of each face as (along, across, z), and the face normal in (along, across, z). */
    struct Face {
        float corners[4][3];
        float normal[3];
    };
    const float a0 = -kHalfWidth, a1 = kHalfWidth, b0 = -kHalfLength, b1 = kHalfLength;
    const Face faces[5] = {
        {{{a0, b0, kBottom}, {a0, b1, kBottom}, {a0, b0, kTop}, {a0, b1, kTop}}, {-1, 0, 0}},
        {{{a1, b0, kBottom}, {a1, b1, kBottom}, {a1, b0, kTop}, {a1, b1, kTop}}, {1, 0, 0}},
        {{{a0, b0, kBottom}, {a0, b0, kTop}, {a1, b0, kBottom}, {a1, b0, kTop}}, {0, -1, 0}},
        {{{a0, b1, kBottom}, {a0, b1, kTop}, {a1, b1, kBottom}, {a1, b1, kTop}}, {0, 1, 0}},
        {{{a0, b0, kTop}, {a0, b1, kTop}, {a1, b0, kTop}, {a1, b1, kTop}}, {0, 0, -1}},
    };
    for (const Face &f : faces) {
        uint32_t first = strip.vertexCount;
        float nX = f.normal[0] * tx + f.normal[1] * nx, nY = f.normal[0] * ty + f.normal[1] * ny;
        for (int c = 0; c < 4; c++) {
            const float *p = f.corners[c];
            TrackStripVertex(strip, cx + p[0] * tx + p[1] * nx, cy + p[0] * ty + p[1] * ny, p[2], nX, nY, f.normal[2],
                             kQuadU[c], kQuadV[c]);
        }
        const uint32_t quad[6] = {first, first, first + 1, first + 2, first + 3, first + 3};
        for (uint32_t index : quad)
            TrackStripIndex(strip, index);
    }
}

static void ClearMeshData(TrackMeshData &out)
{
    for (TrackStrip &strip : out.passes)
        TrackStripClear(strip);
    TrackStripClear(out.farBallast);
}

void BuildStraightFarBallast(float length, TrackStrip &ballast)
{
    TrackStripClear(ballast);
    for (int p = 0; p < 4; p++)
        for (int end = 0; end < 2; end++) {
            float x = end ? length : 0.0f;
            TrackStripVertex(ballast, x, kBallastY[p], kBallastZ[p], 0, 0, -1, x * kBallastFarU, kBallastFarV[p]);
        }
    for (uint32_t index : kStraightBallastStrip)
        TrackStripIndex(ballast, index);
}

void BuildStraightRails(float length, TrackStrip &sides, TrackStrip &tops)
{
    const float L = length;
    TrackStripClear(sides);
    TrackStripClear(tops);
    for (int rail = 0; rail < 2; rail++) {
        float sign = rail ? 1.0f : -1.0f;
        float outer = sign * kRailOuter, inner = sign * kRailInner;
        const float corners[8][3] = {{0, outer, kRailBottom}, {0, outer, kRailTop},    {L, outer, kRailBottom},
                                     {L, outer, kRailTop},    {L, inner, kRailBottom}, {L, inner, kRailTop},
                                     {0, inner, kRailBottom}, {0, inner, kRailTop}};
        for (int c = 0; c < 8; c++) {
            /* Outer faces look away from the track's centre line, inner faces towards it. */
            float ny = c < 4 ? sign : -sign;
            TrackStripVertex(sides, corners[c][0], corners[c][1], corners[c][2], 0, ny, 0, 1, 0);
        }
    }
    const uint32_t sideStrip[22] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 8, 8, 9, 10, 11, 12, 13, 14, 15, 8, 8};
    for (uint32_t index : sideStrip)
        TrackStripIndex(sides, index);

    const float topY[4] = {-kRailOuter, -kRailInner, kRailInner, kRailOuter};
    for (int rail = 0; rail < 2; rail++)
        for (int end = 0; end < 2; end++)
            for (int edge = 0; edge < 2; edge++)
                TrackStripVertex(tops, end ? L : 0.0f, topY[2 * rail + edge], kRailTop, 0, 0, -1, 1, 0);
    const uint32_t topStrip[12] = {0, 0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7};
    for (uint32_t index : topStrip)
        TrackStripIndex(tops, index);
}

void BuildStraightMeshData(float length, TrackMeshData &out)
{
    ClearMeshData(out);
    const float L = length;
    out.centre = Vector4(L * 0.5f, 0.0f, 0.0f, 0.0f);
    out.radius = 0.5f * std::sqrt(L * L + kSphereWidthSquared);

    for (int p = 0; p < 4; p++)
        for (int end = 0; end < 2; end++) {
            float x = end ? L : 0.0f;
            TrackStripVertex(out.passes[MESH_BALLAST], x, kBallastY[p], kBallastZ[p], 0, 0, -1, x * kBallastNearU,
                             kBallastNearV[p]);
        }
    for (uint32_t index : kStraightBallastStrip)
        TrackStripIndex(out.passes[MESH_BALLAST], index);
    BuildStraightFarBallast(L, out.farBallast);

    uint32_t sleepers = WholeProduct(L, kSleepersPerUnit);
    for (uint32_t k = 0; k < sleepers; k++)
        AddSleeper(out.passes[MESH_SLEEPERS], kTrackSleeperFirst + k * kTrackSleeperPitch, 0.0f, 1, 0, 0, 1);
    out.vertexCapacity[MESH_SLEEPERS] = 20 * sleepers;

    BuildStraightRails(L, out.passes[MESH_RAIL_SIDES], out.passes[MESH_RAIL_TOPS]);

    for (uint32_t p = 0; p < kTrackMeshPasses; p++)
        if (p != MESH_SLEEPERS)
            out.vertexCapacity[p] = out.passes[p].vertexCount;
}

/** A point of the curve at lateral offset o (towards the centre) and arc angle t. */
static void CurvePoint(float R, float o, float t, float &x, float &y)
{
    x = (R - o) * std::sin(t);
    y = R - (R - o) * std::cos(t);
}

void BuildCurveMeshData(float radius, float angleDegrees, TrackMeshData &out)
{
    ClearMeshData(out);
    const float R = radius;
    const float A = angleDegrees * kDegreesToRadians;
    float half = A * 0.5f;
    out.centre = Vector4(R * std::sin(half), R * (1.0f - std::cos(half)), 0.0f, 0.0f);
    float chord = 2.0f * out.centre.Length();
    out.radius = 0.5f * std::sqrt(chord * chord + kSphereWidthSquared);

    const uint32_t s = 1 + WholeProduct(R * A, kBallastFarU);
    TrackStrip &ballast = out.passes[MESH_BALLAST];
    TrackStrip &sides = out.passes[MESH_RAIL_SIDES];
    TrackStrip &tops = out.passes[MESH_RAIL_TOPS];
    const float railOffsets[4] = {kRailOuter, kRailInner, -kRailInner, -kRailOuter};
    for (uint32_t k = 0; k <= s; k++) {
        float t = k * kCurveRowSpacing / R;
        if (t > A || k == s)
            t = A;
        float inX = -std::sin(t), inY = std::cos(t);
        for (int p = 0; p < 4; p++) {
            float x, y;
            CurvePoint(R, kBallastY[p], t, x, y);
            TrackStripVertex(ballast, x, y, kBallastZ[p], 0, 0, -1, k * kCurveNearUStep, kBallastNearV[p]);
            TrackStripVertex(out.farBallast, x, y, kBallastZ[p], 0, 0, -1, k * 1.0f, kBallastFarV[p]);
        }
        for (int r = 0; r < 4; r++) {
            float x, y;
            CurvePoint(R, railOffsets[r], t, x, y);
            /* Offsets +outer and -inner face the centre; +inner and -outer face away. */
            float sign = (r == 0 || r == 2) ? 1.0f : -1.0f;
            TrackStripVertex(sides, x, y, kRailBottom, sign * inX, sign * inY, 0, 1, 0);
            TrackStripVertex(sides, x, y, kRailTop, sign * inX, sign * inY, 0, 1, 0);
            TrackStripVertex(tops, x, y, kRailTop, 0, 0, -1, 1, 0);
        }
    }
    TrackBallastBands(ballast, s);
    std::memcpy(out.farBallast.indices, ballast.indices, ballast.indexCount * sizeof(uint16_t));
    out.farBallast.indexCount = ballast.indexCount;

    TrackRailStrips(sides, tops, s);

    TrackStrip &sleepers = out.passes[MESH_SLEEPERS];
    for (uint32_t j = 0;; j++) {
        float t = (j + 0.5f) * kTrackSleeperPitch / R;
        if (!(t < A))
            break;
        float x, y;
        CurvePoint(R, 0.0f, t, x, y);
        float c = std::cos(t), sn = std::sin(t);
        AddSleeper(sleepers, x, y, c, sn, -sn, c);
    }
    for (uint32_t p = 0; p < kTrackMeshPasses; p++)
        out.vertexCapacity[p] = out.passes[p].vertexCount;
    out.vertexCapacity[MESH_SLEEPERS] = 3 * s * 20;
}

/* ---- Device buffers ---- */

GfxVertexBuffer *UploadTrackVertices(const TrackStrip &strip, uint32_t capacity)
{
    GfxVertexBuffer *buffer = nullptr;
    if (strip.vertexCount == 0)
        return nullptr;
    if (capacity < strip.vertexCount)
        capacity = strip.vertexCount;
    MKBatchFillVertices(buffer, 0u, strip.vertices, strip.vertexCount * uint32_t(sizeof(TrackVertex)), 1,
                        capacity * uint32_t(sizeof(TrackVertex)));
    return buffer;
}

GfxIndexBuffer *UploadTrackIndices(const uint16_t *indices, uint32_t count)
{
    GfxIndexBuffer *buffer = nullptr;
    if (count == 0)
        return nullptr;
    MKBatchFillIndices(buffer, GFX_FMT_INDEX16, indices, count * 2, 1);
    return buffer;
}

/** Sends a built mesh to a slot's buffers. */
static void UploadSlot(uint32_t slot, const TrackMeshData &data)
{
    TrackMeshSlot &s = gTrackMeshSlots[slot];
    for (uint32_t p = 0; p < kTrackMeshPasses; p++) {
        const TrackStrip &strip = data.passes[p];
        /* Buffers still held from an earlier build are let go before their handles are replaced. */
        MKBatchReleaseBuffer(s.vertexBuffers[p]);
        MKBatchReleaseBuffer(s.indexBuffers[p]);
        s.vertexBuffers[p] = UploadTrackVertices(strip, data.vertexCapacity[p]);
        s.indexBuffers[p] = UploadTrackIndices(strip.indices, strip.indexCount);
        s.vertexCounts[p] = strip.vertexCount;
        s.primitiveCounts[p] = TrackStripTriangles(strip);
    }
    MKBatchReleaseBuffer(s.farBallastVertices);
    MKBatchReleaseBuffer(s.farBallastIndices);
    s.farBallastVertices = UploadTrackVertices(data.farBallast, data.farBallast.vertexCount);
    s.farBallastIndices = UploadTrackIndices(data.farBallast.indices, data.farBallast.indexCount);
    s.radius = data.radius;
    s.centre = data.centre;
    s.emptyLogged = 0;
}

void BuildStraightMesh(uint32_t slot, float length)
{
    if (slot >= kTrackMeshSlots)
        return;
    BuildStraightMeshData(length, sSlotData[slot]);
    sSlotStraightLength[slot] = length;
    UploadSlot(slot, sSlotData[slot]);
}

void BuildCurveMesh(uint32_t slot, float radius, float angleDegrees)
{
    if (slot >= kTrackMeshSlots)
        return;
    BuildCurveMeshData(radius, angleDegrees, sSlotData[slot]);
    sSlotStraightLength[slot] = 0.0f;
    UploadSlot(slot, sSlotData[slot]);
}

/* Template of each points or crossing type and its model slot, in build order. */
static const uint32_t kTemplateModelSlots[kPointsTemplates] = {9, 10, 12, 13, 21, 20, 17, 14, 15};

void BuildTrackMeshes()
{
    GetTrackDrawHooks().pushBusyCursor();
    BuildStraightMesh(0, 16.8f);
    BuildStraightMesh(1, 33.5f);
    BuildStraightMesh(2, 67.0f);
    BuildStraightMesh(3, 3.8f);
    BuildCurveMesh(4, 37.1f, 22.5f);
    BuildCurveMesh(5, 37.1f, 45.0f);
    BuildCurveMesh(6, 43.8f, 22.5f);
    BuildCurveMesh(7, 43.8f, 45.0f);
    BuildCurveMesh(8, 50.5f, 22.5f);
    BuildCurveMesh(9, 50.5f, 45.0f);
    BuildCurveMesh(10, 85.2f, 11.25f);
    BuildCurveMesh(11, 43.8f, 11.25f);
    for (uint32_t t = 0; t < kPointsTemplates; t++)
        BuildPointMeshes(t, kTemplateModelSlots[t]);
    ReleaseTrackBatches(); // made from the meshes just replaced
    GetTrackDrawHooks().popBusyCursor();
}

const TrackMeshData *TrackSlotMeshData(uint32_t slot)
{
    return slot < kTrackMeshSlots && gTrackMeshSlots[slot].vertexBuffers[MESH_BALLAST] != nullptr ? &sSlotData[slot]
                                                                                                  : nullptr;
}

float TrackSlotStraightLength(uint32_t slot)
{
    return slot < kTrackMeshSlots ? sSlotStraightLength[slot] : 0.0f;
}

void ReleaseTrackMeshes()
{
    for (TrackMeshSlot &s : gTrackMeshSlots) {
        for (uint32_t p = 0; p < kTrackMeshPasses; p++) {
            MKBatchReleaseBuffer(s.vertexBuffers[p]);
            MKBatchReleaseBuffer(s.indexBuffers[p]);
            s.vertexCounts[p] = 0;
            s.primitiveCounts[p] = 0;
        }
        MKBatchReleaseBuffer(s.farBallastVertices);
        MKBatchReleaseBuffer(s.farBallastIndices);
    }
    ReleaseTrackTemplateBuffers();
    ReleaseTrackBatches();
}

/* ---- Drawing ---- */

float TrackCameraDistanceSquared(const Vector4 &point)
{
    float eye[4] = {0, 0, 0, 0};
    MKGetCameraPosition(eye);
    float dx = point.x - eye[0], dy = point.y - eye[1], dz = point.z - eye[2];
    return dx * dx + dy * dy + dz * dz;
}

void TrackDrawStrip(GfxVertexBuffer *vertices, GfxIndexBuffer *indices, uint32_t vertexCount, uint32_t triangles)
{
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    if (triangles == 0 || vertices == nullptr || indices == nullptr || g_pD3DDevice == nullptr)
        return;
    MKSetStreamSource(vertices, sizeof(TrackVertex));
    g_pD3DDevice->SetIndices(indices, 0);
    MKDrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, vertexCount, 0, triangles);
}

void TrackAllLights()
{
    GetTrackDrawHooks().enableAllLights();
    MKSetMaterialTint(0.0f, 0.0f, 0.0f);
}

void TrackUntintedLighting()
{
    if (gTrackDrawSettings.lighting)
        TrackAllLights();
    else
        MKSetRenderState(GFX_RS_LIGHTING, 0);
}

void TrackLightingRestore()
{
    if (!gTrackDrawSettings.lighting)
        MKSetRenderState(GFX_RS_LIGHTING, 1);
}

uint32_t TrackPieceLighting(uint32_t piece, float &r, float &g, float &b)
{
    uint32_t tinted = PieceTint(piece, r, g, b);
    if (tinted) {
        MKSetLightMapParams(r, g, b, 1.0f);
        TrackAllLights();
        return 1;
    }
    TrackUntintedLighting();
    return 0;
}

/** Where a plain piece stands this frame: its slot, its placement and whether it is far. */
struct PlacedTrackPiece {
    const TrackMeshSlot *slot; ///< the shape's shared buffers
    MKMatrix world;            ///< rows forward, side, forward x side, position
    uint32_t far;              ///< beyond the detail distance: far ballast, no sleepers
};

/** Plain pieces of one run, placed; a run is at most every piece record. */
static PlacedTrackPiece sPlaced[kTrackPieceRecords];

/**
 * Places a plain piece for drawing.
 * @return 0 when its catalogue number has no slot or its sphere is outside the view
 */
static uint32_t PlaceProceduralPiece(uint32_t piece, PlacedTrackPiece &out)
{
    const TrackPiece &p = gTrackLayout.pieces[piece];
    int32_t slotIndex = TrackMeshSlotFor(p.catalogueNumber);
    if (slotIndex < 0)
        return 0;
    TrackMeshSlot &slot = gTrackMeshSlots[slotIndex];
    Vector4 down = p.forward.Cross(p.side);
    Vector4 centre =
        p.position.Add(p.forward.Scale(slot.centre.x)).Add(p.side.Scale(slot.centre.y)).Add(down.Scale(slot.centre.z));
    if (!MKSphereInFrustum(&centre, slot.radius))
        return 0;
    if (slot.vertexBuffers[MESH_BALLAST] == nullptr && !slot.emptyLogged) {
        MKPrintf(3, "Track mesh slot %d is empty: its pieces are not drawn\n", slotIndex);
        slot.emptyLogged = 1;
    }
    float d2 = TrackCameraDistanceSquared(p.ends[0].position);
    float d = TrackCameraDistanceSquared(p.ends[1].position);
    if (d < d2)
        d2 = d;
    d = TrackCameraDistanceSquared(centre);
    if (d < d2)
        d2 = d;
    float D = gTrackDrawSettings.detailDistance;
    out.slot = &slot;
    out.far = d2 > D * D;
    TrackPlacementMatrix(out.world, p.position, p.forward, p.side);
    return 1;
}

/**
 * The four passes of placed pieces, pass by pass: every piece's ballast, then every piece's
 * sleepers, and so on. Each pass sets its material and textures once for all the pieces, so the
 * device changes state a few times a run rather than at every draw. The picture is the same as
 * drawing the pieces one after the other: the passes of one piece never share a surface, and
 * within a pass the pieces keep their order. One piece gets its transform from the caller.
 */
static void DrawProceduralPasses(const PlacedTrackPiece *pieces, uint32_t count, uint32_t tinted)
{
    const TrackAssets &a = gTrackAssets;
    for (uint32_t pass = 0; pass < kTrackMeshPasses; pass++) {
        if (tinted)
            MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
        else if (pass == MESH_RAIL_TOPS) {
            MKSetMaterialStates(MK_MAP_ENV, 0.3f, 0);
            MKSetTexture(0, a.trackTexture);
            MKSetTexture(1, a.shineTexture);
        } else {
            MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
            if (pass != MESH_BALLAST)
                MKSetTexture(0, a.trackTexture);
        }
        for (uint32_t k = 0; k < count; k++) {
            const PlacedTrackPiece &placed = pieces[k];
            const TrackMeshSlot &slot = *placed.slot;
            if (!tinted && pass == MESH_BALLAST)
                MKSetTexture(0, placed.far ? a.farBallastTexture : a.ballastTexture);
            if (count > 1)
                MKSetTransforms(&placed.world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
            if (placed.far && pass == MESH_SLEEPERS) {
                MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
                continue;
            }
            if (placed.far && pass == MESH_BALLAST)
                TrackDrawStrip(slot.farBallastVertices, slot.farBallastIndices, slot.vertexCounts[pass],
                               slot.primitiveCounts[pass]);
            else
                TrackDrawStrip(slot.vertexBuffers[pass], slot.indexBuffers[pass], slot.vertexCounts[pass],
                               slot.primitiveCounts[pass]);
        }
    }
}

void DrawProceduralTrackPiece(uint32_t piece, uint32_t flat)
{
    (void)flat;
    PlacedTrackPiece &placed = sPlaced[0];
    if (!PlaceProceduralPiece(piece, placed))
        return;
    MKSetTransforms(&placed.world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kTrackVertexFvf);
    float r, g, b;
    uint32_t tinted = TrackPieceLighting(piece, r, g, b);
    DrawProceduralPasses(&placed, 1, tinted);
    if (tinted) {
        MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
        MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
    } else
        TrackLightingRestore();
}

void DrawProceduralTrackRun(const uint32_t *pieces, uint32_t count)
{
    uint32_t placed = 0;
    for (uint32_t k = 0; k < count && placed < kTrackPieceRecords; k++)
        placed += PlaceProceduralPiece(pieces[k], sPlaced[placed]);
    if (placed == 0)
        return;
    if (placed == 1)
        MKSetTransforms(&sPlaced[0].world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kTrackVertexFvf);
    TrackUntintedLighting();
    DrawProceduralPasses(sPlaced, placed, 0);
    TrackLightingRestore();
}

void TrackPlacementMatrix(MKMatrix &out, const Vector4 &position, const Vector4 &forward, const Vector4 &side)
{
    Vector4 down = forward.Cross(side);
    const Vector4 rows[4] = {forward, side, down, position};
    for (int r = 0; r < 4; r++) {
        out.m[4 * r + 0] = rows[r].x;
        out.m[4 * r + 1] = rows[r].y;
        out.m[4 * r + 2] = rows[r].z;
        out.m[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
}
