/** @file datagen_steam.cpp The steam scene: a soft puff texture and the steam template, for the
 *  rolling stock's scenes to carry (a stock scene sets the chimney offset and the model index).
 *  A PTL block names its texture by a path whose base name is a TXT block earlier in the same
 *  scene, so the texture comes first. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/particle_writer.h"
#include "tools/writers/scene_writer.h"

int DatagenSteam(const char *root)
{
    const float chimney[3] = {0.0f, 0.0f, 0.0f};
    const PtlBlock steam = SteamBlock("textures\\effects\\steam.p32", chimney);
    const std::vector<SceneBlock> blocks = {SceneBlock{"TXT", "steam", SteamTexture(32)},
                                            SceneBlock{"PTL", "steam", BuildPtlBlock(steam)}};
    return DatagenWriteFile(root, "scenes\\effects\\steam.msf", BuildScene(blocks));
}
