/** @file gl_train_stress.cpp The whole program's trains under a hand that never rests: over many frames of the demo
 *  with its trains running, the pointer goes to couplings and vehicles and clicks them to split, follow, attach,
 *  delete and edit, trains are placed, points switched, the cameras change and the layout is emptied and loaded
 *  again, while the frame places the vehicles on the slice helpers. The program must come through every frame with
 *  its rakes whole and every kind copy owned. Run under the sanitisers, this is where a stale rake, vehicle or kind
 *  shows. CMX2_TRAIN_STRESS_FRAMES sets the frames (400) for a longer run by hand. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/app_hooks.h"
#include "railway/world/layout_file.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/world.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/world/world_run_fixture.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kFirstFrame = 4; ///< the first normal frame: the demo is loaded before its update

/** What the hand does in a frame. */
enum HandAction : uint32_t {
    HAND_HOVER_COUPLING, ///< the pointer rests on a coupling
    HAND_SPLIT,          ///< a click on a coupling
    HAND_FOLLOW,         ///< FOLLOW asked, then a click on a vehicle or a coupling
    HAND_ATTACH,         ///< ATTACH asked, then a click on a vehicle or a coupling
    HAND_DELETE,         ///< the Train Manager deleting, a click on a vehicle
    HAND_CAMERA,         ///< another numbered camera
    HAND_THROTTLE,       ///< a rake's throttle and direction changed
    HAND_LOAD,           ///< the demo loaded again
    HAND_PLACE,          ///< a rake of a few catalogue vehicles put on a piece
    HAND_EDIT,           ///< the Train Manager deleting, a right click on a vehicle: its rake is built again
    HAND_POINTS,         ///< a click on the track of the Control screen: points under it switch
    HAND_NEW,            ///< the layout emptied, and loaded again some frames on
    HAND_ACTIONS
};

/** What the run has done so far. */
struct StressRun {
    std::mt19937 random{20261217u};
    uint32_t frames = 0, lastFrame = 0;
    uint32_t splits = 0, follows = 0, deletes = 0, loads = 0;
    uint32_t placed = 0, emptyUntil = 0;
    uint32_t rakes = 0;                     ///< rakes in use after the last frame
    uint32_t rakesMore = 0, rakesFewer = 0; ///< frames after which there were more rakes, or fewer
    bool loadFailed = false;
};
StressRun gStress;

/** Where a world point lands in the 640 x 480 window through the frame's camera; false behind the eye or outside. */
bool OnScreen(const Vector4 &point, int32_t &x, int32_t &y)
{
    MKMatrix viewProjection;
    MKMatrixMultiply(&viewProjection, &g_mkCamera.view, &g_mkCamera.projection);
    float clip[4];
    for (int c = 0; c < 4; c++)
        clip[c] = point.x * viewProjection.m[c] + point.y * viewProjection.m[4 + c] +
                  point.z * viewProjection.m[8 + c] + viewProjection.m[12 + c];
    if (!(clip[3] > 0.1f))
        return false;
    x = (int32_t)((clip[0] / clip[3] + 1.0f) * 0.5f * kW);
    y = (int32_t)((1.0f - clip[1] / clip[3]) * 0.5f * kH);
    return x >= 0 && y >= 90 && x < (int32_t)kW && y < 400; // clear of the bars at the top and the pads below
}

/** A random vehicle of a rake in use; false when there is none. */
bool AnyVehicle(std::mt19937 &random, uint32_t &rake, uint32_t &vehicle)
{
    std::vector<uint32_t> used;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse && gRakes.rakes[r].vehicleCount > 0)
            used.push_back(r);
    if (used.empty())
        return false;
    rake = used[random() % used.size()];
    vehicle = random() % gRakes.rakes[rake].vehicleCount;
    return true;
}

