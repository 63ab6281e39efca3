/** @file gfx_gl.h The OpenGL device (private to platform/gfx).
 *
 * Every surface keeps the engine's top-left origin in memory: row 0 of a render target, of the
 * back buffer and of a texture is the top row the engine means. Projections therefore negate y
 * (and map the engine's 0..w depth to OpenGL's -w..w), viewports and clears use the engine's
 * rectangles unchanged, and Present flips the picture once while it scales the back buffer into
 * the window. A texture drawn into is thereby read the right way up with no further work.
 */
#pragma once

#include <epoxy/gl.h>
#include <unordered_map>

#include "platform/gfx/gfx_cascade.h"
#include "platform/gfx/gfx_common.h"

/** The OpenGL primitive of a primitive type. */
GLenum GfxPrimitiveMode(uint32_t type);

class GfxGLDevice : public GfxDeviceCommon {
public:
    /** Makes a device on a window with an OpenGL drawable; returns GFX_OK or an error. */
    static GfxResult Create(SDL_Window *window, GfxPresentParams *params, GfxDevice **device);
    ~GfxGLDevice() override;

    GfxResult Reset(GfxPresentParams *params) override;
    GfxResult Present() override;
    GfxResult SubmitDraws() override;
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
    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount) override;
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride) override;
    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                     const void *indices, uint32_t indexFormat, const void *vertices,
                                     uint32_t stride) override;
    GfxResult ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t *argb) override;

    GfxResult DeleteVertexShader(uint32_t handle) override;
    GfxResult DeletePixelShader(uint32_t handle) override;

    void BufferUnlocked(GfxBuffer *buffer, uint32_t offset, uint32_t size, uint32_t flags) override;
    void BufferFreed(GfxBuffer *buffer) override;
    void TextureLevelUnlocked(GfxTexture *texture, uint32_t slot) override;
    void TextureFreed(GfxTexture *texture) override;
    void SurfaceFreed(GfxSurface *surface) override;

