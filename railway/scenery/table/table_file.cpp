/** @file table_file.cpp Writing and reading the table outlines ("POLY_BUILD") and loading the presets.
 *
 * The section is the tag with its zero byte, the outline count and one 1300-byte record per
 * outline, each field little-endian at its offset. A reader that met a wrong tag and skipped it
 * would leave the layout file misaligned for every later section, so a wrong tag, like any other
 * damage, refuses the section. The outlines are read into a stage and checked whole; the layout
 * loader commits them with the rest of the file, a preset commits at once.
 */
#include "railway/scenery/table/table_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "railway/scenery/table/table_services.h"
#include "railway/track/track_file.h"

static const char kPolyBuildTag[kPolyBuildTagSize] = "POLY_BUILD";
static constexpr uint32_t kOffPoints = 0, kOffCurved = 1024, kOffCount = 1280, kOffClosed = 1284;
static constexpr uint32_t kOffSelected = 1288, kOffHovered = 1292, kOffScale = 1296;
static constexpr int32_t kTerrainBlocks = 8; ///< terrain blocks per side that a preset marks for rebuilding
/** Far beyond any table; larger numbers only overflow the geometry built from them. */
static constexpr float kLargestNumber = 1e6f;
static constexpr int kLogLevel = 3;

/** Builds one outline's record; slots past the count are written as they stand. */
static void WriteOutline(uint8_t *record, const TablePolygon &outline)
{
    for (int32_t i = 0; i < kTablePolygonPoints; i++) {
        const Vector4 &p = outline.points[i];
        MKPutF32(record + kOffPoints + 16 * i, 0, p.x);
        MKPutF32(record + kOffPoints + 16 * i + 4, 0, p.y);
        MKPutF32(record + kOffPoints + 16 * i + 8, 0, p.z);
        MKPutF32(record + kOffPoints + 16 * i + 12, 0, p.w);
        MKPutU32(record + kOffCurved + 4 * i, 0, static_cast<uint32_t>(outline.curved[i]));
    }
    MKPutU32(record + kOffCount, 0, static_cast<uint32_t>(outline.count));
    MKPutU32(record + kOffClosed, 0, static_cast<uint32_t>(outline.closed));
    MKPutU32(record + kOffSelected, 0, static_cast<uint32_t>(outline.selected));
    MKPutU32(record + kOffHovered, 0, static_cast<uint32_t>(outline.hovered));
    MKPutF32(record + kOffScale, 0, outline.scale);
}

uint32_t SavePolyBuild(LayoutSink &sink)
{
    uint8_t header[kPolyBuildHeader];
    std::memcpy(header, kPolyBuildTag, kPolyBuildTagSize);
    MKPutU32(header + kPolyBuildTagSize, 0, static_cast<uint32_t>(gTablePolygons.count));
    if (!sink.Write(header, sizeof header))
        return 0;
    uint8_t record[kPolyBuildRecordSize];
    for (int32_t k = 0; k < gTablePolygons.count; k++) {
        WriteOutline(record, gTablePolygons.outlines[k]);
        if (!sink.Write(record, sizeof record))
            return 0;
    }
    return 1;
}

/** @return 1 when f is a number the table can hold. */
static int Sane(float f)
{
    return std::fabs(f) <= kLargestNumber;
}

/**
 * Reads and checks one record into a fresh outline.
 * @return null when good, else what is wrong
 */
static const char *ReadOutline(const uint8_t *record, TablePolygon &outline)
{
    outline = TablePolygon();
    int32_t count = static_cast<int32_t>(MKGetU32(record + kOffCount, 0));
    if (count < 0 || count > kTablePolygonPoints)
        return "point count out of range";
    outline.count = count;
    outline.closed = static_cast<int32_t>(MKGetU32(record + kOffClosed, 0));
    outline.selected = static_cast<int32_t>(MKGetU32(record + kOffSelected, 0));
    outline.hovered = static_cast<int32_t>(MKGetU32(record + kOffHovered, 0));
    outline.scale = MKGetF32(record + kOffScale, 0);
    if (outline.selected < -1 || outline.selected >= count)
        return "selected point out of range";
    if (outline.hovered != -1 && !outline.HasEdge(outline.hovered))
        return "hovered edge out of range";
    if (!Sane(outline.scale))
        return "scale not finite";
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *at = record + kOffPoints + 16 * i;
        Vector4 p(MKGetF32(at, 0), MKGetF32(at + 4, 0), MKGetF32(at + 8, 0), MKGetF32(at + 12, 0));
        if (!Sane(p.x) || !Sane(p.y) || !Sane(p.z) || !Sane(p.w))
            return "point not finite";
        outline.points[i] = p;
        outline.curved[i] = static_cast<int32_t>(MKGetU32(record + kOffCurved + 4 * i, 0));
    }
    return nullptr;
}

