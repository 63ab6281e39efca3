/** @file track_end_hash.h Joining the ends of the laid pieces through a spatial hash. */
#pragma once

#include <cstdint>

/** Which pairs of pieces may join. */
enum TrackJoinFilter : uint32_t {
    TRACK_JOIN_ALL = 0,            ///< any two laid pieces
    TRACK_JOIN_SAME_SELECTION = 1, ///< only pieces that are both selected or both not
};

/**
 * Marks every end of a laid piece that meets and faces an end of another laid piece as
 * joined and points its connection at the matching end; where an end meets several,
 * the connection names the highest (piece, end). Ends and connections are not cleared
 * first: the caller resets them.
 * @param filter which pairs may join
 */
void JoinLaidPieceEnds(TrackJoinFilter filter);
