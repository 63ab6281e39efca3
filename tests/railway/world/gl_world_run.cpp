/** @file gl_world_run.cpp The program's hooks through the engine's main loop over the generated data: the splash
 *  on the first frame, the loft in the front end, the table view's clear, every World mode in turn, and a hand's
 *  clicks through the Train Manager's type list. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rakes.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/world/world_run_fixture.h"

namespace {

constexpr uint32_t kViewW = 640, kViewH = 480;

/** One drawn frame as the test saw it. */
struct Seen {
    uint32_t mode;  ///< the World's mode while it was drawn, or ~0 before the World
    uint32_t clear; ///< the clear colour the draw left
    std::vector<uint32_t> picture;
    int32_t picked = -2; ///< the rake a ray through the goods diesel's drawn place picks (trains test)
};

std::vector<Seen> gSeen;
uint32_t gViews;
uint32_t gLastView;
/** Modes drawn from frame 5 on, one a frame; frame 4 is the first normal frame (Frontend). */
std::vector<uint32_t> gModeScript;
/** A test's own step before each frame's update (null for none), and after it. */
void (*gBeforeUpdate)() = nullptr;
void (*gAfterUpdate)() = nullptr;
/** A test's look at a frame just drawn (null for none); its answer is kept with the frame. */
int32_t (*gAfterView)() = nullptr;

int RunUpdate(float factor)
{
    if (gViews >= gLastView)
        return 0;
    if (gBeforeUpdate)
        gBeforeUpdate();
    // From the fourth frame the script picks the mode this frame draws.
    if (gApp.world && gViews >= 4 && gViews - 4 < gModeScript.size()) {
        uint32_t mode = gModeScript[gViews - 4];
        WorldSetMode(gApp.world, mode);
        gApp.world->viewWord = mode == WORLD_TRACK_LAYING ? (uint32_t)WORLD_TRACK_LAYING : 0u;
        if (mode == WORLD_TRAIN_DRIVER)
            MKClearColour = 0xFF203040;
    }
    const int result = AppUpdate(factor);
    if (gAfterUpdate)
        gAfterUpdate();
    return result;
}

int View(int view)
{
    uint32_t mode = gApp.world ? gApp.world->mode : ~0u;
    int r = AppRenderView(view);
    Seen seen{mode, MKClearColour, std::vector<uint32_t>(kViewW * kViewH)};
    if (gAfterView)
        seen.picked = gAfterView();
    g_pD3DDevice->ReadPixels(0, 0, kViewW, kViewH, seen.picture.data());
    if (const char *dump = getenv("CMX2_GL_WORLD_DUMP")) {
        std::string name = std::string(dump) + "/frame" + std::to_string(gViews) + ".ppm";
        if (FILE *f = fopen(name.c_str(), "wb")) {
            fprintf(f, "P6 %u %u 255\n", kViewW, kViewH);
            for (uint32_t p : seen.picture) {
                unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
                fwrite(rgb, 1, 3, f);
            }
            fclose(f);
        }
    }
    gSeen.push_back(std::move(seen));
    gViews++;
    return r;
}

class WorldGL : public ::testing::Test {
protected:
    WorldRun run;
    uint32_t wholeProgram = 0; ///< 1: the HUD, pointer, cameras and reflection as the program has them

    void SetUp() override
    {
        gSeen.clear();
        gModeScript.clear();
        gBeforeUpdate = gAfterUpdate = nullptr;
        gAfterView = nullptr;
        gViews = 0;
        run.Start("cmx2_world_gl_", RunUpdate, View, wholeProgram);
    }
    void TearDown() override { run.Stop(); }

    /** @return how many pixels of a picture differ from a colour by more than the tolerance. */
    static uint32_t Differing(const std::vector<uint32_t> &picture, uint32_t colour, int tolerance = 8)
    {
        uint32_t n = 0;
        for (uint32_t p : picture)
            n += RgbNear(p, colour, tolerance) ? 0 : 1;
        return n;
    }
};

