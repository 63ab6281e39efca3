/** @file gfx_device.h The graphics device: one interface, an OpenGL implementation and a recording one.
 *
 * The engine talks to a device of the classic fixed-function shape: it sets numbered render and
 * texture-stage states that stay set until set again, loads transforms, lights and a material,
 * fills vertex and index buffers and textures by locking them, and draws. `GfxDevice` is that
 * shape; `GfxSystem` is the object that reports display modes and format support and creates the
 * device. Resources (buffers, textures, surfaces) are reference-counted objects that keep a copy of
 * their contents in memory and tell the device that made them when a lock ends, so that the OpenGL
 * device uploads the bytes and the recording device only notes the call.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/system/plat_large_block.h"

struct SDL_Window;
class GfxBuffer;
class GfxTexture;
class GfxSurface;

/** Reference counting for every object the device hands out. */
class GfxObject {
public:
    virtual ~GfxObject() = default;
    virtual uint32_t AddRef() { return ++refs_; }
    virtual uint32_t Release()
    {
        uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    uint32_t refs_ = 1;
};

/** What a resource tells the device that made it. */
class GfxResourceHost {
public:
    virtual ~GfxResourceHost() = default;
    virtual void BufferUnlocked(GfxBuffer *buffer, uint32_t offset, uint32_t size, uint32_t flags) = 0;
    virtual void BufferFreed(GfxBuffer *buffer) = 0;
    virtual void TextureLevelUnlocked(GfxTexture *texture, uint32_t slot) = 0;
    virtual void TextureFreed(GfxTexture *texture) = 0;
    virtual void SurfaceFreed(GfxSurface *surface) = 0;
};

/** A vertex or index buffer: its bytes live here; the device mirrors them. */
class GfxBuffer : public GfxObject {
public:
    GfxBuffer(GfxResourceHost *host, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool);
    ~GfxBuffer() override;

    /** Locks size bytes from offset (size 0: to the end); returns GFX_OK or GFX_ERR_INVALIDCALL. */
    GfxResult Lock(uint32_t offset, uint32_t size, uint8_t **data, uint32_t flags);
    /** Ends the lock and hands the written range to the device. */
    GfxResult Unlock();

    uint32_t length;
    uint32_t usage;
    uint32_t format; ///< vertex format bits, or GFX_FMT_INDEX16 / GFX_FMT_INDEX32
    uint32_t pool;
    /** A buffer of a megabyte or more (a batch's, the rolling stock's) sits on huge pages where the kernel offers
     *  them: it is written or read whole, often every frame. */
    std::vector<uint8_t, PlatLargeBlockAllocator<uint8_t>> bytes;
    uint32_t glName = 0;
    GfxResourceHost *host;

private:
    int locked_ = 0;
    uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
};

class GfxVertexBuffer : public GfxBuffer {
    using GfxBuffer::GfxBuffer;
};

class GfxIndexBuffer : public GfxBuffer {
    using GfxBuffer::GfxBuffer;
};

/** A render surface: a texture level, a depth-stencil surface or one of the back buffer's two. */
class GfxSurface : public GfxObject {
public:
    enum Kind { TEXTURE_LEVEL, DEPTH_STENCIL, BACK_COLOUR, BACK_DEPTH };

    GfxSurface(GfxResourceHost *host, Kind kind, uint32_t width, uint32_t height, uint32_t format);
    ~GfxSurface() override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    GfxResult GetDesc(GfxSurfaceDesc *desc) const;

    Kind kind;
    uint32_t width, height, format;
    GfxTexture *texture = nullptr; ///< owner when kind is TEXTURE_LEVEL (its references count)
    uint32_t level = 0;
    uint32_t face = 0;   ///< cube face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) of a cube texture level
    uint32_t glName = 0; ///< renderbuffer for surfaces that are not texture levels
    GfxResourceHost *host;
};

/** A 2-D texture, or a cube texture of six square faces, with its mip levels kept in memory in
 *  the texture's own format. Level l of face f is slot f x levels + l of the level arrays, so a
 *  2-D texture's slots are its levels. */
class GfxTexture : public GfxObject {
public:
    GfxTexture(GfxResourceHost *host, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
               uint32_t pool, uint32_t faces = 1);
    ~GfxTexture() override;

    uint32_t GetLevelCount() const { return levels; }
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc *desc) const;
    /** Locks a level (the whole level; a rectangle only moves the pointer). */
    GfxResult LockRect(uint32_t level, GfxLockedRect *locked, const GfxRect *rect, uint32_t flags);
    GfxResult UnlockRect(uint32_t level);
    /** The surface of a level; it holds a reference on this texture. */
    GfxResult GetSurfaceLevel(uint32_t level, GfxSurface **surface);
    /** The same for one face of a cube texture. */
    GfxResult LockFace(uint32_t face, uint32_t level, GfxLockedRect *locked, const GfxRect *rect, uint32_t flags);
    GfxResult UnlockFace(uint32_t face, uint32_t level);
    GfxResult GetCubeMapSurface(uint32_t face, uint32_t level, GfxSurface **surface);

