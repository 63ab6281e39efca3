/** @file fuzz_snapdata.cpp Fuzzes the snap-point reader of scenic scenes' "DAT" blocks.
 *  Input: the block's text. Points read must be at most 8, finite, with unit directions; written out
 *  again by the snap writer they must read back the same. */
#include <cmath>
#include <cstdlib>

#include "engine/core/mk_log.h"
#include "railway/scenery/scenic/scenic.h"
#include "tools/writers/snap_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), InitScenics(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    ClearScenicSnapScratch();
    if (!ReadSnapData(data, static_cast<uint32_t>(size))) {
        if (GetScenicState().snap.count != 0)
            abort();
        return 0;
    }
    const ScenicSnapScratch first = GetScenicState().snap;
    if (first.count > kMaxScenicSnaps)
        abort();
    SnapWriterSpec spec;
    for (uint32_t k = 0; k < first.count; k++) {
        const Vector4 &p = first.positions[k], &d = first.directions[k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.z != 0.0f || d.z != 0.0f)
            abort();
        if (!(std::fabs(d.x * d.x + d.y * d.y - 1.0f) < 1e-5f))
            abort();
        spec.points.push_back({p.x, p.y, d.x, d.y});
    }
    std::string text = BuildSnapText(spec);
    if (ReadSnapData(reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size())) != 1)
        abort();
    const ScenicSnapScratch &second = GetScenicState().snap;
    if (second.count != first.count)
        abort();
    for (uint32_t k = 0; k < first.count; k++) {
        if (second.positions[k].x != first.positions[k].x || second.positions[k].y != first.positions[k].y)
            abort();
        if (std::fabs(second.directions[k].x - first.directions[k].x) > 1e-6f)
            abort();
        if (std::fabs(second.directions[k].y - first.directions[k].y) > 1e-6f)
            abort();
    }
    return 0;
}
