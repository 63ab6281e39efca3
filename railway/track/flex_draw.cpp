/** @file flex_draw.cpp Drawing a flexible piece from its curve, and the curves' device buffers.
 *
 * A flexible piece has no model: each draw samples its curve and refills the ballast and rail
 * strips in buffers that belong to the curve. The sleepers are one small box drawn once per
 * sleeper with its own placement. A curve names its buffers by small handles into a table
 * that this file owns; a copied curve starts with none, so every device buffer has exactly
 * one owner and is released once. A buffer the device refuses leaves its pass's rebuild flag
 * set and the pass undrawn for that frame; the next draw tries again.
 */
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "railway/track/flex_curve.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"

/* Buffers of a curve, by position in its handle list. */
enum FlexBufferSlot : uint32_t {
    FLEX_RAIL0 = 0,
    FLEX_RAIL1 = 1,
    FLEX_RAIL_TOPS = 2,
    FLEX_RAIL_INDICES = 3,
    FLEX_BALLAST = 4,
    FLEX_BALLAST_INDICES = 5,
    FLEX_SLEEPER = 6,
    FLEX_SLEEPER_INDICES = 7,
};
/* Rebuild flags, by pass. */
enum FlexPassFlag : uint32_t { FLEX_FLAG_BALLAST = 0, FLEX_FLAG_SLEEPERS = 1, FLEX_FLAG_RAILS = 2 };

constexpr uint32_t kFlexRailSamples = 65;      ///< most samples along the curve for ballast and rails
constexpr uint32_t kFlexSleeperSamples = 1024; ///< most sleepers of one piece
constexpr uint32_t kFlexStripVertices = 4 * kFlexRailSamples; ///< 260
constexpr uint32_t kFlexStripIndices = 6 * kFlexRailSamples;  ///< 390
constexpr uint32_t kFlexBufferTable = kTrackPieceRecords * kFlexRenderBuffers;
constexpr float kFlexShortest = 1e-3f;         ///< a curve shorter than this draws nothing

/** One sample of the curve: position and unit tangent. */
struct FlexSample {
    Vector4 position;
    Vector4 tangent;
};

static FlexSample sRailSamples[kFlexRailSamples];
static FlexSample sSleeperSamples[kFlexSleeperSamples];
static uint32_t sTintFlag;
static TrackVertex sVertices[kFlexStripVertices];
static uint16_t sIndices[kFlexStripIndices];

static GfxBuffer *sBuffers[kFlexBufferTable]; ///< device buffers of every curve, handle = index + 1
static uint32_t sNextFree;                    ///< where the search for a free entry starts
static uint32_t sHeld;                        ///< entries in use

uint32_t FlexBuffersHeld()
{
    return sHeld;
}

/** Puts a buffer in the table. @return its handle, 0 when the table is full (the buffer is released) */
static uint32_t AddBuffer(GfxBuffer *buffer)
{
    for (uint32_t n = 0; n < kFlexBufferTable; n++) {
        uint32_t i = (sNextFree + n) % kFlexBufferTable;
        if (sBuffers[i] != nullptr) continue;
        sBuffers[i] = buffer;
        sNextFree = i + 1;
        sHeld++;
        return i + 1;
    }
    buffer->Release();
    return 0;
}

static GfxBuffer *BufferOf(uint32_t handle)
{
    return handle != 0 && handle <= kFlexBufferTable ? sBuffers[handle - 1] : nullptr;
}

static void DropHandle(uint32_t &handle)
{
    if (handle != 0 && handle <= kFlexBufferTable && sBuffers[handle - 1] != nullptr) {
        sBuffers[handle - 1]->Release();
        sBuffers[handle - 1] = nullptr;
        sHeld--;
    }
    handle = 0;
}

void ReleaseFlexCurveBuffers(FlexCurve &curve)
{
    for (uint32_t &handle : curve.renderBuffers) DropHandle(handle);
}

void FlexCurve::ReleaseBuffers()
{
    ResetBuffers();
}

void ReleaseAllFlexBuffers()
{
    for (TrackPiece &piece : gTrackLayout.pieces) piece.curve.ReleaseBuffers();
}

