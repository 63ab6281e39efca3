/** @file track_piece_key.cpp Keys of pieces: their fields copied word by word, compared and hashed. */
#include "railway/track/track_piece_key.h"

#include <cstring>

#include "engine/core/mk_hash.h"

namespace {

/** Writes words over a key, as far as it holds them, noting whether any word changed. */
struct KeyWriter {
    TrackPieceKey &key;
    uint32_t changed = 0;

    void Word(uint32_t w)
    {
        if (key.count >= kTrackPieceKeyWords)
            return;
        uint32_t &kept = key.words[key.count++];
        changed |= kept ^ w;
        kept = w;
    }
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Word(w);
    }
    void Point(const Vector4 &v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

/** What a route walks: its ends, its kind and its segments. */
void WriteRoute(KeyWriter &w, const TrackRoute &route)
{
    w.Float(route.length);
    w.Word(route.fromEnd);
    w.Word(route.toEnd);
    w.Word(route.kind);
    w.Word(route.segmentCount);
    w.Word(route.directionFlag);
    for (const TrackSegment &segment : route.segments) {
        w.Float(segment.radius);
        w.Float(segment.length);
        w.Float(segment.angle);
    }
}

/** What a build of the curve reads: everything else of it is derived from these (see RebuildIfStale). */
void WriteCurve(KeyWriter &w, const FlexCurve &curve)
{
    for (const Vector4 &p : curve.controlPoints)
        w.Point(p);
    w.Point(curve.tangents[0]);
    w.Point(curve.tangents[3]);
    w.Word(curve.attached);
}

} // namespace

/** Writes the piece's key over out. @return non-zero when a word changed */
static uint32_t WriteKey(const TrackPiece &piece, TrackPieceKey &out)
{
    out.count = 0;
    KeyWriter w{out};
    const uint32_t ends = piece.endCount < kMaxPieceEnds ? piece.endCount : kMaxPieceEnds;
    const uint32_t routes = piece.routeCount < kMaxPieceRoutes ? piece.routeCount : kMaxPieceRoutes;
    w.Word(piece.type);
    w.Word(piece.model);
    w.Word(piece.catalogueNumber);
    w.Word(piece.flexible | piece.bridge << 1 | routes << 2 | ends << 5);
    w.Word(static_cast<uint32_t>(piece.gradient));
    w.Float(piece.inclineValue);
    w.Point(piece.position);
    w.Point(piece.forward);
    w.Point(piece.side);
    w.Point(piece.up);
    // Which ends are joined decides the far form's end caps: a neighbour laid or taken away in another cell
    // changes this piece's far form too.
    uint32_t joined = 0;
    for (uint32_t e = 0; e < ends; e++) {
        w.Point(piece.ends[e].position);
        w.Point(piece.ends[e].forward);
        joined |= (piece.ends[e].joined ? 1u : 0u) << e;
    }
    w.Word(joined);
    for (uint32_t r = 0; r < routes; r += 2)
        WriteRoute(w, piece.routes[r]);
    if (piece.flexible)
        WriteCurve(w, piece.curve);
    return w.changed;
}

void MakeTrackPieceKey(const TrackPiece &piece, TrackPieceKey &out)
{
    WriteKey(piece, out);
}

uint64_t HashTrackPieceKey(const TrackPieceKey &key)
{
    uint64_t h = MK_FNV1A64_BASIS;
    for (uint32_t i = 0; i < key.count; i++)
        h = MKFnv1aWord64(h, key.words[i]);
    return h;
}

uint32_t TrackPieceKeyChanged(TrackPieceKeys &keys, uint32_t index)
{
    if (index >= kTrackPieceRecords)
        return 1;
    TrackPieceKey &kept = keys.keys[index];
    const uint32_t keptCount = kept.count;
    uint32_t changed = WriteKey(gTrackLayout.pieces[index], kept) | (kept.count ^ keptCount);
    if (keys.known[index] && changed == 0)
        return 0;
    keys.known[index] = 1;
    return 1;
}

void ForgetTrackPieceKey(TrackPieceKeys &keys, uint32_t index)
{
    if (index < kTrackPieceRecords)
        keys.known[index] = 0;
}

void ForgetTrackPieceKeys(TrackPieceKeys &keys)
{
    std::memset(keys.known, 0, sizeof keys.known);
}
