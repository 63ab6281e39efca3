/** @file scenic_catalogue.cpp The scenic catalogue: kinds, their snap points and their getters.
 *
 * A kind is one scene file: its strings give the id, name, description and numbers, its
 * model and picture are shared by every placed item of the kind, and an optional "DAT"
 * block lists the snap points at which items join end to end. While a kind's scene is
 * read, the "DAT" block goes to ReadSnapData, which fills a scratch record that
 * AddScenicKind then copies. Ids are compared whole: a kind "B1" never answers for "B12".
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_block_lines.h"
#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_internal.h"
#include "railway/scenery/scenic/scenic_services.h"

static constexpr int kLogLevel = 3;

const char *const kAlphaTestedScenicIds[kAlphaTestedScenicCount] = {
    "TREE01",  "TREE02",  "TREE03",  "TREE04",  "TREE05",  "TREE06",  "HEDGE01",
    "HEDGE02", "HEDGE03", "HEDGE04", "FENCE01", "FENCE02", "FENCE03",
};

static ScenicState sScenics;

ScenicState &ScenicStateForUpdate()
{
    return sScenics;
}

const ScenicState &GetScenicState()
{
    return sScenics;
}

void InitScenics()
{
    sScenics.kinds.reset();
    sScenics.kindCapacity = sScenics.kindCount = 0;
    sScenics.chosenKind = 0;
    sScenics.selected = 0;
    sScenics.tool = SCENIC_TOOL_PLACE;
    std::memset(static_cast<void *>(sScenics.instances), 0, sizeof sScenics.instances);
    sScenics.instanceCount = 0;
    sScenics.pulsePhase = 0.0f;
    ClearScenicSnapScratch();
    ScenicIndexClear();
}

void BeginScenicCatalogue(uint32_t count)
{
    // Items name their kind by index: none may outlive the catalogue they were placed from.
    ClearScenicInstances();
    sScenics.kinds = count > 0 ? std::make_unique<ScenicKind[]>(count) : nullptr;
    sScenics.kindCapacity = count;
    sScenics.kindCount = 0;
}

/** Copies a text into a field, cut to fit and terminated. */
static void CopyText(char *field, uint32_t size, const char *text)
{
    std::memset(field, 0, size);
    for (uint32_t k = 0; k + 1 < size && text[k] != '\0'; k++)
        field[k] = text[k];
}

int32_t AddScenicKind(const ScenicKind &source)
{
    if (sScenics.kinds == nullptr || sScenics.kindCount >= sScenics.kindCapacity) {
        MKPrintf(kLogLevel, "Scenic kind %.7s not added: the catalogue is full\n", source.id);
        return -1;
    }
    ScenicKind &kind = sScenics.kinds[sScenics.kindCount];
    kind = source;
    // The source's texts may fill their fields without a terminator.
    char text[kScenicDescriptionSize + 1];
    std::memcpy(text, source.id, kScenicIdSize);
    text[kScenicIdSize] = '\0';
    CopyText(kind.id, kScenicIdSize, text);
    std::memcpy(text, source.name, kScenicNameSize);
    text[kScenicNameSize] = '\0';
    CopyText(kind.name, kScenicNameSize, text);
    std::memcpy(text, source.description, kScenicDescriptionSize);
    text[kScenicDescriptionSize] = '\0';
    CopyText(kind.description, kScenicDescriptionSize, text);
    const ScenicSnapScratch &snap = sScenics.snap;
    kind.snapCount = snap.count <= kMaxScenicSnaps ? snap.count : kMaxScenicSnaps;
    for (uint32_t k = 0; k < kMaxScenicSnaps; k++) {
        kind.snapPositions[k] = k < kind.snapCount ? snap.positions[k] : Vector4(0, 0, 0);
        kind.snapDirections[k] = k < kind.snapCount ? snap.directions[k] : Vector4(0, 0, 0);
    }
    const ScenicServices &services = GetScenicServices();
    Vector4 least, greatest;
    services.modelBox(kind.model, least, greatest);
    Vector4 pivot = services.modelPivot(kind.model);
    float dx0 = least.x - pivot.x, dy0 = least.y - pivot.y, dx1 = greatest.x - pivot.x, dy1 = greatest.y - pivot.y;
    float r = 5.0f + std::sqrt(std::fmax(dx0 * dx0 + dy0 * dy0, dx1 * dx1 + dy1 * dy1));
    kind.reach = r * r;
    return static_cast<int32_t>(sScenics.kindCount++);
}

