/** @file gl_rake_batch.cpp The demo loop's rakes drawn from their streamed batches against the same vehicles drawn
 *  model by model, through the OpenGL device with the generated stock: close by, where every wheel shows, from
 *  far off, where wheels and rods are left out, after the trains move and after a device reset. Pictures are
 *  written as gl_rake_batch_<name>.png beside the test results. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/mk_tasks.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/trains/rake_batch.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/layout_file.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/engine/render/gl_far_level.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/trains/trains_gl_fixture.h"

namespace {

class RakeBatchGL : public TrainsGLTest {
protected:
    void SetUp() override
    {
        TrainsGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(LoadStockCatalogue(0), 0u);
        SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
        ASSERT_TRUE(LayoutLoad("demo loop.bin"));
        ASSERT_TRUE(gRakes.rakes[0].inUse);
        SetWheelDetailDistance(50.0f);
    }
    void TearDown() override
    {
        SetLayoutFolder("");
        TrainsGLTest::TearDown();
    }
    /** Looks at a rake's vehicle (its middle one unless told) from the side and above, from a distance. */
    void LookAtRake(float distance, uint32_t index = 0, int32_t vehicle = -1)
    {
        const Rake &rake = gRakes.rakes[index];
        Vector4 target = rake.vehicles[vehicle < 0 ? rake.vehicleCount / 2 : (uint32_t)vehicle].bogies[0].position;
        Vector4 eye = target.Add(Vector4(0.0f, 0.65f, -0.76f, 0.0f).Scale(distance));
        target.w = eye.w = 1.0f;
        MKSetCameraLookAt(&eye, &target);
    }
    /** Draws the rakes model by model and from their batches; both pictures are written and compared. */
    uint32_t Differing(const char *name, uint32_t *drawn = nullptr)
    {
        const GfxCounters start = dev_->counters;
        const std::vector<uint32_t> single = Frame(DrawRakesOneByOne);
        const GfxCounters before = dev_->counters;
        const std::vector<uint32_t> batched = Frame(DrawRakesWithoutSounds);
        const GfxCounters after = GfxCountersSince(before, dev_->counters);
        batchedDraws_ = after.draws;
        batchedPrimitives_ = after.primitives;
        singlePrimitives_ = GfxCountersSince(start, before).primitives;
        WritePng(("gl_rake_batch_" + std::string(name) + "_single.png").c_str(), single, width_, height_);
        WritePng(("gl_rake_batch_" + std::string(name) + ".png").c_str(), batched, width_, height_);
        const PictureComparison c = ComparePictures(batched, single, kClear); // covered: what the batches drew
        if (drawn)
            *drawn = c.covered;
        return c.differing;
    }

    uint64_t batchedDraws_ = 0;
    uint64_t batchedPrimitives_ = 0, singlePrimitives_ = 0; ///< triangles the two draws asked for
};

TEST_F(RakeBatchGL, TheBatchesDrawWhatTheModelsDrawOneByOne)
{
    // With every wheel within the detail distance nothing is left out: near and far, at the steam train and at
    // the diesel's goods train (each kind its own model and paint), the pictures agree.
    SetWheelDetailDistance(1e4f);
    ASSERT_TRUE(gRakes.rakes[1].inUse);
    for (uint32_t index : {0u, 1u}) {
        for (float distance : {40.0f, 160.0f}) {
            LookAtRake(distance, index);
            uint32_t covered = 0;
            const std::string name = (distance < 100.0f ? "near" : "far_detailed") + std::to_string(index);
            // Vertices moved on the processor round a little differently from the device's matrix product.
            EXPECT_LT(Differing(name.c_str(), &covered), width_ * height_ / 500) << name;
            EXPECT_GT(covered, width_ * height_ / 200) << name << ": the rake shows";
            const RakeBatchStats &stats = GetRakeBatchStats();
            EXPECT_EQ(stats.single, 0u) << "every generated model is batched";
            EXPECT_EQ(stats.leftOut, 0u);
            EXPECT_GT(stats.places, stats.groups) << "many places share a part's draw";
            EXPECT_EQ(batchedDraws_, stats.draws) << "one draw a model part";
            // The generated solids are indexed both ways round; seen from outside only their outward faces draw.
            EXPECT_LT(4 * batchedPrimitives_, 3 * singlePrimitives_) << name;
        }
    }
}

