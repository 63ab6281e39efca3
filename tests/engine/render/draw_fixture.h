/** @file draw_fixture.h A recording device that also keeps transforms and shader constants, and a
 *  fixture that places the camera and resets the drawing state. */
#pragma once

#include <map>
#include <vector>

#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_vshader.h"
#include "tests/engine/render/render_fixture.h"

/* Each override copies its arguments into a public container and then forwards the call to the
   recording base, so a test can check both the values and the recorded call. The vectors grow in
   call order and are never cleared here, while the constants map holds only the last value written
   to each float. DrawTest puts one of these in place of the base fixture's device and points the
   engine's global device at it before resetting the engine's state. */
class KeepingDevice : public GfxRecordingDevice {
public:
    KeepingDevice() : GfxRecordingDevice(640, 480) {}
    GfxResult SetTransform(uint32_t type, const GfxMatrix *m) override
    {
        transforms.push_back({type, *m});
        return GfxRecordingDevice::SetTransform(type, m);
    }
    GfxResult SetVertexShaderConstant(uint32_t reg, const void *data, uint32_t count) override
    {
        const float *f = (const float *)data;
        /* Each register is four floats, kept under flat keys: reg 2 with count 1 fills keys 8 to
           11. */
        for (uint32_t i = 0; i < count * 4; i++)
            constants[reg * 4 + i] = f[i];
        return GfxRecordingDevice::SetVertexShaderConstant(reg, data, count);
    }
    GfxResult LightEnable(uint32_t index, int on) override
    {
        enables.push_back({index, on});
        return GfxRecordingDevice::LightEnable(index, on);
    }
    /** Keeps the positions of line-list vertices (three floats at the head of each vertex). */
    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t count, const void *vertices, uint32_t stride) override
    {
        if (type == GFX_PT_LINELIST)
            for (uint32_t i = 0; i < count * 2; i++) {
                /* The stride is in bytes, so the step is taken on a byte pointer before reading
                   floats. */
                const float *v = (const float *)((const uint8_t *)vertices + (size_t)i * stride);
                linePoints.push_back(Vector4(v[0], v[1], v[2]));
            }
        return GfxRecordingDevice::DrawPrimitiveUP(type, count, vertices, stride);
    }
    float C(uint32_t reg, int i) const
    {
        /* A lookup by find adds no entry; -999 marks a float that was never set. */
        auto it = constants.find(reg * 4 + i);
        return it == constants.end() ? -999.0f : it->second;
    }
    struct Transform {
        uint32_t type;
        GfxMatrix m;
    };
    std::vector<Transform> transforms;
    std::map<uint32_t, float> constants;
    std::vector<std::pair<uint32_t, int>> enables;
    std::vector<Vector4> linePoints;
};

class DrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        /* The base fixture's device is released first, as the pointer to it is overwritten below. */
        dev_->Release();
        keep_ = new KeepingDevice();
        dev_ = keep_;
        g_pD3DDevice = dev_;
        MKSetShaderMode(0);
        MKLightsReset();
        MKDeferredShutdown();
        MKSetNoDefer(0);
        MKModelCulling = 1;
        MKRenderStatsClear();
        g_mkVertexKind = 0;
        MKVertexShaderForget();
        /* The eye sits at the origin looking along +y, with -z as up. */
        const Vector4 eye(0, 0, 0), target(0, 100, 0), up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
    }
    void TearDown() override
    {
        /* Engine state is torn down before the base fixture's own teardown runs. */
        MKSetShaderMode(0);
        MKVertexShadersRelease();
        MKDeferredShutdown();
        MKLightsReset();
        RenderTest::TearDown();
    }
    /** Recorded calls of one name with their arguments. */
    std::vector<GfxRecordedCall> Of(const char *name) const
    {
        std::vector<GfxRecordedCall> out;
        for (const GfxRecordedCall &c : dev_->calls)
            if (std::strcmp(c.name, name) == 0)
                out.push_back(c);
        return out;
    }
    /* The same object as dev_, typed so that tests reach the kept values. */
    KeepingDevice *keep_ = nullptr;
};
