/** @file table_render.cpp The table's buffers: top overlay, side skirt and legs, backdrop ring.
 *
 * The skirt is one triangle strip round every contour: a lead vertex, a top and a bottom vertex per
 * contour point, and a copy of the last one, so that consecutive contours and the legs join through
 * degenerate triangles. Its normals are zero, so under lighting the skirt shows the ambient light
 * alone and looks the same from every side. Each leg adds four faces of six strip vertices, the
 * first and last doubled for the same joining.
 *
 * Every buffer is sized from the largest table the designer can make (ten outlines of 64 curved
 * edges) and indexed with 16 bits. The buffers belong to this file alone: a device loss releases
 * them and a reset makes them again with the same sizes and a rebuild of their contents.
 */
#include "railway/scenery/table/table_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_texture.h"
#include "railway/scenery/table/table_masks.h"
#include "railway/scenery/table/table_services.h"

TableSides gTableSides;
TableRenderState gTableRender;

static constexpr float kBackdropReach = 20000.0f; ///< half-width and half-height of the backdrop ring
static constexpr float kSideTextureScale = 0.01f; ///< skirt u per grid unit along the contour
static constexpr int kLogLevel = 3;
static_assert(kTableOverlayVertices <= 65536 && kTableSideVertices <= 65536, "16-bit indices must reach every vertex");

/** The backdrop ring's vertex. */
struct TableBackdropVertex {
    float x, y, z;    ///< position
    uint32_t diffuse; ///< white
    float u, v;       ///< texture coordinates
};

void SetTableChanged()
{
    gTableRender.changed = 1;
}

void SetTableLegsVisible(int32_t visible)
{
    gTableRender.legsVisible = visible;
}

/** Logs a failed index-buffer creation as the digit of its cause. */
static void LogIndexBufferFailure(GfxResult result)
{
    const char *digit = result == GFX_ERR_INVALIDCALL        ? "1"
                        : result == GFX_E_OUTOFMEMORY        ? "2"
                        : result == GFX_ERR_OUTOFVIDEOMEMORY ? "3"
                                                             : "?";
    MKPrintf(kLogLevel, "Table index buffer not created: %s\n", digit);
}

