/** @file test_table_polygon.cpp Table outlines: expanded points, curves, searches, edits, the screen
 *  mapping, the designer's pointer editing and its length labels. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "railway/scenery/table/table_designer.h"
#include "tests/railway/scenery/table/table_fixture.h"

namespace {

// Outlines and screen state are globals shared by these tests, so both are reset before each one.
// Without that, a units flip or an edit mode left by one test would carry into the next.
class TableOutlines : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTableOutlines();
        gTableScreen = TableScreenState{};
    }
};

/** The virtual-screen pointer position over a table point. */
Vector4 PointerAt(float x, float y)
{
    // TableToScreen answers in real pixels of the current view, while the picking functions and
    // ScreenToTable take the 640 x 480 virtual screen, so the pixel is rescaled by the view's
    // size.
    Vector4 pixel = TableToScreen(Vector4(x, y, 0, 0));
    return Vector4(pixel.x * 640.0f / gTableView.width, pixel.y * 480.0f / gTableView.height, 0, 0);
}

// Sizes the buffer from ExpandedPointCount, so the result includes the closing copy of point 0 as
// its last entry.
std::vector<Vector4> Expanded(const TablePolygon &outline)
{
    std::vector<Vector4> out(outline.ExpandedPointCount());
    for (size_t j = 0; j < out.size(); j++)
        outline.ExpandedPoint(static_cast<int32_t>(j), out[j]);
    return out;
}

TEST_F(TableOutlines, ExpandedCountsFollowTheEdgesThatExist)
{
    TablePolygon &square = AddRectangle(0, 0, 100, 100);
    // Four straight edges give one point each, plus the closing copy of point 0: 4 + 1 = 5.
    EXPECT_EQ(square.ExpandedPointCount(), 5);
    square.curved[2] = 1;
    // A curved edge yields five points where a straight one yields one, so the total becomes 3 + 5
    // + 1 = 9.
    EXPECT_EQ(square.ExpandedPointCount(), 9);
    // An open outline's last point has no edge: a flag left there, or past the count, adds nothing.
    TablePolygon &open = AddOutline({{0, 0}, {50, 0}, {50, 50}}, 0);
    open.curved[2] = 1;
    open.curved[3] = 1;
    // Three points and the closing copy. The copy is present even though the outline is open, so
    // callers can't tell open from closed by the expanded points.
    EXPECT_EQ(open.ExpandedPointCount(), 4);
    std::vector<Vector4> points = Expanded(open);
    EXPECT_FLOAT_EQ(points[2].x, 50);
    EXPECT_FLOAT_EQ(points[2].y, 50);
    EXPECT_FLOAT_EQ(points[3].x, 0); // ends with point 0 again
}

TEST_F(TableOutlines, CurvedEdgeRunsThroughItsEndsAndBulgesOutwards)
{
    TablePolygon &square = AddRectangle(-100, -100, 100, 100);
    square.curved[0] = 1; // the edge along y = -100
    std::vector<Vector4> points = Expanded(square);
    ASSERT_EQ(points.size(), 9u);
    // Entry 0 is the curve's start, entries 1 to 4 lie along the curve, and entry 5 is the
    // square's point 1.
    EXPECT_FLOAT_EQ(points[0].x, -100);
    EXPECT_FLOAT_EQ(points[5].x, 100); // the next edge starts where the curve ends
    for (int j = 1; j < 5; j++) {
        EXPECT_LT(points[j].y, -100.0f) << j; // outside the straight edge
        EXPECT_GT(points[j].x, points[j - 1].x) << j;
        EXPECT_EQ(points[j].w, 0.0f);
    }
    Vector4 mid = square.EdgeMidpoint(0);
    // The midpoint is taken on the curve, not on the chord. With neighbours at y = 100, the
    // Catmull-Rom value halfway is (-100 - 900 - 900 - 100) / 16 = -125, which is 25 beyond the
    // straight edge.
    EXPECT_NEAR(mid.x, 0.0f, 1e-4f);
    EXPECT_NEAR(mid.y, -125.0f, 1e-3f); // Catmull-Rom tangents of a square: a quarter of the side out
    float length = 0;
    // A curved edge reports no length: the call returns 0, and a caller must check that before
    // using the output.
    EXPECT_EQ(square.EdgeLength(0, length), 0);
    EXPECT_EQ(square.EdgeLength(1, length), 1);
    EXPECT_FLOAT_EQ(length, 200);
}

