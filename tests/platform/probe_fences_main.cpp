/** @file probe_fences_main.cpp Frames drawn in parts, each part handed to the rasteriser as it ends, for the fence
 *  check of e2e_rasteriser_fences.sh: a window, the OpenGL device on it, and usage: probe_fences FRAMES PARTS. */
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

/** A few quads of one part, placed by frame and part so that every part fills tiles of its own and of others. */
void DrawPart(GfxDevice *dev, int frame, int part)
{
    for (int k = 0; k < 24; k++) {
        const float x = (float)((frame * 7 + k * 31 + part * 13) % 280), y = (float)((k * 17 + part * 41) % 200);
        const uint32_t colour = 0xFF000000u | (uint32_t)(k * 10) << 16 | (uint32_t)(part * 50) << 8 | 0x80u;
        const QuadVertex quad[4] = {{x, y + 40, 0.5f, 1, colour},
                                    {x, y, 0.5f, 1, colour},
                                    {x + 40, y + 40, 0.5f, 1, colour},
                                    {x + 40, y, 0.5f, 1, colour}};
        dev->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 40, parts = argc > 2 ? std::atoi(argv[2]) : 4;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 1;
    }
    PlatRequestGLDrawable();
    SDL_Window *window = SDL_CreateWindow("fences", 0, 0, 320, 240, SDL_WINDOW_OPENGL);
    GfxSystem *system = GfxCreateSystem();
    GfxPresentParams pp = {};
    pp.backBufferWidth = 320;
    pp.backBufferHeight = 240;
    pp.backBufferFormat = GFX_FMT_X8R8G8B8;
    pp.windowed = 1;
    pp.enableAutoDepthStencil = 1;
    pp.autoDepthStencilFormat = GFX_FMT_D24S8;
    GfxDevice *dev = nullptr;
    if (!window || system->CreateDevice(window, 0x84, &pp, &dev) != GFX_OK) {
        std::fprintf(stderr, "no OpenGL device\n");
        return 1;
    }
    dev->SetRenderState(GFX_RS_LIGHTING, 0);
    dev->SetRenderState(GFX_RS_ZENABLE, 0);
    dev->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE);
    for (int frame = 0; frame < frames; frame++) {
        dev->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        dev->BeginScene();
        for (int part = 0; part < parts; part++) {
            DrawPart(dev, frame, part);
            dev->SubmitDraws();
        }
        dev->EndScene();
        dev->Present();
    }
    dev->Release();
    system->Release();
    SDL_DestroyWindow(window);
    std::printf("drew %d frames of %d parts\n", frames, parts);
    return 0;
}
