/** @file bench_gl_window.h A hidden window with an OpenGL device of a given back-buffer size, for benchmarks that draw.
 *  */
#pragma once

#include <SDL2/SDL.h>

#include "engine/core/mk_device.h"
#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"

struct BenchGLWindow {
    SDL_Window *window = nullptr;
    GfxSystem *system = nullptr;

    /** Makes the window and sets g_pD3DDevice; false when the machine has no OpenGL. */
    bool Open(int width, int height)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        PlatRequestGLDrawable();
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        system = GfxCreateSystem();
        GfxPresentParams pp = {};
        pp.backBufferWidth = (uint32_t)width;
        pp.backBufferHeight = (uint32_t)height;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = GFX_FMT_D24S8;
        if (system->CreateDevice(window, 0x84, &pp, &g_pD3DDevice) != GFX_OK)
            return false;
        g_mkDevice.screenWidth = width;
        g_mkDevice.screenHeight = height;
        return true;
    }
    ~BenchGLWindow()
    {
        if (g_pD3DDevice)
            g_pD3DDevice->Release();
        g_pD3DDevice = nullptr;
        if (system)
            system->Release();
        if (window)
            SDL_DestroyWindow(window);
    }
};
