/** @file gfx_common.cpp The state shadow of the device and the vertex-format decoder, shared by both devices. */

#include "platform/gfx/gfx_common.h"

#include <algorithm>
#include <cstring>

static uint32_t GfxFloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Elements 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix; everything else stays zero from
// the memset.
static void GfxIdentity(GfxMatrix *m)
{
    std::memset(m, 0, sizeof(*m));
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

// Walks the format bits in the fixed order in which the elements lie in a vertex, adding the size
// of each one present to a running offset. A plain position with a normal and one two-float
// coordinate set gives the normal at 12, the coordinates at 24 and a stride of 32. A format
// without a position returns 0 and leaves the stride at 0, which SetVertexShader relies on.
int GfxDecodeVertexFormat(uint32_t fvf, GfxVertexLayout *l)
{
    std::memset(l, 0, sizeof(*l));
    l->fvf = fvf;
    // Absence needs a value of its own, since a zeroed field would read as an offset to the start
    // of the vertex.
    l->normal = l->psize = l->diffuse = l->specular = -1;
    uint32_t position = fvf & GFX_FVF_POSITION_MASK;
    if (position == 0)
        return 0;
    uint32_t offset = 12;
    l->positionFloats = 3;
    if (position == GFX_FVF_XYZRHW) {
        l->positionFloats = 4;
        l->rhw = 1;
        offset = 16;
    } else if (position >= GFX_FVF_XYZB1) {
        l->blendWeights = (int)(position - GFX_FVF_XYZRHW) / 2; // XYZB1 has one weight, XYZB5 five
        // Each weight takes 4 bytes. Where the last one holds packed index bytes instead of a
        // float it takes the same room, so the offsets after it hold either way.
        offset += 4 * (uint32_t)l->blendWeights;
    }
    if (fvf & GFX_FVF_NORMAL) {
        l->normal = (int)offset;
        offset += 12;
    }
    if (fvf & GFX_FVF_PSIZE) {
        l->psize = (int)offset;
        offset += 4;
    }
    if (fvf & GFX_FVF_DIFFUSE) {
        l->diffuse = (int)offset;
        offset += 4;
    }
    if (fvf & GFX_FVF_SPECULAR) {
        l->specular = (int)offset;
        offset += 4;
    }
    // The count is capped at 8 because texSize and texOffset have eight entries; the loop below
    // would otherwise write past them.
    l->texCount = (int)((fvf & GFX_FVF_TEXCOUNT_MASK) >> GFX_FVF_TEXCOUNT_SHIFT);
    if (l->texCount > 8)
        l->texCount = 8;
    // Each coordinate set has a two-bit size code, starting at bit 16, and the codes are not in
    // order of size: 0 means two floats, 1 three, 2 four and 3 one. A code of 1 in bits 18 and 19
    // makes set 1 three floats, or 12 bytes.
    static const int sizes[4] = {2, 3, 4, 1};
    for (int i = 0; i < l->texCount; i++) {
        l->texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        l->texOffset[i] = (int)offset;
        offset += 4 * (uint32_t)l->texSize[i];
    }
    l->stride = offset;
    return 1;
}

// Lists use fresh vertices for each primitive, while strips and fans share them: 10 triangles take
// 30 vertices as a list and 12 as a strip. A strip or fan of 0 primitives still yields 1 or 2, so
// a zero count has to be caught by the caller.
uint32_t GfxVerticesForPrimitives(uint32_t type, uint32_t count)
{
    switch (type) {
        case GFX_PT_POINTLIST:
            return count;
        case GFX_PT_LINELIST:
            return count * 2;
        case GFX_PT_LINESTRIP:
            return count + 1;
        case GFX_PT_TRIANGLELIST:
            return count * 3;
        case GFX_PT_TRIANGLESTRIP:
        case GFX_PT_TRIANGLEFAN:
            return count + 2;
        default:
            return 0;
    }
}

void GfxStandardCaps(GfxCaps *caps)
{
    std::memset(caps, 0, sizeof(*caps));
    caps->devCaps = GFX_DEVCAPS_HWTRANSFORMANDLIGHT;
    caps->caps2 = GFX_CAPS2_CANRENDERWINDOWED;
    caps->textureCaps = GFX_PTEXTURECAPS_PROJECTED | GFX_PTEXTURECAPS_CUBEMAP;
    // Every operation but the two bump-environment ones (bit n - 1 stands for operation n).
    caps->textureOpCaps = 0x03FFFFFFu & ~(GFX_TEXOPCAPS_BUMPENVMAP | (GFX_TEXOPCAPS_BUMPENVMAP << 1));
    caps->maxTextureWidth = caps->maxTextureHeight = 4096;
    caps->maxSimultaneousTextures = GFX_MAX_STAGES;
    caps->maxActiveLights = GFX_MAX_LIGHTS;
    caps->maxUserClipPlanes = GFX_MAX_CLIP_PLANES;
    caps->vertexShaderVersion = GfxVertexShaderVersion(1, 1);
    caps->pixelShaderVersion = GfxPixelShaderVersion(1, 1);
    caps->maxVertexShaderConst = 96;
}

// The bound pointers must be null before ResetStateShadow runs, because it starts by releasing
// whatever is bound. The second stream is already null from its initialiser in the class.
GfxDeviceCommon::GfxDeviceCommon()
{
    std::memset(textures_, 0, sizeof(textures_));
    stream_ = nullptr;
    indices_ = nullptr;
    lossState_ = 0;
    failResets_ = 0;
    ResetStateShadow(1, 1);
}

// Each pointer is cleared after its release, so a second call finds nothing to let go of; both a
// reset and the destructor come through here. No dirty marks are set, which is left to the caller.
void GfxDeviceCommon::ReleaseBindings()
{
    for (uint32_t s = 0; s < GFX_MAX_STAGES; s++) {
        if (textures_[s])
            textures_[s]->Release();
        textures_[s] = nullptr;
    }
    if (stream_)
        stream_->Release();
    if (indices_)
        indices_->Release();
    if (stream1_)
        stream1_->Release();
    stream_ = nullptr;
    stream1_ = nullptr;
    indices_ = nullptr;
}

// Resources may outlive the device when others still hold references, so each tracked one has its
// host cleared and will not call back into a destroyed object. The bindings go first, while the
// hosts are still set: a resource freed by that release can then leave the tracking sets before
// the loops walk them.
GfxDeviceCommon::~GfxDeviceCommon()
{
    ReleaseBindings();
    for (GfxBuffer *b : buffers_)
        b->host = nullptr;
    for (GfxTexture *t : textureSet_) {
        t->host = nullptr;
        // The surfaces belonging to a texture carry a host pointer of their own, and entries may
        // be null.
        for (GfxSurface *s : t->surfaces)
            if (s)
                s->host = nullptr;
    }
    for (GfxSurface *s : surfaceSet_)
        s->host = nullptr;
}

// Restores the defaults and drops the bindings, with a viewport covering the given size. Created
// shaders, the decoded layouts, the counters and the simulated loss state are left as they are, so
// shader handles stay valid across a reset.
void GfxDeviceCommon::ResetStateShadow(uint32_t width, uint32_t height)
{
    ReleaseBindings();
    uint32_t *rs = renderStates_;
    std::memset(renderStates_, 0, sizeof(renderStates_));
    rs[GFX_RS_ZENABLE] = 1;
    rs[GFX_RS_FILLMODE] = GFX_FILL_SOLID;
    rs[GFX_RS_SHADEMODE] = GFX_SHADE_GOURAUD;
    rs[GFX_RS_ZWRITEENABLE] = 1;
    rs[GFX_RS_LASTPIXEL] = 1;
    rs[GFX_RS_SRCBLEND] = GFX_BLEND_ONE;
    rs[GFX_RS_DESTBLEND] = GFX_BLEND_ZERO;
    rs[GFX_RS_CULLMODE] = GFX_CULL_CCW;
    rs[GFX_RS_ZFUNC] = GFX_CMP_LESSEQUAL;
    rs[GFX_RS_ALPHAFUNC] = GFX_CMP_ALWAYS;
    rs[GFX_RS_FOGEND] = GfxFloatBits(1.0f);
    rs[GFX_RS_FOGDENSITY] = GfxFloatBits(1.0f);
    rs[GFX_RS_STENCILFAIL] = rs[GFX_RS_STENCILZFAIL] = rs[GFX_RS_STENCILPASS] = GFX_STENCILOP_KEEP;
    rs[GFX_RS_STENCILFUNC] = GFX_CMP_ALWAYS;
    rs[GFX_RS_STENCILMASK] = rs[GFX_RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[GFX_RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[GFX_RS_CLIPPING] = 1;
    rs[GFX_RS_LIGHTING] = 1;
    rs[GFX_RS_COLORVERTEX] = 1;
    rs[GFX_RS_LOCALVIEWER] = 1;
    rs[GFX_RS_DIFFUSEMATERIALSOURCE] = GFX_MCS_COLOR1;
    rs[GFX_RS_SPECULARMATERIALSOURCE] = GFX_MCS_COLOR2;
    rs[GFX_RS_POINTSIZE] = GfxFloatBits(1.0f);
    rs[GFX_RS_POINTSCALE_A] = GfxFloatBits(1.0f);
    rs[GFX_RS_MULTISAMPLEANTIALIAS] = 1;
    rs[GFX_RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[GFX_RS_POINTSIZE_MAX] = GfxFloatBits(64.0f);
    rs[GFX_RS_COLORWRITEENABLE] = 0xF;
    rs[GFX_RS_BLENDOP] = GFX_BLENDOP_ADD;
    // The bits and the list length must be cleared together. With stale bits a state would be
    // skipped and missing from the list; with a stale length the list would run past its end.
    // After the loop each state stands in the list exactly once and fills it.
    renderDirty_.reset();
    renderDirtyCount_ = 0;
    for (uint32_t state = 0; state < GFX_RENDER_STATE_COUNT; state++)
        MarkRenderState(state);

    std::memset(stageStates_, 0, sizeof(stageStates_));
    for (uint32_t s = 0; s < GFX_MAX_STAGES; s++) {
        uint32_t *ts = stageStates_[s];
        // Stage 0 starts as texture times current colour with the texture's alpha, and the later
        // stages are off.
        ts[GFX_TSS_COLOROP] = s == 0 ? GFX_TOP_MODULATE : GFX_TOP_DISABLE;
        ts[GFX_TSS_ALPHAOP] = s == 0 ? GFX_TOP_SELECTARG1 : GFX_TOP_DISABLE;
        ts[GFX_TSS_COLORARG1] = ts[GFX_TSS_ALPHAARG1] = GFX_TA_TEXTURE;
        ts[GFX_TSS_COLORARG2] = ts[GFX_TSS_ALPHAARG2] = GFX_TA_CURRENT;
        ts[GFX_TSS_COLORARG0] = ts[GFX_TSS_ALPHAARG0] = ts[GFX_TSS_RESULTARG] = GFX_TA_CURRENT;
        // Each stage starts with the coordinate set of its own number.
        ts[GFX_TSS_TEXCOORDINDEX] = s;
        ts[GFX_TSS_ADDRESSU] = ts[GFX_TSS_ADDRESSV] = ts[GFX_TSS_ADDRESSW] = GFX_TADDRESS_WRAP;
        ts[GFX_TSS_MAGFILTER] = ts[GFX_TSS_MINFILTER] = GFX_TEXF_POINT;
        ts[GFX_TSS_MIPFILTER] = GFX_TEXF_NONE;
        ts[GFX_TSS_MAXANISOTROPY] = 1;
        GfxIdentity(&textureMatrix_[s]);
    }
    GfxIdentity(&world_);
    for (GfxMatrix &m : worldPalette_)
        GfxIdentity(&m);
    // The stamp moves on rather than starting over, so a copy made before the reset is seen as out
    // of date.
    worldPaletteStamp_++;
    GfxIdentity(&view_);
    GfxIdentity(&projection_);
    viewport_ = GfxViewport{0, 0, width, height, 0.0f, 1.0f};
    std::memset(&material_, 0, sizeof(material_));
    std::memset(lights_, 0, sizeof(lights_));
    // Until a light is set or switched, GetLight and GetLightEnable refuse its index.
    std::memset(lightSet_, 0, sizeof(lightSet_));
    std::memset(lightOn_, 0, sizeof(lightOn_));
    std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
    fvf_ = 0;
    layout_ = nullptr;
    streamStride_ = 0;
    baseVertex_ = 0;
    // Four floats make one register. The vector's size is also the limit that
    // SetVertexShaderConstant checks against.
    shaderConstants_.assign(GFX_VS_CONSTANTS * 4, 0.0f);
    pixelConstants_.assign(GFX_PS_CONSTANTS * 4, 0.0f);
    pixelShader_ = 0;
    stream1Stride_ = 0;
    streamFreq_[0] = streamFreq_[1] = 1;
    constantsStamp_++;
    dirty_ = GFX_DIRTY_ALL;
    inScene_ = 0;
}

// Subtracts field by field, so a counter added to the struct must be added here too or the
// difference will lack it.
GfxCounters GfxCountersSince(const GfxCounters &earlier, const GfxCounters &now)
{
    GfxCounters d;
    d.draws = now.draws - earlier.draws;
    d.primitives = now.primitives - earlier.primitives;
    d.programs = now.programs - earlier.programs;
    d.textures = now.textures - earlier.textures;
    d.uploads = now.uploads - earlier.uploads;
    d.userDraws = now.userDraws - earlier.userDraws;
    d.transforms = now.transforms - earlier.transforms;
    d.states = now.states - earlier.states;
    d.vertices = now.vertices - earlier.vertices;
    return d;
}

// Copies a record of plain numbers over the kept one when their bytes differ; 1 when it did.
static int GfxCopyIfChanged(void *kept, const void *given, size_t size)
{
    // The comparison is by bytes, not by value: 0.0 and -0.0 count as different, while a NaN with
    // the same bits counts as unchanged.
    if (std::memcmp(kept, given, size) == 0)
        return 0;
    std::memcpy(kept, given, size);
    return 1;
}

// Finds the kept matrix by type, and only a real change sets a mark and counts as a transform. The
// world matrix is tested before the palette range, which therefore begins at GFX_TS_WORLD + 1.
GfxResult GfxDeviceCommon::SetTransform(uint32_t type, const GfxMatrix *matrix)
{
    if (!matrix)
        return GFX_ERR_INVALIDCALL;
    // The engine sends the camera's matrices again with every model; only a change costs the
    // device work (the lights and clip planes are reloaded whenever the view changes).
    if (type == GFX_TS_WORLD) {
        if (GfxCopyIfChanged(&world_, matrix, sizeof(world_))) {
            dirty_ |= GFX_DIRTY_WORLD;
            counters.transforms++;
        }
    } else if (type == GFX_TS_VIEW) {
        if (GfxCopyIfChanged(&view_, matrix, sizeof(view_))) {
            dirty_ |= GFX_DIRTY_VIEW;
            counters.transforms++;
        }
    } else if (type == GFX_TS_PROJECTION) {
        if (GfxCopyIfChanged(&projection_, matrix, sizeof(projection_))) {
            dirty_ |= GFX_DIRTY_PROJECTION;
            counters.transforms++;
        }
    } else if (type >= GFX_TS_TEXTURE0 && type < GFX_TS_TEXTURE0 + GFX_MAX_STAGES) {
        if (GfxCopyIfChanged(&textureMatrix_[type - GFX_TS_TEXTURE0], matrix, sizeof(GfxMatrix))) {
            counters.transforms++;
            dirty_ |= GFX_DIRTY_TEXTURE_MATRICES;
        }
    } else if (type > GFX_TS_WORLD && type < GFX_TS_WORLD + GFX_WORLD_PALETTE_MATRICES) {
        // Palette matrices have no dirty bit; a change shows in the stamp instead.
        if (GfxCopyIfChanged(&worldPalette_[type - GFX_TS_WORLD], matrix, sizeof(GfxMatrix))) {
            counters.transforms++;
            worldPaletteStamp_++;
        }
    } else if (type > GFX_TS_WORLD && type < GFX_TS_WORLD + 256) {
        return GFX_OK; // blending matrices past the palette are kept by nobody
    } else {
        return GFX_ERR_INVALIDCALL;
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetTransform(uint32_t type, GfxMatrix *matrix)
{
    if (!matrix)
        return GFX_ERR_INVALIDCALL;
    if (type == GFX_TS_WORLD)
        *matrix = world_;
    else if (type == GFX_TS_VIEW)
        *matrix = view_;
    else if (type == GFX_TS_PROJECTION)
        *matrix = projection_;
    else if (type >= GFX_TS_TEXTURE0 && type < GFX_TS_TEXTURE0 + GFX_MAX_STAGES)
        *matrix = textureMatrix_[type - GFX_TS_TEXTURE0];
    else
        return GFX_ERR_INVALIDCALL;
    return GFX_OK;
}

// Unlike the matrices and the material, a viewport is marked for the next draw even when it equals
// the kept one, and it is not checked against the target's size.
GfxResult GfxDeviceCommon::SetViewport(const GfxViewport *viewport)
{
    if (!viewport)
        return GFX_ERR_INVALIDCALL;
    viewport_ = *viewport;
    dirty_ |= GFX_DIRTY_VIEWPORT;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetViewport(GfxViewport *viewport)
{
    if (!viewport)
        return GFX_ERR_INVALIDCALL;
    *viewport = viewport_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetMaterial(const GfxMaterial *material)
{
    if (!material)
        return GFX_ERR_INVALIDCALL;
    if (GfxCopyIfChanged(&material_, material, sizeof(material_)))
        dirty_ |= GFX_DIRTY_MATERIAL;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetMaterial(GfxMaterial *material)
{
    if (!material)
        return GFX_ERR_INVALIDCALL;
    *material = material_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetLight(uint32_t index, const GfxLight *light)
{
    if (!light || index >= GFX_LIGHT_TABLE_SIZE)
        return GFX_ERR_INVALIDCALL;
    // The table starts zeroed, so a first light made up of zeros would compare as unchanged; the
    // test of lightSet_ makes sure that it is marked too. The copy comes first in the condition so
    // that it runs in either case.
    if (GfxCopyIfChanged(&lights_[index], light, sizeof(GfxLight)) || !lightSet_[index])
        dirty_ |= GFX_DIRTY_LIGHTS;
    lightSet_[index] = 1;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetLight(uint32_t index, GfxLight *light)
{
    if (!light || index >= GFX_LIGHT_TABLE_SIZE || !lightSet_[index])
        return GFX_ERR_INVALIDCALL;
    *light = lights_[index];
    return GFX_OK;
}

GfxResult GfxDeviceCommon::LightEnable(uint32_t index, int enable)
{
    if (index >= GFX_LIGHT_TABLE_SIZE)
        return GFX_ERR_INVALIDCALL;
    // This also happens when a light never set is switched off: it is filled in and counts as set,
    // so GetLight succeeds from then on.
    if (!lightSet_[index]) {
        // Switching on a light never set gives the default white directional light.
        std::memset(&lights_[index], 0, sizeof(GfxLight));
        lights_[index].type = GFX_LIGHT_DIRECTIONAL;
        lights_[index].diffuse = GfxColourValue{1, 1, 1, 0};
        lights_[index].direction = GfxVector3{0, 0, 1};
        lightSet_[index] = 1;
    }
    // The engine switches every light again for each model; an unchanged switch changes nothing.
    if (lightOn_[index] != (enable ? 1 : 0))
        dirty_ |= GFX_DIRTY_LIGHTS;
    // Any nonzero value is stored as 1, which keeps the comparison above exact: 5 after 1 is no
    // change.
    lightOn_[index] = enable ? 1 : 0;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetLightEnable(uint32_t index, int *enable)
{
    if (!enable || index >= GFX_LIGHT_TABLE_SIZE || !lightSet_[index])
        return GFX_ERR_INVALIDCALL;
    *enable = lightOn_[index];
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetClipPlane(uint32_t index, const float *plane)
{
    if (!plane || index >= GFX_MAX_CLIP_PLANES)
        return GFX_ERR_INVALIDCALL;
    // A plane is four floats, so the caller must supply 16 readable bytes.
    std::memcpy(clipPlanes_[index], plane, sizeof(clipPlanes_[index]));
    dirty_ |= GFX_DIRTY_CLIP_PLANES;
    return GFX_OK;
}

// Changed states go into their own dirty list rather than into dirty_. A state changed and then
// changed back before a draw is counted twice but listed once.
GfxResult GfxDeviceCommon::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= GFX_RENDER_STATE_COUNT)
        return GFX_ERR_INVALIDCALL;
    if (renderStates_[state] != value) {
        renderStates_[state] = value;
        MarkRenderState(state);
        counters.states++;
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetRenderState(uint32_t state, uint32_t *value)
{
    if (!value || state >= GFX_RENDER_STATE_COUNT)
        return GFX_ERR_INVALIDCALL;
    *value = renderStates_[state];
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= GFX_MAX_STAGES || type >= GFX_TSS_COUNT)
        return GFX_ERR_INVALIDCALL;
    if (stageStates_[stage][type] != value) {
        stageStates_[stage][type] = value;
        dirty_ |= GFX_DIRTY_STAGES;
        counters.states++;
        // The index selects the vertex coordinates that feed the stage, so the vertex arrays and
        // the texture matrices have to be applied again along with the stage.
        if (type == GFX_TSS_TEXCOORDINDEX)
            dirty_ |= GFX_DIRTY_STREAMS | GFX_DIRTY_TEXTURE_MATRICES;
        if (type == GFX_TSS_TEXTURETRANSFORMFLAGS)
            dirty_ |= GFX_DIRTY_TEXTURE_MATRICES;
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value)
{
    if (!value || stage >= GFX_MAX_STAGES || type >= GFX_TSS_COUNT)
        return GFX_ERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return GFX_OK;
}

// The device holds a reference to each bound texture, and null unbinds the stage. Binding the
// texture already there returns early and leaves both the count and the marks alone.
GfxResult GfxDeviceCommon::SetTexture(uint32_t stage, GfxTexture *texture)
{
    if (stage >= GFX_MAX_STAGES)
        return GFX_ERR_INVALIDCALL;
    if (textures_[stage] == texture)
        return GFX_OK;
    if (texture)
        texture->AddRef();
    if (textures_[stage])
        textures_[stage]->Release();
    textures_[stage] = texture;
    dirty_ |= GFX_DIRTY_TEXTURES;
    return GFX_OK;
}

// A returned texture carries a reference that the caller must release. An empty stage gives null
// and still succeeds.
GfxResult GfxDeviceCommon::GetTexture(uint32_t stage, GfxTexture **texture)
{
    if (!texture || stage >= GFX_MAX_STAGES)
        return GFX_ERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture)
        (*texture)->AddRef();
    return GFX_OK;
}

// One slot serves two kinds of handle: an odd one names a created shader and must exist, an even
// one is a set of vertex-format bits. CurrentLayout is null while a shader is bound.
GfxResult GfxDeviceCommon::SetVertexShader(uint32_t handle)
{
    if ((handle & 1) && !vertexShaders_.count(handle))
        return GFX_ERR_INVALIDCALL;
    if (fvf_ != handle) {
        // Marked when either the old or the new handle is a shader; going from one format to
        // another touches only the streams.
        if ((fvf_ | handle) & 1)
            dirty_ |= GFX_DIRTY_STAGES; // the program changes with the shader
        fvf_ = handle;
        dirty_ |= GFX_DIRTY_STREAMS;
        layout_ = nullptr;
        if (!(handle & 1)) {
            // Decoded once per format: a draw only reads it.
            auto found = layouts_.find(handle);
            // A format without a position is cached as well, with stride 0, so it is not decoded
            // again. Pointers to the elements of an unordered_map survive later insertions, which
            // lets layout_ point straight into the cache.
            if (found == layouts_.end()) {
                GfxVertexLayout decoded;
                if (!GfxDecodeVertexFormat(handle, &decoded))
                    decoded.stride = 0;
                found = layouts_.emplace(handle, decoded).first;
            }
            layout_ = found->second.stride ? &found->second : nullptr;
        }
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetVertexShader(uint32_t *handle)
{
    if (!handle)
        return GFX_ERR_INVALIDCALL;
    *handle = fvf_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count)
{
    // Comparing reg first keeps the subtraction from wrapping, where reg + count could overflow.
    // With 96 registers, reg 90 allows a count of up to 6.
    if (!data || reg > shaderConstants_.size() / 4 || count > shaderConstants_.size() / 4 - reg)
        return GFX_ERR_INVALIDCALL;
    std::memcpy(&shaderConstants_[reg * 4], data, count * 16);
    // The stamp moves on even when the values written are the same.
    constantsStamp_++;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetStreamSource(uint32_t stream, GfxVertexBuffer *buffer, uint32_t stride)
{
    if (stream > 1)
        return GFX_ERR_INVALIDCALL;
    GfxVertexBuffer *&slot = stream == 1 ? stream1_ : stream_;
    // The new buffer gains its reference before the old one loses its own, so setting again a
    // buffer that only the device holds does not free it.
    if (buffer)
        buffer->AddRef();
    if (slot)
        slot->Release();
    slot = buffer;
    (stream == 1 ? stream1Stride_ : streamStride_) = stride;
    dirty_ |= GFX_DIRTY_STREAMS;
    return GFX_OK;
}

// Stream 0 takes the indexed flag with an instance count, such as 50, and stream 1 takes the
// instance flag with exactly 1. A setting of 1 returns either to plain drawing and is accepted
// even where instancing is not available. Nothing is checked between the two streams here;
// InstancesAsked does that at the draw.
GfxResult GfxDeviceCommon::SetStreamSourceFreq(uint32_t stream, uint32_t setting)
{
    const uint32_t kind = setting & (GFX_STREAMSOURCE_INDEXEDDATA | GFX_STREAMSOURCE_INSTANCEDATA);
    const uint32_t count = setting & ~(GFX_STREAMSOURCE_INDEXEDDATA | GFX_STREAMSOURCE_INSTANCEDATA);
    // Stream 0 counts the instances, stream 1 steps once per instance; 1 on either is the plain draw.
    const int plain = setting == 1;
    const int valid = stream == 0 ? kind == GFX_STREAMSOURCE_INDEXEDDATA && count >= 1
                                  : stream == 1 && setting == (GFX_STREAMSOURCE_INSTANCEDATA | 1u);
    if (stream > 1 || (!plain && !valid))
        return GFX_ERR_INVALIDCALL;
    if (!plain && !instancing_)
        return GFX_ERR_NOTAVAILABLE;
    streamFreq_[stream] = setting;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetStreamSourceFreq(uint32_t stream, uint32_t *setting)
{
    if (stream > 1 || !setting)
        return GFX_ERR_INVALIDCALL;
    *setting = streamFreq_[stream];
    return GFX_OK;
}

// Each entry of vertexMarks_ remembers the last draw that counted that vertex, so the table need
// not be cleared for every draw. Indices 0, 1, 2, 2, 1, 3 name 4 distinct vertices, and 10
// instances of them add 40.
void GfxDeviceCommon::CountDrawVertices(uint32_t count, const void *indices, uint32_t indexSize, int64_t instances)
{
    if (!countVertices)
        return;
    uint64_t distinct = count;
    if (indices) {
        // Zero means never counted. When the draw number wraps to it, old marks could match new
        // draws, so the table is wiped and numbering restarts at 1.
        if (++vertexMark_ == 0) {
            std::fill(vertexMarks_.begin(), vertexMarks_.end(), 0u);
            vertexMark_ = 1;
        }
        distinct = 0;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t v;
            if (indexSize == 4)
                std::memcpy(&v, static_cast<const uint8_t *>(indices) + 4 * (size_t)i, 4);
            else
                v = static_cast<const uint16_t *>(indices)[i];
            // Grows to the highest index seen. New entries are 0 and so differ from the current
            // mark, which is at least 1.
            if (v >= vertexMarks_.size())
                vertexMarks_.resize((size_t)v + 1, 0u);
            if (vertexMarks_[v] != vertexMark_) {
                vertexMarks_[v] = vertexMark_;
                distinct++;
            }
        }
    }
    // A plain draw may pass 0 instances, which counts as one.
    counters.vertices += distinct * (uint64_t)(instances > 1 ? instances : 1);
}

// Both streams must be set for instancing, and the instance buffer must hold a matrix for each
// instance. The count cannot be 0 once stream 0 asks for instances, as SetStreamSourceFreq refuses
// that, so count - 1 does not wrap.
int64_t GfxDeviceCommon::InstancesAsked() const
{
    const int indexed = streamFreq_[0] != 1, stepped = streamFreq_[1] != 1;
    if (!indexed && !stepped)
        return 0;
    const uint32_t count = streamFreq_[0] & ~GFX_STREAMSOURCE_INDEXEDDATA;
    // The last record needs only its matrix, not a full stride: 3 instances need two strides plus
    // one matrix. The sum is done in 64 bits so that a large count cannot wrap and pass.
    if (!indexed || !stepped || !stream1_ || stream1Stride_ < GFX_INSTANCE_MATRIX_BYTES ||
        (uint64_t)(count - 1) * stream1Stride_ + GFX_INSTANCE_MATRIX_BYTES > stream1_->length)
        return -1;
    return count;
}

GfxResult GfxDeviceCommon::SetIndices(GfxIndexBuffer *buffer, uint32_t baseVertexIndex)
{
    // As in SetStreamSource, the reference is taken before the old one is dropped, in case both
    // are the same buffer.
    if (buffer)
        buffer->AddRef();
    if (indices_)
        indices_->Release();
    indices_ = buffer;
    baseVertex_ = baseVertexIndex;
    dirty_ |= GFX_DIRTY_STREAMS;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::ShowCursor(int show)
{
    return GFX_OK;
}

// Scenes do not nest: a second begin fails until EndScene, or a reset of the shadow, clears the
// flag.
GfxResult GfxDeviceCommon::BeginScene()
{
    if (inScene_)
        return GFX_ERR_INVALIDCALL;
    inScene_ = 1;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::EndScene()
{
    if (!inScene_)
        return GFX_ERR_INVALIDCALL;
    inScene_ = 0;
    return GFX_OK;
}

// Reports the state set by SimulateLoss: 1 is lost and not yet ready for a reset, 2 is ready for
// one.
GfxResult GfxDeviceCommon::TestCooperativeLevel()
{
    if (lossState_ == 1)
        return GFX_ERR_DEVICELOST;
    if (lossState_ == 2)
        return GFX_ERR_DEVICENOTRESET;
    return GFX_OK;
}

// A device still lost is refused before the failure count is looked at, so it uses up none of the
// planned failures. With two planned, the next two resets fail and the third clears the loss
// state.
GfxResult GfxDeviceCommon::ResetCheck()
{
    if (lossState_ == 1)
        return GFX_ERR_DEVICELOST;
    if (failResets_ > 0) {
        failResets_--;
        return GFX_ERR_INVALIDCALL;
    }
    lossState_ = 0;
    return GFX_OK;
}

// Takes the buffer out of the tracking set, since the destructor would otherwise write to freed
// memory. Erasing a pointer that is not in the set does nothing.
void GfxDeviceCommon::BufferFreed(GfxBuffer *buffer)
{
    buffers_.erase(buffer);
}

void GfxDeviceCommon::TextureFreed(GfxTexture *texture)
{
    textureSet_.erase(texture);
}

// There is a single back buffer, so index 0 is the only one accepted, and type is ignored.
// backColour_ must be set by then; the caller gets a reference to release.
GfxResult GfxDeviceCommon::GetBackBuffer(uint32_t index, uint32_t type, GfxSurface **surface)
{
    if (!surface || index != 0)
        return GFX_ERR_INVALIDCALL;
    backColour_->AddRef();
    *surface = backColour_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetRenderTarget(GfxSurface **surface)
{
    if (!surface)
        return GFX_ERR_INVALIDCALL;
    target_->AddRef();
    *surface = target_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetDepthStencilSurface(GfxSurface **surface)
{
    if (!surface)
        return GFX_ERR_INVALIDCALL;
    *surface = depth_;
    if (!depth_)
        return GFX_ERR_NOTAVAILABLE;
    depth_->AddRef();
    return GFX_OK;
}

// Keeps surfaceSet_ free of dead pointers, as the destructor writes to each surface left in it.
void GfxDeviceCommon::SurfaceFreed(GfxSurface *surface)
{
    surfaceSet_.erase(surface);
}
