/** @file mk_envmap_render.cpp The device side of the environment-map facility. */
#include "engine/render/mk_envmap_internal.h"

static const int MK_E_FAIL = (int)0x80004005u;

int MKEnvMapCreate() { return MK_E_FAIL; }
int MKEnvMapEnable()
{
    g_mkEnvMap.enabled = 1;
    if (MKEnvMapCreate() != 1)
        g_mkEnvMap.enabled = 0;
    return g_mkEnvMap.enabled;
}
int MKEnvMapDisable()
{
    g_mkEnvMap.enabled = 0;
    return 1;
}
int MKEnvMapRelease() { return 1; }
int MKEnvMapRender() { return 1; }
int MKEnvMapRenderModels(int) { return 1; }
GfxTexture *MKEnvMapMainTexture() { return g_mkEnvMap.mainMap; }
uint32_t MKEnvMapDiscVertexCount(int level) { return level >= 1 && level <= 7 ? g_mkEnvMap.discVertexCount[level] : 0; }
int MKTextureLoadCube(const char *const[6]) { return 0; }
