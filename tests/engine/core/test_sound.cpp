/** @file test_sound.cpp Effect sounds: bank images, bank numbering, handles, and what the loopback device hears. */
#include "engine/core/mk_sound.h"

#include "platform/sound/plat_sound.h"
#include "tests/engine/core/test_files_temp.h"
#include "tools/writers/sound_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks the effect sound layer, from parsing bank images to the samples that come out of the
// mixer. Bank tests build images by hand or with the sound writer, parse them with the layer off
// and read the tables in the global MKSound. Playing tests put the layer on a loopback device,
// start sounds and pull frames into memory, then judge them by loudness and zero crossings.
// MKSound is shared by all tests, so the fixtures reset it before and after each one. The loopback
// device must be set before MKSoundInit and closed after the shutdown.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

/** A small new-layout image: n entries, then 64 sample bytes. */
std::vector<uint8_t> NewImage(int n)
{
    // 4 header bytes, then 20 per entry: data offset, size word, eight attribute bytes, and
    // attribute words from byte 16. With n = 2 the samples start at 4 + 40 = 44. Every entry
    // points at that same start with 16 bytes, so a test changes only the field it is about.
    std::vector<uint8_t> b(4 + 20 * (size_t)n + 64, 0);
    b[0] = 0x00, b[1] = 0x11, b[2] = (uint8_t)n;
    for (int s = 0; s < n; s++) {
        Put32(b, 4 + 20 * (size_t)s, 4 + 20 * (uint32_t)n);
        Put32(b, 8 + 20 * (size_t)s, 16);
    }
    return b;
}

/** Banks parse and take numbers with the layer off. */
class SoundBanks : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // Shutdown comes first, while the bank tables it may need are still filled in. Wiping them
        // by hand afterwards makes the next bank number 1 again.
        MKSoundShutdown();
        memset(MKSound.banks, 0, sizeof(MKSound.banks));
        MKSound.bankCount = 0;
        MKSound.masterVolume = 32768;
        MKSound.soundOn = 1;
    }
};

TEST_F(SoundBanks, NewLayoutOffsetsAreAlignedAndFlagsKept)
{
    std::vector<uint8_t> b = NewImage(2);
    ASSERT_EQ(b.size(), 44u + 64);
    // Offsets count from the start of the image and are stored relative to the samples: 44 - 44 =
    // 0.
    Put32(b, 4, 44);         // data offset 0
    Put32(b, 8, 0x80000010); // 16 bytes, looped
    // The start is rounded up to a multiple of 4, the bytes skipped come off the size, and the
    // rest is rounded down to a multiple of 4.
    Put32(b, 24, 45);        // data offset 1: start 4, 10 - 3 = 7 -> 4 bytes
    Put32(b, 28, 10);
    b[24 + 8] = 0xA1, b[24 + 15] = 0xA8, b[24 + 16] = 0x34, b[24 + 17] = 0x12;
    ASSERT_EQ(MKSoundBankParse(b.data(), (uint32_t)b.size(), 0), 1);
    const MKSoundBank &bank = MKSound.banks[0];
    EXPECT_EQ(bank.soundCount, 2u);
    EXPECT_EQ(bank.dataOffset[0], 0u);
    EXPECT_EQ(bank.size[0], 16u);
    EXPECT_EQ(bank.looped[0], 1);
    EXPECT_EQ(bank.dataOffset[1], 4u);
    EXPECT_EQ(bank.size[1], 4u);
    EXPECT_EQ(bank.looped[1], 0);
    EXPECT_EQ(bank.attributeBytes[0][1], 0xA1);
    EXPECT_EQ(bank.attributeBytes[7][1], 0xA8);
    EXPECT_EQ(bank.attributeWords[0][1], 0x1234);
}

