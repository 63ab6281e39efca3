/** @file track_fixture.h Small layouts for the track tests and benchmark: laying, joining, resetting. */
#pragma once

#include <cstdint>

#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"
#include "railway/track/track_services.h"

/** Puts every table back to its constructed state with one open end: the empty layout's. */
inline void ResetTrackTables(const Vector4 &position = Vector4(0, 0, 0), const Vector4 &forward = Vector4(-1, 0, 0),
                             const Vector4 &side = Vector4(0, -1, 0))
{
    static TrackPiece blank;
    for (uint32_t i = 0; i < kTrackPieceRecords; i++)
        gTrackLayout.pieces[i].Assign(blank);
    gTrackLayout.pieceCount = 0;
    gTrackLayout.openEndCount = 1;
    gTrackLayout.selectedOpenEnd = 0;
    OpenEnd &end = gTrackLayout.openEnds[0];
    end.position = position;
    end.forward = forward;
    end.side = side;
    end.up = forward.Cross(side);
    end.joined = 0;
    end.owner = 0;
    gTrackEdit = TrackEditState{};
    ClearTrackStops();
    gTrackFollow.occupancyBit = 0;
    gTrackFollow.blockingMask = 0;
    ResetTrackServices();
}

/** Makes a frame the only, selected open end. */
inline void SetOpenEnd(const OpenEnd &end)
{
    gTrackLayout.openEnds[0].Assign(end);
    gTrackLayout.openEndCount = 1;
    gTrackLayout.selectedOpenEnd = 0;
}

/** Makes the only open end one at position facing -x with side -y, where a row of track starts. */
inline void StartRowAt(const Vector4 &position)
{
    OpenEnd start{};
    start.position = position;
    start.forward = Vector4(-1, 0, 0);
    start.side = Vector4(0, -1, 0);
    start.up = start.forward.Cross(start.side);
    SetOpenEnd(start);
}

/** Runs the builder of a sectional catalogue type on the piece being laid, as the editing code would: whatever a
 *  flexible piece laid before left in that record (its flag, its shaped curve) goes, and the type's model comes. */
inline void BuildTrackType(uint32_t type, int handOrVariant = 0)
{
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    gTrackEdit.currentType = type;
    gTrackEdit.inclineClamped = 0;
    PieceBeingLaid().curve.modified = 0;
    BuildPieceOfType(type, handOrVariant, handOrVariant);
    TrackPiece &piece = PieceBeingLaid();
    piece.type = type;
    piece.model = TrackTypeModel(type);
    piece.catalogueNumber = entry->catalogueNumber;
    piece.flexible = 0;
    piece.bridge = entry->builder == TRACK_BUILD_BRIDGE;
    ComputeRouteLengths(piece);
}

/** Lays a piece at the selected open end and continues from its saved end. @return its index. */
inline uint32_t LayTrackType(uint32_t type, int handOrVariant = 0)
{
    BuildTrackType(type, handOrVariant);
    uint32_t index = gTrackLayout.pieceCount++;
    TrackPiece &piece = gTrackLayout.pieces[index];
    for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
        piece.connections[e] = {-1, 0};
        piece.ends[e].owner = index;
        piece.ends[e].joined = 0;
    }
    SetOpenEnd(gTrackLayout.savedEnd);
    return index;
}

/** Joins two ends both ways. */
inline void JoinEnds(uint32_t a, uint32_t endA, uint32_t b, uint32_t endB)
{
    gTrackLayout.pieces[a].connections[endA] = {static_cast<int32_t>(b), static_cast<int32_t>(endB)};
    gTrackLayout.pieces[b].connections[endB] = {static_cast<int32_t>(a), static_cast<int32_t>(endA)};
    gTrackLayout.pieces[a].ends[endA].joined = 1;
    gTrackLayout.pieces[b].ends[endB].joined = 1;
}

/** Joins every pair of laid ends that meet and face each other (squared distance 0.2, dot 0.97). */
inline void JoinMeetingEnds()
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        for (uint32_t j = i + 1; j < gTrackLayout.pieceCount; j++) {
            const TrackPiece &a = gTrackLayout.pieces[i], &b = gTrackLayout.pieces[j];
            for (uint32_t ea = 0; ea < a.endCount; ea++) {
                for (uint32_t eb = 0; eb < b.endCount; eb++) {
                    if (a.ends[ea].position.Subtract(b.ends[eb].position).LengthSquared() > 0.2f)
                        continue;
                    if (MKDot3(a.ends[ea].forward.Negated(), b.ends[eb].forward) < 0.97f)
                        continue;
                    JoinEnds(i, ea, j, eb);
                }
            }
        }
    }
}