TEST_F(WorldGL, SplashThenTheLoftThenEveryMode)
{
    // Track Laying twice: the clear colour a draw sets is the next frame's clear.
    for (uint32_t m = 0; m < kWorldModeCount; m++) {
        gModeScript.push_back(m);
        if (m == WORLD_TRACK_LAYING)
            gModeScript.push_back(m);
    }
    gLastView = 4 + (uint32_t)gModeScript.size();
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(AppExitStatus(), 0);
    ASSERT_EQ(gSeen.size(), gLastView);

    // Frame 1: the splash over the whole screen, a picture rather than the clear.
    EXPECT_EQ(gSeen[0].mode, ~0u);
    EXPECT_GT(Differing(gSeen[0].picture, 0xFF000000), kViewW * kViewH / 2);

    // Frame 4: the front end shows the loft on black.
    const Seen &frontend = gSeen[3];
    EXPECT_EQ(frontend.mode, (uint32_t)WORLD_FRONTEND);
    EXPECT_EQ(frontend.clear, 0xFF000000u);
    EXPECT_GT(Differing(frontend.picture, 0xFF000000), kViewW * kViewH / 10) << "the loft is drawn";

    for (size_t i = 4; i < gSeen.size(); i++) {
        const Seen &s = gSeen[i];
        uint32_t scripted = gModeScript[i - 4];
        if (scripted == WORLD_RETURN) {
            // The return mode goes straight back to the front end.
            EXPECT_EQ(s.mode, (uint32_t)WORLD_RETURN);
            continue;
        }
        EXPECT_EQ(s.mode, scripted);
        if (scripted == WORLD_TRACK_LAYING) {
            // The table view: its own clear colour and no room.
            EXPECT_EQ(s.clear, 0xFF80B080u);
            if (gModeScript[i - 5] == WORLD_TRACK_LAYING) {
                EXPECT_GT(s.picture.size() - Differing(s.picture, 0xFF80B080), kViewW * kViewH / 4);
            }
        } else if (scripted == WORLD_TRAIN_DRIVER) {
            EXPECT_EQ(s.clear, 0xFF203040u) << "the driver's view keeps the clear colour";
        } else {
            EXPECT_EQ(s.clear, 0xFF000000u) << "mode " << scripted;
        }
    }
    EXPECT_EQ(gApp.world, nullptr) << "shut down";
}

TEST_F(WorldGL, TheLoftAndTheTableShowInEveryFrameNotOnlyTheFirst)
{
    // Whatever one frame's terrain, table and HUD draws leave on the device, the next frame's room
    // must come out the same: the gable wall keeps its bricks and the table top (preset 1, the ground
    // on it) covers the floor below the view's centre.
    gModeScript = {WORLD_FRONTEND, WORLD_FRONTEND, WORLD_FRONTEND};
    gLastView = 4 + (uint32_t)gModeScript.size();
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(gSeen.size(), gLastView);
    for (size_t i = 3; i < gSeen.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gSeen[i].mode, (uint32_t)WORLD_FRONTEND);
        const uint32_t wall = gSeen[i].picture[(size_t)120 * kViewW + kViewW / 2];
        EXPECT_TRUE(RgbNear(wall, 0x7D5448, 40)) << std::hex << wall;
        const uint32_t table = gSeen[i].picture[(size_t)(kViewH - 8) * kViewW + kViewW / 2];
        EXPECT_FALSE(RgbNear(table, 0x8A6038, 40)) << "bare floor boards where the table stands";
        EXPECT_GT(Differing({table}, 0xFF000000, 0x40), 0u) << std::hex << table;
        uint32_t changed = 0;
        for (size_t k = 0; k < gSeen[i].picture.size(); k++)
            changed += RgbNear(gSeen[i].picture[k], gSeen[3].picture[k], 8) ? 0 : 1;
        EXPECT_LT(changed, kViewW * kViewH / 1000) << "the frame differs from the first";
    }
}

/** What the trains test does to the points indicators and the terraforming cursor, frame by frame from frame 5. */
struct TrainFrame {
    uint32_t mode;
    uint8_t points;
};
const TrainFrame kTrainFrames[] = {{WORLD_DYNACOR, 0},      {WORLD_DYNACOR, 1},      {WORLD_DYNACOR, 1},
                                   {WORLD_TERRAFORMING, 0}, {WORLD_TERRAFORMING, 0}, {WORLD_DYNACOR, 1}};
constexpr uint32_t kTrainFrameCount = sizeof kTrainFrames / sizeof kTrainFrames[0];

/** The demo loop at frame 4, its trains standing and their controllers shut; then each frame's mode and points. */
void TrainsBeforeUpdate()
{
    if (!gApp.world || gViews < 4)
        return;
    if (gViews == 4) {
        SetLayoutFolder(CMX2_DATA_DIR "/saves");
        ASSERT_TRUE(LayoutLoad("demo loop.bin"));
        for (uint32_t r = 0; r < kMaxRakes; r++) {
            gRakes.rakes[r].throttle = 0.0f;
            gRakes.controllerOpen[r] = 0;
        }
        return;
    }
    const TrainFrame &f = kTrainFrames[(gViews - 5) % kTrainFrameCount];
    WorldSetMode(gApp.world, f.mode);
    gApp.schematicView = f.points;
}

