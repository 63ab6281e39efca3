/** @file mk_device.h The engine's device layer: device start-up and health, render states, views,
 *  render targets, the device lock and the loading bar. */
#pragma once

#include <cstdint>

#include "platform/gfx/gfx_device.h"

struct SDL_Window;

/** The engine's device; engine and railway code call it directly. */
extern GfxDevice *g_pD3DDevice;

/** Result of a failed `MKGraphicsInit`. */
constexpr int MK_E_FAIL = (int)0x80004005;

/** Device start-up state the engine and the texture module read. */
struct MKDeviceState {
    float screenWidth, screenHeight;                   ///< back-buffer size
    float aspectScale;                                 ///< 1.0, or wider for wide screens
    float cameraAspect;                                ///< written by MKSetView
    int windowed;                                      ///< desktop window rather than full screen
    int live;                                          ///< device resources exist
    int stencil;                                       ///< the depth buffer has stencil bits
    int stencilOff;                                    ///< stencil passes are to be skipped
    int noBump;                                        ///< no bump-environment mapping
    uint32_t behaviour;                                ///< creation behaviour word
    uint32_t compressedFormat;                         ///< 0 when none is usable
    uint32_t opaque16, alpha4Format16, alpha1Format16; ///< 16-bit texture formats in 16-bit modes
    int colourDepthIs16;                               ///< MKTextureSetColourDepth(2) was asked for
    int shaderCapabilityFlag;                          ///< handed to the vertex-shader set-up
    uint32_t presentCount;                             ///< presents done
    GfxCaps caps;                                      ///< device capabilities
    GfxPresentParams params;                           ///< presentation parameters kept for resets
    uint32_t requestedRefresh;                         ///< full-screen rate for the next start-up, 0 the driver's
};
extern MKDeviceState g_mkDevice;

/** Calls into modules that own device resources; any left unset is skipped. */
struct MKDeviceHooks {
    void (*fontCreateBuffers)();
    void (*fontReleaseBuffers)();
    void (*particleBuffersCreate)();
    void (*particleBuffersRelease)();
    void (*vertexShadersCreate)(int capabilityFlag);
    void (*vertexShadersRelease)();
    void (*vertexShaderForget)();
    void (*shadowVolumesRelease)();
    void (*inputInit)(SDL_Window *window);
    void (*soundInit)();
    void (*invalidateTransformCache)();
    int (*textureRegister)(GfxTexture *texture); ///< returns an engine texture handle
    void (*textureSetFlags)(int handle, uint32_t flags);
};
extern MKDeviceHooks g_mkDeviceHooks;

/** Shows start-up failures (title, text); a message box unless replaced (tests). */
extern void (*g_mkDeviceMessageBox)(const char *title, const char *text);

/** Replaces the system the next MKGraphicsInit creates the device with (tests); null = OpenGL. */
void MKSetGraphicsSystem(GfxSystem *system);

/** Creates the device on the window; returns 0, or MK_E_FAIL after a message box. */
int MKGraphicsInit(SDL_Window *window, int width, int height, int windowed, int antialias, int refresh,
                   int colourDepth);
/** Releases the device and everything made from it. */
void MKGraphicsShutdown();
/** Tests the device; returns 1 when the frame must be skipped (lost, or reset just tried). */
int MKCheckDevice();
/** Releases, resets and restores unconditionally. */
void MKResetDevice();
int MKSetDeviceCallbacks(int (*lost)(), int (*restored)(), int (*activation)());
int MKSkinlDeviceLost();
int MKSkinlDeviceRestored();
int MKSkinlActivation();
/**
 * Hands the frame's draws so far to the rasteriser, which fills them on its own threads while the frame goes on.
 * A frame that draws in a few large parts calls it between them; it goes through the frame's device steps, whose
 * built-in one is MKDeviceSubmitDraws.
 */
void MKSubmitDraws();
/** The built-in step of MKSubmitDraws: the graphics device's own; with no device it does nothing. */
void MKDeviceSubmitDraws();
/** 1 when the depth buffer has stencil bits. */
int MKHasStencil();
/** 1 when device creation found a multisample type. */
int MKHasMultisample();
/** Clears the whole target to black, depth to 1.0 and, when there is one, stencil to 0; returns 1,
 *  or 0 without a device. */
int MKClearScreen();
/** 1 when depthFormat is 0xFFFFFFFF (none wanted), or when the default adapter's hardware device can
 *  make a depth surface of it on adapterFormat that matches targetFormat; else 0. */
