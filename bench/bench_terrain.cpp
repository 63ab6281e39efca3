/** @file bench_terrain.cpp The terrain's rebuilds on the recording device: the full rebuild after a raise
 *  (run every frame the button is held) and TerrainRebuild with a full layout (run every frame of a drag).
 *  Compare with the 33.3 ms frame budget; the aim is a quarter of it each. */
#include <benchmark/benchmark.h>

#include "tests/railway/scenery/terrain_fixture.h"

/** A large curved table, hills and hollows, painted patches, and track across it. */
static void HillyPaintedTerrain(int32_t rows, int32_t perRow)
{
    StartTerrain();
    AddRing(0, 0, 480, 24, 1);
    TerrainRebuildWithTable();
    for (int32_t k = 0; k < 12; k++) {
        float x = -300.0f + 55.0f * static_cast<float>(k), y = (k % 3 - 1) * 160.0f;
        for (int32_t n = 0; n < 8; n++) TerrainHeightBrush(x, y, 60, k % 4 == 3 ? kTerrainBrushLower : kTerrainBrushRaise);
        TerrainPaintBrush(y, x, 40, static_cast<uint8_t>(k % 15));
    }
    ResetTrackTables(Vector4(470, -430, 0), Vector4(-1, 0, 0), Vector4(0, -1, 0));
    for (int32_t r = 0; r < rows; r++) {
        OpenEnd start{};
        start.position = Vector4(470, -430.0f + 24.0f * static_cast<float>(r), 0);
        start.forward = Vector4(-1, 0, 0);
        start.side = Vector4(0, -1, 0);
        start.up = start.forward.Cross(start.side);
        SetOpenEnd(start);
        for (int32_t k = 0; k < perRow && gTrackLayout.pieceCount < 2048; k++) LayTrackType(TRACK_STRAIGHT);
    }
    TerrainRebuildWithTable();
}

static void BM_TerrainRaiseRadius40(benchmark::State &state)
{
    HillyPaintedTerrain(4, 50);
    for (auto _ : state) TerrainHeightBrush(40, 20, 40, kTerrainBrushRaise);
    state.counters["triangles"] = gTerrainMesh.triangleCount;
    state.counters["pieces"] = gTrackLayout.pieceCount;
}
BENCHMARK(BM_TerrainRaiseRadius40)->Unit(benchmark::kMillisecond);

static void BM_TerrainRebuild2048Pieces(benchmark::State &state)
{
    HillyPaintedTerrain(36, 57);
    for (auto _ : state) TerrainRebuild();
    state.counters["triangles"] = gTerrainMesh.triangleCount;
    state.counters["pieces"] = gTrackLayout.pieceCount;
}
BENCHMARK(BM_TerrainRebuild2048Pieces)->Unit(benchmark::kMillisecond);
