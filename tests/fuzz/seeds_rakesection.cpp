/** @file seeds_rakesection.cpp Writes the seed corpus of the rakes-section fuzzer into the folder given:
 *  sections saved by the program's own writer, from no rakes to running, merged and split rakes. */
#include <cstdio>
#include <string>

#include "tests/fuzz/seed_file.h"

#include "railway/trains/rake_file.h"
#include "tests/railway/trains/trains_fixture.h"

/** Writes the current rakes' section as one seed file. */
static int WriteSeed(const std::string &folder, int number)
{
    LayoutBufferSink sink;
    if (!SaveRakes(sink))
        return 0;
    return WriteSeedFile(folder, number, sink.bytes.data(), sink.bytes.size());
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    std::string folder = argv[1];
    ResetTrains();
    LayStraightLine(12); // the fuzzer reads against the same line
    int number = 0, ok = 1;
    ok &= WriteSeed(folder, ++number); // no rakes
    ok &= PlaceRake({FIXTURE_LOCO, -1 - static_cast<int>(FIXTURE_COACH)}, 4) == ADD_TRAIN_PLACED;
    ok &= WriteSeed(folder, ++number);
    ok &= PlaceRake({FIXTURE_COACH, FIXTURE_COACH, FIXTURE_COACH}, 10) == ADD_TRAIN_PLACED;
    ok &= PlaceRake({FIXTURE_COACH}, 7) == ADD_TRAIN_PLACED;
    Drive(0, 2.5f, 0);
    RunFrames(9); // wheels turned, events set, the loco rake pushed on
    ok &= WriteSeed(folder, ++number);
    ok &= DecoupleRakeAt(1, 0) == DECOUPLE_DONE;
    Drive(0, 1.0f, 1);
    RunFrames(40);
    ok &= WriteSeed(folder, ++number);
    ClearAllRakes();
    return ok ? 0 : 1;
}
