/** @file gfx_record.cpp The recording device and system: the device's interface without OpenGL, for tests of call
 *  sequences and of the choices made from reported capabilities. It keeps the full state shadow, makes resources that
 *  live in memory and notes the calls that tests look at. */

#include <cstring>

#include "platform/gfx/gfx_common.h"

// Stands in for a real device by answering each call from memory. Device calls that are noted go
// into one ordered list, in most methods before the arguments are checked, so refused calls show
// up there too. State setters then pass on to GfxDeviceCommon, creators build and track an object,
// and draws only add to counters and check that their inputs are bound. The system half answers
// capability questions from plain lists and values that can be changed beforehand, and
// CreateDevice hands its caps to the new device.
GfxRecordingDevice::GfxRecordingDevice(uint32_t width, uint32_t height) : width_(width), height_(height)
{
    // Only a starting value: a device made through GfxRecordingSystem::CreateDevice has it
    // replaced by the system's caps.
    GfxStandardCaps(&caps);
    backColour_ = new GfxSurface(this, GfxSurface::BACK_COLOUR, width, height, GFX_FMT_X8R8G8B8);
    backDepth_ = new GfxSurface(this, GfxSurface::BACK_DEPTH, width, height, GFX_FMT_D24S8);
    Track(backColour_);
    Track(backDepth_);
    target_ = backColour_;
    depth_ = backDepth_;
    // The back surfaces are held twice, once as backColour_ and backDepth_ and once as the current
    // target and depth. SetRenderTarget can therefore release the current pair without losing the
    // back surfaces, and the destructor releases both holds.
    target_->AddRef();
    depth_->AddRef();
    ResetStateShadow(width, height);
}

GfxRecordingDevice::~GfxRecordingDevice()
{
    ReleaseBindings();
    target_->Release();
    // depth_ can be null because SetRenderTarget accepts a null depth, while target_ is always
    // set, since a null colour keeps the old one.
    if (depth_)
        depth_->Release();
    backColour_->Release();
    backDepth_->Release();
}

void GfxRecordingDevice::Record(const char *name, uint32_t a, uint32_t b, uint32_t c)
{
    // The name is kept as a pointer, not copied, so callers must pass a string that outlives the
    // list; the calls here pass literals.
    calls.push_back(GfxRecordedCall{name, a, b, c});
}

// Compares the text, since equal literals need not share an address. The match is exact: after
// DrawPrimitive, DrawPrimitiveUP and DrawPrimitive, counting "DrawPrimitive" gives 2.
int GfxRecordingDevice::Count(const char *name) const
{
    int n = 0;
    for (const GfxRecordedCall &call : calls)
        n += std::strcmp(call.name, name) == 0;
    return n;
}

GfxResult GfxRecordingDevice::Reset(GfxPresentParams *params)
{
    Record("Reset");
    // A refusal returns here, before the size and the state shadow are reset, but the attempt is
    // already noted.
    GfxResult r = ResetCheck();
    if (r != GFX_OK)
        return r;
    // Null params keep the current size; the state shadow is reset all the same.
    if (params) {
        width_ = params->backBufferWidth;
        height_ = params->backBufferHeight;
    }
    ResetStateShadow(width_, height_);
    return GFX_OK;
}

GfxResult GfxRecordingDevice::Present()
{
    Record("Present");
    // Any nonzero lossState_ makes the call report a lost device.
    return lossState_ ? GFX_ERR_DEVICELOST : GFX_OK;
}

GfxResult GfxRecordingDevice::GetDeviceCaps(GfxCaps *out)
{
    // Queries like this one are not noted, so they don't disturb the call sequence a test
    // compares.
    if (!out)
        return GFX_ERR_INVALIDCALL;
    *out = caps;
    return GFX_OK;
}

GfxResult GfxRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                            uint32_t format, uint32_t pool, GfxTexture **texture)
{
    Record("CreateTexture", width, height, format);
    // GFX_FMT_UNKNOWN is let through by name even if it has no byte size; cube textures below make
    // no such exception. On refusal the caller's pointer is left as it was.
    if (!texture || width == 0 || height == 0 || (!GfxFormatBytes(format) && format != GFX_FMT_UNKNOWN))
        return GFX_ERR_INVALIDCALL;
    GfxTexture *t = new GfxTexture(this, width, height, levels, usage, format, pool);
    Track(t);
    *texture = t;
    return GFX_OK;
}

