/** @file gl_world_run.cpp The program's hooks through the engine's main loop over the generated data: the splash
 *  on the first frame, the loft in the front end, the table view's clear, and every World mode in turn. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/world/app_hooks.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_seam.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/world/world_run_fixture.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

/** One drawn frame as the test saw it. */
struct Seen {
    uint32_t mode;               ///< the World's mode while it was drawn, or ~0 before the World
    uint32_t clear;              ///< the clear colour the draw left
    std::vector<uint32_t> picture;
};

std::vector<Seen> gSeen;
uint32_t gViews;
uint32_t gLastView;
/** Modes drawn from frame 5 on, one a frame; frame 4 is the first normal frame (Frontend). */
std::vector<uint32_t> gModeScript;

int Update(float factor)
{
    if (gViews >= gLastView)
        return 0;
    // From the fourth frame the script picks the mode this frame draws.
    if (gApp.world && gViews >= 4 && gViews - 4 < gModeScript.size()) {
        uint32_t mode = gModeScript[gViews - 4];
        WorldSetMode(gApp.world, mode);
        gApp.world->viewWord = mode == WORLD_TRACK_LAYING ? (uint32_t)WORLD_TRACK_LAYING : 0u;
        if (mode == WORLD_TRAIN_DRIVER)
            MKClearColour = 0xFF203040;
    }
    return AppUpdate(factor);
}

int View(int view)
{
    uint32_t mode = gApp.world ? gApp.world->mode : ~0u;
    int r = AppRenderView(view);
    Seen seen{mode, MKClearColour, std::vector<uint32_t>(kW * kH)};
    g_pD3DDevice->ReadPixels(0, 0, kW, kH, seen.picture.data());
    if (const char *dump = getenv("CMX2_GL_WORLD_DUMP")) {
        std::string name = std::string(dump) + "/frame" + std::to_string(gViews) + ".ppm";
        if (FILE *f = fopen(name.c_str(), "wb")) {
            fprintf(f, "P6 %u %u 255\n", kW, kH);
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

    void SetUp() override
    {
        gSeen.clear();
        gModeScript.clear();
        gViews = 0;
        run.Start("cmx2_world_gl_", Update, View);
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
    EXPECT_GT(Differing(gSeen[0].picture, 0xFF000000), kW * kH / 2);

    // Frame 4: the front end shows the loft on black.
    const Seen &frontend = gSeen[3];
    EXPECT_EQ(frontend.mode, (uint32_t)WORLD_FRONTEND);
    EXPECT_EQ(frontend.clear, 0xFF000000u);
    EXPECT_GT(Differing(frontend.picture, 0xFF000000), kW * kH / 10) << "the loft is drawn";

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
                EXPECT_GT(s.picture.size() - Differing(s.picture, 0xFF80B080), kW * kH / 4);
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
        const uint32_t wall = gSeen[i].picture[(size_t)120 * kW + kW / 2];
        EXPECT_TRUE(RgbNear(wall, 0x7D5448, 40)) << std::hex << wall;
        const uint32_t table = gSeen[i].picture[(size_t)(kH - 8) * kW + kW / 2];
        EXPECT_FALSE(RgbNear(table, 0x8A6038, 40)) << "bare floor boards where the table stands";
        EXPECT_GT(Differing({table}, 0xFF000000, 0x40), 0u) << std::hex << table;
        uint32_t changed = 0;
        for (size_t k = 0; k < gSeen[i].picture.size(); k++)
            changed += RgbNear(gSeen[i].picture[k], gSeen[3].picture[k], 8) ? 0 : 1;
        EXPECT_LT(changed, kW * kH / 1000) << "the frame differs from the first";
    }
}

} // namespace
