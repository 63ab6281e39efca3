/** @file gfx_common.h The state shadow shared by the OpenGL and the recording devices.
 *
 * A state set on the device stays set until it is set again, whatever is drawn in between, and
 * reading a state gives back what was set. Both devices keep that shadow here, with the
 * defaults a freshly made or reset device starts from, and a set of dirty marks that the OpenGL
 * device consumes when it draws: a draw applies only what changed since the previous draw.
 */
#pragma once

#include <bitset>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <map>
#include <memory>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_shader.h"

/** Vertex layout decoded from vertex-format bits; offsets in bytes, -1 when absent. */
struct GfxVertexLayout {
    uint32_t fvf;
    uint32_t stride;
    int positionFloats; ///< 3, or 4 for pre-transformed positions
    int rhw;            ///< positions are screen pixels with a reciprocal w
    int blendWeights;   ///< floats between the position and the normal (the last may be 4 index bytes)
    int normal, psize, diffuse, specular;
    int texCount;
    int texSize[8];
    int texOffset[8];
};

/** Decodes vertex-format bits; returns 0 for a format with no position. */
int GfxDecodeVertexFormat(uint32_t fvf, GfxVertexLayout *layout);
/** Vertices used by count primitives of a kind; 0 for an unknown kind. */
uint32_t GfxVerticesForPrimitives(uint32_t type, uint32_t count);

/** Dirty marks for the parts of the shadow a draw must apply. */
enum : uint32_t {
    GFX_DIRTY_WORLD = 1u << 0,
    GFX_DIRTY_VIEW = 1u << 1,
    GFX_DIRTY_PROJECTION = 1u << 2,
    GFX_DIRTY_TEXTURE_MATRICES = 1u << 3,
    GFX_DIRTY_VIEWPORT = 1u << 4,
    GFX_DIRTY_MATERIAL = 1u << 5,
    GFX_DIRTY_LIGHTS = 1u << 6,
    GFX_DIRTY_CLIP_PLANES = 1u << 7,
    GFX_DIRTY_STAGES = 1u << 8,
    GFX_DIRTY_TEXTURES = 1u << 9,
    GFX_DIRTY_STREAMS = 1u << 10,
    GFX_DIRTY_ALL = 0xFFFFFFFFu,
};

/** Capacity of the light table (any index below it may be set; 8 may be on at once). */
enum { GFX_LIGHT_TABLE_SIZE = 64 };

class GfxDeviceCommon : public GfxDevice, public GfxResourceHost {
public:
    GfxDeviceCommon();
    ~GfxDeviceCommon() override;

    GfxResult SetTransform(uint32_t type, const GfxMatrix *matrix) override;
    GfxResult GetTransform(uint32_t type, GfxMatrix *matrix) override;
    GfxResult SetViewport(const GfxViewport *viewport) override;
    GfxResult GetViewport(GfxViewport *viewport) override;
    GfxResult SetMaterial(const GfxMaterial *material) override;
    GfxResult GetMaterial(GfxMaterial *material) override;
    GfxResult SetLight(uint32_t index, const GfxLight *light) override;
    GfxResult GetLight(uint32_t index, GfxLight *light) override;
    GfxResult LightEnable(uint32_t index, int enable) override;
    GfxResult GetLightEnable(uint32_t index, int *enable) override;
    GfxResult SetClipPlane(uint32_t index, const float *plane) override;
    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    GfxResult GetRenderState(uint32_t state, uint32_t *value) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    GfxResult GetTextureStageState(uint32_t stage, uint32_t type, uint32_t *value) override;
    GfxResult SetTexture(uint32_t stage, GfxTexture *texture) override;
    GfxResult GetTexture(uint32_t stage, GfxTexture **texture) override;
    GfxResult SetVertexShader(uint32_t handle) override;
    GfxResult GetVertexShader(uint32_t *handle) override;
    GfxResult SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count) override;
    GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer *buffer, uint32_t stride) override;
    GfxResult CreateVertexShader(const uint32_t *declaration, const uint32_t *function, uint32_t functionTokens,
                                 uint32_t *handle, uint32_t usage) override;
    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult CreatePixelShader(const uint32_t *function, uint32_t functionTokens, uint32_t *handle) override;
    GfxResult DeletePixelShader(uint32_t handle) override;
    GfxResult SetPixelShader(uint32_t handle) override;
    GfxResult GetPixelShader(uint32_t *handle) override;
    GfxResult SetPixelShaderConstant(uint32_t reg, const void *data, uint32_t count) override;
    GfxResult SetIndices(GfxIndexBuffer *buffer, uint32_t baseVertexIndex) override;
    GfxResult SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
    GfxResult GetStreamSourceFreq(uint32_t stream, uint32_t *setting) override;
    GfxResult GetBackBuffer(uint32_t index, uint32_t type, GfxSurface **surface) override;
    GfxResult GetRenderTarget(GfxSurface **surface) override;
    GfxResult GetDepthStencilSurface(GfxSurface **surface) override;
    GfxResult ShowCursor(int show) override;
    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult SubmitDraws() override { return GFX_OK; }
    GfxResult TestCooperativeLevel() override;
    void SimulateLoss(int state) override { lossState_ = state; }
    void FailNextResets(int count) override { failResets_ = count; }

    void BufferUnlocked(GfxBuffer *, uint32_t, uint32_t, uint32_t) override {}
    void BufferFreed(GfxBuffer *buffer) override;
    void TextureLevelUnlocked(GfxTexture *, uint32_t) override {}
    void TextureFreed(GfxTexture *texture) override;
    void SurfaceFreed(GfxSurface *surface) override;

