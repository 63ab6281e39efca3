/** @file test_rake_file.cpp The rakes section of a layout file and the open-controllers mask. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "railway/trains/rake_file.h"
#include "tests/railway/track/section_bytes_fixture.h"
#include "tests/railway/trains/trains_test.h"

namespace {

// A 4-byte id count, two ids of 10 bytes each and a 4-byte rake count come before it: 4 + 20 + 4 =
// 28. With any other number of ids the first record starts elsewhere.
constexpr size_t kRecord = 28; ///< where the first rake record starts with two stock ids

std::vector<uint8_t> Saved()
{
    return SavedSection(SaveRakes);
}

/** Reads a section and, when it is good, makes it the rakes. @return 1 when loaded */
uint32_t Load(const std::vector<uint8_t> &bytes)
{
    // Parsing fills only the stage; the standing rakes are replaced by CommitRakes, once the whole
    // section has proved good. A refused section therefore returns 0 with gRakes as it was.
    RakeStage stage;
    size_t consumed = 0;
    if (!ParseRakes(bytes.data(), bytes.size(), stage, consumed))
        return 0;
    // Bytes left over would mean that the reader and SaveRakes disagree about the section's
    // length.
    EXPECT_EQ(consumed, bytes.size());
    CommitRakes(stage);
    return 1;
}

class RakeFile : public TrainsTest {
protected:
    void SetUp() override
    {
        TrainsTest::SetUp();
        // Gives pieces 0 to 11. The tests place rakes at 1 to 10, and the damage table uses 12 as
        // the first piece index that does not exist.
        LayStraightLine(12);
    }
};

// Pins the layout byte by byte, then loads the bytes and saves them again. A change to any offset
// or field size here means that layouts already saved no longer load.
TEST_F(RakeFile, GoldenBytesOfOneRake)
{
    // A vehicle standing reversed is passed as -1 - kind, not -kind, so that kind 0 can be turned
    // round as well.
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, -1 - static_cast<int>(FIXTURE_COACH)}, 4), ADD_TRAIN_PLACED);
    Drive(0, 1.5f, 1);
    const Rake &rake = gRakes.rakes[0];
    std::vector<uint8_t> bytes = Saved();
    ASSERT_EQ(bytes.size(), 4u + 20u + 4u + kRakeRecordSize);
    EXPECT_EQ(WordAt(bytes, 0), 2u);
    // Each id fills 10 bytes padded with zeros; the bytes not listed after "C2" are zero by
    // initialisation.
    const uint8_t ids[20] = {'L', '1', 0, 0, 0, 0, 0, 0, 0, 0, 'C', '2'};
    EXPECT_EQ(std::memcmp(bytes.data() + 4, ids, 20), 0);
    EXPECT_EQ(WordAt(bytes, 24), 1u);
    for (uint32_t v = 0; v < 2; v++) {
        size_t at = kRecord + v * kVehicleRecordSize;
        EXPECT_EQ(WordAt(bytes, at), v);     // stock index
        EXPECT_EQ(WordAt(bytes, at + 4), v); // the coach stands reversed
        // The second bogie is checked, not the first, so the size of a position record is tested
        // too: its bytes start at 8 + kPositionRecordSize within the vehicle.
        const TrackPosition &bogie = rake.vehicles[v].bogies[1];
        size_t p = at + 8 + kPositionRecordSize;
        EXPECT_EQ(WordAt(bytes, p), bogie.piece);
        EXPECT_EQ(WordAt(bytes, p + 4), bogie.route);
        EXPECT_EQ(FloatAt(bytes, p + 8), bogie.distance);
        EXPECT_EQ(FloatAt(bytes, p + 12), bogie.position.x);
        // The position takes four floats, from 12 to 28, and each frame row another 16 bytes. Row
        // 2 so starts at 28 + 32 = 60, and its z lies at 68.
        EXPECT_EQ(FloatAt(bytes, p + 28), bogie.frame[0].x); // forward
        EXPECT_EQ(FloatAt(bytes, p + 68), bogie.frame[2].z); // up
    }
    // Slots past the vehicle count are still written, which keeps every rake record the same size.
    // Their stock index is all ones because 0 is a valid index; the remaining bytes must be zero.
    for (uint32_t v = 2; v < kMaxRakeVehicles; v++) {
        size_t at = kRecord + v * kVehicleRecordSize;
        EXPECT_EQ(WordAt(bytes, at), 0xFFFFFFFFu);
        for (size_t k = 4; k < kVehicleRecordSize; k++)
            ASSERT_EQ(bytes[at + k], 0) << v << " " << k;
    }
    // Pairs of offset and expected word. The rake's own fields follow its 32 vehicle slots of 720
    // bytes: 32 * 720 = 23040.
    const uint32_t words[][2] = {{23040, 2}, {23044, 1}, {23052, 1}, {23056, 1}, {23060, 0}, {23064, 0}, {23072, 7}};
    for (const auto &w : words)
        EXPECT_EQ(WordAt(bytes, kRecord + w[0]), w[1]) << w[0];
    EXPECT_EQ(FloatAt(bytes, kRecord + 23048), 1.5f);
    EXPECT_EQ(FloatAt(bytes, kRecord + 23068), 12.0f);
    EXPECT_EQ(FloatAt(bytes, kRecord + 23076), 0.0f);

    ClearAllRakes();
    ASSERT_EQ(Load(bytes), 1u);
    // Saving what was loaded must give the same bytes, so no field is lost or altered on the way
    // through.
    EXPECT_EQ(Saved(), bytes);
    // Occupancy is not part of the section; after a load the track must show the rake in slot 0 as
    // bit 0.
    EXPECT_EQ(gTrackLayout.pieces[4].occupancyMask, 1u);
}

