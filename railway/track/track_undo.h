/** @file track_undo.h Undo: a ring of ten layout snapshots and a scratch snapshot. */
#pragma once

#include <cstdint>
#include <memory>

#include "railway/track/track_piece.h"

constexpr uint32_t kUndoSlots = 10; ///< snapshots kept for undo

/** A copy of the laid pieces, the open-end list and the editing state. */
struct LayoutSnapshot {
    std::unique_ptr<TrackPiece[]> pieces; ///< copies of the laid pieces; room for capacity records
    std::unique_ptr<uint32_t[]> pieceIds; ///< the pieces' ids, parallel to pieces
    uint32_t capacity;                    ///< records pieces has room for (grows, never shrinks)
    OpenEnd openEnds[kMaxOpenEnds];       ///< copies of the open-end list
    uint32_t openEndCount;                ///< open ends held
    uint32_t pieceCount;                  ///< pieces held
    uint32_t valid;                       ///< 1 once written
    int32_t selectedEnd;                  ///< the selected open end at the time (-1 none)
    int32_t gradientSelection;            ///< the gradient selection at the time
    float endHeight;                      ///< the end height at the time
};

/** Saves the current layout into the next undo slot. */
void PushUndo();

/**
 * Keeps the layout as it stands for an edit that may yet be refused at every step (a drag): PushHeldUndo makes it
 * the newest undo step once a step is taken, and a drag refused throughout leaves no step that changes nothing.
 */
void HoldUndo();

/** Pushes the layout HoldUndo kept as the newest undo step, once; nothing when none is held. */
void PushHeldUndo();

/** @return the new undo count, after restoring the latest snapshot (0 when there was none). */
uint32_t Undo();

/** @return Undo(). */
uint32_t UndoCommand();

/** @return the valid flag of the oldest slot. */
uint32_t UndoAvailable();

/** @return the number of undo slots in use. */
uint32_t UndoCount();

/** Empties the undo store: count 0, the oldest slot invalid. */
void ClearUndo();

/** Keeps the layout in the scratch snapshot while the track meshes are rebuilt. */
void BuildTrackTemplates();
