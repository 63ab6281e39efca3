/** @file bench_rakes.cpp One frame of rake motion on the 2048-piece loop: 32 rakes of 32 vehicles at full throttle. */
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "tests/railway/trains/trains_fixture.h"

namespace {

constexpr double kFrameBudget = 1.0 / 30.0; ///< seconds in one frame

/**
 * The loop of the track-motion benchmark (2048 pieces, a crossing and points on each
 * side) with 32 rakes of 32 vehicles (192 units each) running at throttle 3. Spread out,
 * a rake starts every 64 pieces; packed, each starts 12 pieces behind the one before, a
 * few units from its rear, so every move scans a stop list of 124 rake ends.
 */
void SetUpRakes(uint32_t packed)
{
    ResetTrains();
    LayLoop((kMaxLaidPieces - 32) / 2, 1);
    std::vector<int> kinds(kMaxRakeVehicles, FIXTURE_COACH);
    kinds[0] = FIXTURE_LOCO;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        uint32_t piece = packed ? 1000 - 12 * r : 40 + 64 * r;
        while (gTrackLayout.pieces[piece].endCount != 2)
            piece++;
        if (PlaceRake(kinds, piece) != ADD_TRAIN_PLACED)
            EditRakeClear();
        Drive(r, kMaxThrottle, 1);
    }
}

/** @return this thread's processor time: the machine may be shared, and a frame's work is what is measured. */
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_UpdateRakes(benchmark::State &state)
{
    SetUpRakes(static_cast<uint32_t>(state.range(0)));
    state.counters["rakes"] = CountUsedRakes();
    RunFrames(30); // settle: ends, occupancy, the packed rakes closing up
    double moved = 0.0, share = 0.0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        UpdateRakes();
        share += (ThreadSeconds() - start) / kFrameBudget;
        moved += gRakes.rakes[0].pushSpeed;
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["lead_moved_per_frame"] = moved / frames;
    state.counters["pct_of_33ms_frame"] = 100.0 * share / frames; // the target is at most 1
    ClearAllRakes();
}

BENCHMARK(BM_UpdateRakes)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