TEST_F(TableOutlines, ClosedTriangleLosingAPointOpens)
{
    TablePolygon &triangle = AddOutline({{0, 0}, {100, 0}, {0, 100}});
    triangle.selected = 1;
    // Two points can't enclose an area, so the deletion also opens the outline. The selection
    // named the removed point and is dropped to -1 instead of sliding onto its successor.
    EXPECT_EQ(triangle.DeletePoint(1), 2);
    EXPECT_EQ(triangle.closed, 0);
    EXPECT_EQ(triangle.selected, -1);
    std::vector<Vector4> points = Expanded(triangle);
    // The two remaining points and the copy of point 0: (0, 0), (0, 100), (0, 0).
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].y, 100);
    EXPECT_FLOAT_EQ(points[2].x, 0);
    EXPECT_FLOAT_EQ(points[2].y, 0);
}

TEST_F(TableOutlines, CornerAnglesNeedTwoStraightEdgesOfLength)
{
    TablePolygon &square = AddRectangle(0, 0, 100, 100);
    float angle = 0;
    ASSERT_EQ(square.CornerAngle(0, angle), 1);
    EXPECT_NEAR(angle, 1.5707964f, 1e-5f);
    square.curved[3] = 1; // the edge into point 0
    EXPECT_EQ(square.CornerAngle(0, angle), 0);
    // Edge 3 runs from point 3 to point 0, so curving it takes the angle away from both of its
    // ends; point 1 touches edges 0 and 1 only and keeps its angle.
    EXPECT_EQ(square.CornerAngle(3, angle), 0);
    EXPECT_EQ(square.CornerAngle(1, angle), 1);
    // The square's points are 0 to 3, so an index equal to the count is refused rather than
    // wrapped to point 0.
    EXPECT_EQ(square.CornerAngle(4, angle), 0);
    TablePolygon &doubled = AddOutline({{0, 0}, {50, 0}, {50, 0}, {0, 50}});
    EXPECT_EQ(doubled.CornerAngle(1, angle), 0); // coincident points give no angle at either end
    EXPECT_EQ(doubled.CornerAngle(2, angle), 0);
    TablePolygon &open = AddOutline({{0, 0}, {50, 0}, {50, 50}}, 0);
    // The end points of an open outline have one edge each, so only the middle point has an angle.
    EXPECT_EQ(open.CornerAngle(0, angle), 0);
    EXPECT_EQ(open.CornerAngle(2, angle), 0);
    EXPECT_EQ(open.CornerAngle(1, angle), 1);
}

TEST_F(TableOutlines, OnePointOutlineHasNoEdges)
{
    TablePolygon &dot = AddOutline({{10, 10}}, 0);
    float radius = 1000;
    // The search starts exactly on the point with a radius of 1000, so the -1 comes from the lack
    // of edges and not from distance.
    EXPECT_EQ(dot.FindNearestEdge(Vector4(10, 10, 0), radius, nullptr), -1);
    Vector4 mid = dot.EdgeMidpoint(0);
    EXPECT_EQ(mid.x, 0.0f);
    EXPECT_EQ(mid.y, 0.0f);
    TablePolygon empty;
    EXPECT_EQ(empty.FindNearestPoint(Vector4(0, 0, 0), radius, nullptr), -1);
}