GfxResult GfxRecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                                uint32_t pool, GfxTexture **texture)
{
    Record("CreateCubeTexture", edge, levels, format);
    // Cube support is read from the device's current caps, so clearing that bit in caps makes
    // every cube creation fail.
    if (!texture || edge == 0 || !GfxFormatBytes(format) || !(caps.textureCaps & GFX_PTEXTURECAPS_CUBEMAP))
        return GFX_ERR_INVALIDCALL;
    // A cube face is square, so edge serves as both width and height, and 6 is the number of
    // faces.
    GfxTexture *t = new GfxTexture(this, edge, edge, levels, usage, format, pool, 6);
    Track(t);
    *texture = t;
    return GFX_OK;
}

GfxResult GfxRecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                                 GfxVertexBuffer **buffer)
{
    Record("CreateVertexBuffer", length, usage, fvf);
    if (!buffer || length == 0)
        return GFX_ERR_INVALIDCALL;
    GfxVertexBuffer *b = new GfxVertexBuffer(this, length, usage, fvf, pool);
    Track(b);
    *buffer = b;
    return GFX_OK;
}

GfxResult GfxRecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                                GfxIndexBuffer **buffer)
{
    Record("CreateIndexBuffer", length, usage, format);
    if (!buffer || length == 0 || (format != GFX_FMT_INDEX16 && format != GFX_FMT_INDEX32))
        return GFX_ERR_INVALIDCALL;
    GfxIndexBuffer *b = new GfxIndexBuffer(this, length, usage, format, pool);
    Track(b);
    *buffer = b;
    return GFX_OK;
}

GfxResult GfxRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                        uint32_t multiSample, GfxSurface **surface)
{
    Record("CreateDepthStencilSurface", width, height, format);
    if (!surface || !GfxFormatIsDepth(format))
        return GFX_ERR_INVALIDCALL;
    GfxSurface *s = new GfxSurface(this, GfxSurface::DEPTH_STENCIL, width, height, format);
    Track(s);
    *surface = s;
    return GFX_OK;
}

// The two arguments treat null differently: a null colour keeps the current target, a null depth
// leaves the device with no depth surface.
GfxResult GfxRecordingDevice::SetRenderTarget(GfxSurface *colour, GfxSurface *depth)
{
    Record("SetRenderTarget");
    if (colour) {
        // The new reference is taken before the old one is dropped, so setting the surface that is
        // already bound can't free it in between. The depth surface below follows the same order.
        colour->AddRef();
        target_->Release();
        target_ = colour;
    }
    if (depth)
        depth->AddRef();
    if (depth_)
        depth_->Release();
    depth_ = depth;
    // Changing targets resets the viewport to the whole target: a 256 by 256 surface gives 0, 0,
    // 256, 256 with depth 0 to 1. A caller wanting another viewport must set it after this call.
    viewport_ = GfxViewport{0, 0, target_->width, target_->height, 0.0f, 1.0f};
    return GFX_OK;
}

GfxResult GfxRecordingDevice::Clear(uint32_t count, const GfxRect *rects, uint32_t flags, uint32_t colour, float z,
                                    uint32_t stencil)
{
    Record("Clear", flags, colour, stencil);
    return GFX_OK;
}

GfxResult GfxRecordingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    Record("SetRenderState", state, value);
    return GfxDeviceCommon::SetRenderState(state, value);
}

GfxResult GfxRecordingDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    Record("SetTextureStageState", stage, type, value);
    return GfxDeviceCommon::SetTextureStageState(stage, type, value);
}

GfxResult GfxRecordingDevice::SetVertexShader(uint32_t handle)
{
    Record("SetVertexShader", handle);
    return GfxDeviceCommon::SetVertexShader(handle);
}

GfxResult GfxRecordingDevice::SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count)
{
    Record("SetVertexShaderConstant", reg, count);
    return GfxDeviceCommon::SetVertexShaderConstant(reg, data, count);
}

GfxResult GfxRecordingDevice::CreateVertexShader(const uint32_t *declaration, const uint32_t *function,
                                                 uint32_t functionTokens, uint32_t *handle, uint32_t usage)
{
    // Runs before the note, unlike the other forwarded calls, because the handle exists only once
    // creation succeeded. A failure is noted with handle 0, and *handle is not read.
    GfxResult r = GfxDeviceCommon::CreateVertexShader(declaration, function, functionTokens, handle, usage);
    Record("CreateVertexShader", r == GFX_OK ? *handle : 0, usage);
    return r;
}

