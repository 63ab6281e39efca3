// Track drawing at 1024 x 768 on whatever OpenGL the machine offers (the software rasteriser in CI),
// with the generated track scene. A frame is DrawTrackLayout of a maximal layout seen whole (2048
// plain pieces; the same with every fourth piece a set of points; 2048 flexible pieces of 45 units)
// and a one-pixel read back, reported as a fraction of the 33.3 ms budget. Also reported: the
// mesh build that every device restore runs, in ms, and one flexible piece's draw with its buffer
// refill, in microseconds.

#include <benchmark/benchmark.h>

#include "bench/bench_gl_window.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_meshes.h"
#include "tests/railway/track/track_fixture.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kRows = 32, kPerRow = 64; ///< 2048 pieces
constexpr double kBudgetMs = 33.3;
constexpr int kWarmUpFrames = 3;

struct TrackScene {
    BenchGLWindow gl;
    bool ok = false;

    TrackScene()
    {
        if (!gl.Open(kWidth, kHeight)) return;
        MKSSetHashMode(6);
        MKModelTableInit(256);
        MKTexturesReset();
        MKMaterialReset();
        MKLightsReset();
        MKSceneInstall();
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        ResetTrackTables();
        InstallTrackAssetHooks();
        LoadTrackAssets();
        g_mkCameraSettings = MKCameraSettings{float(kWidth) / kHeight, 1.0f, 4000.0f, 1.0f, 0.9f, 1};
        Vector4 eye(-540, 800, -700, 1), target(-540, 90, 0, 1); // the whole layout, from above at a slant
        MKSetCameraLookAt(&eye, &target);
        ok = true;
    }
    ~TrackScene()
    {
        ReleaseTrackMeshes();
        ReleaseAllFlexBuffers();
    }
};

TrackScene &Scene()
{
    static TrackScene scene;
    return scene;
}

/** Rows of pieces 6 apart, each row laid along -x; every pointsEvery-th piece a left standard point. */
void LayRows(uint32_t pointsEvery)
{
    ResetTrackTables();
    InstallTrackAssetHooks(); // the reset puts the model hook back to "none"

    for (uint32_t r = 0; r < kRows; r++) {
        OpenEnd start{};
        start.position = Vector4(0, r * 6.0f, 0);
        start.forward = Vector4(-1, 0, 0);
        start.side = Vector4(0, -1, 0);
        start.up = start.forward.Cross(start.side);
        SetOpenEnd(start);
        for (uint32_t k = 0; k < kPerRow; k++) {
            uint32_t type = pointsEvery && k % pointsEvery == 1 ? TRACK_LEFT_STANDARD_POINT : TRACK_STRAIGHT;
            uint32_t i = LayTrackType(type);
            gTrackLayout.pieces[i].model = TrackTypeModel(type);
        }
    }
}

void LayFlexible()
{
    ResetTrackTables();
    for (uint32_t r = 0; r < kRows; r++)
        for (uint32_t k = 0; k < kPerRow; k++) {
            TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount];
            piece.flexible = 1;
            piece.curve.ownerIndex = gTrackLayout.pieceCount;
            Vector4 start(-k * 17.0f, r * 6.0f, 0), direction(-1, 0, 0);
            piece.curve.SetEnds(&start, &direction);
            gTrackLayout.pieceCount++;
        }
}

inline void DrawFrame()
{
    g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF204020, 1.0f, 0);
    g_pD3DDevice->BeginScene();
    DrawTrackLayout(0, 0, 0);
    g_pD3DDevice->EndScene();
    uint32_t pixel;
    g_pD3DDevice->ReadPixels(0, 0, 1, 1, &pixel);
    benchmark::DoNotOptimize(pixel);
}

/** One timed frame; kept out of line so that a profiler can count it alone. */
[[gnu::noinline]] void Frame()
{
    DrawFrame();
}

/** An untimed frame, drawn the same way. */
[[gnu::noinline]] void WarmUpFrame()
{
    DrawFrame();
}

void RunLayout(benchmark::State &state, void (*lay)())
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    lay();
    // The first frames build the driver's shader variants for every state the layout uses: they
    // are not what a frame costs, so a few are drawn before the timing starts.
    for (int i = 0; i < kWarmUpFrames; i++) WarmUpFrame();
    for (auto _ : state) Frame();
    state.counters["frame_budget"] =
        benchmark::Counter(double(state.iterations()) * kBudgetMs / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ReleaseAllFlexBuffers();
    ResetTrackTables();
}

void BM_DrawPlainLayout(benchmark::State &state)
{
    RunLayout(state, [] { LayRows(0); });
}
BENCHMARK(BM_DrawPlainLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawLayoutWithPoints(benchmark::State &state)
{
    RunLayout(state, [] { LayRows(4); });
}
BENCHMARK(BM_DrawLayoutWithPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawFlexibleLayout(benchmark::State &state)
{
    RunLayout(state, LayFlexible);
}
BENCHMARK(BM_DrawFlexibleLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BuildTrackMeshes(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ResetTrackTables();
    for (auto _ : state) BuildTrackMeshes();
}
BENCHMARK(BM_BuildTrackMeshes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlexiblePieceRefill(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ResetTrackTables();
    TrackPiece &piece = gTrackLayout.pieces[0];
    piece.flexible = 1;
    Vector4 start(-540, 90, 0), direction(-1, 0, 0);
    piece.curve.SetEnds(&start, &direction);
    gTrackLayout.pieceCount = 1;
    g_pD3DDevice->BeginScene();
    for (auto _ : state) piece.curve.DrawPiece(0);
    g_pD3DDevice->EndScene();
    ReleaseAllFlexBuffers();
    ResetTrackTables();
}
BENCHMARK(BM_FlexiblePieceRefill)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
