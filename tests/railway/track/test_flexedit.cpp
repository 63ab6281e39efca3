/** @file test_flexedit.cpp Shaping the flexible piece: laying out, dragging, snapping, moving, turning, picking. */
#include <cmath>

#include "railway/track/flex_edit.h"
#include "railway/track/track_catalogue.h"
#include "tests/railway/track/test_edit_fixture.h"

namespace {

class FlexEditing : public TrackEditTest {
protected:
    void SetUp() override
    {
        TrackEditTest::SetUp();
        gFlexSnappedOpenEnd = -1;
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    }
    FlexCurve &Curve() { return PieceBeingLaid().curve; }
};

void ExpectPoint(const Vector4 &v, float x, float y, float tol = 1e-3f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
}

TEST_F(FlexEditing, FreshPieceContinuesTheOpenEnd)
{
    ExpectPoint(Curve().controlPoints[1], -15, 0);
    ExpectPoint(Curve().controlPoints[2], -30, 0);
    ExpectPoint(Curve().controlPoints[3], -45, 0);
    EXPECT_NEAR(Curve().Length(), 45.0f, 1e-2f);
    const TrackPiece &piece = PieceBeingLaid();
    EXPECT_EQ(piece.flexible, 1u);
    EXPECT_EQ(piece.model, 0u);
    ExpectPoint(piece.ends[1].position, -45, 0, 1e-2f);
    EXPECT_NEAR(piece.ends[0].forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(piece.routes[0].length, Curve().Length(), 1e-6f);
}

/** As after laying any other piece, the laid flexible piece's far end is the selected open end, whether the
 *  piece is laid as first shown or after its far end was dragged. */
TEST_F(FlexEditing, LayingSelectsTheFarEndOfTheLaidPiece)
{
    for (bool dragged : {false, true}) {
        SCOPED_TRACE(dragged ? "dragged" : "as shown");
        FreshLayout();
        AddTrack(TRACK_STRAIGHT);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        if (dragged) {
            Curve().MoveControlPoint(3, Vector4(-50, 20, 0));
            UpdateFlexPieceEnds(PieceBeingLaid());
        }
        const Vector4 far = PieceBeingLaid().ends[1].position;
        ASSERT_EQ(CommitPiece(), 1u);
        ASSERT_GE(gTrackLayout.selectedOpenEnd, 0) << "no open end selected";
        ExpectPoint(gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position, far.x, far.y);
        EXPECT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u) << "the next piece has nowhere to go";
    }
}

TEST_F(FlexEditing, SetEndsCarriesAModifiedShape)
{
    Curve().MoveControlPoint(2, Vector4(-30, 10, 0));
    Vector4 before[4], tangentsBefore[4];
    for (int i = 0; i < 4; i++) {
        before[i] = Curve().controlPoints[i];
        tangentsBefore[i] = Curve().tangents[i];
    }
    Vector4 start = Curve().controlPoints[0], reversed(1, 0, 0);
    Curve().SetEnds(&start, &reversed);
    for (int i = 0; i < 4; i++)
        ExpectPoint(Curve().controlPoints[i], before[i].x, before[i].y, 0);

    Vector4 moved(10, 0, 0), along(-1, 0, 0);
    Curve().SetEnds(&moved, &along);
    for (int i = 0; i < 4; i++) {
        ExpectPoint(Curve().controlPoints[i], before[i].x + 10, before[i].y);
        ExpectPoint(Curve().tangents[i], tangentsBefore[i].x, tangentsBefore[i].y);
    }

    Vector4 turned(0, -1, 0); // a quarter turn from -x: the offsets are not turned
    Curve().SetEnds(&moved, &turned);
    for (int i = 1; i < 4; i++)
        ExpectPoint(Curve().controlPoints[i], before[i].x + 10, before[i].y);
    ExpectPoint(Curve().tangents[0], 0, -1, 0);
}

TEST_F(FlexEditing, SnappedFarEndLetsGoOnlyBeyondFiveUnits)
{
    Vector4 target(-40, 10, 0), into(0, 1, 0);
    gTrackLayout.openEnds[1].position = Vector4(-40, 10.5f, 0);
    gTrackLayout.openEndCount = 2;
    Curve().SnapToOpenEnd(&target, &into, 1);
    EXPECT_EQ(Curve().attached, 1u);
    EXPECT_EQ(gFlexSnappedOpenEnd, 1);
    EXPECT_EQ(Curve().tangents[3].y, 1.0f);
    Curve().MoveControlPoint(3, Vector4(-40, 15, 0)); // exactly 5 away
    EXPECT_EQ(Curve().attached, 1u);
    ExpectPoint(Curve().controlPoints[3], -40, 10, 0);
    Curve().MoveControlPoint(0, Vector4(3, 3, 0));
    ExpectPoint(Curve().controlPoints[0], 0, 0, 0);
    Curve().MoveControlPoint(3, Vector4(-40, 15.01f, 0));
    EXPECT_EQ(Curve().attached, 0u);
    EXPECT_EQ(gFlexSnappedOpenEnd, -1);
    ExpectPoint(Curve().controlPoints[3], -40, 15.01f, 0);
    Curve().MoveControlPoint(0, Vector4(3, 3, 0));
    ExpectPoint(Curve().controlPoints[0], 3, 3, 0);
}

TEST_F(FlexEditing, DraggingIgnoresHeight)
{
    Curve().MoveControlPoint(2, Vector4(10, 5, -3));
    ExpectPoint(Curve().controlPoints[2], 10, 5, 0);
    EXPECT_EQ(Curve().controlPoints[2].z, 0.0f); // level piece from the table: the rebuild's height
    EXPECT_EQ(Curve().modified, 1u);
}

TEST_F(FlexEditing, PickingAControlPoint)
{
    // Through (-15, 4.4) and (-30, -4.4): about 3.8 from P1 and P2, 11.4 from P0 and P3.
    Vector4 slant = Vector4(-15, -8.8f, 0).Normalised();
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-15, 4.4f, 0), slant), 2);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-15, 4.4f, -50), Vector4(0, 0, 1)), 1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-15, 4.5f, -50), Vector4(0, 0, 1)), -1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(100, 0, 0), Vector4(1, 0, 0)), 3) << "behind the origin counts too";
}

