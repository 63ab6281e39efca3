/**
 * @file mk_renderstate.cpp The render-state stack.
 *
 * All drawing sets render states the same way: push a level, set what the drawing needs, draw,
 * pop. Each level records the values set on it (a slot holds the unset mark until then), every set
 * goes to the device at once, and a pop sends the recorded slots of the level below back to the
 * device, so that a drawing puts back whatever the code around it had chosen. A state set only
 * inside a pushed level, and never on the level below, stays on the device after the pop: that is
 * what the callers expect, and it keeps a pop to one device call per recorded slot.
 *
 * Eight levels exist. A pop at level 0, a push past level 7 and a state number outside the table
 * are refused with a log line, where a careless caller would otherwise walk off the table.
 */

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"

static uint32_t mk_levels[MK_RENDER_STATE_LEVELS][MK_RENDER_STATE_SLOTS];
static int mk_level;
static int mk_immediate = 1;
static uint32_t mk_renderOption;
static uint32_t mk_lastVertexShader = 0xFFFFFFFFu;
int g_mkShaderMode;

static void MKSendLevel(int level)
{
    if (!g_pD3DDevice)
        return;
    for (uint32_t s = 0; s < (uint32_t)MK_RENDER_STATE_SLOTS; s++)
        if (mk_levels[level][s] != MK_RENDER_STATE_UNSET)
            g_pD3DDevice->SetRenderState(s, mk_levels[level][s]);
}

int MKSetRenderState(uint32_t state, uint32_t value)
{
    if (state >= (uint32_t)MK_RENDER_STATE_SLOTS) {
        MKPrintf(3, "render state %u is out of range\n", state);
        return 0;
    }
    if (value == MK_RENDER_STATE_UNSET)
        MKPrintf(3, "WARNING - setting render state to magic value \n");
    mk_levels[mk_level][state] = value;
    if (mk_immediate && g_pD3DDevice)
        g_pD3DDevice->SetRenderState(state, value);
    return 1;
}

int MKPushRenderStates()
{
    if (mk_level + 1 >= MK_RENDER_STATE_LEVELS) {
        MKPrintf(3, "render-state stack full: push refused\n");
        return 0;
    }
    mk_level++;
    MKClearRenderStateLevel(mk_level);
    return 1;
}

int MKPopRenderStates()
{
    if (mk_level == 0) {
        MKPrintf(3, "render-state stack empty: pop refused\n");
        return 0;
    }
    mk_level--;
    if (mk_immediate)
        MKSendLevel(mk_level);
    return 1;
}

int MKApplyRenderStates()
{
    if (!mk_immediate)
        MKSendLevel(mk_level);
    return 1;
}

int MKSendRenderStates()
{
    MKSendLevel(mk_level);
    return 1;
}

int MKClearRenderStateLevel(int level)
{
    if (level < 0 || level >= MK_RENDER_STATE_LEVELS)
        return 0;
    for (uint32_t &slot : mk_levels[level])
        slot = MK_RENDER_STATE_UNSET;
    return 1;
}

uint32_t MKSetRenderOption(uint32_t word)
{
    uint32_t previous = mk_renderOption;
    mk_renderOption = word;
    return previous;
}

int MKRenderStateLevel()
{
    return mk_level;
}

uint32_t MKRenderStateSlot(int level, uint32_t state)
{
    if (level < 0 || level >= MK_RENDER_STATE_LEVELS || state >= (uint32_t)MK_RENDER_STATE_SLOTS)
        return MK_RENDER_STATE_UNSET;
    return mk_levels[level][state];
}

int MKSetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    return g_pD3DDevice ? g_pD3DDevice->SetTextureStageState(stage, type, value) : GFX_ERR_INVALIDCALL;
}

int MKSetVertexShader(uint32_t handle)
{
    if (g_mkShaderMode) {
        if (handle == 0xFFFFFFFFu && g_mkDeviceHooks.vertexShaderForget)
            g_mkDeviceHooks.vertexShaderForget();
        mk_lastVertexShader = handle;
        return 0;
    }
    if (handle == mk_lastVertexShader)
        return 0;
    mk_lastVertexShader = handle;
    if (handle == 0xFFFFFFFFu || !g_pD3DDevice)
        return 0;
    return g_pD3DDevice->SetVertexShader(handle);
}

uint32_t MKGetCurrentVertexShader()
{
    return mk_lastVertexShader;
}

int MKSetShaderMode(int flag)
{
    int previous = g_mkShaderMode;
    if (flag == previous)
        return previous;
    g_mkShaderMode = flag;
    mk_lastVertexShader = 0xFFFFFFFFu;
    if (g_mkDeviceHooks.vertexShaderForget)
        g_mkDeviceHooks.vertexShaderForget();
    if (g_mkDeviceHooks.invalidateTransformCache)
        g_mkDeviceHooks.invalidateTransformCache();
    if (flag && g_pD3DDevice) {
        for (uint32_t stage = 0; stage < 4; stage++) {
            g_pD3DDevice->SetTextureStageState(stage, GFX_TSS_TEXCOORDINDEX, stage);
            g_pD3DDevice->SetTextureStageState(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
        }
        const float constants[4] = {0.0f, 2.0f, 0.5f, 1.0f};
        g_pD3DDevice->SetVertexShaderConstant(0, constants, 1);
    }
    return previous;
}