TEST_F(SoundBanks, SizeWordKeepsTwentyFourBitsAndTheLoopBit)
{
    // Built by hand because 4096 sample bytes are needed, more than the 64 of NewImage. The
    // samples start at 4 + 20 = 24.
    std::vector<uint8_t> b(24 + 4096, 0);
    b[1] = 0x11, b[2] = 1;
    Put32(b, 4, 24);
    // The top bit is the loop flag and the low part the size, 0x1000. Its low 12 bits are all
    // zero, so a mask that narrow would give 0 instead of 4096.
    Put32(b, 8, 0x80001000);
    ASSERT_EQ(MKSoundBankParse(b.data(), (uint32_t)b.size(), 0), 1);
    EXPECT_EQ(MKSound.banks[0].size[0], 4096u);
    EXPECT_EQ(MKSound.banks[0].looped[0], 1);
}

TEST_F(SoundBanks, OldLayoutSamplesBecomeSignedAndNeverLoop)
{
    SoundWriterSound s;
    // The two extremes, zero and one show the conversion at its edges. In the image they are
    // 0x8000, 0x0000, 0xFFFF and 0x8001; the parse flips the top bit of each.
    s.samples = {0, -32768, 32767, 1};
    s.attributes[0] = 9, s.attributes[7] = 0x80;
    std::vector<uint8_t> image = BuildSoundBank({s}, 1);
    ASSERT_EQ(image.size(), 14u + 8);
    EXPECT_EQ(image[14 + 1], 0x80) << "written unsigned: 0 is 0x8000";
    image.push_back(0x55); // an odd last byte stays as it is
    ASSERT_EQ(MKSoundBankParse(image.data(), (uint32_t)image.size(), 0), 1);
    // The samples as signed 16-bit values, low byte first, then the odd byte. The parse converts
    // the caller's image in place, so the result is read from there.
    const uint8_t want[9] = {0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0x55};
    EXPECT_EQ(memcmp(image.data() + 14, want, sizeof(want)), 0);
    const MKSoundBank &bank = MKSound.banks[0];
    EXPECT_EQ(bank.looped[0], 0);
    EXPECT_EQ(bank.size[0], 8u);
    EXPECT_EQ(bank.attributeBytes[0][0], 9);
    // The test sets attributes 0 and 7 only; 5 comes out as 127.
    EXPECT_EQ(bank.attributeBytes[5][0], 127);
    EXPECT_EQ(bank.attributeBytes[7][0], 0x80);
}

TEST_F(SoundBanks, MalformedImagesAreRefusedWithNothingKept)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", {0x01}});
    // The two marker bytes and half of the count: a header needs 4 bytes before the count can be
    // read.
    cases.push_back({"new layout without a count", {0x00, 0x11, 0x01}});
    std::vector<uint8_t> many = NewImage(65);
    cases.push_back({"65 sounds", many});
    std::vector<uint8_t> shortDirectory = NewImage(2);
    // Two entries need 44 bytes, so the second one is cut off.
    shortDirectory.resize(30);
    cases.push_back({"directory past the end", shortDirectory});
    std::vector<uint8_t> pastEnd = NewImage(1);
    // 64 bytes follow the directory, so a size of 65 is one too many.
    Put32(pastEnd, 8, 65);
    cases.push_back({"samples past the end", pastEnd});
    std::vector<uint8_t> before = NewImage(1);
    // The directory takes bytes 0 to 23, so samples at 10 would overlap it.
    Put32(before, 4, 10);
    cases.push_back({"data offset inside the directory", before});
    std::vector<uint8_t> huge = NewImage(1);
    // With the entry's size of 16 the end is 0xFFFFFFF0 + 16, which wraps to 0 in 32 bits. A
    // bounds check on that plain sum would let it through.
    Put32(huge, 4, 0xFFFFFFF0u);
    cases.push_back({"offset far past the end", huge});
    // Sounds with no whole sample are refused here, with the layer off, as the buffer step refuses them with it on.
    auto oneSound = [](uint32_t offset, uint32_t size) {
        std::vector<uint8_t> b = NewImage(1);
        Put32(b, 4, offset);
        Put32(b, 8, size);
        return b;
    };
    cases.push_back({"a sound of 0 bytes", oneSound(24, 0)});
    cases.push_back({"a sound of 3 bytes", oneSound(24, 3)});
    // Offset 25 is 1 into the samples. Rounding the start up to 4 costs 3 bytes, and the 1 left
    // rounds down to 0.
    cases.push_back({"a sound left empty by its alignment", oneSound(25, 4)});
    SoundWriterSound s;
    s.samples = {1, 2, 3, 4};
    std::vector<uint8_t> oldPastEnd = BuildSoundBank({s, s}, 1);
    // Cuts the last 16-bit sample off the second sound. The first sound is still whole, so this
    // also shows that nothing is converted until the entire image has been checked.
    oldPastEnd.resize(oldPastEnd.size() - 2);
    cases.push_back({"old layout past the end", oldPastEnd});

    for (auto &c : cases) {
        // Kept for comparison, since a parse may rewrite the image it is given.
        std::vector<uint8_t> before_bytes = c.image;
        EXPECT_EQ(MKSoundBankParse(c.image.data(), (uint32_t)c.image.size(), 0), -1) << c.what;
        EXPECT_EQ(MKSound.bankCount, 0) << c.what;
        EXPECT_EQ(MKSound.banks[0].soundCount, 0u) << c.what;
        EXPECT_EQ(c.image, before_bytes) << c.what << ": a refused image is not converted";
    }
}