TEST_F(RakeBatchGL, VehiclesPlacedOnTheSliceHelpersGiveTheDrawingThreadsPicture)
{
    // The vehicles placed in slices on the helpers and on the drawing thread, and on the drawing thread alone:
    // the same models reach the batches in the same order, so the pictures are the same to the bit, near where
    // every wheel shows and far where wheels, rods and bogies are left out, and again once the trains have moved.
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse)
            SetRakeThrottle(gRakes.rakes[r], 1.0f);
    for (float distance : {40.0f, 250.0f, 900.0f}) {
        LookAtRake(distance);
        for (int moved = 0; moved < 2; moved++) {
            const std::string name = "helpers" + std::to_string((int)distance) + (moved ? "_moved" : "");
            SetRakePlacementHelpers(0);
            const std::vector<uint32_t> alone = Frame(DrawRakesWithoutSounds);
            const RakeBatchStats aloneStats = GetRakeBatchStats();
            SetRakePlacementHelpers(MK_SLICE_HELPERS_MAX);
            const std::vector<uint32_t> helped = Frame(DrawRakesWithoutSounds);
            const RakeBatchStats &stats = GetRakeBatchStats();
            WritePng(("gl_rake_batch_" + name + ".png").c_str(), helped, width_, height_);
            EXPECT_GT(ComparePictures(helped, alone, kClear).covered, 0u) << name << ": the rakes show";
            EXPECT_TRUE(helped == alone) << name << ": " << ComparePictures(helped, alone, kClear, 0).differing
                                         << " pixels differ";
            EXPECT_EQ(stats.places, aloneStats.places) << name;
            EXPECT_EQ(stats.draws, aloneStats.draws) << name;
            EXPECT_EQ(stats.leftOut, aloneStats.leftOut) << name;
            EXPECT_EQ(stats.bogiesLeftOut, aloneStats.bogiesLeftOut) << name;
            for (int step = 0; step < 20; step++)
                UpdateRakes();
        }
    }
}

TEST_F(RakeBatchGL, AFrameSendsNoVertexAndThePictureIsTheModelsOwn)
{
    // The kinds' vertices stay in static buffers: once a part has drawn from here, a frame hands the device the
    // places' matrices and at most one list of the faces they turn towards the eye a part, close by, far off where
    // the bodies draw their far boxes, from straight above and from low along the rake, and once the trains have
    // moved; and the picture is the one the models draw one by one.
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse)
            SetRakeThrottle(gRakes.rakes[r], 1.0f);
    const struct {
        const char *name;
        float distance;
        Vector4 from; ///< the eye's way from the vehicle looked at
    } views[] = {
        {"side", 40.0f, Vector4(0.0f, 0.65f, -0.76f, 0.0f)},
        {"far", 250.0f, Vector4(0.0f, 0.65f, -0.76f, 0.0f)},
        {"above", 60.0f, Vector4(0.05f, 0.0f, -1.0f, 0.0f)},
        {"low", 30.0f, Vector4(0.9f, 0.4f, -0.05f, 0.0f)},
    };
    for (const auto &v : views)
        for (int moved = 0; moved < 2; moved++) {
            const std::string name = std::string("static_") + v.name + (moved ? "_moved" : "");
            const Rake &rake = gRakes.rakes[0];
            Vector4 target = rake.vehicles[rake.vehicleCount / 2].bogies[0].position;
            Vector4 eye = target.Add(v.from.Scale(v.distance));
            target.w = eye.w = 1.0f;
            MKSetCameraLookAt(&eye, &target);
            Frame(DrawRakesWithoutSounds); // the parts seen from here for the first time fill their indices
            const GfxCounters before = dev_->counters;
            Frame(DrawRakesWithoutSounds);
            const GfxCounters frame = GfxCountersSince(before, dev_->counters);
            const RakeBatchStats &stats = GetRakeBatchStats();
            EXPECT_GT(stats.draws, 0u) << name;
            EXPECT_LE(frame.uploads, (uint64_t)stats.groups) << name << ": a list of faces a part at most";
            EXPECT_LE(stats.draws, stats.groups + stats.places / MK_PALETTE_PLACES) << name;
            EXPECT_EQ(frame.userDraws, 0u) << name;
            uint32_t covered = 0;
            EXPECT_LT(Differing(name.c_str(), &covered), width_ * height_ / 500) << name;
            EXPECT_GT(covered, (uint32_t)(width_ * height_ / 500)) << name << ": the rakes show";
            for (int step = 0; step < 20; step++)
                UpdateRakes();
        }
}

