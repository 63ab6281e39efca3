/** @file gl_trains.cpp The generated stock and the demo loop's two rakes drawn through the OpenGL device,
 *  seen from above at an angle (saved as a picture), and a catalogue preview. */
#include <gtest/gtest.h>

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
    ASSERT_EQ(LayoutLoad("demo loop.bin"), 1u);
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

} // namespace
