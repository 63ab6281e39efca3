/** @file track_undo.cpp The undo ring and the scratch snapshot.
 *
 * A snapshot keeps only the records in use: its piece array grows to the largest
 * layout it has held and is reused after that. Restoring a snapshot swaps the piece
 * table under the trains' feet, so the pieces' ids (which travel with the records)
 * are matched up to tell the trains where each piece went; the boxes, the curves'
 * picking trees and the free-placement state are derived again from the restored
 * records.
 *
 * Undo leaves nothing selected. The selection belongs to the layout it was made on, and
 * a piece still lit over the restored layout would take the next click on it for a
 * second click and select its whole run: after Undo a click selects what it selects on
 * a layout just loaded, and Delete removes what that click lit.
 */
#include "railway/track/track_undo.h"

#include <utility>

#include "railway/track/flex_edit.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_services.h"
#include "railway/track/track_world_hooks.h"

static LayoutSnapshot sUndoRing[kUndoSlots];
static LayoutSnapshot sScratch;
static TrackSelection sScratchSelection; ///< the selection while the scratch holds the layout
static LayoutSnapshot sHeld;             ///< the layout before an edit that may yet be refused
static uint32_t sUndoCount = 0;
static int32_t sIndexMap[kTrackPieceRecords];

static constexpr uint32_t kSnapshotGrowth = 64;

/** Makes room for count records in a snapshot. */
static void ReserveSnapshot(LayoutSnapshot &snapshot, uint32_t count)
{
    if (snapshot.pieces && snapshot.capacity >= count)
        return;
    uint32_t capacity = (count + kSnapshotGrowth - 1) / kSnapshotGrowth * kSnapshotGrowth;
    if (capacity == 0)
        capacity = kSnapshotGrowth;
    snapshot.pieces = std::make_unique<TrackPiece[]>(capacity);
    snapshot.pieceIds = std::make_unique<uint32_t[]>(capacity);
    snapshot.capacity = capacity;
}

/** Copies the layout's used records and editing state into a snapshot. */
static void SaveSnapshot(LayoutSnapshot &snapshot)
{
    uint32_t count = gTrackLayout.pieceCount;
    ReserveSnapshot(snapshot, count);
    for (uint32_t i = 0; i < count; i++) {
        snapshot.pieces[i].Assign(gTrackLayout.pieces[i]);
        snapshot.pieceIds[i] = gTrackPieceIds[i];
    }
    uint32_t ends = gTrackLayout.openEndCount < kMaxOpenEnds ? gTrackLayout.openEndCount : kMaxOpenEnds;
    for (uint32_t k = 0; k < ends; k++)
        snapshot.openEnds[k].Assign(gTrackLayout.openEnds[k]);
    snapshot.openEndCount = ends;
    snapshot.pieceCount = count;
    snapshot.valid = 1;
    snapshot.selectedEnd = gTrackLayout.selectedOpenEnd;
    snapshot.gradientSelection = gTrackEdit.gradientSelection;
    snapshot.endHeight = gTrackEdit.endHeight;
}

/**
 * Fills sIndexMap with where each current piece stands in the snapshot (-1 gone).
 * Ids ascend with the index in both tables, so one merge pass matches them.
 * @return 1 when any index changed or any piece went
 */
static uint32_t MapPiecesInto(const LayoutSnapshot &snapshot)
{
    uint32_t changed = 0, j = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        uint32_t id = gTrackPieceIds[i];
        while (j < snapshot.pieceCount && snapshot.pieceIds[j] < id)
            j++;
        sIndexMap[i] = j < snapshot.pieceCount && snapshot.pieceIds[j] == id ? static_cast<int32_t>(j) : -1;
        if (sIndexMap[i] != static_cast<int32_t>(i))
            changed = 1;
    }
    return changed;
}

/** @return 1 when no laid piece has an unjoined end: the start marker is the open end. */
static uint32_t EveryLaidEndJoined()
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
            if (!piece.ends[e].joined)
                return 0;
    }
    return 1;
}

