/** @file bench_maths.cpp What the table-driven reciprocal square root costs against the C library and the bit-pattern
 *  estimate. */
#include "engine/core/mk_maths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Inputs()
{
    std::vector<float> values(1024);
    for (size_t i = 0; i < values.size(); i++)
        values[i] = 0.001f + float(i) * 37.25f;
    return values;
}

template <float (*Fn)(float)>
void BM_Root(benchmark::State &state)
{
    std::vector<float> values = Inputs();
    for (auto _ : state) {
        float sum = 0;
        for (float v : values)
            sum += Fn(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}

float LibraryRSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}

} // namespace

BENCHMARK_TEMPLATE(BM_Root, MKSRSqrt);
BENCHMARK_TEMPLATE(BM_Root, MKSRSqrtFast);
BENCHMARK_TEMPLATE(BM_Root, LibraryRSqrt);
BENCHMARK_TEMPLATE(BM_Root, MKSSqrt);
