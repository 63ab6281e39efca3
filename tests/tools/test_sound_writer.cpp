/** @file test_sound_writer.cpp The sound-bank writer and the generated banks, read back by the engine's parser. */
#include "tools/writers/sound_writer.h"

#include "engine/core/mk_sound.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds sound banks in memory and reads them back through the engine's parser, comparing flags,
// sizes and samples. The parser adds each bank to the global MKSound and returns its number, so
// the tests depend on the order of their parse calls. A LayerOff at the top of each test empties
// that state on entry and on exit, which makes the first bank number 1 in slot 0.
struct LayerOff {
    LayerOff() { Reset(); }
    ~LayerOff() { Reset(); }
    static void Reset()
    {
        memset(MKSound.banks, 0, sizeof(MKSound.banks));
        MKSound.bankCount = 0;
    }
};

TEST(SoundWriter, WorldBankIsDeterministicAndWhereTheTrainsLook)
{
    LayerOff off;
    std::vector<uint8_t> image = SoundSynthWorldBank();
    // Building the bank twice must give the same bytes, as the data generator's output has to be
    // repeatable.
    ASSERT_EQ(image, SoundSynthWorldBank());
    ASSERT_EQ(MKSoundBankParse(image.data(), (uint32_t)image.size(), 0), 1);
    const MKSoundBank &b = MKSound.banks[0];
    ASSERT_EQ(b.soundCount, (uint32_t)SOUND_WORLD_COUNT);
    // The bank holds eight groups of six sounds, so group 2 starts at index 12. The beat plays
    // once, while rolling and hiss loop.
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(b.looped[6 * k + SOUND_WORLD_BEAT], 0) << k;
        EXPECT_EQ(b.looped[6 * k + SOUND_WORLD_ROLLING], 1) << k;
        EXPECT_EQ(b.looped[6 * k + SOUND_WORLD_HISS], 1) << k;
    }
    EXPECT_EQ(b.looped[SOUND_WORLD_STEAM], 1);
    for (int s = 0; s < SOUND_WORLD_COUNT; s++)
        EXPECT_GT(b.size[s], 0u) << s;
    std::vector<uint8_t> menu = SoundSynthMenuBank();
    ASSERT_EQ(menu, SoundSynthMenuBank());
    // The result is 2 because the world bank is still loaded; the menu bank lands in slot 1.
    ASSERT_EQ(MKSoundBankParse(menu.data(), (uint32_t)menu.size(), 0), 2);
    EXPECT_EQ(MKSound.banks[1].soundCount, 3u);
}

TEST(SoundWriter, BothLayoutsReadBackToTheSameSamples)
{
    LayerOff off;
    std::vector<SoundWriterSound> sounds(2);
    // Both ends of the 16-bit range are included, so clipping or a lost sign would show.
    sounds[0].samples = {0, 1, -1, 32767, -32768, 12345};
    sounds[1].samples = SoundSynthTone(700, 101, 9000); // odd: padded with one sample
    sounds[1].attributes[0] = 3;
    std::vector<uint8_t> fresh = BuildSoundBank(sounds, 0), old = BuildSoundBank(sounds, 1);
    ASSERT_EQ(MKSoundBankParse(fresh.data(), (uint32_t)fresh.size(), 0), 1);
    ASSERT_EQ(MKSoundBankParse(old.data(), (uint32_t)old.size(), 0), 2);
    const MKSoundBank &a = MKSound.banks[0], &b = MKSound.banks[1];
    for (int s = 0; s < 2; s++) {
        ASSERT_EQ(a.size[s], b.size[s]) << s;
        // Sizes are in bytes, with the sample count rounded up to even: 6 samples give 12 bytes
        // and 101 give 204.
        EXPECT_EQ(a.size[s], (uint32_t)((sounds[(size_t)s].samples.size() + 1) / 2 * 4)) << s;
        // Offsets count from the start of the sample data, which begins at byte 44 in layout 0 and
        // at byte 26 in layout 1.
        EXPECT_EQ(memcmp(fresh.data() + 44 + a.dataOffset[s], old.data() + 26 + b.dataOffset[s], a.size[s]), 0)
            << "sound " << s;
    }
    // The attribute index comes first and the sound second.
    EXPECT_EQ(b.attributeBytes[0][1], 3);
    int16_t first;
    // Six bytes in is the fourth sample, 32767; memcpy avoids a misaligned read.
    memcpy(&first, fresh.data() + 44 + a.dataOffset[0] + 6, 2);
    EXPECT_EQ(first, 32767);
}

} // namespace
