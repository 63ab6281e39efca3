/** @file scenic_place.cpp Placing, moving, turning, deleting and picking scenic items, and joining them.
 *
 * Items with snap points join their neighbours: when a moved item's free snap point comes
 * within 10 units of a free snap point of a nearby item and the two face each other, the
 * pair is linked both ways. Links are never broken by moving; instead, whenever an item
 * moves or turns, every item reachable through the links is pulled into contact with the
 * item it hangs from, turned to face it, walking the chain depth first. Each item of the
 * chain moves at most once per walk (the visited flags), so a loop of joined items ends.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_internal.h"
#include "railway/scenery/scenic/scenic_services.h"

static constexpr Vector4 kScenicUp(0.0f, 0.0f, 1.0f); ///< the vertical items turn about
static constexpr float kSnapMeetSquared = 100.0f;     ///< snap points closer than 10 units meet
static constexpr float kLinkNearSquared = 400.0f;     ///< items closer than 20 units may be joined on load
static constexpr float kFacingDot = -0.5f;            ///< snap directions at least this opposed face each other
static constexpr float kSeatTolerance = 1e-8f;        ///< how far an item may sit off the terrain
static constexpr float kNoHit = kScenicRayMissed;     ///< a pick's starting distance

const char *const kScenicOffTablePlaceMessage = "Cannot place scenery off the table";
const char *const kScenicOffTableMoveMessage = "Cannot move scenery off the table";
const char *const kScenicNoKindMessage = "Cannot place scenery: choose an item first";
const char *const kScenicFullMessage = "Cannot place scenery: the layout holds all the items it can";

/** @return 1 when i names a placed item. */
static uint32_t IsScenicInstance(uint32_t i)
{
    return i < ScenicStateForUpdate().instanceCount;
}

/** @return the kind of an item. */
static const ScenicKind &KindOf(const ScenicInstance &item)
{
    return ScenicStateForUpdate().kinds[item.kind];
}

/** @return a local vector of an item turned into the world's axes. */
static Vector4 Turned(const Vector4 &v, float rotation)
{
    return RotateAroundAxis(v, kScenicUp, rotation);
}

/**
 * @return 1 when the table holds a model's box, turned by rotation about its pivot at the position: the ground
 * round the table is only the terrain grid's edge, where an item would hang at the table's height.
 */
static uint32_t BoxFitsTable(uint32_t model, const Vector4 &position, float rotation)
{
    ScenicServices &services = GetScenicServices();
    Vector4 least, greatest;
    services.modelBox(model, least, greatest);
    const Vector4 pivot = services.modelPivot(model);
    const float xs[4] = {least.x, greatest.x, greatest.x, least.x}, ys[4] = {least.y, least.y, greatest.y, greatest.y};
    Vector4 corners[4];
    for (uint32_t k = 0; k < 4; k++) {
        const Vector4 corner = Turned(Vector4(xs[k] - pivot.x, ys[k] - pivot.y, 0.0f), rotation).Add(position);
        corners[k] = Vector4(corner.x, corner.y, 0.0f, 0.0f);
    }
    return services.footprintOnTable(corners, 4);
}

static uint32_t ItemFitsTable(const ScenicInstance &item)
{
    return BoxFitsTable(item.model, item.position, item.rotation);
}

/** Writes an item's position, model and box into its index entry. */
static void UpdateIndexEntry(uint32_t i)
{
    const ScenicInstance &item = ScenicStateForUpdate().instances[i];
    ScenicIndexSetEntry(item.model, i, item.position, ScenicWholeDegrees(item.rotation));
}

/** Sets z to the negated terrain height when the item sits off the surface. @return 1 when it changed */
static uint32_t SeatOnTerrain(Vector4 &position)
{
    float height = GetScenicServices().terrainHeightAt(position.x, position.y);
    if (!(std::fabs(height + position.z) > kSeatTolerance))
        return 0;
    position.z = -height;
    return 1;
}

uint32_t GetScenicInstanceCount()
{
    return ScenicStateForUpdate().instanceCount;
}

