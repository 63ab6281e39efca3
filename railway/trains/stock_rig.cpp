/** @file stock_rig.cpp Reading a stock kind's rig: which models are body, bogies, wheels and rods.
 *
 * The rig is a small text block of numbered lines: the body node ids, the bogie groups
 * (a bogie model, its wheels and whether the group's place is the centre of its wheels),
 * then any number of motion lines that move body nodes into the valve-gear lists. Ids
 * are the id words the scene loader stores in each model, and they resolve among the
 * models of the scene being loaded only. Everything is read into a fresh rig and
 * checked against the record's capacities before it replaces the record's rig, so a
 * second load of a kind starts from empty lists and a bad rig changes nothing.
 */
#include "railway/trains/stock_rig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/mk_block_lines.h"
#include "engine/core/mk_log.h"
#include "railway/trains/stock_kind.h"

static constexpr int kLogLevel = 3;

/** Reads rig lines and reports the first fault. */
struct RigParser {
    RigLineReader reader;           ///< the block
    char line[kRigLineSize];        ///< the current line
    const StockSceneModels *models; ///< the scene's models
    const char *fault;              ///< null, or what is wrong with the rig

    /** @return 1 with the next line in line, else 0 and the fault set. */
    int Next(const char *what)
    {
        if (ReadRigLine(reader, line, sizeof line))
            return 1;
        if (fault == nullptr)
            fault = what;
        return 0;
    }
    /** @return 1 and the decimal number on the line. */
    int Decimal(int &value) { return std::sscanf(line, "%d", &value) == 1; }
    /** @return the hexadecimal id on the line resolved to a model, 0 when there is none or no model has it. */
    uint32_t Model()
    {
        unsigned int id = 0;
        if (std::sscanf(line, "%x", &id) != 1)
            return 0;
        return models->find != nullptr ? models->find(models->scene, id) : 0;
    }
    Vector4 Centre(uint32_t model)
    {
        if (model == 0 || models->sphereCentre == nullptr)
            return Vector4(0, 0, 0, 0);
        return models->sphereCentre(models->scene, model);
    }
    void Box(uint32_t model, Vector4 &least, Vector4 &greatest)
    {
        least = greatest = Vector4(0, 0, 0, 0);
        if (model != 0 && models->localBox != nullptr)
            models->localBox(models->scene, model, least, greatest);
    }
};

/** Reads the body node lines. @return 1 when all were there and fit. */
static int ReadBodyNodes(RigParser &in, StockKind &rig)
{
    int count = 0;
    if (!in.Next("no body node count"))
        return 0;
    if (!in.Decimal(count) || count < 0 || count > static_cast<int>(kMaxBodyNodes)) {
        in.fault = "body node count outside 0 to 32";
        return 0;
    }
    for (int n = 0; n < count; n++) {
        if (!in.Next("body node line missing"))
            return 0;
        rig.bodyNodes[n] = in.Model();
    }
    rig.bodyNodeCount = static_cast<uint32_t>(count);
    return 1;
}

/** Reads one bogie group and places it. @return 1 when all its lines were there and fit. */
static int ReadBogieGroup(RigParser &in, StockKind &rig, uint32_t g, uint32_t &wheelsSoFar)
{
    BogieGroup &group = rig.groups[g];
    int wheels = 0, centred = 0;
    if (!in.Next("bogie model line missing"))
        return 0;
    group.bogieModel = in.Model();
    if (!in.Next("wheel count missing") || !in.Decimal(wheels))
        return in.fault = "wheel count missing", 0;
    if (wheels < 0 || wheels > static_cast<int>(kMaxGroupWheels) || wheelsSoFar + wheels > kMaxKindWheels) {
        in.fault = "too many wheels";
        return 0;
    }
    if (!in.Next("wheel-centred flag missing") || !in.Decimal(centred))
        return in.fault = "wheel-centred flag missing", 0;
    group.wheelCentred = static_cast<uint32_t>(centred);
    group.wheelCount = static_cast<uint32_t>(wheels);
    wheelsSoFar += group.wheelCount;
    Vector4 sum(0, 0, 0, 0);
    for (uint32_t w = 0; w < group.wheelCount; w++) {
        if (!in.Next("wheel line missing"))
            return 0;
        BogieWheel &wheel = group.wheels[w];
        wheel.model = in.Model();
        Vector4 least, greatest;
        in.Box(wheel.model, least, greatest);
        wheel.radius = std::fabs(greatest.z - least.z) * 0.5f;
        sum = sum.Add(in.Centre(wheel.model));
    }
    if (group.wheelCentred == 0)
        group.point = in.Centre(group.bogieModel);
    else
        group.point = group.wheelCount > 0 ? sum.Scale(1.0f / static_cast<float>(group.wheelCount)) : sum;
    group.point.z = 0.0f;
    group.point.w = 0.0f;
    if (g >= 1)
        rig.bogieSpacing[g] = std::fabs(group.point.y - rig.groups[g - 1].point.y);
    return 1;
}

