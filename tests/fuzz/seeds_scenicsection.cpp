/** @file seeds_scenicsection.cpp Writes the seed corpus of the scenics-section fuzzer into the folder given:
 *  sections written by the section's own writer from items placed on the test catalogue. */
#include <string>

#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "tests/fuzz/seed_file.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"

static int WriteSeed(const std::string &folder, int number)
{
    LayoutBufferSink sink;
    return SaveScenics(sink) && WriteSeedFile(folder, number, sink.bytes.data(), sink.bytes.size());
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    MKSetLogLevel(0);
    SetUpScenicFixture();
    int ok = WriteSeed(folder, 1); // no items
    PlaceFixtureItem(2, Vector4(10, 20, 0), 45);
    PlaceFixtureItem(3, Vector4(-30, 5, 0));
    PlaceFixtureItem(4, Vector4(-60, 5, 0), -3);
    ok &= WriteSeed(folder, 2);
    // A joined run of fences turning through a corner.
    for (uint32_t k = 0; k < 3; k++) {
        PlaceFixtureItem(0, Vector4(100.0f + 30.0f * k, 0, 0));
        if (k > 0)
            MoveScenicInstance(GetScenicInstanceCount() - 1, Vector4(100.0f + 10.0f * k + 0.5f, 1, 0));
    }
    PlaceFixtureItem(1, Vector4(127, 0, 0), 90);
    MoveScenicInstance(GetScenicInstanceCount() - 1, Vector4(127, 1, 0));
    ok &= WriteSeed(folder, 3);
    return ok ? 0 : 1;
}
