/** @file render_fixture.h The renderer's tables on a recording device with a temporary data folder. */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "platform/gfx/gfx_common.h"
#include "tests/engine/core/test_files_temp.h"

/* Gives each test fresh model, texture and material tables on a device that records its calls and
   keeps texture bytes in memory, so results can be checked without a picture. SetUp publishes the
   device through the global pointer before the tables are set up. TearDown empties the tables
   while the device still exists, and only then clears the pointer and releases it. */
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKSSetHashMode(6);
        dev_ = new GfxRecordingDevice(640, 480);
        g_pD3DDevice = dev_;
        MKModelTableInit(64);
        MKTexturesReset();
        MKTextureSetColourDepth(4);
        MKTextureSetSharing(1);
        MKModelSetSharing(0);
        MKSetModelPath("models\\room1");
        MKSetModelBaseScale(1.0f);
        MKSetModelLoadScale(1.0f);
        MKSetModelLoadOffset(0, 0, 0, 0);
        MKMaterialReset();
        MKRenderHooksReset();
    }
    void TearDown() override
    {
        MKModelTableShutdown();
        MKTexturesReset();
        g_pD3DDevice = nullptr;
        dev_->Release();
        MKSSetHashMode(0);
    }
    /** The bytes of level 0 of a texture handle's device texture. */
    static const std::vector<uint8_t> &Level(int handle, uint32_t level = 0)
    {
        /* The empty vector is static because a reference is returned; it stands in for a missing
           texture or level. */
        static const std::vector<uint8_t> none;
        GfxTexture *t = MKTextureGetInterface(handle);
        return t && level < t->levelBytes.size() ? t->levelBytes[level] : none;
    }
    /** Texel x of an A8R8G8B8 level as an ARGB word. */
    static uint32_t Argb(const std::vector<uint8_t> &level, size_t x)
    {
        uint32_t v;
        /* Copying avoids an unaligned read. The index isn't checked, so the level must hold at
           least x + 1 texels. */
        memcpy(&v, &level[x * 4], 4);
        return v;
    }
    int Calls(const char *name) const { return dev_->Count(name); }

    GfxRecordingDevice *dev_ = nullptr;
    TempWorkingFolder folder_;
};
