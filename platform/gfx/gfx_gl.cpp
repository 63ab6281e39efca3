/** @file gfx_gl.cpp The OpenGL device: creation on an SDL window, the back buffer and render targets as framebuffer
 *  objects, resources, clears, present and the simulated loss. The state machinery that runs before each draw is in
 *  gfx_gl_draw.cpp. */

#include "platform/gfx/gfx_gl.h"
#include "platform/window/plat_window.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>
#include <malloc.h>

static void GfxGLLog(const char *text)
{
    std::fprintf(stderr, "gfx: %s\n", text);
}

// The software rasteriser takes and gives back large blocks of memory on every draw. With the C
// library's default limits each block freed at the top of the heap is handed back to the system
// and the next draw faults the same pages in again, cleared: with thousands of draws a frame
// that costs more than the drawing. The heap keeps up to 64 MB of free memory instead, and
// blocks below 32 MB come from the heap rather than from fresh mappings.
static void GfxGLKeepDriverMemory()
{
    static int done = 0;
    if (done)
        return;
    done = 1;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

GfxResult GfxGLDevice::Create(SDL_Window *window, GfxPresentParams *params, GfxDevice **device)
{
    if (!window || !params || !device)
        return GFX_ERR_INVALIDCALL;
    GfxGLKeepDriverMemory();
    GfxGLDevice *d = new GfxGLDevice();
    if (!d->Init(window, params)) {
        d->Release();
        return GFX_ERR_NOTAVAILABLE;
    }
    *device = d;
    return GFX_OK;
}

int GfxGLDevice::Init(SDL_Window *window, GfxPresentParams *params)
{
    window_ = window;
    params_ = *params;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "gfx: no OpenGL context: %s\n", SDL_GetError());
        return 0;
    }
    context_ = context;
    if (epoxy_gl_version() < 21 || (epoxy_gl_version() < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object"))) {
        GfxGLLog("OpenGL 2.1 with framebuffer objects is needed");
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    glGenFramebuffers(1, &targetFbo_);
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    static const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (!MakeBackBuffer())
        return 0;
    // Fixed settings the engine's device has and OpenGL does not by default.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glFrontFace(GL_CCW);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_provoking_vertex"))
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnableClientState(GL_VERTEX_ARRAY);
    ResetStateShadow(params_.backBufferWidth, params_.backBufferHeight);
    // Instances take per-instance attributes and an instanced draw call.
    instancing_ = epoxy_gl_version() >= 33 || (epoxy_has_gl_extension("GL_ARB_instanced_arrays") &&
                                               epoxy_has_gl_extension("GL_ARB_draw_instanced"));
    fencesHeld_ = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_sync");
    return 1;
}

GfxGLDevice::~GfxGLDevice()
{
    ReleaseBindings();
    FreeBackBuffer();
    if (context_) {
        ReleaseHeldFences(true);
        for (auto &entry : programs_)
            glDeleteProgram(entry.second.name);
        glDeleteFramebuffers(1, &targetFbo_);
        glDeleteTextures(1, &whiteTexture_);
        // Resources that outlive the device keep their memory but lose their OpenGL objects.
        for (GfxBuffer *b : buffers_)
            b->glName = 0;
        for (GfxTexture *t : textureSet_)
            t->glName = 0;
        for (GfxSurface *s : surfaceSet_)
            s->glName = 0;
        SDL_GL_DeleteContext((SDL_GLContext)context_);
    }
}

GLuint GfxGLDevice::MakeRenderbuffer(uint32_t format, uint32_t width, uint32_t height)
{
    GLenum internal = GL_RGBA8;
    if (format == GFX_FMT_D24S8 || format == GFX_FMT_D24X4S4 || format == GFX_FMT_D15S1)
        internal = GL_DEPTH24_STENCIL8;
    else if (format == GFX_FMT_D16 || format == GFX_FMT_D16_LOCKABLE)
        internal = GL_DEPTH_COMPONENT16;
    else if (GfxFormatIsDepth(format))
        internal = GL_DEPTH_COMPONENT24;
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, (GLsizei)width, (GLsizei)height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

static int GfxHasStencil(uint32_t format)
{
    return format == GFX_FMT_D24S8 || format == GFX_FMT_D24X4S4 || format == GFX_FMT_D15S1;
}

int GfxGLDevice::MakeBackBuffer()
{
    uint32_t w = params_.backBufferWidth, h = params_.backBufferHeight;
    if (w == 0 || h == 0)
        SDL_GL_GetDrawableSize(window_, (int *)&w, (int *)&h);
    params_.backBufferWidth = w;
    params_.backBufferHeight = h;
    backColour_ = new GfxSurface(this, GfxSurface::BACK_COLOUR, w, h, GFX_FMT_X8R8G8B8);
    backColour_->glName = MakeRenderbuffer(GFX_FMT_A8R8G8B8, w, h);
    Track(backColour_);
    if (params_.enableAutoDepthStencil) {
        backDepth_ = new GfxSurface(this, GfxSurface::BACK_DEPTH, w, h, params_.autoDepthStencilFormat);
        backDepth_->glName = MakeRenderbuffer(params_.autoDepthStencilFormat, w, h);
        Track(backDepth_);
    }
    glGenFramebuffers(1, &backFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_->glName);
    if (backDepth_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_->glName);
        if (GfxHasStencil(backDepth_->format))
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_->glName);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        GfxGLLog("the back buffer cannot be made");
        return 0;
    }
    SetTarget(backColour_, backDepth_);
    return 1;
}

