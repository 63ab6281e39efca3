/** @file rake_motion.cpp Moving the rakes each frame, coupling them where they touch, marking what they cover.
 *
 * A powered rake moves its leading end by a fixed step (throttle x 0.5 a frame, no
 * frame-time factor) and lays its vehicles out again behind it. The move stops at the
 * other rakes' ends, which go into the stop list both ways round, at open ends, at
 * points set against it and at crossings another rake holds; the push speed is the
 * distance it managed. Rakes whose ends then touch become one rake, its throttle the
 * mean of the two velocities taken in the merged rake's own frame, so two equal
 * trains meeting head-on stop.
 *
 * A rake's ends are found from its outer bogies under its own blocking mask: an end
 * cannot reach onto a crossing that another rake holds, so the next move starts
 * before the crossing and is stopped by it.
 */
#include "railway/trains/rake_motion.h"

#include <cmath>

#include "engine/core/mk_log.h"
#include "railway/trains/rakes.h"
#include "railway/trains/trains_hooks.h"

static constexpr float kTouchDistanceSquared = 0.01f;
static constexpr float kHalfPi = 1.5707964f, kPi = 3.1415927f, kThreeHalfPi = 4.712389f, kTwoPi = 6.2831855f;

/** @return the blocking mask of a rake: every rake's bit but its own. */
static uint32_t OthersMask(uint32_t index)
{
    return ~(1u << index);
}

void UpdateRakeEnds(uint32_t index)
{
    if (index >= kMaxRakes)
        return;
    const Rake &rake = gRakes.rakes[index];
    if (!rake.inUse || rake.vehicleCount == 0 || rake.vehicleCount > kMaxRakeVehicles)
        return;
    const RakeVehicle &first = rake.vehicles[0], &last = rake.vehicles[rake.vehicleCount - 1];
    if (first.kind == nullptr || last.kind == nullptr)
        return;
    uint32_t savedMask = gTrackFollow.blockingMask;
    gTrackFollow.blockingMask = OthersMask(index);
    RakeEnds &ends = gRakes.ends[index];
    uint32_t firstLast = first.kind->Groups() - 1, lastLast = last.kind->Groups() - 1;
    if (!first.reversed) {
        ends.front = first.bogies[0];
        MoveTrackPosition(ends.front, first.kind->frontOverhang);
    } else {
        ends.front = first.bogies[firstLast];
        ReverseTrackPosition(ends.front);
        MoveTrackPosition(ends.front, first.kind->rearOverhang);
    }
    if (last.reversed) {
        ends.rear = last.bogies[0];
        MoveTrackPosition(ends.rear, last.kind->frontOverhang);
        ReverseTrackPosition(ends.rear);
    } else {
        ends.rear = last.bogies[lastLast];
        MoveTrackPosition(ends.rear, -last.kind->rearOverhang);
    }
    ends.frontReversed = ends.front;
    ReverseTrackPosition(ends.frontReversed);
    ends.rearReversed = ends.rear;
    ReverseTrackPosition(ends.rearReversed);
    gTrackFollow.blockingMask = savedMask;
}

void AnimateRakeWheels(uint32_t index, float distance)
{
    Rake &rake = gRakes.rakes[index];
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        RakeVehicle &vehicle = rake.vehicles[v];
        const StockKind *kind = vehicle.kind;
        if (kind == nullptr)
            continue;
        float s = vehicle.reversed ? -1.0f : 1.0f;
        uint32_t w = 0;
        for (uint32_t g = 0; g < kind->Groups(); g++) {
            for (uint32_t k = 0; k < kind->groups[g].wheelCount && k < kMaxGroupWheels && w < kMaxKindWheels;
                 k++, w++) {
                float radius = kind->groups[g].wheels[k].radius;
                vehicle.wheelEvents[w] = 0;
                if (!(radius > 0.0f))
                    continue; // a wheel of no size does not turn
                float delta = s / radius * distance;
                float before = vehicle.wheelAngles[w], after = before + delta;
                uint32_t event = 0;
                if (delta > 0.0f) {
                    if (before < kHalfPi && kHalfPi < after)
                        event = 2;
                    if ((before < kPi && kPi < after) || (before < kThreeHalfPi && kThreeHalfPi < after) ||
                        (before < kTwoPi && kTwoPi < after))
                        event = 1;
                } else {
                    if (before > kHalfPi && kHalfPi > after)
                        event = 2;
                    if ((before > kPi && kPi > after) || (before > kThreeHalfPi && kThreeHalfPi > after) ||
                        (before > 0.0f && 0.0f > after))
                        event = 1;
                }
                vehicle.wheelEvents[w] = event;
                if (after >= kTwoPi)
                    after -= kTwoPi;
                else if (after < 0.0f)
                    after += kTwoPi;
                if (!(after >= 0.0f && after < kTwoPi)) { // more than a turn in one step
                    after = std::fmod(after, kTwoPi);
                    if (after < 0.0f)
                        after += kTwoPi;
                    if (!(after >= 0.0f && after < kTwoPi))
                        after = 0.0f;
                }
                vehicle.wheelAngles[w] = after;
            }
        }
    }
}