/** The free camera beside the goods train's blue diesel, looking down at it from the side and far enough back for the
 *  nearest points indicator to be in view too (an indicator out of view draws nothing and sets no state). */
void TrainsAfterUpdate()
{
    Vector4 body, rows[3];
    UserCamera *camera = gApp.cameras[gApp.currentCamera];
    if (gViews < 5 || !camera || !VehicleBodyFrame(1, 0, body, rows))
        return;
    float nearest = 1e30f;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        if (gTrackLayout.pieces[i].endCount == 3)
            nearest = std::fmin(nearest, gTrackLayout.pieces[i].position.Subtract(body).Length());
    const Vector4 target(body.x, body.y, body.z - 2.5f, 0.0f);
    const float back = 30.0f + 1.2f * nearest;
    const Vector4 eye = target.Add(rows[1].Scale(back)).Add(Vector4(0.0f, 0.0f, -0.7f * back, 0.0f));
    camera->mode = CAMERA_FREE;
    camera->eye = camera->requested = eye;
    camera->forward = target.Subtract(eye).Normalised();
    camera->right = Vector4(0.0f, 0.0f, -1.0f, 0.0f).Cross(camera->forward).Normalised();
    camera->up = camera->forward.Cross(camera->right);
    camera->Apply();
    // A train placed now faces the same way across this view.
    EXPECT_GT(MKDot3(GetTrainsHooks().cameraSideAxis(), camera->right), 0.999f);
    // The terraforming cursor round the diesel, where the input would have put it.
    if (TerraformCursor *cursor = GetWorldScenery().ToolCursor(gApp.terraformTool)) {
        cursor->x = body.x;
        cursor->y = body.y;
        cursor->draw = 1;
    }
}

/** The rake a click on the goods diesel's side would pick, through the picture just drawn; -1 for none. */
int32_t PickDieselAsDrawn()
{
    Vector4 body, rows[3];
    if (gViews < 5 || !VehicleBodyFrame(1, 0, body, rows))
        return -2;
    const Vector4 side(body.x, body.y, body.z - 2.5f, 1.0f);
    float clip[4] = {};
    MKMatrix viewProjection;
    MKMatrixMultiply(&viewProjection, &g_mkCamera.view, &g_mkCamera.projection);
    for (int c = 0; c < 4; c++)
        clip[c] = side.x * viewProjection.m[c] + side.y * viewProjection.m[4 + c] + side.z * viewProjection.m[8 + c] +
                  viewProjection.m[12 + c];
    const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * kViewW, y = (1.0f - clip[1] / clip[3]) * 0.5f * kViewH;
    Picker picker;
    picker.SetPickMask(PICKER_RAKES);
    Vector4 origin, direction;
    ScreenRay(x, y, origin, direction);
    PickAlongRay(picker, origin, direction);
    return picker.rake;
}

/** Pixels of the picture's middle whose blue stands well above red and green: the diesel's paint. */
uint32_t BluePaint(const std::vector<uint32_t> &picture)
{
    uint32_t n = 0;
    for (uint32_t y = kViewH / 4; y < 3 * kViewH / 4; y++)
        for (uint32_t x = kViewW / 4; x < 3 * kViewW / 4; x++) {
            const uint32_t p = picture[(size_t)y * kViewW + x];
            const int r = (int)(p >> 16 & 0xFF), g = (int)(p >> 8 & 0xFF), b = (int)(p & 0xFF);
            n += b > r + 50 && b > g + 35 ? 1 : 0;
        }
    return n;
}

class ProgramGL : public WorldGL {
protected:
    void SetUp() override
    {
        wholeProgram = 1;
        WorldGL::SetUp();
    }
};

TEST_F(ProgramGL, TrainsKeepTheirPaintAfterThePointsIndicatorsAndTheTerraformingCursor)
{
    gBeforeUpdate = TrainsBeforeUpdate;
    gAfterUpdate = TrainsAfterUpdate;
    gAfterView = PickDieselAsDrawn;
    gLastView = 5 + kTrainFrameCount;
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(gSeen.size(), gLastView);
    const uint32_t plain = BluePaint(gSeen[5].picture);
    EXPECT_GT(plain, kViewW * kViewH / 400) << "the blue diesel stands in the view's middle";
    for (uint32_t i = 1; i < kTrainFrameCount; i++) {
        const TrainFrame &f = kTrainFrames[i];
        EXPECT_GT(BluePaint(gSeen[5 + i].picture), plain * 3 / 4)
            << "frame " << i << ": mode " << f.mode << ", points " << (int)f.points;
        EXPECT_EQ(gSeen[5 + i].picked, 1) << "frame " << i << ": a click on the diesel as drawn picks its train";
    }
}

