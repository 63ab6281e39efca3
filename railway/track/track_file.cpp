/** @file track_file.cpp Writing and reading the track section of a layout file.
 *
 * Each piece is one 1228-byte little-endian record written and read field by field at
 * its offset. What the layout re-derives (connections, joined and owner words, the
 * routes' piece indices, the curve's derived data) is written for the file's sake but
 * not trusted on reading; the model handle is worked out from the type, since handles
 * are numbers of one run. A section is read whole into fresh records and checked
 * before any of it replaces the layout, so a bad file leaves the layout untouched.
 *
 * Whatever loads must also save into a file that loads: the numbers a flexible piece's
 * curve works out again when the layout is joined (lengths, handles) can grow far beyond
 * the control points they come from, so the reader works them out on a copy and checks
 * the record they would be saved in as it checks the record it read.
 */
#include "railway/track/track_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_maths.h"
#include "railway/track/track_undo.h"

// Record offsets.
static constexpr uint32_t kOffPosition = 0, kOffForward = 16, kOffSide = 32, kOffUp = 48;
static constexpr uint32_t kOffType = 64, kOffModel = 68, kOffCatalogue = 72, kOffConnections = 76;
static constexpr uint32_t kOffRoutes = 108, kRouteBytes = 52, kOffRouteCount = 316, kOffPointsState = 320;
static constexpr uint32_t kOffEnds = 324, kEndBytes = 72, kOffEndCount = 612, kOffFlexible = 616, kOffBridge = 620;
static constexpr uint32_t kOffControlPoints = 624, kOffTangents = 688, kOffOffsets = 752, kOffTurns = 816;
static constexpr uint32_t kOffHandles = 896, kOffTangentControls = 992, kTangentControlBytes = 30;
static constexpr uint32_t kOffAttached = 1088, kOffAttachIndex = 1092, kOffOwner = 1096, kOffLengthAgain = 1100;
static constexpr uint32_t kOffCumulative = 1104, kOffLengthControls = 1120, kOffBox = 1144;
static constexpr uint32_t kOffSelectedPoint = 1208, kOffModified = 1212;
static constexpr uint32_t kOffGradient = 1216, kOffIncline = 1220, kOffOccupancy = 1224;

static constexpr float kFarFromOrigin = 600.0f;
/**
 * Steeper than any piece a builder lays: the ramps climb at 0.0623, and a short straight
 * aimed across a gap can only tilt as far as the joining tolerance lets two ends face.
 */
static constexpr float kSteepestIncline = 0.25f;
static constexpr int kLogLevel = 3;
/** Far beyond any table; larger numbers only overflow the geometry built from them. */
static constexpr float kLargestNumber = 1e6f;

uint32_t LayoutBufferSink::Write(const uint8_t *data, size_t size)
{
    bytes.insert(bytes.end(), data, data + size);
    return 1;
}

/** Writes little-endian fields into one record. */
struct RecordWriter {
    uint8_t *record; ///< the record's bytes

    void U32(uint32_t offset, uint32_t v) { MKPutU32(record, offset, v); }
    void I32(uint32_t offset, int32_t v) { U32(offset, static_cast<uint32_t>(v)); }
    void F32(uint32_t offset, float f) { MKPutF32(record, offset, f); }
    void Vec(uint32_t offset, const Vector4 &v)
    {
        F32(offset, v.x);
        F32(offset + 4, v.y);
        F32(offset + 8, v.z);
        F32(offset + 12, v.w);
    }
};

static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

/** Reads little-endian fields of one record, noting the first float that is not finite or absurdly large. */
struct RecordReader {
    const uint8_t *record;          ///< the record's bytes
    uint32_t badOffset = kNoOffset; ///< offset of the first such float, kNoOffset while there is none
    float badValue = 0.0f;          ///< its value

