/** @file mk_envmap.cpp The lists and settings of the environment-map facility.
 *
 * Reflective objects are dummies that join the reflective list as they are made; the
 * environment list holds the models drawn into every cube face. Both lists are emptied when
 * the tables are cut back, after which the static pass runs once more. Entries past a list's
 * capacity are refused with a log line. The device side of the facility (cube targets, the
 * disc meshes and the passes) lives in mk_envmap_render.cpp.
 */
#include "engine/render/mk_envmap.h"

#include "engine/core/mk_log.h"
#include "engine/render/mk_envmap_internal.h"
#include "engine/render/mk_render_hooks.h"

// The list functions, the colour and fade settings and the renderer's hooks all work on this one
// state. A list is valid up to its count, so emptying one just sets the count to zero.
MKEnvMapState g_mkEnvMap;

static const uint32_t kDefaultColours[MK_ENVMAP_COLOURS] = {0xFFFFFFD0, 0xFFB21B03, 0xFFFFE815, 0xFF02734D, 0xFF874F05,
                                                            0xFF0267F2, 0xFFFF7E4D, 0xFF050807, 0xFFFF9700};

// Restores lists, colours and fade, where MKEnvMapReset empties only the lists. The grey word is
// given its own start value: MKEnvMapSetFade(1.0f) would store 0x00FFFFFF instead.
void MKEnvMapStateReset()
{
    g_mkEnvMap.reflectiveCount = g_mkEnvMap.environmentCount = 0;
    for (int i = 0; i < MK_ENVMAP_COLOURS; i++)
        g_mkEnvMap.colours[i] = kDefaultColours[i];
    g_mkEnvMap.fade = 1.0f;
    g_mkEnvMap.grey = 0x00C0C0C0;
    g_mkEnvMap.mainDone = 0;
}

// Its initialiser runs the reset at program start. It has to stay below g_mkEnvMap, as variables
// of one file are initialised in order.
static const int mk_envMapDefaults = (MKEnvMapStateReset(), 0);

// The entry starts as not yet rendered. Duplicates aren't looked for, so adding a model twice
// takes two places.
int MKEnvMapAddModel(int model)
{
    if (g_mkEnvMap.reflectiveCount >= MK_ENVMAP_REFLECTIVE_MAX) {
        MKPrintf(3, "Reflective object %d left out: the list holds %d\n", model, MK_ENVMAP_REFLECTIVE_MAX);
        return 0;
    }
    g_mkEnvMap.rendered[g_mkEnvMap.reflectiveCount] = 0;
    g_mkEnvMap.reflective[g_mkEnvMap.reflectiveCount++] = model;
    return 1;
}

int MKEnvMapRemoveModel(int model)
{
    for (int i = 0; i < g_mkEnvMap.reflectiveCount; i++) {
        if (g_mkEnvMap.reflective[i] != model)
            continue;
        // The last entry fills the gap, so order is not kept: removing 7 from 7, 8, 9 leaves 9, 8.
        // The rendered flag moves with its model. An unknown model changes nothing and still
        // returns 1.
        const int last = --g_mkEnvMap.reflectiveCount;
        g_mkEnvMap.reflective[i] = g_mkEnvMap.reflective[last];
        g_mkEnvMap.rendered[i] = g_mkEnvMap.rendered[last];
        break;
    }
    return 1;
}

int MKEnvMapAddEnvironmentModel(int model)
{
    if (g_mkEnvMap.environmentCount >= MK_ENVMAP_ENVIRONMENT_MAX) {
        MKPrintf(3, "Environment model %d left out: the list holds %d\n", model, MK_ENVMAP_ENVIRONMENT_MAX);
        return 0;
    }
    g_mkEnvMap.environment[g_mkEnvMap.environmentCount++] = model;
    return 1;
}

int MKEnvMapReset()
{
    g_mkEnvMap.reflectiveCount = 0;
    g_mkEnvMap.environmentCount = 0;
    g_mkEnvMap.mainDone = 0;
    return 1;
}

int MKEnvMapResetCounts()
{
    return MKEnvMapReset();
}

