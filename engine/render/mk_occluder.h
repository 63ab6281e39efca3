/** @file mk_occluder.h Occluders: flat polygons (with holes) and box zones that hide models.
 *
 * Occluder entry (the data of an "OCC" block; 32-bit little-endian words, at least 0x338 bytes):
 *   0x000 point count n (polygons, 3 to 16), 0x004 n points of x, y, z and one float not read;
 *   for a box zone 0x004 centre, 0x014, 0x024 and 0x034 the three half axes (x, y, z, unused);
 *   0x304 flags (2 box zone, else 4 type 2, else 8 type 3, else polygon), 0x330 parent (0 or the
 *   1-based occluder number), 0x334 model (0 or a model handle).
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_geometry.h"
#include "engine/core/mk_maths.h"

enum {
    MK_OCCLUDER_ENTRY_SIZE = 0x338,
    MK_OCCLUDER_POINTS_MAX = 16,
    MK_OCCLUDER_VIEWS = 4,
    MK_OCCLUDER_ZONES_MAX = 63, ///< zone numbers 1..63 fit the two 64-bit masks
    MK_OCCLUDER_POLYGON = 0,
    MK_OCCLUDER_ZONE = 1,
};

int MKOccludersAlloc(int capacity);
/** Frees the table (capacity back to 0). */
void MKOccludersFree();
int MKOccluderAdd(const uint8_t *entry, uint32_t size);
int MKOccludersClear();
/** Gives back every occluder after the first count. */
int MKOccludersTruncate(int count);
int MKOccludersSetView(int index);
int MKOccludersGetView();
int MKOccluderCount();
int MKOccluderGetType(int number);
int MKOccluderGetParent(int number);
uint32_t MKOccluderGetModelKey(int index);
int MKOccluderIsActive(int number);
int MKOccluderIsVisible(int number);
int MKOccluderModelBox(int handle, MKSOrientedBox *box);
int MKOccluderBuildPlanes(int number, int mode);
int MKOccludersBuildTree();
int MKOccluderUpdateModelZones(int handle);
int MKOccluderModelInZone(int handle, int number);
int MKOccluderModelTouchesZone(int handle, int number);
int MKOccluderTestModel(int handle, int unused);
int MKOccluderTestSphere(const Vector4 *sphere);
int MKOccluderHidesModelBox(int model, int number);
int MKOccluderEyeInZone(int number);
int MKOccluderDrawDebug(int number);
/** The selection switch and mask: while the switch is on, only occluders whose bit
 *  (1 << (number & 31)) is in the mask are considered by MKOccluderTestModel. */
void MKOccludersSetSelection(int on, uint32_t mask);
/** Draws the moved points at every plane rebuild (a debugging aid; off at start). */
void MKOccludersSetDebugRibbons(int on);

/** The ribbon drawer for debugging displays, filled by the scene layer. */
extern int (*g_mkOccluderRibbon)(int count, const Vector4 *points, const Vector4 *normal, float halfWidth,
                                 uint32_t colour, int texture, uint32_t flags);

/** Fills the renderer's occluder entry. */
void MKOccluderInstall();
