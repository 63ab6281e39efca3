/** @file world_track.h What the World asks of the track beyond its editing code: assets, drawing and the quality
 *  settings. One interface, its do-nothing base and the one in use. */
#pragma once

#include <cstdint>

/**
 * The track's editing, selection, undo and picking are called directly; its assets and its drawing are reached
 * through this interface (the TRACKLAY screen is reached through the HUD's screen table), so the World runs over
 * an empty table in tests. The program's track is WorldTrackLocal (world_track_local.h); tests derive from
 * NoWorldTrack and replace what they watch.
 */
class WorldTrack {
public:
    virtual ~WorldTrack() = default;

    virtual void LoadTrackAssets() = 0;       ///< empties the layout and loads "scenes\track.msf"
    virtual void ReleaseTrackMeshes() = 0;    ///< releases the procedural meshes' device buffers
    virtual void ReleaseAllFlexBuffers() = 0; ///< releases every flexible curve's render buffers
    /** Draws every laid piece and the piece being laid with the current camera. */
    virtual void DrawTrackLayout(uint32_t highlight, uint32_t trackScreen, uint8_t schematicView) = 0;
    /** The track detail flag and distance, under the program's quality setting (a GraphQuality). */
    virtual void ApplyQuality(uint32_t detail, float detailDistance, uint32_t quality) = 0;
};

/** No assets, nothing drawn. The World uses it until the program sets its own track; tests derive from it. */
class NoWorldTrack : public WorldTrack {
public:
    void LoadTrackAssets() override {}
    void ReleaseTrackMeshes() override {}
    void ReleaseAllFlexBuffers() override {}
    void DrawTrackLayout(uint32_t, uint32_t, uint8_t) override {}
    void ApplyQuality(uint32_t, float, uint32_t) override {}
};

/** @return the track the World calls; a NoWorldTrack until SetWorldTrack names another. */
WorldTrack &GetWorldTrack();

/** The World calls TRACK from now on; null puts the do-nothing one back. TRACK outlives its use. */
void SetWorldTrack(WorldTrack *track);

/** @return the program's track. */
WorldTrack &LocalWorldTrack();
