/** @file terrain_hooks.h The terrain's answers to the track: its height sampler and a rebuild request. */
#pragma once

#include <cstdint>

/** Points the track's terrain hooks at the terrain: heights from its sampler, rebuilds as requests. */
void TerrainInstallTrackHooks();
/** Asks for a TerrainRebuild; any number of requests in a frame give one rebuild. */
void TerrainRequestRebuild();
/** Runs the requested rebuild, if any (once a frame, before drawing). @return 1 when it rebuilt */
int32_t TerrainRunRequestedRebuild();