/**
 * Copies a snapshot back into the layout and re-derives what it does not hold.
 * @param tellTrains 1 to tell the trains where the pieces went
 */
static void RestoreSnapshot(const LayoutSnapshot &snapshot, uint32_t tellTrains)
{
    uint32_t oldCount = gTrackLayout.pieceCount;
    uint32_t changed = MapPiecesInto(snapshot);
    for (uint32_t i = 0; i < snapshot.pieceCount; i++) {
        gTrackLayout.pieces[i].Assign(snapshot.pieces[i]);
        gTrackPieceIds[i] = snapshot.pieceIds[i];
    }
    for (uint32_t k = 0; k < snapshot.openEndCount; k++)
        gTrackLayout.openEnds[k].Assign(snapshot.openEnds[k]);
    gTrackEdit.gradientSelection = snapshot.gradientSelection;
    gTrackLayout.pieceCount = snapshot.pieceCount;
    gTrackLayout.openEndCount = snapshot.openEndCount;
    gTrackEdit.endHeight = snapshot.endHeight;
    int32_t stored = snapshot.selectedEnd;
    if (stored >= 0 && static_cast<uint32_t>(stored) < snapshot.openEndCount)
        gTrackLayout.selectedOpenEnd = stored;
    int32_t &selected = gTrackLayout.selectedOpenEnd;
    if (selected >= 0 && static_cast<uint32_t>(selected) >= gTrackLayout.openEndCount)
        selected = -1;
    gFlexSnappedOpenEnd = -1;
    // The record after the restored pieces may hold a laid piece of the newer layout: always rebuild it.
    RefreshPreviewPiece();
    ComputePieceBounds();
    gTrackEdit.freePlacement = EveryLaidEndJoined();
    if (tellTrains && changed)
        GetTrackWorldHooks().remapRakeTrackIndices(sIndexMap, oldCount);
}

/** @return the slot the next snapshot goes into; a full ring drops its oldest. */
static LayoutSnapshot &NextUndoSlot()
{
    if (sUndoCount == kUndoSlots) {
        // The oldest slot's arrays are reused by the newest.
        for (uint32_t s = 0; s + 1 < kUndoSlots; s++)
            std::swap(sUndoRing[s], sUndoRing[s + 1]);
        sUndoCount = kUndoSlots - 1;
    }
    return sUndoRing[sUndoCount];
}

void PushUndo()
{
    SaveSnapshot(NextUndoSlot());
    sUndoCount++;
}

void HoldUndo()
{
    SaveSnapshot(sHeld);
}

void PushHeldUndo()
{
    if (!sHeld.valid)
        return;
    std::swap(NextUndoSlot(), sHeld);
    sUndoCount++;
    sHeld.valid = 0;
}

uint32_t Undo()
{
    if (sUndoCount == 0)
        return 0;
    RestoreSnapshot(sUndoRing[sUndoCount - 1], 1);
    ClearSelectionFlags();
    PlacePiers();
    GetTrackServices().terrainRebuild();
    GetTrackWorldHooks().inclineIndicator();
    if (sUndoCount >= 2)
        sUndoCount--;
    return sUndoCount;
}

uint32_t UndoCommand()
{
    return Undo();
}

uint32_t UndoAvailable()
{
    return sUndoRing[0].valid;
}

uint32_t UndoCount()
{
    return sUndoCount;
}

void ClearUndo()
{
    sUndoCount = 0;
    sUndoRing[0].valid = 0;
    sHeld.valid = 0;
}

void BuildTrackTemplates()
{
    SaveSnapshot(sScratch);
    sScratchSelection = gTrackLayout.selection;
    ClearLayout();
    GetTrackWorldHooks().buildTrackMeshes();
    RestoreSnapshot(sScratch, 0);
    gTrackLayout.selection = sScratchSelection; // the same pieces at the same indices: it marks the same pieces
    PlacePiers();
    sScratch.valid = 0;
}
