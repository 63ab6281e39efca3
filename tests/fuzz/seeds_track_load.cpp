/** @file seeds_track_load.cpp Writes the seed corpus of the track-load fuzzer: type-2 and type-4 tracks
 *  as Save writes them (the packed record after its leading type word). */
#include "tests/fuzz/sk_seeds.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::vector<SkWriterTrack> tracks = SkSeedTracks();
    int n = 0;
    for (int i = 0; i < 2; i++) {
        std::vector<uint8_t> image = BuildPackedAnimation("t", false, 1.0f, {tracks[i]});
        std::vector<uint8_t> seed(1, (uint8_t)(tracks[i].type == 4));
        seed.insert(seed.end(), image.begin() + 44, image.end());
        if (!SkWriteSeed(argv[1], ++n, seed))
            return 1;
    }
    return 0;
}