/** A vertex buffer of count vertices, or an index buffer of count indices, in the handle table. */
static uint32_t CreateFlexBuffer(uint32_t count, int indices)
{
    if (g_pD3DDevice == nullptr) return 0;
    GfxResult result;
    GfxBuffer *buffer = nullptr;
    if (indices) {
        GfxIndexBuffer *ib = nullptr;
        result = g_pD3DDevice->CreateIndexBuffer(count * 2, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_DEFAULT, &ib);
        buffer = ib;
    } else {
        GfxVertexBuffer *vb = nullptr;
        result = g_pD3DDevice->CreateVertexBuffer(count * sizeof(TrackVertex), GFX_USAGE_WRITEONLY, kTrackVertexFvf,
                                                  GFX_POOL_DEFAULT, &vb);
        buffer = vb;
    }
    if (result != GFX_OK || buffer == nullptr) return 0;
    return AddBuffer(buffer);
}

/**
 * Creates a pass's buffers when its rebuild flag is set.
 * @return 1 when the pass has every buffer; 0 (buffers let go, flag left set) when the device refused one
 */
static uint32_t EnsurePassBuffers(FlexCurve &curve, uint32_t flag, const uint32_t *slots, const uint32_t *counts,
                                  const int *isIndex, uint32_t n)
{
    if (curve.rebuildFlags[flag] == 0) return 1;
    for (uint32_t i = 0; i < n; i++) {
        DropHandle(curve.renderBuffers[slots[i]]);
        curve.renderBuffers[slots[i]] = CreateFlexBuffer(counts[i], isIndex[i]);
        if (curve.renderBuffers[slots[i]] == 0) {
            for (uint32_t j = 0; j <= i; j++) DropHandle(curve.renderBuffers[slots[j]]);
            return 0;
        }
    }
    curve.rebuildFlags[flag] = 0;
    return 1;
}

/** Copies bytes into a buffer of the table. @return 0 when the lock was refused */
static uint32_t Fill(uint32_t handle, const void *data, uint32_t bytes)
{
    GfxBuffer *buffer = BufferOf(handle);
    uint8_t *target = nullptr;
    if (buffer == nullptr || buffer->Lock(0, bytes, &target, 0) != GFX_OK) return 0;
    std::memcpy(target, data, bytes);
    buffer->Unlock();
    return 1;
}

/** A lock refused: the pass is made again next frame. */
static void FailPass(FlexCurve &curve, uint32_t flag)
{
    curve.rebuildFlags[flag] = 1;
}

static void DrawFlexStrip(uint32_t vertexHandle, uint32_t indexHandle, uint32_t vertexCount, uint32_t triangles)
{
    TrackDrawStrip(static_cast<GfxVertexBuffer *>(BufferOf(vertexHandle)),
                   static_cast<GfxIndexBuffer *>(BufferOf(indexHandle)), vertexCount, triangles);
}

/** Side vector of a sample: the tangent turned a quarter towards -y. */
static Vector4 SideOf(const Vector4 &t)
{
    return Vector4(t.y, -t.x, 0.0f, 0.0f);
}

static TrackVertex FlexVertex(const Vector4 &p, const Vector4 &sigma, float k, float dz, float nx, float ny, float nz,
                              float u, float v)
{
    return TrackVertex{p.x + k * sigma.x, p.y + k * sigma.y, p.z + dz, nx, ny, nz, u, v};
}

