/**
 * @file mk_view.cpp Views and render targets.
 *
 * A view is a rectangle of the back buffer (or of a render target) with its aspect, the value
 * handed to the program's view hook and an order key; the list is kept sorted by key, a new view
 * going after the views of equal key. Selecting a view binds its target and sets the viewport,
 * and records the rectangle in the 640 x 480 virtual screen for the 2-D code. Render targets are
 * textures with an optional depth surface, kept in 32 numbered slots; slot 0 is the screen.
 * An index or slot outside the tables, and a 33rd target, are refused with 0.
 */

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"

// Starts with no views and current at -1, which MKSetView takes as the whole screen, so
// virtualRect covers the full 640 x 480 from the outset.
MKViewList g_mkViews = {{}, 0, -1, {0, 0, 640, 480}};

// The textures and surfaces are references the record holds and must release. The saved fields
// matter only between MKRenderTargetBegin and MKRenderTargetEnd: they keep the target, depth
// surface and screen size to put back. A handle is whatever the textureRegister hook returned, 0
// without a hook.
struct MKRenderTarget {
    uint32_t width, height, savedWidth, savedHeight;
    int colourHandle, depthHandle;
    int depthWanted, depthAsTexture;
    GfxTexture *colourTexture, *depthTexture;
    GfxSurface *colourSurface, *depthSurface;
    GfxSurface *savedTarget, *savedDepth;
};

static MKRenderTarget mk_targets[MK_MAX_RENDER_TARGETS + 1]; // slot 0 is the screen
// The highest slot taken, not the number of live targets: releasing a target does not lower it.
// After MKRenderTargetCreateInSlot fills slot 5 of an empty table it is 5, and
// MKRenderTargetCreate goes on with 6.
static int mk_targetCount;

template <class T>
static void MKReleaseAs(T **object)
{
    // Clearing the pointer makes a second release of the same field do nothing.
    if (*object)
        (*object)->Release();
    *object = nullptr;
}

int MKClearViews()
{
    // Only the count is reset; the current index and virtualRect keep their values until the next
    // MKSetView.
    g_mkViews.count = 0;
    return 1;
}

int MKAddView(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue, int32_t order,
              uint32_t renderTarget)
{
    if (g_mkViews.count >= MK_MAX_VIEWS)
        return 0;
    int at = 0;
    // The <= steps past equal keys: with keys 1, 5, 5, 9 a new 5 stops at index 3, before the 9.
    while (at < g_mkViews.count && g_mkViews.views[at].order <= order)
        at++;
    // Moves from the end down, so that no view is overwritten before it has been copied.
    for (int i = g_mkViews.count; i > at; i--)
        g_mkViews.views[i] = g_mkViews.views[i - 1];
    g_mkViews.views[at] = MKView{x, y, width, height, aspect, viewValue, order, renderTarget, nullptr, nullptr};
    g_mkViews.count++;
    return 1;
}

int MKAddViewSimple(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue)
{
    return MKAddView(x, y, width, height, aspect, viewValue, 5, 0);
}

int MKAddViewWithCull(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue,
                      int (*cull)(void *), void *argument, uint32_t renderTarget)
{
    if (!MKAddView(x, y, width, height, aspect, viewValue, 5, renderTarget))
        return 0;
    // The new view is the last of key 5.
    for (int i = g_mkViews.count - 1; i >= 0; i--) {
        if (g_mkViews.views[i].order == 5) {
            g_mkViews.views[i].cull = cull;
            g_mkViews.views[i].cullArgument = argument;
            break;
        }
    }
    return 1;
}

int MKSetView(int index)
{
    // Index -1 is valid and stands for the whole screen at 4:3 on slot 0.
    if (index < -1 || index >= g_mkViews.count)
        return 0;
    uint32_t x = 0, y = 0, w, h, slot = 0;
    float aspect;
    if (index == -1) {
        w = (uint32_t)g_mkDevice.screenWidth;
        h = (uint32_t)g_mkDevice.screenHeight;
        aspect = 1.3333334f;
    } else {
        const MKView &v = g_mkViews.views[index];
        x = v.x;
        y = v.y;
        w = v.width;
        h = v.height;
        slot = v.renderTarget;
        aspect = v.aspect;
    }
    // Checked before anything is stored, so a refused view leaves the current index, aspect and
    // rectangle as they were.
    if (slot > (uint32_t)mk_targetCount)
        return 0;
    g_mkViews.current = index;
    g_mkDevice.cameraAspect = g_mkDevice.aspectScale * aspect;
    // With a screen 800 wide, x = 400 becomes 320. Between MKRenderTargetBegin and
    // MKRenderTargetEnd the screen size is the target's, so the rectangle is then relative to the
    // target.
    g_mkViews.virtualRect[0] = (float)x * 640.0f / g_mkDevice.screenWidth;
    g_mkViews.virtualRect[1] = (float)y * 480.0f / g_mkDevice.screenHeight;
    g_mkViews.virtualRect[2] = (float)w * 640.0f / g_mkDevice.screenWidth;
    g_mkViews.virtualRect[3] = (float)h * 480.0f / g_mkDevice.screenHeight;
    // Comes before SetViewport because Direct3D resets the viewport to the whole target when the
    // target changes.
    MKRenderTargetSelect(slot);
    if (g_pD3DDevice) {
        GfxViewport vp = {x, y, w, h, 0.0f, 1.0f};
        g_pD3DDevice->SetViewport(&vp);
    }
    return 1;
}