const ScenicInstance *GetScenicInstance(uint32_t i)
{
    return IsScenicInstance(i) ? &ScenicStateForUpdate().instances[i] : nullptr;
}

void GetScenicInstancePosition(Vector4 &out, uint32_t i)
{
    if (IsScenicInstance(i))
        out.Assign(ScenicStateForUpdate().instances[i].position);
}

void SelectScenicInstance(int32_t i)
{
    ScenicStateForUpdate().selected = i;
}

int32_t GetSelectedScenicInstance()
{
    return ScenicStateForUpdate().selected;
}

void SetScenicCategory(uint32_t tool)
{
    if (tool <= SCENIC_TOOL_ROTATE)
        ScenicStateForUpdate().tool = tool;
}

uint32_t GetScenicCategory()
{
    return ScenicStateForUpdate().tool;
}

void ClearScenicInstances()
{
    ScenicState &state = ScenicStateForUpdate();
    state.instanceCount = 0;
    state.selected = -1;
    ScenicIndexClear();
}

/** Fills the next item's record, unlinked. @return its index */
static uint32_t NewInstance(uint32_t kind, const Vector4 &position, float rotation)
{
    ScenicState &state = ScenicStateForUpdate();
    uint32_t i = state.instanceCount;
    ScenicInstance &item = state.instances[i];
    item.position = position;
    item.model = state.kinds[kind].model;
    item.rotation = rotation;
    item.kind = kind;
    for (int32_t &link : item.links)
        link = -1;
    item.visited = 0;
    item.alphaTested = static_cast<uint8_t>(IsAlphaTestedScenicId(state.kinds[kind].id));
    ScenicIndexAdd(item.model, i, item.position, ScenicWholeDegrees(rotation));
    state.instanceCount++;
    return i;
}

const char *PlaceScenicRefusal(const Vector4 &position)
{
    const ScenicState &state = ScenicStateForUpdate();
    if (state.chosenKind >= state.kindCount)
        return kScenicNoKindMessage;
    if (state.instanceCount >= kMaxScenicInstances)
        return kScenicFullMessage;
    if (!BoxFitsTable(state.kinds[state.chosenKind].model, position, 0.0f) ||
        !GetScenicServices().insideRoomFloor(position.x, position.y))
        return kScenicOffTablePlaceMessage;
    return nullptr;
}

uint32_t ScenicInstanceFitsTable(uint32_t i)
{
    return IsScenicInstance(i) && ItemFitsTable(ScenicStateForUpdate().instances[i]) ? 1u : 0u;
}

int32_t PlaceScenicInstance(const Vector4 &position)
{
    ScenicState &state = ScenicStateForUpdate();
    if (const char *why = PlaceScenicRefusal(position)) {
        GetScenicServices().showMessage(why, kScenicRefusalColour);
        return -1;
    }
    uint32_t i = NewInstance(state.chosenKind, position, 0.0f);
    ScenicIndexRebuild();
    return static_cast<int32_t>(i);
}

int32_t AddLoadedScenicInstance(uint32_t kind, const Vector4 &position, float rotation)
{
    ScenicState &state = ScenicStateForUpdate();
    if (kind >= state.kindCount || state.instanceCount >= kMaxScenicInstances)
        return -1;
    Vector4 seated = position;
    SeatOnTerrain(seated);
    return static_cast<int32_t>(NewInstance(kind, seated, rotation));
}

uint32_t ReseatScenicInstance(uint32_t i)
{
    if (!IsScenicInstance(i))
        return 0;
    if (!SeatOnTerrain(ScenicStateForUpdate().instances[i].position))
        return 0;
    UpdateIndexEntry(i);
    return 1;
}

