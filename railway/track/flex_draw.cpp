/** @file flex_draw.cpp Drawing a flexible piece from its curve, and the curves' device buffers.
 *
 * A flexible piece has no model: its curve is tessellated in world space into ballast, rail
 * and sleeper buffers that belong to the curve, and they are kept until the curve changes
 * (every rebuild of the curve marks its passes stale). The ballast is stored twice, with the
 * near and the far texture coordinates; beyond the track detail distance a piece draws the far
 * ballast and no sleepers, like the plain pieces, and a piece outside the view draws nothing.
 *
 * A curve names its buffers by small handles into a table that this file owns; free entries
 * are kept on a stack, so taking one costs the same however full the table is. A copied curve
 * starts with none, so every device buffer has exactly one owner and is released once. A buffer
 * the device refuses leaves its pass's rebuild flag set and the pass undrawn for that frame;
 * the next draw tries again.
 */
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "railway/track/flex_curve.h"
#include "railway/track/flex_edit.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"

/* Buffers of a curve, by position in its handle list. */
enum FlexBufferSlot : uint32_t {
    FLEX_BALLAST = 0,         ///< 8n vertices: the near ballast, then the far
    FLEX_BALLAST_INDICES = 1, ///< 6n indices
    FLEX_RAILS = 2,           ///< 12n vertices: the +side rail's faces, the -side rail's, the tops
    FLEX_RAIL_INDICES = 3,    ///< 4n + 4 indices, drawn over each third of the rails
    FLEX_SLEEPERS = 4,        ///< 20m vertices
    FLEX_SLEEPER_INDICES = 5, ///< 30m indices
};
/* Rebuild flags, by pass. */
enum FlexPassFlag : uint32_t { FLEX_FLAG_BALLAST = 0, FLEX_FLAG_SLEEPERS = 1, FLEX_FLAG_RAILS = 2 };

constexpr uint32_t kFlexBufferTable = kTrackPieceRecords * kFlexRenderBuffers;
constexpr float kFlexReach = 2.2f; ///< the ballast's half width, and a little: how far the track leaves its curve

/** One sample of the curve: position and unit tangent. */
struct FlexSample {
    Vector4 position;
    Vector4 tangent;
};

static FlexSample sRailSamples[kFlexRailSamples];
static FlexSample sSleeperSamples[kFlexSleeperSamples];
static uint32_t sTintFlag;
static uint32_t sFarFlag; ///< 1 while the piece being drawn lies beyond the track detail distance
static FlexGeometry sGeometry;

static GfxBuffer *sBuffers[kFlexBufferTable]; ///< device buffers of every curve, handle = index + 1
static uint32_t sFree[kFlexBufferTable];      ///< free entries, the next to take on top
static uint32_t sFreeCount;
static uint32_t sFreeReady; ///< the stack has been filled once
static uint32_t sHeld;      ///< entries in use

uint32_t FlexBuffersHeld()
{
    return sHeld;
}

/** Puts every entry on the free stack, lowest on top, once. */
static void PrepareFreeStack()
{
    if (sFreeReady)
        return;
    for (uint32_t i = 0; i < kFlexBufferTable; i++)
        sFree[i] = kFlexBufferTable - 1 - i;
    sFreeCount = kFlexBufferTable;
    sFreeReady = 1;
}

/** Puts a buffer in the table. @return its handle, 0 when the table is full (the buffer is released) */
static uint32_t AddBuffer(GfxBuffer *buffer)
{
    PrepareFreeStack();
    if (sFreeCount == 0) {
        buffer->Release();
        return 0;
    }
    uint32_t i = sFree[--sFreeCount];
    sBuffers[i] = buffer;
    sHeld++;
    return i + 1;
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
        sFree[sFreeCount++] = handle - 1;
        sHeld--;
    }
    handle = 0;
}

void ReleaseFlexCurveBuffers(FlexCurve &curve)
{
    for (uint32_t &handle : curve.renderBuffers)
        DropHandle(handle);
}

void FlexCurve::ReleaseBuffers()
{
    ResetBuffers();
}

void ReleaseAllFlexBuffers()
{
    for (TrackPiece &piece : gTrackLayout.pieces)
        piece.curve.ReleaseBuffers();
}

