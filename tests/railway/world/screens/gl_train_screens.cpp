/** @file gl_train_screens.cpp The Train Manager and Control screens through the engine's main loop over the
 *  generated data and the demo loop: a train built from the catalogue strips and placed, then driven from its
 *  controller. Pictures of both screens are written beside the test results. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/world/world_run_fixture.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kFrames = 40;

std::vector<std::vector<uint32_t>> gPictures;
uint32_t gViews;
int32_t gPlaced = -1;
Vector4 gFrontBefore, gFrontAfter;

/** Catalogue index of the first kind of a type, -1 none. */
int32_t KindOf(uint32_t type)
{
    for (uint32_t k = 0; k < gStockCatalogue.count; k++)
        if (gStockCatalogue.kinds[k].type == type)
            return (int32_t)k;
    return -1;
}

void Click(UiWindow *window, int32_t id)
{
    if (window && window->FindById(id) && window->handler)
        window->handler(window->FindById(id));
}

/** The script: the demo loop, the TRAIN screen, a steam loco and two coaches, placed; then CONTROL. */
void Script(uint32_t frame)
{
    if (frame == 4) {
        SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
        LayoutLoad("demo loop.bin");
        Click(ModeSelectWindow(), SCREEN_TRAIN_MANAGER);
        // Looking down on the loop, so that the pictures show the trains under the screens.
        if (UserCamera *camera = gApp.cameras[gApp.currentCamera]) {
            camera->SetMode(CAMERA_OVERHEAD);
            camera->overhead = Vector4(0, 0, -480, 0);
        }
    } else if (frame == 5) {
        int32_t loco = KindOf(STOCK_STEAM), coach = KindOf(STOCK_COACH);
        if (loco >= 0 && coach >= 0) {
            Click(TrainManagerWindow(1 + STRIP_STEAM), loco);
            Click(TrainManagerWindow(1 + STRIP_STOCK), coach);
            Click(TrainManagerWindow(1 + STRIP_STOCK), coach);
        }
    } else if (frame == 12) {
        Rake *building = RakeBeingBuilt();
        gPlaced = building ? (int32_t)(building - gRakes.rakes) : -1;
        // The long straight of the loop: a piece away from the rakes the file brought.
        for (uint32_t piece = 0; piece < gTrackLayout.pieceCount; piece++)
            if (AddTrainAt(piece) == ADD_TRAIN_PLACED) {
                TrainManagerClearBuilder();
                break;
            }
    } else if (frame == 20) {
        Click(ModeSelectWindow(), SCREEN_CONTROL);
        if (gPlaced >= 0) {
            gRakes.rakes[gPlaced].throttle = 2;
            gFrontBefore = gRakes.ends[gPlaced].front.position;
        }
    } else if (frame == kFrames - 1 && gPlaced >= 0) {
        gFrontAfter = gRakes.ends[gPlaced].front.position;
    }
}

int Update(float factor)
{
    if (gViews >= kFrames)
        return 0;
    Script(gViews);
    return AppUpdate(factor);
}

int View(int view)
{
    int r = AppRenderView(view);
    std::vector<uint32_t> picture(kW * kH);
    g_pD3DDevice->ReadPixels(0, 0, kW, kH, picture.data());
    gPictures.push_back(std::move(picture));
    gViews++;
    return r;
}

class TrainScreensGL : public ::testing::Test {
protected:
    WorldRun run;

    void SetUp() override
    {
        gPictures.clear();
        gViews = 0;
        run.Start("cmx2_train_screens_gl_", Update, View);
        // As the program starts: the pointer, the cameras, the HUD and the screen layer.
        InstallPointerAndPicker();
        InstallUserCameras();
        SetWorldUi(&LocalWorldUi());
        InstallFrontScreens();
    }
    void TearDown() override
    {
        ResetFrontScreenHooks();
        ResetHudScreenHooks();
        SetWorldUi(nullptr);
        run.Stop();
    }

    /** Pixels of a region that differ between two pictures. */
    static uint32_t Changed(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, uint32_t x0, uint32_t y0,
                            uint32_t x1, uint32_t y1)
    {
        uint32_t n = 0;
        for (uint32_t y = y0; y < y1; y++)
            for (uint32_t x = x0; x < x1; x++)
                n += RgbNear(a[y * kW + x], b[y * kW + x], 12) ? 0 : 1;
        return n;
    }
};

TEST_F(TrainScreensGL, ATrainIsBuiltPlacedAndDriven)
{
    ASSERT_EQ(MKWinMain("-marrik -win"), 0);
    ASSERT_EQ(gPictures.size(), kFrames);
    ASSERT_GE(gPlaced, 0);
    const std::vector<uint32_t> &before = gPictures[3], &building = gPictures[10], &control = gPictures[kFrames - 1];
    WritePng("train_manager_building.png", building, kW, kH);
    WritePng("train_manager_placed.png", gPictures[18], kW, kH);
    WritePng("control_screen.png", control, kW, kH);
    // The strip of thumbnails below the mode bar, and the built-train slots near the bottom.
    EXPECT_GT(Changed(before, building, 0, 90, kW, 130), kW * 40 / 10) << "the catalogue strip";
    EXPECT_GT(Changed(before, building, 0, 370, kW, 400), kW * 30 / 20) << "the built-train slots";
    // The placed train's controller is open over the 3D view, and the train ran on.
    // Small controllers (the setting's default): rake 2's window stands at x 10 + 40 x 4, y 100, 72 x 95.
    EXPECT_GT(Changed(gPictures[18], control, 170, 100, 242, 195), 72 * 95 / 2) << "the loco controller";
    float dx = gFrontAfter.x - gFrontBefore.x, dy = gFrontAfter.y - gFrontBefore.y;
    EXPECT_GT(dx * dx + dy * dy, 4.0f) << "the train moved";
    EXPECT_EQ(gApp.world, nullptr) << "shut down";
}

} // namespace
