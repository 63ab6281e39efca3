/** @file terrain_hooks.cpp The track's terrain hooks.
 *
 * A drag in the track editor changes the layout on every pointer move, and each change asks for a
 * terrain rebuild; running each request at once would rebuild many times a frame. The requests only
 * raise a flag, which the frame runs once before drawing.
 */
#include "railway/scenery/terrain/terrain_hooks.h"

#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/track/track_services.h"

static int32_t sRebuildRequested = 0;

void TerrainRequestRebuild()
{
    sRebuildRequested = 1;
}

int32_t TerrainRunRequestedRebuild()
{
    if (!sRebuildRequested)
        return 0;
    sRebuildRequested = 0;
    TerrainRebuild();
    return 1;
}

void TerrainInstallTrackHooks()
{
    TrackServices &services = GetTrackServices();
    services.terrainHeightAt = TerrainHeightAt;
    services.terrainRebuild = TerrainRequestRebuild;
}
