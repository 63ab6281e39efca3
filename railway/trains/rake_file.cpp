/** @file rake_file.cpp Writing and reading the rakes section of a layout file.
 *
 * The section names stock by id, through a table of the catalogue's ids at the time of
 * writing, so a file still loads after the catalogue gained, lost or reordered kinds.
 * Each rake is a fixed record written field by field; the kind pointers become id-table
 * indices, and whatever the program works out again (ends, loco, length, driving wheel)
 * is not trusted on reading. A section is read whole into a stage and checked (counts
 * against the bytes and the tables, flags, finite numbers, positions on the track)
 * before it replaces a single rake; only a stock id the catalogue lacks drops its rake.
 */
#include "railway/trains/rake_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "platform/system/plat_system.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/trains_hooks.h"

// Rake record offsets.
static constexpr uint32_t kOffVehicleCount = 23040, kOffInUse = 23044, kOffThrottle = 23048, kOffDirection = 23052;
static constexpr uint32_t kOffHasLoco = 23056, kOffLocoKind = 23060, kOffLocoSlot = 23064, kOffLength = 23068;
static constexpr uint32_t kOffDrivingWheel = 23072, kOffPushSpeed = 23076;
// Vehicle record offsets.
static constexpr uint32_t kOffStockIndex = 0, kOffReversed = 4, kOffPositions = 8, kOffAngles = 464, kOffEvents = 592;

static constexpr int kLogLevel = 3;
static constexpr float kLargestNumber = 1e6f;  ///< beyond any table; larger only overflows what is built from it
static constexpr float kDistanceSlack = 1e-3f; ///< rounding a move may leave past a route's end

/** Appends little-endian fields to a record. */
struct FieldWriter {
    uint8_t *bytes; ///< the record

    void Word(uint32_t at, uint32_t value) { MKPutU32(bytes, at, value); }
    void Float(uint32_t at, float value) { MKPutF32(bytes, at, value); }
    void Vector(uint32_t at, const Vector4 &v)
    {
        Float(at, v.x);
        Float(at + 4, v.y);
        Float(at + 8, v.z);
        Float(at + 12, v.w);
    }
    void Position(uint32_t at, const TrackPosition &p)
    {
        Word(at, p.piece);
        Word(at + 4, p.route);
        Float(at + 8, p.distance);
        Vector(at + 12, p.position);
        for (uint32_t k = 0; k < 3; k++)
            Vector(at + 28 + 16 * k, p.frame[k]);
    }
};

/** Reads little-endian fields of a record and notes any number that is not finite. */
struct FieldReader {
    const uint8_t *bytes; ///< the record
    uint32_t badNumber;   ///< 1 once a float was not finite, or absurdly large

    uint32_t Word(uint32_t at) const { return MKGetU32(bytes, at); }
    float Float(uint32_t at)
    {
        float value = MKGetF32(bytes, at);
        if (!(std::fabs(value) <= kLargestNumber))
            badNumber = 1;
        return value;
    }
    Vector4 Vector(uint32_t at)
    {
        float x = Float(at), y = Float(at + 4), z = Float(at + 8), w = Float(at + 12);
        return Vector4(x, y, z, w);
    }
    void Position(uint32_t at, TrackPosition &p)
    {
        p.piece = Word(at);
        p.route = Word(at + 4);
        p.distance = Float(at + 8);
        p.position = Vector(at + 12);
        for (uint32_t k = 0; k < 3; k++)
            p.frame[k] = Vector(at + 28 + 16 * k);
    }
};

/** @return the catalogue index of a kind, found by its id; -1 when the catalogue no longer has it. */
static int32_t CatalogueIndexOf(const StockKind *kind)
{
    if (kind == nullptr)
        return -1;
    for (uint32_t k = 0; k < gStockCatalogue.count; k++)
        if (std::strncmp(gStockCatalogue.kinds[k].id, kind->id, kStockIdSize) == 0)
            return static_cast<int32_t>(k);
    return -1;
}