/** Releases a device object when there is one and forgets it. */
template <class T>
static void ReleaseObject(T *&object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

static GfxVertexBuffer *CreateVertices(int32_t count, uint32_t stride, uint32_t fvf)
{
    GfxVertexBuffer *buffer = nullptr;
    if (g_pD3DDevice->CreateVertexBuffer(count * stride, GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, fvf, GFX_POOL_DEFAULT,
                                         &buffer) != GFX_OK)
        return nullptr;
    return buffer;
}

/** Makes an index buffer holding 0, 1, ..., count - 1; null with the result on failure. */
static GfxIndexBuffer *CreateSequence(int32_t count, GfxResult &result)
{
    GfxIndexBuffer *buffer = nullptr;
    result = g_pD3DDevice->CreateIndexBuffer(count * 2, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_DEFAULT,
                                             &buffer);
    if (result != GFX_OK)
        return nullptr;
    uint8_t *bytes = nullptr;
    if (buffer->Lock(0, 0, &bytes, 0) == GFX_OK) {
        for (int32_t i = 0; i < count; i++) {
            uint16_t index = static_cast<uint16_t>(i);
            std::memcpy(bytes + 2 * i, &index, 2);
        }
        buffer->Unlock();
    }
    return buffer;
}

/** Copies count records into a vertex buffer, discarding what it held. */
static void Upload(GfxVertexBuffer *buffer, const void *records, size_t bytes)
{
    if (buffer == nullptr || bytes == 0)
        return;
    uint8_t *data = nullptr;
    if (buffer->Lock(0, static_cast<uint32_t>(bytes), &data, GFX_LOCK_DISCARD) != GFX_OK)
        return;
    std::memcpy(data, records, bytes);
    buffer->Unlock();
}

/** Makes whichever of a vertex buffer and its index sequence is missing; a failed index buffer is logged
 *  and tried again on the next call. */
static void CreateBufferPair(GfxVertexBuffer *&vertices, GfxIndexBuffer *&indices, int32_t count, uint32_t stride,
                             uint32_t fvf)
{
    if (vertices == nullptr)
        vertices = CreateVertices(count, stride, fvf);
    if (indices != nullptr)
        return;
    GfxResult result;
    indices = CreateSequence(count, result);
    if (indices == nullptr)
        LogIndexBufferFailure(result);
}

static void CreateOverlayBuffers()
{
    CreateBufferPair(gTableRender.overlayVertices, gTableRender.overlayIndices, kTableOverlayVertices,
                     sizeof(TableOverlayVertex), kTableOverlayFvf);
}

static void CreateSideBuffers()
{
    CreateBufferPair(gTableRender.sideVertices, gTableRender.sideIndices, kTableSideVertices, sizeof(TableSideVertex),
                     kTableSideFvf);
}

/** Builds the ring of four walls round the whole scene. */
static void CreateBackdrop()
{
    ReleaseObject(gTableRender.backdropVertices);
    ReleaseObject(gTableRender.backdropIndices);
    CreateBufferPair(gTableRender.backdropVertices, gTableRender.backdropIndices, kTableBackdropVertices,
                     sizeof(TableBackdropVertex), kTableBackdropFvf);
    const float corners[5][2] = {{kBackdropReach, -kBackdropReach},
                                 {kBackdropReach, kBackdropReach},
                                 {-kBackdropReach, kBackdropReach},
                                 {-kBackdropReach, -kBackdropReach},
                                 {kBackdropReach, -kBackdropReach}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    TableBackdropVertex ring[kTableBackdropVertices];
    for (int32_t i = 0; i < kTableBackdropVertices; i++) {
        const float *c = corners[i / 2];
        float z = i % 2 == 0 ? -kBackdropReach : kBackdropReach;
        ring[i] = {c[0], c[1], z, 0xFFFFFFFF, i < 4 ? uv[i][0] : 1.0f, i < 4 ? uv[i][1] : 0.0f};
    }
    Upload(gTableRender.backdropVertices, ring, sizeof ring);
}

/** Writes three overlay vertices per triangle of the current geometry. */
static void FillOverlay()
{
    static TableOverlayVertex overlay[kTableOverlayVertices];
    const TableOutlineMesh &m = gTableMesh;
    int32_t n = 0;
    for (int32_t t = 0; t < m.triangleCount && n + 3 <= kTableOverlayVertices; t++)
        for (int32_t k = 0; k < 3; k++) {
            float x = GridToTable(m.x[m.triangles[t][k]]), y = GridToTable(m.y[m.triangles[t][k]]);
            overlay[n++] = {x,
                            y,
                            kTableOverlayZ,
                            0.0f,
                            0.0f,
                            -1.0f,
                            kTableOverlayColour,
                            std::clamp((x + 512.0f) / 1024.0f, 0.0f, 1.0f),
                            std::clamp((y + 512.0f) / 1024.0f, 0.0f, 1.0f)};
        }
    gTableRender.overlayVertexCount = n;
    Upload(gTableRender.overlayVertices, overlay, n * sizeof(TableOverlayVertex));
}

void RenderTable()
{
    if (g_pD3DDevice == nullptr)
        return;
    if (gTableRender.overlayNeeded) {
        CreateBackdrop();
        gTableRender.overlayNeeded = 0;
    }
    int32_t fresh = gTableRender.overlayVertices == nullptr;
    CreateOverlayBuffers(); // a buffer that failed before is tried again
    if (gTableRender.changed)
        BuildTableGeometry();
    if (gTableRender.changed || (fresh && gTableRender.overlayVertices != nullptr))
        FillOverlay();
    RenderTableSides();
}

/** Appends a side vertex when there is room. */
static void AddSide(float x, float y, float z, const float normal[3], float u, float v)
{
    TableSides &s = gTableSides;
    if (s.totalCount >= kTableSideVertices)
        return;
    s.vertices[s.totalCount++] = {x, y, z, normal[0], normal[1], normal[2], u, v};
}

/** Writes one leg's four faces. */
static void AddLeg(const Vector4 &p)
{
    static const float kFaceNormals[4][3] = {{1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 1, 0}};
    const float corners[4][2] = {{p.x - 5, p.y - 5}, {p.x - 5, p.y + 5}, {p.x + 5, p.y + 5}, {p.x + 5, p.y - 5}};
    float top = p.z + kTableLegLength, bottom = p.z;
    for (int32_t f = 0; f < 4; f++) {
        const float *a = corners[f], *b = corners[(f + 1) % 4], *n = kFaceNormals[f];
        AddSide(a[0], a[1], top, n, 0.0f, 0.0f);
        AddSide(a[0], a[1], top, n, 0.0f, 0.0f);
        AddSide(a[0], a[1], bottom, n, 0.0f, 50.0f);
        AddSide(b[0], b[1], top, n, 0.1f, 0.0f);
        AddSide(b[0], b[1], bottom, n, 0.1f, 50.0f);
        AddSide(b[0], b[1], bottom, n, 0.1f, 50.0f);
    }
}

void BuildTableSideVertices()
{
    static const float kZeroNormal[3] = {0, 0, 0};
    const TableOutlineMesh &m = gTableMesh;
    TableSides &s = gTableSides;
    s.totalCount = 0;
    for (int32_t c = 0; c < m.contourCount; c++) {
        const TableContour &contour = m.contours[c];
        if (s.totalCount + 2 * (contour.last - contour.first + 1) + 2 > kTableSideVertices)
            break;
        AddSide(GridToTable(m.x[contour.first]), GridToTable(m.y[contour.first]), 0.0f, kZeroNormal, 0.0f, 0.0f);
        float along = 0.0f;
        for (int32_t i = contour.first; i <= contour.last; i++) {
            if (i > contour.first)
                along += std::hypot(m.x[i] - m.x[i - 1], m.y[i] - m.y[i - 1]);
            float x = GridToTable(m.x[i]), y = GridToTable(m.y[i]), u = along * kSideTextureScale;
            AddSide(x, y, 0.0f, kZeroNormal, u, 0.0f);
            AddSide(x, y, kTableSideDepth, kZeroNormal, u, 1.0f);
        }
        s.vertices[s.totalCount] = s.vertices[s.totalCount - 1];
        s.totalCount++;
    }
    s.sideCount = s.totalCount;
    for (int32_t k = 0; k < gTableLegs.count; k++)
        if (gTableLegs.legs[k].active)
            AddLeg(gTableLegs.legs[k].position);
}

void RenderTableSides()
{
    if (g_pD3DDevice == nullptr)
        return;
    TableRenderState &r = gTableRender;
    GetTableServices().applyDefaultRenderStates();
    int32_t fresh = r.sideVertices == nullptr;
    if (r.sidesNeeded || fresh || r.sideIndices == nullptr) {
        CreateSideBuffers();
        r.sidesNeeded = 0;
    }
    if (r.texture == nullptr && !r.textureTried) {
        r.texture = GetTableServices().loadTexture("terrain\\table1");
        r.textureTried = 1;
    }
    if (r.changed) {
        TerrainBuildTableMasks();
        r.changed = 0;
        PlaceTableLegs();
        BuildTableSideVertices();
        Upload(r.sideVertices, gTableSides.vertices, gTableSides.totalCount * sizeof(TableSideVertex));
    } else if (fresh) {
        Upload(r.sideVertices, gTableSides.vertices, gTableSides.totalCount * sizeof(TableSideVertex));
    }
    int32_t n = r.legsVisible && !GetTableServices().legsHiddenByMode() ? gTableSides.totalCount
                                                                        : gTableSides.sideCount;
    if (r.sideVertices == nullptr || r.sideIndices == nullptr || n < 3)
        return;
    GfxMaterial material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    g_pD3DDevice->SetMaterial(&material);
    MKSetTextureInterface(0, r.texture, 0);
    g_pD3DDevice->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    g_pD3DDevice->SetRenderState(GFX_RS_LIGHTING, 1);
    MKSetVertexShader(kTableSideFvf);
    g_pD3DDevice->SetStreamSource(0, r.sideVertices, sizeof(TableSideVertex));
    g_pD3DDevice->SetIndices(r.sideIndices, 0);
    g_pD3DDevice->DrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, n, 0, n - 2);
    g_pD3DDevice->SetRenderState(GFX_RS_COLORWRITEENABLE, GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN |
                                                              GFX_COLORWRITE_BLUE | GFX_COLORWRITE_ALPHA);
}

int32_t ReleaseTableBuffers()
{
    TableRenderState &r = gTableRender;
    ReleaseObject(r.overlayVertices);
    ReleaseObject(r.overlayIndices);
    ReleaseObject(r.sideVertices);
    ReleaseObject(r.sideIndices);
    ReleaseObject(r.backdropVertices);
    ReleaseObject(r.backdropIndices);
    if (r.texture != nullptr)
        GetTableServices().releaseTexture(r.texture);
    r.texture = nullptr;
    r.textureTried = 0;
    return 1;
}

int32_t CreateTableBuffers()
{
    if (g_pD3DDevice == nullptr)
        return 1;
    CreateOverlayBuffers();
    CreateSideBuffers();
    CreateBackdrop();
    gTableRender.overlayNeeded = 0;
    gTableRender.sidesNeeded = 0;
    SetTableChanged();
    return 1;
}

int32_t GetTableOverlay(GfxVertexBuffer *&vertices, GfxIndexBuffer *&indices, int32_t &vertexCount)
{
    if (gTableRender.overlayVertices == nullptr || gTableRender.overlayIndices == nullptr)
        return 0;
    vertices = gTableRender.overlayVertices;
    indices = gTableRender.overlayIndices;
    vertexCount = gTableRender.overlayVertexCount;
    return 1;
}
