/** @file mk_skin_internal.h What the skinned-character files share: the model binding and the
 *  slot hand-over. */
#pragma once

#include <cstdint>

#include "animation/mk_skin.h"

struct MKModel;

/** The engine model when the handle is valid and it has a node-name table, else null. */
MKModel *MKSkinBoundModel(int model);
uint32_t MKSkinBindingIndex(const MKModel *m);
void MKSkinBindingSetIndex(MKModel *m, uint32_t index);
/** Entries of the table, bounded by the table's size. */
uint32_t MKSkinBindingCount(const MKModel *m);
/** The record bound to the model, or null. */
MKSkinModelRecord *MKSkinRecordOf(int model);
/** The same, only when the record is in use and its runtime model exists. */
MKSkinModelRecord *MKSkinLiveRecordOf(int model);
int MKSkinFindFreeSlot(uint32_t key);
void MKSkinTakeSlot(int slot, int index, MKSkinModelRecord *r);
/** The defaults every new character starts from. */
void MKSkinNewCharacter(MKSkinModelRecord *r);
/** Bone 0 names itself as parent: the drawer and the dump read it so; posing treats it as a root. */
void MKSkinMakeRootOwnParent(MKSkinModelRecord *r);
/** Engine units per skeleton unit. A skinned mesh is loaded at a hundred times the size its
 *  file gives, so everything that leaves the skeleton for the engine (bone matrices, bone
 *  positions, the root's travel, `correction`, bounds) is scaled by this. */
constexpr float MK_SKIN_ENGINE_SCALE = 100.0f;
/** A skeleton-space point in the engine model's space, before `correction`: scaled, z turned
 *  over, and x too for a mirrored model. */
Vector4 MKSkinToModelSpace(const SkVec3 &p, int mirror);
/** The 1-based index of a record. */
int MKSkinIndexOf(const MKSkinModelRecord *r);
/** Bone 0's absolute translation, zero without bones. */
SkVec3 MKSkinRootTranslation(MKSkinModelRecord *r);
/** The model's own mirror flag, or that of its instance source when it takes it from there. */
int MKSkinMirrorOf(const MKModel *m);
/** Moves the model by a root displacement (x, y in skeleton units) along its horizontal axes. */
void MKSkinMoveAlongAxes(int model, float dx, float dy);
/** The carry-in-hand and look-at steps that end every update that advanced n frames. */
void MKSkinRigStep(int model, MKSkinModelRecord *r, int n);
/** A new animation loaded from a file (made with new, so the tables may delete it), or null. */
SkCoreAnimation *MKSkinNewAnimationFromFile(const char *fileName);