    uint32_t LevelWidth(uint32_t level) const { return width >> level ? width >> level : 1; }
    uint32_t LevelHeight(uint32_t level) const { return height >> level ? height >> level : 1; }
    uint32_t LevelPitch(uint32_t level) const;
    uint32_t Slot(uint32_t face, uint32_t level) const { return face * levels + level; }
    uint32_t SlotLevel(uint32_t slot) const { return slot % levels; }
    uint32_t SlotFace(uint32_t slot) const { return slot / levels; }

    uint32_t width, height, levels, usage, format, pool;
    uint32_t faces;                               ///< 6 for a cube texture, else 1
    std::vector<std::vector<uint8_t>> levelBytes; ///< by slot; empty for render targets and depth textures
    std::vector<GfxSurface *> surfaces;           ///< by slot
    uint32_t glName = 0;
    int compare = 0;             ///< a depth texture sampled with comparison against the third coordinate
    uint32_t samplerKey[9] = {}; ///< sampler settings last applied to this texture
    int samplerKnown = 0;
    GfxResourceHost *host;

private:
    std::vector<uint8_t> locked_; ///< by slot
};

/** Work a device has done since it was made, counted as the calls arrive. The figures do not
 *  depend on the machine, so benchmarks and tests read them per frame (see GfxCountersSince) to
 *  see how many draws and state changes a picture costs on a renderer that charges for each. */
struct GfxCounters {
    uint64_t draws;      ///< draw calls of every kind
    uint64_t primitives; ///< triangles, lines or points those draws asked for: the rasteriser's vertex work
    uint64_t programs;   ///< switches to another OpenGL program (0 on the recording device)
    uint64_t textures;   ///< texture objects bound to a unit for a draw (0 on the recording device)
    uint64_t uploads;    ///< buffer ranges and texture levels handed to OpenGL (0 on the recording device)
    uint64_t userDraws;  ///< draws whose vertices are copied from the caller's memory at the draw
    uint64_t transforms; ///< world, view, projection and texture matrices set to a new value
    uint64_t states;     ///< render and texture-stage states set to a new value
    /** Vertices the draws hand to the vertex stage, each once a draw: an array draw's run, the distinct vertices
     *  an indexed draw's indices name. Counted only while the device's countVertices is set: it reads every index. */
    uint64_t vertices;
};

/** What the device did between two readings of its counters. */
GfxCounters GfxCountersSince(const GfxCounters &earlier, const GfxCounters &now);

