/** @file fuzz_stockrig.cpp Fuzzes the rig reader of stock scenes' "DAT" blocks.
 *  Input: the block's text, read against a scene of sixteen models with ids 0x10 to 0x1F.
 *  A rig that is read must fit the kind's tables; a refused one must leave the kind as it was. */
#include <cstdlib>
#include <cstring>

#include "engine/core/mk_log.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_rig.h"

static uint32_t Find(void *, uint32_t id)
{
    return id >= 0x10 && id < 0x20 ? id - 0x0F : 0;
}

static void Box(void *, uint32_t model, Vector4 &least, Vector4 &greatest)
{
    float at = static_cast<float>(model);
    least = Vector4(-1, at - 2, 0);
    greatest = Vector4(1, at + 2, 0.25f * at);
}

static Vector4 Centre(void *, uint32_t model)
{
    return Vector4(0, static_cast<float>(model), 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MKSetLogLevel(0), true);
    (void)ready;
    static StockKind before, kind;
    kind = before;
    StockSceneModels scene = {nullptr, Find, Box, Centre};
    if (!ReadStockRig(data, static_cast<uint32_t>(size), kind, scene)) {
        if (std::memcmp(&kind, &before, sizeof kind) != 0)
            abort();
        return 0;
    }
    if (kind.bodyNodeCount > kMaxBodyNodes || kind.groupCount < 1 || kind.groupCount > kMaxBogieGroups)
        abort();
    if (kind.WheelCount() > kMaxKindWheels || kind.couplingRodCount > kMaxCouplingRods)
        abort();
    if (kind.connectingRodCount > kMaxConnectingRods || kind.rodFollowerCount > kMaxRodFollowers)
        abort();
    return 0;
}
