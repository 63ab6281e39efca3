/** @file track_piece.h The layout model: track pieces, their ends and routes, and the layout tables. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/flex_curve.h"

constexpr uint32_t kMaxLaidPieces = 2048;                   ///< most pieces a layout holds
constexpr uint32_t kTrackPieceRecords = kMaxLaidPieces + 1; ///< plus the piece being laid
constexpr uint32_t kMaxOpenEnds = 512;                      ///< most unjoined ends listed
constexpr uint32_t kMaxPieceEnds = 4;                       ///< ends of a crossing
constexpr uint32_t kMaxPieceRoutes = 4;                     ///< routes of points and crossings
constexpr uint32_t kMaxRouteSegments = 2;                   ///< segments of one route

/** One connection point: a frame (position, outward forward, side, up) and its bookkeeping. */
struct OpenEnd {
    Vector4 position; ///< the end's point
    Vector4 forward;  ///< unit direction pointing out of the end's own piece
    Vector4 side;     ///< unit side axis (up x forward for a level end)
    Vector4 up;       ///< unit up axis = forward x side
    uint32_t joined;  ///< 1 when another piece's end meets this end
    uint32_t owner;   ///< index of the piece that owns the end

    /** Copies every field of source, joined flag and owner included. */
    void Assign(const OpenEnd &source);
};

/** What a route's segment list, or its flexible curve, is. */
enum TrackRouteKind : uint32_t {
    ROUTE_SEGMENTS = 0,      ///< the segment list
    ROUTE_FLEX_FORWARD = 1,  ///< the piece's flexible curve, from its start
    ROUTE_FLEX_BACKWARD = 2, ///< the piece's flexible curve, from its far end
};

/** One straight or arc of a route. */
struct TrackSegment {
    float radius; ///< arc radius; 0 for a straight
    float length; ///< length along the track
    float angle;  ///< signed turn in degrees, positive towards +side; 0 for a straight
};

/** One way through a piece, from one end to another. Route 2k + 1 is route 2k backwards. */
struct TrackRoute {
    float length;           ///< total length (segment sum, or the curve's length)
    uint32_t piece;         ///< index of the owning piece
    uint32_t fromEnd;       ///< end index where the route starts
    uint32_t toEnd;         ///< end index where the route ends
    uint32_t kind;          ///< TrackRouteKind
    uint32_t segmentCount;  ///< 0 to 2 (0 for the flexible kinds)
    uint32_t directionFlag; ///< 1: the starting frame is the to end's frame; 0: the from end's, reversed
    TrackSegment segments[kMaxRouteSegments]; ///< the segments in order of travel
};

/** The piece and end that one end of a piece is joined to. */
struct TrackConnection {
    int32_t piece; ///< joined piece, -1 = not joined
    int32_t end;   ///< end index on that piece
};

/** One piece of track: placement, ends, routes and the state that trains read. */
struct TrackPiece {
    Vector4 position;                           ///< placement position (normally at end 0)
    Vector4 forward;                            ///< placement frame: forward
    Vector4 side;                               ///< placement frame: side
    Vector4 up;                                 ///< placement frame: up
    uint32_t type;                              ///< catalogue type 0 to 25
    uint32_t model;                             ///< engine model handle, 0 for none
    uint32_t catalogueNumber;                   ///< the type's catalogue number
    TrackConnection connections[kMaxPieceEnds]; ///< what each end is joined to
    TrackRoute routes[kMaxPieceRoutes];         ///< the ways through the piece
    uint32_t routeCount;                        ///< 2, or 4 for points and crossings
    uint32_t pointsState;                       ///< 0 = set for routes 0 and 1, else for routes 2 and 3
    OpenEnd ends[kMaxPieceEnds];                ///< the piece's own ends
    uint32_t endCount;                          ///< 2, 3 (points) or 4 (crossings)
    uint32_t flexible;                          ///< 1 for the flexible track
    uint32_t bridge;                            ///< 1 for the two bridges
    FlexCurve curve;                            ///< the flexible track's curve (used when flexible is 1)
    int32_t gradient;                           ///< -1 rising, 0 level, +1 falling, in the piece's own direction
    float inclineValue;                         ///< z of the unit direction from end 0 towards end 1; negative rises
    uint32_t occupancyMask;                     ///< one bit per rake standing on the piece

