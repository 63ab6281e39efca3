/** @file track_services.h Hooks through which the track code reaches subsystems built after it. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class FlexCurve;

/**
 * The track model is pure geometry, but a few of its operations need answers from
 * other subsystems: the engine handle of a piece's model, the terrain height under a
 * point, a terrain rebuild after the layout changed, the rakes' renumbering when a
 * piece is deleted and the release of a flexible curve's device buffers. Each is a
 * plain function pointer here. Every pointer starts at a default that does nothing
 * (handle 0, height 0), so the track code runs headless in tests; the subsystems that
 * own the real work fill the pointers in at start-up.
 */
struct TrackServices {
    uint32_t (*pieceModel)(uint32_t slot);      ///< engine model handle of a track-asset piece-model slot; 0 = none
    uint32_t (*bridgeModel)(uint32_t index);    ///< engine model handle of bridge model 0 or 1; 0 = none
    float (*terrainHeightAt)(float x, float y); ///< smooth terrain height at a world point, positive up
    void (*terrainRebuild)();                   ///< rebuild the terrain around the track after a layout change
    void (*renumberRakeTrackIndices)(uint32_t piece); ///< piece indices above the deleted piece move down by one
    void (*releaseFlexBuffers)(
        FlexCurve &curve); ///< release a curve's device buffers (handles are zeroed by the caller)
    /** 1 when the table top holds a footprint (its corners in order round it, x and y); default 1. */
    uint32_t (*footprintOnTable)(const Vector4 *corners, uint32_t count);
    /** Moves a point to the deepest point of the table top (the middle of its widest part), the nearest of
     *  equally deep ones; 1 when there is a table. Default: 0, no table. */
    uint32_t (*deepestTablePoint)(float &x, float &y);
};

/** @return the hooks the track code calls; never null, every pointer set. */
TrackServices &GetTrackServices();

/** Puts every hook back to its do-nothing default. */
void ResetTrackServices();