int32_t FindNearestSnappableScenic(uint32_t i, float reach)
{
    ScenicState &state = ScenicStateForUpdate();
    if (state.instanceCount < 2 || !IsScenicInstance(i))
        return -1;
    const ScenicInstance &item = state.instances[i];
    float limit = reach * reach, best = limit + 1.0f;
    int32_t found = -1;
    for (uint32_t j = 0; j < state.instanceCount; j++) {
        if (j == i)
            continue;
        const ScenicInstance &other = state.instances[j];
        if (KindOf(other).snapCount == 0)
            continue;
        uint32_t linked = 0;
        for (int32_t link : item.links)
            linked |= link == static_cast<int32_t>(j);
        if (linked)
            continue;
        float d = item.position.Subtract(other.position).LengthSquared() - KindOf(item).reach;
        if (d < 0.0f)
            d = 0.0f;
        d -= KindOf(other).reach;
        if (d < 0.0f)
            d = 0.0f;
        if (d < limit && d < best) {
            best = d;
            found = static_cast<int32_t>(j);
        }
    }
    return found;
}

uint32_t FindSnapPointPair(uint32_t a, uint32_t b, int32_t &outA, int32_t &outB)
{
    outA = outB = -1;
    if (!IsScenicInstance(a) || !IsScenicInstance(b))
        return 0;
    const ScenicInstance &first = ScenicStateForUpdate().instances[a];
    const ScenicInstance &second = ScenicStateForUpdate().instances[b];
    const ScenicKind &firstKind = KindOf(first), &secondKind = KindOf(second);
    float best = kSnapMeetSquared;
    for (uint32_t p = 0; p < firstKind.snapCount; p++) {
        if (first.links[p] != -1)
            continue;
        Vector4 at = Turned(firstKind.snapPositions[p], first.rotation).Add(first.position);
        for (uint32_t q = 0; q < secondKind.snapCount; q++) {
            if (second.links[q] != -1)
                continue;
            Vector4 other = Turned(secondKind.snapPositions[q], second.rotation).Add(second.position);
            float d = at.Subtract(other).LengthSquared();
            if (d < best) {
                best = d;
                outA = static_cast<int32_t>(p);
                outB = static_cast<int32_t>(q);
            }
        }
    }
    if (outA < 0)
        return 0;
    Vector4 da = Turned(firstKind.snapDirections[outA], first.rotation);
    Vector4 db = Turned(secondKind.snapDirections[outB], second.rotation);
    if (MKDot3(da, db) > kFacingDot) {
        outA = outB = -1;
        return 0;
    }
    return 1;
}

/** Pulls neighbour n of item i into contact at snap points a (of i) and b (of n), turned to face it. */
static void SnapToNeighbour(uint32_t i, uint32_t a, uint32_t n, uint32_t b)
{
    ScenicState &state = ScenicStateForUpdate();
    const ScenicInstance &item = state.instances[i];
    ScenicInstance &neighbour = state.instances[n];
    const Vector4 &da = KindOf(item).snapDirections[a];
    const Vector4 &db = KindOf(neighbour).snapDirections[b];
    // Rounding can push the dot product of two unit vectors just past 1.
    float dot = std::fmax(-1.0f, std::fmin(1.0f, da.x * db.x + da.y * db.y));
    float angle = MKSACosDeg(dot);
    if (da.x * db.y - da.y * db.x < 0.0f)
        angle = -angle;
    neighbour.rotation = item.rotation + 180.0f - angle;
    Vector4 moved = item.position.Add(Turned(KindOf(item).snapPositions[a], item.rotation))
                        .Subtract(Turned(KindOf(neighbour).snapPositions[b], neighbour.rotation));
    neighbour.position = Vector4(moved.x, moved.y, moved.z, 0.0f);
    UpdateIndexEntry(n);
}