/** With a reach wider than the points lie apart, the point nearest the ray is taken, not the last within reach. */
TEST_F(FlexEditing, AWideReachTakesTheNearestPoint)
{
    const Vector4 down(0, 0, 1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-17, 2, -50), down, 20.0f), 1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-26, 2, -50), down, 20.0f), 2);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-17, 2, -50), down), 1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-17, 19, -50), down, 20.0f), 1);
    EXPECT_EQ(Curve().PickControlPoint(Vector4(-17, 21, -50), down, 20.0f), -1);
}

/** The tightest radius of the path the trains follow, measured without the curve's derivatives: the circle through
 *  three points a quarter unit apart along it, at every step. */
float TightestCircleRadius(const FlexCurve &curve)
{
    const float step = 0.25f;
    float tightest = INFINITY;
    Vector4 p[3], frame[3];
    for (float d = 0.0f; d + 2 * step <= curve.Length(); d += step) {
        for (int k = 0; k < 3; k++)
            curve.FrameAt(d + k * step, p[k], frame);
        const float a = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), b = std::hypot(p[2].x - p[1].x, p[2].y - p[1].y),
                    c = std::hypot(p[2].x - p[0].x, p[2].y - p[0].y);
        const float twiceArea = std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) -
                                          (p[1].y - p[0].y) * (p[2].x - p[0].x));
        if (twiceArea > 1e-7f)
            tightest = std::fmin(tightest, a * b * c / (2.0f * twiceArea));
    }
    return tightest;
}

TEST_F(FlexEditing, TheTightestRadiusIsThatOfThePathTheTrainsFollow)
{
    EXPECT_EQ(Curve().TightestRadius(), INFINITY) << "a fresh piece is straight";
    for (const Vector4 &far : {Vector4(-44, -8, 0), Vector4(-40, -20, 0), Vector4(-30, -30, 0)}) {
        Curve().MoveControlPoint(3, far);
        const float circle = TightestCircleRadius(Curve());
        EXPECT_NEAR(Curve().TightestRadius(), circle, 0.03f * circle) << far.x << ", " << far.y;
    }
}

/**
 * A drag bends the piece no tighter than the tightest curve of the catalogue: a gentle one goes where it is taken,
 * the far end drawing the piece round an even arc from its start; one that would make a hook stops part of the
 * way, the piece left at that radius; a piece already tighter may ease but not tighten.
 */
