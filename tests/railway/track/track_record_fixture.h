/** @file track_record_fixture.h Track drawing on a recording device: the meshes built, a camera to set and
 *  the indexed draws to count. */
#pragma once

#include <string>
#include <vector>

#include "engine/render/mk_camera.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_meshes.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/railway/track/track_draw_fixture.h"

class TrackRecordTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTrackDrawing();
        g_mkCameraSettings = MKCameraSettings{4.0f / 3.0f, 1.0f, 5000.0f, 1.0f, 1.0f, 1};
        InstallTrackAssetHooks();
        BuildTrackMeshes();
    }
    void TearDown() override
    {
        StopTrackDrawing();
        RenderTest::TearDown();
    }
    void Look(const Vector4 &eye, const Vector4 &target)
    {
        Vector4 e = eye, t = target;
        e.w = t.w = 1.0f;
        MKSetCameraLookAt(&e, &t);
    }
    /** Draw calls since the last Forget. */
    std::vector<GfxRecordedCall> Draws() const
    {
        std::vector<GfxRecordedCall> out;
        for (size_t i = mark_; i < dev_->calls.size(); i++)
            if (std::string(dev_->calls[i].name) == "DrawIndexedPrimitive")
                out.push_back(dev_->calls[i]);
        return out;
    }
    size_t CallsSince() const { return dev_->calls.size() - mark_; }
    void Forget() { mark_ = dev_->calls.size(); }
    size_t mark_ = 0;
};