/** The device. Methods keep the classic names, arguments and result codes. */
class GfxDevice : public GfxObject {
public:
    GfxCounters counters = {};  ///< cheap increments; read, never reset, by whoever measures
    bool countVertices = false; ///< counters.vertices kept: off while draws are timed
    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult Reset(GfxPresentParams *params) = 0;
    virtual GfxResult Present() = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps *caps) = 0;
    virtual GfxResult ShowCursor(int show) = 0;

    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                    uint32_t pool, GfxTexture **texture) = 0;
    virtual GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                        GfxTexture **texture) = 0;
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                         GfxVertexBuffer **buffer) = 0;
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                        GfxIndexBuffer **buffer) = 0;
    virtual GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                                GfxSurface **surface) = 0;

    virtual GfxResult GetBackBuffer(uint32_t index, uint32_t type, GfxSurface **surface) = 0;
    virtual GfxResult GetRenderTarget(GfxSurface **surface) = 0;
    virtual GfxResult GetDepthStencilSurface(GfxSurface **surface) = 0;
    virtual GfxResult SetRenderTarget(GfxSurface *colour, GfxSurface *depth) = 0;

    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    /** Hands the draws made so far to the rasteriser without waiting for them. Not one of the classic methods: a
     *  software rasteriser starts filling only when its draws are handed over, at the latest at Present, so a
     *  frame that hands them over part by part has them filled on its threads while it goes on drawing. */
    virtual GfxResult SubmitDraws() = 0;
    virtual GfxResult Clear(uint32_t count, const GfxRect *rects, uint32_t flags, uint32_t colour, float z,
                            uint32_t stencil) = 0;

    virtual GfxResult SetTransform(uint32_t type, const GfxMatrix *matrix) = 0;
    virtual GfxResult GetTransform(uint32_t type, GfxMatrix *matrix) = 0;
    virtual GfxResult SetViewport(const GfxViewport *viewport) = 0;
    virtual GfxResult GetViewport(GfxViewport *viewport) = 0;
    virtual GfxResult SetMaterial(const GfxMaterial *material) = 0;
    virtual GfxResult GetMaterial(GfxMaterial *material) = 0;
    virtual GfxResult SetLight(uint32_t index, const GfxLight *light) = 0;
    virtual GfxResult GetLight(uint32_t index, GfxLight *light) = 0;
    virtual GfxResult LightEnable(uint32_t index, int enable) = 0;
    virtual GfxResult GetLightEnable(uint32_t index, int *enable) = 0;
    virtual GfxResult SetClipPlane(uint32_t index, const float *plane) = 0;

    virtual GfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual GfxResult GetRenderState(uint32_t state, uint32_t *value) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value) = 0;
    virtual GfxResult SetTexture(uint32_t stage, GfxTexture *texture) = 0;
    virtual GfxResult GetTexture(uint32_t stage, GfxTexture **texture) = 0;

    /** Sets a vertex shader made by CreateVertexShader, or (bit 0 clear) the vertex format bits of
     *  the fixed-function pipeline. */
    virtual GfxResult SetVertexShader(uint32_t handle) = 0;
    virtual GfxResult GetVertexShader(uint32_t *handle) = 0;
    virtual GfxResult SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count) = 0;
    /** Streams 0 and 1; stream 1 feeds the vertex shaders whose declaration names it. */
    virtual GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer *buffer, uint32_t stride) = 0;
    /** Shaders from token streams (platform/gfx/gfx_shader_tokens.h) of functionTokens tokens and, for
     *  a vertex shader, a declaration; vertex-shader handles have bit 0 set, which no format has. */
    virtual GfxResult CreateVertexShader(const uint32_t *declaration, const uint32_t *function, uint32_t functionTokens,
                                         uint32_t *handle, uint32_t usage) = 0;
    virtual GfxResult DeleteVertexShader(uint32_t handle) = 0;
    virtual GfxResult CreatePixelShader(const uint32_t *function, uint32_t functionTokens, uint32_t *handle) = 0;
    virtual GfxResult DeletePixelShader(uint32_t handle) = 0;
    /** 0 goes back to the texture-stage cascade. */
    virtual GfxResult SetPixelShader(uint32_t handle) = 0;
    virtual GfxResult GetPixelShader(uint32_t *handle) = 0;
    virtual GfxResult SetPixelShaderConstant(uint32_t reg, const void *data, uint32_t count) = 0;
    virtual GfxResult SetIndices(GfxIndexBuffer *buffer, uint32_t baseVertexIndex) = 0;
    /**
     * Instancing. Stream 0 at GFX_STREAMSOURCE_INDEXEDDATA | n and stream 1 at GFX_STREAMSOURCE_INSTANCEDATA | 1
     * draw every DrawIndexedPrimitive n times, once per record of stream 1 (its stride apart from its start):
     * each record begins with the instance's world matrix (GFX_INSTANCE_MATRIX_BYTES), which takes the place of
     * the world transform for that instance; lights, material and textures are the draw's. It serves the
     * fixed-function pipeline, not the vertex shaders, and counts as one draw of n times the primitives.
     * 1 on both streams, as a fresh device has them, draws once. GFX_ERR_NOTAVAILABLE where the device cannot
     * draw instances.
     */
    virtual GfxResult SetStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
    virtual GfxResult GetStreamSourceFreq(uint32_t stream, uint32_t *setting) = 0;

    virtual GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                           uint32_t primitiveCount) = 0;
    virtual GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices,
                                      uint32_t stride) = 0;
    virtual GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t primitiveCount, const void *indices, uint32_t indexFormat,
                                             const void *vertices, uint32_t stride) = 0;

    /** Test hook: 0 usable, 1 lost, 2 lost and ready to be reset. */
    virtual void SimulateLoss(int state) = 0;
    /** Test hook: makes the next count calls of Reset fail. */
    virtual void FailNextResets(int count) = 0;
    /** Reads a rectangle of the current render target as 0xAARRGGBB words, top row first. */
    virtual GfxResult ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t *argb) = 0;
};

/** The object that reports modes and formats and creates the device. */
class GfxSystem : public GfxObject {
public:
    virtual GfxResult GetAdapterDisplayMode(GfxDisplayMode *mode) = 0;
    virtual uint32_t GetAdapterModeCount() = 0;
    virtual GfxResult EnumAdapterModes(uint32_t index, GfxDisplayMode *mode) = 0;
    virtual GfxResult CheckDeviceType(uint32_t displayFormat, uint32_t backBufferFormat, int windowed) = 0;
    virtual GfxResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                        uint32_t format) = 0;
    virtual GfxResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t targetFormat, uint32_t depthFormat) = 0;
    virtual GfxResult CheckDeviceMultiSampleType(uint32_t format, int windowed, uint32_t type) = 0;
    virtual GfxResult GetDeviceCaps(GfxCaps *caps) = 0;
    /** Adapters, their identities and the capabilities of each kind of device on them. */
    virtual uint32_t GetAdapterCount() = 0;
    virtual GfxResult GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier *identifier) = 0;
    virtual GfxResult GetAdapterDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps *caps) = 0;
    virtual GfxResult CreateDevice(SDL_Window *window, uint32_t behaviour, GfxPresentParams *params,
                                   GfxDevice **device) = 0;
};

/** The OpenGL system for windows made with SDL and an OpenGL drawable. */
GfxSystem *GfxCreateSystem();

/** Formats: bytes per pixel (0 for formats that cannot be locked) and whether a format holds depth. */
uint32_t GfxFormatBytes(uint32_t format);
int GfxFormatIsDepth(uint32_t format);
/** Converts one row of a colour format into 0xAARRGGBB words. */
void GfxConvertRowToArgb(uint32_t format, const uint8_t *src, uint32_t *dst, uint32_t count);