void FlexCurve::DrawBallast(uint32_t n)
{
    static const uint32_t slots[2] = {FLEX_BALLAST, FLEX_BALLAST_INDICES};
    static const uint32_t counts[2] = {kFlexStripVertices, kFlexStripIndices};
    static const int isIndex[2] = {0, 1};
    if (n == 0 || n > kFlexRailSamples) return;
    if (!EnsurePassBuffers(*this, FLEX_FLAG_BALLAST, slots, counts, isIndex, 2)) return;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; i++) {
        sIndices[k++] = static_cast<uint16_t>(i);
        sIndices[k++] = static_cast<uint16_t>(n + i);
    }
    for (int32_t i = static_cast<int32_t>(n) - 1; i >= 0; i--) {
        sIndices[k++] = static_cast<uint16_t>(n + i);
        sIndices[k++] = static_cast<uint16_t>(2 * n + i);
    }
    for (uint32_t i = 0; i < n; i++) {
        sIndices[k++] = static_cast<uint16_t>(2 * n + i);
        sIndices[k++] = static_cast<uint16_t>(3 * n + i);
    }
    float s = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        const Vector4 &p = sRailSamples[i].position;
        if (i > 0) s += p.Subtract(sRailSamples[i - 1].position).Length();
        float u = 0.5373f * s;
        Vector4 sg = SideOf(sRailSamples[i].tangent);
        sVertices[i] = FlexVertex(p, sg, -2.10175f, 0.08496f, -0.3f * sg.x, -0.3f * sg.y, -0.7f, u, 0.0f);
        sVertices[n + i] = FlexVertex(p, sg, -1.82946f, 0.001386f, 0, 0, -1, u, 0.2352f);
        sVertices[2 * n + i] = FlexVertex(p, sg, 1.82946f, 0.001386f, 0, 0, -1, u, 3.2648f);
        sVertices[3 * n + i] = FlexVertex(p, sg, 2.10175f, 0.08469f, 0.3f * sg.x, 0.3f * sg.y, -0.7f, u, 3.5f);
    }
    if (!Fill(renderBuffers[FLEX_BALLAST_INDICES], sIndices, k * 2) ||
        !Fill(renderBuffers[FLEX_BALLAST], sVertices, 4 * n * sizeof(TrackVertex))) {
        FailPass(*this, FLEX_FLAG_BALLAST);
        return;
    }
    MKSetMaterialStates(sTintFlag ? 4 : 1, 0.0f, 0);
    MKSetTexture(0, gTrackAssets.ballastTexture);
    DrawFlexStrip(renderBuffers[FLEX_BALLAST], renderBuffers[FLEX_BALLAST_INDICES], 4 * n, 6 * n - 2);
}

void FlexCurve::DrawRails(uint32_t n)
{
    static const uint32_t slots[4] = {FLEX_RAIL0, FLEX_RAIL1, FLEX_RAIL_TOPS, FLEX_RAIL_INDICES};
    static const uint32_t counts[4] = {kFlexStripVertices, kFlexStripVertices, kFlexStripVertices, kFlexStripIndices};
    static const int isIndex[4] = {0, 0, 0, 1};
    if (n == 0 || n > kFlexRailSamples) return;
    if (!EnsurePassBuffers(*this, FLEX_FLAG_RAILS, slots, counts, isIndex, 4)) return;
    uint32_t k = 0;
    sIndices[k++] = 0;
    for (uint32_t i = 0; i < n; i++) {
        sIndices[k++] = static_cast<uint16_t>(i);
        sIndices[k++] = static_cast<uint16_t>(n + i);
    }
    sIndices[k++] = static_cast<uint16_t>(2 * n - 1);
    sIndices[k++] = static_cast<uint16_t>(2 * n);
    for (uint32_t i = 0; i < n; i++) {
        sIndices[k++] = static_cast<uint16_t>(2 * n + i);
        sIndices[k++] = static_cast<uint16_t>(3 * n + i);
    }
    sIndices[k++] = static_cast<uint16_t>(4 * n - 1);
    if (!Fill(renderBuffers[FLEX_RAIL_INDICES], sIndices, k * 2)) {
        FailPass(*this, FLEX_FLAG_RAILS);
        return;
    }
    MKSetMaterialStates(2, 0.3f, 0);
    MKSetTexture(0, gTrackAssets.trackTexture);
    MKSetTexture(1, gTrackAssets.shineTexture);
    /* Lateral offsets of the four rows of each buffer: the faces of the +side rail, the faces
     * of the -side rail, the tops of both. */
    static const float kRows[3][4] = {{kRailInner, kRailInner, kRailOuter, kRailOuter},
                                      {-kRailInner, -kRailInner, -kRailOuter, -kRailOuter},
                                      {-kRailInner, -kRailOuter, 0.777337f, kRailOuter}};
    static const float kHeights[3][4] = {{kRailBottom, kRailTop, kRailBottom, kRailTop},
                                         {kRailBottom, kRailTop, kRailBottom, kRailTop},
                                         {kRailTop, kRailTop, kRailTop, kRailTop}};
    static const float kNormalSign[3][4] = {{-1, -1, 1, 1}, {1, 1, -1, -1}, {0, 0, 0, 0}};
    for (uint32_t b = 0; b < 3; b++) {
        for (uint32_t row = 0; row < 4; row++)
            for (uint32_t i = 0; i < n; i++) {
                const Vector4 &p = sRailSamples[i].position;
                Vector4 sg = SideOf(sRailSamples[i].tangent);
                float sign = kNormalSign[b][row];
                sVertices[row * n + i] = FlexVertex(p, sg, kRows[b][row], kHeights[b][row], sign * sg.x, sign * sg.y,
                                                    b == 2 ? -1.0f : 0.0f, 0.0f, 0.0f);
            }
        if (!Fill(renderBuffers[b], sVertices, 4 * n * sizeof(TrackVertex))) {
            FailPass(*this, FLEX_FLAG_RAILS);
            return;
        }
        if (b == 2) {
            MKSetMaterialStates(sTintFlag ? 4 : 2, sTintFlag ? 0.0f : 0.8f, 0);
            MKSetTexture(0, gTrackAssets.trackTexture);
            MKSetTexture(1, gTrackAssets.shineTexture);
        }
        DrawFlexStrip(renderBuffers[b], renderBuffers[FLEX_RAIL_INDICES], 4 * n, 4 * n + 2);
    }
}

