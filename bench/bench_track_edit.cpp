/** @file bench_track_edit.cpp Rejoining a full layout, as a drag does every frame. */
#include <benchmark/benchmark.h>

#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"

/** Lays a full layout of one piece type in rows of 32, each row a joined line. */
static void LayFullLayout(uint32_t type)
{
    ClearLayout();
    const uint32_t perRow = 32;
    for (uint32_t i = 0; i < kMaxLaidPieces; i++) {
        if (i % perRow == 0) {
            OpenEnd &end = gTrackLayout.openEnds[0];
            end.position = Vector4(270.0f, -300.0f + 10.0f * float(i / perRow) * 0.9f, 0.0f);
            end.forward = Vector4(-1, 0, 0);
            end.side = Vector4(0, -1, 0);
            end.up = Vector4(0, 0, 1);
            gTrackLayout.openEndCount = 1;
            gTrackLayout.selectedOpenEnd = 0;
        }
        // A flexible piece continues from its far end only once its curve was built twice unchanged.
        if (type == TRACK_FLEXIBLE && !CreatePreviewPiece(type))
            break;
        if (!CreatePreviewPiece(type) || !CommitPiece())
            break;
    }
}

static void BM_RebuildConnectionsFullLayout(benchmark::State &state)
{
    LayFullLayout(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        RebuildConnections();
    state.counters["pieces"] = gTrackLayout.pieceCount;
    state.counters["open ends"] = gTrackLayout.openEndCount;
}
// Straights, then flexible track, whose curves are rebuilt on every rejoin.
BENCHMARK(BM_RebuildConnectionsFullLayout)->Arg(TRACK_STRAIGHT)->Arg(TRACK_FLEXIBLE)->Unit(benchmark::kMicrosecond);
