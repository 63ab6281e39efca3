/** @file skin_scene_writer.h A small skinned figure as scene blocks: a "CSF" skeleton, a skinned
 *  "XBS" mesh naming its bones and an "MCA" animation. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/scene_writer.h"
#include "tools/writers/sk_writer.h"

/** A two-bone arm: "upper" at the origin and "fore" one unit along x, both unturned. */
std::vector<SkWriterBone> SkinArmBones();
/** One second in which "upper" travels from (0, 0, 0) to (travel, 0, 0) and "fore" is turned
 *  by bend radians about z throughout. */
std::vector<SkWriterTrack> SkinArmTracks(float bend, float travel);
/** The scene blocks of the arm: skeleton (named name), mesh and animation, linked by the name
 *  key of name; the mesh's vertices lie along the arm and follow its bones. */
std::vector<SceneBlock> SkinArmBlocks(const std::string &name, float bend, float travel = 0.0f);
