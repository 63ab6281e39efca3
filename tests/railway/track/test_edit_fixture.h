/** @file test_edit_fixture.h Laying real pieces through the editing operations, for the editing tests. */
#pragma once

#include <gtest/gtest.h>

#include "railway/track/track_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"
#include "tests/railway/track/track_fixture.h"

/** An empty layout with every hook at its default. */
inline void FreshLayout()
{
    ResetTrackTables();
    ResetTrackWorldHooks();
    ClearLayout();
}

/** Lays a piece of a type at the selected open end as the track-laying screen does. @return its index. */
inline uint32_t AddTrack(uint32_t type)
{
    EXPECT_EQ(CreatePreviewPiece(type), 1u);
    uint32_t index = gTrackLayout.pieceCount;
    EXPECT_EQ(CommitPiece(), 1u);
    return index;
}

/** Lays a piece from a frame of our choosing (a level end at position facing forward). @return its index. */
inline uint32_t AddTrackAt(uint32_t type, const Vector4 &position, const Vector4 &forward)
{
    OpenEnd end{};
    end.position = position;
    end.forward = forward;
    end.side = Vector4(0, 0, 1).Cross(forward);
    end.up = forward.Cross(end.side);
    SetOpenEnd(end);
    return AddTrack(type);
}

/** Sets the selection list and its flags. */
inline void SetSelection(std::initializer_list<uint32_t> pieces)
{
    gTrackLayout.selection.count = 0;
    ClearSelectionFlags();
    for (uint32_t p : pieces) {
        gTrackLayout.selection.list[gTrackLayout.selection.count++] = p;
        gTrackLayout.selection.flags[p] = 1;
    }
}

/** @return the selection list as a vector. */
inline std::vector<uint32_t> SelectionList()
{
    const TrackSelection &s = gTrackLayout.selection;
    return std::vector<uint32_t>(s.list, s.list + s.count);
}

/** Test fixture: a fresh layout before each test and default hooks after it. */
class TrackEditTest : public ::testing::Test {
protected:
    void SetUp() override { FreshLayout(); }
    void TearDown() override
    {
        ResetTrackWorldHooks();
        ResetTrackServices();
    }
};