GfxResult GfxRecordingDevice::DeleteVertexShader(uint32_t handle)
{
    Record("DeleteVertexShader", handle);
    return GfxDeviceCommon::DeleteVertexShader(handle);
}

GfxResult GfxRecordingDevice::SetPixelShader(uint32_t handle)
{
    Record("SetPixelShader", handle);
    return GfxDeviceCommon::SetPixelShader(handle);
}

GfxResult GfxRecordingDevice::SetViewport(const GfxViewport *viewport)
{
    // A null viewport is passed on without a note, as there are no values to read. The height is
    // not among the noted values.
    if (viewport)
        Record("SetViewport", viewport->x, viewport->y, viewport->width);
    return GfxDeviceCommon::SetViewport(viewport);
}

GfxResult GfxRecordingDevice::SetStreamSourceFreq(uint32_t stream, uint32_t setting)
{
    Record("SetStreamSourceFreq", stream, setting);
    return GfxDeviceCommon::SetStreamSourceFreq(stream, setting);
}

GfxResult GfxRecordingDevice::BeginScene()
{
    Record("BeginScene");
    return GfxDeviceCommon::BeginScene();
}

GfxResult GfxRecordingDevice::EndScene()
{
    Record("EndScene");
    return GfxDeviceCommon::EndScene();
}

GfxResult GfxRecordingDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    // Counted before the stream check, so a draw refused for want of a stream still raises both
    // counters.
    counters.draws++;
    counters.primitives += primitiveCount;
    Record("DrawPrimitive", type, startVertex, primitiveCount);
    return stream_ ? GFX_OK : GFX_ERR_INVALIDCALL;
}

GfxResult GfxRecordingDevice::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                   uint32_t startIndex, uint32_t primitiveCount)
{
    // A negative result marks an instancing setup that can't be drawn: the draw is still counted
    // and noted, then refused below.
    const int64_t instances = InstancesAsked();
    CountIndexedDraw(primitiveCount, instances);
    Record("DrawIndexedPrimitive", type, startIndex, primitiveCount);
    return stream_ && indices_ && instances >= 0 ? GFX_OK : GFX_ERR_INVALIDCALL;
}

GfxResult GfxRecordingDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices,
                                              uint32_t stride)
{
    counters.draws++;
    counters.primitives += primitiveCount;
    // A draw from user memory raises userDraws as well as draws, so userDraws is a subset and not
    // a separate total. No bound stream is needed.
    counters.userDraws++;
    Record("DrawPrimitiveUP", type, primitiveCount, stride);
    return vertices ? GFX_OK : GFX_ERR_INVALIDCALL;
}

GfxResult GfxRecordingDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                                     uint32_t primitiveCount, const void *indices, uint32_t indexFormat,
                                                     const void *vertices, uint32_t stride)
{
    counters.draws++;
    counters.primitives += primitiveCount;
    counters.userDraws++;
    Record("DrawIndexedPrimitiveUP", type, primitiveCount, stride);
    return vertices && indices ? GFX_OK : GFX_ERR_INVALIDCALL;
}

GfxResult GfxRecordingDevice::ReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t *argb)
{
    if (!argb)
        return GFX_ERR_INVALIDCALL;
    // Gives zeros whatever was drawn. The caller's array must hold width * height values; 640 by
    // 480 clears 1,228,800 bytes. The cast comes first so that the product is formed in size_t.
    std::memset(argb, 0, (size_t)width * height * 4);
    return GFX_OK;
}

GfxRecordingSystem::GfxRecordingSystem()
{
    desktop = GfxDisplayMode{1024, 768, 60, GFX_FMT_X8R8G8B8};
    modes = {{640, 480, 60, GFX_FMT_X8R8G8B8},
             {640, 480, 60, GFX_FMT_R5G6B5},
             {800, 600, 60, GFX_FMT_X8R8G8B8},
             {800, 600, 60, GFX_FMT_R5G6B5}};
    backBufferFormats = {GFX_FMT_X8R8G8B8, GFX_FMT_A8R8G8B8, GFX_FMT_R5G6B5, GFX_FMT_X1R5G5B5, GFX_FMT_A1R5G5B5};
    textureFormats = {GFX_FMT_A8R8G8B8, GFX_FMT_X8R8G8B8, GFX_FMT_R5G6B5, GFX_FMT_A1R5G5B5, GFX_FMT_A4R4G4B4};
    depthFormats = {GFX_FMT_D24S8, GFX_FMT_D16};
    GfxStandardCaps(&caps);
    // One default identifier makes adapter 0 valid and adapter 1 out of range; resizing this list
    // changes the reported adapter count.
    adapters.resize(1);
    deviceTypes = {GFX_DEVTYPE_HAL};
}

