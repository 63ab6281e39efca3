/** @file test_flexedit.cpp Shaping the flexible piece: laying out, dragging, snapping, moving, turning, picking. */
#include <cmath>

#include "railway/track/flex_edit.h"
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