TEST_F(SoundBanks, SeventeenthBankIsRefused)
{
    // Bank numbers count from 1, so bank n is stored at banks[n - 1] and the last number equals
    // the maximum.
    for (int n = 1; n <= MK_MAX_SOUND_BANKS; n++) {
        std::vector<uint8_t> b = NewImage(1);
        ASSERT_EQ(MKSoundBankParse(b.data(), (uint32_t)b.size(), 0), n);
    }
    std::vector<uint8_t> b = NewImage(1);
    EXPECT_EQ(MKSoundBankParse(b.data(), (uint32_t)b.size(), 0), -1);
    EXPECT_EQ(MKSound.bankCount, MK_MAX_SOUND_BANKS);
}

TEST_F(SoundBanks, FreeingLowersTheCountOnlyFromTheEnd)
{
    auto parse = [] {
        std::vector<uint8_t> b = NewImage(1);
        return MKSoundBankParse(b.data(), (uint32_t)b.size(), 0);
    };
    ASSERT_EQ(parse(), 1);
    ASSERT_EQ(parse(), 2);
    ASSERT_EQ(parse(), 3);
    // Bank 2 becomes a hole. Lowering the count here would put bank 3 out of reach.
    MKSoundBankFree(2);
    EXPECT_EQ(MKSound.bankCount, 3) << "bank 3 still holds sounds";
    EXPECT_EQ(MKSound.banks[1].soundCount, 0u);
    MKSoundBankFree(3);
    // Freeing the last bank lowers the count to just below it, though bank 2 is empty as well. The
    // next parse therefore takes 3 again and does not fill the hole.
    EXPECT_EQ(MKSound.bankCount, 2);
    EXPECT_EQ(parse(), 3);
    // Bank 3 empty behind bank 2: freeing 2 drops the count to 1.
    MKSound.banks[2].soundCount = 0;
    // With nothing held behind it, bank 2 counts as the end, and the count falls past the empty
    // bank 3 too.
    MKSoundBankFree(2);
    EXPECT_EQ(MKSound.bankCount, 1);
    // Numbers outside 1..count change nothing.
    MKSoundBankFree(0);
    MKSoundBankFree(2);
    MKSoundBankFree(-1);
    EXPECT_EQ(MKSound.bankCount, 1);
    EXPECT_EQ(MKSound.banks[0].soundCount, 1u);
}

TEST_F(SoundBanks, SoundOffStillNumbersBanksAndPlaysNothing)
{
    MKSound.soundOn = 0;
    // Starting with the sound off is a success, but the layer stays inactive.
    EXPECT_EQ(MKSoundInit(), 1);
    EXPECT_EQ(MKSound.active, 0);
    TempWorkingFolder folder;
    folder.Write("sounds/menu.mhw", SoundSynthMenuBank());
    // The name is matched to sounds/menu.mhw despite its capitals and backslash. Loading the same
    // file again gives a second bank, and a missing file gives 0, where a refused image gives -1.
    EXPECT_EQ(MKSoundBankLoad("SOUNDS\\Menu.mhw", 0), 1);
    EXPECT_EQ(MKSoundBankLoad("sounds\\menu.mhw", 0), 2);
    EXPECT_EQ(MKSoundBankLoad("sounds\\missing.mhw", 0), 0);
    EXPECT_EQ(MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr), 0u);
    // Calls on a handle that plays nothing still succeed, and the handle counts as free, so
    // callers need not ask whether the sound is on.
    EXPECT_EQ(MKSoundSetVolume(1, 100), 1);
    EXPECT_EQ(MKSoundIsFree(1), 1);
    MKSoundBankFree(2);
    EXPECT_EQ(MKSound.bankCount, 1);
}