TEST_F(RakeBatchGL, AcrossABodysFarSwitchTheBatchesDrawTheLevelItsModelDraws)
{
    // Just inside a coach body's far switch, just beyond it and well beyond: the batches draw the level each
    // vehicle's body draws on its own, in one draw per part of that level for the whole rake. The switch
    // is pulled in to 60 units by the level bias, so that the far boxes fill enough of the picture to compare.
    for (uint32_t r = 1; r < kMaxRakes; r++)
        gRakes.rakes[r].inUse = 0;
    const Rake &rake = gRakes.rakes[0];
    const MKModel *body = MKModelGetRecord((int)rake.vehicles[rake.vehicleCount / 2].kind->bodyNodes[0]);
    ASSERT_NE(body->nextLevel, 0);
    const float farSwitch2 = MKModelGetRecord(body->nextLevel)->levelDistance, pulledIn = 60.0f;
    ASSERT_GT(farSwitch2, pulledIn * pulledIn);
    MKSetLodBias(-std::sqrt(farSwitch2 - pulledIn * pulledIn)); // a negative bias brings levels nearer
    for (float distance : {50.0f, 70.0f, 120.0f}) {
        LookAtRake(distance);
        const std::string name = "switch" + std::to_string((int)distance);
        uint32_t covered = 0;
        EXPECT_LT(Differing(name.c_str(), &covered), width_ * height_ / 500) << name;
        EXPECT_GT(covered, width_ * height_ / 200) << name << ": the rake shows";
        const RakeBatchStats &stats = GetRakeBatchStats();
        EXPECT_EQ(stats.single, 0u) << name << ": far levels are batched";
        EXPECT_EQ(batchedDraws_, stats.groups) << name << ": one draw a part for every vehicle";
        const uint64_t withLevels = batchedPrimitives_;
        g_mkModelLevels = 0;
        Differing((name + "_nolevels").c_str());
        g_mkModelLevels = 1;
        if (distance > pulledIn) {
            EXPECT_LT(withLevels, batchedPrimitives_) << name << ": the far boxes are drawn";
        }
    }
    MKSetLodBias(0.0f);
}

TEST_F(RakeBatchGL, FromInsideAVehicleItsInwardFacesStillShow)
{
    // In a coach's body, looking down its length: what the eye sees is the inside of the body's box, which the
    // batches must draw as the model does rather than only the faces that look out.
    SetWheelDetailDistance(1e4f);
    const Rake &rake = gRakes.rakes[0];
    const RakeVehicle &vehicle = rake.vehicles[rake.vehicleCount / 2];
    Vector4 eye = vehicle.bogies[0].position.Add(Vector4(0.0f, 0.0f, -2.5f, 0.0f));
    Vector4 target = vehicle.bogies[1].position.Add(Vector4(0.0f, 0.0f, -2.5f, 0.0f));
    eye.w = target.w = 1.0f;
    MKSetCameraLookAt(&eye, &target);
    // Where the roof's box meets the body's in one plane, which of the two shows depends on the drawing order.
    uint32_t covered = 0;
    Differing("inside", &covered);
    EXPECT_GT(covered, width_ * height_ * 99 / 100) << "the body's inside fills the view";
}