/** @return a rake's velocity along its own forward: half its last distance, signed by its way of travel. */
static float RakeVelocity(const Rake &rake)
{
    float sense = rake.throttle >= 0.0f ? 1.0f : -1.0f;
    return std::fabs(rake.pushSpeed) * sense * static_cast<float>(RakeDirectionSign(rake)) * 0.5f;
}

/** Appends a rake's vehicles to the scratch list, in order or from last to first turned round. */
static void AppendVehicles(Rake &source, uint32_t turned)
{
    Rake &scratch = gRakes.scratch;
    for (uint32_t k = 0; k < source.vehicleCount; k++) {
        uint32_t v = turned ? source.vehicleCount - 1 - k : k;
        RakeVehicle &vehicle = CopyRakeVehicle(scratch.vehicles[scratch.vehicleCount++], source.vehicles[v]);
        if (turned)
            vehicle.reversed ^= 1u;
        source.vehicles[v].kind = nullptr; // the copy has moved
    }
    source.vehicleCount = 0;
}

/** How two touching rakes become one. */
enum MergeOrder {
    MERGE_NONE,
    MERGE_OTHER_TURNED_FIRST, ///< the other rake turned round, then this rake
    MERGE_OTHER_FIRST,        ///< the other rake, then this rake
    MERGE_THIS_FIRST,         ///< this rake, then the other rake
    MERGE_THIS_FIRST_TURNED,  ///< this rake, then the other rake turned round
};

/**
 * Merges rake j into rake i.
 * @param throttle the merged velocity in rake i's frame
 */
static void MergeRakes(uint32_t i, uint32_t j, MergeOrder order, float throttle)
{
    Rake &rake = gRakes.rakes[i], &other = gRakes.rakes[j];
    Rake &scratch = gRakes.scratch;
    CopyRake(scratch, rake);
    scratch.vehicleCount = 0;
    uint32_t otherFirst = order == MERGE_OTHER_TURNED_FIRST || order == MERGE_OTHER_FIRST;
    uint32_t otherTurned = order == MERGE_OTHER_TURNED_FIRST || order == MERGE_THIS_FIRST_TURNED;
    if (otherFirst)
        AppendVehicles(other, otherTurned);
    AppendVehicles(rake, 0);
    if (!otherFirst)
        AppendVehicles(other, otherTurned);
    RemoveRake(j);
    CopyRake(rake, scratch);
    scratch.vehicleCount = 0;
    rake.inUse = 1;
    FindRakeLoco(rake);
    ComputeRakeLength(rake);
    UpdateRakeEnds(i);
    uint32_t locoReversed = rake.hasLoco ? rake.vehicles[rake.locoSlot].reversed : 0;
    if (throttle >= 0.0f) {
        SetRakeThrottle(rake, throttle);
        rake.direction = locoReversed ? 0 : 1;
    } else {
        SetRakeThrottle(rake, -throttle);
        rake.direction = locoReversed;
    }
    GetTrainsHooks().controllerLabelUpdate(i);
}

void CoupleTouchingRakes(uint32_t i)
{
    if (i >= kMaxRakes)
        return;
    for (uint32_t j = 0; j < kMaxRakes; j++) {
        Rake &rake = gRakes.rakes[i], &other = gRakes.rakes[j];
        if (!rake.inUse)
            return;
        if (j == i || !other.inUse || rake.vehicleCount + other.vehicleCount > kMaxRakeVehicles)
            continue;
        int32_t d = RakeDirectionSign(rake);
        float vi = RakeVelocity(rake), vj = other.hasLoco ? RakeVelocity(other) : 0.0f;
        // The other rake's velocity is taken in its own frame: where the two face each other it counts backwards.
        float sameFrame = vi + vj, facing = vi - vj;
        const TrackPosition &lead = d > 0 ? gRakes.ends[i].front : gRakes.ends[i].rear;
        bool atFront = lead.position.Subtract(gRakes.ends[j].front.position).LengthSquared() < kTouchDistanceSquared;
        bool atRear = lead.position.Subtract(gRakes.ends[j].rear.position).LengthSquared() < kTouchDistanceSquared;
        MergeOrder order = MERGE_NONE;
        float merged = 0.0f;
        if (d > 0) {
            if (atFront && sameFrame > 0.0f)
                order = MERGE_OTHER_TURNED_FIRST, merged = facing;
            else if (atRear && facing > 0.0f)
                order = MERGE_OTHER_FIRST, merged = sameFrame;
        } else {
            if (atFront && facing < 0.0f)
                order = MERGE_THIS_FIRST, merged = sameFrame;
            else if (atRear && sameFrame < 0.0f)
                order = MERGE_THIS_FIRST_TURNED, merged = facing;
        }
        if (order == MERGE_NONE)
            continue;
        float t = merged * 0.5f;
        if (!(t >= -kMaxThrottle))
            t = -kMaxThrottle;
        if (t > kMaxThrottle)
            t = kMaxThrottle;
        char words[160];
        FormatCouplingWords(i, j, words, sizeof words);
        MergeRakes(i, j, order, t);
        MKPrintf(3, "%s\n", words);
        GetTrainsHooks().trainsCoupled(words);
    }
}