// Leaves gaps between slots 0, 5 and 9, then saves and loads: the three rakes come back in slots
// 0, 1 and 2 in the same order, and the next free slot, 3, becomes the one being built.
TEST_F(RakeFile, RakesCloseUpIntoTheFirstSlots)
{
    for (uint32_t r = 0; r < 10; r++) {
        std::vector<int> kinds(r % 2 + 1, FIXTURE_COACH);
        ASSERT_EQ(PlaceRake(kinds, r + 1), ADD_TRAIN_PLACED);
    }
    for (uint32_t r = 0; r < 10; r++)
        if (r != 0 && r != 5 && r != 9)
            RemoveRake(r);
    // Taken before the load, which overwrites these slots.
    std::vector<std::vector<int>> makeUps = {RakeMakeUp(gRakes.rakes[0]), RakeMakeUp(gRakes.rakes[5]),
                                             RakeMakeUp(gRakes.rakes[9])};
    ASSERT_EQ(Load(Saved()), 1u);
    EXPECT_EQ(CountUsedRakes(), 3u);
    for (uint32_t r = 0; r < 3; r++)
        EXPECT_EQ(RakeMakeUp(gRakes.rakes[r]), makeUps[r]) << r;
    EXPECT_EQ(gRakes.building, 3);
    EXPECT_EQ(RakeBeingBuilt()->vehicleCount, 0u);
}

TEST_F(RakeFile, StockIsFoundByIdNotByPlace)
{
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 8), ADD_TRAIN_PLACED);
    std::vector<uint8_t> bytes = Saved();
    ClearAllRakes();
    StockKind reordered[3] = {FixtureStockKind("C2", 2, "COACH"), FixtureStockKind("X3", 3, "FREIGHT"),
                              FixtureStockKind("L1", 1, "STEAM")};
    // The loco moves from index 0 to 2 and the coach from 1 to 0. Indices in the file refer to the
    // file's own id table, so each must be turned into an id and looked up in the present
    // catalogue.
    SetStockCatalogue(reordered, 3);
    ASSERT_EQ(Load(bytes), 1u);
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(gRakes.rakes[0].vehicles[0].kind->catalogueIndex, 2u);
    EXPECT_EQ(gRakes.rakes[0].hasLoco, 1u);
    EXPECT_EQ(gRakes.controllerOpen[0], 1u);

    // A catalogue without the loco: only the rake that holds it is left out.
    ClearAllRakes();
    // Only the coach remains. The second rake stays in slot 1 instead of closing up, since gaps
    // are closed when saving, not when loading; the empty slot 0 becomes the one being built.
    SetStockCatalogue(reordered, 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Load(bytes), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't load train stock L1\n");
    EXPECT_EQ(gRakes.rakes[0].inUse, 0u);
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[1]), (std::vector<int>{2}));
    EXPECT_EQ(gRakes.building, 0);
    EXPECT_EQ(LiveStockKindCopies(), 1u);
}