/** The pointer on a vehicle's coupling (or, for body, on its body); false when it is out of view. */
bool PointAt(std::mt19937 &random, bool body, int32_t &x, int32_t &y)
{
    uint32_t rake = 0, vehicle = 0;
    if (!AnyVehicle(random, rake, vehicle))
        return false;
    Vector4 point, rows[3];
    if (body) {
        if (!VehicleBodyFrame(rake, vehicle, point, rows))
            return false;
        point.z -= 2.5f;
    } else if (!VehicleCouplingPoint(gRakes.rakes[rake].vehicles[vehicle], point)) {
        return false;
    }
    point.w = 1.0f;
    return OnScreen(point, x, y);
}

void Press(int32_t x, int32_t y)
{
    MKMouse.x = x;
    MKMouse.y = y;
    MKMouse.pressed |= 1;
    MKMouse.pressX = x;
    MKMouse.pressY = y;
    MKMouse.buttons = 1;
}

void Rest(int32_t x, int32_t y)
{
    MKMouse.x = x;
    MKMouse.y = y;
    MKMouse.buttons = 0;
}

/** The demo with every train running. */
bool LoadRunningDemo()
{
    SetLayoutFolder(CMX2_DATA_DIR "/saves");
    if (!LayoutLoad("demo loop.bin"))
        return false;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse)
            SetRakeThrottle(gRakes.rakes[r], 2.0f);
    return true;
}

/** A rake of one to five catalogue vehicles built and put on a random piece. */
void PlaceRandomRake(std::mt19937 &random)
{
    if (gStockCatalogue.count == 0 || gTrackLayout.pieceCount == 0 || !RakeBeingBuilt())
        return;
    EditRakeClear();
    for (uint32_t n = 1 + random() % 5; n > 0; n--)
        if (StockKind *copy = NewStockKindCopy(gStockCatalogue.kinds[random() % gStockCatalogue.count]))
            EditRakeAddVehicle(copy, random() % 2);
    gStress.placed += AddTrainAt(random() % gTrackLayout.pieceCount) == ADD_TRAIN_PLACED;
}

void DoHand(HandAction action)
{
    std::mt19937 &random = gStress.random;
    World *world = gApp.world;
    int32_t x = 0, y = 0;
    switch (action) {
        case HAND_HOVER_COUPLING:
            if (PointAt(random, false, x, y))
                Rest(x, y);
            break;
        case HAND_SPLIT:
            WorldSetMode(world, WORLD_DYNACOR);
            if (PointAt(random, false, x, y)) {
                Press(x, y);
                gStress.splits++;
            }
            break;
        case HAND_FOLLOW:
        case HAND_ATTACH:
            WorldSetMode(world, WORLD_DYNACOR);
            (action == HAND_FOLLOW ? gApp.followPickRequest : gApp.watchPickRequest) = 1;
            if (PointAt(random, random() % 2 == 0, x, y)) {
                Press(x, y);
                gStress.follows++;
            }
            break;
        case HAND_DELETE:
            WorldSetMode(world, WORLD_TRAIN_MANAGER);
            gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
            if (PointAt(random, true, x, y)) {
                Press(x, y);
                gStress.deletes++;
            }
            break;
        case HAND_CAMERA:
            gApp.currentCamera = random() % 6;
            break;
        case HAND_THROTTLE: {
            uint32_t rake = 0, vehicle = 0;
            if (AnyVehicle(random, rake, vehicle)) {
                SetRakeThrottle(gRakes.rakes[rake], (float)(random() % 4));
                gRakes.rakes[rake].direction = random() % 2;
            }
            break;
        }
        case HAND_LOAD:
            gStress.loadFailed |= !LoadRunningDemo();
            gStress.loads++;
            break;
        case HAND_PLACE:
            PlaceRandomRake(random);
            break;
        case HAND_EDIT:
            WorldSetMode(world, WORLD_TRAIN_MANAGER);
            gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
            if (PointAt(random, true, x, y)) {
                Press(x, y);
                MKMouse.pressed = 2;
                MKMouse.buttons = 2;
            }
            break;
        case HAND_POINTS:
            WorldSetMode(world, WORLD_DYNACOR);
            Press((int32_t)(random() % kW), 90 + (int32_t)(random() % 300));
            break;
        case HAND_NEW:
            ResetLayout();
            gStress.emptyUntil = gStress.frames + 5;
            break;
        default:
            break;
    }
}