    uint32_t U32(uint32_t offset) const { return MKGetU32(record, offset); }
    int32_t I32(uint32_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(uint32_t offset)
    {
        float f = MKGetF32(record, offset);
        if (!(std::fabs(f) <= kLargestNumber) && badOffset == kNoOffset) {
            badOffset = offset;
            badValue = f;
        }
        return f;
    }
    Vector4 Vec(uint32_t offset)
    {
        float x = F32(offset), y = F32(offset + 4), z = F32(offset + 8), w = F32(offset + 12);
        return Vector4(x, y, z, w);
    }
};

/** Writes a box around the curve's control points and handles in the picking-tree node format. */
static void WriteCurveBox(RecordWriter &out, const FlexCurve &curve)
{
    Vector4 least = curve.controlPoints[0], greatest = curve.controlPoints[0];
    auto grow = [&](const Vector4 &p) {
        least = TrackLeast(least, p);
        greatest = TrackGreatest(greatest, p);
    };
    for (uint32_t i = 1; i < kFlexControlPoints; i++)
        grow(curve.controlPoints[i]);
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        grow(curve.positionHandles[j].first);
        grow(curve.positionHandles[j].second);
    }
    Vector4 half = greatest.Subtract(least).Scale(0.5f), centre = least.Add(greatest).Scale(0.5f);
    const float words[13] = {centre.x, centre.y, centre.z, half.x, 0, 0, 0, half.y, 0, 0, 0, half.z, 0};
    for (uint32_t k = 0; k < 12; k++)
        out.F32(kOffBox + 4 * k, words[k]);
    out.U32(kOffBox + 48, 0);
    out.U32(kOffBox + 52, 0);
    out.F32(kOffBox + 56, half.Length());
}

/** Writes the curve's stored fields. */
static void WriteCurve(RecordWriter &out, const FlexCurve &curve)
{
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        out.Vec(kOffControlPoints + 16 * i, curve.controlPoints[i]);
        out.Vec(kOffTangents + 16 * i, curve.tangents[i]);
        out.Vec(kOffOffsets + 16 * i, curve.offsets[i]);
        out.Vec(kOffTurns + 16 * i, curve.turns[i]);
        out.F32(kOffCumulative + 4 * i, curve.cumulativeLengths[i]);
    }
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        out.Vec(kOffHandles + 32 * j, curve.positionHandles[j].first);
        out.Vec(kOffHandles + 32 * j + 16, curve.positionHandles[j].second);
        out.F32(kOffLengthControls + 8 * j, curve.lengthControls[j].a);
        out.F32(kOffLengthControls + 8 * j + 4, curve.lengthControls[j].b);
    }
    // Only the first 30 bytes of the tangent controls are kept: the first control and 14 bytes of the second.
    uint8_t controls[32];
    RecordWriter scratch = {controls};
    scratch.Vec(0, curve.tangentControls[0].first);
    scratch.Vec(16, curve.tangentControls[0].second);
    std::memcpy(out.record + kOffTangentControls, controls, kTangentControlBytes);
    out.U32(kOffAttached, curve.attached);
    out.U32(kOffAttachIndex, curve.attachIndex);
    out.U32(kOffOwner, curve.ownerIndex);
    out.F32(kOffLengthAgain, curve.cumulativeLengths[3]);
    WriteCurveBox(out, curve);
    out.I32(kOffSelectedPoint, curve.selectedPoint);
    out.U32(kOffModified, curve.modified);
}

/** Builds one piece's record. */
static void WriteRecord(uint8_t *record, const TrackPiece &piece)
{
    std::memset(record, 0, kTrackRecordSize);
    RecordWriter out = {record};
    out.Vec(kOffPosition, piece.position);
    out.Vec(kOffForward, piece.forward);
    out.Vec(kOffSide, piece.side);
    out.Vec(kOffUp, piece.up);
    out.U32(kOffType, piece.type);
    out.U32(kOffModel, piece.model);
    out.U32(kOffCatalogue, piece.catalogueNumber);
    for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
        out.I32(kOffConnections + 8 * e, piece.connections[e].piece);
        out.I32(kOffConnections + 8 * e + 4, piece.connections[e].end);
        const OpenEnd &end = piece.ends[e];
        uint32_t at = kOffEnds + kEndBytes * e;
        out.Vec(at, end.position);
        out.Vec(at + 16, end.forward);
        out.Vec(at + 32, end.side);
        out.Vec(at + 48, end.up);
        out.U32(at + 64, end.joined);
        out.U32(at + 68, end.owner);
    }
    for (uint32_t r = 0; r < kMaxPieceRoutes; r++) {
        const TrackRoute &route = piece.routes[r];
        uint32_t at = kOffRoutes + kRouteBytes * r;
        out.F32(at, route.length);
        out.U32(at + 4, route.piece);
        out.U32(at + 8, route.fromEnd);
        out.U32(at + 12, route.toEnd);
        out.U32(at + 16, route.kind);
        out.U32(at + 20, route.segmentCount);
        out.U32(at + 24, route.directionFlag);
        for (uint32_t s = 0; s < kMaxRouteSegments; s++) {
            out.F32(at + 28 + 12 * s, route.segments[s].radius);
            out.F32(at + 32 + 12 * s, route.segments[s].length);
            out.F32(at + 36 + 12 * s, route.segments[s].angle);
        }
    }
    out.U32(kOffRouteCount, piece.routeCount);
    out.U32(kOffPointsState, piece.pointsState);
    out.U32(kOffEndCount, piece.endCount);
    out.U32(kOffFlexible, piece.flexible);
    out.U32(kOffBridge, piece.bridge);
    WriteCurve(out, piece.curve);
    out.I32(kOffGradient, piece.gradient);
    out.F32(kOffIncline, piece.inclineValue);
    out.U32(kOffOccupancy, piece.occupancyMask);
}

