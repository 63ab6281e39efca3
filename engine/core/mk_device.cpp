/**
 * @file mk_device.cpp Device start-up and health.
 *
 * Start-up picks the display mode and the back-buffer, depth and texture formats from what the
 * graphics system reports, in a fixed order of preference, creates the device and clears and
 * presents twice so that the window starts black. Every frame the device is tested: a lost device
 * skips frames; once it can be reset, the resources that live in the device are released in a
 * fixed order, the device is reset, and the resources are rebuilt, and that frame is skipped too.
 * The modules that own those resources are reached through the hook table, so that this file
 * needs none of them to be built.
 */

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <mutex>

#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_main.h"
#include "platform/system/plat_system.h"

// Everything here works on one device pointer and one state record. MKGraphicsInit fills both,
// keeping the presentation parameters for later resets, and the per-frame calls then clear, draw
// and present through the pointer, which they test for null first. The live flag ties start-up,
// loss and shutdown together: it is 1 only while the modules' device resources exist, so a release
// runs once however often a reset is retried. MKGraphicsInit must succeed before the drawing calls
// have any effect, and MKGraphicsShutdown undoes it, device before graphics system. The small
// setters near the end only store values for the frame code.
GfxDevice *g_pD3DDevice;
MKDeviceState g_mkDevice = {640.0f, 480.0f, 1.0f, 1.3333334f, 0, 0, 0, 0, 1, 0x84};
MKDeviceHooks g_mkDeviceHooks;

// MKFail reports through this pointer, so replacing it redirects start-up errors away from the
// platform's message box.
void (*g_mkDeviceMessageBox)(const char *, const char *) = PlatMessageBox;
static GfxSystem *mk_system;
static GfxSystem *mk_injectedSystem;
static SDL_Window *mk_window;
// Recursive, so a thread that holds the lock may take it again; it must unlock as many times as it
// locked. No function in this file takes it on its own, so callers bracket their device work with
// MKLockDevice and MKUnlockDevice.
static std::recursive_mutex mk_deviceLock;
static int (*mk_lostCallback)();
static int (*mk_restoredCallback)();
static int (*mk_activationCallback)();

// Stores the pointer without taking a reference, so the owner must keep the system alive while it
// is in use. Shutdown compares against the value held at that moment to decide whether to release,
// so leave it unchanged between MKGraphicsInit and MKGraphicsShutdown.
void MKSetGraphicsSystem(GfxSystem *system)
{
    mk_injectedSystem = system;
}

// The caller owns one reference in either case and must release it; the AddRef makes an injected
// system behave like a newly created one. MKGraphicsInit does not come through here: it borrows an
// injected system without a reference.
GfxSystem *MKNewGraphicsSystem()
{
    if (mk_injectedSystem) {
        mk_injectedSystem->AddRef();
        return mk_injectedSystem;
    }
    return GfxCreateSystem();
}

// A null hook means the module is not attached, and its step is skipped.
static void MKCall(void (*hook)())
{
    if (hook)
        hook();
}

// Returns 0 so that format selection can report the error and fail in one statement.
static int MKFail(const char *text)
{
    g_mkDeviceMessageBox("Error", text);
    return 0;
}

// The order of the list is the order of preference. When nothing is accepted, out is left
// untouched, so a caller that ignores the result must set a default first.
static int MKFirstAccepted(GfxSystem *system, uint32_t display, const uint32_t *list, int count, uint32_t *out)
{
    for (int i = 0; i < count; i++) {
        if (system->CheckDeviceFormat(display, 0, GFX_RTYPE_TEXTURE, list[i]) == GFX_OK) {
            *out = list[i];
            return 1;
        }
    }
    return 0;
}

// Size and format must match exactly; the refresh rate is not compared. A mode that fails to
// enumerate is passed over.
static int MKHasMode(GfxSystem *system, int width, int height, uint32_t format)
{
    GfxDisplayMode mode;
    for (uint32_t i = 0; i < system->GetAdapterModeCount(); i++)
        if (system->EnumAdapterModes(i, &mode) == GFX_OK && mode.width == (uint32_t)width &&
            mode.height == (uint32_t)height && mode.format == format)
            return 1;
    return 0;
}