private:
    struct Program {
        GLuint name;
        GLint tfLocation, screenLocation;
        uint32_t tf;
        float screen[3];
        GLint lightsLocation, rangeLocation, sourcesLocation; ///< lighting program only
        uint32_t litStamp;                                    ///< lighting uniforms last loaded
        GLint cLocation, pcLocation;                          ///< shader constant files, -1 when unused
        uint32_t constantsStamp;                              ///< constants last loaded
        int linked;                                           ///< 0 when OpenGL refused the program
        GLint paletteLocation;                                ///< the world palette, -1 when unused
        uint32_t paletteStamp;                                ///< palette last loaded
    };

    GfxGLDevice() = default;
    int Init(SDL_Window *window, GfxPresentParams *params);
    int MakeBackBuffer();
    void FreeBackBuffer();
    void BindTarget();
    void SetTarget(GfxSurface *colour, GfxSurface *depth);
    GLuint MakeRenderbuffer(uint32_t format, uint32_t width, uint32_t height);
    void UploadLevel(GfxTexture *texture, uint32_t slot);

    int PrepareDraw(const GfxVertexLayout &layout);
    void ApplyRenderState(uint32_t state);
    void ApplyBlend();
    void ApplyStencil();
    void ApplyTransforms();
    void LoadModelview(const float *m);
    void SetGLLighting(int on);
    void ApplyLightsAndPlanes();
    void ApplyShaderClipPlanes();
    void ApplyTextureMatrices(const GfxVertexLayout &layout);
    void ApplyTextures();
    void ApplySampler(uint32_t stage, GfxTexture *texture);
    void ApplyColourMaterial(int mode);
    void CollectLights();
    uint32_t LightingFlags(const GfxVertexLayout &layout, int *colourMaterialMode, int program);
    void LoadLightingUniforms();
    void ApplyViewport();
    Program *ProgramFor(const GfxCascadeKey &key);
    void UseProgram();
    void SetArrays(GLuint buffer, const uint8_t *base, uint32_t stride, const GfxVertexLayout &layout);
    /** Points the instance attributes at stream 1's records (on), or turns them off again. */
    void SetInstanceArrays(int on);
    /** @return 1 when a draw of the layout places its vertices by the world palette (indexed vertex blending) */
    int PlacesByPalette(const GfxVertexLayout &layout) const;
    /** Points the palette index attribute at the vertices' index bytes (on, from base), or turns it off again. */
    void SetPaletteArray(int on, const uint8_t *base, uint32_t stride, const GfxVertexLayout &layout);
    /** Loads the world palette into the program under way when it changed since. */
    void LoadPalette();
    void ActiveUnit(uint32_t unit);
    // Vertex and pixel shaders (gfx_gl_shader.cpp).
    GfxResult ShaderDraw(uint32_t type, uint32_t primitiveCount, int indexed, uint32_t start, uint32_t minIndex,
                         uint32_t vertexCount, const void *userVertices, uint32_t userStride, const void *userIndices,
                         uint32_t indexFormat);
    void SetShaderArrays(const GfxVertexDeclaration &decl, GLuint buffer0, const uint8_t *base0, uint32_t stride0,
                         uint32_t baseVertex);
    void LoadShaderConstants();
    void DropShaderPrograms(uint32_t id);
    void FixedArraysBack();
    /** Fences the draws made so far, as they are handed over, and holds the fence (see SubmitDraws). */
    void HoldFence();
    /** Lets go of the fences of handed-over draws that have been held their time, or of all of them. */
    void ReleaseHeldFences(bool all);

    /** A fence of draws handed over between presents, held by the device (see SubmitDraws). */
    struct HeldFence {
        GLsync sync;      ///< the fence
        uint32_t present; ///< the presents counted when it was set
    };
    static constexpr uint32_t kHeldFences = 128;       ///< room for every hand-over of many frames
    static constexpr uint32_t kFenceHoldPresents = 16; ///< presents a fence is held for after its hand-over

    SDL_Window *window_ = nullptr;
    void *context_ = nullptr;
    GfxPresentParams params_ = {};
    GLuint backFbo_ = 0, targetFbo_ = 0, whiteTexture_ = 0;
    uint32_t targetWidth_ = 0, targetHeight_ = 0;

    std::unordered_map<GfxCascadeKey, Program, GfxCascadeKeyHash> programs_;
    Program *program_ = nullptr;
    int keyDirty_ = 1;
    uint32_t samplerKinds_ = 0; ///< GFX_SAMPLER_* of each stage's bound texture, two bits a stage
    int stageCount_ = 0;
    int lastRhw_ = -1;
    uint32_t lastLayoutFvf_ = 0xFFFFFFFFu;
    int colourMaterialMode_ = -1;
    GLuint boundTexture_[GFX_MAX_STAGES] = {};
    uint32_t activeUnit_ = 0xFFFFFFFFu;
    int lightingOn_ = 0;
    int glLighting_ = -1;      ///< GL_LIGHTING as OpenGL has it, -1 when not known
    float modelview_[16] = {}; ///< the modelview matrix OpenGL holds
    int modelviewKnown_ = 0;
    float textureLoaded_[GFX_MAX_STAGES][16] = {}; ///< each unit's texture matrix as OpenGL holds it
    uint32_t textureMatrixKnown_ = 0;              ///< bit per unit whose matrix is known

    // The lighting program: its key bits for this draw, the lights OpenGL has on (in unit order)
    // with their ranges, and where each material colour comes from.
    uint32_t vertexFlags_ = 0;
    int litCount_ = 0;
    int localLights_ = 0;
    float litRange_[GFX_MAX_LIGHTS] = {};
    float litSources_[4] = {};
    uint32_t litStamp_ = 1;

    GLuint arrayBuffer_ = 0;
    const uint8_t *arrayBase_ = nullptr;
    uint32_t arrayStride_ = 0, arrayFvf_ = 0;
    uint64_t arrayMapping_ = 0;
    int arraysValid_ = 0;
    uint32_t texUnitsEnabled_ = 0;
    int scissorOn_ = 0;
    int instanced_ = 0;           ///< the draw under way places its vertices by instance
    int palette_ = 0;             ///< the draw under way places its vertices by the world palette
    uint32_t attribsEnabled_ = 0; ///< generic attribute arrays a vertex shader draw turned on
    int fixedArraysOff_ = 0;      ///< a vertex shader draw turned the fixed-function arrays off
    bool fencesHeld_ = false;     ///< OpenGL has fence objects: hand-overs are fenced and their fences held
    HeldFence heldFences_[kHeldFences] = {};
    uint32_t heldFirst_ = 0, heldCount_ = 0; ///< the held fences, oldest first, as a ring
    uint32_t presents_ = 0;                  ///< presents since the device was made
};
