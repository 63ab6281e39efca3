/** @file track_select.cpp Selecting pieces, and moving, turning and snapping the selection.
 *
 * A selection is moved or turned rigidly, then snapped: its unjoined ends are compared
 * with the unjoined ends of the rest of the layout, and when one comes within 5 units of
 * another and roughly faces it, the selection is turned to face it exactly and shifted
 * onto it. Only the nearest such end takes the selection, once a move. The drag that moves
 * the selection keeps its own grip: a snap holds the selection only while the pointer keeps
 * it within reach, and a drag leads a piece away from its neighbours as readily as back.
 */
#include <cmath>
#include <memory>

#include "railway/track/flex_edit.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_end_hash.h"
#include "railway/track/track_footprint.h"
#include "railway/track/track_maths.h"

static constexpr uint32_t kMaxSnapEnds = 256;
static constexpr float kSnapReachSquared = 25.0f;
static constexpr float kSnapFacingDot = 0.5f;
static constexpr float kPivotEndSquared = 0.01f;
static constexpr float kFlexFollowSquared = 0.0001f;
static constexpr float kCosineClamp = 0.9999999f;

static uint32_t sConnectedStack[kMaxPieceEnds * kTrackPieceRecords + 1];

/** @return the position of index in the selection list, -1 when not listed. */
static int32_t ListedAt(uint32_t index)
{
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++)
        if (selection.list[k] == index)
            return static_cast<int32_t>(k);
    return -1;
}

/** Sets the flags of records 0 to the piece count from the list. */
static void FlagListedPieces()
{
    TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t i = 0; i <= gTrackLayout.pieceCount; i++)
        selection.flags[i] = 0;
    for (uint32_t k = 0; k < selection.count; k++)
        if (selection.list[k] < kTrackPieceRecords)
            selection.flags[selection.list[k]] = 1;
}

void ClearSelectionFlags()
{
    // The list goes with the flags: a piece listed but not lit would take the next click on it for a second
    // click and select its whole run.
    for (uint32_t i = 0; i < kTrackPieceRecords; i++)
        gTrackLayout.selection.flags[i] = 0;
    gTrackLayout.selection.count = 0;
}

void SelectConnected(uint32_t index)
{
    // Depth first, ends in order: children are pushed in reverse so the first end is visited first.
    TrackSelection &selection = gTrackLayout.selection;
    uint32_t depth = 0;
    sConnectedStack[depth++] = index;
    while (depth > 0) {
        uint32_t i = sConnectedStack[--depth];
        if (ListedAt(i) >= 0 || selection.count >= kTrackPieceRecords)
            continue;
        selection.list[selection.count++] = i;
        const TrackPiece &piece = gTrackLayout.pieces[i];
        uint32_t ends = piece.endCount < kMaxPieceEnds ? piece.endCount : kMaxPieceEnds;
        for (uint32_t e = ends; e-- > 0;) {
            int32_t other = piece.connections[e].piece;
            if (other >= 0 && static_cast<uint32_t>(other) < gTrackLayout.pieceCount)
                sConnectedStack[depth++] = other;
        }
    }
}

/** Removes the entry at a list position, keeping the order of the rest. */
static void RemoveListed(uint32_t at)
{
    TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = at; k + 1 < selection.count; k++)
        selection.list[k] = selection.list[k + 1];
    selection.count--;
}

void SelectPiece(int32_t index, uint32_t modifier)
{
    TrackSelection &selection = gTrackLayout.selection;
    uint32_t count = gTrackLayout.pieceCount;
    if (index > static_cast<int32_t>(count))
        return;
    if (index == static_cast<int32_t>(count) && !gTrackEdit.freePlacement)
        return;
    if (index < 0) {
        if (!modifier)
            selection.count = 0;
        FlagListedPieces();
        return;
    }
    uint32_t i = static_cast<uint32_t>(index);
    int32_t at = ListedAt(i);
    if (!modifier) {
        if (at < 0) {
            selection.list[0] = i;
            selection.count = 1;
        } else if (selection.count == 1) {
            selection.count = 0;
            SelectConnected(i);
        }
    } else if (at < 0) {
        selection.list[selection.count++] = i;
    } else {
        RemoveListed(static_cast<uint32_t>(at));
    }
    FlagListedPieces();
}

