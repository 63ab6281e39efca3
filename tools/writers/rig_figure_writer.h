/** @file rig_figure_writer.h A standing figure on the humanoid rig and a crate it can carry, as
 *  scene blocks: skeleton, skinned boxes naming their bones, and a still pose. */
#pragma once

#include <string>
#include <vector>

#include "tools/writers/scene_writer.h"
#include "tools/writers/sk_writer.h"

/** Bones of the figure (skeleton units, z up, facing +x, its left towards +y). */
enum {
    FIGURE_HIPS,
    FIGURE_HEAD,
    FIGURE_NOSE,
    FIGURE_LEFT_SHOULDER,
    FIGURE_LEFT_HAND,
    FIGURE_LEFT_FINGER31,
    FIGURE_LEFT_FINGER32,
    FIGURE_RIGHT_SHOULDER,
    FIGURE_RIGHT_HAND,
    FIGURE_RIGHT_FINGER31,
    FIGURE_RIGHT_FINGER32,
    FIGURE_BONES
};

std::vector<SkWriterBone> RigFigureBones();
/** A pose held for one second: every bone at rest, the hips travelling travel along x and the
 *  arms raised forward by raise radians. */
std::vector<SkWriterTrack> RigFigureTracks(float travel, float raise);
/** The figure's scene blocks, linked by the name key of name. */
std::vector<SceneBlock> RigFigureBlocks(const std::string &name, float travel = 0.0f, float raise = 0.0f);
/** The crate's still pose: both bones at rest for one second. */
std::vector<SkWriterTrack> RigCrateTracks();
/** A crate: bone 0 at its near end, bone 1 at its far end 0.5 along x; blocks as above. */
std::vector<SceneBlock> RigCrateBlocks(const std::string &name);