TEST_F(TableOutlines, SearchesShareOneRadiusAndTheEarlierOutlineWinsATie)
{
    AddRectangle(-200, -200, -100, -100);
    AddRectangle(100, -200, 200, -100);
    AddRectangle(-200, 100, -100, 200);
    // Only point 0 of each rectangle is moved near the origin. The other corners stay at least 100
    // units away, outside the pick radius of 50, so the three moved points alone compete at
    // distances 40, 10 and 10.
    gTablePolygons.outlines[2].points[0] = Vector4(0, 10, 0, 0);
    gTablePolygons.outlines[1].points[0] = Vector4(0, -10, 0, 0); // as near as outline 2's point
    gTablePolygons.outlines[0].points[0] = Vector4(0, 40, 0, 0);  // farther
    gTablePolygons.pickRadius = 50;
    SelectPointAtPointer(PointerAt(0, 0));
    EXPECT_EQ(gTablePolygons.current, &gTablePolygons.outlines[1]);
    EXPECT_EQ(gTablePolygons.current->selected, 0);
    // With a radius of 5 the nearest points, 10 away, are out of reach. A miss must drop the
    // current outline and also its selected index, or a later pick would find a stale selection.
    gTablePolygons.pickRadius = 5;
    SelectPointAtPointer(PointerAt(0, 0));
    EXPECT_EQ(gTablePolygons.current, nullptr);
    EXPECT_EQ(gTablePolygons.outlines[1].selected, -1); // cleared on the outline that was current
}

TEST_F(TableOutlines, HitTestTellsPointsFromNearerEdgeMidpoints)
{
    EXPECT_EQ(TableHitTest(PointerAt(0, 0)), 0); // no outlines
    AddRectangle(0, 0, 200, 200);
    // Edge 0 has its midpoint at (100, 0). At (20, 0) the distances are 20 to point 0 and 80 to
    // the midpoint; at (80, 0) they swap. From (100, 100) each midpoint is 100 away, well past 30.
    gTablePolygons.pickRadius = 30;
    struct {
        float x, y;
        int32_t expected;
    } cases[] = {
        {2, 3, 1},     // on point 0
        {100, 2, 2},   // on the midpoint of edge 0
        {20, 0, 1},    // nearer point 0 than the midpoint, within the radius
        {80, 0, 2},    // nearer the midpoint
        {100, 100, 0}, // the middle: nothing within the radius
    };
    for (auto c : cases)
        EXPECT_EQ(TableHitTest(PointerAt(c.x, c.y)), c.expected) << c.x << ", " << c.y;
}

