/** @file seeds_shadowproxy.cpp Writes the seed corpus of the shadow proxy fuzzer. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/shadow_writer.h"

// Builds three shadow proxies and passes their bytes to WriteSeeds, whose result is the exit
// status: a box, the same box with point 3 on a second bone, and a lone triangle.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 2, 3};
    ShadowProxy box = BoxShadowProxy(lo, hi);
    ShadowProxy skinned = box;
    skinned.bones = {"root", "arm"};
    skinned.points[3].bone = 1;
    ShadowProxy open;
    open.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    open.faces = {{{0, 0, 1, 0}, {0, 1, 2}}};
    // The triangle has face 0 alone, so 0xFFFF fills each edge's second face place.
    open.edges = {{{0, 1}, {0, 0xFFFF}}, {{1, 2}, {0, 0xFFFF}}, {{2, 0}, {0, 0xFFFF}}};
    return WriteSeeds(argv[1], {BuildShadowProxy(box), BuildShadowProxy(skinned), BuildShadowProxy(open)});
}