/** The steam locomotive once had the straight's catalogue code: a layout saved then still finds it. */
TEST_F(RakeFile, AnOldCodeOfARenumberedKindFindsItsKind)
{
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    std::vector<uint8_t> bytes = Saved();
    ClearAllRakes();
    // Five letters, four written zeros and the literal's own terminator make exactly the 10 bytes
    // copied.
    std::memcpy(bytes.data() + 4, "Q1001\0\0\0\0", kStockIdSize); // the loco's id, as an old save wrote it
    StockKind renumbered[2] = {FixtureStockKind("Q1901", 1, "STEAM"), FixtureStockKind("C2", 2, "COACH")};
    SetStockCatalogue(renumbered, 2);
    ASSERT_EQ(Load(bytes), 1u);
    ASSERT_EQ(gRakes.rakes[0].inUse, 1u);
    EXPECT_STREQ(gRakes.rakes[0].vehicles[0].kind->id, "Q1901");
    EXPECT_EQ(gRakes.rakes[0].hasLoco, 1u);
    const std::vector<uint8_t> again = Saved();
    // Six bytes take in the terminating zero, so a longer code with the same beginning would not
    // match.
    EXPECT_EQ(std::memcmp(again.data() + 4, "Q1901", 6), 0) << "saved again under its own code";
}

// The message comes once per vehicle, not once per kind: two locos give two lines, and the known
// coach between them gives none.
TEST_F(RakeFile, EveryVehicleOfUnknownStockIsReported)
{
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_LOCO}, 4), ADD_TRAIN_PLACED);
    std::vector<uint8_t> bytes = Saved();
    ClearAllRakes();
    StockKind coachOnly = FixtureStockKind("C2", 2, "COACH");
    SetStockCatalogue(&coachOnly, 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Load(bytes), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't load train stock L1\nCouldn't load train stock L1\n");
    EXPECT_EQ(gRakes.rakes[0].inUse, 0u);
    EXPECT_EQ(LiveStockKindCopies(), 0u) << "the rake left out keeps no copies of its kinds";
}

TEST_F(RakeFile, RakesWhoseStockLeftTheCatalogueAreNotSaved)
{
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 8), ADD_TRAIN_PLACED);
    StockKind coachOnly = FixtureStockKind("C2", 2, "COACH");
    SetStockCatalogue(&coachOnly, 1); // rebuilt without the loco while the rakes stand
    std::vector<uint8_t> bytes = Saved();
    // The id table now holds one id, so the rake count moves from 24 to 4 + 10 = 14.
    EXPECT_EQ(WordAt(bytes, 14), 1u);
    ASSERT_EQ(Load(bytes), 1u);
    EXPECT_EQ(CountUsedRakes(), 1u);
    EXPECT_EQ(RakeMakeUp(gRakes.rakes[0]), (std::vector<int>{2}));
}

