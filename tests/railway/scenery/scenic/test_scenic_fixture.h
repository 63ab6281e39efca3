/** @file test_scenic_fixture.h A small scenic catalogue for tests, fuzz targets and seeds: fences that join
 *  end to end, a corner piece, a shed and two kinds whose ids share a prefix. */
#pragma once

#include <cstring>
#include <string>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/scenic/scenic_index.h"
#include "railway/scenery/scenic/scenic_services.h"

/** Models of the fixture's kinds: the handle is the kind's index + 1. */
enum ScenicFixtureModel : uint32_t {
    kFenceModel = 1,  ///< 10 long along x, snap points at both ends facing out
    kCornerModel = 2, ///< snap points facing +x and +y: a right-angle joint
    kShedModel = 3,   ///< no snap points
    kB12Model = 4,    ///< no snap points, id "B12"
    kB1Model = 5,     ///< no snap points, id "B1"
};

/** Local boxes of the fixture's models. */
inline void ScenicFixtureBox(uint32_t model, Vector4 &outMin, Vector4 &outMax)
{
    switch (model) {
        case kFenceModel:
            outMin = Vector4(-5, -0.5f, -2);
            outMax = Vector4(5, 0.5f, 0);
            return;
        case kCornerModel:
            outMin = Vector4(-1, -1, -2);
            outMax = Vector4(3, 3, 0);
            return;
        case kShedModel:
            outMin = Vector4(-8, -6, -10);
            outMax = Vector4(8, 6, 0);
            return;
        default:
            outMin = Vector4(-1, -1, -1);
            outMax = Vector4(1, 1, 0);
            return;
    }
}

/** Pivots of the fixture's models: the shed's is off its centre. */
inline Vector4 ScenicFixturePivot(uint32_t model)
{
    return model == kShedModel ? Vector4(2, 1, 0) : Vector4(0, 0, 0);
}

/** Adds one kind, reading its snap points from a "DAT" text first. */
inline void AddFixtureKind(const char *id, uint32_t model, int32_t printNumber, const char *snapText)
{
    ClearScenicSnapScratch();
    if (snapText != nullptr)
        ReadSnapData(reinterpret_cast<const uint8_t *>(snapText), std::strlen(snapText));
    ScenicKind kind = {};
    std::snprintf(kind.id, sizeof kind.id, "%s", id);
    std::snprintf(kind.name, sizeof kind.name, "Kind %s", id);
    kind.printNumber = printNumber;
    kind.model = model;
    kind.picture = 100 + model;
    AddScenicKind(kind);
}

/** Fresh scenery with the fixture's catalogue; kind 0 (the fence) chosen and nothing placed. */
inline void SetUpScenicFixture()
{
    ResetScenicServices();
    GetScenicServices().modelBox = ScenicFixtureBox;
    GetScenicServices().modelPivot = ScenicFixturePivot;
    InitScenics();
    BeginScenicCatalogue(5);
    AddFixtureKind("FENCE01", kFenceModel, 301, "SNAP_DATA\n2\n5 0 1 0\n-5 0 -1 0\n");
    AddFixtureKind("CORNER", kCornerModel, 302, "SNAP_DATA\n2\n2 0 1 0\n0 2 0 1\n");
    AddFixtureKind("SHED01", kShedModel, 303, nullptr);
    AddFixtureKind("B12", kB12Model, 304, nullptr);
    AddFixtureKind("B1", kB1Model, 305, nullptr);
    SelectScenicInstance(-1);
}

/** Places an item of a kind, turned by rotation degrees. @return its index */
inline int32_t PlaceFixtureItem(uint32_t kind, const Vector4 &position, float rotation = 0.0f)
{
    SelectScenicKind(kind);
    int32_t i = PlaceScenicInstance(position);
    if (i >= 0 && rotation != 0.0f)
        RotateScenicInstance(static_cast<uint32_t>(i), rotation / 3.0f);
    return i;
}

/** Replaces the items with count items of a kind in rows of perRow, spacing apart, through one index rebuild. */
inline void FillFixtureItems(uint32_t count, uint32_t kind, uint32_t perRow, float spacing)
{
    ScenicStage stage;
    stage.count = count;
    stage.items = std::make_unique<StagedScenic[]>(count);
    for (uint32_t k = 0; k < count; k++) {
        StagedScenic &item = stage.items[k];
        item.position = Vector4(spacing * static_cast<float>(k % perRow), spacing * static_cast<float>(k / perRow), 0);
        item.rotation = 0.0f;
        std::snprintf(item.id, sizeof item.id, "%s", GetScenicKind(kind)->id);
    }
    CommitScenics(stage);
}
