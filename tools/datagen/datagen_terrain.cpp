/** @file datagen_terrain.cpp The terrain scene and the tunnel scene. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/terrain_scene_writer.h"

int DatagenTerrain(const char *root)
{
    return DatagenWriteFile(root, "scenes\\terrain.msf", BuildTerrainScene()) &&
           DatagenWriteFile(root, "scenes\\tunnels2.msf", BuildTunnelScene());
}