TEST_F(FlexEditing, ADragBendsNoTighterThanTheTightestCurve)
{
    const float tightest = TightestCurveRadius();
    ASSERT_NEAR(tightest, 37.1f, 1e-4f);
    EXPECT_FALSE(Curve().DragControlPoint(3, Vector4(-44, -8, 0), tightest));
    ExpectPoint(Curve().controlPoints[3], -44, -8);
    EXPECT_GE(Curve().TightestRadius(), tightest);
    // The arc leaving the start (the origin) along -x through (-44, -8) has its centre at (0, -125).
    for (int k = 1; k <= 2; k++) {
        const Vector4 &p = Curve().controlPoints[k];
        EXPECT_NEAR(std::hypot(p.x, p.y + 125.0f), 125.0f, 0.01f) << "P" << k << " is off the arc";
        EXPECT_NEAR(std::hypot(p.x, p.y), k * std::hypot(44.0f, 8.0f) / 3.0f, 0.5f) << "P" << k << " is not a third on";
    }

    for (int point : {1, 2, 3}) {
        SCOPED_TRACE(point);
        ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        const Vector4 from = Curve().controlPoints[point], to(from.x + 5, 40, 0);
        EXPECT_TRUE(Curve().DragControlPoint(point, to, tightest));
        const Vector4 at = Curve().controlPoints[point];
        EXPECT_GT(at.y, 1.0f) << "the point did not move";
        EXPECT_LT(at.y, to.y) << "the point went all the way";
        EXPECT_NEAR((at.x - from.x) * (to.y - from.y) - (at.y - from.y) * (to.x - from.x), 0.0f, 0.01f)
            << "the point left the way it was dragged";
        EXPECT_GE(Curve().TightestRadius(), tightest);
        EXPECT_LT(Curve().TightestRadius(), tightest * 1.01f) << "held short of the radius";
        EXPECT_GT(TightestCircleRadius(Curve()), tightest * 0.97f) << "the trains' path bends tighter";
    }

    Curve().MoveControlPoint(2, Vector4(-30, 12, 0)); // a hook, made past the rule
    const float hook = Curve().TightestRadius();
    ASSERT_LT(hook, tightest);
    EXPECT_FALSE(Curve().DragControlPoint(2, Vector4(-30, 8, 0), tightest)) << "easing it is free";
    EXPECT_GT(Curve().TightestRadius(), hook);
    const float eased = Curve().TightestRadius();
    EXPECT_TRUE(Curve().DragControlPoint(2, Vector4(-30, 30, 0), tightest));
    EXPECT_GE(Curve().TightestRadius(), eased);
}

