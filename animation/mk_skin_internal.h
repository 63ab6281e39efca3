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