int MKEnvMapReflectiveCount()
{
    return g_mkEnvMap.reflectiveCount;
}
int MKEnvMapEnvironmentCount()
{
    return g_mkEnvMap.environmentCount;
}
int MKEnvMapMainMapDone()
{
    return g_mkEnvMap.mainDone;
}

int MKEnvMapReflective(int index)
{
    return index >= 0 && index < g_mkEnvMap.reflectiveCount ? g_mkEnvMap.reflective[index] : 0;
}

int MKEnvMapSetColours(int count, const uint32_t *colours)
{
    if (count > MK_ENVMAP_COLOURS) {
        MKPrintf(3, "%d reflection colours given, %d kept\n", count, MK_ENVMAP_COLOURS);
        count = MK_ENVMAP_COLOURS;
    }
    // Fewer colours than the table holds leave the rest as they were; a null pointer changes none.
    for (int i = 0; i < count && colours; i++)
        g_mkEnvMap.colours[i] = colours[i];
    return 1;
}

int MKEnvMapSetColour(int colourClass, uint32_t colour)
{
    if (colourClass < 0 || colourClass >= MK_ENVMAP_COLOURS)
        return 0;
    g_mkEnvMap.colours[colourClass] = colour;
    return 1;
}

uint32_t MKEnvMapGetColour(int colourClass)
{
    return colourClass >= 0 && colourClass < MK_ENVMAP_COLOURS ? g_mkEnvMap.colours[colourClass] : 0;
}

int MKEnvMapSetFade(float value)
{
    g_mkEnvMap.fade = value;
    // A fade of 0.5 gives 127, or 0x7F, and the grey 0x007F7F7F. Keep the value within 0 to 1, as
    // the mask wraps and doesn't clamp.
    const uint32_t g = (uint32_t)(int)(value * 255.0f) & 0xFF;
    g_mkEnvMap.grey = g * 0x010101u;
    return 1;
}

uint32_t MKEnvMapGreyWord()
{
    return g_mkEnvMap.grey;
}

uint32_t MKEnvMapScaleColour(uint32_t colour)
{
    // Scaling by 256 makes a fade of 1 leave each channel exact. At 0.5, 0xFFB21B03 becomes
    // 0xFF590D01, with alpha untouched.
    const uint32_t f = (uint32_t)(int)(g_mkEnvMap.fade * 256.0f);
    const uint32_t r = ((colour >> 16) & 0xFF) * f / 256, g = ((colour >> 8) & 0xFF) * f / 256,
                   b = (colour & 0xFF) * f / 256;
    return (colour & 0xFF000000u) | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

int MKEnvMapSetPerObject(int on)
{
    // Plane mode overrules the request and keeps this off.
    g_mkEnvMap.perObject = g_mkEnvMap.planeMode ? 0 : on != 0;
    return 1;
}

uint32_t MKEnvMapDiscVertices(int level)
{
    if (level < 1 || level > 7)
        return 0;
    // Level 7 gets the same count as level 6. Level 1 gives 9 vertices, level 3 gives 45 and level
    // 6 gives 381.
    const int rings = level < 6 ? level : 6;
    return 6u * (1u << rings) - 3u;
}

// The hooks return nothing, so these small wrappers drop the results of the functions they call.
static void MKEnvMapResetHook()
{
    MKEnvMapReset();
}

static void MKEnvMapAddHook(int model)
{
    MKEnvMapAddModel(model);
}

static void MKEnvMapRemoveHook(int model)
{
    MKEnvMapRemoveModel(model);
}

static void MKEnvMapRenderHook(int model)
{
    MKEnvMapRenderModels(model);
}

// Until this runs, the renderer's hooks don't lead to this facility.
void MKEnvMapInstall()
{
    g_mkRenderHooks.envMapReset = MKEnvMapResetHook;
    g_mkRenderHooks.envMapAddModel = MKEnvMapAddHook;
    g_mkRenderHooks.envMapRemoveModel = MKEnvMapRemoveHook;
    g_mkRenderHooks.envMapRenderModels = MKEnvMapRenderHook;
}
