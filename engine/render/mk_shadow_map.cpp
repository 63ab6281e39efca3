/** @file mk_shadow_map.cpp Depth shadow maps.
 *
 * A map is a render target seen from the light: its own view in the view list draws the casters
 * into it with colour writes off, so only its depth surface matters. Receivers look the map up
 * with a projected texture whose third coordinate is the receiver's depth in the map's depth
 * range; the device compares that against the stored depth (the depth texture is sampled with
 * comparison on), giving 1 where the receiver is lit. The full-screen pass then uses the small
 * pixel shader below, which turns the lookup into a shadow amount (1 - sample).
 */
#include "engine/render/mk_shadow.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "platform/d3dx/d3dx_maths.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_device.h"

struct MKShadowMap {
    int inUse;
    int width, height, depth;
    uint32_t viewId;
    int renderTarget; ///< render-target slot + 1, 0 before the first pass
    float range;
    float projection[13]; ///< eye, direction, up (four floats each), field of view in degrees
    GfxVertexBuffer *vertexBuffer;
    GfxIndexBuffer *indexBuffer;
    uint32_t tag;
};

static MKShadowMap mk_maps[MK_SHADOW_MAPS_MAX];
static int mk_mapCount;
static uint32_t mk_mapShader;

static const char kShadowMapShader[] = "ps.1.1\n"
                                       "def c0, 1.0, 1.0, 1.0, 1.0\n"
                                       "def c1, 0.4, 0.4, 0.4, 0.4\n"
                                       "tex t0\n"
                                       "sub r0, c0, t0\n";

/** Map numbers come from callers: anything outside the table is refused. */
static MKShadowMap *MKMapGet(int map)
{
    return map >= 0 && map < MK_SHADOW_MAPS_MAX ? &mk_maps[map] : nullptr;
}

int MKShadowMapCreate(int map, int width, int height, int depth)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    if (depth != 24)
        MKPrintf(3, "Only 24bit shadow map depth currently supported");
    m->inUse = 1;
    m->range = 1.0f;
    m->width = width;
    m->height = height;
    m->depth = 24;
    return ++mk_mapCount;
}

int MKShadowMapDelete(int map)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    m->inUse = 0;
    return 1;
}

int MKShadowMapSetProjection(int map, const float *values)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m || !values)
        return 0;
    memcpy(m->projection, values, sizeof m->projection);
    return 1;
}

int MKShadowMapSetRange(int map, float range)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    m->range = range;
    return 1;
}

float MKShadowMapGetRange(int map)
{
    MKShadowMap *m = MKMapGet(map);
    return m ? m->range : 0.0f;
}

int MKShadowMapSetTag(int map, uint32_t value)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    m->tag = value;
    return 1;
}

int MKIsShadowViewport(uint32_t id)
{
    return (id & 0x8000) != 0;
}

int MKShadowMapBeginPass(int map, uint32_t viewId, int32_t order)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    if (!MKIsShadowViewport(viewId))
        MKPrintf(3, "Warning - shadow viewport ID not valid\n");
    m->viewId = viewId;
    if (!m->renderTarget) {
        int slot = MKRenderTargetCreate((uint32_t)m->width, (uint32_t)m->height, 1, 1);
        if (slot <= 0)
            return 0;
        m->renderTarget = slot;
    }
    return MKAddView(0, 0, (uint32_t)m->height, (uint32_t)m->width, 1.0f, viewId, order, (uint32_t)m->renderTarget);
}

int MKShadowMapSetTexture(int map, int stage)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m || !m->renderTarget) {
        MKPrintf(3, "No render target for shadow map\n");
        return 0;
    }
    // The depth texture is read with comparison on; a target without one gives its colour.
    int texture = MKRenderTargetDepthTexture(m->renderTarget);
    if (GfxTexture *t = MKTextureGetInterface(texture))
        t->compare = 1;
    else
        texture = MKRenderTargetTexture(m->renderTarget);
    MKSetTexture(stage, texture);
    return 1;
}

int MKShadowMapTextureMatrix(int map, MKMatrix *out)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m || !out || m->width <= 0 || m->height <= 0)
        return 0;
    // A compared lookup takes the receiver's depth in 0..1, the stored depth's own scale.
    const float depthMax = 1.0f;
    const float range = m->range != 0.0f ? m->range : 1.0f;
    // clang-format off
    const float rows[16] = {0.5f, 0, 0, 0,
                            0, -0.5f, 0, 0,
                            0, 0, depthMax, 0,
                            0.5f + 0.5f / (float)m->height, 0.5f + 0.5f / (float)m->width,
                            depthMax * -0.01f / range, 1.0f};
    // clang-format on
    memcpy(out->m, rows, sizeof rows);
    return 1;
}

