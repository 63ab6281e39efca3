/** @file test_trackfile.cpp The track section of the layout file: record bytes, round trips, refusals. */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "railway/track/track_file.h"
#include "tests/railway/track/section_bytes_fixture.h"
#include "tests/railway/track/test_edit_fixture.h"

namespace {

// Saves the track layout into bytes, checks and alters those bytes, and loads them again. A
// section is a four-byte piece count followed by records of 1228 bytes, and the tests reach single
// fields by their offset in a record. The tests share one global layout: they save it, usually
// clear or change it, then load and compare, often by saving once more. Loading replaces the
// layout only when the whole section is accepted. The fixture installs model hooks, because pieces
// without a model are dropped on load.
class TrackFile : public TrackEditTest {
protected:
    void SetUp() override
    {
        TrackEditTest::SetUp();
        // The added 1 keeps slot 0 apart from model 0, which means no model.
        GetTrackServices().pieceModel = [](uint32_t slot) { return slot + 1; };
        GetTrackServices().bridgeModel = [](uint32_t index) { return 100 + index; };
        // Comes after the hooks, so the first piece being laid is built with them in place.
        CreatePreviewPiece(TRACK_STRAIGHT);
    }
};

std::vector<uint8_t> Save()
{
    return SavedSection(SaveTrackPieces);
}

uint32_t Load(const std::vector<uint8_t> &bytes)
{
    size_t consumed = 0;
    uint32_t ok = LoadTrackPieces(bytes.data(), bytes.size(), consumed);
    // The consumed size is checked only after success, because a refused load does not set it.
    if (ok) {
        EXPECT_EQ(consumed, bytes.size());
    }
    return ok;
}

size_t Record(uint32_t i)
{
    // Record 0 starts at byte 4 and record 1 at byte 1232.
    return 4 + size_t(i) * 1228;
}

TEST_F(TrackFile, RecordFieldsAtTheirOffsets)
{
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_LEFT_STANDARD_POINT);
    AddTrack(TRACK_LEFT_STANDARD_POINT);
    CreatePreviewPiece(TRACK_FLEXIBLE);
    PieceBeingLaid().curve.MoveControlPoint(3, Vector4(-80, 10, 0));
    // Moving a control point changes only the curve, so the piece's ends have to be brought into
    // line before it is laid.
    UpdateFlexPieceEnds(PieceBeingLaid());
    PieceBeingLaid().curve.SetSelectedPoint(3);
    uint32_t flex = AddTrack(TRACK_FLEXIBLE);
    std::vector<uint8_t> b = Save();
    ASSERT_EQ(b.size(), 4u + 3 * 1228);
    EXPECT_EQ(WordAt(b, 0), 3u);

    size_t s = Record(0); // the straight
    EXPECT_EQ(WordAt(b, s + 64), uint32_t(TRACK_STRAIGHT));
    EXPECT_EQ(WordAt(b, s + 68), 1u); // model slot 0
    EXPECT_EQ(WordAt(b, s + 72), uint32_t(CATNO_STRAIGHT));
    // Connections are pairs of eight bytes from offset 76, so end 1 is at 84. An open end holds
    // -1, which reads back as all ones.
    EXPECT_EQ(WordAt(b, s + 76), 0xFFFFFFFFu);   // end 0 open...
    EXPECT_EQ(WordAt(b, s + 84), 1u);            // ...end 1 joined to piece 1
    EXPECT_EQ(FloatAt(b, s + 108), 16.75f);      // route 0 length
    EXPECT_EQ(WordAt(b, s + 108 + 12), 1u);      // route 0 to end 1
    EXPECT_EQ(FloatAt(b, s + 108 + 32), 16.75f); // its one segment's length
    EXPECT_EQ(WordAt(b, s + 316), 2u);
    // Ends take 72 bytes each from offset 324: four vectors of 16 bytes, then the joined flag at
    // 64 and the owner at 68. End 1 therefore starts at 396.
    EXPECT_NEAR(FloatAt(b, s + 324 + 72), -16.75f, 1e-4f); // end 1 position x
    EXPECT_EQ(WordAt(b, s + 324 + 72 + 64), 1u);           // end 1 joined
    EXPECT_EQ(WordAt(b, s + 324 + 72 + 68), 0u);           // end 1 owner
    EXPECT_EQ(WordAt(b, s + 612), 2u);
    EXPECT_EQ(WordAt(b, s + 616), 0u);
    for (size_t k = 1022; k < 1088; k++)
        EXPECT_EQ(b[s + k], 0) << "reserved byte " << k;

