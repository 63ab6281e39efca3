/** @file seeds_lln.cpp Writes the seed corpus of the LLN fuzzer: arcs with and without sparks,
 *  end sprites and attachments. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/particle_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    LlnEffect plain;
    plain.endB[0] = 2.0f;
    plain.ribbonTexture = "arc";
    LlnEffect full = plain;
    full.endA[2] = -3.0f;
    full.switches = 0x1F;
    full.sparkTexture = "spark";
    full.textureA = "glow";
    full.textureB = "glow";
    full.attach[0].modelIndex = 1;
    full.attach[1].modelIndex = 2;
    full.attach[1].bone = 3;
    LlnEffect point = full;
    point.endB[0] = 0.0f;
    point.endA[2] = 0.0f;
    return WriteSeeds(argv[1], {BuildLlnBlock(plain), BuildLlnBlock(full), BuildLlnBlock(point)});
}
