/** @file test_rake_sounds.cpp The rakes' sounds through a recording sound layer, and the steam rates. */
#include <map>
#include <vector>

#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_sounds.h"
#include "railway/trains/rakes.h"
#include "tests/railway/trains/trains_test.h"

namespace {

/** What the sound layer was asked for. */
struct Played {
    int32_t sound, volume, pitch, loop;
    bool stopped;
};
// Records stay here after a stop, with only their flag set, so a test can still look up a handle
// that the rake has forgotten.
std::map<uint32_t, Played> gSounds;
std::vector<uint32_t> gPlays; ///< handles in play order
// Handles start at 1 because 0 stands for no sound: Handle() answers nullptr for it.
uint32_t gNextHandle = 1;
Vector4 gListener;

class RakeSounds : public TrainsTest {
protected:
    void SetUp() override
    {
        TrainsTest::SetUp();
        ResetTrainSounds();
        InstallTrainSoundHooks();
        gSounds.clear();
        gPlays.clear();
        gNextHandle = 1;
        TrainSoundCalls &c = GetTrainSoundCalls();
        // The record is stored under the same number that is returned, since the counter moves on
        // only in the return. The second argument is not recorded.
        c.play = [](int32_t sound, int32_t, int32_t volume, int32_t pitch, int32_t loop) {
            gSounds[gNextHandle] = Played{sound, volume, pitch, loop, false};
            gPlays.push_back(gNextHandle);
            return gNextHandle++;
        };
        // at() throws for a handle that play never gave out, so a stale or invented handle fails
        // the test instead of quietly adding a record.
        c.setVolume = [](uint32_t h, int32_t v) { gSounds.at(h).volume = v; };
        c.setPitch = [](uint32_t h, int32_t p) { gSounds.at(h).pitch = p; };
        c.stop = [](uint32_t h) { gSounds.at(h).stopped = true; };
        c.worldBank = [] { return 1; };
        c.listener = [] { return gListener; };
    }
    void TearDown() override
    {
        TrainsTest::TearDown();
        ResetTrainSounds();
    }
    /** A steam loco and a coach standing on a line; the listener `distance` above the loco's first bogie. */
    static void PlaceSteamTrain(float distance)
    {
        LayStraightLine(6);
        ASSERT_EQ(PlaceRake({0, 1}, 3), ADD_TRAIN_PLACED);
        const Rake &r = gRakes.rakes[0];
        // Only z differs from the bogie's position, so the distance to the listener is exactly the
        // number passed in.
        gListener = r.vehicles[r.locoSlot].bogies[0].position;
        gListener.z -= distance;
    }
    static const Played *Handle(uint32_t h) { return h && gSounds.count(h) ? &gSounds.at(h) : nullptr; }
    /** Beats played since the mark. */
    static std::vector<Played> BeatsSince(size_t mark)
    {
        std::vector<Played> beats;
        for (size_t i = mark; i < gPlays.size(); i++) {
            const Played &p = gSounds.at(gPlays[i]);
            // Beats are the multiples of 6 from 0 to 42. This leaves out the two loops, 4 and 5,
            // and the running steam, 48, which also land in gPlays.
            if (p.sound % 6 == 0 && p.sound < 48)
                beats.push_back(p);
        }
        return beats;
    }
};

TEST_F(RakeSounds, PlacedRakeStartsItsTwoLoopsSilent)
{
    PlaceSteamTrain(30.0f);
    uint32_t hiss, rolling, steam;
    TrainSoundHandles(0, hiss, rolling, steam);
    // No update has run yet, so whatever is found here was started by the placing itself.
    ASSERT_NE(Handle(hiss), nullptr);
    ASSERT_NE(Handle(rolling), nullptr);
    EXPECT_EQ(steam, 0u);
    EXPECT_EQ(Handle(hiss)->sound, 5);
    EXPECT_EQ(Handle(rolling)->sound, 4);
    EXPECT_EQ(Handle(hiss)->volume, 0);
    EXPECT_EQ(Handle(hiss)->loop, -1);
    EXPECT_EQ(Handle(rolling)->pitch, 0x10000);
}

TEST_F(RakeSounds, VolumesBySpeedAndDistance)
{
    // In these rows s is half of pushSpeed. The standing hiss follows roughly 20 / distance of
    // full volume: 32767 * 20 / 30 is about 21844, and at 100 it is about 6552. The half-turn beat
    // has two thirds of the other beat's volume: 21845 * 2 / 3 is about 14563. At s = 0.75 the
    // steam sound is at full volume and the beats are gone.
    const struct {
        const char *what;
        const char *locoType;
        float distance, push;
        uint32_t event;
        int32_t rolling, hiss, steam; ///< steam -1: no running-steam sound
        int32_t beat;                 ///< -1: no beat
    } cases[] = {
        {"steam standing", "STEAM", 30, 0.0f, 0, 0, 21844, -1, -1},
        {"s = 0.5", "STEAM", 30, 1.0f, 2, 32767, 21844, 10921, 21845},
        {"s = 0.5, half-turn beat", "STEAM", 30, 1.0f, 1, 32767, 21844, 10921, 14563},
        {"s = 0.75", "STEAM", 30, 1.5f, 2, 32767, 21844, 32767, -1},
        {"camera at 100", "STEAM", 100, 0.0f, 0, 0, 6552, -1, -1},
        {"diesel", "DIESEL", 30, 1.0f, 2, 32767, 0, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no rakes and no track, so the new train lands in slot 0 again and
        // the line is laid afresh.
        ClearAllRakes();
        ResetTrackTables();
        StockKind kinds[2] = {FixtureStockKind("L1", 1, c.locoType), FixtureStockKind("C2", 2, "COACH")};
        SetStockCatalogue(kinds, 2);
        PlaceSteamTrain(c.distance);
        Rake &r = gRakes.rakes[0];
        // Speed and wheel event are written straight into the rake, so the sound update sees
        // exactly these inputs without any frame of movement.
        r.pushSpeed = c.push;
        r.vehicles[r.locoSlot].wheelEvents[r.drivingWheel] = c.event;
        // gPlays keeps growing from case to case; the mark limits the count to what this one
        // update plays.
        size_t mark = gPlays.size();
        UpdateRakeSounds(0);
        uint32_t hiss, rolling, steam;
        TrainSoundHandles(0, hiss, rolling, steam);
        EXPECT_EQ(Handle(rolling)->volume, c.rolling);
        EXPECT_EQ(Handle(hiss)->volume, c.hiss);
        if (c.steam < 0)
            EXPECT_EQ(steam, 0u);
        else {
            ASSERT_NE(Handle(steam), nullptr);
            EXPECT_EQ(Handle(steam)->sound, 48);
            EXPECT_EQ(Handle(steam)->volume, c.steam);
        }
        std::vector<Played> beats = BeatsSince(mark);
        if (c.beat < 0)
            EXPECT_TRUE(beats.empty());
        else {
            ASSERT_EQ(beats.size(), 1u);
            EXPECT_EQ(beats[0].volume, c.beat);
            EXPECT_EQ(beats[0].pitch, 0xE661);
            EXPECT_EQ(beats[0].loop, 1);
        }
    }
}

TEST_F(RakeSounds, RunningSteamStopsBelowItsSpeed)
{
    PlaceSteamTrain(30.0f);
    Rake &r = gRakes.rakes[0];
    // By the halving in the table above this is s = 0.6, fast enough for the steam sound; the
    // later 0.5 is s = 0.25, which is not.
    r.pushSpeed = 1.2f;
    UpdateRakeSounds(0);
    uint32_t hiss, rolling, steam;
    TrainSoundHandles(0, hiss, rolling, steam);
    ASSERT_NE(steam, 0u);
    r.pushSpeed = 0.5f;
    UpdateRakeSounds(0);
    EXPECT_TRUE(gSounds.at(steam).stopped);
    // A second variable keeps the old handle, whose record must show the stop, apart from the new
    // answer, which must be 0.
    uint32_t after;
    TrainSoundHandles(0, hiss, rolling, after);
    EXPECT_EQ(after, 0u);
}

TEST_F(RakeSounds, BeatsPlayOnceAFrameWithTheReflectionDrawn)
{
    PlaceSteamTrain(30.0f);
    Rake &r = gRakes.rakes[0];
    r.vehicles[r.locoSlot].wheelEvents[r.drivingWheel] = 2;
    size_t mark = gPlays.size();
    // Both passes see the same wheel event. If the second one made sounds as well, two beats would
    // be counted.
    DrawAllRakes();
    DrawRakesWithoutSounds();
    EXPECT_EQ(BeatsSince(mark).size(), 1u);
}

TEST_F(RakeSounds, EverySlotBeatsWithASoundOfItsGroup)
{
    PlaceSteamTrain(30.0f);
    // Four neighbouring slots share a beat sound, and the groups are 6 apart: slot / 4 * 6 gives 0
    // for slot 3, 6 for slot 4 and 42 for slot 31.
    const struct {
        uint32_t slot;
        int32_t beat;
    } cases[] = {{0, 0}, {3, 0}, {4, 6}, {8, 12}, {31, 42}};
    for (const auto &c : cases) {
        // Moves the rake into the slot: its vehicle copies go with it.
        uint32_t from = 0;
        for (uint32_t s = 0; s < kMaxRakes; s++)
            if (gRakes.rakes[s].inUse)
                from = s;
        if (from != c.slot) {
            gRakes.rakes[c.slot] = gRakes.rakes[from];
            // The assignment copied the kind pointers, so the old slot must let go of them.
            // Otherwise two rakes would hold the same copies, and both would release them when
            // cleared.
            for (RakeVehicle &v : gRakes.rakes[from].vehicles)
                v.kind = nullptr;
            gRakes.rakes[from].vehicleCount = 0;
            gRakes.rakes[from].inUse = 0;
        }
        Rake &r = gRakes.rakes[c.slot];
        // The rake is standing still; the event on the driving wheel is enough to make the beat.
        r.vehicles[r.locoSlot].wheelEvents[r.drivingWheel] = 2;
        size_t mark = gPlays.size();
        UpdateRakeSounds(c.slot);
        std::vector<Played> beats = BeatsSince(mark);
        ASSERT_EQ(beats.size(), 1u) << c.slot;
        EXPECT_EQ(beats[0].sound, c.beat) << c.slot;
    }
}

TEST_F(RakeSounds, SplitRakeGetsItsOwnLoopsAndRemovalForgetsThem)
{
    LayStraightLine(6);
    ASSERT_EQ(PlaceRake({0, 1, 1}, 3), ADD_TRAIN_PLACED);
    // The cut falls behind vehicle v. With the loco in slot 0 this leaves loco and first coach
    // together and sends the last coach to a new rake.
    uint32_t v = gRakes.rakes[0].locoSlot == 0 ? 1 : 0;
    ASSERT_EQ(DecoupleRakeAt(0, v), DECOUPLE_DONE);
    int32_t split = -1;
    // The search skips slot 0, which keeps the first part; -1 survives if no second rake was made.
    for (uint32_t s = 1; s < kMaxRakes; s++)
        if (gRakes.rakes[s].inUse)
            split = static_cast<int32_t>(s);
    ASSERT_GE(split, 0);
    uint32_t hiss, rolling, steam;
    TrainSoundHandles(static_cast<uint32_t>(split), hiss, rolling, steam);
    EXPECT_NE(Handle(hiss), nullptr);
    EXPECT_NE(Handle(rolling), nullptr);
    RemoveRake(static_cast<uint32_t>(split));
    // The handles were read before the removal, because afterwards the rake no longer knows them.
    EXPECT_TRUE(gSounds.at(hiss).stopped);
    EXPECT_TRUE(gSounds.at(rolling).stopped);
    uint32_t h2, r2, s2;
    TrainSoundHandles(static_cast<uint32_t>(split), h2, r2, s2);
    EXPECT_EQ(h2 + r2 + s2, 0u);
}

TEST(SteamRate, BySettingAndThrottle)
{
    // Setting 0 gives nothing whatever the throttle, and setting 2 gives the full rate even at
    // rest. Setting 1 follows the throttle, 1.5 giving 0.5, but stays at 0.01 for a zero or
    // negative throttle.
    const struct {
        uint32_t steam;
        float throttle, rate;
    } cases[] = {{0, 1.5f, 0.0f}, {1, 1.5f, 0.5f}, {1, 0.0f, 0.01f}, {1, -1.0f, 0.01f}, {2, 0.0f, 1.0f}};
    for (const auto &c : cases)
        EXPECT_NEAR(SteamEmissionRate(c.steam, c.throttle), c.rate, 1e-6) << c.steam << " " << c.throttle;
}

} // namespace
