/**
 * @file bench_render.cpp What drawing many instances of a model through the renderer costs.
 *
 * Drawing N instances of a generated four-part textured model (512 triangles) through the model
 * renderer, with two directional lights and about half of the instances in view, at 1280 x 800
 * on whatever OpenGL the machine offers (the software rasteriser in CI). A frame is MKRenderModel
 * of every instance, MKRenderDeferredItems and a one-pixel read back, so that queued work counts.
 * Reported: the frame as a fraction of the 33.3 ms budget and the time per instance, with vertex
 * shaders off (argument 0) and on (1); and the cost of an instance the frustum culls.
 */

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_gl_window.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"
#include "tools/writers/model_samples.h"

namespace {

constexpr int kGrid = 9; ///< vertices a side of each part: 64 quads, 128 triangles

struct Scene {
    BenchGLWindow gl;
    int model = 0;
    std::vector<int> instances;

    bool Open(int count)
    {
        if (!gl.Open(1280, 800))
            return false;
        MKSSetHashMode(6);
        MKModelTableInit(count + 8);
        MKTexturesReset();
        MKMaterialReset();
        MKLightsReset();
        MKVertexShadersCreate(0);
        MKSetMaxDeferredItems(4096);
        model = MakeModel();
        if (!model)
            return false;
        // A square grid of instances; the camera above it sees about half.
        int side = 1;
        while (side * side < count)
            side++;
        for (int i = 0; i < count; i++) {
            int h = MKModelCopy(model, 0);
            MKModelSetPosition3(h, (float)(i % side - side / 2) * 12.0f, (float)(i / side - side / 2) * 12.0f, 0.0f);
            instances.push_back(h);
        }
        g_mkLightCount = 2;
        const float directions[2][3] = {{0.3f, 0.2f, 0.93f}, {-0.5f, 0.1f, 0.86f}};
        for (int i = 0; i < 2; i++) {
            MKLight &l = g_mkLights[i];
            l.type = MK_LIGHT_DIRECTIONAL;
            for (int k = 0; k < 3; k++)
                l.direction[k] = directions[i][k], l.colour[k] = 0.5f;
            l.colour[3] = 1.0f;
        }
        MKAmbientSetWord(0xFF303030u);
        MKLightsUpdateAlways();
        return true;
    }
    int MakeModel()
    {
        TexturePalette palette = {};
        for (int i = 0; i < 16; i++)
            palette.rgba[i * 4] = (uint8_t)(i * 16), palette.rgba[i * 4 + 1] = 200, palette.rgba[i * 4 + 3] = 255;
        std::vector<uint8_t> pixels(64);
        for (int i = 0; i < 64; i++)
            pixels[(size_t)i] = (uint8_t)(i % 16);
        std::vector<uint8_t> image = BuildP32(8, 8, palette, pixels);
        int texture = MKTextureLoadP32Bytes(image.data(), image.size(), "bench.p32", "bench", 0);
        NgmModel m = {};
        m.lightGroups = 1;
        const float box[6] = {0, 0, 0, 0.08f, 0.08f, 0.01f}; // the file's box is in hundredths
        for (int i = 0; i < 6; i++)
            m.box[i] = box[i];
        for (int p = 0; p < 4; p++) {
            uint32_t first = (uint32_t)m.vertices.size(), firstIndex = (uint32_t)m.indices.size();
            for (int y = 0; y < kGrid; y++)
                for (int x = 0; x < kGrid; x++) {
                    NgmVertex v = {};
                    v.position[0] = (float)x + (p & 1) * 0.1f;
                    v.position[1] = (float)y;
                    v.position[2] = -(float)p * 0.2f;
                    v.normal[2] = -1.0f;
                    v.uv1[0] = (float)x / (kGrid - 1);
                    v.uv1[1] = (float)y / (kGrid - 1);
                    m.vertices.push_back(v);
                }
            for (int y = 0; y + 1 < kGrid; y++)
                for (int x = 0; x + 1 < kGrid; x++) {
                    uint16_t a = (uint16_t)(y * kGrid + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + kGrid),
                             d = (uint16_t)(c + 1);
                    m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
                }
            NgmPart part = NgmPlainPart(first, kGrid * kGrid, firstIndex, (kGrid - 1) * (kGrid - 1) * 2, "");
            part.vertexFlags = 1 | 2 | 4;
            m.parts.push_back(part);
        }
        std::vector<uint8_t> ngm = BuildNgm(m);
        int h = MKModelParseSplit(ngm.data(), ngm.size(), nullptr, "bench", 0, 0, nullptr, 0, nullptr, 0);
        for (int i = 0; h && i < MKModelGetPartCount(h); i++)
            MKModelGetRecord(h)->parts[i].texture = texture;
        return h;
    }
    void Frame()
    {
        g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_pD3DDevice->BeginScene();
        for (int h : instances)
            MKRenderModel(h);
        MKRenderDeferredItems();
        g_pD3DDevice->EndScene();
        uint32_t pixel;
        g_pD3DDevice->ReadPixels(0, 0, 1, 1, &pixel);
    }
    ~Scene()
    {
        MKSetShaderMode(0);
        MKVertexShadersRelease();
        MKModelTableShutdown();
        MKTexturesReset();
        MKDeferredShutdown();
    }
};

/** Straight down on the grid from the height at which the view covers half of it. */
void PlaceCameraOver(int count)
{
    int side = 1;
    while (side * side < count)
        side++;
    float height = 12.0f * (float)side * 0.739f;
    const Vector4 eye(0, 0, -height), target(0, 0, 0), up(0, 1, 0);
    MKSetCamera(&eye, &target, &up);
}

void BM_RenderInstances(benchmark::State &state)
{
    int count = (int)state.range(0);
    Scene scene;
    if (!scene.Open(count)) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    MKSetShaderMode((int)state.range(1));
    PlaceCameraOver(count);
    for (int i = 0; i < 3; i++)
        scene.Frame();
    MKRenderStatsClear();
    int frames = 0;
    for (auto _ : state) {
        scene.Frame();
        frames++;
    }
    state.counters["drawn_per_frame"] = frames ? (double)g_mkRenderStats.drawn / frames : 0.0;
    state.counters["frame_of_budget"] = benchmark::Counter((double)frames * 33.3e-3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_instance"] = benchmark::Counter((double)frames * count,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderInstances)
    ->ArgsProduct({{256, 1024, 4096}, {0, 1}})
    ->ArgNames({"instances", "shaders"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CulledInstance(benchmark::State &state)
{
    Scene scene;
    if (!scene.Open(1024)) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const Vector4 eye(0, 0, -40), away(0, 0, -100000), up(0, 1, 0);
    MKSetCamera(&eye, &away, &up); // looking up, away from every instance
    for (auto _ : state)
        for (int h : scene.instances)
            MKRenderModel(h);
    state.counters["per_culled_instance"] = benchmark::Counter(
        (double)state.iterations() * 1024, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CulledInstance)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