void FlexCurve::DrawSleepers(uint32_t m)
{
    static const uint32_t slots[2] = {FLEX_SLEEPER, FLEX_SLEEPER_INDICES};
    static const uint32_t counts[2] = {20, 30};
    static const int isIndex[2] = {0, 1};
    if (m == 0) return;
    bool fresh = rebuildFlags[FLEX_FLAG_SLEEPERS] != 0;
    if (!EnsurePassBuffers(*this, FLEX_FLAG_SLEEPERS, slots, counts, isIndex, 2)) return;
    if (fresh) {
        /* Sleeper space: x across the track, y along it, z down. Corners of each face, its normal. */
        const float x0 = -1.5f, x1 = 1.5f, y0 = -0.1375f, y1 = 0.1375f, zb = 0.0017f, zt = kRailBottom;
        const float faces[5][4][3] = {
            {{x0, y0, zb}, {x0, y1, zb}, {x0, y0, zt}, {x0, y1, zt}}, {{x1, y0, zb}, {x1, y1, zb}, {x1, y0, zt}, {x1, y1, zt}},
            {{x0, y0, zb}, {x0, y0, zt}, {x1, y0, zb}, {x1, y0, zt}}, {{x0, y1, zb}, {x0, y1, zt}, {x1, y1, zb}, {x1, y1, zt}},
            {{x0, y0, zt}, {x0, y1, zt}, {x1, y0, zt}, {x1, y1, zt}}};
        const float normals[5][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}};
        const float us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 1, 0};
        TrackVertex box[20];
        uint16_t indices[30];
        for (uint32_t f = 0; f < 5; f++) {
            for (uint32_t c = 0; c < 4; c++)
                box[4 * f + c] = TrackVertex{faces[f][c][0], faces[f][c][1], faces[f][c][2], normals[f][0],
                                             normals[f][1], normals[f][2], us[c], vs[c]};
            const uint16_t q[6] = {uint16_t(4 * f), uint16_t(4 * f), uint16_t(4 * f + 1), uint16_t(4 * f + 2),
                                   uint16_t(4 * f + 3), uint16_t(4 * f + 3)};
            std::memcpy(&indices[6 * f], q, sizeof q);
        }
        if (!Fill(renderBuffers[FLEX_SLEEPER], box, sizeof box) ||
            !Fill(renderBuffers[FLEX_SLEEPER_INDICES], indices, sizeof indices)) {
            FailPass(*this, FLEX_FLAG_SLEEPERS);
            return;
        }
    }
    MKSetMaterialStates(sTintFlag ? 4 : 1, 0.0f, 0);
    MKSetTexture(0, gTrackAssets.trackTexture);
    for (uint32_t i = 0; i < m && i < kFlexSleeperSamples; i++) {
        const Vector4 &p = sSleeperSamples[i].position, &t = sSleeperSamples[i].tangent;
        MKMatrix world = {{-t.y, t.x, 0, 0, t.x, t.y, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1}};
        MKSetTransforms(&world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
        DrawFlexStrip(renderBuffers[FLEX_SLEEPER], renderBuffers[FLEX_SLEEPER_INDICES], 20, 28);
    }
}

