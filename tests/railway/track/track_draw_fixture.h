/** @file track_draw_fixture.h The track state the drawing tests start from and leave behind. */
#pragma once

#include "railway/track/track_assets.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_world_hooks.h"
#include "tests/railway/track/track_fixture.h"

/** The empty layout, hooks that do nothing, no drawing resources yet and the first quality. */
inline void StartTrackDrawing()
{
    ResetTrackTables();
    ResetTrackWorldHooks();
    ResetTrackDrawHooks();
    gTrackAssets = TrackAssets{};
    SetTrackQuality(GRAPH_QUALITY_MEDIUM);
}

/** Frees the meshes and flexible-track buffers a test made and puts the tables and hooks back. */
inline void StopTrackDrawing()
{
    ReleaseTrackMeshes();
    ReleaseAllFlexBuffers();
    ResetTrackTables();
    ResetTrackWorldHooks();
    ResetTrackDrawHooks();
}