/** Builds one rake's record: the vehicles in use, then zeros with stock index -1 in the slots after them. */
static void WriteRakeRecord(uint8_t *record, const Rake &rake)
{
    std::memset(record, 0, kRakeRecordSize);
    FieldWriter out = {record};
    for (uint32_t v = 0; v < kMaxRakeVehicles; v++) {
        uint32_t at = v * kVehicleRecordSize;
        if (v >= rake.vehicleCount) {
            out.Word(at + kOffStockIndex, static_cast<uint32_t>(-1));
            continue;
        }
        const RakeVehicle &vehicle = rake.vehicles[v];
        out.Word(at + kOffStockIndex, static_cast<uint32_t>(CatalogueIndexOf(vehicle.kind)));
        out.Word(at + kOffReversed, vehicle.reversed);
        for (uint32_t k = 0; k < kVehiclePositions; k++)
            out.Position(at + kOffPositions + k * kPositionRecordSize, vehicle.bogies[k]);
        for (uint32_t w = 0; w < kMaxKindWheels; w++) {
            out.Float(at + kOffAngles + 4 * w, vehicle.wheelAngles[w]);
            out.Word(at + kOffEvents + 4 * w, vehicle.wheelEvents[w]);
        }
    }
    out.Word(kOffVehicleCount, rake.vehicleCount);
    out.Word(kOffInUse, 1);
    out.Float(kOffThrottle, rake.throttle);
    out.Word(kOffDirection, rake.direction);
    out.Word(kOffHasLoco, rake.hasLoco);
    out.Word(kOffLocoKind, 0); // a pointer in memory: nothing a file can use
    out.Word(kOffLocoSlot, rake.locoSlot);
    out.Float(kOffLength, rake.length);
    out.Word(kOffDrivingWheel, rake.drivingWheel);
    out.Float(kOffPushSpeed, rake.pushSpeed);
}

uint32_t SaveRakes(LayoutSink &sink)
{
    uint8_t word[4];
    FieldWriter out = {word};
    out.Word(0, gStockCatalogue.count);
    if (!sink.Write(word, 4))
        return 0;
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        uint8_t id[kStockIdSize];
        std::memcpy(id, gStockCatalogue.kinds[k].id, kStockIdSize);
        if (!sink.Write(id, kStockIdSize))
            return 0;
    }
    // A rake whose stock the catalogue no longer lists (it was rebuilt meanwhile) could not be read back: leave it out.
    uint32_t writable[kMaxRakes], count = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        const Rake &rake = gRakes.rakes[r];
        if (!rake.inUse)
            continue;
        uint32_t known = 1;
        for (uint32_t v = 0; v < rake.vehicleCount && known; v++)
            known = CatalogueIndexOf(rake.vehicles[v].kind) >= 0;
        if (known)
            writable[count++] = r;
        else
            MKPrintf(kLogLevel, "Rake %u not saved: its stock is no longer in the catalogue\n", r + 1);
    }
    out.Word(0, count);
    if (!sink.Write(word, 4))
        return 0;
    auto record = std::make_unique<uint8_t[]>(kRakeRecordSize);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t r = writable[k];
        WriteRakeRecord(record.get(), gRakes.rakes[r]);
        if (!sink.Write(record.get(), kRakeRecordSize))
            return 0;
    }
    return 1;
}

/** @return 1 when a position lies on a route of the track; any position does when there is no track to check against.
 */
static uint32_t PositionOnTrack(const TrackPosition &p, const TrackPiece *pieces, uint32_t pieceCount)
{
    if (pieces == nullptr)
        return 1;
    if (p.piece >= pieceCount)
        return 0;
    const TrackPiece &piece = pieces[p.piece];
    if (p.route >= piece.routeCount || p.route >= kMaxPieceRoutes)
        return 0;
    float length = piece.routes[p.route].length;
    return p.distance >= 0.0f && p.distance <= length + kDistanceSlack;
}

/**
 * Reads and checks one rake record.
 * @return null when the record is good, else what is wrong with it
 */
