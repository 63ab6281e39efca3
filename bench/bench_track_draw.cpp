/**
 * @file bench_track_draw.cpp What drawing laid track costs, by kind and size of layout.
 *
 * Track drawing at 1024 x 768 on whatever OpenGL the machine offers (the software rasteriser in CI),
 * with the generated track scene. A frame is DrawTrackLayout and a one-pixel read back. Layouts are
 * rows of 64 pieces 6 units apart, 256 to 2048 pieces: plain straights (Plain), the same with every
 * fourth piece a set of points (Points), flexible pieces of 45 units laid 17 apart (Flexible), all seen
 * whole from above at a slant; and the plain rows seen from close by at a low angle, so that the pieces
 * nearest the camera are drawn with their sleepers (PlainNear).
 *
 * Each case reports the frame as a fraction of the 33.3 ms budget (`budget`) and, per frame, the
 * device's draws, program switches and buffer uploads (`uploads` counts draws from user memory too,
 * since each copies its vertices at the draw). The counters do not depend on the machine. `covered`
 * is the share of the last frame's pixels the track drew, so a case that draws nothing a user would
 * see shows it; CMX2_BENCH_TRACK_PICTURE names a folder that receives each case's last frame as a PPM.
 * Also reported: a drag (one piece of the full plain layout moved every frame, nothing in view: the
 * cost of finding the change and rebuilding the cells it touched), the mesh build that every device
 * restore runs, and one flexible piece drawn on its own.
 */

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_gl_window.h"
#include "bench/bench_picture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_main.h"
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
constexpr uint32_t kPerRow = 64;
constexpr double kBudgetMs = 33.3;
constexpr int kWarmUpFrames = 3;

/** Where the camera stands: the whole layout from above, close by its first pieces, or looking away. */
enum BenchView { VIEW_WHOLE, VIEW_NEAR, VIEW_AWAY };

struct TrackScene {
    BenchGLWindow gl;
    bool ok = false;

