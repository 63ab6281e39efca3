/** @file test_terrain_edit.cpp The terrain brushes, tool settings, smooth sampling, ray picking and the
 *  track's terrain hooks. */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "railway/scenery/terrain/terrain_hooks.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

// Runs the brushes, tool settings, height sampling, ray picking and track hooks on the global
// terrain grid and checks the stored words or the returned heights. StartTerrain and StopTerrain
// bracket each test, since grid, mesh and device are shared globals. Stored heights count 64 to
// the world unit, and up is negative z. Tests that sample or pick first add a table and call
// TerrainRebuildWithTable, then set heights directly in the grid.
class TerrainEditTest : public ::testing::Test {
protected:
    void SetUp() override { device_ = StartTerrain(); }
    void TearDown() override { StopTerrain(device_); }
    GfxRecordingDevice *device_ = nullptr;
};

// This is one more than vertex 128, which SetHeights and the sampling tests place at world (0, 0),
// so the two indices must not be swapped.
constexpr int32_t kCentre = 129; ///< the brush centre vertex of world (0, 0)

TEST_F(TerrainEditTest, HeightBrushTable)
{
    struct Case {
        const char *name;
        int16_t start;
        int32_t amount;
        int32_t times;
        int16_t centre;
    };
    // Raising 32700 by 192 would give 32892, which wraps to a negative number in 16 bits, hence
    // the stop at 32767. The two flatten cases mirror each other; rounding downwards would turn
    // the negative one into -782.
    const Case cases[] = {
        {"raise adds 192 at the centre", 0, kTerrainBrushRaise, 1, 192},
        {"raise saturates at the top", 32700, kTerrainBrushRaise, 1, 32767},
        {"lower stops at the floor", 0, kTerrainBrushLower, 3, -256},
        {"flatten 1000", 1000, kTerrainBrushFlatten, 1, 781},
        {"flatten -1000 truncates towards zero", -1000, kTerrainBrushFlatten, 1, -781},
        {"amount 0 changes nothing", 500, 0, 1, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is larger than the grid, so each case starts from its own height whatever
        // the last one left.
        SetHeights(-1000, -1000, 1000, 1000, c.start);
        for (int k = 0; k < c.times; k++)
            TerrainHeightBrush(0, 0, 40, c.amount);
        EXPECT_EQ(TerrainWord(kCentre, kCentre).height, c.centre);
    }
}

TEST_F(TerrainEditTest, RaiseFallsOffToNothingAtTheRim)
{
    int32_t before = gTerrainMesh.rebuildCount;
    TerrainHeightBrush(0, 0, 40, kTerrainBrushRaise); // r = 10 cells
    // One stroke causes exactly one rebuild.
    EXPECT_EQ(gTerrainMesh.rebuildCount, before + 1);
    // Ten cells out, the factor 1 - 100/100 is 0.
    EXPECT_EQ(TerrainWord(kCentre - 10, kCentre).height, 0);
    // The product is 0.19 x 192 = 36.48, stored as 36.
    EXPECT_EQ(TerrainWord(kCentre - 9, kCentre).height, 36); // (1 - 81/100) x 192
    EXPECT_EQ(TerrainWord(kCentre + 10, kCentre).height, 0); // the visited square stops short of ci + n
    EXPECT_EQ(TerrainWord(kCentre, kCentre - 11).height, 0);
}

TEST_F(TerrainEditTest, BrushesOffTheGridOrWithBadNumbersTouchNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Besides NaN and infinity there is 1e30, which is finite but too large for an integer index,
    // and -5000, an ordinary position off the grid.
    const float points[][3] = {{nan, 0, 40}, {0, inf, 40}, {0, 0, nan}, {1e30f, 0, 40}, {-5000, 0, 40}};
    for (const auto &p : points) {
        TerrainHeightBrush(p[0], p[1], p[2], kTerrainBrushRaise);
        TerrainPaintBrush(p[0], p[1], p[2], 4);
    }
    for (const TerrainVertexWord &w : gTerrainGrid.v)
        ASSERT_EQ(w.height, 0);
    // Near a corner only the part on the grid changes; row 256 never does.
    TerrainHeightBrush(510, 510, 100, kTerrainBrushRaise);
    EXPECT_GT(TerrainWord(255, 255).height, 0);
    // The brush reaches 25 cells from the corner, so index 256 lies within its radius and stays 0
    // only because the brush stops at 255.
    for (int32_t k = 0; k < kTerrainVertices; k++) {
        EXPECT_EQ(TerrainWord(256, k).height, 0);
        EXPECT_EQ(TerrainWord(k, 256).height, 0);
    }
}

TEST_F(TerrainEditTest, PaintMarksTheCircleAndFlattenClearsIt)
{
    TerrainPaintBrush(0, 0, 40, 9);
    int32_t painted = 0;
    for (int32_t i = 0; i < kTerrainVertices; i++)
        for (int32_t j = 0; j < kTerrainVertices; j++) {
            const TerrainVertexWord &w = TerrainWord(i, j);
            int32_t d2 = (i - kCentre) * (i - kCentre) + (j - kCentre) * (j - kCentre);
            // The visited square stops short of ci + n, as for the height brush.
            bool inside = d2 <= 100 && i < kCentre + 10 && j < kCentre + 10;
            // The flag is compared for every vertex, so paint outside the circle fails as surely
            // as a gap inside it.
            EXPECT_EQ((w.flags & kTerrainFlagPainted) != 0, inside) << i << "," << j;
            if (inside) {
                EXPECT_EQ(w.material, 9);
            }
            painted += inside;
        }
    // A circle of radius 10 holds 317 grid points; leaving out (10, 0) and (0, 10), which the
    // visited square does not reach, makes 315.
    EXPECT_EQ(painted, 315);
    TerrainFlatten();
    for (const TerrainVertexWord &w : gTerrainGrid.v)
        ASSERT_EQ(w.flags & kTerrainFlagPainted, 0);
}

TEST_F(TerrainEditTest, ToolSettings)
{
    gTerraform.cursor = Vector4(5, 6, 7, 0);
    gTerraform.size = 100;
    IncreaseToolSize();
    EXPECT_EQ(gTerraform.size, 100);
    // At the upper limit of 100 the size stays, but the call still clears the cursor.
    EXPECT_EQ(gTerraform.cursor.x, 0);
    gTerraform.size = 2;
    DecreaseToolSize();
    EXPECT_EQ(gTerraform.size, 2);
    IncreaseToolSize();
    EXPECT_EQ(gTerraform.size, 3);
    // Each pair is the argument and the stored material: the argument counts from 1, and 0 is held
    // at 0 instead of wrapping round.
    const uint32_t picks[][2] = {{0, 0}, {1, 0}, {15, 14}};
    for (const auto &p : picks) {
        SetPaintMaterial(p[0]);
        EXPECT_EQ(gTerraform.paintMaterial, p[1]);
    }
    SetTerraformTool(3);
    SetPaintMaterial(6);
    // The earlier steps moved the cursor, so it is put back to have the stroke centred on kCentre.
    gTerraform.cursor = Vector4(0, 0, 0, 0);
    ApplyTerraformTool();
    // Material 6 was picked, and the grid receives the stored value 5.
    EXPECT_EQ(TerrainWord(kCentre, kCentre).material, 5);
}

TEST_F(TerrainEditTest, SmoothHeightIsContinuousAndFlatAtVertices)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    SetHeights(0, 0, 0, 0, 640); // vertex (128, 128): 10 units
    TerrainRebuild();
    EXPECT_FLOAT_EQ(TerrainHeightAt(0, 0), 10.0f);
    // A straight slope would drop 10 / 4 x 0.01 = 0.025 here, far over the tolerance, so this
    // tells smooth sampling from linear.
    EXPECT_NEAR(TerrainHeightAt(0.01f, 0), TerrainHeightAt(0, 0), 1e-3f);     // zero slope at the vertex
    EXPECT_NEAR(TerrainHeightAt(3.999f, 0), TerrainHeightAt(4.0f, 0), 1e-3f); // across the cell boundary
    EXPECT_FLOAT_EQ(TerrainHeightAt(2, 0), 5.0f);
    // Halfway along both axes the weights multiply: 0.5 x 0.5 x 10 = 2.5.
    EXPECT_FLOAT_EQ(TerrainSampleHeight(2, 2), 2.5f);
    // The grid ends near 512, and a position outside it, or one that is not a number, reads as 0.
    EXPECT_EQ(TerrainHeightAt(600, 0), 0.0f);
    EXPECT_EQ(TerrainHeightAt(std::numeric_limits<float>::quiet_NaN(), 0), 0.0f);
    EXPECT_EQ(TerrainHeightAt(-1e30f, 0), 0.0f);
}