    /** Constructs an empty record: curve fresh, every other field zero. */
    TrackPiece();
    TrackPiece(const TrackPiece &) = delete;
    TrackPiece &operator=(const TrackPiece &) = delete;

    /** Copies a whole record, the curve through FlexCurve::Assign (buffers are never shared). */
    void Assign(const TrackPiece &source);
};

/** An axis-aligned box around a piece. */
struct TrackBox {
    Vector4 min; ///< least corner
    Vector4 max; ///< greatest corner
};

/** The start marker: where track starts when the layout has no open end of its own. */
struct TrackStartMarker {
    Vector4 position; ///< marker position
    Vector4 forward;  ///< reset to (-1, 0, 0)
    Vector4 side;     ///< reset to (0, -1, 0)
    Vector4 up;       ///< reset to (0, 0, 1)
};

/** Selected pieces: a flag per record and a list without repeats. */
struct TrackSelection {
    uint32_t flags[kTrackPieceRecords]; ///< 1 = the record is selected
    uint32_t list[kTrackPieceRecords];  ///< selected piece indices
    uint32_t count;                     ///< entries in list
};

/** The layout tables: one static instance, sized for the largest layout. */
struct TrackLayout {
    TrackPiece pieces[kTrackPieceRecords]; ///< laid pieces, then the piece being laid at index pieceCount
    uint32_t pieceCount;                   ///< laid pieces
    OpenEnd openEnds[kMaxOpenEnds];        ///< unjoined ends of the laid pieces, in piece order
    uint32_t openEndCount;                 ///< entries in openEnds
    int32_t selectedOpenEnd;               ///< index into openEnds, -1 = none
    OpenEnd savedEnd;                      ///< the end where laying continues after a commit
    TrackBox boxes[kTrackPieceRecords];    ///< one box per record
    TrackStartMarker startMarker;          ///< the start marker
    TrackSelection selection;              ///< selected pieces
    uint32_t allPiecesKept;                ///< 1 when the last layout load kept every piece
};

/** The state of the piece being laid that the editing operations keep beside the tables. */
struct TrackEditState {
    uint32_t currentType;      ///< catalogue type of the piece being laid
    uint32_t hand;             ///< 0 or 1: which way curves and diamond crossings turn
    uint32_t endVariant;       ///< 0, 1 or 2: which end of points attaches to the open end
    int32_t gradientSelection; ///< -1 rising, 0 level, +1 falling
    float endHeight;           ///< minus the z of the far end of the piece being laid
    uint32_t inclineClamped;   ///< 1 when the last build stopped the far end at the table or the height limit
    uint32_t freePlacement;    ///< 1 while the start marker is the only open end
};

extern TrackLayout gTrackLayout;  ///< the layout
extern TrackEditState gTrackEdit; ///< the editing state

/** @return the record of the piece being laid (index = piece count). */
TrackPiece &PieceBeingLaid();

/**
 * @param index piece index
 * @return the piece record, or null when index is above the piece count.
 */
TrackPiece *GetTrackPiece(uint32_t index);

/**
 * Sets each route's length to the sum of its segment lengths (flexible routes keep theirs).
 * @param piece the piece whose routes are measured
 */
void ComputeRouteLengths(TrackPiece &piece);

/** Room for a piece's label, terminator included. */
constexpr uint32_t kTrackPieceLabelSize = 16;

/**
 * The catalogue-number label that the plan view and the printed schematic put on a piece: "Q" and its number.
 * Every kind carries one, flexible track (Q1301) as much as the sectional pieces.
 * @return false, with an empty text, for a record that names no catalogue piece
 */
bool TrackPieceLabel(const TrackPiece &piece, char (&text)[kTrackPieceLabelSize]);

/** @return 1 while the start marker stands as the only open end, else 0. */
uint32_t IsFreePlacement();
