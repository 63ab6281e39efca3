/** @file bench_layout_load.cpp Loading a full layout from memory: every section parsed, then committed.
 *  The figure to compare against is 100 ms a load. */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/mk_log.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/world/layout_file.h"

/** @return the file of a layout of 2048 straights laid in joined rows of 32 */
static std::vector<uint8_t> FullLayoutFile()
{
    ClearLayout();
    const uint32_t perRow = 32;
    for (uint32_t i = 0; i < kMaxLaidPieces; i++) {
        if (i % perRow == 0) {
            OpenEnd &end = gTrackLayout.openEnds[0];
            end.position = Vector4(270.0f, -300.0f + 9.0f * float(i / perRow), 0.0f);
            end.forward = Vector4(-1, 0, 0);
            end.side = Vector4(0, -1, 0);
            end.up = Vector4(0, 0, 1);
            gTrackLayout.openEndCount = 1;
            gTrackLayout.selectedOpenEnd = 0;
        }
        if (!CreatePreviewPiece(TRACK_STRAIGHT) || !CommitPiece()) break;
    }
    LayoutBufferSink sink;
    LayoutWrite(sink);
    return sink.bytes;
}

static void BM_LayoutLoadFromMemory(benchmark::State &state)
{
    MKSetLogLevel(0);
    std::vector<uint8_t> file = FullLayoutFile();
    uint32_t loaded = 1;
    for (auto _ : state) loaded &= LayoutLoadBytes(file.data(), file.size());
    state.counters["pieces"] = gTrackLayout.pieceCount;
    state.counters["loaded"] = loaded;
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LayoutLoadFromMemory)->Unit(benchmark::kMillisecond);
