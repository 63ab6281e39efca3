/** @file rakes.cpp Building, placing, removing and splitting rakes.
 *
 * A rake's vehicles stand on the track through their bogie positions; everything else
 * about where a rake is (its two ends, the pieces it covers) is derived from them. A
 * vehicle is laid out along the track from one end of the rake: overhang, bogie
 * groups at their spacings, overhang. A vehicle that stands reversed in the rake is
 * laid out from its far end, with the cursor turned round, so that its positions
 * always face the vehicle's own forward.
 *
 * Each vehicle owns a copy of its kind. Every operation that drops a vehicle (removal,
 * clearing, editing, a refused add) frees the copy there and then; merges and splits
 * move copies from slot to slot and leave no second owner behind.
 */
#include "railway/trains/rakes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "railway/track/track_catalogue.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/trains_hooks.h"

RakeTable gRakes; // zero: no rakes, slot 0 being built

static constexpr float kOverlapDistanceSquared = 0.0001f;
static constexpr float kStoppedShort = 0.0001f;

Rake *RakeBeingBuilt()
{
    return gRakes.building >= 0 && gRakes.building < static_cast<int32_t>(kMaxRakes) ? &gRakes.rakes[gRakes.building]
                                                                                     : nullptr;
}

int32_t RakeDirectionSign(const Rake &rake)
{
    uint32_t locoReversed = rake.hasLoco && rake.locoSlot < rake.vehicleCount ? rake.vehicles[rake.locoSlot].reversed
                                                                              : 0;
    int32_t d = locoReversed ? 1 : -1;
    return rake.direction ? -d : d;
}

void SetRakeThrottle(Rake &rake, float throttle)
{
    // An endless step would go round a closed loop for ever.
    if (!(throttle > 0.0f))
        throttle = 0.0f;
    if (!(throttle <= kMaxThrottle))
        throttle = kMaxThrottle;
    rake.throttle = throttle;
}

/** Frees the kind copies of vehicles from a slot on and empties those slots. */
static void FreeVehiclesFrom(Rake &rake, uint32_t first)
{
    for (uint32_t v = first; v < rake.vehicleCount && v < kMaxRakeVehicles; v++) {
        FreeStockKindCopy(rake.vehicles[v].kind);
        rake.vehicles[v].kind = nullptr;
    }
    if (rake.vehicleCount > first)
        rake.vehicleCount = first;
    if (rake.locoSlot >= rake.vehicleCount) {
        rake.hasLoco = 0;
        rake.locoKind = nullptr;
    }
}

/** Gives every body part of every vehicle the visible flag again (drawing clears it). */
static void ShowRakeVehicles(const Rake &rake)
{
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        const StockKind *kind = rake.vehicles[v].kind;
        if (kind == nullptr)
            continue;
        for (uint32_t n = 0; n < kind->bodyNodeCount; n++)
            GetTrainsHooks().setModelVisible(kind->bodyNodes[n], 1);
    }
}

/** @return the first slot that is neither in use nor the rake being built, -1 when none. */
static int32_t FreeRakeSlot()
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (!gRakes.rakes[r].inUse && static_cast<int32_t>(r) != gRakes.building)
            return static_cast<int32_t>(r);
    return -1;
}

/** @return the first slot not in use, -1 when all are. */
static int32_t FirstUnusedSlot()
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (!gRakes.rakes[r].inUse)
            return static_cast<int32_t>(r);
    return -1;
}

void EditRakeAddVehicle(StockKind *kind, uint32_t reversed)
{
    Rake *rake = RakeBeingBuilt();
    if (rake == nullptr || rake->vehicleCount >= kMaxRakeVehicles) {
        FreeStockKindCopy(kind);
        return;
    }
    RakeVehicle &vehicle = rake->vehicles[rake->vehicleCount++];
    std::memset(static_cast<void *>(&vehicle), 0, sizeof vehicle);
    vehicle.kind = kind;
    vehicle.reversed = reversed ? 1 : 0;
}

Rake *EditRakeClear()
{
    Rake *rake = RakeBeingBuilt();
    if (rake != nullptr)
        FreeVehiclesFrom(*rake, 0);
    return rake;
}

void EditRakeRemoveVehicle(uint32_t index)
{
    Rake *rake = RakeBeingBuilt();
    if (rake == nullptr || index >= rake->vehicleCount)
        return;
    FreeStockKindCopy(rake->vehicles[index].kind);
    for (uint32_t v = index; v + 1 < rake->vehicleCount; v++)
        CopyRakeVehicle(rake->vehicles[v], rake->vehicles[v + 1]);
    rake->vehicleCount--;
    rake->vehicles[rake->vehicleCount].kind = nullptr;
}