/** Writes the section; without the running state, the points' settings and the occupancy are written as 0. */
static bool WriteSection(LayoutSink &sink, bool runningState)
{
    uint8_t header[kTrackSectionHeader];
    RecordWriter out = {header};
    out.U32(0, gTrackLayout.pieceCount);
    if (!sink.Write(header, sizeof header))
        return false;
    uint8_t record[kTrackRecordSize];
    RecordWriter fields = {record};
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        WriteRecord(record, gTrackLayout.pieces[i]);
        if (!runningState) {
            fields.U32(kOffPointsState, 0);
            fields.U32(kOffOccupancy, 0);
        }
        if (!sink.Write(record, sizeof record))
            return false;
    }
    return true;
}

uint32_t SaveTrackPieces(LayoutSink &sink)
{
    return WriteSection(sink, true) ? 1 : 0;
}

bool SaveTrackEdits(LayoutSink &sink)
{
    return WriteSection(sink, false);
}

/** Reads the curve's stored fields; the derived ones are rebuilt once the layout is joined. */
static void ReadCurve(RecordReader &in, FlexCurve &curve)
{
    curve.buildStamp = 0; // never built: the next join builds it from what was read
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        curve.controlPoints[i] = in.Vec(kOffControlPoints + 16 * i);
        curve.tangents[i] = in.Vec(kOffTangents + 16 * i);
        curve.offsets[i] = in.Vec(kOffOffsets + 16 * i);
        curve.turns[i] = in.Vec(kOffTurns + 16 * i);
        curve.cumulativeLengths[i] = in.F32(kOffCumulative + 4 * i);
    }
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        curve.positionHandles[j].first = in.Vec(kOffHandles + 32 * j);
        curve.positionHandles[j].second = in.Vec(kOffHandles + 32 * j + 16);
        curve.lengthControls[j].a = in.F32(kOffLengthControls + 8 * j);
        curve.lengthControls[j].b = in.F32(kOffLengthControls + 8 * j + 4);
    }
    curve.tangentControls[0].first = in.Vec(kOffTangentControls);
    Vector4 &second = curve.tangentControls[0].second;
    second.x = in.F32(kOffTangentControls + 16);
    second.y = in.F32(kOffTangentControls + 20);
    second.z = in.F32(kOffTangentControls + 24); // the two bytes of w that follow are half a float: ignored
    curve.attached = in.U32(kOffAttached);
    curve.attachIndex = in.U32(kOffAttachIndex);
    curve.ownerIndex = in.U32(kOffOwner);
    curve.selectedPoint = in.I32(kOffSelectedPoint);
    curve.modified = in.U32(kOffModified);
}

/** What is wrong with a record: a text, and for a number out of range its offset and value. */
struct RecordFault {
    const char *what = nullptr;  ///< null while the record is good
    uint32_t offset = kNoOffset; ///< the number's offset in the record, kNoOffset for other faults
    float value = 0.0f;          ///< the number
};

/** @return a fault of the text given. */
static RecordFault Fault(const char *what)
{
    RecordFault fault;
    fault.what = what;
    return fault;
}

/**
 * Reads and checks one record into a fresh piece.
 * @return a fault whose text is null when the record is good
 */
