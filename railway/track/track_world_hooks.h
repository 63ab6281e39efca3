/** @file track_world_hooks.h What track editing and picking ask of the world, the picker and the drawing. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/flex_curve.h"

/**
 * Editing and picking read a few words that belong to the world and user interface
 * (whether the piece being laid is shown, the message banner, the piece under the
 * pointer), ask the renderer whether a point is in view and cast rays
 * at collision boxes, and tell the track-laying screen and the trains what changed.
 * Each is a function pointer with a default that lets the track code run headless:
 * the piece being laid is shown and in view, rays hit nothing, nothing is hovered,
 * messages and notices go nowhere. The owning subsystems fill the pointers in.
 */
struct TrackWorldHooks {
    uint32_t (*previewShown)(); ///< the world's preview flag: 1 while the piece being laid is shown
    void (*showMessage)(const char *text, uint32_t argb); ///< the message banner
    int32_t (*hoveredPiece)();                            ///< the picker's track piece under the pointer, -1 for none
    uint32_t (*highlightMode)();                          ///< the track drawing's highlight mode (bits 1, 2, 4)
    uint32_t (*sphereInFrustum)(const Vector4 &centre, float radius); ///< 1 when the sphere is in view
    /** Distance along the ray to the nearest box of a picking tree placed at the identity; 1e20 for none. */
    float (*rayCastTree)(const FlexTree *tree, const Vector4 &origin, const Vector4 &direction);
    /** Distance along the ray to a model's collision boxes, the model placed at position with axes a and b. */
    float (*rayCastModel)(uint32_t model, const Vector4 &position, const Vector4 &axisA, const Vector4 &axisB,
                          const Vector4 &origin, const Vector4 &direction);
    void (*inclineIndicator)(); ///< the track-laying screen shows the gradient selection again
    /**
     * Undo replaced the piece table: newIndexOfOld[i] is where the piece that stood at i
     * now stands, -1 when it is gone. Called only when some index changed.
     */
    void (*remapRakeTrackIndices)(const int32_t *newIndexOfOld, uint32_t oldCount);
    void (*buildTrackMeshes)(); ///< rebuild the shared track meshes and point templates
};

/** Ray distance that means "no hit". */
constexpr float kTrackNoHit = 1e20f;

/** @return the hooks; never null, every pointer set. */
TrackWorldHooks &GetTrackWorldHooks();

/** Puts every hook back to its headless default. */
void ResetTrackWorldHooks();