void MovePoweredRake(uint32_t index)
{
    Rake &rake = gRakes.rakes[index];
    ClearTrackStops();
    rake.pushSpeed = 0.0f;
    ListRakeEndsAsStops(index);
    SetRakeThrottle(rake, rake.throttle);
    float step = rake.throttle * 0.5f, rest = 0.0f;
    int32_t d = RakeDirectionSign(rake);
    if (rake.throttle != 0.0f) {
        TrackPosition cursor = d > 0 ? gRakes.ends[index].front : gRakes.ends[index].rear;
        rest = MoveTrackPosition(cursor, d > 0 ? step : -step);
        ClearTrackStops();
        gTrackFollow.blockingMask = 0;
        if (d > 0)
            LayOutVehiclesBehind(rake, cursor);
        else
            LayOutVehiclesAhead(rake, cursor);
    } else {
        step = 0.0f;
    }
    float moved = step - std::fabs(rest);
    rake.pushSpeed = std::fabs(moved);
    AnimateRakeWheels(index, -(moved * static_cast<float>(d)));
    ClearTrackStops();
    UpdateRakeEnds(index);
    CoupleTouchingRakes(index);
}

/** Walks a rake's length from both ends with its bit as the occupancy bit. */
static void WalkRakeOccupancy(uint32_t index)
{
    const Rake &rake = gRakes.rakes[index];
    ClearTrackStops();
    gTrackFollow.occupancyBit = 1u << index;
    TrackPosition cursor = gRakes.ends[index].rear;
    MoveTrackPosition(cursor, rake.length);
    // Points switched under a standing rake stop the walk part-way: walk back from the front for the rest.
    cursor = gRakes.ends[index].front;
    MoveTrackPosition(cursor, -rake.length);
    gTrackFollow.occupancyBit = 0;
}

void MarkRakeOccupancy(uint32_t index)
{
    if (index >= kMaxRakes)
        return;
    uint32_t keep = ~(1u << index);
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        gTrackLayout.pieces[p].occupancyMask &= keep;
    if (gRakes.rakes[index].inUse)
        WalkRakeOccupancy(index);
    ClearRakeMotionState();
}

void MarkAllRakeOccupancy()
{
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        gTrackLayout.pieces[p].occupancyMask = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (gRakes.rakes[r].inUse)
            WalkRakeOccupancy(r);
    ClearRakeMotionState();
}

/** Pieces each rake held at the start of the frame, so that its bit is cleared there and not everywhere. */
static constexpr uint32_t kMaxHeldPieces = 256;
static uint16_t sHeldPieces[kMaxRakes][kMaxHeldPieces];
static uint32_t sHeldCount[kMaxRakes]; ///< entries in sHeldPieces; above kMaxHeldPieces: clear everywhere

/** Drops the bits of rakes not in use and notes which pieces each rake holds. */
static void NoteHeldPieces(uint32_t inUse)
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        sHeldCount[r] = 0;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        uint32_t mask = gTrackLayout.pieces[p].occupancyMask & inUse;
        gTrackLayout.pieces[p].occupancyMask = mask;
        for (; mask != 0; mask &= mask - 1) {
            uint32_t r = static_cast<uint32_t>(__builtin_ctz(mask));
            if (sHeldCount[r] < kMaxHeldPieces)
                sHeldPieces[r][sHeldCount[r]] = static_cast<uint16_t>(p);
            sHeldCount[r]++;
        }
    }
}

/** Marks a rake's pieces again, clearing its bit only where it was at the start of the frame. */
static void RemarkRake(uint32_t index)
{
    if (sHeldCount[index] > kMaxHeldPieces) {
        MarkRakeOccupancy(index);
        return;
    }
    uint32_t keep = ~(1u << index);
    for (uint32_t k = 0; k < sHeldCount[index]; k++)
        gTrackLayout.pieces[sHeldPieces[index][k]].occupancyMask &= keep;
    WalkRakeOccupancy(index);
    ClearRakeMotionState();
}

void UpdateRakes()
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        UpdateRakeEnds(r);
    uint32_t inUse = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        inUse |= gRakes.rakes[r].inUse ? 1u << r : 0u;
    NoteHeldPieces(inUse);
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        Rake &rake = gRakes.rakes[r];
        if (!rake.inUse)
            continue;
        if (rake.hasLoco) {
            gTrackFollow.blockingMask = OthersMask(r);
            MovePoweredRake(r);
            gTrackFollow.blockingMask = 0;
        }
        // Until a rake is marked again its old bits stay, so the rakes moved before it still find it on crossings.
        if (rake.inUse)
            RemarkRake(r);
    }
    ClearRakeMotionState();
}