/** Reads the motion lines to the block's end. @return 1 when each fits its list. */
static int ReadMotionNodes(RigParser &in, StockKind &rig, const uint32_t *bodySlots)
{
    while (ReadRigLine(in.reader, in.line, sizeof in.line)) {
        int kind = 0, slot = 0;
        if (std::sscanf(in.line, "%d %d", &kind, &slot) != 2 || kind < 1 || kind > 3)
            continue;
        if (slot < 0 || static_cast<uint32_t>(slot) >= rig.bodyNodeCount) {
            in.fault = "motion line names no body node";
            return 0;
        }
        uint32_t *list = kind == 1 ? rig.couplingRods : kind == 2 ? rig.connectingRods : rig.rodFollowers;
        uint32_t &count = kind == 1 ? rig.couplingRodCount : kind == 2 ? rig.connectingRodCount : rig.rodFollowerCount;
        uint32_t room = kind == 1 ? kMaxCouplingRods : kind == 2 ? kMaxConnectingRods : kMaxRodFollowers;
        if (count >= room) {
            in.fault = "too many motion nodes";
            return 0;
        }
        list[count++] = bodySlots[slot];
    }
    return 1;
}

/** @return 1 when a handle stands in one of the motion lists. */
static int IsMotionNode(const StockKind &rig, uint32_t handle)
{
    for (uint32_t k = 0; k < rig.couplingRodCount; k++)
        if (rig.couplingRods[k] == handle)
            return 1;
    for (uint32_t k = 0; k < rig.connectingRodCount; k++)
        if (rig.connectingRods[k] == handle)
            return 1;
    for (uint32_t k = 0; k < rig.rodFollowerCount; k++)
        if (rig.rodFollowers[k] == handle)
            return 1;
    return 0;
}

/** Takes the motion nodes out of the body list and measures the overhangs. */
static void FinishRig(RigParser &in, StockKind &rig)
{
    uint32_t kept = 0;
    for (uint32_t n = 0; n < rig.bodyNodeCount; n++)
        if (!IsMotionNode(rig, rig.bodyNodes[n]))
            rig.bodyNodes[kept++] = rig.bodyNodes[n];
    for (uint32_t n = kept; n < rig.bodyNodeCount; n++)
        rig.bodyNodes[n] = 0;
    rig.bodyNodeCount = kept;
    float least = 1e20f, greatest = -1e20f;
    auto grow = [&](uint32_t model) {
        if (model == 0)
            return;
        Vector4 low, high;
        in.Box(model, low, high);
        if (low.y < least)
            least = low.y;
        if (high.y > greatest)
            greatest = high.y;
    };
    for (uint32_t n = 0; n < rig.bodyNodeCount; n++)
        grow(rig.bodyNodes[n]);
    for (uint32_t g = 0; g < rig.groupCount; g++)
        grow(rig.groups[g].bogieModel);
    if (least > greatest)
        least = greatest = rig.groups[0].point.y; // nothing measured: no overhang
    rig.frontOverhang = rig.groups[0].point.y - least;
    rig.rearOverhang = greatest - rig.groups[rig.groupCount - 1].point.y;
}

uint32_t ReadStockRig(const uint8_t *data, uint32_t size, StockKind &kind, const StockSceneModels &models)
{
    auto rig = std::make_unique<StockKind>(kind);
    StockKind &r = *rig;
    r.bodyNodeCount = r.couplingRodCount = r.connectingRodCount = r.rodFollowerCount = 0;
    std::memset(r.bodyNodes, 0, sizeof r.bodyNodes);
    std::memset(r.groups, 0, sizeof r.groups);
    std::memset(r.bogieSpacing, 0, sizeof r.bogieSpacing);
    r.countShifted = 0;
    RigParser in;
    BeginRigBlock(in.reader, data, size);
    in.models = &models;
    in.fault = nullptr;
    int ok = ReadBodyNodes(in, r);
    uint32_t bodySlots[kMaxBodyNodes];
    std::memcpy(bodySlots, r.bodyNodes, sizeof bodySlots);
    int groups = 0;
    if (ok && (ok = in.Next("no bogie group count"))) {
        if (!in.Decimal(groups)) {
            r.countShifted = 1;
            ok = in.Next("no bogie group count") && in.Decimal(groups);
        }
        if (ok && (groups < 1 || groups > static_cast<int>(kMaxBogieGroups)))
            in.fault = "bogie group count outside 1 to 4";
        else if (!ok && in.fault == nullptr)
            in.fault = "no bogie group count";
        ok = in.fault == nullptr;
    }
    r.groupCount = ok ? static_cast<uint32_t>(groups) : 0;
    uint32_t wheels = 0;
    for (uint32_t g = 0; ok && g < r.groupCount; g++)
        ok = ReadBogieGroup(in, r, g, wheels);
    if (ok)
        ok = ReadMotionNodes(in, r, bodySlots);
    if (!ok) {
        MKPrintf(kLogLevel, "Rig of stock %s refused: %s\n", kind.id, in.fault != nullptr ? in.fault : "unreadable");
        return 0;
    }
    FinishRig(in, r);
    kind = r;
    return 1;
}