TEST(SoundRules, PitchVolumeAndHandleArithmetic)
{
    // 0x10000 is the normal pitch, 22050 Hz, and others scale from it: 0x50000 is 5 x 22050 =
    // 110250. Results are held between 100 and 200000, so zero and negative pitches give 100.
    const struct {
        int32_t pitch, hz;
    } pitches[] = {{0x10000, 22050},  {0x8000, 11025},      {0, 100},       {0x50000, 110250},
                   {0x80000, 176400}, {0x7FFFFFFF, 200000}, {-0x10000, 100}};
    for (const auto &p : pitches)
        EXPECT_EQ(MKSoundPitchToFrequency(p.pitch), p.hz) << p.pitch;
    EXPECT_EQ(MKSoundVolumeToAttenuation(0), -10000);
    EXPECT_EQ(MKSoundVolumeToAttenuation(-5), -10000);
    // Volumes over the top are held to it. -11 is what 1000 x log2(127 / 128) gives, one table
    // step below full.
    EXPECT_EQ(MKSoundVolumeToAttenuation(40000), -11);
    // Each halving of the index costs 1000: entry 64 is one halving from 128, entry 1 is seven.
    EXPECT_EQ(MKSoundAttenuation[1], -7000);
    EXPECT_EQ(MKSoundAttenuation[64], -1000);
    EXPECT_EQ(MKSoundAttenuation[128], 0);
    EXPECT_EQ(MKSoundMakeHandle(0, 0, 0), 1u);
    // A handle is bank x 65536 + sound x 8 + copy + 1, with the bank counted from 0: 65536 + 24 +
    // 5 + 1 = 65566. The added 1 keeps 0 free to mean that nothing was started.
    EXPECT_EQ(MKSoundMakeHandle(1, 3, 5), 65566u);
    int32_t saved = MKSound.masterVolume;
    // The highest 16-bit volume counts as full, 32768; lower values stay as given.
    MKSoundSetMasterVolume(32767);
    EXPECT_EQ(MKSound.masterVolume, 32768);
    MKSoundSetMasterVolume(16384);
    EXPECT_EQ(MKSound.masterVolume, 16384);
    // This test has no fixture to reset MKSound, so it puts back the one field it changed.
    MKSound.masterVolume = saved;
    // The gain is 10 to the power of millibels / 2000. At -10000 it is exactly 0 and not the
    // 0.00001 of the formula, so the lowest attenuation is true silence.
    EXPECT_NEAR(PlatSoundGainFromMillibels(-2000), 0.1f, 1e-6);
    EXPECT_EQ(PlatSoundGainFromMillibels(-10000), 0.0f);
    EXPECT_EQ(PlatSoundGainFromMillibels(0), 1.0f);
}

/** The layer on a loopback device: what plays is rendered into memory. */
class SoundHeard : public SoundBanks {
protected:
    PlatAudioDevice *device = nullptr;