void StressBeforeUpdate()
{
    if (!gApp.world || gStress.frames < kFirstFrame)
        return;
    MKMouse.buttons = 0;
    if (gStress.frames == kFirstFrame) {
        gStress.loadFailed |= !LoadRunningDemo();
        WorldSetMode(gApp.world, WORLD_DYNACOR);
        return;
    }
    // Loads are rare and splits common, as a user's are; every kind of step comes often enough to meet the others.
    if (gStress.emptyUntil && gStress.frames >= gStress.emptyUntil) {
        gStress.emptyUntil = 0;
        gStress.loadFailed |= !LoadRunningDemo();
        return;
    }
    static const uint32_t kWeights[HAND_ACTIONS] = {30, 40, 20, 15, 8, 10, 15, 1, 10, 4, 6, 1};
    std::discrete_distribution<uint32_t> pick(kWeights, kWeights + HAND_ACTIONS);
    DoHand((HandAction)pick(gStress.random));
}

int StressUpdate(float factor)
{
    if (gStress.frames >= gStress.lastFrame)
        return 0;
    StressBeforeUpdate();
    return AppUpdate(factor);
}

/** Every rake in use holds vehicles that each own a kind, and the copies alive are the vehicles'. */
void ExpectRakesWhole()
{
    uint32_t vehicles = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        const bool building = (int32_t)r == gRakes.building;
        if (!rake.inUse && !building)
            continue;
        for (uint32_t v = 0; v < rake.vehicleCount; v++) {
            EXPECT_NE(rake.vehicles[v].kind, nullptr) << "rake " << r << " vehicle " << v;
            vehicles++;
        }
    }
    EXPECT_EQ(LiveStockKindCopies(), vehicles) << "kind copies alive that no vehicle owns";
}

int StressView(int view)
{
    const int r = AppRenderView(view);
    if (gApp.world && gStress.frames >= kFirstFrame) {
        ExpectRakesWhole();
        const uint32_t rakes = CountUsedRakes();
        gStress.rakesMore += rakes > gStress.rakes;
        gStress.rakesFewer += rakes < gStress.rakes;
        gStress.rakes = rakes;
    }
    gStress.frames++;
    return r;
}

class TrainStressGL : public ::testing::Test {
protected:
    WorldRun run;

    void SetUp() override
    {
        gStress = StressRun{};
        run.Start("cmx2_train_stress_", StressUpdate, StressView, 1);
        InstallFrontScreens();
    }
    void TearDown() override
    {
        run.Stop();
        FrontScreensRelease();
        ResetFrontScreenHooks();
        ResetHudScreenHooks();
    }
};

TEST_F(TrainStressGL, SplitsFollowsDeletesAndLoadsWhileTheVehiclesArePlacedInSlices)
{
    const char *frames = std::getenv("CMX2_TRAIN_STRESS_FRAMES");
    gStress.lastFrame = kFirstFrame + (frames ? (uint32_t)std::strtoul(frames, nullptr, 10) : 400u);
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    EXPECT_FALSE(gStress.loadFailed);
    EXPECT_EQ(gStress.frames, gStress.lastFrame);
    EXPECT_GT(gStress.splits, 0u);
    EXPECT_GT(gStress.follows, 0u);
    EXPECT_GT(gStress.deletes, 0u);
    EXPECT_GT(gStress.placed, 0u);
    EXPECT_GT(gStress.rakesMore, 0u) << "no split or placing took";
    std::printf("stress: %u splits, %u follows, %u deletes, %u loads, %u placed; rakes more %u, fewer %u\n",
                gStress.splits, gStress.follows, gStress.deletes, gStress.loads, gStress.placed, gStress.rakesMore,
                gStress.rakesFewer);
}

} // namespace