uint32_t FlexSampleRails(const FlexCurve &curve)
{
    float L = curve.Length();
    float half = std::trunc(L * 0.5f);
    uint32_t N = (half < 64.0f ? static_cast<uint32_t>(half) : 64u) + 1;
    float step = L / N;
    uint32_t count = 0;
    for (int k = 1; k <= 3; k++) {
        float seg = curve.cumulativeLengths[k] - curve.cumulativeLengths[k - 1];
        float stepsF = std::trunc(seg * (1.0f / step));
        uint32_t nk = stepsF < 1.0f ? 1u : (stepsF > 1e6f ? 1000000u : static_cast<uint32_t>(stepsF));
        if (k == 1 && count < kFlexRailSamples) {
            curve.PointAndTangent(0.0f, 1, sRailSamples[count].position, sRailSamples[count].tangent);
            count++;
        }
        for (uint32_t j = 1; j <= nk && count < kFlexRailSamples; j++) {
            curve.PointAndTangent(static_cast<float>(j) / nk, k, sRailSamples[count].position,
                                  sRailSamples[count].tangent);
            count++;
        }
    }
    return count;
}

uint32_t FlexSampleSleepers(const FlexCurve &curve)
{
    uint32_t count = 0;
    for (int k = 1; k <= 3; k++) {
        float S = curve.cumulativeLengths[k] - curve.cumulativeLengths[k - 1];
        float mkF = std::trunc(S * 1.5625f);
        uint32_t mk = mkF > 0.0f ? (mkF > 4096.0f ? 4096u : static_cast<uint32_t>(mkF)) : 0u;
        for (uint32_t i = 0; i < mk && count < kFlexSleeperSamples; i++) {
            curve.PointAndTangent((0.32f + 0.64f * i) / S, k, sSleeperSamples[count].position,
                                  sSleeperSamples[count].tangent);
            count++;
        }
    }
    return count;
}

uint32_t FlexCurve::DrawPiece(uint32_t drawHandles)
{
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kTrackVertexFvf);
    if (!(Length() > kFlexShortest)) {
        if (drawHandles) DrawHandles(0);
        return 1;
    }
    uint32_t railCount = FlexSampleRails(*this);
    uint32_t sleeperCount = FlexSampleSleepers(*this);
    float r = 0, g = 0, b = 0;
    uint32_t colour = 0;
    if (PieceTint(ownerIndex, r, g, b))
        colour = 0xFF000000u + static_cast<uint32_t>(r * 255.0f) * 65536u + static_cast<uint32_t>(g * 255.0f) * 256u +
                 static_cast<uint32_t>(b * 255.0f);
    GetTrackDrawHooks().enableAllLights();
    sTintFlag = colour != 0;
    if (sTintFlag)
        MKSetLightMapParams(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                            1.0f);
    DrawBallast(railCount);
    DrawRails(railCount);
    DrawSleepers(sleeperCount);
    if (sTintFlag) {
        MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
        MKSetMaterialStates(4, 0.0f, 0);
    }
    if (drawHandles) DrawHandles(0);
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
    return 1;
}

uint32_t FlexCurve::DrawHandles(uint32_t topView)
{
    int arrow = static_cast<int>(gTrackAssets.arrowModel);
    if (arrow == 0) return 1;
    PrepareArrowModel();
    for (int i = 1; i <= 3; i++) {
        float c = i == selectedPoint ? 1.0f : 0.6f;
        Vector4 position, tangent;
        if (i < 3)
            PointAndTangent(0.0f, i + 1, position, tangent);
        else
            PointAndTangent(1.0f, 3, position, tangent);
        Vector4 handle = position.Subtract(tangent.Scale(i == 3 ? 6.0f : 3.0f));
        handle.z = topView ? -2.0f : handle.z - 1.0f;
        handle.w = 0.0f;
        MKSetRenderState(GFX_RS_LIGHTING, 1);
        MKSetLightMapParams(0.0f, 0.0f, c, 1.0f);
        MKModelSetPositionAbs(arrow, &handle);
        Vector4 first(-tangent.y, tangent.x, 0.0f, 0.0f);
        MKModelSetAxes(arrow, &first, &tangent);
        MKModelUpdateLights(arrow, 8);
        MKRenderModel(arrow);
    }
    return 1;
}
