/** @file bench_terrain.cpp The terrain's rebuilds on the recording device: the full rebuild after a raise
 *  (run every frame the button is held), the whole rebuild with a full layout of 2048 pieces (after a load
 *  or a change of the table) and TerrainRebuild after one piece of it moved (every frame of a drag). The
 *  last two report `budget` (their time over the 33.3 ms frame) and `goal` (their time over their aim:
 *  8.3 ms whole, 3 ms after a one-piece drag), from the thread's own processor time, which a busy
 *  machine does not stretch. */
#include <benchmark/benchmark.h>

#include <ctime>

#include "tests/railway/scenery/terrain/terrain_fixture.h"

/** A large curved table, hills and hollows, painted patches, and track across it. */
static void HillyPaintedTerrain(int32_t rows, int32_t perRow)
{
    StartTerrain();
    AddRing(0, 0, 480, 24, 1);
    TerrainRebuildWithTable();
    for (int32_t k = 0; k < 12; k++) {
        float x = -300.0f + 55.0f * static_cast<float>(k), y = (k % 3 - 1) * 160.0f;
        for (int32_t n = 0; n < 8; n++)
            TerrainHeightBrush(x, y, 60, k % 4 == 3 ? kTerrainBrushLower : kTerrainBrushRaise);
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
        for (int32_t k = 0; k < perRow && gTrackLayout.pieceCount < 2048; k++)
            LayTrackType(TRACK_STRAIGHT);
    }
    TerrainRebuildWithTable();
}

static void BM_TerrainRaiseRadius40(benchmark::State &state)
{
    HillyPaintedTerrain(4, 50);
    for (auto _ : state)
        TerrainHeightBrush(40, 20, 40, kTerrainBrushRaise);
    state.counters["triangles"] = gTerrainMesh.triangleCount;
    state.counters["pieces"] = gTrackLayout.pieceCount;
}
BENCHMARK(BM_TerrainRaiseRadius40)->Unit(benchmark::kMillisecond);

/** @return the calling thread's processor time in milliseconds. */
static double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

/** Times body over the iterations and reports it against the frame and against the aim, both per iteration. */
template <class Body>
static void TimeAgainst(benchmark::State &state, double aimMs, Body body)
{
    double start = ThreadMs();
    for (auto _ : state)
        body();
    double ms = ThreadMs() - start;
    state.counters["budget"] = benchmark::Counter(ms / 33.3, benchmark::Counter::kAvgIterations);
    state.counters["goal"] = benchmark::Counter(ms / aimMs, benchmark::Counter::kAvgIterations);
    state.counters["triangles"] = gTerrainMesh.triangleCount;
    state.counters["pieces"] = gTrackLayout.pieceCount;
}

/** The whole rebuild: every mask, the picking bounds and the mesh from nothing kept. */
static void BM_TerrainRebuild2048Pieces(benchmark::State &state)
{
    HillyPaintedTerrain(36, 57);
    TimeAgainst(state, 8.3, [] {
        TerrainBuildMasks();
        TerrainBuildPickBounds();
        TerrainRebuildMesh();
    });
}
BENCHMARK(BM_TerrainRebuild2048Pieces)->Unit(benchmark::kMillisecond);

/** One piece of the full layout moved a unit sideways and back on alternate iterations, as a drag moves it. */
static void BM_TerrainRebuildAfterOnePieceMoved(benchmark::State &state)
{
    HillyPaintedTerrain(36, 57);
    TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount / 2];
    float step = 1.0f;
    TimeAgainst(state, 3.0, [&] {
        Vector4 d(0, step, 0, 0);
        piece.position = piece.position.Add(d);
        for (OpenEnd &end : piece.ends)
            end.position = end.position.Add(d);
        step = -step;
        TerrainRebuild();
    });
}
BENCHMARK(BM_TerrainRebuildAfterOnePieceMoved)->Unit(benchmark::kMillisecond);
