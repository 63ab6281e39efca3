/** @file track_edit.cpp Joining the layout, the piece being laid, commits and deletes.
 *
 * Every change of the layout ends in RebuildConnections, which re-derives everything
 * that is not the pieces themselves: boxes, joins, the open-end list, the selected end,
 * piers and the terrain band. The selected end survives a rebuild by value: the builder
 * leaves a copy of the new far end (the saved end) and the rebuild looks for an open end
 * with exactly that frame, swapping it into the selected index.
 */
#include "railway/track/track_edit.h"

#include <cmath>
#include <cstdio>

#include "railway/track/flex_edit.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_end_hash.h"
#include "railway/track/track_footprint.h"
#include "railway/track/track_maths.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_route.h"
#include "railway/track/track_services.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"

uint32_t gTrackPieceIds[kTrackPieceRecords];
const char *const kLayoutFullMessage = "The layout is full: no more track can be laid";
const char *const kOffTableMessage = "Cannot lay track off the table";
const char *const kOffTableMoveMessage = "Cannot move track off the table";

static uint32_t sNextPieceId = 0;
static uint32_t sPreviewBuilt = 0; // 1 while the piece being laid holds a built piece

static constexpr float kMatchDistanceSquared = 4.0f;
static constexpr float kMatchFacingDot = 0.97f;
static constexpr float kStartMarkerStep = 3.0f;
static constexpr uint32_t kStartMarkerTries = 10;
static constexpr float kStartMarkerClearance = 2.5f;
static constexpr uint32_t kStartRoomAhead = 2; ///< straights an empty layout's start marker has room for ahead
static constexpr float kStartClearance = 8.0f; ///< table kept round that run, beside it and behind the marker
static constexpr uint32_t kStartHeadings = 16; ///< headings tried at a new spot for the marker
static constexpr uint32_t kStartRunMost = 24;  ///< straights a run ahead is measured to
static constexpr float kNearOpenEndSquared = 1.0f;
static constexpr uint32_t kFullBannerColour = 0xFFFF4040;

uint32_t NewTrackPieceId()
{
    return ++sNextPieceId;
}

bool EndsMatch(const OpenEnd &a, const OpenEnd &b)
{
    return TrackEndsFace(a.position, a.forward, b.position, b.forward, kMatchDistanceSquared, kMatchFacingDot);
}

/** @return 1 when two frames are exactly equal (w ignored). */
static uint32_t SameFrame(const OpenEnd &a, const OpenEnd &b)
{
    const Vector4 *va[4] = {&a.position, &a.forward, &a.side, &a.up};
    const Vector4 *vb[4] = {&b.position, &b.forward, &b.side, &b.up};
    for (int k = 0; k < 4; k++)
        if (va[k]->x != vb[k]->x || va[k]->y != vb[k]->y || va[k]->z != vb[k]->z)
            return 0;
    return 1;
}

/** Resets the derived words of every record (ends unjoined and owned, connections empty, routes stamped). */
static void ResetDerivedWords()
{
    for (uint32_t i = 0; i <= gTrackLayout.pieceCount; i++) {
        TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
            piece.ends[e].joined = 0;
            piece.ends[e].owner = i;
            piece.connections[e].piece = -1;
        }
        for (uint32_t r = 0; r < kMaxPieceRoutes; r++)
            piece.routes[r].piece = i;
    }
    // The laid pieces' curves are stamped and rebuilt with their boxes; this one has no box.
    TrackPiece &preview = PieceBeingLaid();
    if (preview.flexible) {
        preview.curve.ownerIndex = gTrackLayout.pieceCount;
        preview.curve.Rebuild();
    }
}

/** Lists the unjoined ends of the laid pieces in piece order, at most the list's capacity. */
static void ListOpenEnds()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++) {
            if (piece.ends[e].joined || count >= kMaxOpenEnds)
                continue;
            gTrackLayout.openEnds[count++].Assign(piece.ends[e]);
        }
    }
    gTrackLayout.openEndCount = count;
}

/**
 * Finds the saved end again and puts it at the selected index. A selected index at or
 * past the new list's end takes the found index without an exchange, so that an entry
 * beyond the list never comes back into it.
 */
