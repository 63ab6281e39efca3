/** @file bench_layout_load.cpp Loading the largest layout a file can hold from memory, on whatever OpenGL the
 *  machine offers: every section parsed, then committed. The file holds 2048 track pieces (rows of straights
 *  with points and flexible track), a terrain of hills, 4096 scenic items and 32 rakes of 32 vehicles of the
 *  generated catalogue. The figure is reported in milliseconds and as a fraction of the 33.3 ms frame budget,
 *  with the device's counters for one load; the target is a load under 100 ms. */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_gl_window.h"
#include "bench/bench_scenic_grid.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/layout_file.h"
#include "railway/world/world_scene_blocks.h"

namespace {

constexpr double kBudgetMs = 33.3;
constexpr uint32_t kRows = 32, kRowPieces = kMaxLaidPieces / kRows;
constexpr float kRowSpacing = 24.0f;
/** Where each row's train stands: near the row's far end, its vehicles laid back along the row. */
constexpr uint32_t kTrainPiece = kRowPieces - 3;

void CopyCollision(uint32_t source, uint32_t copy)
{
    CopyCollisionBlock(static_cast<int>(source), static_cast<int>(copy));
}

/** The engine tables, the generated scenic and stock catalogues, and the trains' hooks as the program has them. */
bool OpenEngine(BenchGLWindow &window)
{
    if (!window.Open(640, 480))
        return false;
    MKSetLogLevel(0);
    MKModelTableInit(kWorldModelsMax);
    MKTexturesReset();
    MKMaterialReset();
    MKLightsReset();
    MKSceneInstall();
    MKParticlesInit();
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    WorldSceneBlocksInstall();
    ResetScenicServices();
    InstallScenicEngineServices();
    InitScenics();
    ResetTrainsHooks();
    InstallStockSceneHooks();
    InstallTrainsTrackHooks();
    GetTrainsHooks().copyModelCollision = CopyCollision;
    MKSceneRegisterBlock(MKSceneTag("DAT"), ReadStockRigBlock, 1);
    return LoadScenicCatalogue() > 0 && LoadStockCatalogue(0) > 0;
}

/** Lays one piece at the selected open end as the editor does; flexible track settles on a second build. */
bool Lay(uint32_t type)
{
    if (!CreatePreviewPiece(type))
        return false;
    if (type == TRACK_FLEXIBLE && !CreatePreviewPiece(type))
        return false;
    return CommitPiece() != 0;
}

/** 32 rows of 64 pieces: straights, with points near each row's start and flexible track at its end. */
bool LayRows()
{
    ClearLayout();
    for (uint32_t row = 0; row < kRows; row++) {
        OpenEnd &end = gTrackLayout.openEnds[0];
        end.position = Vector4(540.0f, -380.0f + kRowSpacing * float(row), 0.0f);
        end.forward = Vector4(-1, 0, 0);
        end.side = Vector4(0, -1, 0);
        end.up = Vector4(0, 0, 1);
        gTrackLayout.openEndCount = 1;
        gTrackLayout.selectedOpenEnd = 0;
        for (uint32_t i = 0; i < kRowPieces; i++) {
            const uint32_t type = i == 4                ? TRACK_LEFT_STANDARD_POINT
                                  : i == 8              ? TRACK_RIGHT_STANDARD_POINT
                                  : i >= kRowPieces - 2 ? TRACK_FLEXIBLE
                                                        : TRACK_STRAIGHT;
            if (!Lay(type))
                return false;
        }
    }
    return gTrackLayout.pieceCount == kMaxLaidPieces;
}

/** Rolling hills over the whole grid, painted in bands. */
void ShapeTerrain()
{
    for (int32_t k = 0; k < kTerrainGridWords; k++) {
        const float x = float(k % kTerrainVertices), y = float(k / kTerrainVertices);
        gTerrainGrid.v[k].height = int16_t(400.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f));
        gTerrainGrid.v[k].material = uint8_t((k / 512) % 4);
    }
}

/** A loco and 31 vehicles of every other kind in turn on each row. */
bool PlaceTrains()
{
    for (uint32_t row = 0; row < kRows; row++) {
        EditRakeClear();
        for (uint32_t v = 0; v < kMaxRakeVehicles; v++) {
            const uint32_t kind = v == 0 ? row % 3 : 3 + (row + v) % (gStockCatalogue.count - 3);
            StockKind *record = StockKindById(gStockCatalogue.kinds[kind].id);
            StockKind *copy = record != nullptr ? NewStockKindCopy(*record) : nullptr;
            if (copy == nullptr)
                return false;
            EditRakeAddVehicle(copy, 0);
        }
        if (AddTrainAt(row * kRowPieces + kTrainPiece) != ADD_TRAIN_PLACED) {
            std::fprintf(stderr, "row %u: the train found no room\n", row);
            return false;
        }
    }
    return true;
}

/** The engine and the file, made once. */
struct LargestLayout {
    BenchGLWindow window;
    std::vector<uint8_t> file;
    bool ok = false;

    LargestLayout()
    {
        if (!OpenEngine(window) || !LayRows())
            return;
        ShapeTerrain();
        if (!PlaceTrains())
            return;
        CommitScenicGrid(-500.0f, -480.0f, 15.0f);
        LayoutBufferSink sink;
        ok = LayoutWrite(sink) != 0;
        file = sink.bytes;
    }
};

LargestLayout &Layout()
{
    static LargestLayout layout;
    return layout;
}

void BM_LayoutLoadLargest(benchmark::State &state)
{
    LargestLayout &layout = Layout();
    if (!layout.ok) {
        state.SkipWithError("no OpenGL, or the largest layout could not be built");
        return;
    }
    uint32_t loaded = 1;
    double total = 0.0;
    const GfxCounters before = g_pD3DDevice->counters;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        loaded &= LayoutLoadBytes(layout.file.data(), layout.file.size());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double loads = double(state.iterations());
    const GfxCounters used = GfxCountersSince(before, g_pD3DDevice->counters);
    uint32_t inUse = 0, withLoco = 0, capacity = 0, vehicles = 0;
    CountRakes(inUse, withLoco, capacity, vehicles);
    state.counters["ms"] = total / loads;
    state.counters["budget"] = total / loads / kBudgetMs;
    state.counters["loaded"] = loaded;
    state.counters["pieces"] = gTrackLayout.pieceCount;
    state.counters["rakes"] = inUse;
    state.counters["vehicles"] = vehicles;
    state.counters["scenics"] = GetScenicInstanceCount();
    state.counters["bytes"] = double(layout.file.size());
    state.counters["models"] = MKModelCount();
    state.counters["uploads"] = double(used.uploads) / loads;
    state.counters["states"] = double(used.states) / loads;
}
BENCHMARK(BM_LayoutLoadLargest)->Unit(benchmark::kMillisecond);

} // namespace
