/**
 * @file mk_adapters.cpp The adapter list: a second way into the device, driven by what each adapter can do.
 *
 * Every adapter the graphics system reports is classified by the best kind of device it offers
 * among those wanted (hardware with transform and lighting, plain hardware, software, reference)
 * and kept, with its usable display modes, when its class is wanted. A wanted mode is then looked
 * for from the best class down. Each kept adapter carries an identity checksum made from its GUID
 * and its number, so that stored settings can tell whether they were made on the same adapter.
 * The program starts through the plain path and leaves this list empty; the plain path only asks
 * it for a refresh rate.
 */

#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"

#include <cstdio>

MKAdapterList g_mkAdapters = {{}, 0, {}, 0, 0, 0x0A};
MKGLSettings g_mkGLSettings;

/** Weights of the sixteen GUID bytes, and the factor chosen by the adapter number. */
static const uint32_t mk_checksumWeights[16] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59};
static const uint32_t mk_checksumFactors[16] = {
    0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Cu, 0xFD7046C5u, 0xB55A4F09u,
    0x7FEB352Du, 0x846CA68Bu, 0x2C1B3C6Du, 0x297A2D39u, 0x68E31DA4u, 0xB5297A4Du, 0x1B873593u, 0xCC9E2D51u};

struct MKFormatBitsEntry {
    uint32_t format, bits;
};
static const MKFormatBitsEntry mk_formatBits[] = {
    {GFX_FMT_A8R8G8B8, 32}, {GFX_FMT_X8R8G8B8, 32}, {GFX_FMT_R8G8B8, 24},   {GFX_FMT_R5G6B5, 16},
    {GFX_FMT_A1R5G5B5, 16}, {GFX_FMT_X1R5G5B5, 16}, {GFX_FMT_X4R4G4B4, 16}, {GFX_FMT_A4R4G4B4, 16},
    {GFX_FMT_R3G3B2, 8},    {GFX_FMT_P8, 8},
};
static const int MK_FORMAT_BITS_COUNT = sizeof(mk_formatBits) / sizeof(mk_formatBits[0]);

uint32_t MKFormatBits(uint32_t format)
{
    for (int i = 0; i < MK_FORMAT_BITS_COUNT; i++)
        if (mk_formatBits[i].format == format)
            return mk_formatBits[i].bits;
    return 0;
}

/** The allowed-depth bit of a bits-per-pixel value: 8 bit 0, 16 bit 1, 24 bit 2, 32 bit 3. */
static uint32_t MKDepthBit(uint32_t bits)
{
    return bits >= 8 && bits <= 32 && bits % 8 == 0 ? 1u << (bits / 8 - 1) : 0;
}

uint32_t MKAdapterChecksum(uint32_t adapter, const GfxAdapterIdentifier *identifier)
{
    uint32_t sum = 0;
    for (int i = 0; i < 16; i++)
        sum += identifier->deviceIdentifier[i] * mk_checksumWeights[i];
    return sum * mk_checksumFactors[adapter & 15];
}

static void MKSetClass(MKAdapter *record, uint32_t adapterClass, uint32_t classBit, const GfxCaps &caps)
{
    record->adapterClass = adapterClass;
    record->classBit = classBit;
    record->canRenderWindowed = (caps.caps2 & GFX_CAPS2_CANRENDERWINDOWED) != 0;
}

uint32_t MKClassifyAdapter(GfxSystem *system, uint32_t adapter, uint32_t wanted, MKAdapter *record)
{
    GfxCaps caps = {};
    record->adapter = adapter;
    record->classBit = 0;
    if (wanted > 63 && system->GetAdapterDeviceCaps(adapter, GFX_DEVTYPE_HAL, &caps) == GFX_OK) {
        if (caps.devCaps & GFX_DEVCAPS_HWTRANSFORMANDLIGHT)
            MKSetClass(record, 3, MK_ADAPTER_HARDWARE_TL, caps);
        else
            MKSetClass(record, 2, MK_ADAPTER_HARDWARE, caps);
        return record->classBit;
    }
    if ((wanted & MK_ADAPTER_REFERENCE) && system->GetAdapterDeviceCaps(adapter, GFX_DEVTYPE_REF, &caps) == GFX_OK) {
        MKSetClass(record, 0, MK_ADAPTER_REFERENCE, caps);
        return record->classBit;
    }
    if ((wanted & MK_ADAPTER_SOFTWARE) && system->GetAdapterDeviceCaps(adapter, GFX_DEVTYPE_SW, &caps) == GFX_OK)
        MKSetClass(record, 1, MK_ADAPTER_SOFTWARE, caps);
    return record->classBit;
}

uint32_t MKEnumAdapterModes(GfxSystem *system, uint32_t modeCount, uint32_t classMask, MKAdapter *record)
{
    record->firstMode = modeCount;
    record->modeCount = 0;
    GfxDisplayMode mode;
    uint32_t offered = system->GetAdapterModeCount();
    for (uint32_t i = 0; i < offered && modeCount < (uint32_t)MK_MAX_ADAPTER_MODES; i++) {
        if (system->EnumAdapterModes(i, &mode) != GFX_OK)
            continue;
        uint32_t bits = MKFormatBits(mode.format);
        if (!bits || !(MKDepthBit(bits) & g_mkAdapters.allowedDepths))
            continue;
        g_mkAdapters.modes[modeCount++] = MKAdapterMode{mode.width, mode.height,      mode.format,
                                                        bits,       mode.refreshRate, i};
        record->modeCount++;
    }
    return modeCount;
}