    size_t p = Record(1); // the points
    EXPECT_EQ(WordAt(b, p + 64), uint32_t(TRACK_LEFT_STANDARD_POINT));
    // Model 13 is slot 12 plus the hook's 1.
    EXPECT_EQ(WordAt(b, p + 68), 13u);
    EXPECT_EQ(WordAt(b, p + 316), 4u);
    EXPECT_EQ(WordAt(b, p + 612), 3u);
    // Routes take 52 bytes each from offset 108, so route 2 starts at 212 and its two end numbers
    // are at 220 and 224.
    EXPECT_EQ(WordAt(b, p + 108 + 2 * 52 + 8), 0u);  // route 2 from end 0...
    EXPECT_EQ(WordAt(b, p + 108 + 2 * 52 + 12), 2u); // ...to end 2
    EXPECT_EQ(WordAt(b, p + 324 + 2 * 72 + 68), 1u); // end 2's owner

    size_t f = Record(flex);
    const FlexCurve &curve = gTrackLayout.pieces[flex].curve;
    EXPECT_EQ(WordAt(b, f + 64), uint32_t(TRACK_FLEXIBLE));
    EXPECT_EQ(WordAt(b, f + 68), 0u);
    EXPECT_EQ(WordAt(b, f + 616), 1u);
    EXPECT_EQ(WordAt(b, f + 108 + 16), uint32_t(ROUTE_FLEX_FORWARD));
    EXPECT_EQ(FloatAt(b, f + 624 + 48), -80.0f); // P3.x
    EXPECT_EQ(FloatAt(b, f + 624 + 52), 10.0f);  // P3.y
    EXPECT_EQ(FloatAt(b, f + 688), curve.tangents[0].x);
    // The curve's length is stored twice, here and as the last of the four cumulative lengths at
    // 1116.
    EXPECT_EQ(FloatAt(b, f + 1100), curve.Length());
    EXPECT_EQ(FloatAt(b, f + 1104 + 12), curve.Length());
    EXPECT_EQ(WordAt(b, f + 1096), flex);
    EXPECT_EQ(WordAt(b, f + 1208), 3u);
    EXPECT_EQ(WordAt(b, f + 1212), 1u);
    EXPECT_EQ(FloatAt(b, f + 992), curve.tangentControls[0].first.x);
    float boxCentreX = FloatAt(b, f + 1144), boxHalfX = FloatAt(b, f + 1144 + 12);
    // The box is stored as a centre and half sizes, so it is tested by its two faces: together
    // they must reach from the first control point to the last at x -80.
    EXPECT_LE(boxCentreX - boxHalfX, -80.0f);
    EXPECT_GE(boxCentreX + boxHalfX, curve.controlPoints[0].x);
}

/** @return a vector whose four floats are the record offsets they are written at. */
Vector4 AtOffset(uint32_t o)
{
    return Vector4(float(o), float(o + 4), float(o + 8), float(o + 12));
}