protected:
    /** Puts every state back to the values of a fresh device and marks everything dirty. */
    void ResetStateShadow(uint32_t targetWidth, uint32_t targetHeight);
    /** Registers a resource so that it can be let go when the device goes first. */
    void Track(GfxBuffer *buffer) { buffers_.insert(buffer); }
    void Track(GfxTexture *texture) { textureSet_.insert(texture); }
    void Track(GfxSurface *surface) { surfaceSet_.insert(surface); }
    /** Lets go of the textures, vertex and index buffers the device holds. */
    void ReleaseBindings();
    /** The layout of the current vertex format, decoded once per format; null when it has no position. */
    const GfxVertexLayout *CurrentLayout() const { return layout_; }
    /** Marks a render state for the next draw to apply. */
    void MarkRenderState(uint32_t state)
    {
        if (!renderDirty_.test(state)) {
            renderDirty_.set(state);
            renderDirtyList_[renderDirtyCount_++] = (uint16_t)state;
        }
    }
    /** The reset hooks: returns GFX_OK, or the simulated failure. */
    GfxResult ResetCheck();
    /** The instances the stream frequencies ask an indexed draw for: 0 for a plain draw, -1 when the settings
     *  or stream 1 cannot give them (only one stream set, no instance buffer, records too short or too few). */
    int64_t InstancesAsked() const;
    /** Counts an indexed draw of primitiveCount primitives for each of its instances. */
    void CountIndexedDraw(uint32_t primitiveCount, int64_t instances)
    {
        counters.draws++;
        counters.primitives += (uint64_t)primitiveCount * (uint64_t)(instances > 1 ? instances : 1);
    }
    /**
     * Counts, while asked to, the vertices a draw hands the vertex stage: an array draw's run of count, or with
     * indices (indexSize 2 or 4 bytes) the distinct vertices count of them name, for each of its instances.
     */
    void CountDrawVertices(uint32_t count, const void *indices, uint32_t indexSize, int64_t instances);

    uint32_t renderStates_[GFX_RENDER_STATE_COUNT];
    std::bitset<GFX_RENDER_STATE_COUNT> renderDirty_;
    uint16_t renderDirtyList_[GFX_RENDER_STATE_COUNT]; ///< the marked states in the order they were set
    uint32_t renderDirtyCount_ = 0;
    uint32_t stageStates_[GFX_MAX_STAGES][GFX_TSS_COUNT];
    GfxMatrix world_, view_, projection_, textureMatrix_[GFX_MAX_STAGES];
    /** The world matrices of indexed vertex blending, GFX_TS_WORLD + n for n from 1 (slot 0 is unused: the world
     *  matrix itself is world_), and a stamp that moves on with every change. */
    GfxMatrix worldPalette_[GFX_WORLD_PALETTE_MATRICES];
    uint32_t worldPaletteStamp_ = 1;
    GfxViewport viewport_;
    GfxMaterial material_;
    GfxLight lights_[GFX_LIGHT_TABLE_SIZE];
    uint8_t lightSet_[GFX_LIGHT_TABLE_SIZE];
    uint8_t lightOn_[GFX_LIGHT_TABLE_SIZE];
    float clipPlanes_[GFX_MAX_CLIP_PLANES][4];
    GfxTexture *textures_[GFX_MAX_STAGES];
    uint32_t fvf_;
    const GfxVertexLayout *layout_ = nullptr;               ///< fvf_'s layout, null without a position
    std::unordered_map<uint32_t, GfxVertexLayout> layouts_; ///< every format decoded so far
    GfxVertexBuffer *stream_;
    uint32_t streamStride_;
    GfxIndexBuffer *indices_;
    uint32_t baseVertex_;
    std::vector<float> shaderConstants_;
    /** A created shader: its translation, and for vertex shaders the declaration. */
    struct Shader {
        uint32_t id; ///< small number naming the shader in program caches
        GfxVertexDeclaration decl;
        GfxTranslatedShader code;
    };
    /** The shader a vertex-shader handle names, or null for a format. */
    const Shader *BoundVertexShader() const;
    const Shader *BoundPixelShader() const;
    std::map<uint32_t, std::unique_ptr<Shader>> vertexShaders_, pixelShaders_; ///< by handle
    uint32_t nextShaderId_ = 1;
    uint32_t pixelShader_ = 0;
    GfxVertexBuffer *stream1_ = nullptr;
    uint32_t stream1Stride_ = 0;
    uint32_t streamFreq_[2] = {1, 1};   ///< the streams' frequency settings
    std::vector<uint32_t> vertexMarks_; ///< by vertex number: the draw that last counted it (CountDrawVertices)
    uint32_t vertexMark_ = 0;           ///< the draw being counted
    int instancing_ = 1;                ///< 0 where the device cannot draw instances
    std::vector<float> pixelConstants_;
    uint32_t constantsStamp_ = 1; ///< moves on with every constant write
    uint32_t dirty_;
    int inScene_;
    int lossState_;
    int failResets_;
    std::unordered_set<GfxBuffer *> buffers_;
    std::unordered_set<GfxTexture *> textureSet_;
    std::unordered_set<GfxSurface *> surfaceSet_;
    GfxSurface *backColour_ = nullptr; ///< the back buffer's colour surface
    GfxSurface *backDepth_ = nullptr;  ///< the back buffer's depth surface, null when none was asked for
    GfxSurface *target_ = nullptr;     ///< the colour surface drawn into
    GfxSurface *depth_ = nullptr;      ///< the depth surface drawn with, null when none
};