/** Keeps every adapter whose best wanted kind of device is of a class in the mask. */
static void MKListAdapters(GfxSystem *system, uint32_t wanted, uint32_t classMask)
{
    uint32_t adapters = system->GetAdapterCount();
    for (uint32_t a = 0; a < adapters && g_mkAdapters.count < MK_MAX_ADAPTERS; a++) {
        MKAdapter record = {};
        if (!(MKClassifyAdapter(system, a, wanted, &record) & classMask))
            continue;
        if (system->GetAdapterIdentifier(a, &record.identifier) != GFX_OK)
            continue;
        g_mkAdapters.modeCount = MKEnumAdapterModes(system, g_mkAdapters.modeCount, classMask, &record);
        g_mkAdapters.adapters[g_mkAdapters.count++] = record;
    }
}

static int MKHasClass(uint32_t classBit)
{
    for (int k = 0; k < g_mkAdapters.count; k++)
        if (g_mkAdapters.adapters[k].classBit == classBit)
            return 1;
    return 0;
}

int MKEnumAdapters(uint32_t classMask)
{
    g_mkAdapters.count = 0;
    g_mkAdapters.modeCount = 0;
    g_mkAdapters.selected = 0;
    GfxSystem *system = MKNewGraphicsSystem();
    if (!system)
        return 0;
    MKListAdapters(system, classMask, classMask);
    // An adapter that has hardware is classified as hardware: the software and reference kinds
    // are looked for on their own when they were wanted and none was found, so that one adapter
    // may be listed once for each kind.
    if ((classMask & MK_ADAPTER_SOFTWARE) && !MKHasClass(MK_ADAPTER_SOFTWARE))
        MKListAdapters(system, MK_ADAPTER_SOFTWARE, MK_ADAPTER_SOFTWARE);
    if ((classMask & MK_ADAPTER_REFERENCE) && !MKHasClass(MK_ADAPTER_REFERENCE))
        MKListAdapters(system, MK_ADAPTER_REFERENCE, MK_ADAPTER_REFERENCE);
    for (int k = 0; k < g_mkAdapters.count; k++) {
        MKAdapter &a = g_mkAdapters.adapters[k];
        a.checksum = MKAdapterChecksum(a.adapter, &a.identifier);
    }
    system->Release();
    return g_mkAdapters.count;
}

static int MKAdapterOffers(const MKAdapter &a, const MKScreenModeRequest *wanted)
{
    if (wanted->windowed && !a.canRenderWindowed)
        return 0;
    for (uint32_t m = a.firstMode; m < a.firstMode + a.modeCount; m++) {
        const MKAdapterMode &mode = g_mkAdapters.modes[m];
        if (mode.width == wanted->width && mode.height == wanted->height && mode.bits == wanted->bits)
            return 1;
    }
    return 0;
}

int MKFindAdapterWithMode(int *adapter, uint32_t highestClass, const MKScreenModeRequest *wanted)
{
    *adapter = 0;
    for (int c = (int)(highestClass > 3 ? 3 : highestClass); c >= 0; c--) {
        for (int k = 0; k < g_mkAdapters.count; k++) {
            if (g_mkAdapters.adapters[k].adapterClass == (uint32_t)c &&
                MKAdapterOffers(g_mkAdapters.adapters[k], wanted)) {
                *adapter = k;
                g_mkAdapters.selected = k;
                return 1;
            }
        }
    }
    return 0;
}

int MKGetAdapterMode(int adapter, int index, uint32_t *width, uint32_t *height, uint32_t *bits, uint32_t *refresh)
{
    if (adapter < 0 || adapter >= g_mkAdapters.count)
        return 0;
    const MKAdapter &a = g_mkAdapters.adapters[adapter];
    if (index < 0 || (uint32_t)index >= a.modeCount)
        return 0;
    const MKAdapterMode &mode = g_mkAdapters.modes[a.firstMode + (uint32_t)index];
    *width = mode.width;
    *height = mode.height;
    *bits = mode.bits;
    *refresh = mode.refresh;
    return 1;
}

uint32_t MKCurrentAdapterChecksum()
{
    return g_mkAdapters.count ? g_mkAdapters.adapters[g_mkAdapters.selected].checksum : 0;
}

uint32_t MKAdapterModeRefresh(uint32_t width, uint32_t height, uint32_t format, uint32_t desktopRefresh)
{
    for (uint32_t m = 0; m < g_mkAdapters.modeCount; m++) {
        const MKAdapterMode &mode = g_mkAdapters.modes[m];
        if (mode.width == width && mode.height == height && mode.format == format && mode.refresh == desktopRefresh)
            return desktopRefresh;
    }
    return 0;
}

void MKSetScreenMode(int width, int height, int refresh, int colourDepth, int windowed)
{
    MKSetScreenSize(width, height);
    g_mkDevice.requestedRefresh = (uint32_t)refresh;
    MKDisplay.colour_depth = colourDepth;
    MKWindowed = windowed;
}

void MKSetScreenSize(int width, int height)
{
    MKScreenWidth = (float)width;
    MKScreenHeight = (float)height;
}

void MKGLSetDefaults()
{
    g_mkGLSettings = MKGLSettings{};
    std::snprintf(g_mkGLSettings.name, sizeof(g_mkGLSettings.name), "%s", "Marrik GL");
    g_mkGLSettings.width = 640;
    g_mkGLSettings.height = 480;
    g_mkGLSettings.bits = 32;
    g_mkGLSettings.classMask = MK_ADAPTER_HARDWARE_TL | MK_ADAPTER_HARDWARE;
}
