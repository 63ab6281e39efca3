/** @file particle_writer.h PTL block data (particle-system templates) and LLN block data
 *  (two-point effects).
 *
 * PTL: magic 0xFAEA0001 (entries of 428 bytes from 336) or 0xFAEA0002 (entries of the size at
 * 336 from the offset at 12); entry count at 4; attach flags at 8; attach offset at 272 and the
 * axes X, Y, Z at 288, 304, 320. An entry is a 256-byte texture path and the template.
 *
 * LLN, this project's own layout: 0 magic "LLN1"; 4 end A and 20 end B (x, y, z, w); 36 the
 * ribbon colour (ARGB); 40 switches (1 sparks, 2 sprite at end A, 4 sprite at end B, 8 end A
 * attached, 16 end B attached); 44, 76, 108 and 140 the texture names of the ribbon, the sparks
 * and the two end sprites (32 bytes each); 172 and 196 the attachments of end A and end B (a
 * 1-based model index of the scene, a bone, 0 the model itself, and an offset x, y, z, w).
 * 220 bytes in all.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One template, field by field as stored after the texture path. */
struct PtlTemplate {
    std::string texturePath;
    int32_t count = 0;
    uint32_t blendMode = 0, flags = 0;
    int32_t lifeMin = 0, lifeMax = 0;
    float sizeMin = 0, sizeMax = 0, speedMin = 0, speedMax = 0;
    float spreadYMin = 0, spreadYMax = 0, spreadZMin = 0, spreadZMax = 0;
    float offsetYMin = 0, offsetYMax = 0, offsetZMin = 0, offsetZMax = 0;
    float sizeFactorBirth = 1, sizeFactorDeath = 1;
    uint32_t startColour = 0xFFFFFFFFu, endColour = 0xFFFFFFFFu; ///< ARGB
    float scale = 1;
    float position[4] = {}, axisX[4] = {}, axisY[4] = {}, axisZ[4] = {}, acceleration[4] = {};
    uint16_t columnsLog2 = 0, bone = 0, rowsLog2 = 0;
    int16_t countStep = 0;
    int32_t animSpeed = 0;
    uint32_t animMode = 0;
    float sortDistance = 0, depthBias = 0, damping = 0, extraVertical = 0;
};

struct PtlBlock {
    int version = 2;          ///< 1 or 2
    uint32_t entrySize = 460; ///< version 2 only
    uint32_t attachFlags = 0;
    float attachOffset[3] = {};
    float attachAxes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    std::vector<PtlTemplate> entries;
};

std::vector<uint8_t> BuildPtlBlock(const PtlBlock &block);

struct LlnAttachment {
    uint32_t modelIndex = 0;
    uint32_t bone = 0;
    float offset[4] = {};
};

struct LlnEffect {
    float endA[4] = {}, endB[4] = {};
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t switches = 0;
    std::string ribbonTexture, sparkTexture, textureA, textureB;
    LlnAttachment attach[2];
};

std::vector<uint8_t> BuildLlnBlock(const LlnEffect &effect);

/** The steam of a locomotive chimney: sorted, soft, rising and spreading (z grows downwards). */
PtlTemplate SteamTemplate(const std::string &texturePath);
/** A block of the steam template attached at a chimney (offset from the model's centre): the
 *  attach axes are the template's own, since an attached system takes its axes from the block. */
PtlBlock SteamBlock(const std::string &texturePath, const float chimney[3]);
/**
 * The block as a scene loaded at a model load scale must store it. The loader multiplies a template's sizes,
 * speeds, offsets, acceleration and emitter position and the block's attach offset by the load scale (a
 * model's vertices by a hundred times it), so they are stored divided by it; the spreads, which only set
 * directions, stay.
 */
PtlBlock PtlBlockAtLoadScale(PtlBlock block, float loadScale);
/** A soft round puff of size x size: white, its alpha falling off from the middle (P32 image). */
std::vector<uint8_t> SteamTexture(int size);
