/**
 * @file bench_particles.cpp What 32 steam systems cost a frame.
 *
 * 32 steam systems of 200 particles each (the generated steam template, blend mode 0, so every
 * draw sorts), spread over a row of chimneys in view, at 1280 x 800 on whatever OpenGL the
 * machine offers (the software rasteriser in CI). A frame is one MKParticlesUpdateAll and one
 * MKParticlesRenderAll, then a one-pixel read back so that queued work counts.
 * Reported: the frame as a fraction of the 33.3 ms budget, the drawing thread's share of it (its processor
 * time: the update, the sort and the quads written), the time per particle drawn, and the device's draws and
 * uploads per frame.
 */

#include <benchmark/benchmark.h>

#include <time.h>

#include "bench/bench_gl_window.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_particle.h"
#include "tools/writers/particle_writer.h"

namespace {

constexpr int kSystems = 32;

struct SteamScene {
    BenchGLWindow gl;

    bool Open()
    {
        if (!gl.Open(1280, 800))
            return false;
        MKSSetHashMode(6);
        MKTexturesReset();
        MKMaterialReset();
        MKClearViews();
        MKParticlesInit();
        const std::vector<uint8_t> image = SteamTexture(32);
        const int texture = MKTextureLoadP32Bytes(image.data(), image.size(), "steam.p32", "steam", 0);
        const PtlTemplate steam = SteamTemplate("steam");
        for (int i = 0; i < kSystems; i++) {
            MKParticleTemplate t = {};
            t.count = steam.count;
            t.countStep = 200; // open every slot at once: the bench measures full systems
            t.texture = (uint32_t)texture;
            t.blendMode = steam.blendMode;
            t.flags = steam.flags | MK_PARTICLE_DRIVEN;
            t.lifeMin = steam.lifeMin;
            t.lifeMax = steam.lifeMax;
            t.sizeMin = steam.sizeMin;
            t.sizeMax = steam.sizeMax;
            t.speedMin = steam.speedMin;
            t.speedMax = steam.speedMax;
            t.spreadYMin = t.spreadZMin = steam.spreadYMin;
            t.spreadYMax = t.spreadZMax = steam.spreadYMax;
            t.sizeFactorBirth = steam.sizeFactorBirth;
            t.sizeFactorDeath = steam.sizeFactorDeath;
            t.startColour = steam.startColour;
            t.endColour = steam.endColour;
            t.scale = 1.0f;
            t.position = Vector4((float)(i % 8) * 3.0f - 10.5f, (float)(i / 8) * 4.0f, 0.0f);
            t.axisX = Vector4(0, 0, -1);
            t.axisY = Vector4(1, 0, 0);
            t.axisZ = Vector4(0, 1, 0);
            t.acceleration = Vector4(0, 0, steam.acceleration[2]);
            t.damping = steam.damping;
            MKParticleSystemCreate(&t);
        }
        const Vector4 eye(0, -14, -4), target(0, 6, -2), up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
        g_pD3DDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        g_pD3DDevice->SetRenderState(GFX_RS_ZENABLE, 1);
        // Let every slot be born and the clouds reach their full height.
        for (int i = 0; i < 80; i++)
            MKParticlesUpdateAll();
        return true;
    }
    int Frame()
    {
        g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF304860u, 1.0f, 0);
        g_pD3DDevice->BeginScene();
        MKParticlesUpdateAll();
        MKParticlesRenderAll();
        g_pD3DDevice->EndScene();
        uint32_t pixel;
        g_pD3DDevice->ReadPixels(0, 0, 1, 1, &pixel);
        int particles = 0;
        MKParticlesGetCounters(nullptr, &particles);
        return particles;
    }
    ~SteamScene()
    {
        MKParticlesShutdown();
        MKTexturesReset();
    }
};

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

void BM_SteamSystems(benchmark::State &state)
{
    SteamScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    int frames = 0;
    double drawn = 0, thread = 0;
    const GfxCounters before = g_pD3DDevice->counters;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        drawn += scene.Frame();
        thread += ThreadSeconds() - start;
        frames++;
    }
    const GfxCounters spent = GfxCountersSince(before, g_pD3DDevice->counters);
    state.counters["particles_per_frame"] = frames ? drawn / frames : 0.0;
    state.counters["draws"] = frames ? (double)spent.draws / frames : 0.0;
    state.counters["uploads"] = frames ? (double)spent.uploads / frames : 0.0;
    state.counters["main_thread_budget"] = frames ? thread / frames / 33.3e-3 : 0.0;
    state.counters["frame_of_budget"] = benchmark::Counter((double)frames * 33.3e-3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_particle"] = benchmark::Counter(drawn,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SteamSystems)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