static RecordFault ReadRecord(const uint8_t *record, TrackPiece &piece)
{
    RecordReader in = {record};
    piece.position = in.Vec(kOffPosition);
    piece.forward = in.Vec(kOffForward);
    piece.side = in.Vec(kOffSide);
    piece.up = in.Vec(kOffUp);
    piece.type = in.U32(kOffType);
    piece.catalogueNumber = in.U32(kOffCatalogue);
    piece.routeCount = in.U32(kOffRouteCount);
    piece.pointsState = in.U32(kOffPointsState);
    piece.endCount = in.U32(kOffEndCount);
    piece.flexible = in.U32(kOffFlexible);
    piece.bridge = in.U32(kOffBridge);
    if (piece.type >= kTrackTypeCount)
        return Fault("unknown piece type");
    if (piece.endCount > kMaxPieceEnds || piece.routeCount > kMaxPieceRoutes)
        return Fault("end or route count out of range");
    if (piece.flexible > 1 || piece.bridge > 1)
        return Fault("bad flexible or bridge flag");
    if (piece.flexible && piece.type != TRACK_FLEXIBLE)
        return Fault("flexible flag on a sectional piece");
    // Route 0 is walked for boxes, piers and point tests, so every piece that is kept needs two ends and routes.
    bool built = GetTrackCatalogueEntry(piece.type)->builder != TRACK_BUILD_NONE;
    if (built && (piece.endCount < 2 || piece.routeCount < 2))
        return Fault("too few ends or routes");
    piece.model = TrackTypeModel(piece.type);
    for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
        piece.connections[e] = {in.I32(kOffConnections + 8 * e), in.I32(kOffConnections + 8 * e + 4)};
        OpenEnd &end = piece.ends[e];
        uint32_t at = kOffEnds + kEndBytes * e;
        end.position = in.Vec(at);
        end.forward = in.Vec(at + 16);
        end.side = in.Vec(at + 32);
        end.up = in.Vec(at + 48);
        end.joined = in.U32(at + 64);
        end.owner = in.U32(at + 68);
    }
    for (uint32_t r = 0; r < kMaxPieceRoutes; r++) {
        TrackRoute &route = piece.routes[r];
        uint32_t at = kOffRoutes + kRouteBytes * r;
        route.length = in.F32(at);
        route.piece = in.U32(at + 4);
        route.fromEnd = in.U32(at + 8);
        route.toEnd = in.U32(at + 12);
        route.kind = in.U32(at + 16);
        route.segmentCount = in.U32(at + 20);
        route.directionFlag = in.U32(at + 24);
        for (uint32_t s = 0; s < kMaxRouteSegments; s++)
            route.segments[s] = {in.F32(at + 28 + 12 * s), in.F32(at + 32 + 12 * s), in.F32(at + 36 + 12 * s)};
        if (route.kind > ROUTE_FLEX_BACKWARD || route.segmentCount > kMaxRouteSegments)
            return Fault("bad route kind");
        if (route.kind != ROUTE_SEGMENTS && !piece.flexible)
            return Fault("curve route on a sectional piece");
        if (r >= piece.routeCount)
            continue;
        if (route.fromEnd >= piece.endCount || route.toEnd >= piece.endCount)
            return Fault("route end index out of range");
        if (piece.flexible && route.kind == ROUTE_SEGMENTS)
            return Fault("segment route on flexible track");
    }
    ReadCurve(in, piece.curve);
    piece.gradient = in.I32(kOffGradient);
    piece.inclineValue = in.F32(kOffIncline);
    piece.occupancyMask = in.U32(kOffOccupancy);
    if (in.badOffset != kNoOffset) {
        RecordFault fault = Fault(std::isfinite(in.badValue) ? "number too large" : "number not finite");
        fault.offset = in.badOffset;
        fault.value = in.badValue;
        return fault;
    }
    if (piece.gradient < -1 || piece.gradient > 1)
        return Fault("bad gradient");
    if (!(std::fabs(piece.inclineValue) <= kSteepestIncline))
        return Fault("incline too steep");
    if (piece.curve.selectedPoint < -1 || piece.curve.selectedPoint > 3)
        return Fault("bad selected control point");
    return RecordFault{};
}

/** @return 1 when a loaded piece is kept: it has a model or is flexible, and lies on the table. */
static uint32_t KeepLoadedPiece(const TrackPiece &piece)
{
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(piece.type);
    if (!piece.flexible && (entry == nullptr || entry->modelSource == TRACK_MODEL_NONE))
        return 0;
    return std::fabs(piece.position.x) <= kFarFromOrigin && std::fabs(piece.position.y) <= kFarFromOrigin;
}