TEST_F(RakeBatchGL, AFlatColourDrawnBeforeLeavesTheBatchesTheirPaint)
{
    // The points indicators and the terraforming cursor draw with the flat-colour stage programme and may leave it.
    SetWheelDetailDistance(1e4f);
    LookAtRake(40.0f, 1);
    const std::vector<uint32_t> single = Frame(DrawRakesOneByOne);
    const std::vector<uint32_t> batched = Frame([] {
        MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
        DrawRakesWithoutSounds();
    });
    EXPECT_LT(ComparePictures(single, batched, kClear).differing, width_ * height_ / 500);
}

TEST_F(RakeBatchGL, WithinTheDetailDistanceNothingIsLeftOut)
{
    // Close by the steam engine, at the detail distance the program sets: its wheels, rods and crossheads all
    // draw, and the picture is the models' own.
    for (float distance : {15.0f, 30.0f}) {
        LookAtRake(distance, 0, 0);
        const std::string name = "within" + std::to_string((int)distance);
        EXPECT_LT(Differing(name.c_str()), width_ * height_ / 500) << name;
    }
}

TEST_F(RakeBatchGL, BeyondTheDetailDistanceTheWheelsStillCarryTheBodies)
{
    // Past the wheel detail distance but near enough to see: a four-wheeler without its wheels would stand on
    // nothing, so every wheel and rod draws as it does model by model. The other rakes, across the layout, are
    // put away: theirs may be far enough to be left out.
    for (uint32_t r = 1; r < kMaxRakes; r++)
        gRakes.rakes[r].inUse = 0;
    for (float distance : {80.0f, 120.0f}) {
        LookAtRake(distance);
        const std::string name = "beyond" + std::to_string((int)distance);
        EXPECT_LT(Differing(name.c_str()), width_ * height_ / 500) << name;
        EXPECT_EQ(GetRakeBatchStats().leftOut, 0u) << name << ": a wheel that shows is drawn";
        EXPECT_GT(GetRakeBatchStats().places, 0u) << name;
    }
}

TEST_F(RakeBatchGL, WheelsAndRodsTooSmallToSeeAreLeftOut)
{
    LookAtRake(600.0f);
    const std::vector<uint32_t> single = Frame(DrawRakesOneByOne), batched = Frame(DrawRakesWithoutSounds);
    WritePng("gl_rake_batch_far.png", batched, width_, height_);
    EXPECT_GT(GetRakeBatchStats().leftOut, 0u);
    EXPECT_GT(GetRakeBatchStats().places, 0u) << "bodies and bogies are still drawn";
    // Leaving models out takes pixels away and never adds any.
    uint32_t added = 0;
    for (size_t i = 0; i < single.size(); i++)
        added += (single[i] & 0xFFFFFF) == kClear && (batched[i] & 0xFFFFFF) != kClear;
    EXPECT_EQ(added, 0u);
}

/** Every vehicle's record of every rake in use holds its models' geometry (read 1) or is made to hold none (0). */
void KeepVehicleGeometry(uint32_t read)
{
    for (const Rake &rake : gRakes.rakes)
        for (uint32_t v = 0; rake.inUse && v < rake.vehicleCount; v++)
            rake.vehicles[v].kind->geometry.read = read;
}

