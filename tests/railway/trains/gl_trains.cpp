/** @file gl_trains.cpp The generated stock and the demo loop's two rakes drawn through the OpenGL device,
 *  seen from above at an angle (saved as a picture), and a catalogue preview. */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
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
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/layout_file.h"

namespace {

constexpr uint32_t kWidth = 512, kHeight = 384;
constexpr uint32_t kClear = 0x204020;

class TrainsGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = SDL_CreateWindow("trains test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        system_ = GfxCreateSystem();
        GfxPresentParams pp = {};
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.backBufferFormat = GFX_FMT_X8R8G8B8;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = GFX_FMT_D24S8;
        ASSERT_EQ(system_->CreateDevice(window_, 0x84, &pp, &dev_), GFX_OK);
        g_pD3DDevice = dev_;
        MKSSetHashMode(6);
        MKModelTableInit(2048);
        MKTexturesReset();
        MKMaterialReset();
        MKRenderHooksReset();
        MKSceneInstall();
        MKInvalidateTransformCache(1, 1, 1);
        MKVertexShaderForget();
        MKSetVertexShader(0xFFFFFFFFu);
        MKTextureStageReset();
        MKClearRenderStateLevel(0);
        ResetTrainsHooks();
        InstallStockSceneHooks();
        MKSceneRegisterBlock(MKSceneTag("DAT"), ReadStockRigBlock, 1);
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        g_mkCameraSettings = MKCameraSettings{float(kWidth) / kHeight, 1.0f, 3000.0f, 1.0f, 0.9f, 1};
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_AMBIENT, 0xFFA0A0A0);
    }
    void TearDown() override
    {
        ClearAllRakes();
        FreeStockCatalogue();
        ResetTrainsHooks();
        dev_->SetStreamSource(0, nullptr, 0);
        dev_->SetIndices(nullptr, 0);
        for (uint32_t s = 0; s < 8; s++) dev_->SetTexture(s, nullptr);
        MKModelTableShutdown();
        MKTexturesReset();
        MKScenesReset();
        g_pD3DDevice = nullptr;
        MKSSetHashMode(0);
        dev_->Release();
        system_->Release();
        SDL_DestroyWindow(window_);
    }
    template <typename Draw> std::vector<uint32_t> Frame(Draw draw)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u | kClear, 1.0f, 0);
        dev_->BeginScene();
        draw();
        dev_->EndScene();
        std::vector<uint32_t> picture(kWidth * kHeight);
        EXPECT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, picture.data()), GFX_OK);
        return picture;
    }
    /** Writes a picture as a PPM beside the test program, for a person to look at. */
    static void Save(const std::vector<uint32_t> &picture, const char *name)
    {
        FILE *f = std::fopen(name, "wb");
        if (f == nullptr) return;
        std::fprintf(f, "P6\n%u %u\n255\n", kWidth, kHeight);
        for (uint32_t argb : picture) {
            const unsigned char rgb[3] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    static int Drawn(const std::vector<uint32_t> &picture)
    {
        int n = 0;
        for (uint32_t p : picture) n += (p & 0xFFFFFF) != kClear;
        return n;
    }

    SDL_Window *window_ = nullptr;
    GfxSystem *system_ = nullptr;
    GfxDevice *dev_ = nullptr;
};

TEST_F(TrainsGL, DemoLoopRakesAreDrawn)
{
    ASSERT_GT(LoadStockCatalogue(0), 0u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_EQ(LayoutLoad("demo loop.bin"), 1u);
    ASSERT_TRUE(gRakes.rakes[0].inUse);
    // Look down at the first rake's middle vehicle from the side and above.
    const Rake &rake = gRakes.rakes[0];
    Vector4 target = rake.vehicles[rake.vehicleCount / 2].bogies[0].position;
    Vector4 eye = target.Add(Vector4(0.0f, 60.0f, -70.0f, 0.0f));
    target.w = eye.w = 1.0f;
    MKSetCameraLookAt(&eye, &target);
    std::vector<uint32_t> picture = Frame([] { DrawAllRakes(); });
    Save(picture, "trains_demo_loop.ppm");
    EXPECT_GT(Drawn(picture), int(kWidth * kHeight / 100)) << "the rakes cover part of the view";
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
    Save(picture, "trains_preview.ppm");
    EXPECT_GT(Drawn(picture), int(kWidth * kHeight / 100));
    EXPECT_NEAR(g_mkCamera.eye.z, -100.0f, 1e-3f) << "the camera is put back";
}

} // namespace
