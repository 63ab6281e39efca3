/** @file test_layout_changes.cpp Whether the layout changed since it was loaded, saved or made: every kind of edit
 *  counts; running the trains, setting the points and moving the cameras do not. */
#include <functional>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/world/layout_changes.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/world/layout_fixture.h"

namespace {

class LayoutChanges : public LayoutTest {
protected:
    std::vector<uint8_t> saved; ///< the layout every case starts from

    void SetUp() override
    {
        LayoutTest::SetUp();
        SetUpScenicFixture();
        BuildEveryKind();
        ASSERT_EQ(PlaceFixtureItem(2, Vector4(-20, 30, 0)), 0);
        saved = SavedLayout();
    }
    void TearDown() override
    {
        ClearScenicInstances();
        ResetScenicServices();
        LayoutTest::TearDown();
    }

    /** The saved layout loaded again, as the start of a case. */
    void LoadSaved()
    {
        ASSERT_TRUE(LayoutLoadBytes(saved.data(), saved.size()));
        LayoutMarkUnchanged();
        ASSERT_FALSE(LayoutChangedSinceSave());
    }

    /** @return the first laid piece with three ends (points), -1 when there is none */
    static int32_t FirstPoints()
    {
        for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
            if (gTrackLayout.pieces[i].endCount == 3)
                return static_cast<int32_t>(i);
        return -1;
    }
};

TEST_F(LayoutChanges, EveryKindOfEditCounts)
{
    const struct {
        const char *name;
        std::function<void()> edit;
    } kEdits[] = {
        {"a piece deleted", [] { ASSERT_EQ(DeletePiece(gTrackLayout.pieceCount - 1), 0u); }},
        {"a piece moved", [] { gTrackLayout.pieces[0].position.x += 10; }},
        {"a piece laid",
         [] {
             SelectOpenEnd(0);
             ASSERT_TRUE(CreatePreviewPiece(TRACK_STRAIGHT));
             ASSERT_TRUE(CommitPiece()) << CommitPieceRefusal();
         }},
        {"a train taken away", [] { ASSERT_TRUE(RemoveRake(0)); }},
        {"a train put on the track", [] { ASSERT_EQ(PlaceRake({FIXTURE_COACH}, 5), ADD_TRAIN_PLACED); }},
        {"a table corner moved", [] { gTablePolygons.outlines[0].points[0].x -= 50; }},
        {"the ground raised", [] { gTerrainGrid.v[1000].height += 64; }},
        {"the ground painted", [] { gTerrainGrid.v[1000].material ^= 3; }},
        {"a scenery item placed", [] { ASSERT_EQ(PlaceFixtureItem(2, Vector4(40, -30, 0)), 1); }},
        {"a scenery item moved", [] { MoveScenicInstance(0, Vector4(60, 30, 0)); }},
        {"another room", [] { gFakeWorld.room = 3; }},
    };
    for (const auto &e : kEdits) {
        SCOPED_TRACE(e.name);
        LoadSaved();
        e.edit();
        EXPECT_TRUE(LayoutChangedSinceSave());
        LayoutMarkUnchanged(); // as a save marks it
        EXPECT_FALSE(LayoutChangedSinceSave());
    }
}

// A train that runs moves its vehicles, holds other pieces and carries the eye of the camera that follows it; the
// user sets its throttle and the points ahead of it, and looks round with the cameras, moving them by their pads.
// The file would keep all of it, but none of it is an edit.
TEST_F(LayoutChanges, RunningTheRailwayAndLookingAtItAreNoEdit)
{
    const struct {
        const char *name;
        std::function<void()> deed;
    } kDeeds[] = {
        {"a train run",
         [] {
             const std::vector<uint32_t> held = [] {
                 std::vector<uint32_t> masks;
                 for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
                     masks.push_back(gTrackLayout.pieces[i].occupancyMask);
                 return masks;
             }();
             Drive(0, 2.5f, 1);
             RunFrames(40);
             bool moved = false;
             for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
                 moved = moved || gTrackLayout.pieces[i].occupancyMask != held[i];
             EXPECT_TRUE(moved) << "the train holds other pieces";
         }},
        {"a throttle opened", [] { Drive(0, 1.0f, 0); }},
        {"the points set",
         [] {
             const int32_t points = FirstPoints();
             ASSERT_GE(points, 0);
             gTrackLayout.pieces[points].pointsState ^= 1;
         }},
        {"a camera moved by its pad", [] { gFakeWorld.cameras.cameras[0].requested.x += 40; }},
        {"a camera turned", [] { gFakeWorld.cameras.cameras[2].forward = Vector4(1, 0, 0, 0); }},
        {"another camera chosen", [] { gFakeWorld.cameras.current = 1; }},
        {"a camera set to follow a train", [] { gFakeWorld.cameras.cameras[0] = SampleCamera(2, 0, 1, 3); }},
        {"a following camera moved beside its train", [] { gFakeWorld.cameras.cameras[3].followOffset.z += 5; }},
        {"the eye of a following camera carried along", [] { gFakeWorld.cameras.cameras[3].eye.x += 30; }},
        {"the mesh built again over the same ground", [] { gTerrainGrid.v[1000].flags ^= kTerrainFlagUsed; }},
    };
    for (const auto &d : kDeeds) {
        SCOPED_TRACE(d.name);
        LoadSaved();
        d.deed();
        EXPECT_FALSE(LayoutChangedSinceSave());
    }
    EXPECT_NE(SavedLayout(), saved) << "the file would keep what the deeds changed";
}

// Shunting: a train run into a standing rake couples to it, and the user splits a train again. The same vehicles
// stand on the track, in other rakes and facing other ways: nothing was built or taken away.
TEST_F(LayoutChanges, CouplingAndSplittingTrainsIsNoEdit)
{
    LoadSaved();
    FaceNewTrainsUpLine(true);
    ASSERT_EQ(PlaceRake({FIXTURE_COACH, FIXTURE_COACH}, 5), ADD_TRAIN_PLACED);
    LayoutMarkUnchanged();
    for (uint32_t direction : {0u, 1u}) {
        Drive(0, 2.0f, direction);
        for (uint32_t frames = 0; CountUsedRakes() == 2 && frames < 200; frames++)
            RunFrames(1);
        if (CountUsedRakes() == 1)
            break;
        Drive(0, 0.0f, 0);
    }
    ASSERT_EQ(CountUsedRakes(), 1u) << "the train ran into the coaches";
    EXPECT_FALSE(LayoutChangedSinceSave()) << "coupled";
    // Split where the loco may leave the rest behind.
    for (uint32_t v = 0; v + 1 < gRakes.rakes[0].vehicleCount && CountUsedRakes() == 1; v++)
        DecoupleRakeAt(0, v);
    ASSERT_EQ(CountUsedRakes(), 2u);
    EXPECT_FALSE(LayoutChangedSinceSave()) << "split";
    ASSERT_TRUE(RemoveRake(1));
    EXPECT_TRUE(LayoutChangedSinceSave()) << "a rake taken off the track";
}

} // namespace