void EditRakeFromRake(uint32_t index)
{
    if (index >= kMaxRakes || !gRakes.rakes[index].inUse)
        return;
    EditRakeClear();
    Rake &source = gRakes.rakes[index];
    ShowRakeVehicles(source);
    CopyRake(gRakes.scratch, source);
    source.vehicleCount = 0; // the kind copies move to the rake being built
    RemoveRake(index);
    Rake *rake = RakeBeingBuilt();
    if (rake == nullptr)
        return; // cannot happen: the removal freed a slot
    FreeVehiclesFrom(*rake, 0);
    for (uint32_t v = 0; v < gRakes.scratch.vehicleCount; v++) {
        RakeVehicle &vehicle = rake->vehicles[v];
        std::memset(static_cast<void *>(&vehicle), 0, sizeof vehicle);
        vehicle.kind = gRakes.scratch.vehicles[v].kind;
        vehicle.reversed = gRakes.scratch.vehicles[v].reversed;
        gRakes.scratch.vehicles[v].kind = nullptr;
    }
    rake->vehicleCount = gRakes.scratch.vehicleCount;
    gRakes.scratch.vehicleCount = 0;
}

void FindRakeLoco(Rake &rake)
{
    rake.hasLoco = 0;
    rake.locoKind = nullptr;
    rake.locoSlot = 0;
    rake.drivingWheel = 0; // a rake without a loco must not keep the last one's wheel
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        const StockKind *kind = rake.vehicles[v].kind;
        if (kind == nullptr || !kind->canLead)
            continue;
        rake.hasLoco = 1;
        rake.locoKind = rake.vehicles[v].kind;
        rake.locoSlot = v;
        uint32_t k = 0;
        for (uint32_t g = 0; g < kind->Groups(); g++) {
            uint32_t wheels = kind->groups[g].wheelCount;
            if (wheels == 0)
                continue;
            k += wheels;
            if (kind->groups[g].wheelCentred != 1)
                continue;
            uint32_t last = k - 1; // the group's last wheel
            if (wheels == 4)
                rake.drivingWheel = last;
            else if (wheels == 6 || wheels == 10)
                rake.drivingWheel = last - 2;
            else if (wheels == 8)
                rake.drivingWheel = last - 4;
        }
        return;
    }
}

void ComputeRakeLength(Rake &rake)
{
    rake.length = 0.0f;
    if (!rake.inUse)
        return;
    for (uint32_t v = 0; v < rake.vehicleCount; v++)
        if (rake.vehicles[v].kind != nullptr)
            rake.length += rake.vehicles[v].kind->Length();
}

/** Moves a cursor and notes whether it travelled the whole distance. */
static void Move(TrackPosition &cursor, float distance, uint32_t &whole)
{
    if (MoveTrackPosition(cursor, distance) != 0.0f)
        whole = 0;
}

/**
 * Stores a vehicle's bogie positions, moving the cursor by sign x overhang and spacings.
 * @param storeReversed 1 when the cursor faces against the vehicle's own forward
 */
static void LayGroups(RakeVehicle &vehicle, TrackPosition &cursor, float sign, uint32_t storeReversed, uint32_t &whole)
{
    const StockKind &kind = *vehicle.kind;
    uint32_t groups = kind.Groups();
    Move(cursor, sign * kind.frontOverhang, whole);
    for (uint32_t g = 0; g < groups; g++) {
        vehicle.bogies[g] = cursor;
        if (storeReversed)
            ReverseTrackPosition(vehicle.bogies[g]);
        if (g + 1 < groups)
            Move(cursor, sign * kind.bogieSpacing[g + 1], whole);
    }
    // The slots no group uses still name a place on the track, so renumbering and the layout file can trust them.
    for (uint32_t g = groups; g < kVehiclePositions; g++)
        vehicle.bogies[g] = vehicle.bogies[groups - 1];
    Move(cursor, sign * kind.rearOverhang, whole);
}

/** Lays out a vehicle that is met from its far end: across it, turned round, back from its own front. */
static void LayMirrored(RakeVehicle &vehicle, TrackPosition &cursor, float sign, uint32_t storeReversed,
                        uint32_t &whole)
{
    Move(cursor, sign * vehicle.kind->Length(), whole);
    TrackPosition kept = cursor;
    ReverseTrackPosition(cursor);
    LayGroups(vehicle, cursor, sign, storeReversed, whole);
    cursor = kept;
}