uint32_t ParsePolyBuild(const uint8_t *data, size_t length, PolyBuildStage &stage, size_t &outConsumed)
{
    if (data == nullptr || length < kPolyBuildHeader) {
        MKPrintf(kLogLevel, "Table section refused: %zu bytes, no header\n", length);
        return 0;
    }
    if (std::memcmp(data, kPolyBuildTag, kPolyBuildTagSize) != 0) {
        MKPrintf(kLogLevel, "Table section refused: no \"POLY_BUILD\" tag\n");
        return 0;
    }
    int32_t count = static_cast<int32_t>(MKGetU32(data + kPolyBuildTagSize, 0));
    if (count < 0 || count > kMaxTablePolygons) {
        MKPrintf(kLogLevel, "Table section refused: %d outlines, at most %d fit\n", count, kMaxTablePolygons);
        return 0;
    }
    size_t needed = kPolyBuildHeader + static_cast<size_t>(count) * kPolyBuildRecordSize;
    if (length < needed) {
        MKPrintf(kLogLevel, "Table section refused: %zu bytes for %d outlines, %zu needed\n", length, count, needed);
        return 0;
    }
    for (int32_t k = 0; k < count; k++) {
        const char *fault = ReadOutline(data + kPolyBuildHeader + static_cast<size_t>(k) * kPolyBuildRecordSize,
                                        stage.outlines[k]);
        if (fault != nullptr) {
            MKPrintf(kLogLevel, "Table section refused: outline %d: %s\n", k, fault);
            return 0;
        }
    }
    stage.count = count;
    outConsumed = needed;
    return 1;
}

void CommitPolyBuild(const PolyBuildStage &stage)
{
    for (int32_t k = 0; k < stage.count; k++)
        gTablePolygons.outlines[k] = stage.outlines[k];
    gTablePolygons.count = stage.count;
    gTablePolygons.current = nullptr;
}

uint32_t LoadPolyBuild(const uint8_t *data, size_t length, size_t &outConsumed)
{
    auto stage = std::make_unique<PolyBuildStage>();
    if (!ParsePolyBuild(data, length, *stage, outConsumed))
        return 0;
    CommitPolyBuild(*stage);
    return 1;
}

/** Reads a preset file whole through the file layer; an empty vector when it does not open. */
static std::vector<uint8_t> ReadPresetFile(const char *name)
{
    std::vector<uint8_t> bytes;
    MKSFileLock();
    uint32_t size = MKSFileOpen(name);
    if (size > 0) {
        bytes.resize(size);
        bytes.resize(MKSFileRead(bytes.data(), size));
        MKSFileClose();
    }
    MKSFileUnlock();
    return bytes;
}

uint32_t ReadTablePreset(int32_t n, PolyBuildStage &stage)
{
    if (n < 1 || n > kTablePresetCount)
        return 0;
    char name[64];
    std::snprintf(name, sizeof name, "presets\\baseboard_%d.bin", n);
    std::vector<uint8_t> bytes = ReadPresetFile(name);
    size_t consumed = 0;
    if (bytes.empty()) {
        MKPrintf(kLogLevel, "Table preset %s not found\n", name);
        return 0;
    }
    if (!ParsePolyBuild(bytes.data(), bytes.size(), stage, consumed) || consumed != bytes.size()) {
        MKPrintf(kLogLevel, "Table preset %s refused\n", name);
        return 0;
    }
    return 1;
}

void MarkTerrainUnderTableChanged()
{
    for (int32_t column = 0; column < kTerrainBlocks; column++)
        for (int32_t row = 0; row < kTerrainBlocks; row++)
            GetTableServices().terrainClearTilesAroundCell(column, row);
}

uint32_t LoadTablePreset(int32_t n)
{
    auto stage = std::make_unique<PolyBuildStage>();
    const uint32_t loaded = ReadTablePreset(n, *stage);
    if (loaded)
        CommitPolyBuild(*stage);
    MarkTerrainUnderTableChanged();
    return loaded;
}