void GfxGLDevice::FreeBackBuffer()
{
    if (target_)
        target_->Release();
    if (depth_)
        depth_->Release();
    target_ = depth_ = nullptr;
    if (backFbo_)
        glDeleteFramebuffers(1, &backFbo_);
    backFbo_ = 0;
    if (backColour_)
        backColour_->Release();
    if (backDepth_)
        backDepth_->Release();
    backColour_ = backDepth_ = nullptr;
}

void GfxGLDevice::SetTarget(GfxSurface *colour, GfxSurface *depth)
{
    if (colour)
        colour->AddRef();
    if (depth)
        depth->AddRef();
    if (target_)
        target_->Release();
    if (depth_)
        depth_->Release();
    target_ = colour;
    depth_ = depth;
    targetWidth_ = colour->width;
    targetHeight_ = colour->height;
    BindTarget();
}

static void GfxAttach(GLenum attachment, GfxSurface *surface)
{
    if (!surface) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    } else if (surface->kind == GfxSurface::TEXTURE_LEVEL) {
        const GLenum target = surface->texture->faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->face
                                                           : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, surface->texture->glName, (GLint)surface->level);
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->glName);
    }
}

void GfxGLDevice::BindTarget()
{
    if (target_ == backColour_ && depth_ == backDepth_) {
        glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
    GfxAttach(GL_COLOR_ATTACHMENT0, target_);
    GfxAttach(GL_DEPTH_ATTACHMENT, depth_);
    GfxAttach(GL_STENCIL_ATTACHMENT, depth_ && GfxHasStencil(depth_->format) ? depth_ : nullptr);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        GfxGLLog("render target incomplete");
}

GfxResult GfxGLDevice::Reset(GfxPresentParams *params)
{
    GfxResult r = ResetCheck();
    if (r != GFX_OK)
        return r;
    if (params)
        params_ = *params;
    FreeBackBuffer();
    if (!MakeBackBuffer())
        return GFX_ERR_NOTAVAILABLE;
    ResetStateShadow(params_.backBufferWidth, params_.backBufferHeight);
    keyDirty_ = 1;
    arraysValid_ = 0;
    colourMaterialMode_ = -1;
    glLighting_ = -1;
    modelviewKnown_ = 0;
    textureMatrixKnown_ = 0;
    return GFX_OK;
}

GfxResult GfxGLDevice::Present()
{
    if (lossState_)
        return GFX_ERR_DEVICELOST;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The picture keeps its shape: where the window's differs, black bars fill the rest.
    PlatRect picture;
    PlatPictureRect(w, h, (int)params_.backBufferWidth, (int)params_.backBufferHeight, &picture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    scissorOn_ = 0;
    if (picture.right - picture.left != w || picture.bottom - picture.top != h) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT);
        renderDirty_.set(GFX_RS_COLORWRITEENABLE);
    }
    // GL counts rows from the bottom: the picture's top row goes to the window's top.
    glBlitFramebuffer(0, 0, (GLint)params_.backBufferWidth, (GLint)params_.backBufferHeight, picture.left,
                      h - picture.top, picture.right, h - picture.bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    BindTarget();
    presents_++;
    ReleaseHeldFences(false);
    return GFX_OK;
}

/*
 * Draws handed over between presents, and why their fences are held.
 *
 * The software rasteriser (Mesa's llvmpipe) fills a part of the frame on its own threads once the part is handed
 * over, and signals the part's fence when its last thread is done: under the fence's lock it counts the thread in,
 * wakes any waiter, and unlocks. The drawing thread, needing room for its next part, takes a part whose count is
 * complete as finished and lets go of it, fence and all, reading the count without the lock. So when the last
 * rasteriser thread is held up between counting itself in and unlocking (a busy machine takes it off its core
 * there), the fence's memory is freed under it, and its wake-up and unlock write into the heap: the C library
 * later stops the program in an allocation ("smallbin double linked list corrupted"), or a pointer read there
 * faults. Parts handed over in the middle of a frame are met by the very next draw, which is when the drawing
 * thread looks for room; at a present the window system waits for the fill under the lock.
 *
 * Each hand-over therefore sets a fence of its own, which holds the part's fence until the device lets it go,
 * kFenceHoldPresents presents later: by then every rasteriser thread has long left it. A change of render target
 * hands the part drawn so far over too, and is fenced the same way.
 */
GfxResult GfxGLDevice::SubmitDraws()
{
    if (lossState_)
        return GFX_ERR_DEVICELOST;
    HoldFence();
    glFlush();
    return GFX_OK;
}

void GfxGLDevice::HoldFence()
{
    if (!fencesHeld_)
        return;
    if (heldCount_ == kHeldFences) {
        glDeleteSync(heldFences_[heldFirst_].sync); // held for many frames already: long left
        heldFirst_ = (heldFirst_ + 1) % kHeldFences;
        heldCount_--;
    }
    heldFences_[(heldFirst_ + heldCount_) % kHeldFences] = {glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), presents_};
    heldCount_++;
}

