/** @file bench_scenic_draw.cpp The scenery's frame on whatever OpenGL the machine offers (the software rasteriser in
 *  CI): 4096 items of the generated catalogue on a crowded table at 1024 x 768, seen across from one corner. A frame
 *  is RenderScenics (the static batches, built in the warm-up) or the same items drawn one by one (the cull and
 *  both passes), and a one-pixel read back, reported as a fraction of the 33.3 ms budget with the device's draws
 *  and state changes per frame. The edit cases time one change to one unselected item of the crowd (a move, a
 *  turn, or a deletion and a placing) and the batches brought up to date after it, as the next frame would, and
 *  beside them every batch built again, as after a layout load. */
#include <benchmark/benchmark.h>

#include "bench/bench_gl_window.h"
#include "bench/bench_scenic_grid.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_batch.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/scenic/scenic_index.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr double kBudgetMs = 33.3;
constexpr int kWarmUpFrames = 3;

/** The window, the engine tables and the generated catalogue, made once. */
struct ScenicScene {
    BenchGLWindow window;
    bool ok = false;

    ScenicScene()
    {
        if (!window.Open(kWidth, kHeight))
            return;
        MKSetLogLevel(0);
        MKModelTableInit(4096);
        MKTexturesReset();
        MKMaterialReset();
        MKLightsReset();
        MKSceneInstall();
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        ResetScenicServices();
        InstallScenicEngineServices();
        InitScenics();
        ok = LoadScenicCatalogue() > 0;
    }
};

ScenicScene &Scene()
{
    static ScenicScene scene;
    return scene;
}

/** 4096 items, every kind in turn, on a 64 x 64 grid 25 units apart and turned variously. */
void CrowdTable()
{
    CommitScenicGrid(0.0f, 0.0f, 25.0f);
    LinkScenicSnapPoints();
}

void DrawFrame(void (*render)())
{
    g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF304050, 1.0f, 0);
    g_pD3DDevice->BeginScene();
    render();
    g_pD3DDevice->EndScene();
    uint32_t pixel;
    g_pD3DDevice->ReadPixels(0, 0, 1, 1, &pixel);
    benchmark::DoNotOptimize(pixel);
}

void RunScenery(benchmark::State &state, void (*render)())
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window or no scenic catalogue");
        return;
    }
    CrowdTable();
    g_mkCameraSettings = MKCameraSettings{float(kWidth) / kHeight, 1.0f, 4000.0f, 1.0f, 0.9f, 1};
    Vector4 eye(-150, -150, -250, 1), target(500, 500, 0, 1); // over one corner, looking across the table
    MKSetCameraLookAt(&eye, &target);
    // The first frames build the driver's shader variants and the batches: not what a frame costs.
    for (int i = 0; i < kWarmUpFrames; i++)
        DrawFrame(render);
    const GfxCounters before = g_pD3DDevice->counters;
    for (auto _ : state)
        DrawFrame(render);
    const GfxCounters spent = GfxCountersSince(before, g_pD3DDevice->counters);
    const double frames = double(state.iterations());
    state.counters["draws"] = double(spent.draws) / frames;
    state.counters["primitives"] = double(spent.primitives) / frames;
    state.counters["textures"] = double(spent.textures) / frames;
    state.counters["states"] = double(spent.states) / frames;
    state.counters["frame_budget"] = benchmark::Counter(frames * kBudgetMs / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ReleaseScenicBatches();
}

void BM_RenderScenics(benchmark::State &state)
{
    RunScenery(state, RenderScenics);
}
BENCHMARK(BM_RenderScenics)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderScenicsOneByOne(benchmark::State &state)
{
    RunScenery(state, RenderScenicsOneByOne);
}
BENCHMARK(BM_RenderScenicsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

/** One edit of an unselected item in the middle of the crowd, by the case's argument. */
enum ScenicEdit { EDIT_MOVE, EDIT_TURN, EDIT_DELETE_AND_PLACE, EDIT_REBUILD_ALL };

/** @return the items put into batches again */
uint32_t Edit(ScenicEdit edit, uint32_t step)
{
    uint32_t rebuilt = 0;
    const uint32_t item = 64 * 32 + 32;
    Vector4 at;
    GetScenicInstancePosition(at, item);
    switch (edit) {
        case EDIT_MOVE:
            MoveScenicInstance(item, at.Add(Vector4(step % 2 ? 1.0f : -1.0f, 0, 0)));
            break;
        case EDIT_TURN:
            RotateScenicInstance(item, 1.0f);
            break;
        case EDIT_DELETE_AND_PLACE: {
            // The last item goes and comes back, so the crowd stays as it was.
            const uint32_t last = GetScenicInstanceCount() - 1;
            GetScenicInstancePosition(at, last);
            SelectScenicKind(GetScenicInstance(last)->kind);
            DeleteScenicInstance(last);
            SyncScenicBatches();
            rebuilt = GetScenicBatchStats().rebuiltItems;
            PlaceScenicInstance(at);
            SelectScenicInstance(-1);
            break;
        }
        case EDIT_REBUILD_ALL:
            ReleaseScenicBatches();
            break;
    }
    SyncScenicBatches();
    return rebuilt + GetScenicBatchStats().rebuiltItems;
}

void BM_ScenicEdit(benchmark::State &state)
{
    if (!Scene().ok) {
        state.SkipWithError("no OpenGL window or no scenic catalogue");
        return;
    }
    CrowdTable();
    SelectScenicInstance(-1);
    SyncScenicBatches();
    const ScenicEdit edit = static_cast<ScenicEdit>(state.range(0));
    uint32_t step = 0, rebuilt = 0;
    for (auto _ : state) {
        rebuilt += Edit(edit, step++);
    }
    const double edits = double(state.iterations()) * (edit == EDIT_DELETE_AND_PLACE ? 2.0 : 1.0);
    state.counters["rebuilt_items"] = double(rebuilt) / double(state.iterations());
    state.counters["edit_budget"] = benchmark::Counter(edits * kBudgetMs / 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ReleaseScenicBatches();
}
BENCHMARK(BM_ScenicEdit)
    ->ArgName("move_turn_deleteplace_all")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