uint32_t LayOutVehiclesBehind(Rake &rake, TrackPosition &cursor)
{
    uint32_t whole = 1;
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        RakeVehicle &vehicle = rake.vehicles[v];
        if (vehicle.kind == nullptr)
            continue;
        if (vehicle.reversed)
            LayMirrored(vehicle, cursor, -1.0f, 0, whole);
        else
            LayGroups(vehicle, cursor, -1.0f, 0, whole);
    }
    return whole;
}

uint32_t LayOutVehiclesAhead(Rake &rake, TrackPosition &cursor)
{
    uint32_t whole = 1;
    for (uint32_t v = rake.vehicleCount; v-- > 0;) {
        RakeVehicle &vehicle = rake.vehicles[v];
        if (vehicle.kind == nullptr)
            continue;
        if (vehicle.reversed)
            LayGroups(vehicle, cursor, 1.0f, 1, whole);
        else
            LayMirrored(vehicle, cursor, 1.0f, 1, whole);
    }
    return whole;
}

/** Adds a position and its reverse to the stop list. */
static void AddStopBothWays(const TrackPosition &position)
{
    TrackPosition reversed = position;
    ReverseTrackPosition(reversed);
    AddTrackStop(position);
    AddTrackStop(reversed);
}

void ListRakeEndsAsStops(uint32_t except)
{
    for (uint32_t j = 0; j < kMaxRakes; j++) {
        if (j == except || !gRakes.rakes[j].inUse)
            continue;
        const RakeEnds &ends = gRakes.ends[j];
        AddTrackStop(ends.front);
        AddTrackStop(ends.frontReversed);
        AddTrackStop(ends.rear);
        AddTrackStop(ends.rearReversed);
    }
}

void ClearRakeMotionState()
{
    ClearTrackStops();
    gTrackFollow.occupancyBit = 0;
    gTrackFollow.blockingMask = 0;
}

/** @return the squared distance between two positions' points. */
static float DistanceSquared(const TrackPosition &a, const TrackPosition &b)
{
    return a.position.Subtract(b.position).LengthSquared();
}

uint32_t RakeOverlapsOthers(const TrackPosition &start)
{
    ClearTrackStops();
    AddStopBothWays(start);
    uint32_t overlaps = 0;
    for (uint32_t j = 0; j < kMaxRakes && !overlaps; j++) {
        const Rake &rake = gRakes.rakes[j];
        if (!rake.inUse)
            continue;
        TrackPosition cursor = gRakes.ends[j].rear;
        float rest = MoveTrackPosition(cursor, rake.length);
        // A walk that ends early at points switched under the rake, or at an open end, is no overlap.
        bool stoppedAtStart = std::fabs(rest) > kStoppedShort &&
                              DistanceSquared(cursor, start) < kOverlapDistanceSquared;
        overlaps = stoppedAtStart || DistanceSquared(start, gRakes.ends[j].rear) < kOverlapDistanceSquared ||
                   DistanceSquared(start, cursor) < kOverlapDistanceSquared;
    }
    ClearTrackStops();
    return overlaps;
}

/** @return 1 when the piece is a diamond crossing. */
static uint32_t IsCrossing(const TrackPiece &piece)
{
    return piece.type == TRACK_LEFT_DIAMOND_CROSSING || piece.type == TRACK_RIGHT_DIAMOND_CROSSING;
}

const char *AddTrainRefusal(AddTrainResult result)
{
    switch (result) {
        case ADD_TRAIN_PLACED:
            return nullptr;
        case ADD_TRAIN_NO_SLOT:
            return "Cannot add train: rake limit exceeded";
        case ADD_TRAIN_EMPTY:
            return "Cannot add train: no vehicles chosen";
        case ADD_TRAIN_NO_ROOM:
            return "Cannot add train: no room on track";
        case ADD_TRAIN_OFF_TRACK:
            return "Cannot add train: not on the track";
    }
    return "Cannot add train";
}

