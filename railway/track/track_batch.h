/** @file track_batch.h The laid track drawn from static world-space batches, cell by cell of the table. */
#pragma once

#include <cstdint>

/**
 * Draws every batched piece that is in view and not tinted: each cell's merged passes, pass by
 * pass over the cells, built again only where pieces came, went or changed. Run by the layout draw
 * in the 3-D views before it draws the pieces that are drawn on their own.
 * @return 1 when batching is on and the pieces it drew are to be skipped (TrackPieceBatched)
 */
uint32_t DrawTrackBatches();
/** @return 1 when the last DrawTrackBatches drew the piece, or left it out of view, as part of a cell. */
uint32_t TrackPieceBatched(uint32_t piece);
/** Lets every cell's buffers go; the cells are made again at their next draw (device lost, meshes rebuilt). */
void ReleaseTrackBatches();
/** Switches batching on (1, as at start) or off (0: every piece is drawn on its own, as tests compare). */
void SetTrackBatching(uint32_t on);
/** Switches the cells' merged far form on (1, as at start) or off (0: far cells draw their pieces' own far
 *  forms, as tests compare). */
void SetTrackFarMerging(uint32_t on);

/** What the batches hold and did, for tests and the benchmark. */
struct TrackBatchStats {
    uint32_t cells;         ///< cells holding pieces
    uint32_t batchedPieces; ///< pieces drawn from cells
    uint32_t builds;        ///< cell forms made since the start (far and near forms counted apart)
    uint32_t cellsDrawn;    ///< cells in view at the last draw
    uint32_t nearCells;     ///< of those, cells drawn in the near form
    uint32_t triangles;     ///< triangles the cells drew at the last draw
    uint32_t mergedCells;   ///< of the cells in view, those drawn in their merged far form
    uint32_t mergedBuilds;  ///< merged far forms made since the start
};
/** @return the figures as the last DrawTrackBatches left them. */
const TrackBatchStats &GetTrackBatchStats();