/** Gives every stored field of a piece the number of its own record offset. */
void FillWithOffsets(TrackPiece &p)
{
    // Every field gets a number that names its place, so a field written elsewhere, or in the
    // wrong encoding, shows up at once. AtOffset(16), for example, gives 16, 20, 24 and 28.
    p.position = AtOffset(0);
    p.forward = AtOffset(16);
    p.side = AtOffset(32);
    p.up = AtOffset(48);
    p.type = 64;
    p.model = 68;
    p.catalogueNumber = 72;
    for (uint32_t e = 0; e < 4; e++) {
        p.connections[e] = {int32_t(76 + 8 * e), int32_t(80 + 8 * e)};
        uint32_t at = 324 + 72 * e;
        OpenEnd &end = p.ends[e];
        end.position = AtOffset(at);
        end.forward = AtOffset(at + 16);
        end.side = AtOffset(at + 32);
        end.up = AtOffset(at + 48);
        end.joined = at + 64;
        end.owner = at + 68;
    }
    for (uint32_t r = 0; r < 4; r++) {
        uint32_t at = 108 + 52 * r;
        TrackRoute &route = p.routes[r];
        // The order follows the route's members: length, four words up to the kind at 16, the
        // segment count at 20 and one more word at 24. The segments start at 28.
        route = {float(at), at + 4, at + 8, at + 12, at + 16, at + 20, at + 24, {}};
        for (uint32_t s = 0; s < 2; s++)
            route.segments[s] = {float(at + 28 + 12 * s), float(at + 32 + 12 * s), float(at + 36 + 12 * s)};
    }
    p.routeCount = 316;
    p.pointsState = 320;
    p.endCount = 612;
    p.flexible = 616;
    p.bridge = 620;
    FlexCurve &c = p.curve;
    for (uint32_t i = 0; i < 4; i++) {
        c.controlPoints[i] = AtOffset(624 + 16 * i);
        c.tangents[i] = AtOffset(688 + 16 * i);
        c.offsets[i] = AtOffset(752 + 16 * i);
        c.turns[i] = AtOffset(816 + 16 * i);
        // The last of these gets 1116, the number the save must also put at offset 1100.
        c.cumulativeLengths[i] = float(1104 + 4 * i);
    }
    for (uint32_t j = 0; j < 3; j++) {
        c.positionHandles[j] = {AtOffset(896 + 32 * j), AtOffset(912 + 32 * j)};
        c.lengthControls[j] = {float(1120 + 8 * j), float(1124 + 8 * j)};
    }
    c.tangentControls[0] = {AtOffset(992), AtOffset(1008)};
    c.attached = 1088;
    c.attachIndex = 1092;
    c.ownerIndex = 1096;
    c.selectedPoint = 1208;
    c.modified = 1212;
    p.gradient = 1216;
    p.inclineValue = 1220.0f;
    p.occupancyMask = 1224;
}