TEST_F(RakeBatchGL, AFarVehicleLeavesOutUnplacedWhatItsModelsWouldLeaveOutOneByOne)
{
    // A vehicle too far off for any of its wheels and rods (or bogies) to show does not place them. Judged model by
    // model, as a vehicle whose record holds no geometry is, the same are left out: the same picture and counts.
    // From near to far in small steps, so that vehicles stand part in and part out at the rule's every switch.
    std::vector<float> distances;
    for (float distance = 40.0f; distance < 1600.0f; distance *= 1.04f)
        distances.push_back(distance);
    for (float distance : distances) {
        const std::string name = "unplaced" + std::to_string((int)distance);
        LookAtRake(distance);
        const std::vector<uint32_t> unplaced = Frame(DrawRakesWithoutSounds);
        const RakeBatchStats kept = GetRakeBatchStats();
        KeepVehicleGeometry(0);
        const std::vector<uint32_t> judged = Frame(DrawRakesWithoutSounds);
        KeepVehicleGeometry(1);
        const RakeBatchStats &each = GetRakeBatchStats();
        EXPECT_EQ(ComparePictures(unplaced, judged, kClear).differing, 0u) << name;
        EXPECT_EQ(kept.places, each.places) << name;
        EXPECT_EQ(kept.leftOut, each.leftOut) << name;
        EXPECT_EQ(kept.bogiesLeftOut, each.bogiesLeftOut) << name;
        EXPECT_TRUE(distance < 500.0f || kept.leftOut > 0) << name;
    }
}

TEST_F(RakeBatchGL, BogiesAreLeftOutOnlyWhereTheyWouldCoverUnderTwoPixels)
{
    // A vehicle on bogies alone on the layout: where its bogies would span three pixels they draw as they do one
    // by one; where they would span barely one they are left out, and the picture only loses pixels.
    uint32_t index = kMaxRakes;
    for (uint32_t r = 0; r < kMaxRakes && index == kMaxRakes; r++)
        if (gRakes.rakes[r].inUse && gRakes.rakes[r].vehicles[0].kind->geometry.bogieFrames > 0)
            index = r;
    ASSERT_LT(index, kMaxRakes) << "a rake led by a vehicle on bogies";
    for (uint32_t r = 0; r < kMaxRakes; r++)
        gRakes.rakes[r].inUse = r == index;
    gRakes.rakes[index].vehicleCount = 1;
    const StockKindGeometry &geometry = gRakes.rakes[index].vehicles[0].kind->geometry;
    LookAtRake(100.0f, index, 0);
    Frame(DrawRakesWithoutSounds); // the frame sets the lens the pixels are counted through
    const float spanAtOne = MKPixelsAcross(2.0f * geometry.bogieRadius, 1.0f); // pixels across at unit distance
    const float spansThree = spanAtOne / 3.0f, spansOne = spanAtOne / 1.2f;
    ASSERT_GT(spansThree, 50.0f) << "both beyond the wheel detail distance";
    LookAtRake(spansThree, index, 0);
    EXPECT_LT(Differing("bogies_shown"), width_ * height_ / 500);
    EXPECT_EQ(GetRakeBatchStats().bogiesLeftOut, 0u);
    LookAtRake(spansOne, index, 0);
    const std::vector<uint32_t> single = Frame(DrawRakesOneByOne), batched = Frame(DrawRakesWithoutSounds);
    WritePng("gl_rake_batch_bogies_left_out.png", batched, width_, height_);
    EXPECT_EQ(GetRakeBatchStats().bogiesLeftOut, geometry.bogieFrames);
    EXPECT_GT(GetRakeBatchStats().places, 0u) << "the body still draws";
    uint32_t added = 0;
    for (size_t i = 0; i < single.size(); i++)
        added += (single[i] & 0xFFFFFF) == kClear && (batched[i] & 0xFFFFFF) != kClear;
    EXPECT_EQ(added, 0u);
}

TEST_F(RakeBatchGL, MovingTrainsAndADeviceResetKeepThePicture)
{
    SetWheelDetailDistance(1e4f);
    LookAtRake(40.0f);
    Differing("before");
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse)
            SetRakeThrottle(gRakes.rakes[r], 2.0f);
    for (int frame = 0; frame < 20; frame++)
        UpdateRakes();
    EXPECT_LT(Differing("moved"), width_ * height_ / 500) << "the batches are streamed again each frame";
    // What the program does around a reset: the batches' buffers go, and the engine forgets what it last sent.
    ReleaseRakeBatches();
    ASSERT_EQ(LoseAndResetDevice(dev_), 1);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    dev_->SetRenderState(GFX_RS_AMBIENT, 0xFFA0A0A0);
    EXPECT_LT(Differing("reset"), width_ * height_ / 500);
    EXPECT_GT(GetRakeBatchStats().draws, 0u);
}