static void ReselectSavedEnd()
{
    int32_t found = -1;
    for (uint32_t k = 0; k < gTrackLayout.openEndCount; k++) {
        if (SameFrame(gTrackLayout.openEnds[k], gTrackLayout.savedEnd)) {
            found = static_cast<int32_t>(k);
            break;
        }
    }
    int32_t selected = gTrackLayout.selectedOpenEnd;
    if (found < 0 || selected < 0) {
        gTrackLayout.selectedOpenEnd = -1;
        return;
    }
    if (static_cast<uint32_t>(selected) >= gTrackLayout.openEndCount) {
        gTrackLayout.selectedOpenEnd = found;
        return;
    }
    OpenEnd held;
    held.Assign(gTrackLayout.openEnds[selected]);
    gTrackLayout.openEnds[selected].Assign(gTrackLayout.openEnds[found]);
    gTrackLayout.openEnds[found].Assign(held);
}

/** Makes the start marker the only open end. */
static void UseStartMarkerAsOpenEnd()
{
    const TrackStartMarker &marker = gTrackLayout.startMarker;
    OpenEnd &end = gTrackLayout.openEnds[0];
    end.position = marker.position;
    end.position.z = 0.0f;
    end.forward = marker.forward;
    end.side = marker.side;
    end.up = marker.up;
    gTrackLayout.selectedOpenEnd = 0;
    gTrackLayout.openEndCount = 1;
    gTrackEdit.freePlacement = 1;
}

void RebuildConnections()
{
    ResetDerivedWords();
    ComputePieceBounds();
    JoinLaidPieceEnds(TRACK_JOIN_ALL);
    ListOpenEnds();
    ReselectSavedEnd();
    PlacePiers();
    GetTrackServices().terrainRebuild();
    if (gTrackLayout.openEndCount == 0)
        UseStartMarkerAsOpenEnd();
    else
        gTrackEdit.freePlacement = 0;
}

uint32_t CreatePreviewPiece(uint32_t type)
{
    gTrackEdit.inclineClamped = 0;
    int32_t selected = gTrackLayout.selectedOpenEnd;
    if (selected < 0 || static_cast<uint32_t>(selected) >= gTrackLayout.openEndCount) {
        sPreviewBuilt = 0;
        return 0;
    }
    TrackPiece &piece = PieceBeingLaid();
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    if (entry == nullptr || entry->builder == TRACK_BUILD_NONE) {
        // A type without a builder leaves nothing that could be committed.
        piece.curve.modified = 0;
        piece.model = 0;
        piece.catalogueNumber = 0;
        piece.flexible = 0;
        piece.bridge = 0;
        sPreviewBuilt = 0;
        return 0;
    }
    gTrackEdit.currentType = type;
    if (entry->builder == TRACK_BUILD_FLEX) {
        BuildFlexPiece();
        piece.model = 0;
        piece.catalogueNumber = entry->catalogueNumber;
        piece.type = type;
        piece.flexible = 1;
        piece.bridge = 0;
        UpdateFlexPieceEnds(piece);
    } else {
        piece.curve.modified = 0;
        BuildPieceOfType(type, static_cast<int>(gTrackEdit.hand), static_cast<int>(gTrackEdit.endVariant));
        piece.model = TrackTypeModel(type);
        piece.catalogueNumber = entry->catalogueNumber;
        piece.type = type;
        piece.flexible = 0;
        piece.bridge = entry->builder == TRACK_BUILD_BRIDGE;
        ComputeRouteLengths(piece);
    }
    sPreviewBuilt = 1;
    return 1;
}

void RefreshPreviewPiece()
{
    CreatePreviewPiece(gTrackEdit.currentType);
}

void CycleVariant()
{
    gTrackEdit.hand = (gTrackEdit.hand + 1) % 2;
    gTrackEdit.endVariant = (gTrackEdit.endVariant + 1) % 3;
    RefreshPreviewPiece();
}

void SelectNextOpenEnd()
{
    if (gTrackLayout.openEndCount == 0)
        return;
    int32_t next = gTrackLayout.selectedOpenEnd + 1;
    if (next < 0 || static_cast<uint32_t>(next) >= gTrackLayout.openEndCount)
        next = 0;
    gTrackLayout.selectedOpenEnd = next;
    RefreshPreviewPiece();
}

uint32_t SelectOpenEnd(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= gTrackLayout.openEndCount)
        return 1;
    gTrackLayout.selectedOpenEnd = index;
    RefreshPreviewPiece();
    return 1;
}

