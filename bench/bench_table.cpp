/** @file bench_table.cpp Building the table geometry (gathering, tessellation, area tree), as a layout
 *  load or leaving the table designer does. */
#include <benchmark/benchmark.h>

#include "railway/scenery/table/table_geometry.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tools/datagen/table_presets.h"

static void BM_BuildTableGeometryPreset(benchmark::State &state)
{
    BuildTablePreset(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        BuildTableGeometry();
        benchmark::DoNotOptimize(gTableTree.nodeCount);
    }
    state.counters["triangles"] = gTableMesh.triangleCount;
    state.counters["nodes"] = gTableTree.nodeCount;
}
BENCHMARK(BM_BuildTableGeometryPreset)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

/** Ten outlines of 64 points with every edge curved: 3210 gathered vertices. */
static void BM_BuildTableGeometryTenFullOutlines(benchmark::State &state)
{
    ResetTableOutlines();
    AddTenFullOutlines();
    for (auto _ : state) {
        BuildTableGeometry();
        benchmark::DoNotOptimize(gTableTree.nodeCount);
    }
    state.counters["triangles"] = gTableMesh.triangleCount;
    state.counters["nodes"] = gTableTree.nodeCount;
}
BENCHMARK(BM_BuildTableGeometryTenFullOutlines)->Unit(benchmark::kMillisecond);
