/** @file test_table_file.cpp The "POLY_BUILD" section: its bytes, round trips, damaged sections, presets. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "railway/scenery/table/table_file.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/track/section_bytes_fixture.h"

namespace {

// Starts each test with no outlines and with the table services reset, which also drops a terrain
// callback set by an earlier test.
class TableFile : public ::testing::Test {
protected:
    void SetUp() override { ResetTableOutlines(); }
};

// Gives the section as bytes, so tests can compare whole outline sets by comparing two saves.
std::vector<uint8_t> Save()
{
    return SavedSection(SavePolyBuild);
}

/** Two outlines: a closed triangle with a curved edge and a selected point, and an open pair. */
void TwoOutlines()
{
    // The selected point, hovered edge, curved flag and scale all differ from a fresh outline's
    // values, so a field lost in saving shows up. The open pair keeps the fresh values.
    TablePolygon &triangle = AddOutline({{-100, -50}, {120.5f, -50}, {0, 200}});
    triangle.curved[1] = 1;
    triangle.selected = 1;
    triangle.hovered = 2;
    triangle.scale = 1.5f;
    AddOutline({{300, 300}, {400, 300}}, 0);
}

TEST_F(TableFile, SectionBytesStandAtTheirOffsets)
{
    TwoOutlines();
    // The header is 11 tag bytes and a 4-byte count, 15 in all. A record is 64 points of 16 bytes
    // (1024), 64 curve flags of 4 (up to 1280) and five 4-byte fields, 1300 in all. Two outlines
    // make 2615 bytes, and whatever is not written below must be zero, unused slots included.
    std::vector<uint8_t> expected(15 + 2 * 1300, 0);
    // Copies 11 bytes for ten letters, so the terminating zero is part of the tag.
    std::memcpy(expected.data(), "POLY_BUILD", 11);
    PutWord(expected, 11, 2);
    size_t r = 15;
    const float triangle[3][2] = {{-100, -50}, {120.5f, -50}, {0, 200}};
    for (int i = 0; i < 3; i++) {
        PutFloat(expected, r + 16 * i, triangle[i][0]);
        PutFloat(expected, r + 16 * i + 4, triangle[i][1]);
    }
    // The curve flag of edge 1, the second 4-byte flag after the points.
    PutWord(expected, r + 1024 + 4, 1);
    PutWord(expected, r + 1280, 3);
    PutWord(expected, r + 1284, 1);
    PutWord(expected, r + 1288, 1);
    PutWord(expected, r + 1292, 2);
    PutFloat(expected, r + 1296, 1.5f);
    r += 1300;
    PutFloat(expected, r, 300);
    PutFloat(expected, r + 4, 300);
    PutFloat(expected, r + 16, 400);
    PutFloat(expected, r + 20, 300);
    // The closed flag at 1284 is left zero because this outline is open.
    PutWord(expected, r + 1280, 2);
    // Minus one stands for no selected point, and in the next word for no hovered edge.
    PutWord(expected, r + 1288, 0xFFFFFFFF);
    PutWord(expected, r + 1292, 0xFFFFFFFF);
    PutFloat(expected, r + 1296, 1.0f);
    EXPECT_EQ(Save(), expected);
}

TEST_F(TableFile, RoundTripGivesEqualBytesAndFreshState)
{
    TwoOutlines();
    std::vector<uint8_t> bytes = Save();
    // Point 10 begins at byte 175 and its flag at byte 1079, both inside the triangle's record but
    // beyond its three points.
    PutFloat(bytes, 15 + 16 * 10, 77.0f); // slot and flag past the count: cleared on reading
    PutWord(bytes, 15 + 1024 + 4 * 10, 1);
    ClearTablePolygons();
    // Points at a slot on purpose, to show that loading clears the pointer.
    gTablePolygons.current = &gTablePolygons.outlines[3];
    size_t consumed = 0;
    std::vector<uint8_t> withTail = bytes;
    withTail.push_back(0xAB); // the next section's first byte
    ASSERT_EQ(LoadPolyBuild(withTail.data(), withTail.size(), consumed), 1u);
    // The caller finds the next section by this number, so the extra byte must not be counted.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(gTablePolygons.current, nullptr);
    EXPECT_EQ(gTablePolygons.count, 2);
    EXPECT_EQ(gTablePolygons.outlines[0].points[10].x, 0.0f);
    EXPECT_EQ(gTablePolygons.outlines[0].curved[10], 0);
    // The planted values are gone by now, so the second round trip is compared with this save and
    // not with the first bytes.
    std::vector<uint8_t> again = Save();
    ASSERT_EQ(LoadPolyBuild(again.data(), again.size(), consumed), 1u);
    EXPECT_EQ(Save(), again);
    ClearTablePolygons();
    std::vector<uint8_t> empty = Save();
    EXPECT_EQ(empty.size(), 15u);
    ASSERT_EQ(LoadPolyBuild(empty.data(), empty.size(), consumed), 1u);
    EXPECT_EQ(gTablePolygons.count, 0);
}

