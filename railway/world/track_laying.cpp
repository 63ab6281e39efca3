/** @file track_laying.cpp Laying track from the track screen: the track code builds and checks the piece, the
 *  World says in its banner why a piece is refused. */
#include "railway/world/track_laying.h"

#include "railway/track/track_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"
#include "railway/world/world.h"

void ChooseTrackPiece(uint32_t type)
{
    CreatePreviewPiece(type);
}

const char *const kOpenEndOutOfView = "Cannot add track: the open end is out of view";

void AddTrackAtOpenEnd()
{
    if (gTrackLayout.selectedOpenEnd < 0) {
        ShowError("Cannot add track without first selecting an open end");
        return;
    }
    if (!IsPreviewVisible()) {
        ShowError(kOpenEndOutOfView);
        return;
    }
    if (const char *why = CommitPieceRefusal()) {
        ShowError(why);
        return;
    }
    CommitPiece();
    CreatePreviewPiece(gTrackEdit.currentType);
}