static const char *ReadRakeRecord(const uint8_t *record, StagedRake &staged, uint32_t idCount, const TrackPiece *pieces,
                                  uint32_t pieceCount)
{
    FieldReader in = {record, 0};
    Rake &rake = staged.rake;
    std::memset(static_cast<void *>(&rake), 0, sizeof rake);
    rake.vehicleCount = in.Word(kOffVehicleCount);
    if (rake.vehicleCount < 1 || rake.vehicleCount > kMaxRakeVehicles)
        return "vehicle count outside 1 to 32";
    uint32_t flags[4] = {in.Word(kOffInUse), in.Word(kOffDirection), in.Word(kOffHasLoco), 0};
    rake.direction = flags[1];
    rake.hasLoco = flags[2];
    rake.throttle = in.Float(kOffThrottle);
    rake.locoSlot = in.Word(kOffLocoSlot);
    rake.length = in.Float(kOffLength);
    rake.drivingWheel = in.Word(kOffDrivingWheel);
    rake.pushSpeed = in.Float(kOffPushSpeed);
    for (uint32_t v = 0; v < kMaxRakeVehicles; v++)
        staged.stockIndex[v] = -1;
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        uint32_t at = v * kVehicleRecordSize;
        RakeVehicle &vehicle = rake.vehicles[v];
        int32_t index = static_cast<int32_t>(in.Word(at + kOffStockIndex));
        if (index < 0 || static_cast<uint32_t>(index) >= idCount)
            return "stock index outside the id table";
        staged.stockIndex[v] = index;
        vehicle.reversed = in.Word(at + kOffReversed);
        flags[3] |= vehicle.reversed;
        for (uint32_t k = 0; k < kVehiclePositions; k++) {
            in.Position(at + kOffPositions + k * kPositionRecordSize, vehicle.bogies[k]);
            if (!PositionOnTrack(vehicle.bogies[k], pieces, pieceCount))
                return "position off the track";
        }
        for (uint32_t w = 0; w < kMaxKindWheels; w++) {
            vehicle.wheelAngles[w] = in.Float(at + kOffAngles + 4 * w);
            vehicle.wheelEvents[w] = in.Word(at + kOffEvents + 4 * w);
            if (vehicle.wheelEvents[w] > 2)
                return "wheel event outside 0 to 2";
        }
    }
    for (uint32_t flag : flags)
        if (flag > 1)
            return "flag neither 0 nor 1";
    if (rake.locoSlot >= rake.vehicleCount)
        return "loco slot beyond the vehicles";
    if (in.badNumber)
        return "number not finite";
    if (!(rake.throttle >= 0.0f && rake.throttle <= kMaxThrottle))
        return "throttle outside 0 to 3";
    return nullptr;
}

/** Kinds whose catalogue code changed: layouts saved before the change name them by their old code. */
struct RenamedStock {
    const char *before, *now;
};
static const RenamedStock kRenamedStock[] = {
    {"Q1001", "Q1901"}, // the steam locomotive, once numbered like the straight track piece
};
static const uint32_t kRenamedStockCount = sizeof(kRenamedStock) / sizeof(kRenamedStock[0]);

/** Replaces an id of the file by its kind's current code where the code changed since the file was saved. */
static void RenewStockId(char (&id)[kStockIdSize])
{
    for (uint32_t k = 0; k < kRenamedStockCount; k++) {
        if (std::strncmp(id, kRenamedStock[k].before, kStockIdSize) != 0)
            continue;
        std::memset(id, 0, kStockIdSize);
        std::strncpy(id, kRenamedStock[k].now, kStockIdSize - 1);
        return;
    }
}

uint32_t ParseRakes(const uint8_t *data, size_t length, RakeStage &stage, size_t &outConsumed, const TrackPiece *pieces,
                    uint32_t pieceCount)
{
    stage.idCount = stage.rakeCount = 0;
    if (data == nullptr || length < 4) {
        MKPrintf(kLogLevel, "Rakes section refused: no stock-id count\n");
        return 0;
    }
    FieldReader header = {data, 0};
    uint32_t idCount = header.Word(0);
    if (idCount > (length - 4) / kStockIdSize || 4 + static_cast<size_t>(idCount) * kStockIdSize + 4 > length) {
        MKPrintf(kLogLevel, "Rakes section refused: %u stock ids do not fit %zu bytes\n", idCount, length);
        return 0;
    }
    size_t at = 4;
    auto ids = std::make_unique<char[][kStockIdSize]>(idCount > 0 ? idCount : 1);
    for (uint32_t k = 0; k < idCount; k++, at += kStockIdSize) {
        std::memcpy(ids[k], data + at, kStockIdSize);
        if (std::memchr(ids[k], 0, kStockIdSize) == nullptr) {
            MKPrintf(kLogLevel, "Rakes section refused: stock id %u is not terminated\n", k);
            return 0;
        }
        RenewStockId(ids[k]);
    }
    uint32_t rakeCount = FieldReader{data + at, 0}.Word(0);
    at += 4;
    if (rakeCount > kMaxRakes || length - at < static_cast<size_t>(rakeCount) * kRakeRecordSize) {
        MKPrintf(kLogLevel, "Rakes section refused: %u rakes (at most %u) in %zu bytes\n", rakeCount, kMaxRakes,
                 length - at);
        return 0;
    }
    auto rakes = std::make_unique<StagedRake[]>(rakeCount > 0 ? rakeCount : 1);
    for (uint32_t r = 0; r < rakeCount; r++, at += kRakeRecordSize) {
        const char *fault = ReadRakeRecord(data + at, rakes[r], idCount, pieces, pieceCount);
        if (fault != nullptr) {
            MKPrintf(kLogLevel, "Rakes section refused: rake %u: %s\n", r, fault);
            return 0;
        }
    }
    stage.idCount = idCount;
    stage.ids = std::move(ids);
    stage.rakeCount = rakeCount;
    stage.rakes = std::move(rakes);
    outConsumed = at;
    return 1;
}