int MKGetCurrentView()
{
    return g_mkViews.current;
}

int MKViewCull(int index)
{
    if (index < 0 || index >= g_mkViews.count)
        return 0;
    const MKView &v = g_mkViews.views[index];
    // A view without a cull function counts as visible; otherwise the function's own result is
    // returned.
    return v.cull ? v.cull(v.cullArgument) : 1;
}

void MKKeptSurfacesFetch()
{
    MKRenderTarget &screen = mk_targets[0];
    // A surface already held is kept, so repeated calls do not pile up references to the back
    // buffer.
    if (!g_pD3DDevice || screen.colourSurface)
        return;
    g_pD3DDevice->GetBackBuffer(0, 0, &screen.colourSurface);
    if (g_pD3DDevice->GetDepthStencilSurface(&screen.depthSurface) != GFX_OK)
        screen.depthSurface = nullptr;
}

// Direct3D refuses to reset a device while its back buffer is still referenced, so these must be
// let go first. The cleared pointers let MKKeptSurfacesFetch take them again.
void MKKeptSurfacesRelease()
{
    MKReleaseAs(&mk_targets[0].colourSurface);
    MKReleaseAs(&mk_targets[0].depthSurface);
}

/* A texture of the target's size, registered with the texture table so it can be drawn as a picture.
 * A failure is logged and leaves handle alone. */
static int MKMakeTargetTexture(const MKRenderTarget &t, uint32_t usage, uint32_t format, GfxTexture **texture,
                               int *handle)
{
    GfxResult r = g_pD3DDevice->CreateTexture(t.width, t.height, 1, usage, format, GFX_POOL_DEFAULT, texture);
    if (r != GFX_OK) {
        MKLogD3DResult(r);
        return 0;
    }
    *handle = g_mkDeviceHooks.textureRegister ? g_mkDeviceHooks.textureRegister(*texture) : 0;
    return 1;
}

static int MKMakeDepth(MKRenderTarget &t)
{
    if (!t.depthWanted)
        return 1;
    if (t.depthAsTexture) {
        if (!MKMakeTargetTexture(t, GFX_USAGE_DEPTHSTENCIL, GFX_FMT_D24S8, &t.depthTexture, &t.depthHandle))
            return 0;
        t.depthTexture->GetSurfaceLevel(0, &t.depthSurface);
        return 1;
    }
    // Unlike the texture case, a failure here is only logged and does not fail the target.
    GfxResult r = g_pD3DDevice->CreateDepthStencilSurface(t.width, t.height, GFX_FMT_D24S8, 0, &t.depthSurface);
    MKLogD3DResult(r);
    return 1;
}

// Leaves colourSurface null; MKRenderTargetSelect and MKRenderTargetBegin fetch it from the
// texture when they need it.
static int MKMakeColour(MKRenderTarget &t, int mark)
{
    if (!MKMakeTargetTexture(t, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, &t.colourTexture, &t.colourHandle))
        return 0;
    if (mark && g_mkDeviceHooks.textureSetFlags)
        g_mkDeviceHooks.textureSetFlags(t.colourHandle, 0x20);
    return 1;
}

static void MKForgetTarget(MKRenderTarget &t)
{
    MKReleaseAs(&t.colourSurface);
    MKReleaseAs(&t.colourTexture);
    MKReleaseAs(&t.depthSurface);
    MKReleaseAs(&t.depthTexture);
}

/* Lets go of what a slot held and gives it the size and depth buffer wanted, nothing made yet. */
static void MKResetTarget(MKRenderTarget &t, uint32_t width, uint32_t height, int depthWanted, int depthAsTexture)
{
    // Must come before the record is overwritten, or the old references would be lost.
    MKForgetTarget(t);
    t = MKRenderTarget{};
    t.width = width;
    t.height = height;
    t.depthWanted = depthWanted;
    t.depthAsTexture = depthAsTexture;
}

int MKRenderTargetCreate(uint32_t width, uint32_t height, int depthWanted, int depthAsTexture)
{
    if (mk_targetCount >= MK_MAX_RENDER_TARGETS || !g_pD3DDevice) {
        MKPrintf(3, "Too many render targets\n");
        return 0;
    }
    int slot = ++mk_targetCount;
    MKRenderTarget &t = mk_targets[slot];
    MKResetTarget(t, width, height, depthWanted, depthAsTexture);
    // One half may exist when the other fails, so the failure path releases whatever was made.
    if (!MKMakeDepth(t) || !MKMakeColour(t, 1)) {
        MKForgetTarget(t);
        return 0;
    }
    return slot;
}