/** A write-only buffer in the handle table holding bytes; 0 when the device refuses it or its lock. */
static uint32_t CreateFlexBuffer(const void *data, uint32_t bytes, int indices)
{
    if (bytes == 0)
        return 0;
    if (indices) {
        GfxIndexBuffer *ib = nullptr;
        return MKBatchFillIndices(ib, GFX_FMT_INDEX16, data, bytes, 0) ? AddBuffer(ib) : 0;
    }
    GfxVertexBuffer *vb = nullptr;
    return MKBatchFillVertices(vb, kTrackVertexFvf, data, bytes, 0) ? AddBuffer(vb) : 0;
}

/**
 * Makes a stale pass's vertex and index buffers again from the tessellation.
 * @return 1 when the pass has its buffers; 0 (none held, flag left set) when the device refused one
 */
static uint32_t MakePass(FlexCurve &curve, uint32_t flag, uint32_t vertexSlot, const void *vertices,
                         uint32_t vertexBytes, const uint16_t *indices, uint32_t indexCount)
{
    uint32_t &vb = curve.renderBuffers[vertexSlot], &ib = curve.renderBuffers[vertexSlot + 1];
    if (curve.rebuildFlags[flag] == 0)
        return vb != 0 && ib != 0;
    DropHandle(vb);
    DropHandle(ib);
    vb = CreateFlexBuffer(vertices, vertexBytes, 0);
    ib = vb != 0 ? CreateFlexBuffer(indices, indexCount * 2, 1) : 0;
    if (vb == 0 || ib == 0) {
        DropHandle(vb);
        DropHandle(ib);
        return 0;
    }
    curve.rebuildFlags[flag] = 0;
    return 1;
}

/** One indexed strip or list from two buffers of the table, from base vertex onwards. */
static void DrawFlexBuffers(uint32_t vertexHandle, uint32_t indexHandle, uint32_t base, uint32_t vertexCount,
                            uint32_t type, uint32_t triangles)
{
    auto *vertices = static_cast<GfxVertexBuffer *>(BufferOf(vertexHandle));
    auto *indices = static_cast<GfxIndexBuffer *>(BufferOf(indexHandle));
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    if (triangles == 0 || vertices == nullptr || indices == nullptr || g_pD3DDevice == nullptr)
        return;
    MKSetStreamSource(vertices, sizeof(TrackVertex));
    g_pD3DDevice->SetIndices(indices, base);
    MKDrawIndexedPrimitive(type, 0, vertexCount, 0, triangles);
}

/* ---- Tessellation ---- */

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

/** Samples to tessellate: their positions and tangents and their distances along the curve. */
struct FlexRows {
    const FlexSample *samples;
    const float *along;
    uint32_t n;
};

/** The ballast's four rows, near and far, and its strip. */
static void TessellateBallast(const FlexRows &rows, TrackVertex *ballast, uint16_t *indices)
{
    const uint32_t n = rows.n;
    static const float kNearV[4] = {0.0f, 0.2352f, 3.2648f, 3.5f};
    static const float kFarV[4] = {0.0f, 0.0672f, 0.9328f, 1.0f};
    static constexpr float kFarU = 0.4776119f; ///< the plain pieces' far ballast: 32/67 per unit
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; i++) {
        indices[k++] = static_cast<uint16_t>(i);
        indices[k++] = static_cast<uint16_t>(n + i);
    }
    for (int32_t i = static_cast<int32_t>(n) - 1; i >= 0; i--) {
        indices[k++] = static_cast<uint16_t>(n + i);
        indices[k++] = static_cast<uint16_t>(2 * n + i);
    }
    for (uint32_t i = 0; i < n; i++) {
        indices[k++] = static_cast<uint16_t>(2 * n + i);
        indices[k++] = static_cast<uint16_t>(3 * n + i);
    }
    for (uint32_t i = 0; i < n; i++) {
        const Vector4 &p = rows.samples[i].position;
        const float s = rows.along[i];
        Vector4 sg = SideOf(rows.samples[i].tangent);
        for (uint32_t form = 0; form < 2; form++) {
            const float *v = form ? kFarV : kNearV;
            float u = form ? kFarU * s : 0.5373f * s;
            TrackVertex *row = ballast + 4 * n * form;
            row[i] = FlexVertex(p, sg, -2.10175f, 0.08496f, -0.3f * sg.x, -0.3f * sg.y, -0.7f, u, v[0]);
            row[n + i] = FlexVertex(p, sg, -1.82946f, 0.001386f, 0, 0, -1, u, v[1]);
            row[2 * n + i] = FlexVertex(p, sg, 1.82946f, 0.001386f, 0, 0, -1, u, v[2]);
            row[3 * n + i] = FlexVertex(p, sg, 2.10175f, 0.08469f, 0.3f * sg.x, 0.3f * sg.y, -0.7f, u, v[3]);
        }
    }
}

