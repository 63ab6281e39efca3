/** @file terrain_services.cpp What the terrain calls that other parts of the program own, with the
 *  do-nothing defaults it starts at. */
#include "railway/scenery/terrain/terrain_grid.h"

static int32_t NoScene(GfxTexture *[kTerrainTextures], uint32_t &)
{
    return 0;
}
static int32_t NoTunnelSet()
{
    return -1;
}
static void Nothing()
{}
static uint8_t NoChunk(int32_t, int32_t)
{
    return 0;
}
static int32_t NotTrackLaying()
{
    return 0;
}
static GfxTexture *NoReflection()
{
    return nullptr;
}

static TerrainServices sServices;

void ResetTerrainServices()
{
    sServices.loadScene = NoScene;
    sServices.tunnelListCount = NoTunnelSet;
    sServices.tunnelNumberChunks = Nothing;
    sServices.tunnelChunkAt = NoChunk;
    sServices.tunnelClearItems = Nothing;
    sServices.tunnelPlaceItems = Nothing;
    sServices.trackLayingGround = NotTrackLaying;
    sServices.setTrackLayingLight = Nothing;
    sServices.reflectionTexture = NoReflection;
}

TerrainServices &GetTerrainServices()
{
    if (sServices.loadScene == nullptr)
        ResetTerrainServices();
    return sServices;
}
