/** @file track_piece.cpp The layout tables and the copying rules of pieces and ends. */
#include "railway/track/track_piece.h"

#include <cstdio>

// Holds the layout and editing state that the building and train-following code share, and copies,
// looks up, labels and measures piece records. Laid pieces fill the table from index 0, and the
// record at pieceCount is the piece being laid, so raising the count turns that record into a laid
// piece.
TrackLayout gTrackLayout;
TrackEditState gTrackEdit;

void OpenEnd::Assign(const OpenEnd &source)
{
    position.Assign(source.position);
    forward.Assign(source.forward);
    side.Assign(source.side);
    up.Assign(source.up);
    joined = source.joined;
    owner = source.owner;
}

static const Vector4 kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);

// Zeroed connections name piece 0, end 0; an unjoined end needs -1 written before anything follows
// it.
TrackPiece::TrackPiece()
    : position(kZeroVector), forward(kZeroVector), side(kZeroVector), up(kZeroVector), type(0), model(0),
      catalogueNumber(0), connections{}, routes{}, routeCount(0), pointsState(0), ends{}, endCount(0), flexible(0),
      bridge(0), gradient(0), inclineValue(0.0f), occupancyMask(0)
{}

// Route piece indices and end owners are copied unchanged, so a copy in another slot still names
// the source's index until the caller rewrites them.
void TrackPiece::Assign(const TrackPiece &source)
{
    if (this == &source)
        return;
    position.Assign(source.position);
    forward.Assign(source.forward);
    side.Assign(source.side);
    up.Assign(source.up);
    type = source.type;
    model = source.model;
    catalogueNumber = source.catalogueNumber;
    // All four slots are copied whatever endCount says, so nothing of the old record survives.
    for (uint32_t i = 0; i < kMaxPieceEnds; i++) {
        connections[i] = source.connections[i];
        ends[i].Assign(source.ends[i]);
    }
    for (uint32_t i = 0; i < kMaxPieceRoutes; i++)
        routes[i] = source.routes[i];
    routeCount = source.routeCount;
    pointsState = source.pointsState;
    endCount = source.endCount;
    flexible = source.flexible;
    bridge = source.bridge;
    curve.Assign(source.curve);
    gradient = source.gradient;
    inclineValue = source.inclineValue;
    occupancyMask = source.occupancyMask;
}

TrackPiece &PieceBeingLaid()
{
    // At the full 2048 pieces this is index 2048, the table's extra last record.
    return gTrackLayout.pieces[gTrackLayout.pieceCount];
}

TrackPiece *GetTrackPiece(uint32_t index)
{
    // An index equal to pieceCount passes, since it names the piece being laid.
    if (index > gTrackLayout.pieceCount || index >= kTrackPieceRecords)
        return nullptr;
    return &gTrackLayout.pieces[index];
}

bool TrackPieceLabel(const TrackPiece &piece, char (&text)[kTrackPieceLabelSize])
{
    text[0] = '\0';
    if (piece.catalogueNumber == 0)
        return false;
    // At most "Q", ten digits and the terminator: 12 of the 16 characters.
    std::snprintf(text, sizeof text, "Q%u", piece.catalogueNumber);
    return true;
}

void ComputeRouteLengths(TrackPiece &piece)
{
    uint32_t count = piece.routeCount < kMaxPieceRoutes ? piece.routeCount : kMaxPieceRoutes;
    for (uint32_t r = 0; r < count; r++) {
        TrackRoute &route = piece.routes[r];
        if (route.kind != ROUTE_SEGMENTS)
            continue; // a flexible route's length is the curve's
        float length = 0.0f;
        // For example, segments of 8.60011 and 16.084 give 24.68411; no segments give 0.
        for (uint32_t s = 0; s < route.segmentCount && s < kMaxRouteSegments; s++)
            length += route.segments[s].length;
        route.length = length;
    }
}

uint32_t IsFreePlacement()
{
    return gTrackEdit.freePlacement;
}
