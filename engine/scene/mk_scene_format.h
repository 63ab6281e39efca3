/** @file mk_scene_format.h Layout constants of scene files shared by the loader and the scene writer. */
#pragma once

#include <cstdint>

/** The key the first byte of every stored block name is XORed with. */
constexpr uint8_t MK_SCENE_NAME_KEY = 0x5A;
/** Bytes of the fixed file header and of a block header. */
constexpr uint32_t MK_SCENE_FILE_HEADER = 20;
constexpr uint32_t MK_SCENE_BLOCK_HEADER = 72;
/** Largest header size a file may give (20 fixed bytes and at most 1008 ignored ones). */
constexpr uint32_t MK_SCENE_FILE_HEADER_MAX = 1028;
/** A block tag from its three characters ("MDL" reads 0x004C444D). */
constexpr uint32_t MKSceneTag(const char (&t)[4])
{
    return (uint32_t)(uint8_t)t[0] | (uint32_t)(uint8_t)t[1] << 8 | (uint32_t)(uint8_t)t[2] << 16;
}
/** Model flags of MDL, LOD and XBS blocks. */
constexpr uint32_t MK_SCENE_MODEL_SKIP = 0x800;
constexpr uint32_t MK_SCENE_MODEL_MARK = 0x4000000;
/** Scene flag that switches folder bookkeeping on. */
constexpr uint32_t MK_SCENE_FOLDERS = 0x10;
