/** @file seeds_worldblocks.cpp Writes the seed corpus of the world-block fuzzer: a model number, then
 *  "COL", "SCO" and "PLS" data from the scene writer. */
#include <cstring>

#include "tests/fuzz/seeds_write.h"
#include "tools/writers/scene_writer.h"

// Puts a four-byte number, in the machine's byte order, before each block from the scene writer
// and passes the results to WriteSeeds: two collision blocks, one of scene origins and two floor
// outlines.
static std::vector<uint8_t> Seed(uint32_t word, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> seed(4);
    std::memcpy(seed.data(), &word, 4);
    seed.insert(seed.end(), data.begin(), data.end());
    return seed;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::vector<CollisionBoxSpec> tree = {CollisionBox(0, 0, 0, 2, 2, 2), CollisionBox(-1, 0, 0, 1, 2, 2),
                                          CollisionBox(1, 0, 0, 1, 2, 2)};
    // The children are given by their places in tree, so the order of the boxes above matters.
    tree[0].firstChild = 1;
    tree[0].secondChild = 2;
    std::vector<std::array<float, 3>> many;
    // While x climbs by one, y cycles from 0 to 6: point 8 is (8, 1, 0), and no two points
    // coincide.
    for (int i = 0; i < 65; i++)
        many.push_back({static_cast<float>(i), static_cast<float>(i % 7), 0});
    return WriteSeeds(argv[1], {Seed(1, BuildCollisionBlock(tree)), Seed(3, BuildCollisionBlock({tree[1]})),
                                Seed(2, BuildSceneOriginBlock({{1, 2, 3}, {3.5f, 3, 1}}, 1)),
                                Seed(4, BuildFloorOutlineBlock({{0, 0, 0}, {700, 0, 0}, {700, 600, 0}}, 2)),
                                Seed(4, BuildFloorOutlineBlock(many))});
}
