/** @file test_plan_framing.cpp The Track screen's plan view: its first view of new work and how it follows edits. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_catalogue.h"
#include "railway/world/plan_framing.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/track/test_edit_fixture.h"
#include "tests/railway/world/screen_size_fixture.h"

namespace {

/** Where a point of the table plane shows in a window of the given size, from the camera last applied. */
Vector4 OnScreen(const Vector4 &p, float width, float height)
{
    Vector4 point(p.x, p.y, 0.0f, 1.0f), view, clip;
    MKTransformPoint4(&view, &g_mkCamera.view, &point);
    MKTransformPoint4(&clip, &g_mkCamera.projection, &view);
    return Vector4((clip.x / clip.w + 1.0f) * width * 0.5f, (1.0f - clip.y / clip.w) * height * 0.5f, 0.0f, 0.0f);
}

/** Each case a window size, one table outline per test so that each starts as new work. */
class PlanFraming : public ::testing::TestWithParam<int> {
protected:
    float width = 0, height = 0;
    std::optional<ScreenAtSize> screen;
    World world;
    UserCamera camera;
    WorldUiLocal ui;

    void SetUp() override
    {
        width = static_cast<float>(GetParam());
        height = width * 0.75f;
        screen.emplace(width, height);
        std::memset(&world, 0, sizeof world);
        world.room = kWorldRoomNone;
        gApp.world = &world;
        FreshLayout();
        camera.SetMode(CAMERA_OVERHEAD);
    }
    void TearDown() override
    {
        gTablePolygons.count = 0;
        gApp.world = nullptr;
        screen.reset();
        FreshLayout();
    }
    /** A rectangular table, as large as the designer's starting board or larger. */
    void Table(float halfX, float halfY)
    {
        TablePolygon &table = gTablePolygons.outlines[0];
        table.Restart();
        const Vector4 corners[4] = {{-halfX, -halfY, 0}, {halfX, -halfY, 0}, {halfX, halfY, 0}, {-halfX, halfY, 0}};
        for (const Vector4 &corner : corners)
            table.points[table.count++] = corner;
        table.closed = 1;
        gTablePolygons.count = 1;
    }
    /** A frame of the plan view: it looks at what changed, and the engine camera is placed from it. */
    void Look()
    {
        ui.CameraFrameNewTable(&camera);
        camera.Apply();
    }
    /** @return true when a piece lies whole between the free rows (under the bars, over the pads) */
    bool Shows(uint32_t piece)
    {
        for (uint32_t e = 0; e < gTrackLayout.pieces[piece].endCount; e++) {
            const Vector4 at = OnScreen(gTrackLayout.pieces[piece].ends[e].position, width, height);
            if (at.x < 0 || at.x > width || at.y < 156 || at.y > height - 52)
                return false;
        }
        return true;
    }
};

/** The first plan view of new work shows the whole table, however large, with the start marker on it. */
TEST_P(PlanFraming, FirstViewOfNewWorkShowsTheWholeTable)
{
    const float halfX = 600 + static_cast<float>(GetParam()) * 0.01f, halfY = 300; // the largest board a user drags out
    Table(halfX, halfY);
    Look();
    for (const Vector4 &corner : {Vector4(-halfX, -halfY, 0), Vector4(halfX, halfY, 0)}) {
        const Vector4 at = OnScreen(corner, width, height);
        EXPECT_TRUE(at.x >= 0 && at.x <= width && at.y >= 156 && at.y <= height - 52)
            << "the table's corner " << corner.x << ", " << corner.y << " shows at " << at.x << ", " << at.y;
    }
    const Vector4 marker = OnScreen(gTrackLayout.openEnds[0].position, width, height);
    EXPECT_TRUE(marker.x > 0 && marker.x < width && marker.y > 156 && marker.y < height - 52) << "the work is in view";
}

/** A layout with track on a table too large to show whole at a straight of 24 pixels starts on its track at that
 *  scale or nearer. */
TEST_P(PlanFraming, FirstViewOfALayoutWithTrackShowsAStraightLongEnoughToSee)
{
    Table(600 + static_cast<float>(GetParam()) * 0.01f, 300);
    for (int k = 0; k < 3; k++)
        AddTrack(TRACK_STRAIGHT);
    ClearUndo(); // as a loaded layout has nothing to undo
    Look();
    const float length = GetTrackCatalogueEntry(TRACK_STRAIGHT)->length;
    const Vector4 a = OnScreen(Vector4(0, 0, 0), width, height), b = OnScreen(Vector4(-length, 0, 0), width, height);
    EXPECT_GE(std::fabs(b.x - a.x), 24.0f) << "a straight at the start is too short to see";
    EXPECT_TRUE(Shows(0) && Shows(2)) << "the track is out of view";
}