int MKCheckDepthFormat(uint32_t depthFormat, uint32_t adapterFormat, uint32_t targetFormat);
/** Writes "Out of memory", "Out of video memory" or "Invalid call" to the debugger output for those
 *  three results, nothing for any other. */
void MKLogD3DResult(GfxResult result);
/** The device's reference count (0 without a device). */
uint32_t MKDeviceRefCount();
void MKLockDevice();
void MKUnlockDevice();

/** The frame's device steps: clear the selected view (depth, stencil when there is one, and the
 *  colour target when target is 1), scene begin and end, present. */
int MKDeviceClear(int target, uint32_t colour);
int MKDeviceBeginScene();
int MKDeviceEndScene();
int MKPresent();

/** Render-state stack. */
constexpr int MK_RENDER_STATE_LEVELS = 8;
constexpr int MK_RENDER_STATE_SLOTS = 200;
constexpr uint32_t MK_RENDER_STATE_UNSET = 0xF0E0D0C0u;
int MKSetRenderState(uint32_t state, uint32_t value);
int MKPushRenderStates();
int MKPopRenderStates();
int MKApplyRenderStates();
int MKSendRenderStates();
int MKClearRenderStateLevel(int level);
uint32_t MKSetRenderOption(uint32_t word);
/** Current level (0 to 7). */
int MKRenderStateLevel();
/** Recorded value of a slot on a level, or the unset mark. */
uint32_t MKRenderStateSlot(int level, uint32_t state);

/** Texture stages and shaders. */
int MKSetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
int MKSetVertexShader(uint32_t handle);
/** The handle or vertex format last given to MKSetVertexShader (0xFFFFFFFF: none). */
uint32_t MKGetCurrentVertexShader();
int MKSetShaderMode(int flag);
extern int g_mkShaderMode;

/** Views. */
constexpr int MK_MAX_VIEWS = 16;
struct MKView {
    uint32_t x, y, width, height;
    float aspect;
    uint32_t viewValue;
    int32_t order;
    uint32_t renderTarget;
    int (*cull)(void *argument);
    void *cullArgument;
};
struct MKViewList {
    MKView views[MK_MAX_VIEWS];
    int count;
    int current;          ///< -1 = the whole screen
    float virtualRect[4]; ///< current view in the 640 x 480 screen
};
extern MKViewList g_mkViews;
int MKClearViews();
int MKAddView(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue, int32_t order,
              uint32_t renderTarget);
int MKAddViewSimple(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue);
int MKAddViewWithCull(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float aspect, uint32_t viewValue,
                      int (*cull)(void *), void *argument, uint32_t renderTarget);
int MKSetView(int index);
int MKGetCurrentView();
int MKViewCull(int index);

/** Render targets. */
constexpr int MK_MAX_RENDER_TARGETS = 32;
int MKRenderTargetCreate(uint32_t width, uint32_t height, int depthWanted, int depthAsTexture);
int MKRenderTargetCreateInSlot(int slot, uint32_t width, uint32_t height, int depthWanted, int depthAsTexture);
int MKRenderTargetTexture(int slot);
int MKRenderTargetDepthTexture(int slot);
int MKRenderTargetBegin(int slot, uint32_t clearColour);
int MKRenderTargetEnd(int slot);
int MKRenderTargetRelease(int slot);
/** Binds the colour surface of a slot (0 = the screen) with its depth surface; 0 for an unknown slot. */
int MKRenderTargetSelect(uint32_t slot);
/** Forgets all render targets (device shut-down). */
void MKRenderTargetsShutdown();
/** Fetches and releases the device's own colour and depth surfaces (start-up, reset, shut-down). */
void MKKeptSurfacesFetch();
void MKKeptSurfacesRelease();

/** Loading bar. */
int MKLoadingBarStart(float x, float y, float width, float height, uint32_t filled, uint32_t empty, float value);
int MKLoadingBarSet(float value);
int MKLoadingBarActive();
int MKLoadingBarStep();
int MKLoadingBarStop();
int MKLoadingBarDraw(float x, float y, float width, float height, float value, uint32_t filled, uint32_t empty);
/** Draws one sprite of the textured bar; set by the sprite module (the textured style draws nothing without it). */
extern void (*g_mkLoadingBarSprite)(uint32_t texture, float x, float y, float width, float height, uint32_t colour,
                                    float u1, float v1, float u2, float v2);
/**
 * Unbinds a texture stage for the flat bar; set by the sprite module so that the unbind goes through the
 * texture cache (a bind behind the cache's back would make it skip the next bind of the same texture).
 * Without it the bar unbinds on the device directly, as there is then no cache to keep in step.
 */
extern void (*g_mkLoadingBarUnbind)(uint32_t stage);