TEST_F(RakeFile, DamagedSectionsAreRefusedAndChangeNothing)
{
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    const std::vector<uint8_t> good = Saved();
    // Placed after the save, so the standing rakes differ from the section. A parse that touched
    // them would change the count of 2 or the make-up of rake 1.
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 9), ADD_TRAIN_PLACED);
    struct Case {
        const char *what;
        void (*damage)(std::vector<uint8_t> &);
    };
    // Each case spoils one value of a good section. Within a vehicle, six positions of 76 bytes
    // start at 8 and the wheel angles follow at 8 + 6 * 76 = 464. So 720 + 8 + 76 + 4 is the route
    // of vehicle 1's second position, and 16 + 5 * 76 the distance of vehicle 0's sixth.
    const Case cases[] = {
        {"ids beyond the bytes", [](std::vector<uint8_t> &b) { PutWord(b, 0, 3000); }},
        {"id count wraps", [](std::vector<uint8_t> &b) { PutWord(b, 0, 0xFFFFFFFF); }},
        {"id not terminated", [](std::vector<uint8_t> &b) { std::memset(b.data() + 4, 'A', 10); }},
        {"33 rakes", [](std::vector<uint8_t> &b) { PutWord(b, 24, 33); }},
        {"rake beyond the bytes", [](std::vector<uint8_t> &b) { PutWord(b, 24, 2); }},
        {"cut short", [](std::vector<uint8_t> &b) { b.pop_back(); }},
        {"no vehicles", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23040, 0); }},
        {"33 vehicles", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23040, 33); }},
        {"stock index = N", [](std::vector<uint8_t> &b) { PutWord(b, kRecord, 2); }},
        {"stock index -2", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 720, 0xFFFFFFFE); }},
        {"loco slot = n", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23064, 2); }},
        {"reversed 2", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 4, 2); }},
        {"in use 7", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23044, 7); }},
        {"direction 2", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23052, 2); }},
        {"has loco 3", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 23056, 3); }},
        {"wheel event 3", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 592, 3); }},
        {"throttle NaN", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 23048, NAN); }},
        {"throttle 4", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 23048, 4.0f); }},
        {"throttle -1", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 23048, -1.0f); }},
        {"push speed infinite", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 23076, INFINITY); }},
        {"wheel angle infinite", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 464, INFINITY); }},
        {"piece beyond the layout", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 8, 12); }},
        {"route 2 of a straight", [](std::vector<uint8_t> &b) { PutWord(b, kRecord + 720 + 8 + 76 + 4, 2); }},
        {"distance beyond the route", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 16, 17.0f); }},
        {"distance negative", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 16 + 5 * 76, -0.5f); }},
        {"position NaN", [](std::vector<uint8_t> &b) { PutFloat(b, kRecord + 20, NAN); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        RakeStage stage;
        size_t consumed = 0;
        EXPECT_EQ(ParseRakes(bytes.data(), bytes.size(), stage, consumed), 0u) << c.what;
        EXPECT_EQ(CountUsedRakes(), 2u) << c.what;
        EXPECT_EQ(RakeMakeUp(gRakes.rakes[1]), (std::vector<int>{2})) << c.what;
    }
    RakeStage stage;
    size_t consumed = 0;
    // The undamaged bytes pass, so each refusal above came from its damage. The same bytes fail
    // against a track of 4 pieces, because the rake stands beyond index 3.
    EXPECT_EQ(ParseRakes(good.data(), good.size(), stage, consumed), 1u);
    EXPECT_EQ(ParseRakes(good.data(), good.size(), stage, consumed, gTrackLayout.pieces, 4), 0u); // on a shorter track
}

// The id table lists the whole catalogue even when no rake uses it, hence 28 bytes without rakes.
// Loading such a section clears the rakes that stand; a table of no ids is accepted too.
TEST_F(RakeFile, EmptySectionsAndTheIdTable)
{
    std::vector<uint8_t> bytes = Saved();
    EXPECT_EQ(bytes.size(), 4u + 20u + 4u);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 4), ADD_TRAIN_PLACED);
    ASSERT_EQ(Load(bytes), 1u);
    EXPECT_EQ(CountUsedRakes(), 0u);
    EXPECT_EQ(gRakes.building, 0);
    const std::vector<uint8_t> noIds = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Load(noIds), 1u);
}

TEST_F(RakeFile, ControllerMask)
{
    // Starts from all bits set, so that the next call has to close controllers as well as open
    // them. Bit r belongs to rake r: 5 is bits 0 and 2.
    ControllerStateApply(0xFFFFFFFF);
    ControllerStateApply(0x00000005);
    for (uint32_t r = 0; r < kMaxRakes; r++)
        EXPECT_EQ(gRakes.controllerOpen[r], r == 0 || r == 2 ? 1u : 0u) << r;
    EXPECT_EQ(ControllerStateMask(), 5u);
}

} // namespace