/** @return 1 when the selection is exactly the piece being laid. */
static uint32_t SelectionIsPieceBeingLaid()
{
    const TrackSelection &selection = gTrackLayout.selection;
    return selection.count == 1 && selection.list[0] == gTrackLayout.pieceCount;
}

/** Moves one piece, its ends and its curve. */
static void TranslatePiece(TrackPiece &piece, const Vector4 &d, float w)
{
    piece.position = piece.position.Add(d);
    for (uint32_t e = 0; e < kMaxPieceEnds; e++)
        piece.ends[e].position = piece.ends[e].position.Add(d);
    if (piece.flexible)
        piece.curve.Translate(Vector4(d.x, d.y, d.z, w));
}

/** Moves every selected piece. */
static void TranslateSelection(const Vector4 &d, float w)
{
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++)
        if (selection.list[k] <= gTrackLayout.pieceCount)
            TranslatePiece(gTrackLayout.pieces[selection.list[k]], d, w);
}

/** Turns one piece about a pivot: frame, position, ends and curve; up axes stay. */
static void TurnPiece(TrackPiece &piece, float angle, const Vector4 &pivot)
{
    piece.forward = RotateAroundAxis(piece.forward, kTrackUp, angle);
    piece.side = RotateAroundAxis(piece.side, kTrackUp, angle);
    piece.position = pivot.Add(RotateAroundAxis(piece.position.Subtract(pivot), kTrackUp, angle));
    for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
        OpenEnd &end = piece.ends[e];
        end.position = pivot.Add(RotateAroundAxis(end.position.Subtract(pivot), kTrackUp, angle));
        end.forward = RotateAroundAxis(end.forward, kTrackUp, angle);
        end.side = RotateAroundAxis(end.side, kTrackUp, angle);
    }
    if (piece.flexible)
        piece.curve.Rotate(angle, pivot);
}

/** Turns every selected piece about a pivot (a copy: the pivot is often an end that turns with them). */
static void TurnSelection(float angle, const Vector4 pivot)
{
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++)
        if (selection.list[k] <= gTrackLayout.pieceCount)
            TurnPiece(gTrackLayout.pieces[selection.list[k]], angle, pivot);
}

/** @return 1 when an end of a selected piece lies on the selected open end. */
static uint32_t SelectionHoldsSelectedOpenEnd()
{
    int32_t selected = gTrackLayout.selectedOpenEnd;
    if (selected < 0 || static_cast<uint32_t>(selected) >= gTrackLayout.openEndCount)
        return 0;
    const Vector4 &at = gTrackLayout.openEnds[selected].position;
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++) {
        if (selection.list[k] > gTrackLayout.pieceCount)
            continue;
        const TrackPiece &piece = gTrackLayout.pieces[selection.list[k]];
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
            if (piece.ends[e].position.Subtract(at).LengthSquared() < kFlexFollowSquared)
                return 1;
    }
    return 0;
}

/**
 * Keeps the flexible piece being laid consistent with what it is snapped to: when only
 * one of its two ends moves with the selection (the start it hangs from, or the open end
 * its far end is snapped to), the far end lets go.
 */
static void KeepFlexAttachmentConsistent(FlexCurve &curve, uint32_t follows)
{
    if (!curve.attached)
        return;
    int32_t snapped = gFlexSnappedOpenEnd;
    uint32_t targetMoves = 0;
    if (snapped >= 0 && static_cast<uint32_t>(snapped) < gTrackLayout.openEndCount) {
        uint32_t owner = gTrackLayout.openEnds[snapped].owner;
        targetMoves = owner < kTrackPieceRecords && gTrackLayout.selection.flags[owner];
    }
    if (follows == targetMoves)
        return;
    curve.attached = 0;
    gFlexSnappedOpenEnd = -1;
}

/** The selected pieces as a move or turn found them, to put back when it is refused. */
static std::unique_ptr<TrackPiece[]> sBefore;
static uint32_t sBeforeCapacity = 0;
/** Which selected laid pieces the table held before the move or turn. */
static uint8_t sFitted[kTrackPieceRecords];

