/** @file fuzz_layoutfile.cpp Fuzzes the layout-file reader.
 *  Input: a whole file without its terrain section (layout_fuzz.h). A file that loads is saved, loaded
 *  and saved again: both saves must be the same bytes. Room and cameras go to a stand-in world so that
 *  they are read back too. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/world/layout_file.h"
#include "tests/fuzz/layout_fuzz.h"
#include "tests/railway/trains/trains_fixture.h"

static uint32_t gRoom;
static LayoutCameras gCameras;

static int Ready()
{
    MKSetLogLevel(0);
    ResetTrains();
    // The world's cameras always have unit axes; a file read back from a version without cameras saves these.
    for (LayoutCamera &c : gCameras.cameras) {
        c.forward = c.followForward = Vector4(0, 1, 0);
        c.right = c.followRight = Vector4(1, 0, 0);
        c.up = c.followUp = Vector4(0, 0, 1);
    }
    LayoutWorldHooks &hooks = GetLayoutWorldHooks();
    hooks.currentRoom = [] { return gRoom; };
    hooks.roomLoaded = [](uint32_t room) -> uint32_t { return room != 1; };
    hooks.setRoom = [](uint32_t room) { gRoom = room; };
    hooks.readCameras = [](LayoutCameras &out) { out = gCameras; };
    hooks.applyCameras = [](const LayoutCameras &in) { gCameras = in; };
    LayoutLeaveOutTerrain();
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = Ready();
    (void)ready;
    if (size > LayoutLargestFile())
        return 0;
    if (!LayoutLoadBytes(data, size))
        return 0;
    LayoutBufferSink first, second;
    if (!LayoutWrite(first))
        abort();
    if (!LayoutLoadBytes(first.bytes.data(), first.bytes.size()))
        abort();
    if (!LayoutWrite(second) || second.bytes != first.bytes)
        abort();
    ClearAllRakes();
    return 0;
}