    void SetUp() override
    {
        // OpenAL Soft reads this when it starts up, so it must be set before the device is opened.
        // It keeps the tests off real sound hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        SoundBanks::SetUp();
        device = PlatSoundLoopbackOpen(PLAT_SOUND_RATE);
        ASSERT_NE(device, nullptr);
        PlatSoundSetDevice(device);
        ASSERT_EQ(MKSoundInit(), 1);
        ASSERT_EQ(MKSound.active, 1);
    }
    void TearDown() override
    {
        // The layer lets go of its sounds while the device is still open. Clearing the limit
        // undoes what a test may have set, so that it does not carry over.
        SoundBanks::TearDown();
        PlatSoundSetSourceLimit(0);
        PlatSoundSetDevice(nullptr);
        PlatSoundLoopbackClose(device);
    }
    /** Renders frames and returns the left channel. */
    std::vector<int16_t> Render(int frames)
    {
        // The device renders interleaved stereo, so frame i has its left sample at 2i.
        std::vector<int16_t> stereo((size_t)frames * 2);
        PlatSoundLoopbackRender(device, stereo.data(), frames);
        std::vector<int16_t> left((size_t)frames);
        for (int i = 0; i < frames; i++)
            left[(size_t)i] = stereo[(size_t)i * 2];
        return left;
    }
    static double Rms(const std::vector<int16_t> &v)
    {
        double sum = 0;
        for (int16_t s : v)
            sum += (double)s * s;
        return v.empty() ? 0 : std::sqrt(sum / (double)v.size());
    }
    static int Crossings(const std::vector<int16_t> &v)
    {
        int n = 0;
        // Counts changes of sign, with zero taken as positive. A tone crosses twice in each cycle.
        for (size_t i = 1; i < v.size(); i++)
            n += (v[i - 1] < 0) != (v[i] < 0);
        return n;
    }
    // The image is taken by value, so a parse may rewrite it, and it is gone when this returns.
    // Later plays don't need it.
    int Load(std::vector<uint8_t> image) { return MKSoundBankParse(image.data(), (uint32_t)image.size(), 0); }
    /** A bank of: 0 a 1 kHz tone of 2 s, 1 a short 20 ms tone, 2 a loud half then a silent half. */
    int LoadFixture()
    {
        std::vector<SoundWriterSound> s(3);
        // At 22050 samples a second, 44100 are 2 s and 442 are 20 ms. The counts are even, so the
        // sizes are multiples of 4 and rounding cuts nothing off.
        s[0].samples = SoundSynthTone(1000, 44100, 16000);
        s[1].samples = SoundSynthTone(1000, 442, 16000);
        s[2].samples = SoundSynthTone(1000, 11026, 16000);
        for (size_t i = 5512; i < s[2].samples.size(); i++)
            s[2].samples[i] = 0;
        return Load(BuildSoundBank(s, 0));
    }
};

TEST_F(SoundHeard, GeneratedBeatIsHeard)
{
    ASSERT_EQ(Load(SoundSynthWorldBank()), 1);
    EXPECT_LT(Rms(Render(512)), 1.0);
    uint32_t h = MKPlaySound(SOUND_WORLD_BEAT, 1, 32767, 0x10000, 0, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_GT(Rms(Render(2048)), 500.0);
    // Played with a loop argument of 0, so the looping comes from the flag in the bank.
    uint32_t loop = MKPlaySound(SOUND_WORLD_STEAM, 1, 32767, 0x10000, 0, 0, nullptr);
    ASSERT_NE(loop, 0u);
    Render(30000);
    EXPECT_EQ(MKSoundIsFree(h), 1) << "the beat has ended";
    EXPECT_EQ(MKSoundIsFree(loop), 0) << "running steam loops";
}

TEST_F(SoundHeard, VolumeZeroAndPitchZeroAreSilent)
{
    ASSERT_EQ(LoadFixture(), 1);
    uint32_t h = MKPlaySound(0, 1, 0, 0x10000, 0, 0, nullptr);
    // A volume of 0 still starts a copy and gives a handle, so the sound can be turned up later.
    ASSERT_NE(h, 0u);
    EXPECT_LT(Rms(Render(2048)), 1.0);
    MKSoundSetVolume(h, 32767);
    EXPECT_GT(Rms(Render(2048)), 1000.0);
    // Pitch 0 maps to 100 Hz in MKSoundPitchToFrequency, so the silence is a rule of its own and
    // not an effect of the low rate.
    MKSoundSetPitch(h, 0);
    Render(4096); // the mixer ramps a gain change down
    EXPECT_LT(Rms(Render(2048)), 1.0);
    EXPECT_EQ(MKSoundIsFree(h), 0) << "a silenced copy is still playing";
    MKSoundSetPitch(h, 0x10000);
    Render(256);
    EXPECT_GT(Rms(Render(2048)), 1000.0);
    uint32_t z = MKPlaySound(0, 1, 32767, 0, 0, 0, nullptr);
    ASSERT_NE(z, 0u);
    // The first copy is loud again by now and would hide whether the second is silent.
    MKSoundStop(h);
    Render(1024);
    EXPECT_LT(Rms(Render(2048)), 1.0) << "a play at pitch 0 starts silent";
}

TEST_F(SoundHeard, HalfPitchHalvesTheZeroCrossingRate)
{
    ASSERT_EQ(LoadFixture(), 1);
    uint32_t h = MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr);
    // These frames are thrown away so that the count starts once the tone is steady; the same is
    // done after the pitch change.
    Render(512);
    int full = Crossings(Render(8192));
    MKSoundSetPitch(h, 0x8000);
    Render(512);
    int half = Crossings(Render(8192));
    // 2 crossings x 1000 Hz over 8192 frames at 22050 Hz come to 743.
    EXPECT_NEAR(full, 2 * 8192 * 1000 / 22050, 8);
    EXPECT_NEAR((double)half / full, 0.5, 0.03);
}

