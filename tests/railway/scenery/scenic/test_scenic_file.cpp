/** @file test_scenic_file.cpp The scenics section of a layout file. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/track/section_bytes_fixture.h"

namespace {

// Turns placed scenics into section bytes and back, comparing whole sections byte for byte. Input
// comes either from items placed through the fixture and saved with SaveScenics, or from sections
// assembled by hand with Record and Section, which can carry unknown ids, false counts and damaged
// values. Saved also serves as a snapshot of the table: two equal results show that a load in
// between changed no stored value. The table, its index and the services are global state, so the
// ScenicFile fixture builds them afresh before each test and resets the services after it.
std::vector<uint8_t> Saved()
{
    return SavedSection(SaveScenics);
}

/** One record's bytes. */
std::vector<uint8_t> Record(const Vector4 &at, float rotation, const char *id)
{
    // The zero fill pads a short id to the end of its field. A record holds x, y, z and w at
    // offsets 0 to 12, the rotation at 16 and the id from 20 to 29.
    std::vector<uint8_t> bytes(kScenicRecordSize, 0);
    PutFloat(bytes, 0, at.x);
    PutFloat(bytes, 4, at.y);
    PutFloat(bytes, 8, at.z);
    PutFloat(bytes, 12, at.w);
    PutFloat(bytes, 16, rotation);
    std::memcpy(bytes.data() + 20, id, std::min<size_t>(std::strlen(id), kScenicFileIdSize));
    return bytes;
}

/** A section of the given records, with the count given or theirs. */
std::vector<uint8_t> Section(const std::vector<std::vector<uint8_t>> &records, int64_t count = -1)
{
    std::vector<uint8_t> bytes(4, 0);
    // The default of -1 stands for the number of records; a given count is written as it is, so
    // the header can disagree with what follows.
    PutWord(bytes, 0, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(records.size()));
    for (const auto &r : records)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

class ScenicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        MKSetLogLevel(0);
        SetUpScenicFixture();
    }
    void TearDown() override { ResetScenicServices(); }
};

