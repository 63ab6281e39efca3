/** @file fuzz_rakesection.cpp Fuzzes the reader of a layout file's rakes section.
 *  Input: the section's bytes, read against a line of twelve straights and a two-kind catalogue.
 *  A section that loads is saved, loaded and saved again: both saves must be the same bytes. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/trains/rake_file.h"
#include "tests/railway/trains/trains_fixture.h"

/** Loads a section; a checked section must commit. @return 1 when it was good */
static int LoadSection(const uint8_t *data, size_t size)
{
    RakeStage stage;
    size_t consumed = 0;
    if (!ParseRakes(data, size, stage, consumed))
        return 0;
    if (consumed > size)
        abort();
    CommitRakes(stage);
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), ResetTrains(), LayStraightLine(12), true);
    (void)ready;
    if (!LoadSection(data, size))
        return 0;
    LayoutBufferSink first, second;
    if (!SaveRakes(first))
        abort();
    if (!LoadSection(first.bytes.data(), first.bytes.size()))
        abort();
    if (!SaveRakes(second) || second.bytes != first.bytes)
        abort();
    UpdateRakes(); // the loaded rakes must run
    ClearAllRakes();
    if (LiveStockKindCopies() != 0)
        abort();
    return 0;
}