void ClearScenicSnapScratch()
{
    std::memset(static_cast<void *>(&sScenics.snap), 0, sizeof sScenics.snap);
}

/** Reads the next line that is not a comment, the block's last line too when it has no line feed. @return 1 when read
 */
static int NextSnapLine(RigLineReader &reader, char *line, uint32_t size)
{
    if (ReadRigLine(reader, line, size))
        return 1;
    return line[0] != '\0' && line[0] != '#';
}

int ReadSnapData(const uint8_t *data, uint32_t size)
{
    RigLineReader reader;
    BeginRigBlock(reader, data, size);
    char line[kRigLineSize];
    if (!NextSnapLine(reader, line, sizeof line) || std::strstr(line, "SNAP_DATA") == nullptr)
        return 0;
    ScenicSnapScratch &snap = sScenics.snap;
    ClearScenicSnapScratch();
    int count = 0;
    if (!NextSnapLine(reader, line, sizeof line) || std::sscanf(line, "%d", &count) != 1) {
        MKPrintf(kLogLevel, "SNAP_DATA without a count: no snap points\n");
        return 1;
    }
    if (count < 0)
        count = 0;
    if (count > static_cast<int>(kMaxScenicSnaps)) {
        MKPrintf(kLogLevel, "SNAP_DATA lists %d points; the first %u are used\n", count, kMaxScenicSnaps);
        count = kMaxScenicSnaps;
    }
    ScenicSnapScratch read = {};
    for (int k = 0; k < count; k++) {
        float x, y, dx, dy;
        if (!NextSnapLine(reader, line, sizeof line) || std::sscanf(line, "%f %f %f %f", &x, &y, &dx, &dy) != 4 ||
            !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dx) || !std::isfinite(dy)) {
            MKPrintf(kLogLevel, "SNAP_DATA point %d missing or not four numbers: no snap points\n", k + 1);
            return 1;
        }
        // Scaled by the larger component first, so tiny or huge directions neither underflow nor overflow.
        float larger = std::fmax(std::fabs(dx), std::fabs(dy));
        if (!(larger > 0.0f)) {
            MKPrintf(kLogLevel, "SNAP_DATA point %d has no direction: no snap points\n", k + 1);
            return 1;
        }
        dx /= larger;
        dy /= larger;
        float length = std::sqrt(dx * dx + dy * dy);
        read.positions[k] = Vector4(x, y, 0);
        read.directions[k] = Vector4(dx / length, dy / length, 0);
    }
    read.count = static_cast<uint32_t>(count);
    snap = read;
    return 1;
}

uint32_t GetScenicKindCount()
{
    return sScenics.kindCount;
}

const ScenicKind *GetScenicKind(uint32_t i)
{
    return i < sScenics.kindCount ? &sScenics.kinds[i] : nullptr;
}

uint32_t GetScenicKindModel(uint32_t i)
{
    const ScenicKind *kind = GetScenicKind(i);
    return kind != nullptr ? kind->model : 0;
}

uint32_t GetScenicKindPicture(uint32_t i)
{
    const ScenicKind *kind = GetScenicKind(i);
    return kind != nullptr ? kind->picture : 0;
}

const char *GetScenicKindName(uint32_t i)
{
    const ScenicKind *kind = GetScenicKind(i);
    return kind != nullptr ? kind->name : "";
}

int32_t GetScenicKindPrintNumber(uint32_t i)
{
    const ScenicKind *kind = GetScenicKind(i);
    return kind != nullptr ? kind->printNumber : 0;
}

int32_t FindScenicKindById(const char *id)
{
    if (id == nullptr)
        return -1;
    for (uint32_t k = 0; k < sScenics.kindCount; k++)
        if (std::strcmp(sScenics.kinds[k].id, id) == 0)
            return static_cast<int32_t>(k);
    return -1;
}

uint32_t IsAlphaTestedScenicId(const char *id)
{
    if (id == nullptr)
        return 0;
    for (const char *tested : kAlphaTestedScenicIds)
        if (std::strcmp(tested, id) == 0)
            return 1;
    return 0;
}

void SelectScenicKind(uint32_t i)
{
    sScenics.chosenKind = i;
}