void MoveLinkedScenics(uint32_t i, int32_t from)
{
    ScenicState &state = ScenicStateForUpdate();
    if (!IsScenicInstance(i))
        return;
    if (from == -1)
        for (uint32_t k = 0; k < state.instanceCount; k++)
            state.instances[k].visited = 0;
    ScenicInstance &item = state.instances[i];
    if (!item.visited) {
        item.visited = 1;
        uint32_t neighbours[kMaxScenicSnaps], points[kMaxScenicSnaps], count = 0;
        for (uint32_t a = 0; a < KindOf(item).snapCount; a++) {
            int32_t link = item.links[a];
            if (link < 0 || link == from || !IsScenicInstance(static_cast<uint32_t>(link)))
                continue;
            uint32_t seen = 0;
            for (uint32_t k = 0; k < count; k++)
                seen |= neighbours[k] == static_cast<uint32_t>(link);
            if (seen)
                continue;
            neighbours[count] = static_cast<uint32_t>(link);
            points[count++] = a;
        }
        for (uint32_t k = 0; k < count; k++) {
            uint32_t n = neighbours[k];
            const ScenicInstance &neighbour = state.instances[n];
            int32_t back = -1;
            for (uint32_t b = 0; b < KindOf(neighbour).snapCount && back < 0; b++)
                if (neighbour.links[b] == static_cast<int32_t>(i))
                    back = static_cast<int32_t>(b);
            if (back < 0)
                break;
            // An item already placed by this walk stays put: a loop of joined items must not pull it round again.
            if (neighbour.visited)
                continue;
            SnapToNeighbour(i, points[k], n, static_cast<uint32_t>(back));
            MoveLinkedScenics(n, static_cast<int32_t>(i));
        }
    }
    // Nothing reads the tree during the walk, so it is rebuilt once at the end.
    if (from == -1)
        ScenicIndexRebuild();
}

/** The placed items as a move or turn found them, to put back when it would carry an item off the table. */
static std::vector<ScenicInstance> sItemsBefore;

static void KeepItemsBefore()
{
    const ScenicState &state = ScenicStateForUpdate();
    sItemsBefore.assign(state.instances, state.instances + state.instanceCount);
}

/**
 * Holds a move or turn of item i, and of the run joined to it, to the table: when an item that stood within the
 * table would leave it, every item goes back where KeepItemsBefore found it and the user is told; a run moves or
 * turns whole or not at all. An item already off the table (saved so, or a table made smaller under it) may go on
 * moving, back onto it above all. @return 1 when the move stands
 */
static uint32_t HoldToTable(uint32_t i, uint32_t joins)
{
    ScenicState &state = ScenicStateForUpdate();
    const uint32_t count = std::min(state.instanceCount, static_cast<uint32_t>(sItemsBefore.size()));
    auto moved = [&](uint32_t k) { return k == i || (joins && state.instances[k].visited); };
    uint32_t leaves = 0;
    for (uint32_t k = 0; k < count && !leaves; k++)
        leaves = moved(k) && ItemFitsTable(sItemsBefore[k]) && !ItemFitsTable(state.instances[k]);
    if (!leaves)
        return 1;
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t put = moved(k);
        state.instances[k] = sItemsBefore[k];
        if (put)
            UpdateIndexEntry(k);
    }
    ScenicIndexRebuild();
    GetScenicServices().showMessage(kScenicOffTableMoveMessage, kScenicRefusalColour);
    return 0;
}

void MoveScenicInstance(uint32_t i, const Vector4 &position)
{
    if (!IsScenicInstance(i))
        return;
    ScenicInstance &item = ScenicStateForUpdate().instances[i];
    const uint32_t joins = KindOf(item).snapCount > 0;
    KeepItemsBefore();
    if (GetScenicServices().insideRoomFloor(position.x, position.y))
        item.position = position;
    if (joins) {
        int32_t j = FindNearestSnappableScenic(i, kScenicSnapReach);
        int32_t a, b;
        if (j >= 0 && FindSnapPointPair(i, static_cast<uint32_t>(j), a, b)) {
            item.links[a] = j;
            ScenicStateForUpdate().instances[j].links[b] = static_cast<int32_t>(i);
        }
        MoveLinkedScenics(i, -1);
    }
    if (!HoldToTable(i, joins))
        return;
    UpdateIndexEntry(i);
    ScenicIndexRebuild();
}

