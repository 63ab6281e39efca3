/** @file mk_frame_gl.cpp The frame's built-in device steps: a GL context on the window, cleared
 *  and swapped directly. The graphics device layer replaces them through MKSetFrameDevice. */
#include "engine/core/mk_frame.h"

#include "platform/window/plat_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

// Null until init succeeds and again after shutdown; present and clear test it and return 0
// without a context.
static SDL_GLContext frame_gl_context;

static int MKFrameGLInit(int width, int height, int windowed, int colour_depth)
{
    SDL_Window *window = PlatWindowHandle();
    if (!window)
        return -1;
    // SDL also makes the new context current on this thread, which the swap interval and viewport
    // calls below depend on.
    frame_gl_context = SDL_GL_CreateContext(window);
    if (!frame_gl_context) {
        fprintf(stderr, "Cannot create the GL context: %s\n", SDL_GetError());
        return -1;
    }
    SDL_GL_SetSwapInterval(0); // the frame paces itself
    glViewport(0, 0, width, height);
    return 0;
}

static int MKFrameGLCheck()
{
    return 0;
}

static int MKFrameGLPresent()
{
    SDL_Window *window = PlatWindowHandle();
    if (!frame_gl_context || !window)
        return 0;
    SDL_GL_SwapWindow(window);
    return 1;
}

static int MKFrameGLClear(int target, uint32_t colour)
{
    if (!frame_gl_context)
        return 0;
    // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF336699 clears to
    // red 0.2, green 0.4, blue 0.6, alpha 1.
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                 ((colour >> 24) & 0xFF) / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    // Depth and stencil are cleared on every call; a target of 0 keeps the colour already drawn.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | (target ? GL_COLOR_BUFFER_BIT : 0));
    return 1;
}

// Stands for both scene begin and scene end, since GL has no such bracket.
static int MKFrameGLScene()
{
    return 1;
}

static void MKFrameGLShutdown()
{
    if (frame_gl_context)
        SDL_GL_DeleteContext(frame_gl_context);
    // Cleared so that a repeated shutdown does not delete the context twice.
    frame_gl_context = nullptr;
}

// Entries are matched by position, so their order must follow the struct's; the steps after
// shutdown are not given here.
static const MKFrameDevice frame_gl_device = {MKFrameGLInit,  MKFrameGLCheck, MKFrameGLPresent, MKFrameGLClear,
                                              MKFrameGLScene, MKFrameGLScene, MKFrameGLShutdown};

const MKFrameDevice *MKFrameClearAndPresent()
{
    return &frame_gl_device;
}