/** Keeps a copy of every selected piece, and notes which laid ones the table holds. */
static void KeepSelectionBefore()
{
    const TrackSelection &selection = gTrackLayout.selection;
    if (sBeforeCapacity < selection.count) {
        sBefore.reset(new TrackPiece[selection.count]);
        sBeforeCapacity = selection.count;
    }
    for (uint32_t k = 0; k < selection.count; k++) {
        const uint32_t index = selection.list[k];
        if (index <= gTrackLayout.pieceCount)
            sBefore[k].Assign(gTrackLayout.pieces[index]);
        if (index < gTrackLayout.pieceCount)
            sFitted[index] = PieceFitsTable(gTrackLayout.pieces[index]) ? 1 : 0;
    }
}

/** Puts every selected piece back as KeepSelectionBefore found it. */
static void PutSelectionBack()
{
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++)
        if (selection.list[k] <= gTrackLayout.pieceCount)
            gTrackLayout.pieces[selection.list[k]].Assign(sBefore[k]);
}

/**
 * @return 1 when a selected laid piece that the table held before the move no longer fits it. A piece that did
 * not fit already (laid before the table was made smaller under it) may still be moved, back onto it above all.
 */
static uint32_t SelectionLeftTable()
{
    const TrackSelection &selection = gTrackLayout.selection;
    for (uint32_t k = 0; k < selection.count; k++) {
        uint32_t index = selection.list[k];
        if (index < gTrackLayout.pieceCount && sFitted[index] && !PieceFitsTable(gTrackLayout.pieces[index]))
            return 1;
    }
    return 0;
}

/** Refuses a move or turn that carried a piece off the table: everything goes back and the user is told. */
static TrackEditResult RefuseOffTable()
{
    PutSelectionBack();
    ShowTrackRefusal(kOffTableMoveMessage);
    return TRACK_EDIT_OFF_TABLE;
}

TrackEditResult MoveSelection(int32_t piece, float dx, float dy, float dz, float w)
{
    if (gTrackLayout.selection.count == 0)
        return TRACK_EDIT_NOTHING;
    Vector4 d(dx, dy, dz);
    uint32_t onlyPreview = SelectionIsPieceBeingLaid();
    // Whether the flexible piece being laid hangs from the selection is judged before anything moves.
    uint32_t flexFollows = 0;
    TrackPiece &preview = PieceBeingLaid();
    bool flexPreview = gTrackLayout.selectedOpenEnd >= 0 && gTrackEdit.currentType == TRACK_FLEXIBLE;
    if (flexPreview)
        flexFollows = SelectionHoldsSelectedOpenEnd();
    if (!onlyPreview)
        KeepSelectionBefore();
    TranslateSelection(d, w);
    if (!onlyPreview && SelectionLeftTable())
        return RefuseOffTable();
    if (onlyPreview)
        gTrackLayout.startMarker.position = gTrackLayout.startMarker.position.Add(d);
    if (flexPreview) {
        KeepFlexAttachmentConsistent(preview.curve, flexFollows);
        if (flexFollows && !gTrackLayout.selection.flags[gTrackLayout.pieceCount])
            preview.curve.Translate(Vector4(dx, dy, dz, w));
    }
    if (onlyPreview) {
        if (gTrackLayout.openEndCount > 0) {
            OpenEnd &last = gTrackLayout.openEnds[gTrackLayout.openEndCount - 1];
            last.position = last.position.Add(d);
        }
        RefreshPreviewPiece();
        return TRACK_EDIT_DONE;
    }
    SnapSelection();
    RebuildConnections();
    if (gTrackLayout.selectedOpenEnd >= 0)
        RefreshPreviewPiece();
    return TRACK_EDIT_DONE;
}

TrackEditResult RotateSelection(int32_t piece, float angle, uint32_t end)
{
    if (SelectionIsPieceBeingLaid()) {
        RotateStartMarker(angle);
        return TRACK_EDIT_DONE;
    }
    if (piece < 0 || static_cast<uint32_t>(piece) > gTrackLayout.pieceCount || end >= kMaxPieceEnds)
        return TRACK_EDIT_NOTHING;
    KeepSelectionBefore();
    TurnSelection(angle, gTrackLayout.pieces[piece].ends[end].position);
    if (SelectionLeftTable())
        return RefuseOffTable();
    RebuildConnections();
    if (gTrackLayout.selectedOpenEnd >= 0)
        RefreshPreviewPiece();
    return TRACK_EDIT_DONE;
}

