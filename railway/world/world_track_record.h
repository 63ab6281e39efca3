/** @file world_track_record.h What the World asks of the track beyond its editing code: assets, drawing
 *  and the quality settings. */
#pragma once

#include <cstdint>

/**
 * The track's editing, selection, undo and picking are called directly; its assets and its drawing
 * are built elsewhere and reached through these pointers (the TRACKLAY screen is reached through the
 * HUD's screen table). Each starts at a default that does nothing (no assets, nothing drawn), so the
 * World runs over an empty table in tests; the track drawing fills the pointers in.
 */
struct WorldTrackRecord {
    void (*loadTrackAssets)();       ///< empties the layout and loads "scenes\track.msf"
    int32_t (*releaseTrackMeshes)(); ///< releases the procedural meshes' device buffers; 1
    void (*releaseAllFlexBuffers)(); ///< releases every flexible curve's render buffers
    /** Draws every laid piece and the piece being laid with the current camera. */
    void (*drawTrackLayout)(uint32_t highlight, uint32_t trackScreen, uint8_t schematicView);
    void (*applyQuality)(uint32_t detail, float detailDistance); ///< the track detail flag and distance
};

/** @return the record; never null, every pointer set. */
WorldTrackRecord &GetWorldTrackRecord();

/** Puts every pointer back to its do-nothing default. */
void ResetWorldTrackRecord();
