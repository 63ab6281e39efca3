/** @file seeds_soundbank.cpp Writes the seed corpus of the sound-bank fuzzer into the folder given:
 *  the menu bank and small banks of both layouts. */
#include "tools/writers/sound_writer.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::vector<SoundWriterSound> sounds(3);
    sounds[0].samples = SoundSynthTone(1000, 64, 8000);
    sounds[0].looped = 1;
    sounds[1].samples = SoundSynthTone(300, 33, 2000);
    sounds[2].samples = {1, -1, 2, -2};
    sounds[2].attributes[7] = 0x42;
    std::vector<std::vector<uint8_t>> seeds = {SoundSynthMenuBank(), BuildSoundBank(sounds, 0),
                                               BuildSoundBank(sounds, 1), BuildSoundBank({}, 0)};
    int number = 0;
    for (const auto &seed : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(++number);
        FILE *f = fopen(path.c_str(), "wb");
        if (!f)
            return 1;
        fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
    }
    return 0;
}
