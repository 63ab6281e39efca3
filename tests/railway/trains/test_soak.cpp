/** @file test_soak.cpp Ten thousand frames of running, merging, splitting, removing and placing rakes. */
#include <gtest/gtest.h>

#include <malloc.h>

#include <random>

#include "railway/trains/rake_file.h"
#include "tests/railway/trains/trains_fixture.h"

namespace {

/** A model table that only counts: every kind instance holds three models of its own. */
struct CountingModels {
    // Node numbers are not reused, so no two instances share one; live is the number of models
    // currently held.
    static inline uint32_t live = 0, next = 1;

    static int32_t Load(const char *, StockKind &kind)
    {
        kind.bodyNodeCount = 3;
        for (uint32_t n = 0; n < 3; n++)
            kind.bodyNodes[n] = next++;
        live += 3;
        return 1;
    }
    // The copy's bodyNodeCount is not set here, so it must already hold the source's 3, or Release
    // would take off the wrong number.
    static uint32_t Instance(const StockKind &, StockKind &copy)
    {
        for (uint32_t n = 0; n < 3; n++)
            copy.bodyNodes[n] = next++;
        live += 3;
        return 1;
    }
    static void Release(StockKind &kind)
    {
        live -= kind.bodyNodeCount;
        // Zeroing the count makes a second release of the same kind subtract nothing.
        kind.bodyNodeCount = 0;
    }
};

/** Checks what must hold between frames. */
void CheckInvariants(uint32_t frame)
{
    uint32_t vehicles = 0, inUse = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        // The rake being built owns its vehicles without being in use, so it has to be counted
        // too. The cast lets a building of -1 match no slot.
        if (rake.inUse || static_cast<int32_t>(r) == gRakes.building)
            vehicles += rake.vehicleCount;
        if (!rake.inUse)
            continue;
        inUse |= 1u << r;
        ASSERT_GE(rake.vehicleCount, 1u) << frame;
        ASSERT_LE(rake.vehicleCount, kMaxRakeVehicles) << frame;
        ASSERT_TRUE(rake.throttle >= 0.0f && rake.throttle <= kMaxThrottle) << frame;
        for (uint32_t v = 0; v < rake.vehicleCount; v++)
            for (uint32_t k = 0; k < kVehiclePositions; k++)
                ASSERT_LT(rake.vehicles[v].bogies[k].piece, gTrackLayout.pieceCount);
    }
    ASSERT_EQ(vehicles, LiveStockKindCopies()) << frame;
    uint32_t catalogueInstances = 0; // each catalogue record loads its own once, when a file first names it
    for (uint32_t k = 0; k < gStockCatalogue.count; k++)
        catalogueInstances += gStockCatalogue.kinds[k].modelsLoaded;
    // Three models for each live copy and three for each catalogue record that has loaded its own.
    ASSERT_EQ(CountingModels::live, 3 * (LiveStockKindCopies() + catalogueInstances)) << frame;
    if (gRakes.building >= 0) {
        ASSERT_EQ(gRakes.rakes[gRakes.building].inUse, 0u);
    }
    // No piece may carry the bit of a rake that is not in use, or it would stay blocked for good.
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        ASSERT_EQ(gTrackLayout.pieces[p].occupancyMask & ~inUse, 0u);
    // The track follower's working state must be back at zero between frames, or it would leak
    // into the next walk.
    ASSERT_EQ(gTrackFollow.stopCount, 0u);
    ASSERT_EQ(gTrackFollow.occupancyBit, 0u);
    ASSERT_EQ(gTrackFollow.blockingMask, 0u);
}

TEST(RakeSoak, TenThousandFramesKeepTheHeapAndModelTableFlat)
{
    ResetTrains();
    GetTrainsHooks().loadStockModel = CountingModels::Load;
    GetTrainsHooks().releaseStockModels = CountingModels::Release;
    GetTrainsHooks().instanceStockModels = CountingModels::Instance;
    LayLoop(40, 1);
    // A fixed seed makes every run take the same steps, so a failure can be repeated.
    std::mt19937 random(20);
    auto chance = [&](uint32_t percent) { return random() % 100 < percent; };
    // Measured after the loop is laid, so the track's own memory is not taken for a leak.
    size_t heapBefore = mallinfo2().uordblks;
    uint32_t placed = 0, merges = 0, splits = 0;
    for (uint32_t frame = 0; frame < 10000; frame++) {
        uint32_t rakesBefore = CountUsedRakes();
        UpdateRakes();
        // Updating lowers the number of rakes only by merging them, so the difference is the
        // number of merges.
        merges += rakesBefore - CountUsedRakes();
        if (chance(10) && RakeBeingBuilt() != nullptr) {
            // Drops what an earlier refused placing left in the rake being built.
            EditRakeClear();
            uint32_t count = 1 + random() % 6;
            for (uint32_t v = 0; v < count; v++) {
                uint32_t kind = v == 0 && chance(70) ? FIXTURE_LOCO : FIXTURE_COACH;
                EditRakeAddVehicle(NewStockKindCopy(gStockCatalogue.kinds[kind]), chance(30));
            }
            placed += AddTrainAt(random() % gTrackLayout.pieceCount) == ADD_TRAIN_PLACED;
        }
        uint32_t r = random() % kMaxRakes;
        Rake &rake = gRakes.rakes[r];
        // inUse is asked again before each step, because an earlier step of the same frame may
        // have emptied the slot. Throttles run from 0 to 3 in steps of 0.5.
        if (rake.inUse && chance(20))
            Drive(r, static_cast<float>(random() % 7) * 0.5f, random() % 2);
        if (rake.inUse && chance(3))
            splits += DecoupleRakeAt(r, random() % rake.vehicleCount) == DECOUPLE_DONE;
        if (rake.inUse && chance(1))
            RemoveRake(r);
        if (rake.inUse && chance(1)) {
            EditRakeFromRake(r);
            EditRakeRemoveVehicle(0);
        }
        // Happens four times, at frames 1249, 3749, 6249 and 8749.
        if (frame % 2500 == 1249) {
            // A save and a load in the middle of it all.
            LayoutBufferSink sink;
            ASSERT_EQ(SaveRakes(sink), 1u);
            RakeStage stage;
            size_t consumed = 0;
            ASSERT_EQ(ParseRakes(sink.bytes.data(), sink.bytes.size(), stage, consumed), 1u);
            CommitRakes(stage);
        }
        if (frame % 50 == 0)
            CheckInvariants(frame);
        // A failed ASSERT in CheckInvariants leaves only that function, so the loop has to stop
        // itself.
        if (HasFatalFailure())
            return;
    }
    // These floors show that the run really placed, merged and split rakes and did not pass by
    // doing nothing.
    EXPECT_GT(placed, 100u);
    EXPECT_GT(merges, 20u);
    EXPECT_GT(splits, 20u);
    ClearAllRakes();
    EXPECT_EQ(LiveStockKindCopies(), 0u);
    EXPECT_EQ(CountingModels::live, 6u); // the two catalogue records' own instances
    EXPECT_LE(mallinfo2().uordblks, heapBefore + 1024);
    // The hooks stay installed until the catalogue is freed, so that its last releases are still
    // counted.
    FreeStockCatalogue();
    EXPECT_EQ(CountingModels::live, 0u);
    ResetTrainsHooks();
}

} // namespace