/** Frame settings: they write the frame's own words (mk_frame.h). */
int MKSetAutoAnimate(int flag);
int MKSetClearTarget(int flag);
int MKSetClearColour(int r, int g, int b);
int MKToggleStatistics();
int MKScreenGrabOnce();
int MKScreenGrabContinuous();
int MKSetRefreshRate(uint32_t hz);
int MKGetFrameRate();
int MKIsRefresh60();

/** The second start-up path: an adapter list built from what the graphics system reports. */
constexpr int MK_MAX_ADAPTERS = 8;
constexpr int MK_MAX_ADAPTER_MODES = 512;
/** Adapter class bits: reference 16, software 32, hardware 64, hardware with transform and lighting 192. */
constexpr uint32_t MK_ADAPTER_REFERENCE = 16, MK_ADAPTER_SOFTWARE = 32, MK_ADAPTER_HARDWARE = 64,
                   MK_ADAPTER_HARDWARE_TL = 192;
struct MKAdapterMode {
    uint32_t width, height, format, bits, refresh, mode;
};
struct MKAdapter {
    uint32_t adapter;      ///< the system's adapter number
    uint32_t adapterClass; ///< 0 reference, 1 software, 2 hardware, 3 hardware with transform and lighting
    uint32_t classBit;     ///< 16, 32, 64 or 192
    int canRenderWindowed;
    uint32_t firstMode, modeCount; ///< its entries in the shared mode list
    uint32_t checksum;
    GfxAdapterIdentifier identifier;
};
struct MKAdapterList {
    MKAdapter adapters[MK_MAX_ADAPTERS];
    int count;
    MKAdapterMode modes[MK_MAX_ADAPTER_MODES];
    uint32_t modeCount;
    int selected;           ///< the adapter MKFindAdapterWithMode chose
    uint32_t allowedDepths; ///< bit 0: 8, bit 1: 16, bit 2: 24, bit 3: 32 bits per pixel
};
extern MKAdapterList g_mkAdapters;
/** A wanted screen mode for MKFindAdapterWithMode. */
struct MKScreenModeRequest {
    uint32_t width, height, bits;
    int windowed;
};
/** Lists the adapters whose class bit is in classMask, with their modes; returns how many were kept. */
int MKEnumAdapters(uint32_t classMask);
/** Classifies an adapter by the kinds of device it offers among the wanted bits; returns its class bit, 0 for none. */
uint32_t MKClassifyAdapter(GfxSystem *system, uint32_t adapter, uint32_t wanted, MKAdapter *record);
/** Appends the adapter's usable modes to the shared list from modeCount on; returns the new count. */
uint32_t MKEnumAdapterModes(GfxSystem *system, uint32_t modeCount, uint32_t classMask, MKAdapter *record);
/** Bits per pixel of a colour format, 0 for formats the list does not know. */
uint32_t MKFormatBits(uint32_t format);
/** The adapter's identity checksum. */
uint32_t MKAdapterChecksum(uint32_t adapter, const GfxAdapterIdentifier *identifier);
/** 1 and the first listed adapter, from the highest class down, offering the mode; else 0 and adapter 0. */
int MKFindAdapterWithMode(int *adapter, uint32_t highestClass, const MKScreenModeRequest *wanted);
int MKGetAdapterMode(int adapter, int index, uint32_t *width, uint32_t *height, uint32_t *bits, uint32_t *refresh);
uint32_t MKCurrentAdapterChecksum();
/** The listed refresh rate of a mode of that size and format at the desktop's rate, else 0. */
uint32_t MKAdapterModeRefresh(uint32_t width, uint32_t height, uint32_t format, uint32_t desktopRefresh);
/** Store the screen mode for the next start-up. */
void MKSetScreenMode(int width, int height, int refresh, int colourDepth, int windowed);
void MKSetScreenSize(int width, int height);
/** The settings block of the second start-up path, named "Marrik GL"; nothing reads it. */
struct MKGLSettings {
    char name[16];
    uint32_t width, height, bits, refresh;
    int windowed;
    uint32_t classMask;
};
extern MKGLSettings g_mkGLSettings;
void MKGLSetDefaults();
/** The system the second start-up path queries: the injected one (tests) or a new OpenGL system;
 *  the caller releases it. */
GfxSystem *MKNewGraphicsSystem();

/** Format choice from reported capabilities; fills g_mkDevice and params; returns 1 or 0 with a message. */
int MKChooseFormats(GfxSystem *system, int width, int height, int windowed, int antialias, int refresh, int colourDepth,
                    GfxPresentParams *params);