void ToggleIncline()
{
    int32_t &gradient = gTrackEdit.gradientSelection;
    if (gTrackEdit.endHeight < kHeightLimit)
        gradient = gradient == 0 ? -1 : 0;
    else
        gradient = gradient == 0 ? 1 : 0;
    RefreshPreviewPiece();
}

void RotateStartMarker(float angle)
{
    TrackStartMarker &marker = gTrackLayout.startMarker;
    marker.forward = RotateAroundAxis(marker.forward, kTrackUp, -angle);
    marker.side = RotateAroundAxis(marker.side, kTrackUp, -angle);
    gTrackLayout.openEnds[0].forward = marker.forward;
    gTrackLayout.openEnds[0].side = marker.side;
    RefreshPreviewPiece();
}

/** Sets an end from a frame on the curve: forward as given, side = up x forward, up = forward x side. */
static void SetCurveEnd(OpenEnd &end, const Vector4 &position, const Vector4 &forward)
{
    end.position = Vector4(position.x, position.y, position.z, 0.0f);
    end.forward = Vector4(forward.x, forward.y, forward.z, 0.0f);
    end.side = kTrackUp.Cross(end.forward);
    end.up = end.forward.Cross(end.side);
}

void UpdateFlexPieceEnds(TrackPiece &piece)
{
    float length = piece.curve.Length();
    Vector4 start, far, frame[3];
    piece.curve.FrameAt(length, far, frame);
    if (gTrackEdit.gradientSelection != 0) {
        gTrackEdit.endHeight = -far.z;
        gTrackEdit.inclineClamped = far.z == 0.0f || far.z < -kHeightClampAt;
    }
    SetCurveEnd(piece.ends[1], far, frame[0]);
    piece.curve.FrameAt(0.0f, start, frame);
    SetCurveEnd(piece.ends[0], start, frame[0].Negated());
    piece.endCount = 2;
    piece.routes[0].length = length;
    piece.routes[1].length = length;
    // The far end as it now stands is the one selected once the piece is laid; the build's guess is stale.
    if (&piece == &PieceBeingLaid())
        gTrackLayout.savedEnd.Assign(piece.ends[1]);
    GetTrackServices().terrainRebuild();
}

void ShowTrackRefusal(const char *why)
{
    GetTrackWorldHooks().showMessage(why, kFullBannerColour);
}

const char *CommitPieceRefusal()
{
    if (gTrackLayout.pieceCount >= kMaxLaidPieces)
        return kLayoutFullMessage;
    if (!PieceFitsTable(PieceBeingLaid()))
        return kOffTableMessage;
    return nullptr;
}

uint32_t CommitPiece()
{
    if (!sPreviewBuilt)
        return 0;
    if (const char *why = CommitPieceRefusal()) {
        ShowTrackRefusal(why);
        return 0;
    }
    PushUndo();
    gTrackPieceIds[gTrackLayout.pieceCount] = NewTrackPieceId();
    gTrackLayout.pieceCount++;
    sPreviewBuilt = 0; // the next record is stale until the piece being laid is built again
    if (gTrackEdit.inclineClamped) {
        gTrackEdit.inclineClamped = 0;
        gTrackEdit.gradientSelection = 0;
    }
    RebuildConnections();
    if (gTrackEdit.freePlacement) {
        gTrackLayout.startMarker.position = FindStartMarkerSpot();
        RebuildConnections();
    }
    ClearSelectionFlags();
    return 1;
}