// Returns 1 with pp filled, or 0 when no usable combination exists. It also writes the stencil
// flags and the 16-bit texture formats into g_mkDevice, so it is more than a query.
int MKChooseFormats(GfxSystem *system, int width, int height, int windowed, int antialias, int refresh, int colourDepth,
                    GfxPresentParams *pp)
{
    *pp = GfxPresentParams{};
    pp->backBufferWidth = (uint32_t)width;
    pp->backBufferHeight = (uint32_t)height;
    pp->windowed = windowed;
    pp->swapEffect = GFX_SWAPEFFECT_DISCARD;
    pp->enableAutoDepthStencil = 1;
    pp->backBufferFormat = GFX_FMT_X8R8G8B8;
    GfxDisplayMode desktop;
    if (system->GetAdapterDisplayMode(&desktop) != GFX_OK)
        return 0;
    // The display format is what the later checks are made against; in full screen it may change
    // to the format of the mode chosen below.
    uint32_t display = desktop.format;
    if (windowed) {
        pp->backBufferFormat = desktop.format;
    } else {
        // Full screen covers the desktop and the back buffer is scaled into it, so a size the display
        // does not list still shows: the desktop's own mode is taken for it.
        if (!MKHasMode(system, width, height, GFX_FMT_X8R8G8B8) && !MKHasMode(system, width, height, GFX_FMT_R5G6B5) &&
            !MKHasMode(system, width, height, GFX_FMT_X1R5G5B5)) {
            MKPrintf(3, "The display has no %d x %d mode: the picture is scaled into the desktop's %u x %u\n", width,
                     height, desktop.width, desktop.height);
            // Only the local size changes; pp keeps the requested back-buffer size. For a 640 x
            // 480 request on a 1920 x 1080 desktop that does not list it, modes are searched at
            // 1920 x 1080 while the back buffer stays 640 x 480.
            width = (int)desktop.width;
            height = (int)desktop.height;
        }
        int accepted = 0;
        // A requested depth of 16 skips this branch. Any other depth tries 32-bit first and drops
        // to the 16-bit branch if no back-buffer format is accepted.
        if (colourDepth != 16 && MKHasMode(system, width, height, GFX_FMT_X8R8G8B8)) {
            const uint32_t formats[3] = {GFX_FMT_X8R8G8B8, GFX_FMT_A8R8G8B8, GFX_FMT_R8G8B8};
            for (uint32_t f : formats) {
                if (system->CheckDeviceType(GFX_FMT_X8R8G8B8, f, 0) == GFX_OK) {
                    pp->backBufferFormat = f;
                    display = GFX_FMT_X8R8G8B8;
                    accepted = 1;
                    break;
                }
            }
        }
        if (!accepted) {
            if (MKHasMode(system, width, height, GFX_FMT_R5G6B5))
                display = GFX_FMT_R5G6B5;
            else if (MKHasMode(system, width, height, GFX_FMT_X1R5G5B5))
                display = GFX_FMT_X1R5G5B5;
            else
                return MKFail("Failed to open a 16-bit or 32-bit adapter mode");
            const uint32_t formats[3] = {GFX_FMT_A1R5G5B5, GFX_FMT_R5G6B5, GFX_FMT_X1R5G5B5};
            int found = 0;
            for (uint32_t f : formats) {
                if (system->CheckDeviceType(display, f, 0) == GFX_OK) {
                    pp->backBufferFormat = f;
                    found = 1;
                    break;
                }
            }
            if (!found)
                return MKFail("Failed to open a 16-bit or 32-bit adapter mode");
            // The three lists hold the same formats in different orders, one for each kind of
            // texture. If the device takes only R5G6B5 and A4R4G4B4, opaque textures get R5G6B5,
            // and both the 4-bit and 1-bit alpha kinds get A4R4G4B4.
            const uint32_t opaque[3] = {GFX_FMT_R5G6B5, GFX_FMT_A1R5G5B5, GFX_FMT_A4R4G4B4};
            const uint32_t alpha4[3] = {GFX_FMT_A4R4G4B4, GFX_FMT_A1R5G5B5, GFX_FMT_R5G6B5};
            const uint32_t alpha1[3] = {GFX_FMT_A1R5G5B5, GFX_FMT_A4R4G4B4, GFX_FMT_R5G6B5};
            if (!MKFirstAccepted(system, display, opaque, 3, &g_mkDevice.opaque16) ||
                !MKFirstAccepted(system, display, alpha4, 3, &g_mkDevice.alpha4Format16) ||
                !MKFirstAccepted(system, display, alpha1, 3, &g_mkDevice.alpha1Format16))
                return MKFail("Cannot find compatible 16-bit texture format");
            g_mkDevice.colourDepthIs16 = 1;
        }
        // A non-zero request is used as given. Otherwise the rate is looked up for the size
        // actually searched, which may be the desktop's, with the desktop's rate passed along.
        pp->fullScreenRefreshRate = refresh ? (uint32_t)refresh
                                            : MKAdapterModeRefresh((uint32_t)width, (uint32_t)height,
                                                                   pp->backBufferFormat, desktop.refreshRate);
    }
    if (antialias) {
        // Counting down makes the first accepted type the highest one. If none is accepted, the
        // device is created without this setting and start-up still goes on.
        for (uint32_t type = 16; type >= 1; type--) {
            if (system->CheckDeviceMultiSampleType(pp->backBufferFormat, windowed, type) == GFX_OK) {
                pp->multiSampleType = type;
                break;
            }
        }
    }
    // Formats with a usable stencil come first, and a format must pass both checks. Finding none
    // is not a failure: the device is then created without an automatic depth buffer.
    const uint32_t depths[7] = {GFX_FMT_D24S8, GFX_FMT_D24X4S4,      GFX_FMT_D32,  GFX_FMT_D24X8,
                                GFX_FMT_D16,   GFX_FMT_D16_LOCKABLE, GFX_FMT_D15S1};
    pp->enableAutoDepthStencil = 0;
    for (uint32_t d : depths) {
        if (system->CheckDeviceFormat(pp->backBufferFormat, GFX_USAGE_DEPTHSTENCIL, GFX_RTYPE_SURFACE, d) == GFX_OK &&
            system->CheckDepthStencilMatch(display, pp->backBufferFormat, d) == GFX_OK) {
            pp->enableAutoDepthStencil = 1;
            pp->autoDepthStencilFormat = d;
            break;
        }
    }
    // Only the first two depth formats count as having a stencil. D15S1 gives a depth buffer but
    // leaves this 0, and the clears then leave out the stencil bit.
    g_mkDevice.stencil = pp->enableAutoDepthStencil &&
                         (pp->autoDepthStencilFormat == GFX_FMT_D24S8 || pp->autoDepthStencilFormat == GFX_FMT_D24X4S4);
    if (!g_mkDevice.stencil)
        g_mkDevice.stencilOff = 1;
    return 1;
}