TEST_F(TableOutlines, ScreenMappingRoundTripsAndClamps)
{
    SetTableScreenSize(800, 600);
    EXPECT_FLOAT_EQ(gTableView.scale, 1024.0f / 800.0f * 1.8f);
    // The samples stay inside the 500-unit limit checked below; a position beyond it would be
    // clamped and could not round-trip.
    for (float x : {-400.0f, 0.0f, 123.5f}) {
        for (float y : {-300.0f, 0.0f, 250.0f}) {
            Vector4 back = ScreenToTable(PointerAt(x, y));
            EXPECT_NEAR(back.x, x, 1e-3f);
            EXPECT_NEAR(back.y, y, 1e-3f);
        }
    }
    Vector4 centre = TableToScreen(Vector4(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(centre.x, 400);
    // The table's origin sits below the middle of the screen by 800 * 80 / 1024 = 62.5 pixels, so
    // y is 362.5.
    EXPECT_FLOAT_EQ(centre.y, 300 + 800 * 80 / 1024.0f);
    Vector4 left = TableToScreen(Vector4(100, 0, 0, 0));
    EXPECT_LT(left.x, centre.x); // table x grows to the left of the screen
    // Far left maps to the positive x limit because the x axis is mirrored, and far down to the
    // positive y limit. Only x and y are clamped; z and w pass through.
    Vector4 far = ScreenToTable(Vector4(-5000, 5000, 0.5f, 2));
    EXPECT_EQ(far.x, 500.0f);
    EXPECT_EQ(far.y, 500.0f);
    EXPECT_EQ(far.z, 0.5f);
    EXPECT_EQ(far.w, 2.0f);
}

TEST_F(TableOutlines, CurveFlagsMoveWithTheirPoints)
{
    // Flag i belongs to the edge from point i to point i + 1, and the last flag to the closing
    // edge, so inserting or deleting a point has to shift the flags along with the points.
    TablePolygon &outline = AddOutline({{0, 0}, {100, 0}, {100, 100}, {50, 150}, {0, 100}});
    const int32_t flags[5] = {0, 1, 0, 1, 0};
    std::memcpy(outline.curved, flags, sizeof flags);
    outline.DeletePoint(2); // edges 1 and 2 merge and keep edge 1's flag
    // Flags 0, 1, 0, 1, 0 lose entry 2, the edge that left the deleted point, and the later ones
    // move down by one: 0, 1, 1, 0.
    const int32_t afterDelete[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(outline.curved[i], afterDelete[i]) << i;
    EXPECT_FLOAT_EQ(outline.points[2].x, 50);
    outline.hovered = 1;
    // Read before the insertion, since afterwards edge 1 ends at the new point and has a different
    // midpoint.
    Vector4 mid = outline.EdgeMidpoint(1);
    outline.InsertPointOnHoveredEdge(); // both halves keep the split edge's flag
    ASSERT_EQ(outline.count, 5);
    const int32_t afterInsert[5] = {0, 1, 1, 1, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(outline.curved[i], afterInsert[i]) << i;
    EXPECT_FLOAT_EQ(outline.points[2].x, mid.x);
    EXPECT_FLOAT_EQ(outline.points[2].y, mid.y);
    // From 0, 1, 1, 1, 0 the flag of old edge 0 goes and the rest move down, leaving 1, 1, 1, 0.
    outline.DeletePoint(0); // the closing edge into point 0 keeps its flag as the new closing edge
    EXPECT_EQ(outline.curved[3], 0);
    EXPECT_EQ(outline.curved[0], 1);
}

TEST_F(TableOutlines, FullOutlineRefusesPoints)
{
    TablePolygon &ring = AddRing(0, 0, 200, kTablePolygonPoints, 0);
    // Opened again so that the refusal comes from the full point array and not from the outline
    // being closed.
    ring.closed = 0;
    EXPECT_EQ(ring.AddPoint(Vector4(450, 450, 0), 1, 0), 0);
    ring.hovered = 3;
    ring.InsertPointOnHoveredEdge();
    EXPECT_EQ(ring.count, kTablePolygonPoints);
    // Closing stores no further point, so a full array is no obstacle. The curve argument lands in
    // the flag of the last point's edge, which is now the closing edge.
    EXPECT_EQ(ring.AddPoint(ring.points[0], 1, 1), 1); // closing still works
    EXPECT_EQ(ring.closed, 1);
    EXPECT_EQ(ring.curved[kTablePolygonPoints - 1], 1);
}

TEST_F(TableOutlines, DraggingMovesAPointOrTheWholeOutline)
{
    TablePolygon &square = AddRectangle(0, 0, 100, 100);
    gTablePolygons.current = &square;
    square.selected = 2;
    // With the last argument 0 only the selected point goes to the pointer; its neighbours stay.
    DragAtPointer(PointerAt(150, 120), 0);
    EXPECT_NEAR(square.points[2].x, 150, 1e-3f);
    EXPECT_NEAR(square.points[1].x, 100, 1e-3f);
    // With 1 the outline moves rigidly by the step that brings the selected point under the
    // pointer: from (150, 120) to (160, 130) is (10, 10), so point 0 goes from (0, 0) to (10, 10).
    DragAtPointer(PointerAt(160, 130), 1);
    EXPECT_NEAR(square.points[2].x, 160, 1e-3f);
    EXPECT_NEAR(square.points[0].x, 10, 1e-3f);
    EXPECT_NEAR(square.points[0].y, 10, 1e-3f);
}

TEST_F(TableOutlines, DeletingTheLastPointRemovesTheOutline)
{
    AddOutline({{-300, -300}}, 0);
    AddRectangle(0, 0, 100, 100);
    // The current outline is a pointer into the array. Removing slot 0 moves the square down into
    // it, so the pointer to slot 1 would no longer name the square and has to be cleared.
    gTablePolygons.current = &gTablePolygons.outlines[1];
    DeletePointAtPointer(PointerAt(-300, -300));
    EXPECT_EQ(gTablePolygons.count, 1);
    EXPECT_EQ(gTablePolygons.current, nullptr);
    EXPECT_EQ(gTablePolygons.outlines[0].count, 4);
}

TEST_F(TableOutlines, CentreIsTheMiddleOfTheStoredPoints)
{
    // Non-zero starting values show that the centre is written as 0 when there are no outlines.
    float x = 1, y = 1;
    TablePolygonsCentre(x, y);
    EXPECT_EQ(x, 0.0f);
    AddRectangle(-100, 0, 300, 50);
    AddRectangle(-200, 20, 0, 40);
    TablePolygonsCentre(x, y);
    // The centre is the middle of the extents, not the mean of the points: x runs from -200 to
    // 300, giving 50, whereas the eight x values average 0. Likewise y runs from 0 to 50, giving
    // 25.
    EXPECT_FLOAT_EQ(x, 50);
    EXPECT_FLOAT_EQ(y, 25);
    float gx = 0, gy = 0;
    TablePolygonPoint(gx, gy, 0, 0);
    // Grid coordinates are half the table coordinate plus 255, with no shift by the centre: -100 /
    // 2 + 255 = 205.
    EXPECT_FLOAT_EQ(gx, 205);
    EXPECT_FLOAT_EQ(gy, 255);
    gx = -1;
    TablePolygonPoint(gx, gy, 2, 0); // no such outline: untouched
    EXPECT_EQ(gx, -1.0f);
    EXPECT_EQ(TablePolygonPointCount(-1), 0);
}

/** Drives the designer's editing with a fake pointer over table points. */
class TableEditing : public TableOutlines {
protected:
    // Runs one frame of editing. The position goes in as real pixels, unlike PointerAt, and a
    // press also sets the held flag, since a button pressed in this frame is down as well.
    void Frame(float x, float y, int left = 0, int leftPress = 0, int right = 0, int rightPress = 0, int shift = 0)
    {
        Vector4 pixel = TableToScreen(Vector4(x, y, 0, 0));
        TablePointerState p = {pixel.x,
                               pixel.y,
                               static_cast<uint8_t>(left || leftPress),
                               static_cast<uint8_t>(right || rightPress),
                               static_cast<uint8_t>(leftPress),
                               static_cast<uint8_t>(rightPress),
                               static_cast<uint8_t>(shift)};
        TableOutlineEdit(p);
    }
    /** A click: a frame hovering, a press, a release. */
    void Click(float x, float y)
    {
        // The hover frame lets the editor settle what lies under the pointer before the press acts
        // on it.
        Frame(x, y);
        Frame(x, y, 1, 1);
        Frame(x, y);
    }
};

TEST_F(TableEditing, ClicksDrawAnOutlineUntilItCloses)
{
    Click(-200, -100);
    EXPECT_EQ(gTablePolygons.count, 1);
    Click(200, -100);
    Click(200, 200);
    Click(-200, 200);
    TablePolygon &outline = gTablePolygons.outlines[0];
    ASSERT_EQ(outline.count, 4);
    EXPECT_EQ(outline.closed, 0);
    Frame(-200, -100); // over point 0: it becomes selected and can close the outline
    EXPECT_EQ(gTableScreen.editMode, 1);
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_CAN_CLOSE);
    Frame(-200, -100, 1, 1);
    EXPECT_EQ(outline.closed, 1);
    // The closing press lands on point 0 and joins the outline to it, so no fifth point is stored.
    EXPECT_EQ(outline.count, 4);
    Frame(0, 0);
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_CLOSED);
    // The finished table takes no stray point: clicks on blank paper, inside it and beside it, add nothing.
    Click(0, 0);
    Click(350, 0);
    EXPECT_EQ(gTablePolygons.count, 1);
    EXPECT_EQ(outline.count, 4);
    EXPECT_EQ(outline.closed, 1);
    EXPECT_EQ(TableTakesNewPoints(), 0);
}

TEST_F(TableEditing, TwoPointOutlineOnlySelectsAndDragsItsFirstPoint)
{
    Click(-200, -100);
    Click(200, -100);
    Frame(-200, -100);
    // Two points are too few to close, so the press that would close a larger outline only takes
    // hold of point 0.
    Frame(-200, -100, 1, 1);
    TablePolygon &outline = gTablePolygons.outlines[0];
    EXPECT_EQ(outline.closed, 0);
    EXPECT_EQ(outline.count, 2);
    // The button is held without a new press and the pointer is already about 71 units from where
    // the point was, so the drag must rely on the earlier selection rather than on a fresh pick.
    Frame(-150, -50, 1); // held: the mode stays "point" and the point follows
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_DRAG);
    EXPECT_NEAR(outline.points[0].x, -150, 1e-3f);
    EXPECT_NEAR(outline.points[0].y, -50, 1e-3f);
}

TEST_F(TableEditing, EdgesTakeInsertedPointsAndCurves)
{
    AddRectangle(-200, -200, 200, 200);
    Frame(0, -200);
    EXPECT_EQ(gTableScreen.editMode, 2);
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_EDGE);
    // A right press on an edge's midpoint sets its curve flag, while a left press there inserts a
    // point.
    Frame(0, -200, 0, 0, 1, 1);
    TablePolygon &outline = gTablePolygons.outlines[0];
    EXPECT_EQ(outline.curved[0], 1);
    // For edge 0 the new midpoint is (-200 - 1800 - 1800 - 200) / 16 = -250; the pointer has to
    // follow it there to hit the edge again.
    Frame(0, -250); // the curve's midpoint lies an eighth of the side outside
    Frame(0, -250, 1, 1);
    ASSERT_EQ(outline.count, 5);
    EXPECT_EQ(outline.curved[1], 1);
    Frame(200, 200);
    Frame(200, 200, 0, 0, 1, 1); // right click on a point deletes it
    EXPECT_EQ(outline.count, 4);
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_DELETED);
}