/** Both rails' faces and tops, and the strip each third of the rail buffer is drawn with. */
static void TessellateRails(const FlexRows &rows, TrackVertex *rails, uint16_t *indices)
{
    const uint32_t n = rows.n;
    uint32_t k = 0;
    indices[k++] = 0;
    for (uint32_t i = 0; i < n; i++) {
        indices[k++] = static_cast<uint16_t>(i);
        indices[k++] = static_cast<uint16_t>(n + i);
    }
    indices[k++] = static_cast<uint16_t>(2 * n - 1);
    indices[k++] = static_cast<uint16_t>(2 * n);
    for (uint32_t i = 0; i < n; i++) {
        indices[k++] = static_cast<uint16_t>(2 * n + i);
        indices[k++] = static_cast<uint16_t>(3 * n + i);
    }
    indices[k++] = static_cast<uint16_t>(4 * n - 1);
    /* Lateral offsets of the four rows of each third: the faces of the +side rail, the faces
     * of the -side rail, the tops of both. */
    static const float kRows[3][4] = {{kRailInner, kRailInner, kRailOuter, kRailOuter},
                                      {-kRailInner, -kRailInner, -kRailOuter, -kRailOuter},
                                      {-kRailInner, -kRailOuter, 0.777337f, kRailOuter}};
    static const float kHeights[3][4] = {{kRailBottom, kRailTop, kRailBottom, kRailTop},
                                         {kRailBottom, kRailTop, kRailBottom, kRailTop},
                                         {kRailTop, kRailTop, kRailTop, kRailTop}};
    static const float kNormalSign[3][4] = {{-1, -1, 1, 1}, {1, 1, -1, -1}, {0, 0, 0, 0}};
    for (uint32_t b = 0; b < 3; b++)
        for (uint32_t row = 0; row < 4; row++)
            for (uint32_t i = 0; i < n; i++) {
                const Vector4 &p = rows.samples[i].position;
                Vector4 sg = SideOf(rows.samples[i].tangent);
                float sign = kNormalSign[b][row];
                rails[4 * n * b + row * n + i] = FlexVertex(p, sg, kRows[b][row], kHeights[b][row], sign * sg.x,
                                                            sign * sg.y, b == 2 ? -1.0f : 0.0f, 0.0f, 0.0f);
            }
}

/**
 * Every sleeper's box placed at its sample. In sleeper space x runs across the track, y along
 * it and z down; a sample's placement has rows (-t.y, t.x, 0), (t.x, t.y, 0), (0, 0, 1) and the
 * position, so the sleeper lies across the track with its top level with the rails' foot.
 */
static void TessellateSleepers(uint32_t m, FlexGeometry &out)
{
    const float x0 = -1.5f, x1 = 1.5f, y0 = -0.1375f, y1 = 0.1375f, zb = 0.0017f, zt = kRailBottom;
    static const float faces[5][4][3] = {{{x0, y0, zb}, {x0, y1, zb}, {x0, y0, zt}, {x0, y1, zt}},
                                         {{x1, y0, zb}, {x1, y1, zb}, {x1, y0, zt}, {x1, y1, zt}},
                                         {{x0, y0, zb}, {x0, y0, zt}, {x1, y0, zb}, {x1, y0, zt}},
                                         {{x0, y1, zb}, {x0, y1, zt}, {x1, y1, zb}, {x1, y1, zt}},
                                         {{x0, y0, zt}, {x0, y1, zt}, {x1, y0, zt}, {x1, y1, zt}}};
    static const float normals[5][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}};
    static const float us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 1, 0};
    for (uint32_t i = 0; i < m; i++) {
        const Vector4 &p = sSleeperSamples[i].position, &t = sSleeperSamples[i].tangent;
        const float ax = -t.y, ay = t.x, bx = t.x, by = t.y; // the placement's first two rows
        TrackVertex *box = &out.sleepers[kSleeperBoxVertices * i];
        for (uint32_t f = 0; f < 5; f++)
            for (uint32_t c = 0; c < 4; c++) {
                const float *q = faces[f][c], *nn = normals[f];
                box[4 * f + c] = TrackVertex{q[0] * ax + q[1] * bx + p.x,
                                             q[0] * ay + q[1] * by + p.y,
                                             q[2] + p.z,
                                             nn[0] * ax + nn[1] * bx,
                                             nn[0] * ay + nn[1] * by,
                                             nn[2],
                                             us[c],
                                             vs[c]};
            }
        /* Each face was a strip (4f, 4f, 4f + 1, 4f + 2, 4f + 3, 4f + 3): its two triangles, as the strip gave them. */
        uint16_t *list = &out.sleeperIndices[kSleeperBoxIndices * i];
        const uint32_t base = kSleeperBoxVertices * i;
        for (uint32_t f = 0; f < 5; f++) {
            const uint32_t v = base + 4 * f;
            const uint32_t tris[6] = {v + 1, v, v + 2, v + 1, v + 2, v + 3};
            for (uint32_t k = 0; k < 6; k++)
                list[6 * f + k] = static_cast<uint16_t>(tris[k]);
        }
    }
}