// The argument only swaps the order of the font and particle buffers: MKCheckDevice passes 0 and
// MKResetDevice passes 1. Clearing live at the end keeps a later retry from releasing the same
// resources twice.
static void MKReleaseDeviceResources(int particlesFirst)
{
    if (particlesFirst) {
        MKCall(g_mkDeviceHooks.particleBuffersRelease);
        MKCall(g_mkDeviceHooks.fontReleaseBuffers);
    } else {
        MKCall(g_mkDeviceHooks.fontReleaseBuffers);
        MKCall(g_mkDeviceHooks.particleBuffersRelease);
    }
    MKSkinlDeviceLost();
    MKKeptSurfacesRelease();
    MKCall(g_mkDeviceHooks.vertexShadersRelease);
    MKCall(g_mkDeviceHooks.shadowVolumesRelease);
    g_mkDevice.live = 0;
}

// Call only after a successful reset. Input is initialised again with the window remembered from
// start-up, while sound is not touched; live is set last, once everything is rebuilt.
static void MKRestoreDeviceResources()
{
    MKKeptSurfacesFetch();
    MKCall(g_mkDeviceHooks.fontCreateBuffers);
    MKCall(g_mkDeviceHooks.particleBuffersCreate);
    MKSkinlDeviceRestored();
    if (g_mkDeviceHooks.vertexShadersCreate)
        g_mkDeviceHooks.vertexShadersCreate(g_mkDevice.shaderCapabilityFlag);
    if (g_mkDeviceHooks.inputInit)
        g_mkDeviceHooks.inputInit(mk_window);
    g_mkDevice.live = 1;
}

