/**
 * @file bench_gfx.cpp Many small draws with state changes between them, through the graphics device and through plain
 * OpenGL calls doing the same work; the picture is small so that the software rasteriser's fill does not hide the cost
 * of the calls.
 *
 * The two are measured in one run, frame about frame, each in its own context and after the
 * same warm-up: run one after the other, whichever came second found the driver warmed by the
 * first, and the figures compared the driver's state rather than the layer. The benchmark
 * reports the draws per second of each and their ratio, which is what the layer costs, by the
 * clock and by the drawing thread's processor time: on a shared machine the second is the
 * steadier, since the picture is too small for the rasteriser's threads to matter.
 */

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <chrono>
#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"

namespace {

constexpr int kDraws = 256;
constexpr int kWarmUpFrames = 50; ///< frames of each path before any is timed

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
    SDL_GLContext gl = nullptr; ///< the device's context, made current before each frame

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
        if (system->CreateDevice(window, 0x84, &pp, &device) != GFX_OK)
            return false;
        gl = SDL_GL_GetCurrentContext();
        return gl != nullptr;
    }
    void MakeCurrent() const { SDL_GL_MakeCurrent(window, gl); }
    ~Context()
    {
        if (gl)
            MakeCurrent(); // the device frees its objects in its own context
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

/** The draws through the graphics device. */
struct DeviceDraws {
    GfxDevice *d = nullptr;
    GfxVertexBuffer *vb = nullptr;

    void SetUp(GfxDevice *device)
    {
        d = device;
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
    }
    void Frame()
    {
        GfxMatrix world;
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
    void TearDown()
    {
        d->SetStreamSource(0, nullptr, 0);
        vb->Release();
    }
};

/** The same draws as plain OpenGL calls, in a context (and back buffer) of their own that a
 *  device made; from set-up on only OpenGL is called there. */
struct PlainDraws {
    GLuint vbo = 0;

    void SetUp()
    {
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
    }
    void Frame()
    {
        float world[16];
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
    void TearDown() { glDeleteBuffers(1, &vbo); }
};

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

/** What one call of fn takes: seconds by the clock and of this thread's processor time. */
struct Spent {
    double wall, cpu;
};

template <typename Fn>
Spent Seconds(Fn fn)
{
    auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadSeconds();
    fn();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ThreadSeconds() - cpu};
}

void BM_DeviceAgainstPlainOpenGL(benchmark::State &state)
{
    Context device_context, plain_context;
    if (!device_context.Open() || !plain_context.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    DeviceDraws device;
    PlainDraws plain;
    device_context.MakeCurrent();
    device.SetUp(device_context.device);
    plain_context.MakeCurrent();
    plain.SetUp();
    auto device_frame = [&] {
        device_context.MakeCurrent();
        return Seconds([&] { device.Frame(); });
    };
    auto plain_frame = [&] {
        plain_context.MakeCurrent();
        return Seconds([&] { plain.Frame(); });
    };
    for (int k = 0; k < kWarmUpFrames; k++) {
        device_frame();
        plain_frame();
    }
    Spent device_spent = {0.0, 0.0}, plain_spent = {0.0, 0.0};
    auto add = [](Spent &sum, Spent one) {
        sum.wall += one.wall;
        sum.cpu += one.cpu;
    };
    int64_t frames = 0;
    for (auto _ : state) {
        // Each goes first in every other frame, so neither always follows the other.
        if (frames++ & 1) {
            add(plain_spent, plain_frame());
            add(device_spent, device_frame());
        } else {
            add(device_spent, device_frame());
            add(plain_spent, plain_frame());
        }
    }
    device_context.MakeCurrent();
    device.TearDown();
    plain_context.MakeCurrent();
    plain.TearDown();
    double draws = double(frames) * kDraws;
    double device_rate = device_spent.wall > 0 ? draws / device_spent.wall : 0.0;
    double plain_rate = plain_spent.wall > 0 ? draws / plain_spent.wall : 0.0;
    state.counters["device_draws_per_s"] = device_rate;
    state.counters["plain_gl_draws_per_s"] = plain_rate;
    state.counters["device_vs_plain_gl"] = plain_rate > 0 ? device_rate / plain_rate : 0.0;
    state.counters["device_vs_plain_gl_cpu"] = device_spent.cpu > 0 ? plain_spent.cpu / device_spent.cpu : 0.0;
    state.SetItemsProcessed(int64_t(draws) * 2);
}

BENCHMARK(BM_DeviceAgainstPlainOpenGL)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