TEST_F(SoundHeard, OneShotEndsAndFreesItsCopy)
{
    ASSERT_EQ(LoadFixture(), 1);
    uint32_t h = MKPlaySound(1, 1, 32767, 0x10000, 0, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(MKSoundIsFree(h), 0);
    // The sound has 442 samples, so 4096 frames take it well past its end.
    Render(4096);
    EXPECT_EQ(MKSoundIsFree(h), 1);
    EXPECT_EQ(PlatSoundSourcesInUse(), 0);
    // Copies are handed out from the lowest free one, so the same handle returns.
    EXPECT_EQ(MKPlaySound(1, 1, 32767, 0x10000, 0, 0, nullptr), h) << "the first copy is free again";
}

TEST_F(SoundHeard, LoopFlagsAndNinePlays)
{
    std::vector<SoundWriterSound> s(2);
    s[0].samples = SoundSynthTone(500, 2000, 8000);
    s[0].looped = 1;
    s[1].samples = SoundSynthTone(500, 2000, 8000);
    ASSERT_EQ(Load(BuildSoundBank(s, 0)), 1);
    // Only a loop argument of -1 forces looping; 1 plays sound 1 once. For 0, the bank's flag
    // decides.
    const struct {
        int sound, loop, looping;
    } cases[] = {{0, 0, 1}, {1, -1, 1}, {1, 1, 0}};
    for (const auto &c : cases) {
        uint32_t h = MKPlaySound(c.sound, 1, 32767, 0x10000, 0, c.loop, nullptr);
        int looping = -1;
        // For the first bank the copy index is the handle less 1. The -1 set above shows whether
        // the call filled in its answer.
        ASSERT_EQ(PlatSoundCopyPlaying((int)h - 1, &looping), 1);
        EXPECT_EQ(looping, c.looping) << "sound " << c.sound << " loop " << c.loop;
    }
    MKSoundStopAll();
    // A sound has 8 copies, which give the handles 1 to 8 here. The ninth play finds none free and
    // returns 0, as do a sound and a bank that don't exist.
    for (uint32_t c = 0; c < 8; c++)
        EXPECT_EQ(MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr), MKSoundMakeHandle(0, 0, (int)c));
    EXPECT_EQ(MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr), 0u);
    EXPECT_EQ(MKPlaySound(2, 1, 32767, 0x10000, 0, 0, nullptr), 0u);
    EXPECT_EQ(MKPlaySound(0, 2, 32767, 0x10000, 0, 0, nullptr), 0u);
    EXPECT_EQ(MKSoundDumpStatus(), 1);
}

TEST_F(SoundHeard, StopThenPlayStartsAtTheBeginning)
{
    ASSERT_EQ(LoadFixture(), 1);
    uint32_t h = MKPlaySound(2, 1, 32767, 0x10000, 0, 0, nullptr);
    // The loud half ends at sample 5512 and the sound at 11026. After 9000 frames the copy is
    // silent but still playing, so a replay that resumed instead of rewinding would stay silent.
    Render(8000); // into the silent half
    EXPECT_LT(Rms(Render(1000)), 1.0);
    MKSoundStop(h);
    EXPECT_EQ(MKSoundIsFree(h), 1);
    EXPECT_EQ(MKPlaySound(2, 1, 32767, 0x10000, 0, 0, nullptr), h);
    EXPECT_GT(Rms(Render(2000)), 1000.0);
}