TEST_F(TableFile, DamagedSectionsAreRefusedWithTheOutlinesUntouched)
{
    TwoOutlines();
    const std::vector<uint8_t> good = Save();
    struct Damage {
        const char *what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*apply)(std::vector<uint8_t> &b);
    } cases[] = {
        {"tag differing in its zero byte", [](std::vector<uint8_t> &b) { b[10] = 'S'; }},
        {"other tag", [](std::vector<uint8_t> &b) { b[0] = 'p'; }},
        {"11 outlines", [](std::vector<uint8_t> &b) { PutWord(b, 11, 11); }},
        {"negative outline count", [](std::vector<uint8_t> &b) { PutWord(b, 11, 0xFFFFFFFF); }},
        {"65 points", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1280, 65); }},
        {"negative point count", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1280, 0xFFFFFFFE); }},
        {"selected 64", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1288, 64); }},
        {"selected past the count", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1288, 3); }},
        {"selected -2", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1288, 0xFFFFFFFE); }},
        {"hovered last point of an open outline", [](std::vector<uint8_t> &b) { PutWord(b, 15 + 1300 + 1292, 1); }},
        {"NaN point",
         [](std::vector<uint8_t> &b) { PutFloat(b, 15 + 16 * 2 + 4, std::numeric_limits<float>::quiet_NaN()); }},
        {"infinite scale",
         [](std::vector<uint8_t> &b) { PutFloat(b, 15 + 1296, std::numeric_limits<float>::infinity()); }},
        {"truncated record", [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }},
        {"truncated header", [](std::vector<uint8_t> &b) { b.resize(14); }},
    };
    for (const Damage &c : cases) {
        ResetTableOutlines();
        // An outline unlike those in the damaged bytes, so even a partly applied load would change
        // the save.
        AddRectangle(0, 0, 10, 10);
        const std::vector<uint8_t> before = Save();
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        // An arbitrary mark that shows a refused load leaves the output argument alone.
        size_t consumed = 12345;
        EXPECT_EQ(LoadPolyBuild(bytes.data(), bytes.size(), consumed), 0u) << c.what;
        EXPECT_EQ(consumed, 12345u) << c.what;
        EXPECT_EQ(Save(), before) << c.what;
    }
}

TEST_F(TableFile, PresetsLoadThroughTheFileLayerAndMarkTheTerrain)
{
    // Static because the callback below is a lambda without captures; zeroed separately so that a
    // repeated run starts again from 0.
    static int marked;
    marked = 0;
    TempWorkingFolder folder;
    TwoOutlines();
    std::vector<uint8_t> preset = Save();
    folder.Write("presets/baseboard_2.bin", preset);
    std::vector<uint8_t> longer = preset;
    // One trailing byte is fine for LoadPolyBuild, which leaves it to the next section, but a
    // preset file must be exactly one section.
    longer.push_back(0);
    folder.Write("presets/baseboard_4.bin", longer);
    ResetTableOutlines();
    GetTableServices().terrainClearTilesAroundCell = [](int32_t column, int32_t row) {
        EXPECT_TRUE(column >= 0 && column < 8 && row >= 0 && row < 8);
        marked++;
    };
    AddRectangle(0, 0, 10, 10);
    EXPECT_EQ(LoadTablePreset(3), 0u); // missing: nothing changes, the terrain is still marked
    // Eight columns by eight rows, one call for each cell.
    EXPECT_EQ(marked, 64);
    EXPECT_EQ(LoadTablePreset(4), 0u); // more than one section
    EXPECT_EQ(LoadTablePreset(7), 0u);
    EXPECT_EQ(gTablePolygons.count, 1);
    EXPECT_EQ(LoadTablePreset(2), 1u);
    // The three refused loads and the good one each mark all 64 cells, 256 in total.
    EXPECT_EQ(marked, 4 * 64);
    EXPECT_EQ(Save(), preset);
}

} // namespace