/** @return 1 when sample i lies within tolerance of the straight run from sample a to b. */
static uint32_t OnChord(const FlexRows &rows, uint32_t a, uint32_t b, uint32_t i, float tolerance)
{
    static const float kOffsets[3] = {-2.10175f, 0.0f, 2.10175f}; // the ballast's edges and the centre line
    const float span = rows.along[b] - rows.along[a];
    const float t = span > 0.0f ? (rows.along[i] - rows.along[a]) / span : 0.0f;
    const FlexSample &A = rows.samples[a], &B = rows.samples[b], &I = rows.samples[i];
    const Vector4 sa = SideOf(A.tangent), sb = SideOf(B.tangent), si = SideOf(I.tangent);
    for (float k : kOffsets) {
        Vector4 pa = A.position.Add(sa.Scale(k)), pb = B.position.Add(sb.Scale(k)), pi = I.position.Add(si.Scale(k));
        Vector4 expected = pa.Add(pb.Subtract(pa).Scale(t));
        if (!(pi.Subtract(expected).LengthSquared() <= tolerance * tolerance))
            return 0;
    }
    return 1;
}

/** The far form: the fewest of the rows whose straight runs keep every row left out within tolerance. */
static void TessellateFar(const FlexRows &fine, float tolerance, FlexGeometry &out)
{
    static FlexSample kept[kFlexRailSamples];
    static float keptAlong[kFlexRailSamples];
    uint32_t m = 0, a = 0;
    kept[m] = fine.samples[0], keptAlong[m++] = fine.along[0];
    for (uint32_t b = 2; b < fine.n; b++) {
        uint32_t straight = 1;
        for (uint32_t i = a + 1; i < b && straight; i++)
            straight = OnChord(fine, a, b, i, tolerance);
        if (straight)
            continue;
        a = b - 1;
        kept[m] = fine.samples[a], keptAlong[m++] = fine.along[a];
    }
    if (fine.n > 1)
        kept[m] = fine.samples[fine.n - 1], keptAlong[m++] = fine.along[fine.n - 1];
    const FlexRows rows{kept, keptAlong, m};
    out.farSamples = m;
    out.ends[0] = kept[0].position, out.ends[1] = kept[m - 1].position;
    TessellateBallast(rows, out.farBallast, out.farBallastIndices);
    TessellateRails(rows, out.farRails, out.farRailIndices);
}

uint32_t BuildFlexGeometry(const FlexCurve &curve, FlexGeometry &out, float farTolerance)
{
    out.samples = 0;
    out.farSamples = 0;
    out.sleeperCount = 0;
    if (!(curve.Length() > kFlexShortest))
        return 0;
    out.samples = FlexSampleRails(curve);
    out.sleeperCount = FlexSampleSleepers(curve);
    static float along[kFlexRailSamples];
    along[0] = 0.0f;
    for (uint32_t i = 1; i < out.samples; i++)
        along[i] = along[i - 1] + sRailSamples[i].position.Subtract(sRailSamples[i - 1].position).Length();
    const FlexRows rows{sRailSamples, along, out.samples};
    TessellateBallast(rows, out.ballast, out.ballastIndices);
    TessellateRails(rows, out.rails, out.railIndices);
    TessellateSleepers(out.sleeperCount, out);
    TessellateFar(rows, farTolerance, out);
    return 1;
}

void BuildFlexFarSpan(const Vector4 &from, const Vector4 &to, FlexGeometry &out)
{
    static FlexSample ends[2];
    static float along[2];
    const Vector4 tangent = to.Subtract(from).Normalised();
    ends[0] = FlexSample{from, tangent}, ends[1] = FlexSample{to, tangent};
    along[0] = 0.0f, along[1] = to.Subtract(from).Length();
    const FlexRows rows{ends, along, 2};
    out.farSamples = 2;
    TessellateBallast(rows, out.farBallast, out.farBallastIndices);
    TessellateRails(rows, out.farRails, out.farRailIndices);
}

