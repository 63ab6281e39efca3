/** @file test_terrain_file.cpp The terrain section: golden bytes, round trip and refused sections. */
#include <gtest/gtest.h>

#include <vector>

#include "railway/scenery/terrain/terrain_file.h"
#include "railway/track/track_file.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

// Writes the terrain grid to a byte buffer and reads it back, checking exact bytes, a full round
// trip and the refusal of bad sections. Each vertex takes four bytes: the height with its low byte
// first, the material, then the flags. SaveTerrain and LoadTerrain both work on the global grid,
// so a test changes or clears the grid between the two calls to see what a load really restores.
class TerrainFileTest : public ::testing::Test {
protected:
    void SetUp() override { device_ = StartTerrain(); }
    void TearDown() override { StopTerrain(device_); }
    GfxRecordingDevice *device_ = nullptr;
};

TEST_F(TerrainFileTest, GoldenBytes)
{
    TerrainWord(0, 0) = {-2, 3, kTerrainFlagPainted};
    TerrainWord(0, 1) = {0x1234, 15, kTerrainFlagUsed | kTerrainFlagPainted};
    TerrainWord(1, 0) = {-32768, 0, 0};
    TerrainWord(256, 256) = {32767, 7, kTerrainFlagUsed};
    LayoutBufferSink sink;
    ASSERT_EQ(SaveTerrain(sink), 1u);
    // The size is 257 x 257 vertices x 4 bytes, with no header.
    ASSERT_EQ(sink.bytes.size(), 264196u);
    const std::vector<uint8_t> head(sink.bytes.begin(), sink.bytes.begin() + 8);
    // Height -2 is 0xFFFE and so is stored as FE FF; the flags byte 0xC0 is used (0x80) together
    // with painted (0x40).
    EXPECT_EQ(head, (std::vector<uint8_t>{0xFE, 0xFF, 3, 0x40, 0x34, 0x12, 15, 0xC0}));
    const uint8_t *row1 = sink.bytes.data() + 257 * 4; // i is the outer index
    EXPECT_EQ(std::vector<uint8_t>(row1, row1 + 4), (std::vector<uint8_t>{0x00, 0x80, 0, 0}));
    const uint8_t *last = sink.bytes.data() + sink.bytes.size() - 4;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0xFF, 0x7F, 7, 0x80}));
}

TEST_F(TerrainFileTest, EditedTerrainRoundTrips)
{
    for (int k = 0; k < 4; k++)
        TerrainHeightBrush(-120, 64, 70, kTerrainBrushRaise);
    TerrainHeightBrush(200, -30, 30, kTerrainBrushLower);
    TerrainPaintBrush(10, 10, 50, 11);
    LayoutBufferSink first;
    ASSERT_EQ(SaveTerrain(first), 1u);
    TerrainGrid saved = gTerrainGrid;
    // The grid is wiped so that the comparison below can only succeed through the load.
    TerrainFlatten();
    size_t consumed = 0;
    ASSERT_EQ(LoadTerrain(first.bytes.data(), first.bytes.size(), consumed), 1u);
    EXPECT_EQ(consumed, first.bytes.size());
    EXPECT_EQ(std::memcmp(&saved, &gTerrainGrid, sizeof saved), 0);
    EXPECT_EQ(gTerrainMesh.dirty[2], 256);
    LayoutBufferSink second;
    SaveTerrain(second);
    EXPECT_EQ(second.bytes, first.bytes);
}

TEST_F(TerrainFileTest, DamagedSectionsAreRefusedAndLeaveTheGrid)
{
    TerrainWord(50, 60).height = 777;
    LayoutBufferSink sink;
    SaveTerrain(sink);
    std::vector<uint8_t> good = sink.bytes;
    // All zeros is a well-formed section that keeps the full length; were it taken in, the 777 set
    // above would become 0.
    for (auto &b : good)
        b = 0;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badMaterial = good;
    // Byte 2 of a record is its material, here that of record 1000.
    badMaterial[4 * 1000 + 2] = 16;
    const Case cases[] = {
        {"empty", {}},
        {"one record short", std::vector<uint8_t>(good.begin(), good.end() - 4)},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"material 16", badMaterial},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 99 is a marker: a refused load must leave consumed unwritten.
        size_t consumed = 99;
        EXPECT_EQ(LoadTerrain(c.bytes.data(), c.bytes.size(), consumed), 0u);
        EXPECT_EQ(consumed, 99u);
        EXPECT_EQ(TerrainWord(50, 60).height, 777);
    }
}

TEST_F(TerrainFileTest, StrayFlagBitsAreDroppedAndUsedBitsDrawTheSame)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    // The triangle count before the load is the reference for the rebuild at the end.
    int32_t triangles = gTerrainMesh.triangleCount;
    std::vector<uint8_t> bytes(kTerrainSectionSize, 0);
    for (size_t k = 0; k < bytes.size(); k += 4)
        bytes[k + 3] = 0xBF; // used plus every stray bit
    size_t consumed = 0;
    ASSERT_EQ(LoadTerrain(bytes.data(), bytes.size(), consumed), 1u);
    for (const TerrainVertexWord &w : gTerrainGrid.v)
        ASSERT_EQ(w.flags, kTerrainFlagUsed);
    // Every vertex was loaded as used, yet the rebuild must give the table's own count again, so
    // it does not rely on the loaded bits.
    TerrainRebuildWithTable();
    EXPECT_EQ(gTerrainMesh.triangleCount, triangles);
}

} // namespace