/** The unjoined ends on either side of a snap. */
struct SnapEnds {
    OpenEnd ends[kMaxSnapEnds]; ///< copies of the ends
    uint32_t count;             ///< entries in ends
};

static SnapEnds sSelectedEnds, sOtherEnds;

/** Fills the two snap lists in piece order after joining the pieces on each side among themselves. */
static void ListSnapEnds()
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
            piece.ends[e].joined = 0;
            piece.connections[e].piece = -1;
        }
    }
    JoinLaidPieceEnds(TRACK_JOIN_SAME_SELECTION);
    sSelectedEnds.count = 0;
    sOtherEnds.count = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        SnapEnds &list = gTrackLayout.selection.flags[i] ? sSelectedEnds : sOtherEnds;
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++) {
            if (piece.ends[e].joined || list.count >= kMaxSnapEnds)
                continue;
            list.ends[list.count].Assign(piece.ends[e]);
            list.ends[list.count].owner = i;
            list.count++;
        }
    }
}

/** @return the signed turn in degrees that makes a's reversed forward point along b's forward. */
static float SnapTurn(const OpenEnd &a, const OpenEnd &b)
{
    Vector4 ra = a.forward.Negated();
    Vector4 fa = Vector4(ra.x, ra.y, 0.0f).Normalised();
    Vector4 fb = Vector4(b.forward.x, b.forward.y, 0.0f).Normalised();
    float c = MKDot3(fa, fb);
    if (c > kCosineClamp)
        c = 1.0f;
    if (c < -kCosineClamp)
        c = -1.0f;
    float turn = std::acos(c) * (180.0f / 3.1415927f);
    Vector4 cross = ra.Cross(b.forward);
    bool zero = cross.x == 0.0f && cross.y == 0.0f && cross.z == 0.0f;
    return cross.z > 0.0f || zero ? turn : -turn;
}

/** @return the end of a piece lying on a point, 0 when none does. */
static uint32_t EndAt(const TrackPiece &piece, const Vector4 &point)
{
    for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
        if (piece.ends[e].position.Subtract(point).LengthSquared() < kPivotEndSquared)
            return e;
    return 0;
}

void SnapSelection()
{
    if (gTrackLayout.pieceCount < 2)
        return;
    ListSnapEnds();
    // One snap, onto the nearest facing end: a second one would start from ends the first has
    // already moved, and could carry the selection a whole piece along or turn it onto a side road.
    const OpenEnd *a = nullptr, *b = nullptr;
    float nearest = kSnapReachSquared;
    for (uint32_t ia = 0; ia < sSelectedEnds.count; ia++) {
        const OpenEnd &mine = sSelectedEnds.ends[ia];
        for (uint32_t ib = 0; ib < sOtherEnds.count; ib++) {
            const OpenEnd &other = sOtherEnds.ends[ib];
            if (!TrackEndsFace(mine.position, mine.forward, other.position, other.forward, kSnapReachSquared,
                               kSnapFacingDot))
                continue;
            float distance = mine.position.Subtract(other.position).LengthSquared();
            if (a != nullptr && !(distance < nearest))
                continue;
            a = &mine;
            b = &other;
            nearest = distance;
        }
    }
    if (a == nullptr)
        return;
    uint32_t owner = a->owner;
    uint32_t pivotEnd = EndAt(gTrackLayout.pieces[owner], a->position);
    // A snap that would carry a piece off the table is not taken: the selection stays where the move left it.
    KeepSelectionBefore();
    TurnSelection(SnapTurn(*a, *b), gTrackLayout.pieces[owner].ends[pivotEnd].position);
    Vector4 d = gTrackLayout.pieces[owner].ends[pivotEnd].position.Subtract(b->position);
    TranslateSelection(d.Negated(), 0.0f);
    if (SelectionLeftTable())
        PutSelectionBack();
}