TEST_F(TableEditing, ButtonBandIsLeftAlone)
{
    Vector4 pixel(300, 90 * gTableView.height / 480.0f, 0, 0);
    TableOutlineEdit(TablePointerState{pixel.x, pixel.y, 1, 0, 1, 0, 0});
    EXPECT_EQ(gTablePolygons.count, 0);
}

TEST_F(TableEditing, ClosingGoesToTheOutlineBeingEdited)
{
    AddOutline({{-300, -300}, {-250, -300}, {-250, -250}}, 0); // an older open outline
    AddOutline({{0, 0}, {100, 0}, {100, 100}}, 0);
    Frame(0, 0);
    Frame(0, 0, 1, 1);
    EXPECT_EQ(gTablePolygons.outlines[1].closed, 1);
    EXPECT_EQ(gTablePolygons.outlines[0].closed, 0);
    // The press must not add a point to the older open outline either, so its count stays at 3.
    EXPECT_EQ(gTablePolygons.outlines[0].count, 3);
}

TEST_F(TableEditing, SpaceFlipsTheUnitsOncePerPress)
{
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_METRIC);
    // The key is reported as down on five frames in a row but flips the units once. Only a call
    // with 0 arms it for the next flip.
    for (int frame = 0; frame < 5; frame++)
        TableUnitsKey(1);
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_IMPERIAL);
    TableUnitsKey(0);
    TableUnitsKey(1);
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_METRIC);
}