Vector4 FindStartMarkerSpot()
{
    const TrackStartMarker &marker = gTrackLayout.startMarker;
    Vector4 step = marker.side.Scale(kStartMarkerStep);
    float z = 0.0f;
    Vector4 p = marker.position;
    for (uint32_t k = 0; k < kStartMarkerTries; k++) {
        p = p.Add(step);
        if (!PointOverTrack(p, kStartMarkerClearance, z))
            return p;
    }
    p = marker.position;
    for (uint32_t k = 0; k < kStartMarkerTries; k++) {
        p = p.Subtract(step);
        p.w = marker.position.w;
        if (!PointOverTrack(p, kStartMarkerClearance, z))
            return p;
    }
    return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

/**
 * Removes one record: the trains are told, later records move down by one.
 * @return 0 when removed or out of range, the occupancy mask when a rake stands on the piece
 */
static uint32_t RemovePieceRecord(uint32_t index)
{
    uint32_t count = gTrackLayout.pieceCount;
    if (index >= count)
        return 0;
    uint32_t mask = gTrackLayout.pieces[index].occupancyMask;
    if (mask != 0)
        return mask;
    GetTrackServices().renumberRakeTrackIndices(index);
    for (uint32_t i = index; i < count; i++) {
        gTrackLayout.pieces[i].Assign(gTrackLayout.pieces[i + 1]);
        gTrackPieceIds[i] = gTrackPieceIds[i + 1];
    }
    gTrackLayout.pieceCount = count - 1;
    return 0;
}

/** Re-derives the layout after pieces were removed. */
static void FinishDeletion()
{
    if (gTrackLayout.pieceCount > 0) {
        RebuildConnections();
        gTrackLayout.selectedOpenEnd = -1;
    } else {
        // The end that sat on the selected open end stays, laid flat, as the only open end.
        OpenEnd &end = gTrackLayout.openEnds[0];
        const OpenEnd &attach = PieceBeingLaid().ends[0];
        end.position = attach.position;
        end.position.z = 0.0f;
        end.forward = Vector4(attach.forward.x, attach.forward.y, 0.0f).Normalised();
        end.side = Vector4(attach.side.x, attach.side.y, 0.0f).Normalised();
        end.up = kTrackUp;
        end.joined = 0;
        end.owner = 0;
        gTrackEdit.endHeight = 0.0f;
        gTrackLayout.openEndCount = 1;
        gTrackLayout.selectedOpenEnd = 0;
        gTrackEdit.freePlacement = 1;
        PlacePiers();
        GetTrackServices().terrainRebuild();
    }
    if (gTrackLayout.openEndCount > 0)
        CreatePreviewPiece(gTrackEdit.currentType);
    ClearSelectionFlags();
}

uint32_t DeletePiece(uint32_t index)
{
    if (index >= gTrackLayout.pieceCount)
        return 0;
    uint32_t mask = RemovePieceRecord(index);
    if (mask != 0)
        return mask;
    FinishDeletion();
    return 0;
}

TrackDeletion DeleteSelection()
{
    PushUndo();
    TrackSelection &selection = gTrackLayout.selection;
    TrackDeletion deletion = {0, 0};
    for (uint32_t k = 0; k < selection.count; k++) {
        uint32_t index = selection.list[k];
        if (index >= gTrackLayout.pieceCount)
            continue;
        if (RemovePieceRecord(index) != 0) {
            deletion.kept++;
            continue;
        }
        deletion.removed++;
        for (uint32_t later = k + 1; later < selection.count; later++)
            if (selection.list[later] > index)
                selection.list[later]--;
    }
    ClearSelectionFlags();
    if (deletion.removed > 0)
        FinishDeletion();
    return deletion;
}

TrackDeletionNote DescribeDeletion(const TrackDeletion &deletion, char *text, size_t size)
{
    const uint32_t removed = deletion.removed, kept = deletion.kept;
    if (kept > 0 && removed == 0) {
        if (kept == 1)
            snprintf(text, size, "A train stands on that piece: it stays");
        else
            snprintf(text, size, "A train stands on those %u pieces: they stay", kept);
        return TRACK_DELETION_REFUSED;
    }
    if (kept > 0) {
        snprintf(text, size, "%u %s deleted, %u under a train %s: Undo puts %s back", removed,
                 removed == 1 ? "piece" : "pieces", kept, kept == 1 ? "stays" : "stay", removed == 1 ? "it" : "them");
        return TRACK_DELETION_REFUSED;
    }
    if (removed > 1) {
        snprintf(text, size, "%u pieces deleted: Undo puts them back", removed);
        return TRACK_DELETION_NOTICE;
    }
    if (size > 0)
        text[0] = 0;
    return TRACK_DELETION_QUIET;
}

uint32_t FindOpenEndNear(float x, float y, float z, float w, Vector4 &outPosition, Vector4 &outDirection)
{
    Vector4 point(x, y, z, w);
    for (uint32_t k = 0; k < gTrackLayout.openEndCount && k < kMaxOpenEnds; k++) {
        if (static_cast<int32_t>(k) == gTrackLayout.selectedOpenEnd)
            continue;
        const OpenEnd &end = gTrackLayout.openEnds[k];
        if (!(end.position.Subtract(point).LengthSquared() < kNearOpenEndSquared))
            continue;
        outPosition = end.position;
        outDirection = end.forward.Negated();
        return 1;
    }
    return 0;
}

/** Puts the start marker back to the origin facing -x. */
static void ResetStartMarker()
{
    TrackStartMarker &marker = gTrackLayout.startMarker;
    marker.position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    marker.forward = Vector4(-1.0f, 0.0f, 0.0f);
    marker.side = Vector4(0.0f, -1.0f, 0.0f);
    marker.up = kTrackUp;
}

/** @return whether the table holds a run of length ahead of a point along a level heading, with the clearance
 *  round it beside and behind */
static bool RunFitsTable(const Vector4 &at, const Vector4 &forward, float length)
{
    const Vector4 ahead = forward.Scale(length), back = forward.Scale(-kStartClearance);
    const Vector4 side = Vector4(-forward.y, forward.x, 0.0f, 0.0f).Scale(kStartClearance);
    const Vector4 corners[4] = {at.Add(back).Subtract(side), at.Add(ahead).Subtract(side), at.Add(ahead).Add(side),
                                at.Add(back).Add(side)};
    return GetTrackServices().footprintOnTable(corners, 4) != 0;
}

/** @return how many straights the table holds ahead of a point along a heading, at most kStartRunMost */
static uint32_t StraightsAhead(const Vector4 &at, const Vector4 &forward)
{
    const float straight = GetTrackCatalogueEntry(TRACK_STRAIGHT)->length;
    uint32_t n = 0;
    while (n < kStartRunMost && RunFitsTable(at, forward, straight * static_cast<float>(n + 1)))
        n++;
    return n;
}

void KeepStartMarkerOnTable()
{
    if (gTrackLayout.pieceCount != 0)
        return;
    TrackStartMarker &marker = gTrackLayout.startMarker;
    const float straight = GetTrackCatalogueEntry(TRACK_STRAIGHT)->length;
    if (RunFitsTable(marker.position, marker.forward, static_cast<float>(kStartRoomAhead) * straight))
        return;
    // Off the table, at its edge or facing it: the marker goes to the middle of the table's widest part, facing
    // the longest run from there (its own heading where another is no longer), so that the first pieces lie on
    // the table's body.
    Vector4 spot = marker.position;
    if (!GetTrackServices().deepestTablePoint(spot.x, spot.y))
        return;
    // Square to the marker's heading first, as a table's sides mostly stand; the headings between only where none
    // of those has the room.
    Vector4 heading = marker.forward;
    uint32_t longest = 0;
    for (uint32_t step : {kStartHeadings / 4, 1u}) {
        if (longest >= kStartRoomAhead)
            break;
        for (uint32_t k = 0; k < kStartHeadings; k += step) {
            const float angle = 360.0f * static_cast<float>(k) / static_cast<float>(kStartHeadings);
            const Vector4 turned = RotateAroundAxis(marker.forward, kTrackUp, angle);
            const uint32_t run = StraightsAhead(spot, turned);
            if (run > longest) {
                longest = run;
                heading = turned;
            }
        }
    }
    marker.position = Vector4(spot.x, spot.y, 0.0f, marker.position.w);
    marker.forward = heading;
    marker.side = marker.up.Cross(marker.forward);
    UseStartMarkerAsOpenEnd();
    gTrackLayout.savedEnd.Assign(gTrackLayout.openEnds[0]);
    CreatePreviewPiece(gTrackEdit.currentType);
}

void ClearLayout()
{
    ClearUndo();
    gTrackLayout.pieceCount = 0;
    gTrackPiers.count = 0;
    ResetStartMarker();
    UseStartMarkerAsOpenEnd();
    gTrackLayout.savedEnd.Assign(gTrackLayout.openEnds[0]);
    gTrackEdit.currentType = TRACK_STRAIGHT;
    CreatePreviewPiece(TRACK_STRAIGHT);
    gTrackEdit.endVariant = 0;
    gTrackEdit.hand = 0;
    for (uint32_t i = 0; i < kTrackPieceRecords; i++) {
        gTrackLayout.pieces[i].curve.modified = 0;
        gTrackLayout.pieces[i].curve.ResetBuffers();
        gTrackLayout.selection.flags[i] = 0;
    }
    gTrackLayout.selection.count = 0; // indices of a layout that no longer exists
    gFlexSnappedOpenEnd = -1;
    KeepStartMarkerOnTable();
}