void FlexBoundingSphere(const FlexCurve &curve, Vector4 &centre, float &radius)
{
    MKBox box = {curve.controlPoints[0], curve.controlPoints[0]};
    for (const Vector4 &p : curve.controlPoints)
        MKBoxGrow(box, p);
    for (const FlexControlPair &pair : curve.positionHandles) {
        MKBoxGrow(box, pair.first);
        MKBoxGrow(box, pair.second);
    }
    centre = box.low.Add(box.high).Scale(0.5f);
    centre.w = 0.0f;
    radius = box.high.Subtract(centre).Length() + kFlexReach;
}

float FlexCameraDistanceSquared(const FlexCurve &curve)
{
    Vector4 centre;
    float radius;
    FlexBoundingSphere(curve, centre, radius);
    float d2 = TrackCameraDistanceSquared(curve.controlPoints[0]);
    d2 = std::fmin(d2, TrackCameraDistanceSquared(curve.controlPoints[3]));
    return std::fmin(d2, TrackCameraDistanceSquared(centre));
}

/* ---- Drawing one piece ---- */

/** @return the vertices of a held buffer, in units of per vertices; 0 without it. */
static uint32_t HeldCount(uint32_t handle, uint32_t per)
{
    GfxBuffer *buffer = BufferOf(handle);
    return buffer != nullptr ? buffer->length / (per * uint32_t(sizeof(TrackVertex))) : 0;
}

void FlexCurve::DrawBallast(uint32_t n)
{
    if (n == 0 || n > kFlexRailSamples || n != HeldCount(renderBuffers[FLEX_BALLAST], 8))
        return;
    MKSetMaterialStates(sTintFlag ? MK_MAP_FLAT_COLOUR : MK_MAP_PLAIN, 0.0f, 0);
    MKSetTexture(0, sFarFlag ? gTrackAssets.farBallastTexture : gTrackAssets.ballastTexture);
    DrawFlexBuffers(renderBuffers[FLEX_BALLAST], renderBuffers[FLEX_BALLAST_INDICES], sFarFlag ? 4 * n : 0, 4 * n,
                    GFX_PT_TRIANGLESTRIP, 6 * n - 2);
}

void FlexCurve::DrawRails(uint32_t n)
{
    if (n == 0 || n > kFlexRailSamples || n != HeldCount(renderBuffers[FLEX_RAILS], 12))
        return;
    MKSetMaterialStates(MK_MAP_ENV, 0.3f, 0);
    MKSetTexture(0, gTrackAssets.trackTexture);
    MKSetTexture(1, gTrackAssets.shineTexture);
    for (uint32_t b = 0; b < 3; b++) {
        if (b == 2) {
            MKSetMaterialStates(sTintFlag ? MK_MAP_FLAT_COLOUR : MK_MAP_ENV, sTintFlag ? 0.0f : 0.8f, 0);
            MKSetTexture(0, gTrackAssets.trackTexture);
            MKSetTexture(1, gTrackAssets.shineTexture);
        }
        DrawFlexBuffers(renderBuffers[FLEX_RAILS], renderBuffers[FLEX_RAIL_INDICES], 4 * n * b, 4 * n,
                        GFX_PT_TRIANGLESTRIP, 4 * n + 2);
    }
}

