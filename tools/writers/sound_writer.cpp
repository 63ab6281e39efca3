/** @file sound_writer.cpp Sound-bank images and the synthesised default sounds.
 *
 * Every default sound is made with integer arithmetic from a fixed-seed noise generator and
 * phase counters, so the generated files are the same bytes on every build and machine.
 */
#include "tools/writers/sound_writer.h"

#include <cstddef>

static void Put16(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    out[at] = (uint8_t)v;
    out[at + 1] = (uint8_t)(v >> 8);
}

static void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

std::vector<uint8_t> BuildSoundBank(const std::vector<SoundWriterSound> &sounds, int oldLayout)
{
    const size_t entry = oldLayout ? 12 : 20;
    const size_t directory = (oldLayout ? 2 : 4) + entry * sounds.size();
    std::vector<uint8_t> out(directory, 0);
    if (oldLayout) {
        Put16(out, 0, (uint32_t)sounds.size());
    } else {
        Put16(out, 0, 0x1100);
        Put16(out, 2, (uint32_t)sounds.size());
    }
    for (size_t s = 0; s < sounds.size(); s++) {
        const SoundWriterSound &sound = sounds[s];
        while ((out.size() - directory) % 4)
            out.push_back(0);
        size_t e = (oldLayout ? 2 : 4) + s * entry;
        uint32_t offset = (uint32_t)out.size();
        for (int16_t v : sound.samples) {
            uint16_t word = oldLayout ? (uint16_t)((uint16_t)v ^ 0x8000) : (uint16_t)v;
            out.push_back((uint8_t)word);
            out.push_back((uint8_t)(word >> 8));
        }
        if (sound.samples.size() % 2) {
            out.push_back(0);
            out.push_back(oldLayout ? 0x80 : 0);
        }
        uint32_t size = (uint32_t)(out.size() - offset) & 0xFFFFFF;
        Put32(out, e, offset);
        if (oldLayout) {
            Put32(out, e + 4, size | ((uint32_t)sound.attributes[7] << 24));
            for (int a = 0; a < 4; a++)
                out[e + 8 + a] = sound.attributes[a];
        } else {
            Put32(out, e + 4, size | (sound.looped ? 0x80000000u : 0));
            for (int a = 0; a < 8; a++)
                out[e + 8 + a] = sound.attributes[a];
            Put16(out, e + 16, sound.words[0]);
            Put16(out, e + 18, sound.words[1]);
        }
    }
    return out;
}

std::vector<int16_t> SoundSynthTone(int hz, int samples, int peak)
{
    std::vector<int16_t> out((size_t)samples);
    const int64_t period = 22050;
    int64_t phase = 0;
    for (int i = 0; i < samples; i++) {
        // Triangle: phase runs over one period in steps of hz; rises over the first half.
        int64_t p = phase * 4 * peak / period; // 0..4 peak
        int64_t v = p < peak ? p : (p < 3 * peak ? 2 * peak - p : p - 4 * peak);
        out[(size_t)i] = (int16_t)v;
        phase = (phase + hz) % period;
    }
    return out;
}

/** A fixed-seed noise generator (32-bit xorshift). */
struct SynthNoise {
    uint32_t state;
    int16_t Next(int peak)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (int16_t)((int32_t)(state % (uint32_t)(2 * peak + 1)) - peak);
    }
};

/** A chuff: a noise burst with a fast attack and a linear decay, darkened by a one-pole filter
 *  whose strength sets its colour. */
static std::vector<int16_t> SynthBeat(uint32_t seed, int samples, int darkness)
{
    SynthNoise noise{seed};
    std::vector<int16_t> out((size_t)samples);
    int32_t filtered = 0;
    for (int i = 0; i < samples; i++) {
        int32_t envelope = i < 220 ? i * 100 / 220 : (samples - i) * 100 / (samples - 220);
        filtered += (noise.Next(24000) - filtered) / darkness;
        out[(size_t)i] = (int16_t)(filtered * envelope / 100);
    }
    return out;
}

/** A loop of noise at an even level, filtered (darkness 1 = plain hiss), with an optional
 *  regular click (rail joints) every clickEvery samples. */
static std::vector<int16_t> SynthLoop(uint32_t seed, int samples, int darkness, int peak, int clickEvery)
{
    SynthNoise noise{seed};
    std::vector<int16_t> out((size_t)samples);
    int32_t filtered = 0;
    for (int i = 0; i < samples; i++) {
        filtered += (noise.Next(peak) - filtered) / darkness;
        int32_t v = filtered;
        if (clickEvery && i % clickEvery < 40)
            v += (i % clickEvery < 20 ? 1 : -1) * peak / 2;
        out[(size_t)i] = (int16_t)(v > 32767 ? 32767 : (v < -32767 ? -32767 : v));
    }
    return out;
}

/** A short tone with a decay, for the whistles and signals between the train sounds. */
static std::vector<int16_t> SynthBlip(int hz, int samples, int peak)
{
    std::vector<int16_t> out = SoundSynthTone(hz, samples, peak);
    for (int i = 0; i < samples; i++)
        out[(size_t)i] = (int16_t)(out[(size_t)i] * (samples - i) / samples);
    return out;
}

std::vector<uint8_t> SoundSynthWorldBank()
{
    std::vector<SoundWriterSound> sounds(SOUND_WORLD_COUNT);
    for (int k = 0; k < 8; k++) {
        sounds[6 * k + SOUND_WORLD_BEAT].samples = SynthBeat(0x1234u + (uint32_t)k, 4410, 2 + k % 3);
        for (int extra = 1; extra <= 3; extra++)
            sounds[6 * k + extra].samples = SynthBlip(440 + 110 * extra + 20 * k, 6616, 12000);
        sounds[6 * k + SOUND_WORLD_ROLLING].samples = SynthLoop(0x5678u + (uint32_t)k, 11026, 6, 16000, 5512);
        sounds[6 * k + SOUND_WORLD_ROLLING].looped = 1;
        sounds[6 * k + SOUND_WORLD_HISS].samples = SynthLoop(0x9ABCu + (uint32_t)k, 11026, 1, 8000, 0);
        sounds[6 * k + SOUND_WORLD_HISS].looped = 1;
    }
    sounds[SOUND_WORLD_STEAM].samples = SynthLoop(0xDEF0u, 22050, 2, 12000, 0);
    sounds[SOUND_WORLD_STEAM].looped = 1;
    for (int s = SOUND_WORLD_STEAM + 1; s < SOUND_WORLD_COUNT; s++)
        sounds[(size_t)s].samples = SynthBlip(300 + 40 * (s - SOUND_WORLD_STEAM), 4410, 10000);
    return BuildSoundBank(sounds, 0);
}

std::vector<uint8_t> SoundSynthMenuBank()
{
    std::vector<SoundWriterSound> sounds(3);
    sounds[0].samples = SynthBeat(0x4242u, 662, 1);  // click
    sounds[1].samples = SynthBlip(660, 4410, 14000); // a group opens
    sounds[2].samples = SynthBeat(0x7777u, 1102, 3); // typing
    return BuildSoundBank(sounds, 0);
}
