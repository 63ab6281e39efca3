/** @file test_layout_changes.cpp Whether the layout changed since it was loaded, saved or made: every kind of edit
 *  counts, a running train and the eye of a camera riding it do not. */
#include <functional>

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
};

TEST_F(LayoutChanges, EveryKindOfEditCounts)
{
    const struct {
        const char *name;
        std::function<void()> edit;
    } kEdits[] = {
        {"a piece deleted", [] { ASSERT_EQ(DeletePiece(gTrackLayout.pieceCount - 1), 0u); }},
        {"a piece moved", [] { gTrackLayout.pieces[0].position.x += 10; }},
        {"a train taken away", [] { ResetTrains(); }},
        {"a vehicle turned round", [] { gRakes.rakes[0].vehicles[1].reversed ^= 1; }},
        {"a table corner moved", [] { gTablePolygons.outlines[0].points[0].x -= 50; }},
        {"the ground raised", [] { gTerrainGrid.v[1000].height += 64; }},
        {"the ground painted", [] { gTerrainGrid.v[1000].material ^= 3; }},
        {"a scenery item placed", [] { ASSERT_EQ(PlaceFixtureItem(2, Vector4(40, -30, 0)), 1); }},
        {"another room", [] { gFakeWorld.room = 3; }},
        {"a camera moved", [] { gFakeWorld.cameras.cameras[0].requested.x += 40; }},
        {"a camera turned", [] { gFakeWorld.cameras.cameras[2].forward = Vector4(1, 0, 0, 0); }},
        {"a following camera moved beside its train", [] { gFakeWorld.cameras.cameras[3].followOffset.z += 5; }},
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

// A train that runs moves its vehicles, turns their wheels and carries the eye of the camera that follows it; a
// camera eases the last fraction towards where it was asked to be. None of it is an edit.
TEST_F(LayoutChanges, ARunningTrainAndTheCamerasRidingItAreNoEdit)
{
    LoadSaved();
    Rake &rake = gRakes.rakes[0];
    ASSERT_TRUE(rake.inUse);
    rake.throttle = 2.5f;
    for (uint32_t i = 0; i < rake.vehicleCount; i++) {
        rake.vehicles[i].bogies[0].distance += 3.0f;
        rake.vehicles[i].bogies[0].position.x += 3.0f;
        rake.vehicles[i].wheelAngles[0] += 1.0f;
    }
    gFakeWorld.cameras.cameras[3].eye.x += 30;   // follows the train
    gFakeWorld.cameras.cameras[5].forward.x = 1; // watches it
    gFakeWorld.cameras.cameras[0].eye.y += 2;    // still easing to where it was asked
    gFakeWorld.cameras.cameras[0].requested.y += 0.001f;
    gTerrainGrid.v[1000].flags ^= kTerrainFlagUsed; // the mesh built again over the same ground
    EXPECT_NE(SavedLayout(), saved) << "the file would hold the train where it now stands";
    EXPECT_FALSE(LayoutChangedSinceSave());
}

} // namespace
