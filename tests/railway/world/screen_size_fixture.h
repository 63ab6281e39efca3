/** @file screen_size_fixture.h The device's screen at a size for a test's scope, then back as it was. */
#pragma once

#include "engine/core/mk_device.h"

/** The device's screen at a size for the life of the guard, then back as it was. */
struct ScreenAtSize {
    const float width = g_mkDevice.screenWidth, height = g_mkDevice.screenHeight;
    ScreenAtSize(float w, float h)
    {
        g_mkDevice.screenWidth = w;
        g_mkDevice.screenHeight = h;
    }
    ~ScreenAtSize()
    {
        g_mkDevice.screenWidth = width;
        g_mkDevice.screenHeight = height;
    }
    ScreenAtSize(const ScreenAtSize &) = delete;
    ScreenAtSize &operator=(const ScreenAtSize &) = delete;
};
