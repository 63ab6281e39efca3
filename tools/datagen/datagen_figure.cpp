/** @file datagen_figure.cpp The character scene: a figure on the humanoid rig and the crate it
 *  can carry, each with its skeleton, skinned mesh and a still pose. No screen of the program
 *  shows them; the scene is there for whatever loads characters. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/rig_figure_writer.h"

int DatagenFigure(const char *root)
{
    std::vector<SceneBlock> blocks = RigFigureBlocks("figure");
    const std::vector<SceneBlock> crate = RigCrateBlocks("crate");
    blocks.insert(blocks.end(), crate.begin(), crate.end());
    return DatagenWriteFile(root, "scenes\\figure.msf", BuildScene(blocks));
}
