/** @file track_end_hash.cpp Joining ends through a spatial hash instead of comparing every pair.
 *
 * Two ends join when their squared distance is at most 0.2 (0.447 apart) and one faces
 * the other (dot of the reversed forward with the other forward at least 0.97). Ends
 * are bucketed by a plan grid of 0.5-unit cells, wider than the joining distance, so
 * every partner lies in the end's own cell or one of its eight neighbours; the
 * comparison itself is the same single-precision test the pairwise search makes.
 *
 * The pairwise search visits pieces i < j, then ends in order, and lets every match
 * overwrite the connection; an end's final connection is therefore its match with the
 * greatest (piece, end), whichever side of the pair it was on. Each end here keeps its
 * greatest match, which gives the same tables in time linear in the ends.
 */
#include "railway/track/track_end_hash.h"

#include <cmath>

#include "railway/track/track_maths.h"
#include "railway/track/track_piece.h"

static constexpr uint32_t kHashBuckets = 16384; // a power of two, about twice the most ends
static constexpr uint32_t kMaxHashedEnds = kMaxLaidPieces * kMaxPieceEnds;
static constexpr float kCellSize = 0.5f;
static constexpr float kCellLimit = 1e7f; // beyond this every end shares one cell
static constexpr float kJoinDistanceSquared = 0.2f;
static constexpr float kJoinFacingDot = 0.97f;

/** One hashed end. */
struct HashedEnd {
    uint32_t piece; ///< laid piece index
    uint32_t end;   ///< end index on it
    int32_t cellX;  ///< plan cell
    int32_t cellY;  ///< plan cell
    int32_t next;   ///< next entry of the bucket, -1 = last
};

static int32_t sBucketHeads[kHashBuckets];
static HashedEnd sHashedEnds[kMaxHashedEnds];

/** @return a coordinate's cell; far or non-finite coordinates share a cell. */
static int32_t CellOf(float coordinate)
{
    if (!(std::fabs(coordinate) < kCellLimit))
        return INT32_MAX / 2;
    return static_cast<int32_t>(std::floor(coordinate / kCellSize));
}

/** @return the bucket of a cell. */
static uint32_t BucketOf(int32_t x, int32_t y)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    return h & (kHashBuckets - 1);
}

/** @return the number of ends hashed. */
static uint32_t HashLaidEnds()
{
    for (uint32_t b = 0; b < kHashBuckets; b++)
        sBucketHeads[b] = -1;
    uint32_t count = 0;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount && p < kMaxLaidPieces; p++) {
        const TrackPiece &piece = gTrackLayout.pieces[p];
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++) {
            HashedEnd &entry = sHashedEnds[count];
            entry.piece = p;
            entry.end = e;
            entry.cellX = CellOf(piece.ends[e].position.x);
            entry.cellY = CellOf(piece.ends[e].position.y);
            uint32_t bucket = BucketOf(entry.cellX, entry.cellY);
            entry.next = sBucketHeads[bucket];
            sBucketHeads[bucket] = static_cast<int32_t>(count);
            count++;
        }
    }
    return count;
}

/** Joins one end to its greatest match among the ends in its cell and the neighbouring cells. */
static void JoinOneEnd(const HashedEnd &entry, TrackJoinFilter filter)
{
    TrackPiece &piece = gTrackLayout.pieces[entry.piece];
    OpenEnd &end = piece.ends[entry.end];
    TrackConnection &connection = piece.connections[entry.end];
    const uint32_t *flags = gTrackLayout.selection.flags;
    for (int32_t dy = -1; dy <= 1; dy++) {
        for (int32_t dx = -1; dx <= 1; dx++) {
            int32_t cx = entry.cellX + dx, cy = entry.cellY + dy;
            for (int32_t k = sBucketHeads[BucketOf(cx, cy)]; k >= 0; k = sHashedEnds[k].next) {
                const HashedEnd &other = sHashedEnds[k];
                if (other.cellX != cx || other.cellY != cy || other.piece == entry.piece)
                    continue;
                if (filter == TRACK_JOIN_SAME_SELECTION && (flags[other.piece] != 0) != (flags[entry.piece] != 0))
                    continue;
                const OpenEnd &otherEnd = gTrackLayout.pieces[other.piece].ends[other.end];
                if (!TrackEndsFace(end.position, end.forward, otherEnd.position, otherEnd.forward, kJoinDistanceSquared,
                                   kJoinFacingDot))
                    continue;
                end.joined = 1;
                int32_t q = static_cast<int32_t>(other.piece), f = static_cast<int32_t>(other.end);
                if (connection.piece < q || (connection.piece == q && connection.end < f))
                    connection = {q, f};
            }
        }
    }
}

void JoinLaidPieceEnds(TrackJoinFilter filter)
{
    uint32_t count = HashLaidEnds();
    // A connection still at -1 compares below every match.
    for (uint32_t k = 0; k < count; k++)
        JoinOneEnd(sHashedEnds[k], filter);
}
