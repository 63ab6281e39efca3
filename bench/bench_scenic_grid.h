/** @file bench_scenic_grid.h A table crowded with scenery for the benchmarks: 4096 items of every generated kind in
 *  turn, on a 64 x 64 grid and turned variously. */
#pragma once

#include <cstdio>
#include <memory>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_file.h"

/** Commits the grid of items with its first corner at (x, y), the given spacing apart, as a layout load would. */
inline void CommitScenicGrid(float x, float y, float spacing)
{
    ScenicStage stage;
    stage.count = kMaxScenicInstances;
    stage.items = std::make_unique<StagedScenic[]>(kMaxScenicInstances);
    const uint32_t kinds = GetScenicKindCount();
    for (uint32_t i = 0; i < kMaxScenicInstances; i++) {
        StagedScenic &item = stage.items[i];
        item.position = Vector4(x + spacing * static_cast<float>(i % 64), y + spacing * static_cast<float>(i / 64), 0,
                                0);
        item.rotation = static_cast<float>((i * 37) % 360);
        std::snprintf(item.id, sizeof item.id, "%s", GetScenicKind(i % kinds)->id);
    }
    CommitScenics(stage);
}