void FlexCurve::DrawSleepers(uint32_t m)
{
    if (m == 0 || m > kFlexSleeperSamples || m != HeldCount(renderBuffers[FLEX_SLEEPERS], kSleeperBoxVertices))
        return;
    MKSetMaterialStates(sTintFlag ? MK_MAP_FLAT_COLOUR : MK_MAP_PLAIN, 0.0f, 0);
    MKSetTexture(0, gTrackAssets.trackTexture);
    DrawFlexBuffers(renderBuffers[FLEX_SLEEPERS], renderBuffers[FLEX_SLEEPER_INDICES], 0, kSleeperBoxVertices * m,
                    GFX_PT_TRIANGLELIST, 10 * m);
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

/** Tessellates the curve again and makes every stale pass's buffers from it. */
static void MakeStalePasses(FlexCurve &curve)
{
    uint32_t stale = 0;
    for (uint32_t f : curve.rebuildFlags)
        stale |= f;
    if (!stale)
        return;
    FlexGeometry &g = sGeometry;
    BuildFlexGeometry(curve, g);
    const uint32_t n = g.samples, m = g.sleeperCount;
    MakePass(curve, FLEX_FLAG_BALLAST, FLEX_BALLAST, g.ballast, 8 * n * sizeof(TrackVertex), g.ballastIndices, 6 * n);
    MakePass(curve, FLEX_FLAG_RAILS, FLEX_RAILS, g.rails, 12 * n * sizeof(TrackVertex), g.railIndices, 4 * n + 4);
    if (m > 0)
        MakePass(curve, FLEX_FLAG_SLEEPERS, FLEX_SLEEPERS, g.sleepers, kSleeperBoxVertices * m * sizeof(TrackVertex),
                 g.sleeperIndices, kSleeperBoxIndices * m);
    else if (curve.rebuildFlags[FLEX_FLAG_SLEEPERS]) {
        DropHandle(curve.renderBuffers[FLEX_SLEEPERS]);
        DropHandle(curve.renderBuffers[FLEX_SLEEPER_INDICES]);
        curve.rebuildFlags[FLEX_FLAG_SLEEPERS] = 0; // nothing to hold
    }
}

uint32_t FlexCurve::DrawPiece(uint32_t drawHandles)
{
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kTrackVertexFvf);
    Vector4 centre;
    float radius;
    FlexBoundingSphere(*this, centre, radius);
    if (!(Length() > kFlexShortest) || !MKSphereInFrustum(&centre, radius)) {
        if (drawHandles)
            DrawHandles(0);
        return 1;
    }
    MakeStalePasses(*this);
    float r = 0, g = 0, b = 0;
    uint32_t colour = 0;
    if (PieceTint(ownerIndex, r, g, b))
        colour = 0xFF000000u + static_cast<uint32_t>(r * 255.0f) * 65536u + static_cast<uint32_t>(g * 255.0f) * 256u +
                 static_cast<uint32_t>(b * 255.0f);
    TrackAllLights();
    sTintFlag = colour != 0;
    float D = gTrackDrawSettings.detailDistance;
    sFarFlag = FlexCameraDistanceSquared(*this) > D * D;
    if (sTintFlag)
        MKSetLightMapParams(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                            1.0f);
    const uint32_t n = HeldCount(renderBuffers[FLEX_BALLAST], 8);
    DrawBallast(n);
    DrawRails(n);
    if (!sFarFlag)
        DrawSleepers(HeldCount(renderBuffers[FLEX_SLEEPERS], kSleeperBoxVertices));
    if (sTintFlag) {
        MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
        MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
    }
    if (drawHandles)
        DrawHandles(0);
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
    return 1;
}

uint32_t FlexCurve::DrawHandles(uint32_t topView)
{
    int arrow = static_cast<int>(gTrackAssets.arrowModel);
    if (arrow == 0)
        return 1;
    PrepareArrowModel();
    for (int i = 1; i <= 3; i++) {
        float c = i == selectedPoint ? 1.0f : 0.6f;
        Vector4 position, tangent;
        if (i < 3)
            PointAndTangent(0.0f, i + 1, position, tangent);
        else
            PointAndTangent(1.0f, 3, position, tangent);
        // Each arrow lies centred on its point, in the region that takes the pointer there; seen from far, it grows
        // to kFlexHandlePixels, so that what can be grabbed shows and stays apart from its neighbours' at the
        // whole-table view of a small window. Its axes are scaled, which scales its thickness below its origin by
        // the square.
        const float pixels = PixelsPerUnitAt(position);
        const float scale = pixels > 0.0f ? std::fmax(1.0f, kFlexHandlePixels / (kArrowLength * pixels)) : 1.0f;
        Vector4 handle = position.Subtract(tangent.Scale(scale * 0.5f * kArrowLength));
        handle.z = (topView ? -2.0f : handle.z - 1.0f) - kArrowThickness * (scale * scale - 1.0f);
        handle.w = 0.0f;
        MKSetRenderState(GFX_RS_LIGHTING, 1);
        MKSetLightMapParams(0.0f, 0.0f, c, 1.0f);
        MKModelSetPositionAbs(arrow, &handle);
        Vector4 first = Vector4(-tangent.y, tangent.x, 0.0f, 0.0f).Scale(scale), second = tangent.Scale(scale);
        MKModelSetAxes(arrow, &first, &second);
        MKModelUpdateLights(arrow, 8);
        MKRenderModel(arrow);
    }
    return 1;
}
