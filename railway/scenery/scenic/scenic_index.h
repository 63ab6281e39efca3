/** @file scenic_index.h World boxes of the placed scenic items and the tree that culls them each frame. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr uint32_t kMaxScenicEntries = 4096;  ///< one entry per placed item
constexpr uint32_t kMaxScenicNodes = 8192;    ///< a tree over 4096 entries needs 8191
constexpr float kScenicFarDistance = 3000.0f; ///< items beyond this distance from the eye are not drawn

/** One placed item as the index sees it. */
struct ScenicIndexEntry {
    Vector4 position; ///< the item's position
    uint32_t model;   ///< its model handle
    Vector4 boxMin;   ///< world box, least corner (w = 0)
    Vector4 boxMax;   ///< world box, greatest corner (w = 0)
};

/** A node of the tree: a box over a range of the order array. */
struct ScenicIndexNode {
    Vector4 boxMin;       ///< least corner of the range's boxes
    Vector4 boxMax;       ///< greatest corner
    uint32_t first;       ///< first order slot covered
    uint32_t end;         ///< one past the last
    uint32_t children[2]; ///< child nodes; 0 for a leaf
};

/** A culling plane: a point c is outside when normal . c + distance > 0. */
struct ScenicPlane {
    Vector4 normal;    ///< pointing out of the view
    float distance;    ///< the plane's offset
    uint8_t useMax[3]; ///< 1 where the normal's component is at most 0: the corner most inside takes the maximum
};

/** The index: entries by instance index, the tree, the frustum and the visible list. */
struct ScenicIndex {
    ScenicIndexEntry entries[kMaxScenicEntries]; ///< indexed by instance
    uint32_t entryCount;                         ///< entries in use
    uint32_t order[kMaxScenicEntries];           ///< instance indices; nodes cover ranges of it
    ScenicIndexNode nodes[kMaxScenicNodes];      ///< node 0 is the root
    uint32_t nodeCount;                          ///< nodes in use
    ScenicPlane planes[6];                       ///< the frustum of the frame
    uint32_t visible[kMaxScenicEntries];         ///< instance indices culled into view
    uint32_t visibleCount;                       ///< entries in visible
};

/** Results of BoxInViewFrustum. */
enum ScenicCull : uint32_t {
    SCENIC_CROSSING = 0, ///< partly in view
    SCENIC_INSIDE = 1,   ///< wholly in view
    SCENIC_OUTSIDE = 2,  ///< wholly out of view
};

/** @return the one index (read only; change it through the functions below). */
const ScenicIndex &GetScenicIndex();

/** Empties the index: no entries, the root an empty leaf. */
void ScenicIndexClear();

/**
 * Appends an entry; items are added in instance order, so entry id is entry number id.
 * @return 1 when added, 0 when the index is full or id is not the next entry
 */
uint32_t ScenicIndexAdd(uint32_t model, uint32_t id, const Vector4 &position, int32_t rotation);

/**
 * Fills entry id: position, model and the world box of the model turned by rotation
 * degrees about the vertical with its pivot on position.
 */
void ScenicIndexSetEntry(uint32_t model, uint32_t id, const Vector4 &position, int32_t rotation);

/** Removes entry id; the entries after it move down one place. */
void ScenicIndexRemove(uint32_t id);

/** Builds the tree over the entries again. */
void ScenicIndexRebuild();

/**
 * Sets the culling planes from the camera's planes, the far one pulled in to 3000 units from the eye.
 * @param eye the camera's position
 * @param points a point on each plane (the third is the far plane)
 * @param normals each plane's normal, pointing into the view
 */
void BuildViewFrustumPlanes(const Vector4 &eye, const Vector4 points[6], const Vector4 normals[6]);

/** @return SCENIC_OUTSIDE, SCENIC_INSIDE or SCENIC_CROSSING for a box against the culling planes. */
uint32_t BoxInViewFrustum(const Vector4 &boxMin, const Vector4 &boxMax);

/** Refills the visible list from the tree against the current planes. */
void CullScenics();

/** Culls against the camera and draws the visible items, with the engine's per-model test off meanwhile. */
void CullAndDrawScenics();

/** @return rotation in whole degrees, reduced modulo 360 first (0 for a value that is not a number). */
int32_t ScenicWholeDegrees(float rotation);