AddTrainResult CanAddTrainAt(uint32_t piece)
{
    Rake *rake = RakeBeingBuilt();
    if (rake == nullptr)
        return ADD_TRAIN_NO_SLOT;
    if (rake->vehicleCount == 0)
        return ADD_TRAIN_EMPTY;
    // Only laid pieces: the piece being laid is not track a train may stand on.
    if (piece >= gTrackLayout.pieceCount)
        return ADD_TRAIN_OFF_TRACK;
    FindRakeLoco(*rake);
    uint32_t slot = static_cast<uint32_t>(gRakes.building);
    const TrackPiece &record = gTrackLayout.pieces[piece];
    TrackPosition start0{}, start1{};
    if (!TrackPositionAt(start0, piece, 0, 0.5f) || !TrackPositionAt(start1, piece, 1, 0.5f))
        return ADD_TRAIN_NO_ROOM;
    Vector4 position, frame[3];
    EvaluateRoute(record.routes[0], 0.0f, position, frame);
    const TrackPosition &start = MKDot3(frame[0], GetTrainsHooks().cameraSideAxis()) > 0.0f ? start1 : start0;
    if (IsCrossing(record) && record.occupancyMask != 0)
        return ADD_TRAIN_NO_ROOM;
    if (RakeOverlapsOthers(start))
        return ADD_TRAIN_NO_ROOM;
    ClearRakeMotionState();
    ListRakeEndsAsStops(kMaxRakes);
    gTrackFollow.blockingMask = ~(1u << slot);
    TrackPosition cursor = start;
    uint32_t whole = LayOutVehiclesBehind(*rake, cursor);
    ClearRakeMotionState();
    return whole ? ADD_TRAIN_PLACED : ADD_TRAIN_NO_ROOM;
}

AddTrainResult AddTrainAt(uint32_t piece)
{
    // The test lays the vehicles out where they will stand: placing keeps those positions.
    const AddTrainResult fits = CanAddTrainAt(piece);
    if (fits != ADD_TRAIN_PLACED)
        return fits;
    Rake *rake = RakeBeingBuilt();
    uint32_t slot = static_cast<uint32_t>(gRakes.building);
    rake->inUse = 1;
    ComputeRakeLength(*rake);
    rake->throttle = 0.0f;
    rake->direction = 1;
    rake->pushSpeed = 0.0f;
    GetTrainsHooks().startRakeSounds(slot);
    gRakes.building = FirstUnusedSlot();
    if (gRakes.building >= 0)
        FreeVehiclesFrom(gRakes.rakes[gRakes.building], 0);
    if (rake->hasLoco) {
        gRakes.controllerOpen[slot] = 1;
        GetTrainsHooks().controllerRefresh(slot);
    }
    UpdateRakeEnds(slot);
    MarkRakeOccupancy(slot);
    return ADD_TRAIN_PLACED;
}

/** Closes a rake's loco controller when it is open. */
static void CloseController(uint32_t index)
{
    if (!gRakes.controllerOpen[index])
        return;
    gRakes.controllerOpen[index] = 0;
    GetTrainsHooks().controllerClose(index);
}

/** Drops a rake's bit from every laid piece. */
static void ClearOccupancyBit(uint32_t index)
{
    uint32_t keep = ~(1u << index);
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        gTrackLayout.pieces[p].occupancyMask &= keep;
}

uint32_t RemoveRake(uint32_t index)
{
    if (index >= kMaxRakes)
        return 1;
    Rake &rake = gRakes.rakes[index];
    if (rake.inUse)
        ShowRakeVehicles(rake);
    CloseController(index);
    rake.inUse = 0;
    GetTrainsHooks().silenceRakeSounds(index);
    GetTrainsHooks().stopRakeSounds(index);
    FreeVehiclesFrom(rake, 0);
    rake.throttle = 0.0f;
    rake.pushSpeed = 0.0f;
    rake.length = 0.0f;
    ClearOccupancyBit(index);
    if (gRakes.building < 0)
        gRakes.building = FirstUnusedSlot();
    return 1;
}

void ClearAllRakes()
{
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        Rake &rake = gRakes.rakes[r];
        FreeVehiclesFrom(rake, 0);
        rake.inUse = 0;
        rake.throttle = 0.0f;
        rake.direction = 0;
        rake.length = 0.0f;
        rake.pushSpeed = 0.0f;
        CloseController(r);
    }
    FreeVehiclesFrom(gRakes.scratch, 0);
    gRakes.building = 0;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        gTrackLayout.pieces[p].occupancyMask = 0;
    GetTrainsHooks().releaseAllRakeSounds();
}

/** @return 1 when a split behind vehicle v leaves the loco in the part that leads. */
static uint32_t SplitKeepsLocoLeading(const Rake &rake, uint32_t v)
{
    if (!rake.hasLoco)
        return 1;
    return RakeDirectionSign(rake) > 0 ? rake.locoSlot <= v : rake.locoSlot > v;
}