TEST_F(TrackFile, EveryFieldOfARecordAtItsOffsetAndEncoding)
{
    // The record is written straight into the table and only saved. Numbers such as 64 for the
    // type or 612 for the end count would not pass a load.
    FillWithOffsets(gTrackLayout.pieces[0]);
    gTrackLayout.pieceCount = 1;
    std::vector<uint8_t> b = Save();
    ASSERT_EQ(b.size(), 4u + 1228);
    EXPECT_EQ(WordAt(b, 0), 1u);
    enum Kind { FLOAT, WORD, ZERO, SKIP };
    struct Range {
        uint32_t from, to;
        Kind kind;
    };
    // Each range says how its bytes are to be read: as floats or words that equal their own
    // offset, as zero bytes, or as bytes left to the separate checks after the loop.
    std::vector<Range> ranges = {{0, 64, FLOAT}, {64, 108, WORD}};
    for (uint32_t r = 0; r < 4; r++) {
        uint32_t at = 108 + 52 * r;
        ranges.insert(ranges.end(), {{at, at + 4, FLOAT}, {at + 4, at + 28, WORD}, {at + 28, at + 52, FLOAT}});
    }
    ranges.push_back({316, 324, WORD});
    for (uint32_t e = 0; e < 4; e++) {
        uint32_t at = 324 + 72 * e;
        ranges.insert(ranges.end(), {{at, at + 64, FLOAT}, {at + 64, at + 72, WORD}});
    }
    ranges.insert(ranges.end(), {{612, 624, WORD},
                                 {624, 880, FLOAT},
                                 {880, 896, ZERO},
                                 {896, 1020, FLOAT}, // handles, then 28 of the 30 tangent-control bytes
                                 {1020, 1022, SKIP},
                                 {1022, 1088, ZERO},
                                 {1088, 1100, WORD},
                                 {1100, 1104, SKIP}, // the length once more, below
                                 {1104, 1144, FLOAT},
                                 {1144, 1192, SKIP}, // the box's centre and axes, below
                                 {1192, 1200, ZERO},
                                 {1200, 1204, SKIP},
                                 {1204, 1208, ZERO},
                                 {1208, 1220, WORD},
                                 {1220, 1224, FLOAT},
                                 {1224, 1228, WORD}});
    uint32_t next = 0;
    for (const Range &range : ranges) {
        // Each range must start where the one before it ended, so a gap or an overlap in the table
        // fails here and no byte is left out unnoticed.
        ASSERT_EQ(range.from, next) << "the table covers the record";
        next = range.to;
        // Zero ranges go byte by byte, the others in steps of four.
        for (uint32_t o = range.from; o < range.to; o += range.kind == ZERO ? 1 : 4) {
            size_t at = Record(0) + o;
            switch (range.kind) {
                case FLOAT:
                    EXPECT_EQ(FloatAt(b, at), float(o)) << "offset " << o;
                    break;
                case WORD:
                    EXPECT_EQ(WordAt(b, at), o) << "offset " << o;
                    break;
                case ZERO:
                    EXPECT_EQ(b[at], 0) << "offset " << o;
                    break;
                case SKIP:
                    break;
            }
        }
    }
    EXPECT_EQ(next, 1228u);
    uint8_t w[4];
    // The tangent controls end at 1022, in the middle of the float that starts at 1020, so only
    // its first two bytes are stored and they are compared singly.
    float w1020 = 1020.0f;
    std::memcpy(w, &w1020, 4);
    EXPECT_EQ(b[Record(0) + 1020], w[0]);
    EXPECT_EQ(b[Record(0) + 1021], w[1]);
    EXPECT_EQ(FloatAt(b, Record(0) + 1100), 1116.0f) << "the last cumulative length";
    // The radius is worked out from the curve and is not a filled-in number, so only its sign is
    // checked.
    EXPECT_GT(FloatAt(b, Record(0) + 1200), 0.0f) << "the box's radius";
}

TEST_F(TrackFile, RoundTripOfEveryPieceType)
{
    uint32_t k = 0;
    for (uint32_t type = 0; type < kTrackTypeCount; type++) {
        // These two types have no model, so a load would drop them and the counts would differ.
        if (type == TRACK_ISOLATING_STRAIGHT || type == TRACK_UNCOUPLING_STRAIGHT)
            continue;
        // Spreads the pieces over a grid of four columns at three heights. Piece 5, for example,
        // goes to x -100, y -170, z -2.
        Vector4 at(-250.0f + 150.0f * float(k % 4), -250.0f + 80.0f * float(k / 4), -float(k % 3));
        AddTrackAt(type, at, Vector4(0, 1, 0));
        k++;
    }
    PieceBeingLaid().curve.SetSelectedPoint(-1);
    // A shaped and snapped curve, to carry its attachment through the file.
    SelectOpenEnd(0);
    CreatePreviewPiece(TRACK_FLEXIBLE);
    FlexCurve &curve = PieceBeingLaid().curve;
    curve.MoveControlPoint(2, Vector4(curve.controlPoints[2].x + 5, curve.controlPoints[2].y, 0));
    Vector4 target = curve.controlPoints[3], into(0, -1, 0);
    // The last point already lies at the target, so the snap changes the direction there and
    // records the attachment to index 7, both of which are looked for after the load.
    curve.SnapToOpenEnd(&target, &into, 7);
    UpdateFlexPieceEnds(PieceBeingLaid());
    uint32_t snapped = AddTrack(TRACK_FLEXIBLE);
    std::vector<uint8_t> saved = Save();
    uint32_t count = gTrackLayout.pieceCount;

    ClearLayout();
    CreatePreviewPiece(TRACK_STRAIGHT);
    // A value other than the default, so that the zero found after the load proves the load has
    // reset it.
    gTrackEdit.gradientSelection = -1;
    ASSERT_EQ(Load(saved), 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, count);
    EXPECT_EQ(gTrackLayout.allPiecesKept, 1u);
    EXPECT_EQ(gTrackEdit.gradientSelection, 0);
    EXPECT_EQ(UndoAvailable(), 0u);
    const FlexCurve &loaded = gTrackLayout.pieces[snapped].curve;
    EXPECT_EQ(loaded.attached, 1u);
    EXPECT_EQ(loaded.attachIndex, 7u);
    EXPECT_EQ(loaded.modified, 1u);
    EXPECT_EQ(loaded.tangents[3].y, -1.0f);
    // Comparing whole sections covers every stored field of every piece, including the joints and
    // boxes that are not checked singly.
    EXPECT_EQ(Save(), saved) << "everything derived again comes out the same";
}