// Returns 0 on success and MK_E_FAIL on failure, the reverse of the 1-for-success functions around
// it. After a failure the graphics system stays in mk_system, and MKGraphicsShutdown gives it
// back.
int MKGraphicsInit(SDL_Window *window, int width, int height, int windowed, int antialias, int refresh, int colourDepth)
{
    mk_window = window;
    g_mkDevice.screenWidth = (float)width;
    g_mkDevice.screenHeight = (float)height;
    g_mkDevice.windowed = windowed;
    mk_system = mk_injectedSystem ? mk_injectedSystem : GfxCreateSystem();
    if (!mk_system)
        return MK_E_FAIL;
    GfxPresentParams pp;
    if (!MKChooseFormats(mk_system, width, height, windowed, antialias, refresh, colourDepth, &pp))
        return MK_E_FAIL;
    mk_system->GetDeviceCaps(&g_mkDevice.caps);
    if (g_mkDevice.caps.textureOpCaps & GFX_TEXOPCAPS_BUMPENVMAP)
        g_mkDevice.noBump = 0;
    // The behaviour preset in g_mkDevice is used only when the hardware transforms and lights and
    // software vertex processing was not asked for. The final value, with the multithreaded flag
    // added, replaces the preset.
    uint32_t behaviour = 0x20;
    if ((g_mkDevice.caps.devCaps & GFX_DEVCAPS_HWTRANSFORMANDLIGHT) && !MKDisplay.software_vertex_processing)
        behaviour = g_mkDevice.behaviour;
    g_mkDevice.behaviour = behaviour | GFX_CREATE_MULTITHREADED;
    GfxResult r = mk_system->CreateDevice(window, g_mkDevice.behaviour, &pp, &g_pD3DDevice);
    if (r != GFX_OK) {
        char text[256];
        std::snprintf(text, sizeof(text), "Device creation failed (%x)", (unsigned)r);
        MKFail(text);
        return MK_E_FAIL;
    }
    // Kept because both reset paths hand these same parameters back to the device.
    g_mkDevice.params = pp;
    g_pD3DDevice->SetRenderState(GFX_RS_ZENABLE, 1);
    MKKeptSurfacesFetch();
    if (g_mkDeviceHooks.inputInit)
        g_mkDeviceHooks.inputInit(window);
    MKCall(g_mkDeviceHooks.soundInit);
    g_mkDevice.presentCount = 0;
    for (int i = 0; i < 2; i++) {
        g_pD3DDevice->Clear(
            0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | (g_mkDevice.stencil ? (uint32_t)GFX_CLEAR_STENCIL : 0u),
            0, 1.0f, 0);
        g_pD3DDevice->Present();
        g_mkDevice.presentCount++;
    }
    const uint32_t compressed[6] = {GFX_FMT_P8, GFX_FMT_DXT3, GFX_FMT_DXT2, GFX_FMT_DXT4, GFX_FMT_DXT5, GFX_FMT_DXT1};
    // Zero stands for no accepted format, which is why the search result below can be ignored.
    g_mkDevice.compressedFormat = 0;
    MKFirstAccepted(mk_system, pp.backBufferFormat, compressed, 6, &g_mkDevice.compressedFormat);
    MKSSetHashMode(6); // every model, bone and skeleton name key is made in this mode
    // The flag is 1 when the device falls short, not when it is capable: vertex shaders 1.1 with
    // pixel shaders 1.0 give 1, and meeting both minimums gives 0.
    g_mkDevice.shaderCapabilityFlag = g_mkDevice.caps.vertexShaderVersion < GfxVertexShaderVersion(1, 0) ||
                                      g_mkDevice.caps.pixelShaderVersion < GfxPixelShaderVersion(1, 1);
    if (g_mkDeviceHooks.vertexShadersCreate)
        g_mkDeviceHooks.vertexShadersCreate(g_mkDevice.shaderCapabilityFlag);
    // A new device holds none of the states sent to one before it: the engine forgets them all, the vertex
    // format with the render states, or a format the last device had would never reach this one.
    MKClearRenderStateLevel(0);
    MKSetVertexShader(0xFFFFFFFFu);
    MKCall(g_mkDeviceHooks.fontCreateBuffers);
    g_mkDevice.live = 1;
    return 0;
}

