/** @file scenic_services.h Hooks through which the scenery code reaches the terrain, the models and the camera. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/**
 * Placed scenic items need the terrain height under them, their model's local box and
 * pivot, a ray test against a model's collision block, the room's floor outline, the
 * table's outlines, a way to tell the user why an edit was refused, the camera's frustum
 * and a way to draw the culled items. Those belong to subsystems built elsewhere, so each
 * is a function pointer here with a default that does nothing (flat ground, empty boxes,
 * rays that miss, no room, a table everywhere, no message, no camera, no drawing); the
 * owners fill the pointers in at start-up, and the scenery runs headless in tests.
 */
struct ScenicServices {
    float (*terrainHeightAt)(float x, float y); ///< terrain height at a world point, positive up
    /** Local bounding box of a model. */
    void (*modelBox)(uint32_t model, Vector4 &outMin, Vector4 &outMax);
    Vector4 (*modelPivot)(uint32_t model); ///< a model's local pivot
    /** @return 1 when the ray hits the model placed at position turned by rotation degrees; distance set then. */
    uint32_t (*rayCastModel)(uint32_t model, const Vector4 &position, float rotation, const Vector4 &origin,
                             const Vector4 &direction, float &outDistance);
    uint32_t (*insideRoomFloor)(float x, float y); ///< 1 when no room is chosen or the point lies on its floor
    /** 1 when the table top holds a footprint (its corners in order round it, x and y). */
    uint32_t (*footprintOnTable)(const Vector4 *corners, uint32_t count);
    void (*showMessage)(const char *text, uint32_t argb); ///< tells the user why an edit was refused
    /** @return 1 with the eye and the six frustum planes (a point and an inward normal each); 0 with no camera. */
    uint32_t (*cameraFrustum)(Vector4 &outEye, Vector4 outPoints[6], Vector4 outNormals[6]);
    void (*drawScenicList)(const uint32_t *ids, uint32_t count); ///< draws the culled items
    void (*modelVisibilityTest)(uint32_t on);                    ///< the engine's own per-model frustum test on or off
    uint32_t (*placingFurniture)(); ///< 1 while the World places furniture: the selected item pulses
};

/** @return the hooks the scenery calls; never null, every pointer set. */
ScenicServices &GetScenicServices();

/** Puts every hook back to its do-nothing default. */
void ResetScenicServices();