void ShowNoRoom()
{
    if (gApp.world && gViews >= 4)
        ShowError("Cannot add train: no room on track");
}

TEST_F(ProgramGL, BannerBoxSitsBehindItsText)
{
    gBeforeUpdate = ShowNoRoom;
    gLastView = 6;
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(gSeen.size(), gLastView);
    const std::vector<uint32_t> &picture = gSeen[5].picture;
    uint32_t top = kViewH, bottom = 0, left = kViewW, right = 0;
    auto at = [&](uint32_t x, uint32_t y) { return picture[(size_t)y * kViewW + x]; };
    for (uint32_t y = 0; y < kViewH; y++)
        for (uint32_t x = 0; x < kViewW; x++)
            if (RgbNear(at(x, y), 0xFF0000, 60)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    ASSERT_LT(top, bottom) << "a red banner box is drawn";
    auto white = [&](uint32_t y0, uint32_t y1) {
        uint32_t n = 0;
        for (uint32_t y = y0; y < y1 && y < kViewH; y++)
            for (uint32_t x = left; x <= right; x++)
                n += RgbNear(at(x, y), 0xFFFFFF, 60) ? 1 : 0;
        return n;
    };
    EXPECT_GT(white(top, bottom + 1), 40u) << "the text lies on the box";
    EXPECT_LT(white(bottom + 1, bottom + 16), 10u) << "no text hangs below the box";
}

/** One frame of a hand on the mouse: where the pointer stands and whether the left button goes down or is held. */
struct HandStep {
    int32_t x, y;
    bool press, held;
};

/**
 * At 640 x 480 on the start-up table: the TRAIN icon, the type list opened by resting on it, DIESEL chosen there,
 * then, in one frame, the pointer off the open list onto the diesel's thumbnail with the button going down, as a
 * quick hand (or a slow frame) does.
 */
const HandStep kSecondTrainHand[] = {
    {440, 30, false, false}, {440, 30, true, true},    {440, 30, false, false},  {328, 66, false, false},
    {328, 75, false, false}, {328, 84, false, false},  {328, 84, true, true},    {328, 84, false, false},
    {121, 108, true, true},  {121, 108, false, false}, {600, 300, false, false},
};
constexpr uint32_t kHandFirstFrame = 6;
constexpr uint32_t kHandSteps = sizeof kSecondTrainHand / sizeof kSecondTrainHand[0];

void HandOnTheMouse()
{
    if (gViews < kHandFirstFrame || gViews - kHandFirstFrame >= kHandSteps)
        return;
    const HandStep &step = kSecondTrainHand[gViews - kHandFirstFrame];
    MKMouse.x = step.x;
    MKMouse.y = step.y;
    if (step.press) {
        MKMouse.pressed |= 1;
        MKMouse.pressX = step.x;
        MKMouse.pressY = step.y;
    }
    MKMouse.buttons = step.held ? 1u : 0u;
}

/** The whole program with its screens, as the user's hand reaches it. */
class HandGL : public ProgramGL {
protected:
    void SetUp() override
    {
        ProgramGL::SetUp();
        InstallFrontScreens();
    }
    void TearDown() override
    {
        ProgramGL::TearDown();
        FrontScreensRelease();
        ResetFrontScreenHooks();
        ResetHudScreenHooks();
    }
};

/** A click that leaves the open type list for a thumbnail in one frame goes into the rake being built, as a
 *  calmer one does: the list closing under it once swallowed it, and the train placed next was refused. */
TEST_F(HandGL, AClickOffTheOpenTypeListAddsTheStockItLandsOn)
{
    gBeforeUpdate = HandOnTheMouse;
    gLastView = kHandFirstFrame + kHandSteps + 2;
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(gSeen.size(), gLastView);
    EXPECT_EQ(gSeen.back().mode, (uint32_t)WORLD_TRAIN_MANAGER);
    EXPECT_EQ(TrainManagerType(), 0u) << "DIESEL is chosen";
    EXPECT_EQ(BuilderSlotCount(), 1u) << "the thumbnail's click is lost";
    const Rake *building = RakeBeingBuilt();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(building->vehicleCount, 1u);
    EXPECT_EQ(building->vehicles[0].kind->type, (uint32_t)STOCK_DIESEL);
}

} // namespace