/** Releases what the modules made in the device, unless a lost device has done so already. */
static void MKReleaseModuleResources()
{
    if (!g_mkDevice.live)
        return;
    MKCall(g_mkDeviceHooks.fontReleaseBuffers);
    MKCall(g_mkDeviceHooks.particleBuffersRelease);
    MKCall(g_mkDeviceHooks.vertexShadersRelease);
    MKCall(g_mkDeviceHooks.shadowVolumesRelease);
}

// Takes the count that Release returned. Anything above zero means some other holder still has a
// reference, and it is written to the debug output.
static void MKReportReferences(const char *name, uint32_t left)
{
    if (!left)
        return;
    char text[96];
    std::snprintf(text, sizeof(text), "%s has non-zero reference count %u\n", name, left);
    MKDebugOutput(text);
}

// Resources go before the device that made them, and the device before the system. Clearing the
// pointers and live means a second call finds no device or system left to release.
void MKGraphicsShutdown()
{
    MKReleaseModuleResources();
    MKRenderTargetsShutdown();
    MKKeptSurfacesRelease();
    if (g_pD3DDevice)
        MKReportReferences("g_pD3DDevice", g_pD3DDevice->Release());
    g_pD3DDevice = nullptr;
    // An injected system belongs to its owner: only the reference made here is given back.
    if (mk_system && mk_system != mk_injectedSystem)
        MKReportReferences("g_pD3D", mk_system->Release());
    mk_system = nullptr;
    g_mkDevice.live = 0;
}

// Returns 1 when the frame must be skipped and 0 when it may be drawn. A device that is still lost
// is only waited for; release and reset happen once it reports that it can be reset.
int MKCheckDevice()
{
    if (!g_pD3DDevice)
        return 1;
    GfxResult r = g_pD3DDevice->TestCooperativeLevel();
    if (r == GFX_ERR_DEVICELOST)
        return 1;
    if (r != GFX_ERR_DEVICENOTRESET)
        return 0;
    // If the reset below fails, live stays 0, so the next frame tries the reset again without a
    // second release.
    if (g_mkDevice.live)
        MKReleaseDeviceResources(0);
    if (g_pD3DDevice->Reset(&g_mkDevice.params) != GFX_OK)
        return 1;
    MKRestoreDeviceResources();
    return 1;
}

// Resets without asking the device's state first. If the reset fails, the resources stay released
// and live stays 0, which is the state MKCheckDevice can pick up from.
void MKResetDevice()
{
    if (!g_pD3DDevice)
        return;
    if (g_mkDevice.live)
        MKReleaseDeviceResources(1);
    if (g_pD3DDevice->Reset(&g_mkDevice.params) == GFX_OK)
        MKRestoreDeviceResources();
}

// Replaces all three callbacks at once, so pass the existing ones again to keep them. A null
// callback counts as success: its caller gets 1.
int MKSetDeviceCallbacks(int (*lost)(), int (*restored)(), int (*activation)())
{
    mk_lostCallback = lost;
    mk_restoredCallback = restored;
    mk_activationCallback = activation;
    return 1;
}

int MKSkinlDeviceLost()
{
    return mk_lostCallback ? mk_lostCallback() : 1;
}

int MKSkinlDeviceRestored()
{
    return mk_restoredCallback ? mk_restoredCallback() : 1;
}

int MKSkinlActivation()
{
    return mk_activationCallback ? mk_activationCallback() : 1;
}

// Goes through the frame's table of device steps and does nothing when that step is unset, whereas
// MKDeviceSubmitDraws talks to the device directly.
void MKSubmitDraws()
{
    if (const MKFrameDevice *steps = MKGetFrameDevice(); steps->submit_draws)
        steps->submit_draws();
}

void MKDeviceSubmitDraws()
{
    if (g_pD3DDevice)
        g_pD3DDevice->SubmitDraws();
}

int MKHasStencil()
{
    return g_mkDevice.stencil;
}

int MKHasMultisample()
{
    return g_mkDevice.params.multiSampleType != 0;
}