void GfxGLDevice::ReleaseHeldFences(bool all)
{
    while (heldCount_ > 0 && (all || presents_ - heldFences_[heldFirst_].present >= kFenceHoldPresents)) {
        glDeleteSync(heldFences_[heldFirst_].sync);
        heldFirst_ = (heldFirst_ + 1) % kHeldFences;
        heldCount_--;
    }
}

GfxResult GfxGLDevice::GetDeviceCaps(GfxCaps *caps)
{
    if (!caps)
        return GFX_ERR_INVALIDCALL;
    GfxStandardCaps(caps);
    return GFX_OK;
}

GfxResult GfxGLDevice::SetRenderTarget(GfxSurface *colour, GfxSurface *depth)
{
    if (colour && colour->kind != GfxSurface::TEXTURE_LEVEL && colour->kind != GfxSurface::BACK_COLOUR)
        return GFX_ERR_INVALIDCALL;
    if (colour && colour->kind == GfxSurface::TEXTURE_LEVEL && !(colour->texture->usage & GFX_USAGE_RENDERTARGET))
        return GFX_ERR_INVALIDCALL;
    if (depth && !GfxFormatIsDepth(depth->format))
        return GFX_ERR_INVALIDCALL;
    if ((colour && colour != target_) || depth != depth_)
        HoldFence();
    SetTarget(colour ? colour : target_, depth);
    viewport_ = GfxViewport{0, 0, targetWidth_, targetHeight_, 0.0f, 1.0f};
    dirty_ |= GFX_DIRTY_VIEWPORT;
    return GFX_OK;
}

