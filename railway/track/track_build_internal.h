/** @file track_build_internal.h What the piece builders share: the selected end, route filling, fixed shapes. */
#pragma once

#include <cstdint>

#include "railway/track/track_piece.h"

/** @return the selected open end, or null when none is selected. */
const OpenEnd *SelectedOpenEnd();

/** Writes the attach end of a piece: the open end's position with its forward and side reversed. */
void SetReversedEnd(OpenEnd &end, const OpenEnd &openEnd);

/**
 * Fills a route of the piece being laid.
 * @param piece the piece being laid
 * @param index route index
 * @param from start end
 * @param to finishing end
 * @param directionFlag 1 when the starting frame is the to end's
 * @param segments one or two segments in order of travel
 * @param segmentCount 1 or 2
 */
void SetSegmentRoute(TrackPiece &piece, uint32_t index, uint32_t from, uint32_t to, uint32_t directionFlag,
                     const TrackSegment *segments, uint32_t segmentCount);

/** One end of a fixed shape in its own plane: x along travel from end 0, y towards +side. */
struct TrackShapeEnd {
    float x;       ///< along the direction of travel from end 0
    float y;       ///< towards the piece's side axis
    float heading; ///< outward heading in degrees from +x towards +y
};

/** A multi-ended piece drawn in its own plane: ends and the even routes (odd ones are their reverses). */
struct TrackShape {
    uint32_t endCount;                           ///< 3 or 4
    TrackShapeEnd ends[kMaxPieceEnds];           ///< the ends in piece coordinates
    uint32_t segmentCounts[2];                   ///< segments of routes 0 and 2
    TrackSegment segments[2][kMaxRouteSegments]; ///< routes 0 and 2, in order of travel
};

/**
 * Lays a fixed shape level at the selected open end, attached by one of its ends,
 * and fills every field the multi-ended builders write; end 1 becomes the saved end.
 * @param shape the shape
 * @param attachEnd the end that meets the open end
 */
void PlaceTrackShape(const TrackShape &shape, uint32_t attachEnd);

/** @return shape mirrored across its x axis: y, headings and arc angles negated. */
TrackShape MirroredShape(const TrackShape &shape);