TEST_F(TableOutlines, DimensionTextsInBothUnits)
{
    // Lengths are in centimetres and inches are cut, not rounded: 30 / 2.54 = 11.8 gives 11, and
    // 45 / 2.54 = 17.7 gives 1 foot 5. At 61 the 24 inches make two feet and the zero inches are
    // left out. An unknown unit yields an empty text.
    struct {
        int32_t units;
        float length;
        const char *text;
    } cases[] = {
        {TABLE_UNITS_IMPERIAL, 30, "11\""},
        {TABLE_UNITS_IMPERIAL, 45, "1' 5\""},
        {TABLE_UNITS_IMPERIAL, 61, "2'"},
        {TABLE_UNITS_METRIC, 99, "99cm"},
        {TABLE_UNITS_METRIC, 100, "1.00m"},
        {TABLE_UNITS_METRIC, 245, "2.45m"},
        {7, 100, ""},
    };
    for (auto c : cases) {
        gTableScreen.units = c.units;
        char text[32];
        float x, y;
        FormatDimension(c.length, Vector4(0, 0, 0), Vector4(0, 0, 0), text, sizeof text, x, y);
        EXPECT_STREQ(text, c.text) << c.length;
    }
}

TEST_F(TableOutlines, CornerAnglesReadInWholeDegrees)
{
    char text[16];
    ASSERT_EQ(FormatCornerAngle(1.5707964f, text, sizeof text), 1);
    EXPECT_STREQ(text, "90\xB0");
    // Degrees are rounded to the nearest: 2.0 radians are 114.59 degrees and read 115. The degree
    // sign is the single Latin-1 byte B0, not UTF-8.
    ASSERT_EQ(FormatCornerAngle(2.0f, text, sizeof text), 1);
    EXPECT_STREQ(text, "115\xB0");
    EXPECT_EQ(FormatCornerAngle(-0.1f, text, sizeof text), 0);
}