TEST_F(ScenicFile, GoldenBytes)
{
    // The fixture passes 30 / 3 = 10 to RotateScenicInstance, and the item must end at exactly
    // 30.0f, stored low byte first as 00 00 F0 41.
    PlaceFixtureItem(0, Vector4(1.5f, -2, 0, 0), 30);
    PlaceFixtureItem(3, Vector4(0, 0, -0.25f, 1), 0);
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00,                                                 // two items
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, // 1.5, -2, 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x41,                         // w 0, 30 degrees
        'F',  'E',  'N',  'C',  'E',  '0',  '1',  0x00, 0x00, 0x00,             // the id
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBE, // 0, 0, -0.25
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,                         // w 1, 0 degrees
        'B',  '1',  '2',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(Saved(), expected);
    ClearScenicInstances();
    EXPECT_EQ(Saved(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ScenicFile, RoundTripRebuildsLinks)
{
    for (uint32_t k = 0; k < 3; k++) {
        // Fences are 10 long, so placing them 30 apart leaves gaps, and the move makes the join.
        // Piece 1 goes to (10.5, 51), which puts its left end at (5.5, 51), close to piece 0's
        // right end at (5, 50). Snap 0 is the +x end and snap 1 the -x end, hence links[0] of
        // piece 0 and links[1] of piece 2 both name piece 1.
        PlaceFixtureItem(0, Vector4(30.0f * k, 50, 0));
        if (k > 0)
            MoveScenicInstance(k, Vector4(10.0f * k + 0.5f, 51, 0)); // snaps onto the previous piece
    }
    PlaceFixtureItem(2, Vector4(-40, 7, 0), 45);
    PlaceFixtureItem(4, Vector4(-80, 7, 0), 3);
    ASSERT_EQ(GetScenicInstance(0)->links[0], 1);
    ASSERT_EQ(GetScenicInstance(2)->links[1], 1);
    std::vector<ScenicInstance> before(GetScenicState().instances, GetScenicState().instances + 5);
    std::vector<uint8_t> bytes = Saved();
    bytes.push_back(0xAB); // the next section's bytes are not read
    ClearScenicInstances();
    size_t consumed = 0;
    ASSERT_EQ(LoadScenics(bytes.data(), bytes.size(), consumed), 1u);
    EXPECT_EQ(consumed, bytes.size() - 1);
    // A record has no field for links, so they have to be rebuilt from the positions once the
    // items are in the table.
    LinkScenicSnapPoints();
    ASSERT_EQ(GetScenicInstanceCount(), 5u);
    for (uint32_t k = 0; k < 5; k++) {
        const ScenicInstance &item = *GetScenicInstance(k);
        EXPECT_EQ(std::memcmp(&item.position, &before[k].position, sizeof item.position), 0) << k;
        EXPECT_EQ(item.rotation, before[k].rotation);
        EXPECT_EQ(item.kind, before[k].kind);
        EXPECT_EQ(item.model, before[k].model);
        EXPECT_EQ(item.alphaTested, before[k].alphaTested);
        for (uint32_t a = 0; a < kMaxScenicSnaps; a++)
            EXPECT_EQ(item.links[a], before[k].links[a]) << k << " " << a;
        EXPECT_EQ(GetScenicIndex().entries[k].position.x, item.position.x);
    }
    EXPECT_EQ(GetScenicIndex().entryCount, 5u);
    bytes.pop_back();
    EXPECT_EQ(Saved(), bytes);
}

TEST_F(ScenicFile, LoadSeatsItemsAndSkipsUnknownIds)
{
    // Loading replaces the stored z by the negated terrain height: (10, 20) gives 0.5 * 10 + 20 =
    // 25, so z is -25, and (2, 2) gives 3, so the stored -4 becomes -3.
    GetScenicServices().terrainHeightAt = [](float x, float y) { return 0.5f * x + y; };
    std::vector<uint8_t> bytes = Section({Record(Vector4(10, 20, 0, 0), 10, "SHED01"),
                                          Record(Vector4(1, 1, 0, 0), 0, "NOPE"),
                                          Record(Vector4(2, 2, -4, 0), 725, "B1"),
                                          Record(Vector4(3, 3, 0, 0), 0, "B12XXXXXXX"), // all ten bytes, no zero
                                          Record(Vector4(4, 4, 0, 0), 0, "B12")});
    size_t consumed = 0;
    ASSERT_EQ(LoadScenics(bytes.data(), bytes.size(), consumed), 1u);
    // Dropping the two unknown ids closes the gaps: the third record becomes instance 1 and the
    // fifth instance 2. "B1" and "B12" must resolve to their own kinds, so a match on the prefix
    // is not enough.
    ASSERT_EQ(GetScenicInstanceCount(), 3u);
    EXPECT_EQ(GetScenicInstance(0)->position.z, -25.0f) << "seated on the terrain";
    EXPECT_EQ(GetScenicInstance(1)->kind, 4u);
    EXPECT_EQ(GetScenicInstance(1)->position.z, -3.0f);
    EXPECT_EQ(GetScenicInstance(1)->rotation, 725.0f);
    EXPECT_EQ(GetScenicInstance(2)->kind, 3u);
    EXPECT_EQ(GetScenicIndex().entries[0].position.z, -25.0f);
    for (int32_t link : GetScenicInstance(0)->links)
        EXPECT_EQ(link, -1);
}

TEST_F(ScenicFile, BadSectionsChangeNothing)
{
    PlaceFixtureItem(2, Vector4(5, 6, 0));
    PlaceFixtureItem(0, Vector4(50, 6, 0));
    std::vector<uint8_t> before = Saved();
    std::vector<uint8_t> good = Section(
        {Record(Vector4(1, 2, 0, 0), 0, "SHED01"), Record(Vector4(3, 4, 0, 0), 0, "B1")});
    std::vector<uint8_t> nan = good, infinite = good, nanRotation = good, truncated = good;
    // Offset 38 skips the 4-byte count and the first 30-byte record, then x, to reach the second
    // record's y. A fault in the last record must also leave the first one unloaded.
    PutFloat(nan, 4 + 30 + 4, NAN);
    PutFloat(infinite, 4, INFINITY);
    PutFloat(nanRotation, 4 + 16, NAN);
    truncated.pop_back();
    std::vector<uint8_t> tooMany = Section({Record(Vector4(1, 2, 0, 0), 0, "SHED01")}, 4097);
    // The section is padded to the full length its count asks for, so the refusal is due to the
    // count and not to missing bytes.
    tooMany.resize(4 + 4097 * kScenicRecordSize, 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},         {"short count", {1, 0, 0}},      {"truncated", truncated},      {"count 4097", tooMany},
        {"NaN position", nan}, {"infinite position", infinite}, {"NaN rotation", nanRotation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An arbitrary marker: a refused section must leave the caller's consumed untouched.
        size_t consumed = 77;
        ScenicStage stage;
        EXPECT_EQ(ParseScenics(c.bytes.data(), c.bytes.size(), stage, consumed), 0u);
        EXPECT_EQ(LoadScenics(c.bytes.data(), c.bytes.size(), consumed), 0u);
        EXPECT_EQ(consumed, 77u);
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(GetScenicIndex().entryCount, 2u);
    }
    // The control case: the damaged position, rotation and length cases are copies of this
    // section, so its success ties their refusal to the damage. The count stays 2, not 4, because
    // a load replaces the items already placed.
    size_t consumed = 0;
    EXPECT_EQ(LoadScenics(good.data(), good.size(), consumed), 1u) << "the same section unspoilt loads";
    EXPECT_EQ(GetScenicInstanceCount(), 2u);
}

TEST_F(ScenicFile, FullTableLoads)
{
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t k = 0; k < kMaxScenicInstances; k++)
        records.push_back(Record(Vector4(static_cast<float>(k % 64) * 20, static_cast<float>(k / 64) * 20, 0, 0),
                                 static_cast<float>(k), "CORNER"));
    std::vector<uint8_t> bytes = Section(records);
    size_t consumed = 0;
    ASSERT_EQ(LoadScenics(bytes.data(), bytes.size(), consumed), 1u);
    EXPECT_EQ(GetScenicInstanceCount(), kMaxScenicInstances);
    // A binary tree with one item in each leaf has n leaves and n - 1 inner nodes.
    EXPECT_EQ(GetScenicIndex().nodeCount, 2 * kMaxScenicInstances - 1);
    LinkScenicSnapPoints();
    EXPECT_EQ(Saved(), bytes);
}

} // namespace