/** The far end snaps onto an open end only where the piece can reach it bending no tighter than the rule. */
TEST_F(FlexEditing, TheFarEndSnapsOnlyWithinTheTightestBend)
{
    const float tightest = TightestCurveRadius();
    gTrackLayout.openEndCount = 2;
    const Vector4 ahead(-45, 0, 0), along(-1, 0, 0), back(1, 0, 0);
    gTrackLayout.openEnds[1].position = ahead;
    EXPECT_TRUE(Curve().SnapToOpenEndWithin(&ahead, &along, 3, tightest));
    EXPECT_EQ(Curve().attached, 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    const Vector4 before = Curve().controlPoints[3];
    EXPECT_FALSE(Curve().SnapToOpenEndWithin(&ahead, &back, 3, tightest)) << "a hook back the way it came";
    EXPECT_EQ(Curve().attached, 0u);
    ExpectPoint(Curve().controlPoints[3], before.x, before.y, 0);
    EXPECT_EQ(Curve().TightestRadius(), INFINITY);
}

/** A double-click lays the piece anywhere on its body or on a control point dragged off it, and nowhere else. */
TEST_F(FlexEditing, APointIsUnderThePieceOnItsBodyOrAControlPoint)
{
    Curve().MoveControlPoint(3, Vector4(-40, 30, 0)); // bent: the far end is off the straight line
    Vector4 p3, mid, frame[3];
    Curve().ControlPoint(p3, 3);
    Curve().FrameAt(Curve().Length() * 0.37f, mid, frame);
    const struct {
        float x, y, reach;
        bool under;
    } kCases[] = {
        {mid.x, mid.y, kFlexLayReach, true},                                         // on the body, between samples
        {mid.x + 2.9f * frame[1].x, mid.y + 2.9f * frame[1].y, kFlexLayReach, true}, // its edge
        {mid.x + 6 * frame[1].x, mid.y + 6 * frame[1].y, kFlexLayReach, false},      // beside it
        {mid.x + 6 * frame[1].x, mid.y + 6 * frame[1].y, 8.0f, true},                // beside it, from far off
        {p3.x + 2, p3.y, kFlexLayReach, true},                                       // at the far control point
        {-200, 200, kFlexLayReach, false},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(FlexPieceUnder(Curve(), c.x, c.y, c.reach), c.under) << c.x << ", " << c.y << " within " << c.reach;
    // A control point off the curve: P1 dragged far aside pulls the curve only part of the way.
    Curve().MoveControlPoint(1, Vector4(-15, -40, 0));
    Vector4 p1;
    Curve().ControlPoint(p1, 1);
    EXPECT_TRUE(FlexPieceUnder(Curve(), p1.x + 1, p1.y, kFlexLayReach));
}

TEST_F(FlexEditing, RotateAQuarterTurnAboutTheStart)
{
    Vector4 start(0, 0, 0), east(1, 0, 0);
    Curve().SetEnds(&start, &east);
    Curve().modified = 0;
    Curve().SetEnds(&start, &east);
    Curve().Rotate(90.0f, Curve().controlPoints[0]);
    for (int i = 0; i < 4; i++) {
        ExpectPoint(Curve().controlPoints[i], 0, 15.0f * i);
        ExpectPoint(Curve().tangents[i], 0, 1, 1e-5f);
    }
    Curve().Translate(Vector4(1, 2, 0, 9));
    ExpectPoint(Curve().controlPoints[3], 1, 47);
}

TEST_F(FlexEditing, RebuildingTheShapedCurveKeepsItsFarEndSaved)
{
    Curve().MoveControlPoint(3, Vector4(-40, -20, 0));
    UpdateFlexPieceEnds(PieceBeingLaid());
    ASSERT_EQ(CommitPiece(), 1u);

    // Rebuilding the shaped curve unchanged keeps its far end the saved end.
    ASSERT_EQ(SelectOpenEnd(0), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    Curve().MoveControlPoint(3, Curve().controlPoints[3].Add(Vector4(-30, -10, 0)));
    UpdateFlexPieceEnds(PieceBeingLaid());
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    Vector4 far = PieceBeingLaid().ends[1].position;
    ExpectPoint(gTrackLayout.savedEnd.position, far.x, far.y, 0);
    ASSERT_EQ(CommitPiece(), 1u);
    ASSERT_GE(gTrackLayout.selectedOpenEnd, 0);
    ExpectPoint(gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position, far.x, far.y, 0);
}

TEST_F(FlexEditing, MovingThePieceItHangsFromCarriesTheCurve)
{
    ClearLayout();
    AddTrack(TRACK_STRAIGHT);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    Vector4 startBefore = Curve().controlPoints[0];
    SetSelection({0});
    MoveSelection(0, 0, 50, 0, 0);
    ExpectPoint(Curve().controlPoints[0], startBefore.x, startBefore.y + 50);
}

} // namespace

namespace {

TEST_F(FlexEditing, SnapSurvivesAMoveOnlyWhenBothEndsMoveTogether)
{
    struct Case {
        const char *name;
        std::initializer_list<uint32_t> moved;
        uint32_t attached;
    };
    const Case cases[] = {
        {"the piece it hangs from", {0}, 0},
        {"the piece it is snapped to", {1}, 0},
        {"both", {0, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FreshLayout();
        AddTrack(TRACK_STRAIGHT); // 0: the flexible piece starts at its far end
        AddTrackAt(TRACK_STRAIGHT, Vector4(-40, 30, 0), Vector4(0, 1, 0)); // 1: its end 0 faces down -y at (-40, 30)
        for (int32_t k = 0; k < int32_t(gTrackLayout.openEndCount); k++)
            if (std::fabs(gTrackLayout.openEnds[k].position.x + 16.75f) < 1e-3f)
                SelectOpenEnd(k);
        ASSERT_NEAR(gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position.x, -16.75f, 1e-3f);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        FlexCurve &curve = PieceBeingLaid().curve;
        Vector4 target = gTrackLayout.pieces[1].ends[0].position,
                into = gTrackLayout.pieces[1].ends[0].forward.Negated();
        curve.SnapToOpenEnd(&target, &into, 3);
        ASSERT_GE(gFlexSnappedOpenEnd, 0);
        ASSERT_EQ(gTrackLayout.openEnds[gFlexSnappedOpenEnd].owner, 1u);
        SetSelection(c.moved);
        MoveSelection(0, 0, 100, 0, 0);
        EXPECT_EQ(curve.attached, c.attached);
        EXPECT_EQ(gFlexSnappedOpenEnd >= 0, c.attached == 1);
    }
}

} // namespace