GfxResult GfxGLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                     uint32_t pool, GfxTexture **texture)
{
    if (!texture || width == 0 || height == 0 || width > 4096 || height > 4096)
        return GFX_ERR_INVALIDCALL;
    int depth = (usage & GFX_USAGE_DEPTHSTENCIL) != 0;
    if (depth ? !GfxFormatIsDepth(format) : (!GfxFormatBytes(format) || GfxFormatIsDepth(format)))
        return GFX_ERR_INVALIDCALL;
    if ((usage & GFX_USAGE_RENDERTARGET) && pool != GFX_POOL_DEFAULT)
        return GFX_ERR_INVALIDCALL;
    GfxTexture *t = new GfxTexture(this, width, height, levels, usage, format, pool);
    Track(t);
    glGenTextures(1, &t->glName);
    ActiveUnit(0);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    boundTexture_[0] = t->glName;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)t->levels - 1);
    if (depth) {
        GLenum internal = GfxHasStencil(format) ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
        GLenum layout = GfxHasStencil(format) ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT;
        GLenum type = GfxHasStencil(format) ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_INT;
        for (uint32_t i = 0; i < t->levels; i++)
            glTexImage2D(GL_TEXTURE_2D, (GLint)i, (GLint)internal, (GLsizei)t->LevelWidth(i),
                         (GLsizei)t->LevelHeight(i), 0, layout, type, nullptr);
    } else if (usage & GFX_USAGE_RENDERTARGET) {
        for (uint32_t i = 0; i < t->levels; i++)
            glTexImage2D(GL_TEXTURE_2D, (GLint)i, GL_RGBA8, (GLsizei)t->LevelWidth(i), (GLsizei)t->LevelHeight(i), 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    } else {
        for (uint32_t i = 0; i < t->levels; i++)
            UploadLevel(t, i);
    }
    *texture = t;
    return GFX_OK;
}

// A cube's faces are six 2-D images of one texture object; face f is the target +x, -x, +y, -y,
// +z, -z in that order, which is the order both the engine and OpenGL number them in.
GfxResult GfxGLDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                         GfxTexture **texture)
{
    if (!texture || edge == 0 || edge > 4096 || !GfxFormatBytes(format) || GfxFormatIsDepth(format) ||
        (usage & GFX_USAGE_DEPTHSTENCIL))
        return GFX_ERR_INVALIDCALL;
    if ((usage & GFX_USAGE_RENDERTARGET) && pool != GFX_POOL_DEFAULT)
        return GFX_ERR_INVALIDCALL;
    GfxTexture *t = new GfxTexture(this, edge, edge, levels, usage, format, pool, 6);
    Track(t);
    glGenTextures(1, &t->glName);
    ActiveUnit(0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t->glName);
    boundTexture_[0] = t->glName;
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, (GLint)t->levels - 1);
    for (uint32_t slot = 0; slot < 6 * t->levels; slot++) {
        if (usage & GFX_USAGE_RENDERTARGET) {
            const uint32_t level = t->SlotLevel(slot);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + t->SlotFace(slot), (GLint)level, GL_RGBA8,
                         (GLsizei)t->LevelWidth(level), (GLsizei)t->LevelHeight(level), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         nullptr);
        } else {
            UploadLevel(t, slot);
        }
    }
    *texture = t;
    return GFX_OK;
}

// Formats without alpha live in RGB textures so that their alpha reads 1.
static int GfxOpaque(uint32_t format)
{
    switch (format) {
        case GFX_FMT_X8R8G8B8:
        case GFX_FMT_R8G8B8:
        case GFX_FMT_R5G6B5:
        case GFX_FMT_X1R5G5B5:
        case GFX_FMT_X4R4G4B4:
        case GFX_FMT_R3G3B2:
        case GFX_FMT_L8:
            return 1;
        default:
            return 0;
    }
}

