/** @file model_samples.h Small complete models and textures of every form, for tests and fuzz seeds. */
#pragma once

#include "tools/writers/model_writer.h"
#include "tools/writers/texture_writer.h"

/** A two-part quad model (a list part and a strip part) with the given vertex flags. */
NgmModel SampleNgm(uint32_t vertexFlags = 1 | 2 | 4, const std::string &texture = "");
/** An old-style image of two triangles; skinWord 0, 0xBBBBCCCC (palette skin with two node
 *  names) or a node count (node form with tracks, steps and keys). */
OldModel SampleOldModel(uint32_t skinWord = 0);
/** A split model of one quad. */
SplitFiles SampleSplit(int marker = 0);
/** A mesh description of one skinned quad with two node names. */
MeshDescription SampleMesh();
/** A palette whose entry i is (i, 255 - i, i / 2, 255). */
TexturePalette SamplePalette();
/** A w x h image of palette indices (x + y * 3) & 255. */
std::vector<uint8_t> SamplePixels(int width, int height);
