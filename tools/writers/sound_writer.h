/** @file sound_writer.h Writer of sound-bank images (".mhw") and the synthesised default sounds. */
#pragma once

#include <cstdint>
#include <vector>

/** One sound of a bank. */
struct SoundWriterSound {
    std::vector<int16_t> samples; ///< 16-bit mono at 22050 Hz; an odd count gets one 0 sample added
    int looped = 0;               ///< always plays looping (new layout only)
    uint8_t attributes[8] = {};   ///< attribute bytes 1 to 8 (the old layout keeps 1 to 4 and 8)
    uint16_t words[2] = {};       ///< attribute words (new layout only)
};

/** Returns a bank image: the new layout (0x1100, signed samples, 20-byte entries) or, with
 *  oldLayout, the old one (12-byte entries, unsigned samples). Every sound's samples start on a
 *  multiple of 4 bytes after the directory. */
std::vector<uint8_t> BuildSoundBank(const std::vector<SoundWriterSound> &sounds, int oldLayout);

/** A tone of the given frequency (triangle wave), length and peak, deterministic. */
std::vector<int16_t> SoundSynthTone(int hz, int samples, int peak);

/** The default banks: "sounds\world.mhw" (64 sounds: for k = 0 to 7 a beat at 6k, a rolling loop
 *  at 6k + 4 and a hiss loop at 6k + 5; running steam at 48) and "sounds\menu.mhw" (click, group
 *  opens, typing). */
std::vector<uint8_t> SoundSynthWorldBank();
std::vector<uint8_t> SoundSynthMenuBank();

/** Where the trains find their sounds in the world bank. */
constexpr int SOUND_WORLD_BEAT = 0;    ///< + 6k
constexpr int SOUND_WORLD_ROLLING = 4; ///< + 6k
constexpr int SOUND_WORLD_HISS = 5;    ///< + 6k
constexpr int SOUND_WORLD_STEAM = 48;
constexpr int SOUND_WORLD_COUNT = 64;
