/** @file gl_trains.cpp The generated stock and the demo loop's two rakes drawn through the OpenGL device,
 *  seen from above at an angle (saved as a picture), a catalogue preview, and the steam of the running loco. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rake_sounds.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/layout_file.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/trains/trains_gl_fixture.h"

namespace {

class TrainsGL : public TrainsGLTest {};

TEST_F(TrainsGL, DemoLoopRakesAreDrawn)
{
    ASSERT_GT(LoadStockCatalogue(0), 0u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    ASSERT_TRUE(gRakes.rakes[0].inUse);
    // Look down at the first rake's middle vehicle from the side and above.
    const Rake &rake = gRakes.rakes[0];
    Vector4 target = rake.vehicles[rake.vehicleCount / 2].bogies[0].position;
    Vector4 eye = target.Add(Vector4(0.0f, 60.0f, -70.0f, 0.0f));
    target.w = eye.w = 1.0f;
    MKSetCameraLookAt(&eye, &target);
    std::vector<uint32_t> picture = Frame([] { DrawAllRakes(); });
    WritePng("trains_demo_loop.png", picture, width_, height_);
    EXPECT_GT(Drawn(picture), int(width_ * height_ / 100)) << "the rakes cover part of the view";
    // The body nodes are marked drawn until the world marks them again.
    const StockKind *kind = rake.vehicles[0].kind;
    ASSERT_GT(kind->bodyNodeCount, 0u);
    EXPECT_FALSE(MKModelGetRecord((int)kind->bodyNodes[0])->flags & MK_MODEL_VISIBLE);
    MarkRakeModelsDrawn();
    EXPECT_TRUE(MKModelGetRecord((int)kind->bodyNodes[0])->flags & MK_MODEL_VISIBLE);
    // From far away looking elsewhere nothing is drawn.
    Vector4 away = eye.Add(Vector4(0.0f, 0.0f, 500.0f, 0.0f));
    MKSetCameraLookAt(&eye, &away);
    EXPECT_EQ(Drawn(Frame([] { DrawAllRakes(); })), 0);
}

TEST_F(TrainsGL, PreviewShowsTheKindAndGivesTheCameraBack)
{
    ASSERT_GT(LoadStockCatalogue(0), 0u);
    ASSERT_NE(StockKindById(gStockCatalogue.kinds[0].id), nullptr);
    const Vector4 eye(0.0f, 0.0f, -100.0f, 1.0f), target(0.0f, 0.0f, 0.0f, 1.0f);
    MKSetCameraLookAt(&eye, &target);
    std::vector<uint32_t> picture = Frame([] { DrawStockPreview(0, 30.0f); });
    WritePng("trains_preview.png", picture, width_, height_);
    EXPECT_GT(Drawn(picture), int(width_ * height_ / 100));
    EXPECT_NEAR(g_mkCamera.eye.z, -100.0f, 1e-3f) << "the camera is put back";
}

/** Where a world point lands in the picture, through the engine camera's view and projection. */
bool OnScreen(const Vector4 &point, int width, int height, int &x, int &y)
{
    const float in[4] = {point.x, point.y, point.z, 1.0f};
    float view[4] = {}, clip[4] = {};
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            view[c] += in[r] * g_mkCamera.view.m[4 * r + c];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            clip[c] += view[r] * g_mkCamera.projection.m[4 * r + c];
    if (!(clip[3] > 0.0f))
        return false;
    x = int((clip[0] / clip[3] + 1.0f) * 0.5f * float(width));
    y = int((1.0f - clip[1] / clip[3]) * 0.5f * float(height));
    return x >= 0 && x < width && y >= 0 && y < height;
}

/** The mean colour of a small square of the picture, as red, green and blue. */
void MeanColour(const std::vector<uint32_t> &picture, int width, int x, int y, int rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            const uint32_t p = picture[size_t(y + dy) * size_t(width) + size_t(x + dx)];
            for (int c = 0; c < 3; c++)
                rgb[c] += int(p >> (16 - 8 * c) & 0xFF);
        }
    for (int c = 0; c < 3; c++)
        rgb[c] /= 25;
}