TEST_F(TableOutlines, DimensionLabelsStandBesideTheEdge)
{
    char text[32];
    float x, y;
    // The end points are cut to whole pixels first, so 100.7 and 100.2 both become 100 and the
    // edge has no length.
    FormatDimension(50, Vector4(100.7f, 100, 0), Vector4(100.2f, 100, 0), text, sizeof text, x, y);
    EXPECT_EQ(x, 100.0f); // a zero-length edge: the label sits on it
    EXPECT_EQ(y, 100.0f);
    FormatDimension(50, Vector4(100, 100, 0), Vector4(201, 100, 0), text, sizeof text, x, y);
    // Half of the 101-pixel edge is cut to 50 and counted from the start point: 100 + 50 = 150
    // here, and 201 - 50 = 151 for the same edge drawn the other way. The label's side therefore
    // depends on the edge's direction.
    EXPECT_FLOAT_EQ(x, 150); // "50cm": across = 0 for a level edge
    EXPECT_FLOAT_EQ(y, 92);
    FormatDimension(50, Vector4(201, 100, 0), Vector4(100, 100, 0), text, sizeof text, x, y);
    EXPECT_FLOAT_EQ(x, 151);
    EXPECT_FLOAT_EQ(y, 116); // leftwards edges move twice as far
    FormatDimension(50, Vector4(100, 100, 0), Vector4(100, 200, 0), text, sizeof text, x, y);
    EXPECT_FLOAT_EQ(x, 116); // downwards: four characters, squared
    FormatDimension(50, Vector4(100, 200, 0), Vector4(100, 100, 0), text, sizeof text, x, y);
    EXPECT_FLOAT_EQ(x, 96);
}

TEST_F(TableOutlines, BoundsReachEveryExpandedPoint)
{
    AddRectangle(-100, -50, 100, 50);
    gTablePolygons.outlines[0].curved[1] = 1; // bulges past x = 100
    // The minimums start above and the maximums below the expected result, so each of the four has
    // to be replaced by a value from the outline.
    float minX = 10000, minY = 10000, maxX = 0, maxY = 0;
    TableOutlineBounds(minX, minY, maxX, maxY);
    EXPECT_FLOAT_EQ(minX, 205);
    EXPECT_FLOAT_EQ(minY, 230);
    // The straight edge lies at 100 / 2 + 255 = 305; a larger maximum shows that the curve's
    // expanded points count, not just the stored corners.
    EXPECT_GT(maxX, 305.0f);
    EXPECT_FLOAT_EQ(maxY, 280);
}

} // namespace
