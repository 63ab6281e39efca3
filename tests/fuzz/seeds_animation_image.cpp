/** @file seeds_animation_image.cpp Writes the seed corpus of the animation-image fuzzer: plain and
 *  packed images of every track type, with and without the arena flag. */
#include "tests/fuzz/sk_seeds.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::vector<SkWriterTrack> tracks = SkSeedTracks();
    std::vector<SkWriterTrack> saveable(tracks.begin(), tracks.begin() + 2);
    const std::vector<std::vector<uint8_t>> images = {
        BuildPackedAnimation("all", true, 1.0f, tracks),
        BuildPackedAnimation("saveable", true, 1.0f, saveable),
        BuildPackedAnimation("ids", false, 2.0f, {SkTrackOf(2, 0, {SkKey(0, 1, 0, 0), SkKey(2, 1, 0, 0)})}),
        BuildPlainAnimation(1.0f, {SkTrackOf(2, 0, {SkKey(0, 1, 2, 3), SkKey(1, 3, 2, 1, 1)}),
                                   SkTrackOf(2, 2, {SkKey(0.5f, 0, 0, 0)})}),
    };
    int n = 0;
    for (const auto &image : images)
        for (uint8_t arena : {0, 1}) {
            std::vector<uint8_t> seed(1, arena);
            seed.insert(seed.end(), image.begin(), image.end());
            if (!SkWriteSeed(argv[1], ++n, seed))
                return 1;
        }
    return 0;
}