TEST_F(SoundHeard, BankFreedWhilePlayingFallsSilentAndItsHandlesGoStale)
{
    ASSERT_EQ(LoadFixture(), 1);
    // Looped, so the silence below can't come from the tone reaching its end.
    uint32_t h = MKPlaySound(0, 1, 32767, 0x10000, 0, -1, nullptr);
    EXPECT_GT(Rms(Render(1024)), 1000.0);
    MKSoundBankFree(1);
    Render(1024); // the stop fades out
    EXPECT_LT(Rms(Render(1024)), 1.0);
    EXPECT_EQ(MKSoundIsFree(h), 1);
    // The old handle is still accepted after its bank is gone; it just reaches nothing.
    EXPECT_EQ(MKSoundSetVolume(h, 32767), 1);
    EXPECT_EQ(MKSoundGetBuffer(h), 0u);
    EXPECT_EQ(PlatSoundSourcesInUse(), 0);
    EXPECT_EQ(MKSound.bankCount, 0);
}

TEST_F(SoundHeard, ExhaustedPoolStartsNothingAndStaleHandlesKeepOff)
{
    ASSERT_EQ(LoadFixture(), 1);
    // With one source, the two sounds have to compete for it.
    PlatSoundSetSourceLimit(1);
    uint32_t shortOne = MKPlaySound(1, 1, 32767, 0x10000, 0, 0, nullptr);
    ASSERT_NE(shortOne, 0u);
    EXPECT_EQ(MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr), 0u) << "the one source is busy";
    Render(4096); // the short one has finished, but nobody has asked yet
    uint32_t tone = MKPlaySound(0, 1, 32767, 0x10000, 0, -1, nullptr);
    ASSERT_NE(tone, 0u) << "a finished copy's source is taken back";
    // The old handle's copy no longer holds a source: it must not reach the tone's.
    MKSoundSetVolume(shortOne, 0);
    MKSoundSetPitch(shortOne, 0);
    MKSoundStop(shortOne);
    EXPECT_EQ(MKSoundIsFree(tone), 0);
    EXPECT_GT(Rms(Render(2048)), 1000.0);
}

TEST_F(SoundHeard, PositionedCopyIsQuieterFarAway)
{
    std::vector<SoundWriterSound> s(1);
    s[0].samples = SoundSynthTone(1000, 44100, 16000);
    std::vector<uint8_t> image = BuildSoundBank(s, 0);
    // Parsed with 1 as the last argument, unlike the other banks here, since this one is played
    // with positions.
    ASSERT_EQ(MKSoundBankParse(image.data(), (uint32_t)image.size(), 1), 1);
    MKSoundPosition near = {0, 0, 1, 0, 1, 1000};
    uint32_t h = MKPlaySound(0, 1, 32767, 0x10000, 0, -1, &near);
    double loud = Rms(Render(2048));
    MKSoundStop(h);
    MKSoundPosition far = {0, 0, 100, 0, 1, 1000};
    MKPlaySound(0, 1, 32767, 0x10000, 0, -1, &far);
    Render(256);
    double quiet = Rms(Render(2048));
    EXPECT_GT(loud, 1000.0);
    // From a distance of 1 to one of 100 the level must fall to less than a tenth.
    EXPECT_LT(quiet, loud / 10);
    // The listener moved next to the far copy hears it as loud as the near one.
    MKSoundListener *listener = nullptr;
    MKSoundGetListener(&listener);
    ASSERT_NE(listener, nullptr);
    // The far copy is at 100 on this axis, so 99 leaves the distance of 1 that the near copy had.
    // The change is made in place and handed over by the commit.
    listener->position[2] = 99;
    MKSoundListenerCommit(listener);
    Render(4096);
    EXPECT_NEAR(Rms(Render(2048)), loud, loud * 0.1);
    // Puts the listener back so that the move does not outlast this test.
    listener->position[2] = 0;
    MKSoundListenerCommit(listener);
}

} // namespace
