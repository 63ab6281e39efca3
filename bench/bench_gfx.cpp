// Many small draws with state changes between them, through the graphics device and through
// plain OpenGL calls doing the same work. Both report draws per second; the picture is small so
// that the software rasteriser's fill does not hide the cost of the calls.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"

namespace {

constexpr int kDraws = 256;

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

const Vertex kQuad[4] = {{-0.05f, 0.05f, 0.5f, 0xFF20C040u},
                         {0.05f, 0.05f, 0.5f, 0xFF20C040u},
                         {-0.05f, -0.05f, 0.5f, 0xFF20C040u},
                         {0.05f, -0.05f, 0.5f, 0xFF20C040u}};

struct Context {
    SDL_Window *window = nullptr;
    GfxSystem *system = nullptr;
    GfxDevice *device = nullptr;

    bool Open()
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        PlatRequestGLDrawable();
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        system = GfxCreateSystem();
        GfxPresentParams pp = {};
        pp.backBufferWidth = pp.backBufferHeight = 64;
        pp.windowed = 1;
        pp.enableAutoDepthStencil = 1;
        pp.autoDepthStencilFormat = GFX_FMT_D24S8;
        return system->CreateDevice(window, 0x84, &pp, &device) == GFX_OK;
    }
    ~Context()
    {
        if (device)
            device->Release();
        if (system)
            system->Release();
        if (window)
            SDL_DestroyWindow(window);
    }
};

void Translation(float x, float y, float *m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = x;
    m[13] = y;
}

void BM_DrawsThroughDevice(benchmark::State &state)
{
    Context c;
    if (!c.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    GfxDevice *d = c.device;
    GfxVertexBuffer *vb = nullptr;
    d->CreateVertexBuffer(sizeof(kQuad), GFX_USAGE_WRITEONLY, GFX_FVF_XYZ | GFX_FVF_DIFFUSE, GFX_POOL_MANAGED, &vb);
    uint8_t *p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, kQuad, sizeof(kQuad));
    vb->Unlock();
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
    d->SetStreamSource(0, vb, sizeof(Vertex));
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    GfxMatrix world;
    for (auto _ : state) {
        d->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0, 1.0f, 0);
        for (int i = 0; i < kDraws; i++) {
            d->SetRenderState(GFX_RS_ALPHABLENDENABLE, i & 1);
            d->SetRenderState(GFX_RS_ZFUNC, (i & 2) ? GFX_CMP_ALWAYS : GFX_CMP_LESSEQUAL);
            Translation((i % 16) * 0.1f - 0.8f, (i / 16) * 0.1f - 0.8f, world.m);
            d->SetTransform(GFX_TS_WORLD, &world);
            d->DrawPrimitive(GFX_PT_TRIANGLESTRIP, 0, 2);
        }
        glFinish();
    }
    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawsThroughPlainOpenGL(benchmark::State &state)
{
    Context c;
    if (!c.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    // The device made the context and the back buffer; from here on only OpenGL is called.
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void *>(12));
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_MODELVIEW);
    float world[16];
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kDraws; i++) {
            if (i & 1)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glDepthFunc((i & 2) ? GL_ALWAYS : GL_LEQUAL);
            Translation((i % 16) * 0.1f - 0.8f, (i / 16) * 0.1f - 0.8f, world);
            glLoadMatrixf(world);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }
    glDeleteBuffers(1, &vbo);
    state.SetItemsProcessed(state.iterations() * kDraws);
}

BENCHMARK(BM_DrawsThroughDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawsThroughPlainOpenGL)->Unit(benchmark::kMicrosecond);

} // namespace
