/** @file seeds_occluder.cpp Writes the seed corpus of the occluder fuzzer. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/shadow_writer.h"

// Builds three entries and writes each as a seed. The third is a copy of the square made after its
// points are set, so those two differ only in type.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    OccluderEntry square;
    square.points = {{-20, 50, -20}, {20, 50, -20}, {20, 50, 20}, {-20, 50, 20}};
    OccluderEntry zone;
    zone.type = 1;
    zone.points = {{0, 100, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    OccluderEntry kind3 = square;
    kind3.type = 3;
    return WriteSeeds(argv[1], {BuildOccluderEntry(square), BuildOccluderEntry(zone), BuildOccluderEntry(kind3)});
}