void RotateScenicInstance(uint32_t i, float steps)
{
    if (!IsScenicInstance(i))
        return;
    ScenicInstance &item = ScenicStateForUpdate().instances[i];
    const uint32_t joins = KindOf(item).snapCount > 0;
    KeepItemsBefore();
    item.rotation += steps * kScenicTurnStep;
    if (joins)
        MoveLinkedScenics(i, -1);
    if (!HoldToTable(i, joins))
        return;
    UpdateIndexEntry(i);
    ScenicIndexRebuild();
}

void DeleteScenicInstance(uint32_t i)
{
    ScenicState &state = ScenicStateForUpdate();
    if (!IsScenicInstance(i))
        return;
    int32_t gone = static_cast<int32_t>(i);
    for (uint32_t k = 0; k < state.instanceCount; k++)
        for (int32_t &link : state.instances[k].links) {
            if (link == gone)
                link = -1;
            else if (link > gone)
                link--;
        }
    ScenicIndexRemove(i);
    ScenicIndexRebuild();
    for (uint32_t k = i; k + 1 < state.instanceCount; k++)
        state.instances[k] = state.instances[k + 1];
    state.instanceCount--;
    state.selected = -1;
}

/** The item a ray meets first and how far along it; kNoHit when it meets none. */
static float NearestScenicHit(const Vector4 &origin, const Vector4 &direction, uint32_t &outIndex)
{
    const ScenicState &state = ScenicStateForUpdate();
    const ScenicServices &services = GetScenicServices();
    float best = kNoHit;
    outIndex = 0;
    for (uint32_t k = 0; k < state.instanceCount; k++) {
        const ScenicInstance &item = state.instances[k];
        Vector4 at(item.position.x, item.position.y, -services.terrainHeightAt(item.position.x, item.position.y),
                   item.position.w);
        float distance = kNoHit;
        if (services.rayCastModel(item.model, at, item.rotation, origin, direction, distance) && distance < best) {
            best = distance;
            outIndex = k;
        }
    }
    return best;
}

uint32_t PickScenicInstance(const Vector4 &origin, const Vector4 &direction, uint32_t &outIndex)
{
    return NearestScenicHit(origin, direction, outIndex) < kNoHit ? 1u : 0u;
}

float ScenicRayDistance(const Vector4 &origin, const Vector4 &direction, float *outRadius)
{
    uint32_t index = 0;
    const float distance = NearestScenicHit(origin, direction, index);
    if (outRadius) {
        *outRadius = 0.0f;
        if (distance < kNoHit) {
            Vector4 low, high;
            GetScenicServices().modelBox(ScenicStateForUpdate().instances[index].model, low, high);
            *outRadius = 0.5f * high.Subtract(low).Length();
        }
    }
    return distance;
}

void LinkScenicSnapPoints()
{
    ScenicState &state = ScenicStateForUpdate();
    for (uint32_t k = 0; k < state.instanceCount; k++)
        for (int32_t &link : state.instances[k].links)
            link = -1;
    for (uint32_t i = 0; i < state.instanceCount; i++) {
        ScenicInstance &first = state.instances[i];
        const ScenicKind &firstKind = KindOf(first);
        for (uint32_t j = i + 1; j < state.instanceCount; j++) {
            ScenicInstance &second = state.instances[j];
            if (!(first.position.Subtract(second.position).LengthSquared() < kLinkNearSquared))
                continue;
            const ScenicKind &secondKind = KindOf(second);
            for (uint32_t a = 0; a < firstKind.snapCount; a++) {
                Vector4 at = Turned(firstKind.snapPositions[a], first.rotation).Add(first.position);
                Vector4 da = Turned(firstKind.snapDirections[a], first.rotation);
                for (uint32_t b = 0; b < secondKind.snapCount; b++) {
                    Vector4 other = Turned(secondKind.snapPositions[b], second.rotation).Add(second.position);
                    Vector4 db = Turned(secondKind.snapDirections[b], second.rotation);
                    if (at.Subtract(other).LengthSquared() < kSnapMeetSquared && MKDot3(da, db) < kFacingDot) {
                        first.links[a] = static_cast<int32_t>(j);
                        second.links[b] = static_cast<int32_t>(i);
                    }
                }
            }
        }
    }
}