/**
 * Works out a flexible piece's curve as joining the layout will, on a copy that owns no
 * picking tree (the curves of the current layout keep theirs), and checks the record it
 * would then be saved in.
 * @return a fault whose text is null when that record is good
 */
static RecordFault CheckRebuiltCurve(const TrackPiece &piece)
{
    auto rebuilt = std::make_unique<TrackPiece>(), again = std::make_unique<TrackPiece>();
    rebuilt->Assign(piece);
    rebuilt->curve.ownerIndex = kTrackPieceRecords;
    rebuilt->curve.Rebuild();
    rebuilt->curve.ownerIndex = piece.curve.ownerIndex;
    uint8_t record[kTrackRecordSize];
    WriteRecord(record, *rebuilt);
    return ReadRecord(record, *again);
}

/** Logs why a section was refused at one of its pieces. */
static void LogRefusedPiece(uint32_t index, const char *context, const RecordFault &fault)
{
    if (fault.offset == kNoOffset) {
        MKPrintf(kLogLevel, "Track section refused: piece %u: %s%s\n", index, context, fault.what);
        return;
    }
    char limit[32] = "";
    if (std::isfinite(fault.value))
        std::snprintf(limit, sizeof limit, "; at most %g", static_cast<double>(kLargestNumber));
    MKPrintf(kLogLevel, "Track section refused: piece %u: %s%s at record offset %u (%g%s)\n", index, context,
             fault.what, fault.offset, static_cast<double>(fault.value), limit);
}

uint32_t ParseTrackPieces(const uint8_t *data, size_t length, TrackStage &stage, size_t &outConsumed)
{
    stage.count = stage.kept = 0;
    if (data == nullptr || length < kTrackSectionHeader) {
        MKPrintf(kLogLevel, "Track section refused: no piece count\n");
        return 0;
    }
    uint32_t count = RecordReader{data}.U32(0);
    if (count > kMaxLaidPieces) {
        MKPrintf(kLogLevel, "Track section refused: %u pieces, at most %u fit\n", count, kMaxLaidPieces);
        return 0;
    }
    size_t needed = kTrackSectionHeader + static_cast<size_t>(count) * kTrackRecordSize;
    if (length < needed) {
        MKPrintf(kLogLevel, "Track section refused: %zu bytes for %u pieces, %zu needed\n", length, count, needed);
        return 0;
    }
    auto staged = std::make_unique<TrackPiece[]>(count > 0 ? count : 1);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *record = data + kTrackSectionHeader + static_cast<size_t>(i) * kTrackRecordSize;
        RecordFault fault = ReadRecord(record, staged[kept]);
        if (fault.what != nullptr) {
            LogRefusedPiece(i, "", fault);
            return 0;
        }
        if (!KeepLoadedPiece(staged[kept]))
            continue;
        if (staged[kept].flexible)
            fault = CheckRebuiltCurve(staged[kept]);
        if (fault.what != nullptr) {
            LogRefusedPiece(i, "its curve, worked out again, holds a ", fault);
            return 0;
        }
        kept++;
    }
    stage.pieces = std::move(staged);
    stage.count = count;
    stage.kept = kept;
    outConsumed = needed;
    return 1;
}

void CommitTrackPieces(const TrackStage &stage)
{
    for (uint32_t i = 0; i < stage.kept; i++) {
        gTrackLayout.pieces[i].Assign(stage.pieces[i]);
        // Which rakes stand on a piece is marked again by the rakes that are loaded, if any.
        gTrackLayout.pieces[i].occupancyMask = 0;
        gTrackPieceIds[i] = NewTrackPieceId();
    }
    gTrackLayout.pieceCount = stage.kept;
    gTrackLayout.allPiecesKept = stage.kept == stage.count;
    gTrackEdit.gradientSelection = 0;
    ClearSelectionFlags();
    CreatePreviewPiece(gTrackEdit.currentType);
    RebuildConnections();
    ClearUndo();
}

uint32_t LoadTrackPieces(const uint8_t *data, size_t length, size_t &outConsumed)
{
    TrackStage stage;
    size_t consumed = 0;
    if (!ParseTrackPieces(data, length, stage, consumed))
        return 0;
    CommitTrackPieces(stage);
    outConsumed = consumed;
    return 1;
}