/** @return 1 when the rake is in use and has a coupling behind vehicle v. */
static uint32_t HasCouplingBehind(uint32_t index, uint32_t v)
{
    return index < kMaxRakes && gRakes.rakes[index].inUse && v + 1 < gRakes.rakes[index].vehicleCount;
}

const char *DecoupleRefusal(DecoupleResult result)
{
    switch (result) {
        case DECOUPLE_DONE:
            return nullptr;
        case DECOUPLE_WRONG_DIRECTION:
            return "Cannot decouple here: train moving in wrong direction\n";
        case DECOUPLE_NO_SLOT:
            return "Cannot decouple: rake limit would be exceeded\n";
        case DECOUPLE_NO_COUPLING:
            return "Cannot decouple: no coupling here\n";
    }
    return "Cannot decouple\n";
}

DecoupleResult CanDecoupleAt(uint32_t index, uint32_t vehicle)
{
    if (!HasCouplingBehind(index, vehicle))
        return DECOUPLE_NO_COUPLING;
    if (!SplitKeepsLocoLeading(gRakes.rakes[index], vehicle))
        return DECOUPLE_WRONG_DIRECTION;
    return FreeRakeSlot() >= 0 ? DECOUPLE_DONE : DECOUPLE_NO_SLOT;
}

uint32_t CanCoupleAt(uint32_t index, uint32_t vehicle)
{
    return CanDecoupleAt(index, vehicle) == DECOUPLE_DONE;
}

DecoupleResult DecoupleRakeAt(uint32_t index, uint32_t vehicle)
{
    const DecoupleResult check = CanDecoupleAt(index, vehicle);
    if (check == DECOUPLE_NO_COUPLING || check == DECOUPLE_WRONG_DIRECTION)
        return check;
    // A split asked for silences the rake even when no slot is left for it: the next sound update brings it back.
    GetTrainsHooks().silenceRakeSounds(index);
    if (check != DECOUPLE_DONE)
        return check;
    const int32_t slot = FreeRakeSlot();
    Rake &rake = gRakes.rakes[index];
    Rake &split = gRakes.rakes[slot];
    FreeVehiclesFrom(split, 0);
    uint32_t moved = rake.vehicleCount - vehicle - 1;
    for (uint32_t v = 0; v < moved; v++) {
        CopyRakeVehicle(split.vehicles[v], rake.vehicles[vehicle + 1 + v]);
        rake.vehicles[vehicle + 1 + v].kind = nullptr;
    }
    split.vehicleCount = moved;
    rake.vehicleCount = vehicle + 1;
    FindRakeLoco(rake);
    FindRakeLoco(split);
    if (!rake.hasLoco) {
        split.throttle = rake.throttle;
        split.direction = rake.direction;
        rake.throttle = 0.0f;
        rake.direction = 0;
        rake.pushSpeed = 0.0f; // it stands from now on: nothing rolls
        CloseController(index);
    } else {
        split.throttle = 0.0f;
        split.direction = 0;
    }
    split.pushSpeed = 0.0f;
    split.inUse = 1;
    // The new rake sounds like any other from its first frame.
    GetTrainsHooks().startRakeSounds(static_cast<uint32_t>(slot));
    ComputeRakeLength(rake);
    ComputeRakeLength(split);
    if (split.hasLoco) {
        gRakes.controllerOpen[slot] = 1;
        GetTrainsHooks().controllerRefresh(static_cast<uint32_t>(slot));
    }
    UpdateRakeEnds(index);
    UpdateRakeEnds(static_cast<uint32_t>(slot));
    MarkRakeOccupancy(index);
    MarkRakeOccupancy(static_cast<uint32_t>(slot));
    return DECOUPLE_DONE;
}

/** Calls fn on every stored position of a rake: its vehicles' bogie slots and its ends. */
template <typename Fn>
static void ForEachRakePosition(uint32_t index, Fn fn)
{
    Rake &rake = gRakes.rakes[index];
    for (uint32_t v = 0; v < rake.vehicleCount; v++)
        for (uint32_t k = 0; k < kVehiclePositions; k++)
            fn(rake.vehicles[v].bogies[k]);
    fn(gRakes.ends[index].front);
    fn(gRakes.ends[index].rear);
    fn(gRakes.ends[index].frontReversed);
    fn(gRakes.ends[index].rearReversed);
}

void RenumberRakeTrackIndices(uint32_t piece)
{
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        if (!gRakes.rakes[r].inUse)
            continue;
        ForEachRakePosition(r, [piece](TrackPosition &p) {
            if (p.piece > piece)
                p.piece--;
        });
    }
}

