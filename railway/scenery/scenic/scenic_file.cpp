/** @file scenic_file.cpp Writing and reading the scenics section of a layout file.
 *
 * Items are stored by catalogue id, so a file still loads after the catalogue gained,
 * lost or reordered kinds; a record whose id the catalogue lacks is dropped. The
 * section is read whole into a stage and checked (count against the bytes and the
 * table, every number finite: one NaN would break the index's ordering) before the
 * items are replaced.
 */
#include "railway/scenery/scenic/scenic_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic_internal.h"

static constexpr int kLogLevel = 3;

uint32_t SaveScenics(LayoutSink &sink)
{
    const ScenicState &state = GetScenicState();
    uint8_t record[kScenicRecordSize];
    MKPutU32(record, 0, state.instanceCount);
    if (!sink.Write(record, kScenicSectionHeader))
        return 0;
    for (uint32_t k = 0; k < state.instanceCount; k++) {
        const ScenicInstance &item = state.instances[k];
        std::memset(record, 0, sizeof record);
        MKPutF32(record, 0, item.position.x);
        MKPutF32(record + 4, 0, item.position.y);
        MKPutF32(record + 8, 0, item.position.z);
        MKPutF32(record + 12, 0, item.position.w);
        MKPutF32(record + 16, 0, item.rotation);
        std::snprintf(reinterpret_cast<char *>(record + 20), kScenicFileIdSize, "%s", state.kinds[item.kind].id);
        if (!sink.Write(record, kScenicRecordSize))
            return 0;
    }
    return 1;
}

uint32_t ParseScenics(const uint8_t *data, size_t length, ScenicStage &stage, size_t &outConsumed)
{
    if (data == nullptr || length < kScenicSectionHeader) {
        MKPrintf(kLogLevel, "Scenics section refused: too short for its count\n");
        return 0;
    }
    uint32_t count = MKGetU32(data, 0);
    if (count > kMaxScenicInstances) {
        MKPrintf(kLogLevel, "Scenics section refused: %u items, at most %u\n", count, kMaxScenicInstances);
        return 0;
    }
    size_t size = kScenicSectionHeader + static_cast<size_t>(count) * kScenicRecordSize;
    if (length < size) {
        MKPrintf(kLogLevel, "Scenics section refused: %u items need %zu bytes, %zu left\n", count, size, length);
        return 0;
    }
    auto items = std::make_unique<StagedScenic[]>(count > 0 ? count : 1);
    for (uint32_t k = 0; k < count; k++) {
        const uint8_t *record = data + kScenicSectionHeader + static_cast<size_t>(k) * kScenicRecordSize;
        StagedScenic &item = items[k];
        float numbers[5];
        for (uint32_t f = 0; f < 5; f++) {
            numbers[f] = MKGetF32(record + 4 * f, 0);
            if (!std::isfinite(numbers[f])) {
                MKPrintf(kLogLevel, "Scenics section refused: item %u holds a number that is not finite\n", k + 1);
                return 0;
            }
        }
        item.position = Vector4(numbers[0], numbers[1], numbers[2], numbers[3]);
        item.rotation = numbers[4];
        std::memcpy(item.id, record + 20, kScenicFileIdSize);
        item.id[kScenicFileIdSize] = '\0';
    }
    stage.count = count;
    stage.items = std::move(items);
    outConsumed = size;
    return 1;
}

void CommitScenics(const ScenicStage &stage)
{
    ScenicState &state = ScenicStateForUpdate();
    state.instanceCount = 0;
    state.selected = -1;
    ScenicIndexClear();
    for (uint32_t k = 0; k < stage.count; k++) {
        const StagedScenic &item = stage.items[k];
        int32_t kind = FindScenicKindById(item.id);
        if (kind < 0) {
            MKPrintf(kLogLevel, "Scenic item %u left out: no kind \"%s\" in the catalogue\n", k + 1, item.id);
            continue;
        }
        AddLoadedScenicInstance(static_cast<uint32_t>(kind), item.position, item.rotation);
    }
    ScenicIndexRebuild();
}

uint32_t LoadScenics(const uint8_t *data, size_t length, size_t &outConsumed)
{
    ScenicStage stage;
    if (!ParseScenics(data, length, stage, outConsumed))
        return 0;
    CommitScenics(stage);
    return 1;
}
