/** @file bench_track_motion.cpp Moving track positions round a large looped layout. */
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/railway/track/track_fixture.h"

namespace {

/**
 * A closed loop of 2048 pieces: two long sides of straights with a crossing and a
 * points piece in each, joined by half circles of curves. Every piece is on the loop;
 * the points are set for their straight road.
 */
void LayLoop()
{
    ResetTrackTables();
    const uint32_t curvesPerEnd = 16; // 16 x 11.25 degrees = 180
    const uint32_t side = (kMaxLaidPieces - 2 * curvesPerEnd) / 2;
    for (int half = 0; half < 2; half++) {
        for (uint32_t i = 0; i < side; i++) {
            if (i == side / 3)
                LayTrackType(TRACK_LEFT_DIAMOND_CROSSING, 0);
            else if (i == 2 * side / 3)
                LayTrackType(TRACK_RIGHT_STANDARD_POINT, 0);
            else
                LayTrackType(TRACK_STRAIGHT);
        }
        for (uint32_t i = 0; i < curvesPerEnd; i++)
            LayTrackType(TRACK_HALF_CURVE, 0);
    }
    JoinMeetingEnds();
}

void BM_MoveRakePositions(benchmark::State &state)
{
    LayLoop();
    const uint32_t rakes = 32, vehicles = static_cast<uint32_t>(state.range(0));
    std::vector<TrackPosition> positions(rakes * vehicles);
    for (uint32_t r = 0; r < rakes; r++)
        for (uint32_t v = 0; v < vehicles; v++)
            TrackPositionAt(positions[r * vehicles + v], (r * 64 + v) % gTrackLayout.pieceCount, 0, 0.5f);
    uint32_t openEnds = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        for (uint32_t e = 0; e < gTrackLayout.pieces[i].endCount; e++)
            openEnds += gTrackLayout.pieces[i].connections[e].piece < 0;
    state.counters["open ends"] = openEnds; // the crossing's side track and the points' branch: 2 + 2 x 1
    gTrackFollow.blockingMask = 0;
    // With stops = 1, a full stop list: four entries for each of 31 other rakes, scanned by every pass of every move.
    ClearTrackStops();
    for (uint32_t o = 1; o < rakes; o++) {
        for (uint32_t k = 0; k < kStopsPerRake; k++) {
            TrackPosition stop = positions[o * vehicles + (k % 2 ? vehicles - 1 : 0)];
            if (k >= 2)
                stop.route ^= 1u;
            stop.distance = -1.0f; // never ahead of a mover: the list is scanned but blocks nothing
            AddTrackStop(stop);
        }
    }
    if (state.range(1) == 0)
        ClearTrackStops();
    for (auto _ : state) {
        for (uint32_t r = 0; r < rakes; r++) {
            gTrackFollow.occupancyBit = 1u << r;
            for (uint32_t v = 0; v < vehicles; v++)
                benchmark::DoNotOptimize(MoveTrackPosition(positions[r * vehicles + v], 1.5f));
        }
    }
    state.SetItemsProcessed(state.iterations() * rakes * vehicles);
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(state.iterations() * rakes * vehicles),
                                                   benchmark::Counter::kIsRate);
}

// 32 rakes of 32 vehicles; about six moves a vehicle make one frame's 6,000.
BENCHMARK(BM_MoveRakePositions)->ArgNames({"vehicles", "stops"})->Args({32, 1})->Args({192, 1})->Args({192, 0});

} // namespace