void GfxGLDevice::UploadLevel(GfxTexture *t, uint32_t slot)
{
    const uint32_t level = t->SlotLevel(slot);
    uint32_t w = t->LevelWidth(level), h = t->LevelHeight(level);
    const uint8_t *src = t->levelBytes[slot].data();
    std::vector<uint32_t> converted;
    if (t->format != GFX_FMT_A8R8G8B8 && t->format != GFX_FMT_X8R8G8B8) {
        converted.resize((size_t)w * h);
        for (uint32_t y = 0; y < h; y++)
            GfxConvertRowToArgb(t->format, src + (size_t)y * t->LevelPitch(level), &converted[(size_t)y * w], w);
        src = reinterpret_cast<const uint8_t *>(converted.data());
    }
    ActiveUnit(0);
    const int cube = t->faces == 6;
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, t->glName);
    boundTexture_[0] = t->glName;
    glTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + t->SlotFace(slot) : GL_TEXTURE_2D, (GLint)level,
                 GfxOpaque(t->format) ? GL_RGB8 : GL_RGBA8, (GLsizei)w, (GLsizei)h, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, src);
    counters.uploads++;
}

void GfxGLDevice::TextureLevelUnlocked(GfxTexture *texture, uint32_t slot)
{
    if (texture->glName && slot < texture->levelBytes.size())
        UploadLevel(texture, slot);
}

void GfxGLDevice::TextureFreed(GfxTexture *texture)
{
    GfxDeviceCommon::TextureFreed(texture);
    for (GfxSurface *s : texture->surfaces) {
        if (s && (s == target_ || s == depth_))
            GfxGLLog("a texture was freed while it was a render target");
    }
    for (uint32_t i = 0; i < GFX_MAX_STAGES; i++)
        if (boundTexture_[i] == texture->glName)
            boundTexture_[i] = 0;
    if (texture->glName)
        glDeleteTextures(1, &texture->glName);
}

GfxResult GfxGLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                                 GfxSurface **surface)
{
    if (!surface || !GfxFormatIsDepth(format) || width == 0 || height == 0)
        return GFX_ERR_INVALIDCALL;
    GfxSurface *s = new GfxSurface(this, GfxSurface::DEPTH_STENCIL, width, height, format);
    s->glName = MakeRenderbuffer(format, width, height);
    Track(s);
    *surface = s;
    return GFX_OK;
}

void GfxGLDevice::SurfaceFreed(GfxSurface *surface)
{
    GfxDeviceCommon::SurfaceFreed(surface);
    if (surface->glName)
        glDeleteRenderbuffers(1, &surface->glName);
}

static GfxResult GfxGLMakeBuffer(GfxBuffer *b, GLenum target)
{
    glGenBuffers(1, &b->glName);
    glBindBuffer(target, b->glName);
    GLenum use = (b->usage & GFX_USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    glBufferData(target, b->length, b->bytes.data(), use);
    return GFX_OK;
}

GfxResult GfxGLDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                          GfxVertexBuffer **buffer)
{
    if (!buffer || length == 0)
        return GFX_ERR_INVALIDCALL;
    GfxVertexBuffer *b = new GfxVertexBuffer(this, length, usage, fvf, pool);
    Track(b);
    GfxGLMakeBuffer(b, GL_ARRAY_BUFFER);
    arrayBuffer_ = b->glName;
    arraysValid_ = 0;
    *buffer = b;
    return GFX_OK;
}

GfxResult GfxGLDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                         GfxIndexBuffer **buffer)
{
    if (!buffer || length == 0 || (format != GFX_FMT_INDEX16 && format != GFX_FMT_INDEX32))
        return GFX_ERR_INVALIDCALL;
    GfxIndexBuffer *b = new GfxIndexBuffer(this, length, usage, format, pool);
    Track(b);
    GfxGLMakeBuffer(b, GL_ELEMENT_ARRAY_BUFFER);
    *buffer = b;
    return GFX_OK;
}