uint32_t ParseRakes(const uint8_t *data, size_t length, RakeStage &stage, size_t &outConsumed)
{
    return ParseRakes(data, length, stage, outConsumed, gTrackLayout.pieces, gTrackLayout.pieceCount);
}

/** Tells the terminal and the log that a stock id of a file is not in the catalogue. */
static void ReportUnknownStock(const char *id)
{
    // The id as the file holds it, with no control characters for the terminal.
    const std::string shown = PlatShown(std::string(id, strnlen(id, kStockIdSize)));
    std::printf("Couldn't load train stock %s\n", shown.c_str());
    std::fflush(stdout);
    MKPrintf(kLogLevel, "Couldn't load train stock %s\n", shown.c_str());
}

/**
 * Reports every vehicle of a staged rake whose stock the catalogue lacks, each on its own line.
 * @return 1 when the catalogue holds the stock of every vehicle
 */
static uint32_t RakeStockKnown(const RakeStage &stage, const StagedRake &staged)
{
    uint32_t known = 1;
    for (uint32_t v = 0; v < staged.rake.vehicleCount; v++) {
        const char *id = stage.ids[staged.stockIndex[v]];
        uint32_t found = 0;
        for (uint32_t k = 0; k < gStockCatalogue.count && !found; k++)
            found = std::strncmp(gStockCatalogue.kinds[k].id, id, kStockIdSize) == 0;
        if (!found)
            ReportUnknownStock(id);
        known &= found;
    }
    return known;
}

/**
 * Puts one staged rake into a slot with copies of its kinds.
 * @return 1 when every kind was found
 */
static uint32_t CommitRake(const RakeStage &stage, const StagedRake &staged, uint32_t slot)
{
    Rake &rake = gRakes.rakes[slot];
    const Rake &source = staged.rake;
    if (!RakeStockKnown(stage, staged))
        return 0;
    for (uint32_t v = 0; v < source.vehicleCount; v++) {
        const char *id = stage.ids[staged.stockIndex[v]];
        const StockKind *kind = StockKindById(id);
        StockKind *copy = kind != nullptr ? NewStockKindCopy(*kind) : nullptr;
        if (copy == nullptr) {
            ReportUnknownStock(id);
            rake.vehicleCount = v;
            return 0;
        }
        CopyRakeVehicle(rake.vehicles[v], source.vehicles[v]);
        rake.vehicles[v].kind = copy;
    }
    rake.vehicleCount = source.vehicleCount;
    rake.inUse = 1;
    rake.throttle = source.throttle;
    rake.direction = source.direction;
    rake.pushSpeed = source.pushSpeed;
    FindRakeLoco(rake);
    ComputeRakeLength(rake);
    UpdateRakeEnds(slot);
    // A loaded rake sounds like a placed one.
    GetTrainsHooks().startRakeSounds(slot);
    if (rake.hasLoco) {
        gRakes.controllerOpen[slot] = 1;
        GetTrainsHooks().controllerRefresh(slot);
    }
    return 1;
}

void CommitRakes(const RakeStage &stage)
{
    ClearAllRakes();
    for (uint32_t r = 0; r < stage.rakeCount && r < kMaxRakes; r++)
        if (!CommitRake(stage, stage.rakes[r], r))
            RemoveRake(r);
    gRakes.building = -1;
    for (uint32_t r = 0; r < kMaxRakes && gRakes.building < 0; r++)
        if (!gRakes.rakes[r].inUse)
            gRakes.building = static_cast<int32_t>(r);
    GetTrainsHooks().refillBuilder();
    for (uint32_t r = 0; r < kMaxRakes; r++)
        GetTrainsHooks().forgetSteamSound(r);
    MarkAllRakeOccupancy();
}

uint32_t ControllerStateMask()
{
    uint32_t mask = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        mask |= gRakes.controllerOpen[r] ? 1u << r : 0u;
    return mask;
}

void ControllerStateApply(uint32_t mask)
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        gRakes.controllerOpen[r] = (mask >> r) & 1u;
}
