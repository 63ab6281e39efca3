/** @file mk_deferred.h The deferred list: see-through models, camera-facing quads, particle
 *  systems and environment-mapped models of one view, drawn farthest first after the opaque scene. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct MKModel;

enum {
    MK_DEFER_MODEL = 1,
    MK_DEFER_FLARE = 2,
    MK_DEFER_PARTICLES = 3,
    MK_DEFER_ENVMAP = 4,
    MK_DEFER_DEFAULT_MAX = 512,
};
/** The key that puts an item before every other of its view. */
constexpr float MK_DEFER_FIRST_KEY = 1.0e23f;

struct MKDeferredItem {
    MKDeferredItem *next;
    float key; ///< the chain runs in descending key order
    uint32_t type;
    uint32_t payload[16]; ///< a world matrix, a flare's position, size and words, or a handle
    MKModel *model;
    uint32_t partMask; ///< bit i selects part i
    uint32_t colour;   ///< alpha x 255 in the top byte; bit 0: the matrix is in view space
};

/** Allocates the table; an earlier table is replaced only while it holds no item. */
int MKSetMaxDeferredItems(int count);
int MKDeferModel(MKModel *model, uint32_t partMask, float key, const MKMatrix *world, uint32_t flags);
int MKDeferFlare(const float *position, float size, uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4,
                 float key);
int MKDeferParticleSystem(int handle, float key);
int MKDeferEnvMapModel(int handle, float key);
int MKDeferInsert(MKDeferredItem *item);
int MKRenderDeferredItems();
int MKSetNoDefer(int flag);
int MKGetNoDefer();
/** Items waiting, capacity, and the head of the chain (tests). */
int MKDeferredCount();
int MKDeferredCapacity();
const MKDeferredItem *MKDeferredHead();
/** Frees the table (tests). */
void MKDeferredShutdown();
