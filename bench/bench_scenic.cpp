/** @file bench_scenic.cpp The scenery on a crowded table of 4096 items: moving one item, the frame's cull, and one
 *  pick under the pointer through the items' collision boxes. */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/scenic/scenic_index.h"
#include "railway/scenery/scenic/scenic_internal.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/world/picker.h"
#include "railway/world/world_scene_blocks.h"

static constexpr double kFrameBudgetMs = 33.3; ///< one frame at 30 per second

/** Every kind: a 20 x 12 building, 10 high, its pivot at the centre of its floor. */
static void BuildingBox(uint32_t, Vector4 &outMin, Vector4 &outMax)
{
    outMin = Vector4(-10, -6, -10);
    outMax = Vector4(10, 6, 0);
}

/** Four kinds, the first a fence piece with snap points; 4096 items on a 64 x 64 grid 25 apart, turned variously. */
static void CrowdTable()
{
    MKSetLogLevel(0);
    ResetScenicServices();
    GetScenicServices().modelBox = BuildingBox;
    InitScenics();
    BeginScenicCatalogue(4);
    for (uint32_t k = 0; k < 4; k++) {
        ClearScenicSnapScratch();
        if (k == 0) {
            const char text[] = "SNAP_DATA\n2\n10 0 1 0\n-10 0 -1 0\n";
            ReadSnapData(reinterpret_cast<const uint8_t *>(text), sizeof text - 1);
        }
        ScenicKind kind = {};
        std::snprintf(kind.id, sizeof kind.id, "K%u", k);
        kind.model = k + 1;
        AddScenicKind(kind);
    }
    ScenicStage stage;
    stage.count = kMaxScenicInstances;
    stage.items = std::make_unique<StagedScenic[]>(kMaxScenicInstances);
    for (uint32_t i = 0; i < kMaxScenicInstances; i++) {
        StagedScenic &item = stage.items[i];
        item.position = Vector4(25.0f * static_cast<float>(i % 64), 25.0f * static_cast<float>(i / 64), 0, 0);
        item.rotation = static_cast<float>((i * 37) % 360);
        std::snprintf(item.id, sizeof item.id, "K%u", i % 4);
    }
    CommitScenics(stage);
    LinkScenicSnapPoints();
}

/** A camera over the table's corner looking across it, 60 degrees wide: part of the table in view. */
static void AimCamera()
{
    Vector4 eye(-100, -100, -300), forward = Vector4(1, 1, 0.4f).Normalised();
    Vector4 right = forward.Cross(Vector4(0, 0, 1)).Normalised(), up = right.Cross(forward);
    float c = std::cos(0.5236f), s = std::sin(0.5236f);
    Vector4 points[6] = {eye.Add(forward), eye, eye.Add(forward.Scale(10000)), eye, eye, eye};
    Vector4 normals[6] = {forward,
                          forward.Scale(s).Add(right.Scale(c)),
                          forward.Negated(),
                          forward.Scale(s).Subtract(right.Scale(c)),
                          forward.Scale(s).Add(up.Scale(c)),
                          forward.Scale(s).Subtract(up.Scale(c))};
    BuildViewFrustumPlanes(eye, points, normals);
}

/** Reports the mean time of one iteration as a fraction of the frame's budget. */
static void ReportBudget(benchmark::State &state, std::chrono::steady_clock::time_point start)
{
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["budget fraction"] = ms / static_cast<double>(state.iterations()) / kFrameBudgetMs;
}

static void BM_ScenicMoveOneItem(benchmark::State &state)
{
    CrowdTable();
    uint32_t i = 2049; // not a fence: a plain move and the index rebuild
    Vector4 at;
    GetScenicInstancePosition(at, i);
    float step = 0.0f;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step = step > 5.0f ? 0.0f : step + 1.0f;
        MoveScenicInstance(i, at.Add(Vector4(step, 0, 0)));
    }
    ReportBudget(state, start);
}
BENCHMARK(BM_ScenicMoveOneItem)->Unit(benchmark::kMicrosecond);

static void BM_ScenicCull(benchmark::State &state)
{
    CrowdTable();
    AimCamera();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CullScenics();
        benchmark::DoNotOptimize(GetScenicIndex().visibleCount);
    }
    state.counters["visible"] = GetScenicIndex().visibleCount;
    ReportBudget(state, start);
}
BENCHMARK(BM_ScenicCull)->Unit(benchmark::kMicrosecond);

/** Four engine models the size of the building box, each with one collision box round it, as the generated kinds
 *  carry; the items are placed through the World's own ray test. */
static void GiveKindsCollisionBoxes()
{
    MKModelTableInit(4096);
    WorldSceneReset();
    for (uint32_t k = 0; k < 4; k++) {
        const int model = MKModelCreateDummy(12.0f, 0, 0, 0);
        CollisionNode *box = static_cast<CollisionNode *>(XAlloc(sizeof(CollisionNode)));
        *box = CollisionNode{};
        box->centre[2] = -5.0f;
        box->axisA[0] = 10.0f;
        box->axisB[1] = 6.0f;
        box->axisC[2] = 5.0f;
        box->length = 13.0f;
        SetCollisionBlock(model, box, 1);
        ScenicStateForUpdate().kinds[k].model = static_cast<uint32_t>(model);
    }
    for (uint32_t i = 0; i < GetScenicInstanceCount(); i++)
        ScenicStateForUpdate().instances[i].model = ScenicStateForUpdate().kinds[i % 4].model;
    GetScenicServices().rayCastModel = RayCastScenicModel;
}

static void BM_ScenicPick(benchmark::State &state)
{
    CrowdTable();
    GiveKindsCollisionBoxes();
    // Nearly straight down on an item in the middle of the table.
    const Vector4 origin(771, 748, -400), direction = Vector4(0.01f, 0.005f, 1.0f).Normalised();
    uint32_t picked = 0, hit = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        hit = PickScenicInstance(origin, direction, picked);
        benchmark::DoNotOptimize(picked);
    }
    state.counters["hit"] = hit;
    ReportBudget(state, start);
}
BENCHMARK(BM_ScenicPick)->Unit(benchmark::kMicrosecond);
