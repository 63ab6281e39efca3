/** @file world_terrain_tools.h The World's terraforming cursor and tunnel set. */
#pragma once

/** Points the World's scenery record at the terraforming cursor and the tunnels. */
void InstallWorldTerrainTools();
