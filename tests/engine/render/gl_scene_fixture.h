/** @file gl_scene_fixture.h A test's OpenGL device with the engine drawing on it: empty tables for models,
 *  textures and materials, caches that forget any earlier device, errors alone logged, and the generated data set
 *  as the working folder. A test of a scene derives from it, gives its picture's size and how many models it may
 *  load, and adds its own set-up after this one's. */
#pragma once

#include <cstdint>

#include "engine/core/mk_log.h"
#include "platform/files/files.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"

class SceneGLTest : public GfxGLTest {
protected:
    SceneGLTest(uint32_t width, uint32_t height, int models) : models_(models)
    {
        width_ = width;
        height_ = height;
    }
    void SetUp() override
    {
        GfxGLTest::SetUp();
        ResetEngineForNewDevice(dev_, models_);
        MKSetLogLevel(3);
        FilesSetWorkingFolder(CMX2_DATA_DIR);
    }
    /** Frees what the test loaded, then closes the device. */
    void TearDown() override
    {
        ReleaseEngineAfterTest();
        GfxGLTest::TearDown();
    }

private:
    int models_; ///< the engine's model table holds this many
};