TEST_F(TrainsGL, ARakeOfTwoKindsShowsEachKindInItsOwnColour)
{
    ASSERT_GT(LoadStockCatalogue(0), 0u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    ClearAllRakes();
    // A blue diesel with a maroon coach behind it, on the loop's first straight.
    EditRakeClear();
    for (const char *id : {"Q2001", "Q5001"}) {
        StockKind *kind = StockKindById(id);
        ASSERT_NE(kind, nullptr) << id;
        EditRakeAddVehicle(NewStockKindCopy(*kind), 0);
    }
    const int32_t slot = gRakes.building;
    ASSERT_EQ(AddTrainAt(0), (uint32_t)ADD_TRAIN_PLACED);
    Vector4 bodies[2], rows[3];
    for (uint32_t v = 0; v < 2; v++)
        ASSERT_TRUE(VehicleBodyFrame((uint32_t)slot, v, bodies[v], rows));
    const Vector4 middle = bodies[0].Add(bodies[1]).Scale(0.5f);
    Vector4 eye = middle.Add(rows[1].Scale(45.0f)).Add(Vector4(0.0f, 0.0f, -25.0f, 0.0f)), target = middle;
    eye.w = target.w = 1.0f;
    MKSetCameraLookAt(&eye, &target);
    std::vector<uint32_t> picture = Frame([] { DrawAllRakes(); });
    WritePng("trains_two_kinds.png", picture, width_, height_);
    // Each body's side, a little above its pivot on the rails, is painted in its kind's colour.
    const struct {
        const char *what;
        bool (*painted)(const int rgb[3]);
    } kPaint[2] = {{"blue diesel", [](const int c[3]) { return c[2] > c[0] + 40 && c[2] > c[1] + 25; }},
                   {"maroon coach", [](const int c[3]) { return c[0] > c[1] + 30 && c[0] > c[2] + 25; }}};
    for (uint32_t v = 0; v < 2; v++) {
        int x = 0, y = 0, rgb[3];
        const Vector4 side = bodies[v].Add(rows[1].Scale(1.2f)).Add(Vector4(0.0f, 0.0f, -2.6f, 0.0f));
        ASSERT_TRUE(OnScreen(side, int(width_), int(height_), x, y)) << kPaint[v].what;
        MeanColour(picture, int(width_), x, y, rgb);
        EXPECT_TRUE(kPaint[v].painted(rgb))
            << kPaint[v].what << " at " << x << ", " << y << ": " << rgb[0] << " " << rgb[1] << " " << rgb[2];
    }
}

/** The demo loop's rakes with the particle module running, as the world drives both. */
class SteamGL : public TrainsGLTest {
protected:
    void SetUp() override
    {
        TrainsGLTest::SetUp();
        MKParticlesInit();
        // The world's frame draws the trains after the track, which leaves alpha blending on.
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    }
    void TearDown() override
    {
        ClearAllRakes();
        FreeStockCatalogue();
        MKParticlesShutdown();
        SetTrainSteamSetting(1);
        TrainsGLTest::TearDown();
    }
    /** The world's frame as far as the trains go: the rakes, their steam's rate, then the particles. */
    static void DrawRakesAndSteam()
    {
        DrawAllRakes();
        UpdateSteamEffects();
        MKParticlesRenderAll();
        MarkRakeModelsDrawn();
    }
    /** Runs the world's updates and frames for a while, the camera wherever it is. */
    void Run(int frames)
    {
        for (int f = 0; f < frames; f++) {
            UpdateRakes();
            MKParticlesUpdateAll();
            dev_->BeginScene();
            DrawRakesAndSteam();
            dev_->EndScene();
        }
    }
};

/** Whitish grey, well lighter than the clear colour: the colour steam gives over it. */
bool SteamColoured(uint32_t p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return std::min({r, g, b}) > 0x68 && std::max({r, g, b}) - std::min({r, g, b}) < 0x30;
}

TEST_F(SteamGL, TheRunningSteamLocoShowsSteamAboveItsChimney)
{
    ASSERT_GT(LoadStockCatalogue(0), 0u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    const Rake &rake = gRakes.rakes[0];
    ASSERT_TRUE(rake.inUse);
    ASSERT_GT(rake.throttle, 0.0f) << "the demo's steam loco runs";
    const StockKind *loco = rake.vehicles[0].kind;
    ASSERT_EQ(loco->type, (uint32_t)STOCK_STEAM);
    ASSERT_GT(loco->bodyNodeCount, 1u);
    SetTrainSteamSetting(1); // steam by the throttle
    Run(120);
    // The chimney's top, on the boiler (the loco's second body model), in the world.
    const Vector4 top(0.0f, -8.5f, -4.6f, 1.0f);
    Vector4 chimney;
    MKTransformPoint4(&chimney, MKModelGetMatrix((int)loco->bodyNodes[1], nullptr), &top);
    Vector4 frame[3], body;
    ASSERT_TRUE(VehicleBodyFrame(0, 0, body, frame));
    // From the trackside at eye height and from above; the box on screen spans from 1 unit ahead of the
    // chimney to 8 behind along the track, and from its top to 3.5 above it: nothing of the train is there.
    const struct {
        const char *what;
        float side, up;
    } kViews[] = {{"trackside", 35.0f, -4.0f}, {"above", 20.0f, -60.0f}};
    for (const auto &view : kViews) {
        Vector4 eye = chimney.Add(frame[1].Scale(view.side)).Add(Vector4(0.0f, 0.0f, view.up, 0.0f)),
                target = chimney.Add(Vector4(0.0f, 0.0f, -2.0f, 0.0f));
        eye.w = target.w = 1.0f;
        MKSetCameraLookAt(&eye, &target);
        const std::vector<uint32_t> picture = Frame([] { DrawRakesAndSteam(); });
        WritePng((std::string("trains_steam_") + view.what + ".png").c_str(), picture, width_, height_);
        const std::vector<uint32_t> bare = Frame([] { DrawAllRakes(); });
        int x0 = int(width_), y0 = int(height_), x1 = 0, y1 = 0;
        for (float along : {-8.0f, 1.0f})
            for (float rise : {-0.2f, -3.5f}) {
                int x = 0, y = 0;
                const Vector4 corner = chimney.Add(frame[0].Scale(along)).Add(Vector4(0.0f, 0.0f, rise, 0.0f));
                ASSERT_TRUE(OnScreen(corner, int(width_), int(height_), x, y)) << view.what;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        int steam = 0, area = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++, area++) {
                const size_t at = size_t(y) * width_ + size_t(x);
                steam += SteamColoured(picture[at]) && !SteamColoured(bare[at]);
            }
        EXPECT_GT(steam, area / 25) << view.what << ": steam over " << steam << " of " << area << " pixels";
    }
}

} // namespace