// Clears colour to black along with depth, and reports 1 whenever a device exists, whatever the
// clear itself returned. MKDeviceClear is the one that passes on the result.
int MKClearScreen()
{
    if (!g_pD3DDevice)
        return 0;
    uint32_t flags = GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | (g_mkDevice.stencil ? (uint32_t)GFX_CLEAR_STENCIL : 0u);
    g_pD3DDevice->Clear(0, nullptr, flags, 0, 1.0f, 0);
    return 1;
}

// The all-ones value is accepted before the system is looked at, so it passes even when no
// graphics system exists; any other format then gives 0.
int MKCheckDepthFormat(uint32_t depthFormat, uint32_t adapterFormat, uint32_t targetFormat)
{
    if (depthFormat == 0xFFFFFFFFu)
        return 1;
    if (!mk_system)
        return 0;
    return mk_system->CheckDeviceFormat(adapterFormat, GFX_USAGE_DEPTHSTENCIL, GFX_RTYPE_SURFACE, depthFormat) ==
               GFX_OK &&
           mk_system->CheckDepthStencilMatch(adapterFormat, targetFormat, depthFormat) == GFX_OK;
}

void MKLogD3DResult(GfxResult result)
{
    if (result == GFX_E_OUTOFMEMORY)
        MKDebugOutput("Out of memory\n");
    else if (result == GFX_ERR_OUTOFVIDEOMEMORY)
        MKDebugOutput("Out of video memory\n");
    else if (result == GFX_ERR_INVALIDCALL)
        MKDebugOutput("Invalid call\n");
}

// Release returns the count that remains, so adding a reference first reads the count without
// changing it: 3 goes to 4 and back to 3.
uint32_t MKDeviceRefCount()
{
    if (!g_pD3DDevice)
        return 0;
    g_pD3DDevice->AddRef();
    return g_pD3DDevice->Release();
}

void MKLockDevice()
{
    mk_deviceLock.lock();
}

void MKUnlockDevice()
{
    mk_deviceLock.unlock();
}

// Depth is cleared on each call, colour only when target is non-zero, and stencil only when the
// depth format has one.
int MKDeviceClear(int target, uint32_t colour)
{
    if (!g_pD3DDevice)
        return 0;
    uint32_t flags = GFX_CLEAR_ZBUFFER;
    if (target)
        flags |= GFX_CLEAR_TARGET;
    if (g_mkDevice.stencil)
        flags |= GFX_CLEAR_STENCIL;
    return g_pD3DDevice->Clear(0, nullptr, flags, colour, 1.0f, 0) == GFX_OK;
}

int MKDeviceBeginScene()
{
    return g_pD3DDevice && g_pD3DDevice->BeginScene() == GFX_OK;
}

int MKDeviceEndScene()
{
    return g_pD3DDevice && g_pD3DDevice->EndScene() == GFX_OK;
}

// The result of the present is not looked at, so a device lost here is noticed by the next
// MKCheckDevice.
int MKPresent()
{
    if (!g_pD3DDevice)
        return 0;
    g_pD3DDevice->Present();
    g_mkDevice.presentCount++;
    return 1;
}

int MKSetAutoAnimate(int flag)
{
    MKAutoAnimate = flag;
    return 1;
}

int MKSetClearTarget(int flag)
{
    MKClearTarget = flag;
    return 1;
}

// Packs the parts as 0xRRGGBB: 255, 128, 0 becomes 0xFF8000. Each part must be 0 to 255, since
// nothing is masked and a green of 256 would land in the red bits.
int MKSetClearColour(int r, int g, int b)
{
    MKClearColour = ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
    return 1;
}

int MKToggleStatistics()
{
    MKShowStatistics = !MKShowStatistics;
    return 1;
}

// Only records the request; the picture is taken when the frame calls MKScreenGrab, before its
// present.
int MKScreenGrabOnce()
{
    MKScreenGrabMode = 1;
    return 1;
}

int MKScreenGrabContinuous()
{
    MKScreenGrabMode = 2;
    return 1;
}

int MKSetRefreshRate(uint32_t hz)
{
    MKFrameRefresh = hz;
    return 1;
}

int MKGetFrameRate()
{
    return MKFrameRate();
}

// Tests the stored setting for exactly 60, not the measured frame rate, so a setting of 59 gives
// 0.
int MKIsRefresh60()
{
    return MKFrameRefresh == 60;
}