/** Delete leaves the view where it is; UNDO shows the restored piece, moving only when it is out of view. */
TEST_P(PlanFraming, TheViewStaysAfterDeleteAndShowsWhatUndoRestores)
{
    Table(700 + static_cast<float>(GetParam()) * 0.01f, 300);
    Look();
    for (int k = 0; k < 20; k++) { // a run along -x, well past the first view; the view follows the laying
        AddTrack(TRACK_STRAIGHT);
        Look();
        ASSERT_TRUE(Shows(gTrackLayout.pieceCount - 1)) << "piece " << k << " laid out of view";
    }
    camera.overhead.x = gTrackLayout.pieces[2].position.x; // the user pans back to the start of the run
    Look();
    ASSERT_TRUE(Shows(2));
    const Vector4 seen = camera.overhead;

    SelectPiece(2, 0);
    DeleteSelection();
    Look();
    EXPECT_EQ(camera.overhead.x, seen.x) << "Delete moved the view";
    EXPECT_EQ(camera.overhead.y, seen.y);
    EXPECT_EQ(camera.overhead.z, seen.z);
    Undo();
    Look();
    EXPECT_TRUE(Shows(2)) << "the restored piece is out of view";
    EXPECT_EQ(camera.overhead.x, seen.x) << "UNDO moved the view although the restored piece was in view";

    // Panned away before UNDO: the view comes back just far enough to show the restored piece, at its scale.
    SelectPiece(2, 0);
    DeleteSelection();
    Look();
    camera.overhead.x += 600.0f;
    Look();
    const Vector4 away = camera.overhead;
    Undo();
    Look();
    EXPECT_TRUE(Shows(2)) << "the restored piece is out of view";
    EXPECT_EQ(camera.overhead.z, away.z) << "UNDO changed the scale";
    EXPECT_GT(std::fabs(camera.overhead.x - seen.x), 1.0f) << "the view went back further than it needed";
}

INSTANTIATE_TEST_SUITE_P(TwoWindows, PlanFraming, ::testing::Values(640, 1024));

/** A rectangle out of view comes in by the least slide, a margin in from the free rows' edges; one in view stays. */
TEST(PlanView, BringIntoViewSlidesTheLeastThatShowsTheResult)
{
    const PlanViewport viewport = {1024, 768, 156, 716, 0.5f, 4.0f / 3.0f};
    const Vector4 overhead(0, 0, -400, 0);
    const CameraFrame shown = PlanShownFrame(overhead, viewport, 0.0f);
    const struct Case {
        const char *what;
        CameraFrame result;
        bool moves;
    } cases[] = {
        {"in view", {-10, -10, 10, 10}, false},
        {"off the right", {shown.maxX + 40, 0, shown.maxX + 60, 5}, true},
        {"under the top bars", {0, shown.minY - 30, 5, shown.minY - 20}, true},
        {"off a corner", {shown.minX - 80, shown.maxY + 10, shown.minX - 70, shown.maxY + 20}, true},
        {"wider than the view", {shown.minX - 300, -5, shown.maxX + 100, 5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Vector4 moved = overhead;
        EXPECT_EQ(BringIntoPlanView(moved, c.result, viewport), c.moves);
        EXPECT_EQ(moved.z, overhead.z);
        const CameraFrame now = PlanShownFrame(moved, viewport, 0.0f);
        const float wide = c.result.maxX - c.result.minX;
        if (wide < now.maxX - now.minX) {
            EXPECT_GE(c.result.minX, now.minX);
            EXPECT_LE(c.result.maxX, now.maxX);
        } else {
            EXPECT_NEAR((c.result.minX + c.result.maxX) * 0.5f, (now.minX + now.maxX) * 0.5f, 1e-2f);
        }
        EXPECT_GE(c.result.minY, now.minY);
        EXPECT_LE(c.result.maxY, now.maxY);
        // The least slide: along each axis it moved, the result stops 32 pixels in from the edge it came in by.
        const float margin = 32.0f * 2.0f * viewport.tangent * 400.0f / viewport.height;
        if (moved.x != overhead.x && wide < now.maxX - now.minX) {
            EXPECT_NEAR(std::fmin(c.result.minX - now.minX, now.maxX - c.result.maxX), margin, 1e-2f);
        }
        if (moved.y != overhead.y) {
            EXPECT_NEAR(std::fmin(c.result.minY - now.minY, now.maxY - c.result.maxY), margin, 1e-2f);
        }
    }
}

} // namespace
