/**
 * @file bench_world.cpp What the program's start-up and one frame of the loft cost over the generated data.
 *
 * The program's start-up over the generated data, through the engine's main loop in a 640 x 480
 * window: the creation frame (every railway object made, the room scenes loaded) in seconds, and
 * one Frontend frame of the loft (the update and the world's draw) as a fraction of the 33.3 ms
 * budget, averaged over 60 frames.
 */

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "animation/mk_skin.h"
#include "bench/bench_run_folder.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/world/app_hooks.h"
#include "railway/world/world.h"

namespace {

constexpr uint32_t kFrontendFrames = 60;

uint32_t gViews;
uint64_t gCreation; ///< counter ticks of the creation frame's draw
uint64_t gFrontend; ///< counter ticks of the Frontend frames' update and draw
uint64_t gUpdateStart;

int Update(float factor)
{
    if (gViews >= 4 + kFrontendFrames)
        return 0;
    gUpdateStart = ReadPerformanceCounter();
    int r = AppUpdate(factor);
    if (gViews >= 4)
        gFrontend += ReadPerformanceCounter() - gUpdateStart;
    return r;
}

int View(int view)
{
    uint64_t t0 = ReadPerformanceCounter();
    int r = AppRenderView(view);
    uint64_t spent = ReadPerformanceCounter() - t0;
    if (gViews == 1)
        gCreation = spent;
    else if (gViews >= 4)
        gFrontend += spent;
    gViews++;
    return r;
}

void BM_WorldStartUp(benchmark::State &state)
{
    const std::filesystem::path folder = BenchRunFolder("cmx2_bench_world_");
    if (folder.empty()) {
        state.SkipWithError("no folder for the run");
        return;
    }
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    for (auto _ : state) {
        gViews = 0;
        gCreation = gFrontend = 0;
        MKAppHooks hooks = {
            ReadSettings,       AppInit,           Update, AppPreRender, View, AppRenderOverlay, AppShutdown,
            AppMouseLeftWindow, AppSetMouseOutside};
        MKSetAppHooks(&hooks);
        MKRenderInstall();
        MKSceneLayerInstall();
        MKSkinInstall();
        InstallWorldNeighbours();
        // A window that loses the focus must not stall the measurement.
        MKKeepRunningInactive = 1;
        const int status = MKWinMain("-marrik -win");
        MKKeepRunningInactive = 0;
        if (status != 0 || gViews < 4 + kFrontendFrames) {
            state.SkipWithError("the program did not run its frames (no data or no OpenGL)");
            break;
        }
    }
    MKSetAppHooks(nullptr);
    std::filesystem::remove_all(folder);
    double frequency = (double)MKCounterFrequency();
    state.counters["creation_s"] = (double)gCreation / frequency;
    double frame = (double)gFrontend / frequency / kFrontendFrames;
    state.counters["frontend_frame_ms"] = frame * 1000.0;
    state.counters["frontend_budget_fraction"] = frame / (1.0 / 30.0);
}
BENCHMARK(BM_WorldStartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