/** The recording device: keeps the state shadow and a list of calls, and draws nothing. */
struct GfxRecordedCall {
    const char *name;
    uint32_t a, b, c;
};

class GfxRecordingDevice : public GfxDeviceCommon {
public:
    GfxRecordingDevice(uint32_t width, uint32_t height);
    ~GfxRecordingDevice() override;

    GfxResult Reset(GfxPresentParams *params) override;
    GfxResult Present() override;
    GfxResult GetDeviceCaps(GfxCaps *caps) override;
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                            uint32_t pool, GfxTexture **texture) override;
    GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxTexture **texture) override;
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                 GfxVertexBuffer **buffer) override;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxIndexBuffer **buffer) override;
    GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                        GfxSurface **surface) override;
    GfxResult SetRenderTarget(GfxSurface *colour, GfxSurface *depth) override;
    GfxResult Clear(uint32_t count, const GfxRect *rects, uint32_t flags, uint32_t colour, float z,
                    uint32_t stencil) override;
    GfxResult SetRenderState(uint32_t state, uint32_t value) override;
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    GfxResult SetVertexShader(uint32_t handle) override;
    GfxResult SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count) override;
    GfxResult CreateVertexShader(const uint32_t *declaration, const uint32_t *function, uint32_t functionTokens,
                                 uint32_t *handle, uint32_t usage) override;
    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult SetPixelShader(uint32_t handle) override;
    GfxResult SetViewport(const GfxViewport *viewport) override;
    GfxResult SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount) override;
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                     const void *indices, uint32_t indexFormat, const void *vertices,
                                     uint32_t stride) override;
    GfxResult ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t *argb) override;

    /** Calls recorded so far, oldest first. */
    std::vector<GfxRecordedCall> calls;
    /** Number of recorded calls of a name. */
    int Count(const char *name) const;
    GfxCaps caps;

private:
    void Record(const char *name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0);
    uint32_t width_, height_;
};

/** A system with made-up capabilities for tests of format and device choice. */
class GfxRecordingSystem : public GfxSystem {
public:
    GfxRecordingSystem();

    GfxResult GetAdapterDisplayMode(GfxDisplayMode *mode) override;
    uint32_t GetAdapterModeCount() override;
    GfxResult EnumAdapterModes(uint32_t index, GfxDisplayMode *mode) override;
    GfxResult CheckDeviceType(uint32_t displayFormat, uint32_t backBufferFormat, int windowed) override;
    GfxResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                uint32_t format) override;
    GfxResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t targetFormat, uint32_t depthFormat) override;
    GfxResult CheckDeviceMultiSampleType(uint32_t format, int windowed, uint32_t type) override;
    GfxResult GetDeviceCaps(GfxCaps *caps) override;
    uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier *identifier) override;
    GfxResult GetAdapterDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps *caps) override;
    GfxResult CreateDevice(SDL_Window *window, uint32_t behaviour, GfxPresentParams *params,
                           GfxDevice **device) override;

    std::vector<GfxAdapterIdentifier> adapters; ///< one adapter unless a test says otherwise; all share the modes
    std::vector<uint32_t> deviceTypes;          ///< kinds of device every adapter offers (hardware)
    GfxDisplayMode desktop;                     ///< the desktop's mode
    std::vector<GfxDisplayMode> modes;          ///< full-screen modes offered
    std::vector<uint32_t> backBufferFormats;    ///< formats CheckDeviceType accepts
    std::vector<uint32_t> textureFormats;       ///< formats CheckDeviceFormat accepts for textures
    std::vector<uint32_t> depthFormats;         ///< depth formats accepted
    GfxCaps caps;
    int failCreate = 0;                       ///< CreateDevice fails when set
    uint32_t lastBehaviour = 0;               ///< behaviour of the last CreateDevice
    GfxPresentParams lastParams = {};         ///< parameters of the last CreateDevice
    GfxRecordingDevice *lastDevice = nullptr; ///< device of the last CreateDevice (not owned)
};

/** The capabilities every device of this layer reports. */
void GfxStandardCaps(GfxCaps *caps);