void GfxGLDevice::BufferUnlocked(GfxBuffer *b, uint32_t offset, uint32_t size, uint32_t flags)
{
    if (!b->glName)
        return;
    GLenum target = dynamic_cast<GfxIndexBuffer *>(b) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    glBindBuffer(target, b->glName);
    if (target == GL_ARRAY_BUFFER) {
        arrayBuffer_ = b->glName;
        arraysValid_ = 0;
    }
    counters.uploads++;
    if (flags & GFX_LOCK_DISCARD) {
        // A discarded buffer gets fresh storage so that a draw still reading the old bytes is not held up. A
        // lock of the whole buffer makes it from the shadow bytes in one pass; a lock of part of it sends only
        // that part, since what lies beyond it is no longer defined.
        const GLenum use = (b->usage & GFX_USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
        if (offset == 0 && size == b->length) {
            glBufferData(target, b->length, b->bytes.data(), use);
        } else {
            glBufferData(target, b->length, nullptr, use);
            glBufferSubData(target, offset, size, b->bytes.data() + offset);
        }
    } else {
        glBufferSubData(target, offset, size, b->bytes.data() + offset);
    }
}

void GfxGLDevice::BufferFreed(GfxBuffer *buffer)
{
    GfxDeviceCommon::BufferFreed(buffer);
    if (buffer->glName) {
        if (arrayBuffer_ == buffer->glName)
            arraysValid_ = 0;
        glDeleteBuffers(1, &buffer->glName);
    }
}

GfxResult GfxGLDevice::Clear(uint32_t count, const GfxRect *rects, uint32_t flags, uint32_t colour, float z,
                             uint32_t stencil)
{
    GLbitfield mask = 0;
    if (flags & GFX_CLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & GFX_CLEAR_ZBUFFER) && depth_)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & GFX_CLEAR_STENCIL) && depth_ && GfxHasStencil(depth_->format))
        mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask)
        return flags ? GFX_ERR_INVALIDCALL : GFX_OK;
    glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f,
                 (colour >> 24) / 255.0f);
    glClearDepth(z);
    glClearStencil((GLint)stencil);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glEnable(GL_SCISSOR_TEST);
    scissorOn_ = 0; // the next draw sets its own scissor
    int32_t vx1 = (int32_t)viewport_.x, vy1 = (int32_t)viewport_.y;
    int32_t vx2 = vx1 + (int32_t)viewport_.width, vy2 = vy1 + (int32_t)viewport_.height;
    GfxRect whole = {vx1, vy1, vx2, vy2};
    if (count == 0 || !rects) {
        rects = &whole;
        count = 1;
    }
    for (uint32_t i = 0; i < count; i++) {
        int32_t x1 = rects[i].x1 > vx1 ? rects[i].x1 : vx1, y1 = rects[i].y1 > vy1 ? rects[i].y1 : vy1;
        int32_t x2 = rects[i].x2 < vx2 ? rects[i].x2 : vx2, y2 = rects[i].y2 < vy2 ? rects[i].y2 : vy2;
        if (x2 <= x1 || y2 <= y1)
            continue;
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    MarkRenderState(GFX_RS_COLORWRITEENABLE);
    MarkRenderState(GFX_RS_ZWRITEENABLE);
    MarkRenderState(GFX_RS_STENCILWRITEMASK);
    return GFX_OK;
}