TEST_F(RakeBatchGL, ARakeBuiltFromAFreshCatalogueStillDrawsEachKindsPartsTogether)
{
    // The Train Manager builds rakes straight from the catalogue, whose records hold only their descriptors until
    // a kind is first used. Each vehicle must still be an instance of its kind's one set of models: a vehicle
    // with models of its own is a batch of its own.
    SetWheelDetailDistance(1e4f);
    const uint32_t piece = gRakes.rakes[0].vehicles[0].bogies[0].piece;
    const int kinds[] = {0, 3, 3, 3, 5, 5, 5, 5};
    auto drawRake = [&](const char *name, uint32_t &groups) {
        ReleaseRakeBatches();
        ClearAllRakes();
        for (int k : kinds)
            EditRakeAddVehicle(NewStockKindCopy(gStockCatalogue.kinds[k]), 0);
        EXPECT_EQ(AddTrainAt(piece), (uint32_t)ADD_TRAIN_PLACED) << name;
        LookAtRake(60.0f);
        EXPECT_LT(Differing(name), width_ * height_ / 500) << name;
        groups = GetRakeBatchStats().groups;
        return batchedDraws_;
    };
    ReleaseRakeBatches();
    ClearAllRakes(); // the vehicles' models are instances of the catalogue's, which go with it
    ASSERT_GT(LoadStockCatalogue(0), 5u);
    ASSERT_EQ(gStockCatalogue.kinds[3].modelsLoaded, 0u);
    uint32_t freshGroups = 0, loadedGroups = 0;
    const uint64_t fresh = drawRake("fresh_catalogue", freshGroups);
    EXPECT_EQ(gStockCatalogue.kinds[3].modelsLoaded, 1u) << "the kind's models were loaded once, into its record";
    // The same rake again, its kinds loaded as a layout load loads them.
    for (int k : kinds)
        ASSERT_NE(StockKindById(gStockCatalogue.kinds[k].id), nullptr);
    const uint64_t loaded = drawRake("loaded_catalogue", loadedGroups);
    EXPECT_EQ(freshGroups, loadedGroups);
    EXPECT_EQ(fresh, loaded);
}

/** The generated kinds' bodies one at a time at 1024 x 768 through the program's 45-degree lens, the picture their
 *  far levels' switch distances are chosen for. */
class StockFarGL : public TrainsGLTest {
protected:
    StockFarGL()
    {
        width_ = 1024;
        height_ = 768;
    }
    void SetUp() override
    {
        TrainsGLTest::SetUp();
        if (HasFatalFailure())
            return;
        g_mkCameraSettings.fov = 0.7853982f;
        ASSERT_GT(LoadStockCatalogue(0), 0u);
    }
};

TEST_F(StockFarGL, EachBodysFarLevelTakesOverUnseenInItsOwnColours)
{
    // A body part drawn as the vehicles draw it one by one shows its far level beyond the switch distance, unseen.
    uint32_t withLevels = 0;
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        const StockKind *kind = StockKindById(gStockCatalogue.kinds[k].id);
        ASSERT_NE(kind, nullptr);
        for (uint32_t b = 0; b < kind->bodyNodeCount; b++) {
            const int model = (int)kind->bodyNodes[b];
            const MKModel *m = MKModelGetRecord(model);
            if (!m->nextLevel)
                continue;
            withLevels++;
            const MKModelPlacement place = {Vector4(0, 0, 0, 1), {0.0f, 0.0f, 30.0f}};
            MKRenderModelPlacements(model, &place, 1);
            ExpectFarLevelUnseen(dev_, model, kClear, (uint32_t)width_, std::string(kind->id) + "_" + std::to_string(b),
                                 [&] { return Frame([&] { MKRenderModelPlacements(model, &place, 1); }); });
        }
    }
    EXPECT_EQ(withLevels, gStockCatalogue.count + 1) << "every body, and the steam engine's boiler and cab";
}

} // namespace
