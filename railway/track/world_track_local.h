/** @file world_track_local.h The program's track as the World calls it. */
#pragma once

#include "railway/track/world_track.h"

/** Each call reaches the track's assets, meshes and drawing; the bench derives from it to time the draw. */
class WorldTrackLocal : public WorldTrack {
public:
    void LoadTrackAssets() override;
    void ReleaseTrackMeshes() override;
    void ReleaseAllFlexBuffers() override;
    void DrawTrackLayout(uint32_t highlight, uint32_t trackScreen, uint8_t schematicView) override;
    void ApplyQuality(uint32_t detail, float detailDistance, uint32_t quality) override;
};