// An empty list matches nothing, so emptying one of the format lists makes every check against it
// refuse.
static int GfxListed(const std::vector<uint32_t> &list, uint32_t value)
{
    for (uint32_t v : list)
        if (v == value)
            return 1;
    return 0;
}

GfxResult GfxRecordingSystem::GetAdapterDisplayMode(GfxDisplayMode *mode)
{
    if (!mode)
        return GFX_ERR_INVALIDCALL;
    *mode = desktop;
    return GFX_OK;
}

uint32_t GfxRecordingSystem::GetAdapterModeCount()
{
    return (uint32_t)modes.size();
}

GfxResult GfxRecordingSystem::EnumAdapterModes(uint32_t index, GfxDisplayMode *mode)
{
    // Valid indices run from 0 to one below the mode count: with the four default modes, 3
    // succeeds and 4 is refused.
    if (!mode || index >= modes.size())
        return GFX_ERR_INVALIDCALL;
    *mode = modes[index];
    return GFX_OK;
}

GfxResult GfxRecordingSystem::CheckDeviceType(uint32_t displayFormat, uint32_t backBufferFormat, int windowed)
{
    // Only the back buffer format decides; the display format and windowed flag have no effect.
    return GfxListed(backBufferFormats, backBufferFormat) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
}

GfxResult GfxRecordingSystem::CheckDeviceFormat(uint32_t adapterFormat, uint32_t usage, uint32_t resourceType,
                                                uint32_t format)
{
    // The usage flag picks the list, so GFX_FMT_D24S8 asked for without GFX_USAGE_DEPTHSTENCIL is
    // looked up among the default texture formats and refused.
    const std::vector<uint32_t> &list = (usage & GFX_USAGE_DEPTHSTENCIL) ? depthFormats : textureFormats;
    return GfxListed(list, format) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
}

GfxResult GfxRecordingSystem::CheckDepthStencilMatch(uint32_t adapterFormat, uint32_t targetFormat,
                                                     uint32_t depthFormat)
{
    return GfxListed(depthFormats, depthFormat) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
}

GfxResult GfxRecordingSystem::CheckDeviceMultiSampleType(uint32_t format, int windowed, uint32_t type)
{
    return type == 0 ? GFX_OK : GFX_ERR_NOTAVAILABLE;
}

GfxResult GfxRecordingSystem::GetDeviceCaps(GfxCaps *out)
{
    if (!out)
        return GFX_ERR_INVALIDCALL;
    *out = caps;
    return GFX_OK;
}

uint32_t GfxRecordingSystem::GetAdapterCount()
{
    return (uint32_t)adapters.size();
}

GfxResult GfxRecordingSystem::GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier *identifier)
{
    if (!identifier || adapter >= adapters.size())
        return GFX_ERR_INVALIDCALL;
    *identifier = adapters[adapter];
    return GFX_OK;
}

GfxResult GfxRecordingSystem::GetAdapterDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps *out)
{
    // All adapters share the same caps; the index and device type only decide whether they are
    // given out.
    if (adapter >= adapters.size() || !GfxListed(deviceTypes, deviceType))
        return GFX_ERR_NOTAVAILABLE;
    return GetDeviceCaps(out);
}

GfxResult GfxRecordingSystem::CreateDevice(SDL_Window *window, uint32_t behaviour, GfxPresentParams *params,
                                           GfxDevice **device)
{
    // Setting failCreate forces a refusal, which leaves lastBehaviour, lastParams and lastDevice
    // from the previous success in place.
    if (!device || !params || failCreate)
        return GFX_ERR_NOTAVAILABLE;
    lastBehaviour = behaviour;
    lastParams = *params;
    GfxRecordingDevice *d = new GfxRecordingDevice(params->backBufferWidth, params->backBufferHeight);
    // Copied at creation, so later edits to the system's caps don't reach this device.
    d->caps = caps;
    // No reference is added for lastDevice, so it is usable only while the caller keeps the device
    // alive.
    lastDevice = d;
    *device = d;
    return GFX_OK;
}
