/** @file seeds_mesh.cpp Seed corpus of the mesh-description fuzzer. */
#include "tests/fuzz/seeds_write.h"
#include "tools/writers/model_samples.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    MeshDescription narrow = SampleMesh();
    narrow.form = 0;
    return WriteSeeds(argv[1], {BuildMeshDescription(SampleMesh()), BuildMeshDescription(narrow)});
}