    TrackScene()
    {
        if (!gl.Open(kWidth, kHeight))
            return;
        // What the track leaves out far away depends on the pixels a unit covers: the window's, as the program's.
        MKScreenWidth = float(kWidth);
        MKScreenHeight = float(kHeight);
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

void Look(BenchView view)
{
    if (view == VIEW_WHOLE) {
        Vector4 eye(-540, 800, -700, 1), target(-540, 90, 0, 1);
        MKSetCameraLookAt(&eye, &target);
        return;
    }
    if (view == VIEW_AWAY) {
        Vector4 eye(-540, 90, -100, 1), target(-540, 90, -500, 1); // straight up: nothing in view
        MKSetCameraLookAt(&eye, &target);
        return;
    }
    // Low over the start of the middle rows, looking along them: the first pieces lie within the
    // detail distance, the rest of each row runs off into the distance.
    Vector4 eye(30, 60, -25, 1), target(-120, 40, 0, 1);
    MKSetCameraLookAt(&eye, &target);
}

/** Rows of plain pieces 6 apart, each laid along -x; every pointsEvery-th piece a left standard point. */
void LayRows(uint32_t pieces, uint32_t pointsEvery)
{
    ResetTrackTables();
    InstallTrackAssetHooks(); // the reset puts the model hook back to "none"
    for (uint32_t r = 0; r * kPerRow < pieces; r++) {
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

/** Rows of flexible pieces of the default 45 units, starting 17 apart along -x. */
void LayFlexible(uint32_t pieces)
{
    ResetTrackTables();
    InstallTrackAssetHooks();
    for (uint32_t n = 0; n < pieces; n++) {
        uint32_t r = n / kPerRow, k = n % kPerRow;
        TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount];
        piece.flexible = 1;
        piece.curve.ownerIndex = gTrackLayout.pieceCount;
        Vector4 start(-static_cast<float>(k) * 17.0f, static_cast<float>(r) * 6.0f, 0), direction(-1, 0, 0);
        piece.curve.SetEnds(&start, &direction);
        gTrackLayout.pieceCount++;
    }
}

constexpr uint32_t kClearColour = 0xFF204020;

void DrawFrame()
{
    g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    g_pD3DDevice->BeginScene();
    /* The layout draw ends with blending on for its labels; the world's frame draws the terrain with
     * blending off before the track, so the track finds it off, as it must to be seen. */
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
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

/** The budget ratio and the device's work per frame, as counters averaged over the iterations. */
void ReportFrames(benchmark::State &state, double seconds, const GfxCounters &before)
{
    GfxCounters used = GfxCountersSince(before, g_pD3DDevice->counters);
    auto perFrame = [](double n) { return benchmark::Counter(n, benchmark::Counter::kAvgIterations); };
    state.counters["budget"] = perFrame(seconds * 1000.0 / kBudgetMs);
    state.counters["draws"] = perFrame(double(used.draws));
    state.counters["programs"] = perFrame(double(used.programs));
    state.counters["primitives"] = perFrame(double(used.primitives));
    state.counters["uploads"] = perFrame(double(used.uploads + used.userDraws));
}

/** Reads the last frame back: reports the share of pixels the track drew, and writes the picture
 *  when a folder is named for it. */
void ReportPicture(benchmark::State &state, const char *name)
{
    std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
    if (g_pD3DDevice->ReadPixels(0, 0, kWidth, kHeight, argb.data()) != GFX_OK)
        return;
    size_t drawn = 0;
    for (uint32_t p : argb)
        drawn += (p | 0xFF000000u) != kClearColour;
    state.counters["covered"] = double(drawn) / double(argb.size());
    const char *folder = std::getenv("CMX2_BENCH_TRACK_PICTURE");
    if (folder == nullptr)
        return;
    const std::string path = std::string(folder) + "/" + name + "_" + std::to_string(state.range(0)) + ".ppm";
    BenchWritePicture(path.c_str(), argb.data(), kWidth, kHeight);
}

void RunLayout(benchmark::State &state, const char *name, BenchView view, void (*lay)(uint32_t pieces))
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    lay(static_cast<uint32_t>(state.range(0)));
    Look(view);
    // The first frames build the driver's shader variants for every state the layout uses: they
    // are not what a frame costs, so a few are drawn before the timing starts.
    for (int i = 0; i < kWarmUpFrames; i++)
        WarmUpFrame();
    GfxCounters before = g_pD3DDevice->counters;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        Frame();
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    ReportFrames(state, seconds.count(), before);
    ReportPicture(state, name);
    ReleaseAllFlexBuffers();
    ResetTrackTables();
}

void LayPlain(uint32_t pieces)
{
    LayRows(pieces, 0);
}

void LayPoints(uint32_t pieces)
{
    LayRows(pieces, 4);
}

void BM_Plain(benchmark::State &state)
{
    RunLayout(state, "Plain", VIEW_WHOLE, LayPlain);
}

void BM_Points(benchmark::State &state)
{
    RunLayout(state, "Points", VIEW_WHOLE, LayPoints);
}

void BM_Flexible(benchmark::State &state)
{
    RunLayout(state, "Flexible", VIEW_WHOLE, LayFlexible);
}

void BM_PlainNear(benchmark::State &state)
{
    RunLayout(state, "PlainNear", VIEW_NEAR, LayPlain);
}

void LayoutSizes(benchmark::internal::Benchmark *b)
{
    b->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Plain)->Name("Plain")->Apply(LayoutSizes);
BENCHMARK(BM_Points)->Name("Points")->Apply(LayoutSizes);
BENCHMARK(BM_Flexible)->Name("Flexible")->Apply(LayoutSizes);
BENCHMARK(BM_PlainNear)->Name("PlainNear")->Apply(LayoutSizes);

/**
 * A drag: one piece of the plain rows moved a little each frame, with nothing in view, so the frame is
 * what the drawing spends finding the change and building the cells it touched again.
 */
void BM_DragRebuild(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    LayPlain(static_cast<uint32_t>(state.range(0)));
    Look(VIEW_AWAY);
    WarmUpFrame();
    TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount / 2];
    float step = 2.0f;
    GfxCounters before = g_pD3DDevice->counters;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Vector4 d(0, step, 0, 0);
        piece.position = piece.position.Add(d);
        for (OpenEnd &end : piece.ends)
            end.position = end.position.Add(d);
        step = -step;
        Frame();
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    ReportFrames(state, seconds.count(), before);
    ResetTrackTables();
}
BENCHMARK(BM_DragRebuild)->Name("DragRebuild")->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTrackMeshes(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ResetTrackTables();
    for (auto _ : state)
        BuildTrackMeshes();
}
BENCHMARK(BM_BuildTrackMeshes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlexiblePieceAlone(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ResetTrackTables();
    Look(VIEW_WHOLE);
    TrackPiece &piece = gTrackLayout.pieces[0];
    piece.flexible = 1;
    Vector4 start(-540, 90, 0), direction(-1, 0, 0);
    piece.curve.SetEnds(&start, &direction);
    gTrackLayout.pieceCount = 1;
    g_pD3DDevice->BeginScene();
    for (auto _ : state)
        piece.curve.DrawPiece(0);
    g_pD3DDevice->EndScene();
    ReleaseAllFlexBuffers();
    ResetTrackTables();
}
BENCHMARK(BM_FlexiblePieceAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
