/** @file track_edit.h Joining and layout editing: the piece being laid, commits, deletes, selection, moves. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/track_piece.h"

/**
 * Every laid piece carries an id that stays with it while indices shift (deletes, undo):
 * ids grow in laying order, so the id table is always ascending by index.
 */
extern uint32_t gTrackPieceIds[kTrackPieceRecords];

/** @return a fresh piece id. */
uint32_t NewTrackPieceId();

/** @return true when the ends meet within 2 units and face each other (dot 0.97). */
bool EndsMatch(const OpenEnd &a, const OpenEnd &b);

/** Recomputes boxes, joins, the open-end list, the selected end, piers and the terrain around the track. */
void RebuildConnections();

/**
 * Rebuilds the piece being laid at the selected open end.
 * @param type catalogue type
 * @return 1 when built; 0 when no open end is selected or the type has no builder
 */
uint32_t CreatePreviewPiece(uint32_t type);

/** Rebuilds the piece being laid with the current type. */
void RefreshPreviewPiece();
/** Steps hand and end variant together, then rebuilds. */
void CycleVariant();
/** Selects the next open end (wrapping), then rebuilds. */
void SelectNextOpenEnd();
/**
 * @param index open end to select; an index past the list changes nothing
 * @return 1
 */
uint32_t SelectOpenEnd(int32_t index);
/** The keyboard incline toggle, then a rebuild. */
void ToggleIncline();
/** @param angle degrees; turns the start marker and open end 0 by minus the angle, then rebuilds. */
void RotateStartMarker(float angle);

/** @param piece a flexible piece: recomputes its ends and route lengths from its curve (for the piece being laid,
 *  its far end becomes the end selected once it is laid). */
void UpdateFlexPieceEnds(TrackPiece &piece);

/** @return why the piece being laid cannot be laid (a full layout, its ballast off the table); null when it can */
const char *CommitPieceRefusal();

/**
 * Lays the piece being laid; a refusal shows its message in the banner.
 * @return 1 when the piece being laid became a laid piece; 0 when nothing is built or CommitPieceRefusal refuses
 */
uint32_t CommitPiece();

/**
 * With no piece laid, a start marker without room on the table for two straights ahead of it (off the table, at its
 * edge or facing it) moves to the middle of the table's widest part, facing its longest run from there.
 */
void KeepStartMarkerOnTable();

/** @return a spot beside the start marker with no track within 5 units in plan, or the origin. */
Vector4 FindStartMarkerSpot();

/**
 * @param index piece to delete
 * @return 0 when deleted or nothing to delete; the occupancy mask when a rake stands on the piece
 */
uint32_t DeletePiece(uint32_t index);

/** What DeleteSelection did with the pieces the selection held. */
struct TrackDeletion {
    uint32_t removed; ///< pieces removed
    uint32_t kept;    ///< selected pieces left in place because a rake stands on them
};

/**
 * Deletes every selected piece (one undo step, one rebuild) but those a rake stands on, and empties the selection.
 * @return how many pieces went and how many stayed
 */
TrackDeletion DeleteSelection();

/** What the user is told after a deletion. */
enum TrackDeletionNote : uint32_t {
    TRACK_DELETION_QUIET,   ///< nothing to say: one piece went, the plan shows it
    TRACK_DELETION_NOTICE,  ///< several pieces went: how many, and that Undo puts them back
    TRACK_DELETION_REFUSED, ///< a rake stands on selected pieces, which stay: how many, and why
};

/**
 * @param deletion what DeleteSelection did
 * @param text receives the words to show (empty when quiet)
 * @param size bytes at text
 * @return the kind of note
 */
TrackDeletionNote DescribeDeletion(const TrackDeletion &deletion, char *text, size_t size);

/**
 * The click rules of the selection.
 * @param index piece under the pointer, -1 for none
 * @param modifier 1 while the modifier key is held
 */
void SelectPiece(int32_t index, uint32_t modifier);
/** @param index appends the piece and everything connected to it, depth first. */
void SelectConnected(uint32_t index);
/** Empties the selection, its flags and its list together, so that what is selected is always what is lit. */
void ClearSelectionFlags();

/** What a move or turn of the selection did. */
enum TrackEditResult : uint32_t {
    TRACK_EDIT_DONE,      ///< the selection moved
    TRACK_EDIT_NOTHING,   ///< there was nothing to move
    TRACK_EDIT_OFF_TABLE, ///< refused, kOffTableMoveMessage: a piece the table held would leave it
};

/**
 * Moves the selection. A move that would carry a laid piece off the table (its ballast beyond the edge) is
 * refused with a message, and the selection stays exactly where it was.
 * @param piece the dragged piece
 * @param dx, dy, dz the move
 * @param w passed on to the flexible curves
 */
TrackEditResult MoveSelection(int32_t piece, float dx, float dy, float dz, float w);

/**
 * Turns the selection about an end of a piece; refused as a move is.
 * @param piece the piece whose end is the pivot
 * @param angle degrees
 * @param end the pivot end
 */
TrackEditResult RotateSelection(int32_t piece, float angle, uint32_t end);

/** Snaps the selection onto a nearby unjoined end of the other pieces, unless that carries a piece off the table. */
void SnapSelection();

/**
 * @param outPosition receives the open end's position
 * @param outDirection receives its reversed forward
 * @return 1 when an open end other than the selected one lies within 1 unit of (x, y, z)
 */
uint32_t FindOpenEndNear(float x, float y, float z, float w, Vector4 &outPosition, Vector4 &outDirection);

/** Empties the layout: one open end at the origin facing -x and a straight laid out there. */
void ClearLayout();

/** Message shown when a commit finds the layout full. */
extern const char *const kLayoutFullMessage;
/** The refusal of a piece whose ballast would reach off the table. */
extern const char *const kOffTableMessage;
/** The refusal of a move or turn that would carry a piece off the table. */
extern const char *const kOffTableMoveMessage;

/** Tells the user why an edit of the track was refused, in the refusals' colour. */
void ShowTrackRefusal(const char *why);