TEST_F(TerrainEditTest, HeightIsZeroJustOutsideTheGrid)
{
    AddRectangle(-600, -600, 600, 600);
    TerrainRebuildWithTable();
    SetHeights(-512, -512, -500, 500, 640); // the grid's first columns and rows: 10 units
    SetHeights(-512, -512, 500, -500, 640);
    TerrainRebuild();
    // The edge itself must be raised first, or zeros beyond it would prove nothing.
    ASSERT_GT(TerrainHeightAt(-512, 0), 5.0f);
    ASSERT_GT(TerrainHeightAt(0, -512), 5.0f);
    // Within one cell left of or below the grid: no height carried on from the first cell.
    for (float out : {-512.01f, -513.0f, -515.9f}) {
        // At -513 the cell coordinate is -0.25; cutting that towards zero would pick cell 0 and
        // return its height.
        EXPECT_EQ(TerrainHeightAt(out, 0), 0.0f) << out;
        EXPECT_EQ(TerrainHeightAt(0, out), 0.0f) << out;
    }
}

TEST_F(TerrainEditTest, RayPickHitsTheNearestGroundAndMissesAbove)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    SetHeights(-40, -40, 40, 40, 1280); // a 20-unit block
    TerrainRebuild();
    Vector4 hit;
    // The second argument is a displacement, not an end point: this ray runs from z -100 down to
    // 100.
    ASSERT_EQ(TerrainRayPick(Vector4(0, 0, -100), Vector4(0, 0, 200), hit), 1);
    EXPECT_NEAR(hit.z, -20.1f, 0.01f); // the face slab is widened by 0.1
    EXPECT_EQ(hit.w, 0.0f);
    ASSERT_EQ(TerrainRayPick(Vector4(200, 8, -100), Vector4(0, 0, 200), hit), 1);
    EXPECT_NEAR(hit.z, -0.1f, 0.01f);
    // Slanting in from the side, the ray meets the block's face before the ground behind it.
    ASSERT_EQ(TerrainRayPick(Vector4(200, 2, -10), Vector4(-400, 0, 0), hit), 1);
    // The block falls from 20 units at x = 40 to the ground at x = 44, so a ray 10 units up meets
    // its flank near 42.
    EXPECT_GT(hit.x, 39.0f);
    EXPECT_LT(hit.x, 48.0f);
    EXPECT_EQ(TerrainRayPick(Vector4(-600, 3, -50), Vector4(1200, 0, 0), hit), 0); // parallel, above all
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(TerrainRayPick(Vector4(0, 0, -100), Vector4(nan, 0, 1), hit), 0);
}