GfxResult GfxGLDevice::ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t *argb)
{
    if (!argb || x + width > targetWidth_ || y + height > targetHeight_)
        return GFX_ERR_INVALIDCALL;
    glReadPixels((GLint)x, (GLint)y, (GLsizei)width, (GLsizei)height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    return GFX_OK;
}

void GfxGLDevice::ActiveUnit(uint32_t unit)
{
    if (activeUnit_ != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        activeUnit_ = unit;
    }
}

// The OpenGL system: what any window with an OpenGL drawable offers. Full-screen modes are the
// display's own sizes in both colour depths; a full-screen window covers the desktop and the back
// buffer is scaled into it, so the engine takes the desktop's mode for a size not listed.
class GfxGLSystem : public GfxSystem {
public:
    GfxResult GetAdapterDisplayMode(GfxDisplayMode *mode) override
    {
        if (!mode)
            return GFX_ERR_INVALIDCALL;
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(0, &dm) != 0)
            dm = SDL_DisplayMode{0, 1024, 768, 60, nullptr};
        *mode = GfxDisplayMode{(uint32_t)dm.w, (uint32_t)dm.h, (uint32_t)dm.refresh_rate, GFX_FMT_X8R8G8B8};
        return GFX_OK;
    }
    uint32_t GetAdapterModeCount() override { return DisplaySizeCount() * 2; }
    GfxResult EnumAdapterModes(uint32_t index, GfxDisplayMode *mode) override
    {
        const uint32_t sizes = DisplaySizeCount();
        if (!mode || index >= sizes * 2)
            return GFX_ERR_INVALIDCALL;
        SDL_DisplayMode dm;
        if (SDL_GetNumDisplayModes(0) <= 0 || SDL_GetDisplayMode(0, (int)(index % sizes), &dm) != 0)
            GetAdapterDisplayMode(mode);
        else
            *mode = GfxDisplayMode{(uint32_t)dm.w, (uint32_t)dm.h, (uint32_t)dm.refresh_rate, 0};
        mode->format = index < sizes ? (uint32_t)GFX_FMT_X8R8G8B8 : (uint32_t)GFX_FMT_R5G6B5;
        return GFX_OK;
    }
    GfxResult CheckDeviceType(uint32_t displayFormat, uint32_t backBufferFormat, int windowed) override
    {
        switch (backBufferFormat) {
            case GFX_FMT_X8R8G8B8:
            case GFX_FMT_A8R8G8B8:
            case GFX_FMT_R5G6B5:
            case GFX_FMT_X1R5G5B5:
            case GFX_FMT_A1R5G5B5:
                return GFX_OK;
            default:
                return GFX_ERR_NOTAVAILABLE;
        }
    }
    GfxResult CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType, uint32_t format) override
    {
        if (usage & GFX_USAGE_DEPTHSTENCIL)
            return CheckDepth(format);
        if (format == GFX_FMT_P8 || !GfxFormatBytes(format) || GfxFormatIsDepth(format))
            return GFX_ERR_NOTAVAILABLE;
        return GFX_OK;
    }
    GfxResult CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t targetFormat, uint32_t depthFormat) override
    {
        return CheckDepth(depthFormat);
    }
    GfxResult CheckDeviceMultiSampleType(uint32_t format, int windowed, uint32_t type) override
    {
        return type == 0 ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }
    GfxResult GetDeviceCaps(GfxCaps *caps) override
    {
        if (!caps)
            return GFX_ERR_INVALIDCALL;
        GfxStandardCaps(caps);
        return GFX_OK;
    }
    // One adapter, the OpenGL driver, offering only the hardware kind of device.
    uint32_t GetAdapterCount() override { return 1; }
    GfxResult GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier *identifier) override
    {
        if (!identifier || adapter != 0)
            return GFX_ERR_INVALIDCALL;
        *identifier = GfxAdapterIdentifier{};
        std::snprintf(identifier->driver, sizeof(identifier->driver), "%s", "OpenGL");
        std::snprintf(identifier->description, sizeof(identifier->description), "%s", "OpenGL display");
        return GFX_OK;
    }
    GfxResult GetAdapterDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps *caps) override
    {
        if (adapter != 0 || deviceType != GFX_DEVTYPE_HAL)
            return GFX_ERR_NOTAVAILABLE;
        return GetDeviceCaps(caps);
    }
    GfxResult CreateDevice(SDL_Window *window, uint32_t behaviour, GfxPresentParams *params,
                           GfxDevice **device) override
    {
        return GfxGLDevice::Create(window, params, device);
    }

private:
    static GfxResult CheckDepth(uint32_t format)
    {
        switch (format) {
            case GFX_FMT_D24S8:
            case GFX_FMT_D24X8:
            case GFX_FMT_D32:
            case GFX_FMT_D16:
                return GFX_OK;
            default:
                return GFX_ERR_NOTAVAILABLE;
        }
    }
    /** The sizes the display lists; without a list, its desktop size alone. */
    static uint32_t DisplaySizeCount()
    {
        int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumDisplayModes(0) : 0;
        return count > 0 ? (uint32_t)count : 1;
    }
};

GfxSystem *GfxCreateSystem()
{
    return new GfxGLSystem();
}
