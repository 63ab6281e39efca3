/** @file track_piece_key.h What a piece is made of, kept per record to see which pieces an edit changed. */
#pragma once

#include <cstdint>

#include "railway/track/track_piece.h"

constexpr uint32_t kTrackPieceKeyWords = 128;

/**
 * Everything a piece's place, shape and routes follow from: its kind and model, its placement
 * frame, its ends, its routes and, for flexible track, its curve. Two pieces with equal keys lie
 * and look the same, so whatever is derived from a piece (its box, its footprint on the ground, its
 * share of the drawing) is made again only when its key changes.
 */
struct TrackPieceKey {
    uint32_t words[kTrackPieceKeyWords]; ///< the fields, floats by their bits
    uint32_t count;                      ///< words in use
};

/** Fills out with what piece is made of. */
void MakeTrackPieceKey(const TrackPiece &piece, TrackPieceKey &out);
/** @return a hash of a key's words. */
uint64_t HashTrackPieceKey(const TrackPieceKey &key);

/** The keys of the records as one user of them last saw them. */
struct TrackPieceKeys {
    TrackPieceKey keys[kTrackPieceRecords]; ///< by record
    uint8_t known[kTrackPieceRecords];      ///< 1 where keys holds a key
};

/**
 * Compares a record with the key kept for it and keeps its key.
 * @return 1 when the record is new to the keys or differs from what they held
 */
uint32_t TrackPieceKeyChanged(TrackPieceKeys &keys, uint32_t index);
/** Forgets the key of one record: its next comparison reports a change. */
void ForgetTrackPieceKey(TrackPieceKeys &keys, uint32_t index);
/** Forgets every key. */
void ForgetTrackPieceKeys(TrackPieceKeys &keys);
