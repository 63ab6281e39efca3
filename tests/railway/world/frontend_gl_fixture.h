/** @file frontend_gl_fixture.h The engine's textures, fonts, text, sprites and scenes started on a GL test device
 *  over the generated data set, as the screen layer's windows draw them, and stopped again. */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "platform/files/files.h"
#include "platform/gfx/gfx_device.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/markup_page.h"
#include "railway/world/ui/ui_services.h"

inline void StartFrontendEngine(GfxDevice *dev, uint32_t width, uint32_t height)
{
    g_pD3DDevice = dev;
    MKSetLogLevel(3);
    MKSSetHashMode(6);
    MKModelTableInit(16);
    MKTexturesReset();
    MKMaterialReset();
    MKSetVertexShader(0xFFFFFFFFu);
    MKInvalidateTransformCache(1, 1, 1);
    // Nothing recorded on the bottom level of the render-state stack, as after the device's start-up: a pop
    // sends back only what the code around a drawing chose.
    MKClearRenderStateLevel(0);
    MKFontSetCount(0);
    MKFontInstall();
    MKTextInstall();
    MKSpriteInstall();
    g_mkDevice.screenWidth = (float)width;
    g_mkDevice.screenHeight = (float)height;
    ResetUiServices();
    ResetMarkupServices();
    FrontScreensRelease();
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    dev->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    dev->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    dev->SetRenderState(GFX_RS_ZENABLE, 0);
}

inline void StopFrontendEngine()
{
    MKFontReleaseBuffers();
    MKFontSetCount(0);
    MKScenesReset();
    MKTextureStageReset();
    MKModelTableShutdown();
    MKTexturesReset();
    g_pD3DDevice = nullptr;
    MKSSetHashMode(0);
}

/** The engine started as above for the screen layer, with no screen built, the two fonts the screens measure and
 *  draw with, and the frontend scene that is their bank. */
inline void StartFrontendScreens(GfxDevice *dev, uint32_t width, uint32_t height, MKScene **bank)
{
    StartFrontendEngine(dev, width, height);
    ResetFrontScreenHooks();
    ASSERT_GT(MKFontLoad("fonts\\yellow000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\smallwhite000.fmp"), 0);
    MKFontCreateBuffers();
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", bank), 1);
}

/** The front screens released and the engine stopped again. */
inline void StopFrontendScreens()
{
    FrontScreensRelease();
    ResetFrontScreenHooks();
    StopFrontendEngine();
}
