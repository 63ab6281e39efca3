/** @file fuzz_scenicsection.cpp Fuzzes the reader of a layout file's scenics section.
 *  Input: the section's bytes, read against the test catalogue of fences, corners, a shed and two
 *  short ids. A section that loads is saved, loaded and saved again: both saves must be the same
 *  bytes. The loaded items are then joined, moved, turned, culled and deleted. */
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), SetUpScenicFixture(), true);
    (void)ready;
    size_t consumed = 0;
    if (!LoadScenics(data, size, consumed))
        return 0;
    if (consumed > size)
        abort();
    if (GetScenicInstanceCount() > kMaxScenicInstances || GetScenicIndex().entryCount != GetScenicInstanceCount())
        abort();
    LinkScenicSnapPoints();
    LayoutBufferSink first, second;
    if (!SaveScenics(first))
        abort();
    ClearScenicInstances();
    if (!LoadScenics(first.bytes.data(), first.bytes.size(), consumed) || consumed != first.bytes.size())
        abort();
    LinkScenicSnapPoints();
    if (!SaveScenics(second) || second.bytes != first.bytes)
        abort();

    uint32_t count = GetScenicInstanceCount();
    if (count == 0)
        return 0;
    Vector4 at;
    GetScenicInstancePosition(at, 0);
    MoveScenicInstance(0, at.Add(Vector4(1, 1, 0)));
    RotateScenicInstance(count - 1, 7);
    Vector4 eye(0, 0, -10), points[6], normals[6];
    for (int k = 0; k < 6; k++) {
        points[k] = eye;
        normals[k] = Vector4(k == 2 ? -1.0f : 1.0f, k == 1 ? 1.0f : k == 3 ? -1.0f : 0.0f, 0);
    }
    BuildViewFrustumPlanes(eye, points, normals);
    CullScenics();
    if (GetScenicIndex().visibleCount > count)
        abort();
    DeleteScenicInstance(count / 2);
    if (GetScenicInstanceCount() != count - 1)
        abort();
    for (uint32_t i = 0; i < count - 1; i++)
        for (int32_t link : GetScenicInstance(i)->links)
            if (link < -1 || link >= static_cast<int32_t>(count - 1))
                abort();
    return 0;
}
