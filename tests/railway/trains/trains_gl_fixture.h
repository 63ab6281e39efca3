/** @file trains_gl_fixture.h The generated stock drawn through a test's OpenGL device: the engine's tables, the
 *  trains' scene hooks, the data set as the working folder, and a frame helper. */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mk_camera.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/trains/rake_batch.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "tests/engine/render/gl_scene_fixture.h"

class TrainsGLTest : public SceneGLTest {
protected:
    static constexpr uint32_t kClear = 0x204020;

    TrainsGLTest() : SceneGLTest(512, 384, 2048) {}
    void SetUp() override
    {
        SceneGLTest::SetUp();
        ResetTrainsHooks();
        InstallStockSceneHooks();
        MKSceneRegisterBlock(MKSceneTag("DAT"), ReadStockRigBlock, 1);
        g_mkCameraSettings = MKCameraSettings{float(width_) / height_, 1.0f, 3000.0f, 1.0f, 0.9f, 1};
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
        dev_->SetRenderState(GFX_RS_AMBIENT, 0xFFA0A0A0);
    }
    void TearDown() override
    {
        // The rakes' batches hold device buffers, which go before the device does.
        ReleaseRakeBatches();
        ClearAllRakes();
        FreeStockCatalogue();
        ResetTrainsHooks();
        UnbindTestDevice(dev_);
        SceneGLTest::TearDown();
    }
    /** A cleared frame with what draw draws, as a picture. */
    template <typename Draw>
    std::vector<uint32_t> Frame(Draw draw)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u | kClear, 1.0f, 0);
        dev_->BeginScene();
        draw();
        dev_->EndScene();
        return Picture();
    }
    /** @return the pixels that are not the clear colour */
    static int Drawn(const std::vector<uint32_t> &picture)
    {
        int n = 0;
        for (uint32_t p : picture)
            n += (p & 0xFFFFFF) != kClear;
        return n;
    }
};