int MKShadowMapBeginRender(int map)
{
    MKShadowMap *m = MKMapGet(map);
    GfxDevice *d = g_pD3DDevice;
    if (!m || !d)
        return 0;
    const float *p = m->projection;
    D3dxVector3 eye{p[0], p[1], p[2]}, at{p[0] + p[4], p[1] + p[5], p[2] + p[6]}, up{p[8], p[9], p[10]};
    D3dxMatrix view, projection;
    D3dxMatrixLookAtLH(&view, &eye, &at, &up);
    D3dxMatrixPerspectiveFovLH(&projection, p[12] * 0.017453292f, 1.0f, 1.0f, 100000.0f);
    MKSetTransforms(nullptr, (const MKMatrix *)&view, (const MKMatrix *)&projection);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TFACTOR);
    d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_CLAMP);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_CLAMP);
    d->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MIPFILTER, GFX_TEXF_NONE);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    MKSetTextureInterface(0, nullptr, 0);
    d->SetPixelShader(0);
    d->SetVertexShader(0x112);
    d->SetRenderState(GFX_RS_COLORWRITEENABLE, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    d->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xBFBFBF, 1.0f, 0);
    return 1;
}

int MKShadowMapDrawModel(int map, int model)
{
    MKModel *m = MKModelGetRecord(model);
    if (!MKMapGet(map) || !m)
        return 0;
    MKMatrix world;
    MKModelGetMatrix(model, &world);
    MKSetTransforms(&world, nullptr, nullptr);
    return MKModelDrawParts(m, 0, 0xFFFFFFFFu);
}

int MKShadowMapCreateShader()
{
    if (mk_mapShader)
        return 1;
    std::vector<uint32_t> tokens;
    std::string errors;
    if (!D3dxAssembleShader(kShadowMapShader, sizeof kShadowMapShader - 1, &tokens, &errors)) {
        MKPrintf(3, "Shadow map shader: %s\n", errors.c_str());
        return 0;
    }
    if (!g_pD3DDevice ||
        g_pD3DDevice->CreatePixelShader(tokens.data(), (uint32_t)tokens.size(), &mk_mapShader) != GFX_OK) {
        mk_mapShader = 0;
        return 0;
    }
    return 1;
}

uint32_t MKShadowMapShader()
{
    return mk_mapShader;
}

void MKShadowMapReleaseShader()
{
    if (mk_mapShader && g_pD3DDevice)
        g_pD3DDevice->DeletePixelShader(mk_mapShader);
    mk_mapShader = 0;
}

int MKShadowMapCreateBuffers(int map)
{
    MKShadowMap *m = MKMapGet(map);
    GfxDevice *d = g_pD3DDevice;
    if (!m || !d)
        return 0;
    MKShadowMapReleaseBuffers(map);
    // Four corners of the screen at the far plane: position and one texture pair.
    static const float corners[4][5] = {{-1, -1, 1, 0, 1}, {-1, 1, 1, 0, 0}, {1, -1, 1, 1, 1}, {1, 1, 1, 1, 0}};
    if (d->CreateVertexBuffer(160, GFX_USAGE_WRITEONLY, GFX_FVF_XYZ | GFX_FVF_TEX1, GFX_POOL_MANAGED,
                              &m->vertexBuffer) != GFX_OK) {
        MKPrintf(3, "Unable to create shadow vertex buffer\n");
        m->vertexBuffer = nullptr;
        return 0;
    }
    uint8_t *bytes = nullptr;
    if (m->vertexBuffer->Lock(0, 0, &bytes, 0) == GFX_OK) {
        memset(bytes, 0, 160);
        memcpy(bytes, corners, sizeof corners);
        m->vertexBuffer->Unlock();
    }
    if (d->CreateIndexBuffer(8, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &m->indexBuffer) != GFX_OK) {
        MKPrintf(3, "Unable to create shadow index buffer\n");
        m->indexBuffer = nullptr;
        return 0;
    }
    if (m->indexBuffer->Lock(0, 0, &bytes, 0) == GFX_OK) {
        const uint16_t order[4] = {0, 1, 3, 2};
        memcpy(bytes, order, sizeof order);
        m->indexBuffer->Unlock();
    }
    return 1;
}

int MKShadowMapReleaseBuffers(int map)
{
    MKShadowMap *m = MKMapGet(map);
    if (!m)
        return 0;
    if (m->vertexBuffer)
        m->vertexBuffer->Release();
    if (m->indexBuffer)
        m->indexBuffer->Release();
    m->vertexBuffer = nullptr;
    m->indexBuffer = nullptr;
    return 1;
}

int MKShadowMapDrawQuad(int map)
{
    MKShadowMap *m = MKMapGet(map);
    GfxDevice *d = g_pD3DDevice;
    if (!m || !d || !m->vertexBuffer || !m->indexBuffer)
        return 0;
    d->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_TEX1);
    MKSetStreamSource(m->vertexBuffer, 20);
    d->SetIndices(m->indexBuffer, 0);
    return MKDrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, 4, 0, 2);
}