TEST_F(TerrainEditTest, RaysOntoFlatGroundHitWhereTheyMeetItInEveryCell)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    // From a camera's place at an angle: the hit lies on the ray where it meets the ground, within the slab.
    const Vector4 eye(0, 300, -130);
    // No target lies on a vertex, since those sit at multiples of 4 on both axes.
    for (float x : {-101.0f, -37.0f, -2.0f, 3.0f, 37.0f, 101.0f, 161.0f})
        for (float y : {-203.0f, 1.0f, 101.0f, 203.0f}) {
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            Vector4 hit;
            ASSERT_EQ(TerrainRayPick(eye, Vector4(x - eye.x, y - eye.y, -eye.z), hit), 1);
            // The slab's 0.1 shifts the hit sideways: for y = -203 by 503 / 130 x 0.1, about 0.39,
            // which 0.5 still allows.
            EXPECT_NEAR(hit.x, x, 0.5f);
            EXPECT_NEAR(hit.y, y, 0.5f);
        }
}

TEST_F(TerrainEditTest, TrackHooksSampleTheTerrainAndRebuildOncePerFrame)
{
    TerrainInstallTrackHooks();
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    SetHeights(0, 0, 0, 0, 640);
    // The grid was changed without a rebuild, and the hook already returns the new height.
    EXPECT_FLOAT_EQ(GetTrackServices().terrainHeightAt(0, 0), 10.0f);
    int32_t before = gTerrainMesh.rebuildCount;
    // Each call only leaves a request; five of them end in a single rebuild once
    // TerrainRunRequestedRebuild is called.
    for (int k = 0; k < 5; k++)
        GetTrackServices().terrainRebuild();
    EXPECT_EQ(gTerrainMesh.rebuildCount, before);
    EXPECT_EQ(TerrainRunRequestedRebuild(), 1);
    EXPECT_EQ(TerrainRunRequestedRebuild(), 0);
    EXPECT_EQ(gTerrainMesh.rebuildCount, before + 1);
    // The hooks sit in the global track services, which StopTerrain does not reset, so they are
    // removed here.
    ResetTrackServices();
}

} // namespace