TEST_F(TrackFile, EmptyLayoutIsFourBytes)
{
    std::vector<uint8_t> saved = Save();
    EXPECT_EQ(saved, (std::vector<uint8_t>{0, 0, 0, 0}));
    // Lays and clears a piece first, so the load runs on a layout that has been in use.
    AddTrack(TRACK_STRAIGHT);
    ClearLayout();
    ASSERT_EQ(Load(saved), 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    // Even an empty layout has one open end, from which the first piece can be laid.
    EXPECT_EQ(gTrackLayout.openEndCount, 1u);
    EXPECT_EQ(gTrackLayout.allPiecesKept, 1u);
}

TEST_F(TrackFile, PiecesOffTheTableAndWithoutAModelAreDropped)
{
    for (int k = 0; k < 5; k++)
        AddTrackAt(TRACK_STRAIGHT, Vector4(0, 20.0f * k, 0), Vector4(1, 0, 0));
    std::vector<uint8_t> saved = Save();
    // Record 3 moves off the table at x 650 and record 1 gets a type without a model. The pieces
    // at y 0, 40 and 80 remain and close up in their old order.
    PutFloat(saved, Record(3) + 0, 650.0f);
    PutWord(saved, Record(1) + 64, TRACK_ISOLATING_STRAIGHT);
    ClearLayout();
    ASSERT_EQ(Load(saved), 1u);
    ASSERT_EQ(gTrackLayout.pieceCount, 3u);
    // Dropping pieces is not a refusal: the load succeeds, and this flag tells that something was
    // left out.
    EXPECT_EQ(gTrackLayout.allPiecesKept, 0u);
    EXPECT_EQ(gTrackLayout.pieces[0].position.y, 0.0f);
    EXPECT_EQ(gTrackLayout.pieces[1].position.y, 40.0f);
    EXPECT_EQ(gTrackLayout.pieces[2].position.y, 80.0f);
    EXPECT_EQ(gTrackLayout.pieces[2].model, 1u) << "the model comes from the type";
}

TEST_F(TrackFile, SectionalPiecesLaidAfterAShapedFlexiblePieceSaveAndLoad)
{
    // The benchmarks lay one layout after another in a process: what a shaped flexible piece left in the piece
    // being laid must not make the sectional pieces laid after it flexible, which the file refuses.
    CreatePreviewPiece(TRACK_FLEXIBLE);
    PieceBeingLaid().curve.MoveControlPoint(3, Vector4(-80, 10, 0));
    // Makes sure the flag was set at all, since otherwise the zero found after laying the straight
    // would prove nothing.
    ASSERT_EQ(PieceBeingLaid().curve.modified, 1u);
    const TrackPiece &piece = gTrackLayout.pieces[LayTrackType(TRACK_STRAIGHT)];
    EXPECT_EQ(piece.flexible, 0u);
    EXPECT_EQ(piece.curve.modified, 0u);
    EXPECT_EQ(piece.model, TrackTypeModel(TRACK_STRAIGHT));
    const std::vector<uint8_t> saved = Save();
    ClearLayout();
    EXPECT_EQ(Load(saved), 1u);
}

TEST_F(TrackFile, BadSectionsAreRefusedAndTheLayoutStays)
{
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_FLEXIBLE);
    AddTrack(TRACK_FLEXIBLE);
    const std::vector<uint8_t> good = Save();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        size_t offset; ///< from the start of record 1 (the flexible piece)
        uint32_t value;
        uint32_t record = 1; ///< 0 is the straight
    };
    // Gives a float's bit pattern as a word, so that one table of words can also hold numbers that
    // are infinite or not a number.
    auto bits = [](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    // Each case changes one word of a section that loads. Some values are wrong in any record,
    // such as five ends where a record has room for four; others clash with the piece's type, such
    // as segment routes on flexible track or curve routes on a straight.
    const Case cases[] = {
        {"type 26", 64, 26},
        {"five ends", 612, 5},
        {"five routes", 316, 5},
        {"route from an end it does not have", 108 + 8, 2},
        {"route kind 3", 108 + 16, 3},
        {"segment route on flexible track", 108 + 16, 0},
        {"flexible flag 2", 616, 2},
        {"not a number in a position", 4, bits(nan)},
        {"infinite control point", 624 + 20, bits(INFINITY)},
        {"too steep", 1220, bits(0.5f)},
        {"selected point 4", 1208, 4},
        {"gradient 2", 1216, 2},
        {"absurdly large number", 624 + 16, bits(1e30f)},
        {"curve route on a straight", 108 + 16, 1, 0},
        {"straight without routes", 316, 0, 0},
    };
    // The third piece makes the current layout differ from the good section, so even a partly
    // applied load would show.
    AddTrack(TRACK_CURVE_R1); // the layout that must survive every refusal
    const std::vector<uint8_t> current = Save();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        PutWord(bad, Record(c.record) + c.offset, c.value);
        EXPECT_EQ(Load(bad), 0u);
        // The whole layout is saved and compared, which holds the loader to checking every record
        // before it replaces anything.
        EXPECT_EQ(Save(), current);
    }
    std::vector<uint8_t> tooMany = good;
    PutWord(tooMany, 0, kMaxLaidPieces + 1);
    EXPECT_EQ(Load(tooMany), 0u);
    // The count promises three records but the bytes hold two, so the size must be checked against
    // the count.
    std::vector<uint8_t> claimsThree = good;
    PutWord(claimsThree, 0, 3);
    EXPECT_EQ(Load(claimsThree), 0u);
    // Nothing at all, less than the count itself, and a last record short by one byte.
    for (size_t length : {size_t(0), size_t(3), good.size() - 1}) {
        size_t consumed = 12345;
        EXPECT_EQ(LoadTrackPieces(good.data(), length, consumed), 0u) << length;
        // A refused load must not write the consumed size, so the number set beforehand is still
        // there.
        EXPECT_EQ(consumed, 12345u);
    }
    EXPECT_EQ(Save(), current);
    EXPECT_EQ(gTrackLayout.pieceCount, 3u);
}