int MKRenderTargetCreateInSlot(int slot, uint32_t width, uint32_t height, int depthWanted, int depthAsTexture)
{
    if (slot < 1 || slot > MK_MAX_RENDER_TARGETS || !g_pD3DDevice)
        return 0;
    MKRenderTarget &t = mk_targets[slot];
    MKResetTarget(t, width, height, depthWanted, depthAsTexture);
    if (!MKMakeColour(t, 0) || !MKMakeDepth(t)) {
        MKForgetTarget(t);
        return 0;
    }
    // Raising the count past a gap brings the skipped slots into range too. Their empty records
    // have no colour texture, so selecting or beginning them returns 0.
    if (slot > mk_targetCount)
        mk_targetCount = slot;
    return slot;
}

// The record of a created slot, or null.
static MKRenderTarget *MKTargetAt(int slot)
{
    return slot >= 1 && slot <= mk_targetCount ? &mk_targets[slot] : nullptr;
}

int MKRenderTargetTexture(int slot)
{
    return slot >= 1 && slot <= mk_targetCount ? mk_targets[slot].colourHandle : 0;
}

int MKRenderTargetDepthTexture(int slot)
{
    // Also 0 for a target whose depth buffer is a plain surface, since only a depth texture is
    // registered.
    return slot >= 1 && slot <= mk_targetCount ? mk_targets[slot].depthHandle : 0;
}

int MKRenderTargetSelect(uint32_t slot)
{
    if (slot > (uint32_t)mk_targetCount || !g_pD3DDevice)
        return 0;
    MKRenderTarget &t = mk_targets[slot];
    // Slot 0 has no texture to fetch from, so the screen can be selected only while
    // MKKeptSurfacesFetch's surface is held.
    if (!t.colourSurface && t.colourTexture)
        t.colourTexture->GetSurfaceLevel(0, &t.colourSurface);
    if (!t.colourSurface)
        return 0;
    MKLogD3DResult(g_pD3DDevice->SetRenderTarget(t.colourSurface, t.depthSurface));
    return 1;
}

int MKRenderTargetBegin(int slot, uint32_t clearColour)
{
    MKRenderTarget *record = MKTargetAt(slot);
    if (!record || !record->colourTexture)
        return 0;
    MKRenderTarget &t = *record;
    // Drops what an earlier begin without its end may have left, before the pointers are
    // overwritten.
    MKReleaseAs(&t.savedTarget);
    MKReleaseAs(&t.savedDepth);
    g_pD3DDevice->GetRenderTarget(&t.savedTarget);
    if (g_pD3DDevice->GetDepthStencilSurface(&t.savedDepth) != GFX_OK)
        t.savedDepth = nullptr;
    if (!t.colourSurface)
        t.colourTexture->GetSurfaceLevel(0, &t.colourSurface);
    g_pD3DDevice->SetRenderTarget(t.colourSurface, t.depthSurface);
    // Depth and stencil are cleared only when a depth surface exists, as Direct3D fails a clear of
    // a buffer that is not there.
    uint32_t flags = GFX_CLEAR_TARGET | (t.depthSurface ? (uint32_t)(GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL) : 0u);
    // The alpha is forced to opaque: 0x00102030 clears to 0xFF102030.
    g_pD3DDevice->Clear(0, nullptr, flags, clearColour | 0xFF000000u, 1.0f, 0);
    MKBeginScene();
    t.savedWidth = (uint32_t)g_mkDevice.screenWidth;
    t.savedHeight = (uint32_t)g_mkDevice.screenHeight;
    // The target's size stands in for the screen's, so that code scaling by it, such as MKSetView,
    // fits the target until MKRenderTargetEnd restores it.
    g_mkDevice.screenWidth = (float)t.width;
    g_mkDevice.screenHeight = (float)t.height;
    return 1;
}

int MKRenderTargetEnd(int slot)
{
    MKRenderTarget *record = MKTargetAt(slot);
    if (!record)
        return 0;
    MKRenderTarget &t = *record;
    // With no colour surface there is no pass to end, which still counts as success.
    if (!t.colourSurface)
        return 1;
    MKEndScene();
    // Also marks the pass as ended: a second call returns at the check above and does not end the
    // scene twice.
    MKReleaseAs(&t.colourSurface);
    if (t.savedTarget)
        g_pD3DDevice->SetRenderTarget(t.savedTarget, t.savedDepth);
    MKReleaseAs(&t.savedTarget);
    MKReleaseAs(&t.savedDepth);
    g_mkDevice.screenWidth = (float)t.savedWidth;
    g_mkDevice.screenHeight = (float)t.savedHeight;
    return 1;
}

int MKRenderTargetRelease(int slot)
{
    MKRenderTarget *t = MKTargetAt(slot);
    if (t)
        MKForgetTarget(*t);
    return t != nullptr;
}

void MKRenderTargetsShutdown()
{
    // Runs over the whole table rather than up to the count. Slot 0 is left out, as its surfaces
    // belong to MKKeptSurfacesRelease.
    for (int i = 1; i <= MK_MAX_RENDER_TARGETS; i++) {
        MKForgetTarget(mk_targets[i]);
        MKReleaseAs(&mk_targets[i].savedTarget);
        MKReleaseAs(&mk_targets[i].savedDepth);
        mk_targets[i] = MKRenderTarget{};
    }
    mk_targetCount = 0;
}