void RemapRakeTrackIndices(const int32_t *newIndexOfOld, uint32_t oldCount)
{
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        if (!gRakes.rakes[r].inUse)
            continue;
        bool gone = false;
        ForEachRakePosition(r, [&](TrackPosition &p) {
            if (p.piece >= oldCount || newIndexOfOld[p.piece] < 0)
                gone = true;
        });
        if (gone) {
            RemoveRake(r);
            continue;
        }
        ForEachRakePosition(r, [&](TrackPosition &p) { p.piece = static_cast<uint32_t>(newIndexOfOld[p.piece]); });
    }
    MarkAllRakeOccupancy();
}

uint32_t CountUsedRakes()
{
    uint32_t count = 0;
    for (const Rake &rake : gRakes.rakes)
        count += rake.inUse != 0;
    return count;
}

void CountRakes(uint32_t &outInUse, uint32_t &outWithLoco, uint32_t &outCapacity, uint32_t &outVehicles)
{
    outInUse = outWithLoco = outVehicles = 0;
    outCapacity = kMaxRakes;
    for (const Rake &rake : gRakes.rakes) {
        if (!rake.inUse)
            continue;
        outInUse++;
        outWithLoco += rake.hasLoco != 0;
        outVehicles += rake.vehicleCount;
    }
}

void FormatRakeListEntry(uint32_t index, char *text, uint32_t size)
{
    if (text == nullptr || size == 0)
        return;
    if (index >= kMaxRakes) {
        text[0] = 0;
        return;
    }
    const Rake &rake = gRakes.rakes[index];
    uint32_t n = index + 1, c = rake.vehicleCount;
    if (!rake.inUse)
        std::snprintf(text, size, "%u. Free", n);
    else if (rake.hasLoco && rake.locoKind != nullptr)
        std::snprintf(text, size, c == 2 ? "%u. Loco Q%u + %u item" : "%u. Loco Q%u + %u items", n,
                      rake.locoKind->catalogueNumber, c - 1);
    else
        std::snprintf(text, size, c == 1 ? "%u. Unpowered rake - %u item" : "%u. Unpowered rake - %u items", n, c);
}

const char *RakeCallName(const Rake &rake)
{
    if (!rake.hasLoco || rake.locoKind == nullptr)
        return "the unpowered rake";
    switch (rake.locoKind->type) {
        case STOCK_STEAM:
            return "the steam train";
        case STOCK_DIESEL:
            return "the diesel";
        case STOCK_ELECTRIC:
            return "the electric train";
        default:
            return "the train with a driving coach";
    }
}

void FormatCouplingWords(uint32_t mover, uint32_t standing, char *text, uint32_t size)
{
    if (text == nullptr || size == 0)
        return;
    if (mover >= kMaxRakes || standing >= kMaxRakes) {
        text[0] = 0;
        return;
    }
    const char *a = RakeCallName(gRakes.rakes[mover]), *b = RakeCallName(gRakes.rakes[standing]);
    if (std::strcmp(a, b) != 0)
        std::snprintf(text, size, "Trains coupled: %s joined %s", a, b);
    else
        std::snprintf(text, size, "Trains coupled: %s (train %u) joined %s (train %u)", a, mover + 1, b, standing + 1);
}

RakeVehicle &CopyRakeVehicle(RakeVehicle &destination, const RakeVehicle &source)
{
    destination.kind = source.kind;
    destination.reversed = source.reversed;
    for (uint32_t k = 0; k < kVehiclePositions; k++)
        destination.bogies[k] = source.bogies[k];
    for (uint32_t w = 0; w < kMaxKindWheels; w++) {
        destination.wheelAngles[w] = source.wheelAngles[w];
        destination.wheelEvents[w] = source.wheelEvents[w];
    }
    return destination;
}

Rake &CopyRake(Rake &destination, const Rake &source)
{
    for (uint32_t v = 0; v < kMaxRakeVehicles; v++)
        CopyRakeVehicle(destination.vehicles[v], source.vehicles[v]);
    destination.vehicleCount = source.vehicleCount;
    destination.inUse = source.inUse;
    destination.throttle = source.throttle;
    destination.direction = source.direction;
    destination.hasLoco = source.hasLoco;
    destination.locoKind = source.locoKind;
    destination.locoSlot = source.locoSlot;
    destination.length = source.length;
    destination.drivingWheel = source.drivingWheel;
    destination.pushSpeed = source.pushSpeed;
    return destination;
}