/** @return the log lines a load writes, and whether it loaded. */
std::string LoadLogged(const std::vector<uint8_t> &bytes, uint32_t &loaded)
{
    ::testing::internal::CaptureStderr();
    // Runs while the error output is being captured. The result goes out through the reference
    // because the log is the return value.
    loaded = Load(bytes);
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(TrackFile, NumbersOutOfRangeAreNamedInTheRefusal)
{
    AddTrack(TRACK_STRAIGHT);
    const std::vector<uint8_t> good = Save();
    struct Case {
        float value;
        const char *says;
    };
    // Offset 20 is the y of the forward vector. The message counts from the start of the record,
    // not of the section, and names the piece separately. A number that is finite but above the
    // limit gets its own wording with the value in it.
    const Case cases[] = {{1e30f, "piece 0: number too large at record offset 20 (1e+30; at most 1e+06)"},
                          {INFINITY, "piece 0: number not finite at record offset 20"},
                          {std::numeric_limits<float>::quiet_NaN(), "piece 0: number not finite at record offset 20"}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        PutFloat(bad, Record(0) + 20, c.value);
        // Starts at 1, so the zero can only come from the load.
        uint32_t loaded = 1;
        std::string log = LoadLogged(bad, loaded);
        EXPECT_EQ(loaded, 0u);
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
}

// Whatever loads saves into a section that loads again and saves to the same bytes. A curve
// whose control points pass the limit on numbers can still work out lengths beyond it when the
// layout is joined: such a section is refused on the first load, not after its first save.
TEST_F(TrackFile, WhatLoadsSavesIntoASectionThatLoads)
{
    AddTrack(TRACK_STRAIGHT);
    CreatePreviewPiece(TRACK_FLEXIBLE);
    AddTrack(TRACK_FLEXIBLE);
    std::vector<uint8_t> wide = Save();
    // The x values swing between 900000 and -900000. Each is within the limit of a million, but
    // neighbouring points lie 1.8 million apart, so the lengths worked out from them go beyond it.
    for (uint32_t i = 1; i < 4; i++)
        PutFloat(wide, Record(1) + 624 + 16 * i, i % 2 ? 9e5f : -9e5f); // P1..P3 x
    std::vector<std::vector<uint8_t>> inputs = {wide};
    for (auto &entry : std::filesystem::directory_iterator(CMX2_TESTS_DIR "/fuzz/regressions/tracksection")) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Fails when the folder gives no input, which would otherwise leave only the wide curve
    // tested.
    ASSERT_GE(inputs.size(), 2u);
    uint32_t refused = 0;
    for (const std::vector<uint8_t> &input : inputs) {
        // An input that loads replaces the layout, so each one starts again from a single known
        // curve.
        ClearLayout();
        AddTrack(TRACK_CURVE_R1);
        const std::vector<uint8_t> before = Save();
        size_t consumed = 0;
        ::testing::internal::CaptureStderr();
        uint32_t loaded = LoadTrackPieces(input.data(), input.size(), consumed);
        std::string log = ::testing::internal::GetCapturedStderr();
        if (!loaded) {
            refused++;
            // The inputs that are refused here must all be refused for a number worked out during
            // loading, not for one read from the bytes.
            EXPECT_NE(log.find("worked out again, holds a number too large"), std::string::npos) << log;
            EXPECT_EQ(Save(), before) << "a refused section leaves the layout";
            continue;
        }
        // The comparison starts from the first save and not from the input, because loading
        // derives some fields anew and may drop pieces.
        const std::vector<uint8_t> first = Save();
        ASSERT_EQ(Load(first), 1u);
        const std::vector<uint8_t> second = Save();
        ASSERT_EQ(second.size(), first.size());
        for (size_t at = 0; at < first.size(); at++) {
            if (first[at] == second[at])
                continue;
            // Turns a byte position into a place in the layout: byte 1308 is piece 1, record
            // offset 76. Only the first difference is reported.
            ADD_FAILURE() << "the saves differ in piece " << (at - 4) / 1228 << " at record offset " << (at - 4) % 1228;
            break;
        }
    }
    EXPECT_GE(refused, 2u) << "the wide curve and the section from fuzzing";
}

TEST_F(TrackFile, AFailedWriteIsReported)
{
    struct FailingSink : LayoutSink {
        size_t room;
        uint32_t Write(const uint8_t *, size_t size) override
        {
            // A write that does not fit is refused whole and uses no room.
            if (size > room)
                return 0;
            room -= size;
            return 1;
        }
    };
    AddTrack(TRACK_STRAIGHT);
    FailingSink none;
    none.room = 0;
    EXPECT_EQ(SaveTrackPieces(none), 0u);
    FailingSink headerOnly;
    // Room for the count but not for a record, so the failure comes after one successful write and
    // must still reach the caller.
    headerOnly.room = 4;
    EXPECT_EQ(SaveTrackPieces(headerOnly), 0u);
}

TEST_F(TrackFile, SectionLeavesWhatFollowsIt)
{
    AddTrack(TRACK_STRAIGHT);
    std::vector<uint8_t> bytes = Save();
    bytes.push_back(0xAB); // the next section
    size_t consumed = 0;
    ASSERT_EQ(LoadTrackPieces(bytes.data(), bytes.size(), consumed), 1u);
    // The section's length follows from its count, not from the size of the buffer: 1232 of the
    // 1233 bytes are taken, and the reader of the next section goes on from there.
    EXPECT_EQ(consumed, bytes.size() - 1);
}

} // namespace
