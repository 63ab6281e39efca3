/** @file test_world_input.cpp The World's per-mode input over the real track code with a scripted pointer
 *  and picker, edge scrolling, the scroll speeds and the message banner. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/mk_frame.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_main.h"
#include "platform/input/plat_input.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_services.h"
#include "railway/track/track_undo.h"
#include "railway/world/picker.h"
#include "railway/world/track_laying.h"
#include "railway/world/user_camera.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/track/track_fixture.h"
#include "tests/railway/world/world_fakes.h"

namespace {

class WorldInputTest : public ::testing::Test {
protected:
    World *world = nullptr;

    void SetUp() override
    {
        AppResetGlobals();
        InstallFakes();
        ResetTrackTables();
        ResetTrackWorldHooks();
        ClearLayout();
        ClearUndo();
        // The pointer rests in the middle of a 640 by 480 view, off the edges that scroll it, over nothing.
        gApp.input = NoWorldInput();
        gApp.input.x = 320;
        gApp.input.y = 240;
        world = WorldCreate();
        ASSERT_TRUE(world);
        gApp.world = world;
        gApp.pointer = FakePointer();
        gApp.hud = FakeHud();
        gApp.terraformTool = FakeTool();
        for (UserCamera *&c : gApp.cameras)
            c = FakeCamera();
        WorldSetMode(world, WORLD_TRACK_LAYING);
    }
    void TearDown() override
    {
        WorldDestroy(world);
        ResetTrackWorldHooks();
        RemoveFakes();
        AppResetGlobals();
        SetScrollCounter(nullptr);
    }

    /** One frame of the World's update with the script as it stands; presses last one frame. */
    void Frame()
    {
        WorldUpdate(world);
        WorldInput &in = gApp.input;
        in.pressed[0] = in.pressed[1] = false;
        in.doubleClick = false;
        memset(in.keyPressed, 0, sizeof in.keyPressed);
    }

    /** The Furniture screen with a tool, the pointer resting at (200, 200) on one item (kind 2, at (30, 20)) for a
     *  frame. @return the frame's input */
    WorldInput &RestOnFurniture(uint32_t tool)
    {
        SetUpScenicFixture();
        EXPECT_EQ(PlaceFixtureItem(2, Vector4(30, 20, 0)), 0);
        WorldSetMode(world, WORLD_PLACE_FURNITURE);
        SetScenicCategory(tool);
        WorldInput &in = gApp.input;
        in.scenic = 0;
        in.onGround = 1;
        in.ground = Vector4(30, 20, 0);
        in.x = in.y = 200;
        Frame();
        return in;
    }

    /** Lays a straight at the selected open end. @return its index */
    uint32_t LayStraight()
    {
        EXPECT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
        uint32_t index = gTrackLayout.pieceCount;
        EXPECT_EQ(CommitPiece(), 1u);
        return index;
    }
};

/** Each key the World reads comes into the frame's input from its own scan code, held and pressed, alone. */
TEST_F(WorldInputTest, TheFramesInputReadsEachKeyByItsScanCode)
{
    const struct {
        uint8_t code;
        WorldKey key;
    } kKeys[] = {
        {PLAT_KEY_A, WORLD_KEY_A},
        {PLAT_KEY_D, WORLD_KEY_D},
        {0x21, WORLD_KEY_F},
        {0x17, WORLD_KEY_I},
        {0x31, WORLD_KEY_N},
        {0x2C, WORLD_KEY_Z},
        {PLAT_KEY_LCONTROL, WORLD_KEY_LCONTROL},
        {PLAT_KEY_RCONTROL, WORLD_KEY_RCONTROL},
        {PLAT_KEY_LSHIFT, WORLD_KEY_LSHIFT},
        {PLAT_KEY_PRIOR, WORLD_KEY_PAGE_UP},
        {PLAT_KEY_NEXT, WORLD_KEY_PAGE_DOWN},
        {PLAT_KEY_DELETE, WORLD_KEY_DELETE},
        {PLAT_KEY_HOME, WORLD_KEY_HOME},
    };
    ASSERT_EQ(sizeof kKeys / sizeof kKeys[0], (size_t)kWorldKeyCount);
    for (const auto &k : kKeys) {
        memset(MKKeyState, 0, sizeof(MKKeyState));
        memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        MKKeyState[k.code] = MKKeyPressed[k.code] = 0x80;
        ReadWorldInput();
        for (uint32_t key = 0; key < kWorldKeyCount; key++) {
            EXPECT_EQ(gApp.input.keyHeld[key], key == k.key) << (int)k.code << " " << key;
            EXPECT_EQ(gApp.input.keyPressed[key], key == k.key) << (int)k.code << " " << key;
        }
    }
    memset(MKKeyState, 0, sizeof(MKKeyState));
    memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
    // The fakes' interface reads no pointer and no pick: the frame holds nothing of them.
    EXPECT_EQ(gApp.input.piece, -1);
    EXPECT_EQ(gApp.input.rake, -1);
    EXPECT_FALSE(gApp.input.pressed[UI_BUTTON_LEFT]);
}

TEST_F(WorldInputTest, AddTrackNeedsAnOpenEndAndTheSightOfThePiece)
{
    gTrackLayout.selectedOpenEnd = -1;
    AddTrackAtOpenEnd();
    EXPECT_STREQ(gApp.error.text, "Cannot add track without first selecting an open end");
    EXPECT_FLOAT_EQ(gApp.error.secondsLeft, kWorldMessageSeconds);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);

    ASSERT_EQ(SelectOpenEnd(0), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
    GetTrackWorldHooks().sphereInFrustum = [](const Vector4 &, float) { return 0u; };
    AddTrackAtOpenEnd();
    EXPECT_EQ(gTrackLayout.pieceCount, 0u) << "out of view nothing is laid";
    EXPECT_STREQ(gApp.error.text, kOpenEndOutOfView);

    GetTrackWorldHooks().sphereInFrustum = [](const Vector4 &, float) { return 1u; };
    GetTrackServices().footprintOnTable = [](const Vector4 *, uint32_t) { return 0u; };
    AddTrackAtOpenEnd();
    EXPECT_EQ(gTrackLayout.pieceCount, 0u) << "off the table nothing is laid";
    EXPECT_STREQ(gApp.error.text, kOffTableMessage);
    ResetTrackServices();

    GetTrackWorldHooks().sphereInFrustum = [](const Vector4 &, float) { return 1u; };
    AddTrackAtOpenEnd();
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    // A new piece of the same type waits at the new open end.
    EXPECT_EQ(PieceBeingLaid().type, (uint32_t)TRACK_STRAIGHT);
    EXPECT_GE(gTrackLayout.selectedOpenEnd, 0);
}

TEST_F(WorldInputTest, ADoubleClickOnTheShapedFlexiblePieceLaysIt)
{
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    TrackPiece &laid = PieceBeingLaid();
    laid.curve.MoveControlPoint(3, Vector4(-40, 25, 0, 0));
    UpdateFlexPieceEnds(laid);
    Vector4 middle, frame[3];
    laid.curve.FrameAt(laid.curve.Length() * 0.5f, middle, frame);
    WorldInput &in = gApp.input;
    in.onGround = 1;
    in.piece = -1; // the picking boxes are narrower than the ribbon: the pick misses beside the curve
    // Far from the piece a double click lays nothing.
    in.ground = Vector4(middle.x + 20, middle.y + 20, 0, 0);
    in.pressed[0] = in.held[0] = 1;
    in.doubleClick = 1;
    Frame();
    in.held[0] = 0;
    Frame();
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    // On the ribbon, two units beside the curve's middle, it lays the piece as shaped.
    in.ground = Vector4(middle.x + 2 * frame[1].x, middle.y + 2 * frame[1].y, 0, 0);
    in.pressed[0] = in.held[0] = 1;
    in.doubleClick = 1;
    Frame();
    ASSERT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_EQ(gTrackLayout.pieces[0].type, (uint32_t)TRACK_FLEXIBLE);
    EXPECT_EQ(gApp.drag.dragging, 0u);
}

TEST_F(WorldInputTest, AMovePushesOneUndoAndFollowsTheGround)
{
    uint32_t piece = LayStraight();
    uint32_t undoBefore = UndoCount();
    Vector4 start = gTrackLayout.pieces[piece].position;
    WorldInput &in = gApp.input;
    in.piece = (int32_t)piece;
    in.onGround = 1;
    in.ground = start;
    in.pressed[0] = 1;
    in.held[0] = 1;
    Frame(); // selects the piece
    for (int i = 1; i <= 5; i++) {
        in.x += 4;
        in.ground = Vector4(start.x + 2.0f * i, start.y + 1.0f * i, start.z, 0.0f);
        Frame();
        EXPECT_EQ(gApp.drag.movingPiece, (int32_t)piece);
        EXPECT_EQ(gApp.drag.editing, 1u);
    }
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    EXPECT_NEAR(gTrackLayout.pieces[piece].position.x, start.x + 10.0f, 1e-3f);
    EXPECT_NEAR(gTrackLayout.pieces[piece].position.y, start.y + 5.0f, 1e-3f);
    in.held[0] = 0;
    Frame();
    EXPECT_EQ(gApp.drag.movingPiece, -1);
    EXPECT_EQ(gApp.drag.editing, 0u);

    // Control+Z takes the move back.
    gApp.input.keyHeld[WORLD_KEY_LCONTROL] = true;
    gApp.input.keyPressed[WORLD_KEY_Z] = true;
    in.piece = -1;
    Frame();
    EXPECT_NEAR(gTrackLayout.pieces[piece].position.x, start.x, 1e-3f);
    EXPECT_NEAR(gTrackLayout.pieces[piece].position.y, start.y, 1e-3f);
}

/** The layouts a press on a laid piece is tried on: the piece pressed sits joined among its neighbours. */
struct PressLayout {
    const char *name;
    uint32_t types[3];  ///< laid in order from the empty layout's open end; the middle one is pressed
    uint32_t underRake; ///< a rake stands on the pressed piece
};

const PressLayout kPressLayouts[] = {
    {"a straight between two straights", {TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_STRAIGHT}, 0},
    {"a straight under a standing rake", {TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_STRAIGHT}, 1},
    {"a point with its side road open", {TRACK_STRAIGHT, TRACK_LEFT_STANDARD_POINT, TRACK_SHORT_STRAIGHT}, 0},
    {"a flexible piece", {TRACK_STRAIGHT, TRACK_FLEXIBLE, TRACK_STRAIGHT}, 0},
};

/** Where every laid piece and its ends stand. */
std::vector<float> LaidGeometry()
{
    std::vector<float> out;
    auto add = [&out](const Vector4 &v) { out.insert(out.end(), {v.x, v.y, v.z}); };
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &p = gTrackLayout.pieces[i];
        add(p.position);
        add(p.forward);
        for (uint32_t e = 0; e < p.endCount; e++) {
            add(p.ends[e].position);
            add(p.ends[e].forward);
        }
    }
    return out;
}

/** What every end of every laid piece is joined to. */
std::vector<int32_t> LaidJoins()
{
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        for (uint32_t e = 0; e < gTrackLayout.pieces[i].endCount; e++) {
            out.push_back(gTrackLayout.pieces[i].connections[e].piece);
            out.push_back(gTrackLayout.pieces[i].connections[e].end);
        }
    return out;
}

/** The laid pieces, their joins and the undo list as they stood before a press. */
struct LaidState {
    std::vector<float> geometry = LaidGeometry();
    std::vector<int32_t> joins = LaidJoins();
    uint32_t openEnds = gTrackLayout.openEndCount;
    uint32_t undo = UndoCount();
};

class TrackPressTest : public WorldInputTest {
protected:
    static constexpr int64_t kPressX = 320, kPressY = 240;

    /** Lays the layout on an empty table. @return the index of the piece to press */
    uint32_t Lay(const PressLayout &layout)
    {
        ResetTrackTables();
        ClearLayout();
        for (uint32_t type : layout.types) {
            EXPECT_EQ(CreatePreviewPiece(type), 1u);
            // Flexible track settles its curve on a second build, as the screen's own laying does.
            if (type == TRACK_FLEXIBLE) {
                EXPECT_EQ(CreatePreviewPiece(type), 1u);
            }
            EXPECT_EQ(CommitPiece(), 1u);
        }
        gTrackLayout.pieces[1].occupancyMask = layout.underRake;
        gApp.input.piece = 1;
        gApp.input.onGround = 1;
        return 1;
    }

    /** Puts the pointer at a place on the screen over a ground point for the next frame. */
    void PointAt(int64_t x, int64_t y, const Vector4 &ground)
    {
        WorldInput &in = gApp.input;
        in.moveX = x - in.x;
        in.moveY = y - in.y;
        in.x = x;
        in.y = y;
        in.ground = ground;
    }

    /** Presses a button at the press point over a ground point and holds it still for two more frames. */
    void PressAndHold(uint32_t button, const Vector4 &ground)
    {
        PointAt(kPressX, kPressY, ground);
        WorldInput &in = gApp.input;
        in.pressed[button] = in.held[button] = 1;
        Frame();
        PointAt(kPressX, kPressY, ground);
        Frame();
        Frame();
    }

    void Release(uint32_t button)
    {
        gApp.input.held[button] = 0;
        Frame();
    }
};

TEST_F(TrackPressTest, APressWithoutARealDragOnlySelects)
{
    for (const PressLayout &layout : kPressLayouts) {
        SCOPED_TRACE(layout.name);
        uint32_t piece = Lay(layout);
        const LaidState before;
        const Vector4 at = gTrackLayout.pieces[piece].ends[0].position;
        for (uint32_t button : {(uint32_t)UI_BUTTON_LEFT, (uint32_t)UI_BUTTON_RIGHT}) {
            // A still click, then one whose hand slips by two pixels while the button is down.
            SelectPiece(-1, 0);
            PressAndHold(button, at);
            EXPECT_EQ(gApp.drag.editing, 0u) << "button " << button;
            Release(button);
            const TrackSelection &selection = gTrackLayout.selection;
            EXPECT_EQ(std::vector<uint32_t>(selection.list, selection.list + selection.count),
                      button == UI_BUTTON_LEFT ? std::vector<uint32_t>{piece} : std::vector<uint32_t>{});
            SelectPiece(-1, 0);
            PressAndHold(button, at);
            PointAt(kPressX + 2, kPressY - 1, Vector4(at.x + 1.0f, at.y + 0.5f, at.z, 0.0f));
            Frame();
            Release(button);
            EXPECT_EQ(LaidGeometry(), before.geometry) << "button " << button;
            EXPECT_EQ(LaidJoins(), before.joins) << "button " << button;
            EXPECT_EQ(UndoCount(), before.undo) << "button " << button;
        }
    }
}

TEST_F(TrackPressTest, ADragMovesFromThreePixelsAndRejoinsWhereItWas)
{
    for (const PressLayout &layout : kPressLayouts) {
        SCOPED_TRACE(layout.name);
        uint32_t piece = Lay(layout);
        const LaidState before;
        const Vector4 start = gTrackLayout.pieces[piece].position;
        const Vector4 grab(start.x + 1.0f, start.y, start.z, 0.0f);
        PressAndHold(UI_BUTTON_LEFT, grab);
        // The hand drags sideways at half a unit a frame: nothing moves until the pointer is 3 px away.
        for (int64_t k = 1; k <= 40; k++) {
            PointAt(kPressX, kPressY + k, Vector4(grab.x, grab.y + 0.5f * (float)k, grab.z, 0.0f));
            Frame();
            if (k < 3) {
                EXPECT_EQ(LaidGeometry(), before.geometry) << k;
                EXPECT_EQ(UndoCount(), before.undo) << k;
            }
        }
        EXPECT_EQ(UndoCount(), before.undo + 1);
        EXPECT_EQ(gApp.drag.editing, 1u);
        const Vector4 away = gTrackLayout.pieces[piece].position;
        EXPECT_NEAR(away.x, start.x, 1e-3f) << "the piece stays under the hand";
        EXPECT_NEAR(away.y, start.y + 20.0f, 1e-3f) << "the piece stays under the hand";
        EXPECT_NE(LaidJoins(), before.joins) << "the piece left its neighbours";
        // And back the same way: the piece finds its old place and its old neighbours.
        for (int64_t k = 39; k >= 0; k--) {
            PointAt(kPressX, kPressY + k, Vector4(grab.x, grab.y + 0.5f * (float)k, grab.z, 0.0f));
            Frame();
        }
        Release(UI_BUTTON_LEFT);
        EXPECT_EQ(UndoCount(), before.undo + 1);
        const std::vector<float> after = LaidGeometry();
        ASSERT_EQ(after.size(), before.geometry.size());
        for (size_t k = 0; k < after.size(); k++)
            EXPECT_NEAR(after[k], before.geometry[k], 1e-3f) << k;
        EXPECT_EQ(LaidJoins(), before.joins);
        EXPECT_EQ(gTrackLayout.openEndCount, before.openEnds);
    }
}

TEST_F(TrackPressTest, ATurnStartsAfterThreePixelsAndCountsThem)
{
    uint32_t piece = Lay(kPressLayouts[0]);
    const Vector4 at = gTrackLayout.pieces[piece].position;
    PressAndHold(UI_BUTTON_LEFT, at); // selects the piece
    Release(UI_BUTTON_LEFT);
    const LaidState before;
    PressAndHold(UI_BUTTON_RIGHT, at);
    for (int64_t k = 1; k <= 10; k++) {
        PointAt(kPressX + k, kPressY, at);
        Frame();
        if (k < 3) {
            EXPECT_EQ(LaidGeometry(), before.geometry) << k;
        }
    }
    Release(UI_BUTTON_RIGHT);
    // A tenth of a degree a pixel, all ten of them.
    const Vector4 &forward = gTrackLayout.pieces[piece].forward;
    EXPECT_NEAR(std::asin(std::fabs(forward.y)) * 180.0f / 3.1415927f, 1.0f, 1e-3f);
    EXPECT_EQ(UndoCount(), before.undo + 1);
}

/** A table whose far edge lies just beyond the straights' ballast: y = 2.2. */
uint32_t OnTheNearSide(const Vector4 *corners, uint32_t count)
{
    for (uint32_t k = 0; k < count; k++)
        if (corners[k].y > 2.2f)
            return 0u;
    return 1u;
}

/** A drag refused at every step (it would carry the piece off the table) changes nothing and leaves no undo step
 *  that changes nothing; a drag that moves leaves one. */
TEST_F(TrackPressTest, ADragRefusedThroughoutLeavesNoUndoStep)
{
    const uint32_t piece = Lay(kPressLayouts[0]);
    GetTrackServices().footprintOnTable = OnTheNearSide;
    const LaidState before;
    const Vector4 grab = gTrackLayout.pieces[piece].position;
    for (float away : {0.5f, -0.5f}) {
        SCOPED_TRACE(away);
        PressAndHold(UI_BUTTON_LEFT, grab);
        for (int64_t k = 1; k <= 20; k++) {
            PointAt(kPressX, kPressY + k, Vector4(grab.x, grab.y + away * (float)k, grab.z, 0.0f));
            Frame();
        }
        Release(UI_BUTTON_LEFT);
        if (away > 0) {
            EXPECT_EQ(LaidGeometry(), before.geometry);
            EXPECT_EQ(UndoCount(), before.undo);
        } else {
            EXPECT_NEAR(gTrackLayout.pieces[piece].position.y, grab.y - 10.0f, 1e-3f);
            EXPECT_EQ(UndoCount(), before.undo + 1);
        }
    }
    ResetTrackServices();
}

TEST_F(TrackPressTest, DraggingAPieceControlTookOutOfTheSelectionMovesNothing)
{
    Lay(kPressLayouts[0]);
    SelectPiece(0, 0);
    SelectPiece(1, 1);
    const LaidState before;
    gApp.input.keyHeld[WORLD_KEY_LCONTROL] = true;
    const Vector4 at = gTrackLayout.pieces[1].position;
    PressAndHold(UI_BUTTON_LEFT, at);
    gApp.input.keyHeld[WORLD_KEY_LCONTROL] = false;
    for (int64_t k = 1; k <= 10; k++) {
        PointAt(kPressX + k, kPressY, Vector4(at.x, at.y + (float)k, at.z, 0.0f));
        Frame();
    }
    Release(UI_BUTTON_LEFT);
    EXPECT_EQ(gTrackLayout.selection.count, 1u);
    EXPECT_EQ(LaidGeometry(), before.geometry);
    EXPECT_EQ(UndoCount(), before.undo);
}

TEST_F(TrackPressTest, ADragMovesWhatTheClickShowsSelectedAsOneUndoStep)
{
    // Three joined straights; a click shows the middle one selected, and a drag of it moves it alone.
    Lay(kPressLayouts[0]);
    const LaidState before;
    const Vector4 at = gTrackLayout.pieces[1].position;
    auto dragDown = [&](float units) {
        PressAndHold(UI_BUTTON_LEFT, at);
        for (int64_t k = 1; k <= 10; k++) {
            PointAt(kPressX, kPressY + 2 * k, Vector4(at.x, at.y + units * (float)k / 10.0f, at.z, 0.0f));
            Frame();
        }
        Release(UI_BUTTON_LEFT);
    };
    auto undoByKeys = [&]() {
        gApp.input.keyHeld[WORLD_KEY_LCONTROL] = true;
        gApp.input.keyPressed[WORLD_KEY_Z] = true;
        Frame();
        gApp.input.keyHeld[WORLD_KEY_LCONTROL] = false;
    };
    auto selected = []() {
        const TrackSelection &selection = gTrackLayout.selection;
        return std::vector<uint32_t>(selection.list, selection.list + selection.count);
    };
    auto position = [](uint32_t i) { return gTrackLayout.pieces[i].position; };
    const Vector4 was[3] = {position(0), position(1), position(2)};
    PressAndHold(UI_BUTTON_LEFT, at);
    Release(UI_BUTTON_LEFT);
    ASSERT_EQ(selected(), std::vector<uint32_t>{1});

    // As after a load, nothing older to undo: the drag is the one step, and Undo keeps restoring it.
    ClearUndo();
    dragDown(20.0f);
    EXPECT_EQ(selected(), std::vector<uint32_t>{1}) << "the drag selects nothing more";
    EXPECT_NEAR(position(1).y, at.y + 20.0f, 1e-3f);
    for (uint32_t i : {0u, 2u}) {
        EXPECT_NEAR(position(i).x, was[i].x, 1e-4f) << "piece " << i << " stays";
        EXPECT_NEAR(position(i).y, was[i].y, 1e-4f) << "piece " << i << " stays";
    }
    EXPECT_EQ(UndoCount(), 1u);
    for (int undo = 1; undo <= 2; undo++) {
        undoByKeys();
        EXPECT_EQ(LaidGeometry(), before.geometry) << "undo " << undo;
        EXPECT_EQ(LaidJoins(), before.joins) << "undo " << undo;
    }

    // Undo leaves nothing lit and nothing selected: a click selects the piece alone, as the first click did.
    EXPECT_EQ(selected(), std::vector<uint32_t>{});
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(gTrackLayout.selection.flags[i], 0u) << i;
    PressAndHold(UI_BUTTON_LEFT, at);
    Release(UI_BUTTON_LEFT);
    ASSERT_EQ(selected(), std::vector<uint32_t>{1});

    // A second click on the only selected piece shows its joined run selected; a drag then moves the run, one step.
    PressAndHold(UI_BUTTON_LEFT, at);
    EXPECT_EQ(selected(), std::vector<uint32_t>{1}) << "a press alone does not yet take the run";
    Release(UI_BUTTON_LEFT);
    ASSERT_EQ(gTrackLayout.selection.count, 3u);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(gTrackLayout.selection.flags[i], 1u) << i;
    ClearUndo();
    dragDown(20.0f);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(position(i).x, was[i].x, 1e-3f) << "piece " << i;
        EXPECT_NEAR(position(i).y, was[i].y + 20.0f, 1e-3f) << "piece " << i;
    }
    EXPECT_EQ(UndoCount(), 1u);
    undoByKeys();
    EXPECT_EQ(LaidGeometry(), before.geometry);
}

/** Delete removes what is lit: after a drag put back by Undo, a click and Delete take one piece, quietly; a run of
 *  several goes with a word of how many. */
TEST_F(TrackPressTest, DeleteRemovesWhatIsLitAndSaysHowMany)
{
    const uint32_t piece = Lay(kPressLayouts[0]);
    LayStraight(); // a fourth straight: 0 - 1 - 2 - 3
    const Vector4 at = gTrackLayout.pieces[piece].position;
    auto click = [&](const Vector4 &ground) {
        PressAndHold(UI_BUTTON_LEFT, ground);
        Release(UI_BUTTON_LEFT);
    };
    auto press = [&](WorldKey key, bool control) {
        gApp.input.keyHeld[WORLD_KEY_LCONTROL] = control;
        gApp.input.keyPressed[key] = true;
        Frame();
        gApp.input.keyHeld[WORLD_KEY_LCONTROL] = false;
    };
    click(at);
    PressAndHold(UI_BUTTON_LEFT, at);
    for (int64_t k = 1; k <= 10; k++) {
        PointAt(kPressX, kPressY + 3 * k, Vector4(at.x, at.y + 3.0f * (float)k, at.z, 0.0f));
        Frame();
    }
    Release(UI_BUTTON_LEFT);
    press(WORLD_KEY_Z, true);
    click(at);
    EXPECT_EQ(gTrackLayout.selection.count, 1u);
    gApp.error = {};
    press(WORLD_KEY_DELETE, false);
    EXPECT_EQ(gTrackLayout.pieceCount, 3u) << "one piece went, not the run";
    EXPECT_STREQ(gApp.error.text, "") << "one piece goes without a word";

    // The run of the two pieces left joined, a click and a second click: both go, and the banner says so.
    gApp.input.piece = 1;
    click(gTrackLayout.pieces[1].position);
    click(gTrackLayout.pieces[1].position);
    ASSERT_EQ(gTrackLayout.selection.count, 2u);
    press(WORLD_KEY_DELETE, false);
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_STREQ(gApp.error.text, "2 pieces deleted: Undo puts them back");
}

/** Picks along a ray from an eye to a ground point with the real picker, as the window's pick does each frame,
 *  and scripts the World's input with what it found under the pointer. @return the picker's record */
Picker PickFrom(const Vector4 &eye, const Vector4 &ground)
{
    Picker picker;
    picker.SetPickMask(PICKER_TRACK);
    PickAlongRay(picker, eye, ground.Subtract(eye).Normalised());
    WorldInput &in = gApp.input;
    in.piece = picker.trackPiece;
    in.openEnd = picker.openEnd;
    in.ground = ground;
    in.onGround = 1;
    return picker;
}

TEST_F(WorldInputTest, APressOnAFlexibleControlPointBendsItInThePlanAndThe3DViews)
{
    // Every laid piece lies under the pointer, nearer the eye than anything else the ray meets.
    GetTrackWorldHooks().rayCastModel = [](uint32_t, const Vector4 &, const Vector4 &, const Vector4 &, const Vector4 &,
                                           const Vector4 &) { return 1.0f; };
    struct View {
        const char *name;
        float lift; ///< height of the eye above the ground, 0 straight down from far above
        float back; ///< its distance back along the line from the other open end through the point
    };
    const View kViews[] = {{"plan view", 0.0f, 0.0f}, {"3-D view", 4.0f, 120.0f}};
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        ResetTrackTables();
        ClearLayout();
        ClearUndo();
        gApp.drag = WorldTrackDrag{};
        gApp.drag.movingPiece = -1;
        ASSERT_EQ(CreatePreviewPiece(TRACK_DOUBLE_CURVE_R1), 1u);
        ASSERT_EQ(CommitPiece(), 1u);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        ASSERT_EQ(gTrackLayout.openEndCount, 2u);
        const int32_t start = gTrackLayout.selectedOpenEnd, other = 1 - start;
        const Vector4 otherEnd = gTrackLayout.openEnds[other].position;
        TrackPiece &laid = PieceBeingLaid();
        Vector4 point;
        laid.curve.ControlPoint(point, 2);
        // The plan view looks straight down on the point; the 3-D view along a low line from beyond it that
        // passes the other open end on the far side, as a camera looking along the layout does.
        const Vector4 away = point.Subtract(otherEnd).Normalised();
        const Vector4 eye = view.lift == 0.0f
                                ? point.Add(Vector4(0.0f, 0.0f, -200.0f, 0.0f))
                                : point.Add(away.Scale(view.back)).Add(Vector4(0.0f, 0.0f, -view.lift, 0.0f));
        const Picker first = PickFrom(eye, point);
        ASSERT_GE(first.controlPoint, 0);
        if (view.lift != 0.0f) {
            ASSERT_EQ(first.openEnd, other) << "the ray should pass the other open end";
        }
        const int32_t dragged = first.controlPoint;
        Vector4 grabbed;
        laid.curve.ControlPoint(grabbed, dragged);
        const LaidState before;
        Vector4 startPoint;
        laid.curve.ControlPoint(startPoint, 0);
        WorldInput &in = gApp.input;
        in.pressed[0] = in.held[0] = 1;
        Frame();
        // A pixel at a time, half a unit: the point follows from the first step, with no 3 px wait. Two steps aside
        // bend the piece as far as the tightest curve allows a middle point to go.
        for (int k = 1; k <= 2; k++) {
            PickFrom(eye, point.Add(Vector4(0.5f * (float)k * -away.y, 0.5f * (float)k * away.x, 0.0f, 0.0f)));
            Frame();
            if (k == 1) {
                Vector4 now;
                laid.curve.ControlPoint(now, dragged);
                EXPECT_GT(now.Subtract(grabbed).Length(), 0.25f) << "the point waits for the hand";
            }
        }
        const Vector4 target = point.Add(Vector4(1.0f * -away.y, 1.0f * away.x, 0.0f, 0.0f));
        Vector4 moved, stayed;
        laid.curve.ControlPoint(moved, dragged);
        laid.curve.ControlPoint(stayed, 0);
        EXPECT_EQ(gTrackLayout.selectedOpenEnd, start) << "the piece stays at its open end";
        EXPECT_NEAR(stayed.x, startPoint.x, 1e-4f);
        EXPECT_NEAR(stayed.y, startPoint.y, 1e-4f);
        EXPECT_NEAR(moved.x, grabbed.x + (target.x - point.x), 1e-3f) << "the point follows the hand";
        EXPECT_NEAR(moved.y, grabbed.y + (target.y - point.y), 1e-3f) << "the point follows the hand";
        EXPECT_EQ(LaidGeometry(), before.geometry) << "no laid piece moves";
        EXPECT_EQ(gTrackLayout.selection.count, 0u);
        EXPECT_EQ(UndoCount(), before.undo);
        in.held[0] = 0;
        Frame();
        EXPECT_EQ(gApp.drag.dragging, 0u);
        // A double click on the bent piece lays it as it stands.
        PickFrom(eye, target);
        in.pressed[0] = in.held[0] = 1;
        in.doubleClick = 1;
        Frame();
        in.held[0] = 0;
        Frame();
        ASSERT_EQ(gTrackLayout.pieceCount, 2u);
        Vector4 laidPoint;
        gTrackLayout.pieces[1].curve.ControlPoint(laidPoint, dragged);
        EXPECT_NEAR(laidPoint.x, moved.x, 1e-3f);
        EXPECT_NEAR(laidPoint.y, moved.y, 1e-3f);
    }
}

/** A hand that drags a control point of the flexible piece far aside, into a hook, bends it only as tight as the
 *  tightest curve of the catalogue, and leaves it at that radius. */
TEST_F(WorldInputTest, ADragBendsTheFlexiblePieceNoTighterThanTheTightestCurve)
{
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    TrackPiece &laid = PieceBeingLaid();
    for (int point : {2, 3}) {
        SCOPED_TRACE(point);
        ASSERT_EQ(CreatePreviewPiece(TRACK_STRAIGHT), 1u);
        ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
        Vector4 at;
        laid.curve.ControlPoint(at, point);
        const Vector4 eye = at.Add(Vector4(0.0f, 0.0f, -200.0f, 0.0f));
        ASSERT_EQ(PickFrom(eye, at).controlPoint, point);
        WorldInput &in = gApp.input;
        in.pressed[0] = in.held[0] = 1;
        Frame();
        in.pressed[0] = 0;
        for (int k = 1; k <= 40; k++) { // a unit a frame, round towards the start
            PickFrom(eye, at.Add(Vector4(0.0f, static_cast<float>(k), 0.0f, 0.0f)));
            Frame();
        }
        in.held[0] = 0;
        Frame();
        EXPECT_GE(laid.curve.TightestRadius(), TightestCurveRadius());
        EXPECT_LT(laid.curve.TightestRadius(), TightestCurveRadius() * 1.01f) << "the piece is not at the radius";
    }
}

TEST_F(WorldInputTest, DeleteRemovesTheSelection)
{
    uint32_t piece = LayStraight();
    LayStraight();
    WorldInput &in = gApp.input;
    in.piece = (int32_t)piece;
    in.pressed[0] = 1;
    Frame();
    ASSERT_EQ(gTrackLayout.selection.count, 1u);
    in.piece = -1;
    gApp.input.keyPressed[WORLD_KEY_DELETE] = true;
    Frame();
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    // Delete with nothing selected does nothing.
    gApp.input.keyPressed[WORLD_KEY_DELETE] = true;
    Frame();
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
}

/** N chooses the next open end wherever the pointer is: on the piece strip too, where the piece resting there then
 *  shows at the end it chose. Typed into a text entry it chooses nothing. */
TEST_F(WorldInputTest, NChoosesTheNextOpenEndWithThePointerOnTheStrip)
{
    LayStraight();
    ASSERT_EQ(gTrackLayout.openEndCount, 2u);
    Script &s = Scripted();
    s.hudHolds = true;
    const int32_t first = gTrackLayout.selectedOpenEnd;
    gApp.input.keyPressed[WORLD_KEY_N] = true;
    Frame();
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, (first + 1) % 2);
    s.typing = true;
    gApp.input.keyPressed[WORLD_KEY_N] = true;
    Frame();
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, (first + 1) % 2);
    s.typing = false;
    s.hudHolds = false;
}

/** A name typed into a text entry is no string of commands: its A asks for no follow, its N chooses no other open
 *  end, Delete deletes no piece. Once the entry lets the keys go, they are commands again. */
TEST_F(WorldInputTest, KeysTypedIntoATextEntryAreNoCommands)
{
    uint32_t piece = LayStraight();
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.piece = (int32_t)piece;
    in.pressed[0] = 1;
    Frame();
    ASSERT_EQ(gTrackLayout.selection.count, 1u);
    in.piece = -1;
    const uint32_t openEnd = gTrackLayout.selectedOpenEnd;
    s.typing = true;
    for (WorldKey key : {WORLD_KEY_A, WORLD_KEY_N, WORLD_KEY_DELETE}) {
        gApp.input.keyPressed[key] = true;
        Frame();
    }
    EXPECT_EQ(gApp.followPickRequest, 0u);
    EXPECT_EQ(gTrackLayout.selectedOpenEnd, openEnd);
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    s.typing = false;
    gApp.input.keyPressed[WORLD_KEY_A] = true;
    gApp.input.keyPressed[WORLD_KEY_DELETE] = true;
    Frame();
    EXPECT_EQ(gApp.followPickRequest, 1u);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
}

/** A camera pick asked for on the Control screen and missed is dropped with the screen: the Train Manager's
 *  clicks are its own again. */
TEST_F(WorldInputTest, AnotherScreenDropsAWaitingCameraPick)
{
    WorldSetMode(world, WORLD_DYNACOR);
    gApp.followPickRequest = 1;
    gApp.input.pressed[0] = 1; // a click on the ground picks no vehicle: the pick waits
    Frame();
    EXPECT_EQ(gApp.followPickRequest, 1u);
    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    EXPECT_EQ(gApp.followPickRequest, 0u);
    EXPECT_EQ(gApp.watchPickRequest, 0u);
}

/** On the Control screen a train under the pointer away from its couplings is named by the aim, which does nothing
 *  on a click (the click is the points'), so that the pointer can say how to split it; a coupling is the uncoupling. */
TEST_F(WorldInputTest, TheControlScreenAimNamesTheTrainUnderThePointer)
{
    WorldSetMode(world, WORLD_DYNACOR);
    WorldInput &in = gApp.input;
    in.rake = 2;
    in.vehicle = 1;
    TrainClickAim aim = AimTrainClick(world, gApp.input, AskUi());
    EXPECT_EQ(aim.action, TRAIN_CLICK_NONE);
    EXPECT_EQ(aim.rake, 2);
    in.decoupleRake = 2;
    in.decoupleVehicle = 0;
    aim = AimTrainClick(world, gApp.input, AskUi());
    EXPECT_EQ(aim.action, TRAIN_CLICK_UNCOUPLE);
    EXPECT_EQ(aim.vehicle, 0);
    in.rake = in.decoupleRake = -1;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).rake, -1);
}

TEST_F(WorldInputTest, InputOverTheHudNeverReachesTheMode)
{
    uint32_t piece = LayStraight();
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.piece = (int32_t)piece;
    in.pressed[0] = 1;
    s.hudHolds = 1;
    Frame();
    EXPECT_EQ(gTrackLayout.selection.count, 0u);
    EXPECT_EQ(gApp.hudLeftPress, 1u);
}

TEST_F(WorldInputTest, OccupiedPointsDoNotSwitch)
{
    ClearLayout();
    ASSERT_EQ(CreatePreviewPiece(TRACK_LEFT_STANDARD_POINT), 1u);
    uint32_t piece = gTrackLayout.pieceCount;
    ASSERT_EQ(CommitPiece(), 1u);
    ASSERT_EQ(gTrackLayout.pieces[piece].endCount, 3u);
    WorldSetMode(world, WORLD_DYNACOR);
    WorldInput &in = gApp.input;
    in.piece = (int32_t)piece;
    gTrackLayout.pieces[piece].occupancyMask = 1;
    in.pressed[0] = 1;
    Frame();
    EXPECT_EQ(gTrackLayout.pieces[piece].pointsState, 0u);
    gTrackLayout.pieces[piece].occupancyMask = 0;
    in.pressed[0] = 1;
    Frame();
    EXPECT_EQ(gTrackLayout.pieces[piece].pointsState, 1u);
}

/** Each press in the Train Manager's view does what the aim of the frame said, and the status line tells what it
 *  did or why it did nothing, a miss of the track too. */
TEST_F(WorldInputTest, TrainManagerClicksDoWhatTheAimSaidAndTellIt)
{
    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    struct Case {
        TrainManagerSubState subState;
        int32_t piece, rake, coupling;
        AddTrainResult add;
        TrainClickAction action;
        const char *status;                   ///< what the status line says
        std::vector<std::string> callsBefore; ///< the calls to the trains before it, in order
    };
    constexpr TrainManagerSubState kPlacing = TRAIN_MANAGER_PLACING, kDeleting = TRAIN_MANAGER_DELETING;
    // clang-format off
    const Case kCases[] = {
        {kPlacing,   0, -1, -1, ADD_TRAIN_PLACED,    TRAIN_CLICK_PLACE,    "Train placed", {"AddTrainAt 0", "TrainManagerClearBuilder"}},
        {kPlacing,   0, -1, -1, ADD_TRAIN_NO_SLOT,   TRAIN_CLICK_PLACE,    "Cannot add train: rake limit exceeded", {}},
        {kPlacing,   0, -1, -1, ADD_TRAIN_EMPTY,     TRAIN_CLICK_PLACE,    "Cannot add train: no vehicles chosen", {}},
        {kPlacing,   0, -1, -1, ADD_TRAIN_NO_ROOM,   TRAIN_CLICK_PLACE,    "Cannot add train: no room on track", {}},
        // The trains answer for the piece they are given: off the track, the fake's answer is the one for a miss.
        {kPlacing,  -1, -1, -1, ADD_TRAIN_OFF_TRACK, TRAIN_CLICK_PLACE,    "Cannot add train: not on the track", {}},
        {kDeleting, -1,  3, -1, ADD_TRAIN_PLACED,    TRAIN_CLICK_REMOVE,   "Train deleted", {"RemoveRake 3", "FreeRakeStock 3"}},
        {kDeleting, -1,  3,  3, ADD_TRAIN_PLACED,    TRAIN_CLICK_UNCOUPLE, "Uncoupled: two trains now", {"DecoupleRakeAt 3 1"}},
        {kDeleting,  2, -1, -1, ADD_TRAIN_PLACED,    TRAIN_CLICK_MISS,     "Nothing deleted: no train there", {}},
    };
    // clang-format on
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.status);
        gApp.trainManagerSubState = c.subState;
        in.piece = c.piece;
        in.rake = c.rake;
        in.vehicle = c.rake >= 0 ? 1 : -1;
        in.decoupleRake = c.coupling;
        in.decoupleVehicle = c.coupling >= 0 ? 1 : -1;
        s.addTrainResult = c.add;
        EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, c.action)
            << "what the pointer shows before the click";
        in.pressed[0] = 1;
        gApp.error = {};
        Calls().clear();
        Frame();
        std::vector<std::string> calls = c.callsBefore;
        calls.push_back(std::string("TrainManagerStatus ") + c.status);
        EXPECT_EQ(CallsAmong({"AddTrainAt", "TrainManagerClearBuilder", "RemoveRake", "FreeRakeStock", "DecoupleRakeAt",
                              "TrainManagerStatus"}),
                  calls);
        EXPECT_EQ(gApp.error.secondsLeft, 0.0f) << "the status line tells it, not the banner";
    }

    // A right click on a rake while deleting edits it.
    gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
    in.rake = 3;
    in.pressed[1] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"TrainManagerEditRake"}), (std::vector<std::string>{"TrainManagerEditRake 3"}));
}

/** Over a control, or with a camera pick waiting, a click in the view is not the trains': the pointer says nothing
 *  and the click neither places nor refuses. */
TEST_F(WorldInputTest, TheAimStaysAwayFromControlsAndCameraPicks)
{
    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    gApp.trainManagerSubState = TRAIN_MANAGER_PLACING;
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.piece = 0;
    s.hudHolds = 1;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, TRAIN_CLICK_NONE);
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_TRUE(CallsAmong({"AddTrainAt", "TrainManagerStatus"}).empty());
    s.hudHolds = 0;
    gApp.watchPickRequest = 1;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, TRAIN_CLICK_NONE);
    WorldSetMode(world, WORLD_TRACK_LAYING);
    gApp.watchPickRequest = 0;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, TRAIN_CLICK_NONE);
}

/** The piece under the pointer lights only where the train fits: elsewhere the caption says why. */
TEST_F(WorldInputTest, ThePieceLightsOnlyWhereTheTrainFits)
{
    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    gApp.trainManagerSubState = TRAIN_MANAGER_PLACING;
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.piece = 0;
    s.addTrainResult = ADD_TRAIN_PLACED;
    AimTrainPreview(world, gApp.input, AskUi());
    EXPECT_EQ(gTrackAssets.highlightMode, 2u);
    EXPECT_EQ(gApp.trainAim.refusal, nullptr);
    s.addTrainResult = ADD_TRAIN_NO_ROOM;
    AimTrainPreview(world, gApp.input, AskUi());
    EXPECT_EQ(gTrackAssets.highlightMode, 0u);
    EXPECT_STREQ(gApp.trainAim.refusal, "Cannot add train: no room on track");
}

TEST_F(WorldInputTest, DecoupleRefusalsAndPickRequests)
{
    WorldSetMode(world, WORLD_DYNACOR);
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.decoupleRake = 2;
    in.decoupleVehicle = 4;
    s.decoupleResult = DECOUPLE_WRONG_DIRECTION;
    in.pressed[0] = 1;
    Frame();
    EXPECT_STREQ(gApp.error.text, "Cannot decouple here: train moving in wrong direction\n");
    s.decoupleResult = DECOUPLE_NO_SLOT;
    in.pressed[0] = 1;
    Frame();
    EXPECT_STREQ(gApp.error.text, "Cannot decouple: rake limit would be exceeded\n");

    // A pending follow request takes the click instead of the decouple.
    gApp.input.keyPressed[WORLD_KEY_A] = true;
    Frame();
    EXPECT_EQ(gApp.followPickRequest, 1u);
    in.rake = 5;
    in.vehicle = 0;
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(gApp.followPickRequest, 0u);
    EXPECT_EQ(CallsAmong({"UserCamera::SetFollowMode", "ControlCoupleDone", "DecoupleRakeAt"}),
              (std::vector<std::string>{"UserCamera::SetFollowMode 5 0", "ControlCoupleDone"}));
}

/** Placing never uncouples: a diesel clicked onto a standing train, with a coupling under the pointer, is refused
 *  (the train holds that place, whether the ray meets track beyond it or misses the track under it), and the
 *  standing train stays whole. Outside placing the coupling takes the press, and only it. */
TEST_F(WorldInputTest, APressOnACouplingUncouplesOnlyOutsidePlacing)
{
    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    gApp.trainManagerSubState = TRAIN_MANAGER_PLACING;
    in.decoupleRake = 2;
    in.decoupleVehicle = 1;
    s.decoupleResult = DECOUPLE_DONE;
    for (const AddTrainResult beyond : {ADD_TRAIN_PLACED, ADD_TRAIN_OFF_TRACK}) {
        in.piece = beyond == ADD_TRAIN_PLACED ? 0 : -1;
        s.addTrainResult = beyond;
        const TrainClickAim aim = AimTrainClick(world, gApp.input, AskUi());
        EXPECT_EQ(aim.action, TRAIN_CLICK_PLACE);
        EXPECT_STREQ(aim.refusal, "Cannot add train: no room on track");
        in.pressed[0] = 1;
        Calls().clear();
        Frame();
        EXPECT_EQ(CallsAmong({"DecoupleRakeAt", "AddTrainAt", "RemoveRake", "TrainManagerStatus"}),
                  (std::vector<std::string>{"TrainManagerStatus Cannot add train: no room on track"}));
    }
    // An empty builder says so first: that is what the user can mend.
    s.addTrainResult = ADD_TRAIN_EMPTY;
    EXPECT_STREQ(AimTrainClick(world, gApp.input, AskUi()).refusal, "Cannot add train: no vehicles chosen");

    gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, TRAIN_CLICK_UNCOUPLE);
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"DecoupleRakeAt", "AddTrainAt", "RemoveRake"}),
              (std::vector<std::string>{"DecoupleRakeAt 2 1"}));
}

/** A press has one owner: on a coupling in the Control view it decouples and switches no points beneath; on the
 *  vehicle a follow pick waits for, in the Train Manager, it follows and removes no rake. */
TEST_F(WorldInputTest, APressThatDecouplesOrPicksDoesNothingElse)
{
    ASSERT_EQ(CreatePreviewPiece(TRACK_LEFT_STANDARD_POINT), 1u);
    ASSERT_EQ(CommitPiece(), 1u);
    const uint32_t before = gTrackLayout.pieces[0].pointsState;
    WorldSetMode(world, WORLD_DYNACOR);
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.piece = 0;
    in.decoupleRake = 2;
    in.decoupleVehicle = 1;
    s.decoupleResult = DECOUPLE_DONE;
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"DecoupleRakeAt"}), (std::vector<std::string>{"DecoupleRakeAt 2 1"}));
    EXPECT_EQ(gTrackLayout.pieces[0].pointsState, before) << "the points beneath the coupling";

    WorldSetMode(world, WORLD_TRAIN_MANAGER);
    gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
    gApp.followPickRequest = 1;
    in.piece = -1;
    in.decoupleRake = -1;
    in.rake = 3;
    in.vehicle = 0;
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"UserCamera::SetFollowMode", "RemoveRake"}),
              (std::vector<std::string>{"UserCamera::SetFollowMode 3 0"}));
}

/** While ATTACH or FOLLOW waits, a click on a train picks its vehicle for the camera, wherever on the train it lands:
 *  on a body, on a coupling between two bodies, or on both; it never uncouples, deletes or switches points, and the
 *  pointer says which pick it is before the click. A click on a control picks nothing. */
TEST_F(WorldInputTest, AWaitingCameraPickTakesAClickOnATrainAndNeverUncouples)
{
    ASSERT_EQ(CreatePreviewPiece(TRACK_LEFT_STANDARD_POINT), 1u);
    ASSERT_EQ(CommitPiece(), 1u);
    const uint32_t points = gTrackLayout.pieces[0].pointsState;
    Script &s = Scripted();
    s.decoupleResult = DECOUPLE_DONE;
    WorldInput &in = gApp.input;
    const struct {
        const char *where;
        int32_t rake, vehicle, couplingRake, couplingVehicle;
        const char *picked;
    } kPlaces[] = {
        {"a body", 4, 2, -1, -1, " 4 2"},
        {"a coupling between two bodies", -1, -1, 4, 1, " 4 1"},
        {"a body at a coupling", 4, 2, 4, 1, " 4 2"},
    };
    const struct {
        uint32_t mode;
        TrainManagerSubState subState;
        bool ride;
    } kScreens[] = {{WORLD_DYNACOR, TRAIN_MANAGER_NONE, true},
                    {WORLD_DYNACOR, TRAIN_MANAGER_NONE, false},
                    {WORLD_TRAIN_MANAGER, TRAIN_MANAGER_DELETING, true},
                    {WORLD_TRAIN_MANAGER, TRAIN_MANAGER_PLACING, false}};
    for (const auto &screen : kScreens)
        for (const auto &place : kPlaces) {
            SCOPED_TRACE(std::string(place.where) + (screen.ride ? ", ATTACH" : ", FOLLOW") + " in mode " +
                         std::to_string(screen.mode));
            WorldSetMode(world, screen.mode);
            gApp.trainManagerSubState = screen.subState;
            (screen.ride ? gApp.followPickRequest : gApp.watchPickRequest) = 1;
            in.piece = 0;
            in.rake = place.rake;
            in.vehicle = place.vehicle;
            in.decoupleRake = place.couplingRake;
            in.decoupleVehicle = place.couplingVehicle;
            const TrainClickAim aim = AimTrainClick(world, gApp.input, AskUi());
            EXPECT_EQ(aim.action, screen.ride ? TRAIN_CLICK_RIDE : TRAIN_CLICK_WATCH) << "what the pointer shows";
            const std::string camera = screen.ride ? "UserCamera::SetFollowMode" : "UserCamera::SetMode3";
            in.pressed[0] = 1;
            Calls().clear();
            Frame();
            EXPECT_EQ(CallsAmong({"UserCamera::SetFollowMode", "UserCamera::SetMode3", "DecoupleRakeAt", "RemoveRake",
                                  "AddTrainAt"}),
                      (std::vector<std::string>{camera + place.picked}));
            EXPECT_EQ(gApp.followPickRequest + gApp.watchPickRequest, 0u);
            EXPECT_EQ(gTrackLayout.pieces[0].pointsState, points);
        }

    // Over a control the click is the control's: the pick waits on.
    WorldSetMode(world, WORLD_DYNACOR);
    gApp.watchPickRequest = 1;
    s.hudHolds = true;
    EXPECT_EQ(AimTrainClick(world, gApp.input, AskUi()).action, TRAIN_CLICK_NONE);
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_TRUE(CallsAmong({"UserCamera::SetMode3", "DecoupleRakeAt"}).empty());
    EXPECT_EQ(gApp.watchPickRequest, 1u);
}

/** The screens see a press before the World does. When one of them answers a waiting camera pick with the press
 *  the pointer showed as that pick, the World, reading the press next, neither uncouples nor deletes the train. */
TEST_F(WorldInputTest, APressShownAsACameraPickNeverUncouplesOnceTheScreensAnsweredIt)
{
    Script &s = Scripted();
    s.decoupleResult = DECOUPLE_DONE;
    WorldInput &in = gApp.input;
    in.rake = in.decoupleRake = 2;
    in.vehicle = 0;
    in.decoupleVehicle = 0;
    for (uint32_t mode : {WORLD_DYNACOR, WORLD_TRAIN_MANAGER}) {
        SCOPED_TRACE(mode);
        WorldSetMode(world, mode);
        gApp.trainManagerSubState = TRAIN_MANAGER_DELETING;
        gApp.watchPickRequest = 1;
        AimTrainPreview(world, gApp.input, AskUi()); // the pick the press is made on
        EXPECT_EQ(gApp.trainAim.action, TRAIN_CLICK_WATCH);
        gApp.watchPickRequest = 0; // a screen answered it
        in.pressed[0] = 1;
        Calls().clear();
        Frame();
        EXPECT_TRUE(CallsAmong({"DecoupleRakeAt", "RemoveRake"}).empty());
    }
    // The next press, shown as uncoupling, uncouples.
    AimTrainPreview(world, gApp.input, AskUi());
    EXPECT_EQ(gApp.trainAim.action, TRAIN_CLICK_UNCOUPLE);
    in.pressed[0] = 1;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"DecoupleRakeAt"}), (std::vector<std::string>{"DecoupleRakeAt 2 0"}));
}

/** The pick a press is read with was made before the trains moved. A train that coupled to another in between has
 *  left its slot (the slot may already hold the train being built): the press neither deletes, splits nor follows
 *  it, while a pick of a train still there acts. */
TEST_F(WorldInputTest, APressOnATrainThatCoupledAwayActsOnNothing)
{
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    struct Case {
        uint32_t mode;
        TrainManagerSubState subState;
        bool follow, onCoupling;
        const char *act;
    } cases[] = {
        {WORLD_TRAIN_MANAGER, TRAIN_MANAGER_DELETING, false, false, "RemoveRake 2"},
        {WORLD_DYNACOR, TRAIN_MANAGER_PLACING, false, true, "DecoupleRakeAt 2 1"},
        {WORLD_DYNACOR, TRAIN_MANAGER_PLACING, true, false, "UserCamera::SetFollowMode 2 1"},
    };
    for (const Case &c : cases) {
        for (bool gone : {true, false}) {
            SCOPED_TRACE(std::string(c.act) + (gone ? " gone" : " there"));
            WorldSetMode(world, c.mode);
            gApp.trainManagerSubState = c.subState;
            gApp.followPickRequest = c.follow ? 1 : 0;
            s.goneRakes = gone ? 1u << 2 : 0u;
            in.rake = c.onCoupling ? -1 : 2;
            in.decoupleRake = c.onCoupling ? 2 : -1;
            in.vehicle = in.decoupleVehicle = 1;
            in.pressed[0] = 1;
            Calls().clear();
            Frame();
            const std::vector<std::string> acted = CallsAmong(
                {"RemoveRake", "FreeRakeStock", "DecoupleRakeAt", "UserCamera::SetFollowMode"});
            if (gone)
                EXPECT_TRUE(acted.empty());
            else
                EXPECT_FALSE(acted.empty() || acted[0] != c.act) << (acted.empty() ? "" : acted[0]);
        }
    }
}

/** A dragged item follows the ground under the pointer; where the pointer leaves the ground (over a wall) it stays
 *  where the drag last took it, rather than jumping to wherever an empty pick lands. */
TEST_F(WorldInputTest, ADraggedItemWaitsWhileThePointerIsOffTheGround)
{
    WorldInput &in = RestOnFurniture(SCENIC_TOOL_MOVE); // it is taken where it was grabbed
    in.held[0] = 1;
    in.ground = Vector4(40, 25, 0);
    Frame();
    Vector4 at;
    GetScenicInstancePosition(at, 0);
    EXPECT_NEAR(at.x, 40.0f, 1e-3f);
    in.onGround = 0;
    in.ground = Vector4(0, 0, 0); // the picker found no ground
    Frame();
    GetScenicInstancePosition(at, 0);
    EXPECT_NEAR(at.x, 40.0f, 1e-3f);
    EXPECT_NEAR(at.y, 25.0f, 1e-3f);
    in.held[0] = 0;
    SetScenicCategory(0);
    InitScenics();
    ResetScenicServices();
}

/** ROTATE: a click on an item (the button down and up on the spot, however the hand trembles) turns it a step that
 *  shows; a drag turns it as far as the pointer goes across from the press, and its release adds no step. A click
 *  on the bare ground turns nothing. */
TEST_F(WorldInputTest, AClickOfRotateTurnsAnItemAStepAndADragFollowsThePointer)
{
    WorldInput &in = RestOnFurniture(SCENIC_TOOL_ROTATE);
    auto turned = [] { return GetScenicState().instances[0].rotation; };
    auto at = [&](int64_t x) {
        in.moveX = x - in.x;
        in.x = x;
        Frame();
    };
    in.pressed[0] = in.held[0] = 1;
    at(200);
    at(201); // a trembling hand
    in.held[0] = 0;
    at(201);
    EXPECT_NEAR(turned(), static_cast<float>(kFurnitureClickTurn), 1e-3f);
    in.pressed[0] = in.held[0] = 1;
    at(201);
    at(241); // 40 pixels across: a drag, which turns 0.3 degrees a pixel from the press
    at(261);
    in.held[0] = 0;
    at(261);
    EXPECT_NEAR(turned(), kFurnitureClickTurn + 60 * 0.1f * kScenicTurnStep, 1e-3f);
    const float before = turned();
    in.scenic = -1;
    Frame();
    in.pressed[0] = in.held[0] = 1;
    at(261);
    in.held[0] = 0;
    at(261);
    EXPECT_EQ(turned(), before);
    SetScenicCategory(0);
    InitScenics();
    ResetScenicServices();
}

/** A click that places an item meets the ground on the table, or no ground at all (past the terrain): either way
 *  the user is told why nothing was placed, in the words of a refusal on the table plane. */
TEST_F(WorldInputTest, AnItemClickedWhereThereIsNoTableSaysSo)
{
    SetUpScenicFixture();
    WorldSetMode(world, WORLD_PLACE_FURNITURE);
    SetScenicCategory(0); // add
    SelectScenicKind(2);
    WorldInput &in = gApp.input;
    in.onGround = 0;
    in.pressed[0] = in.held[0] = 1;
    Frame();
    EXPECT_EQ(GetScenicInstanceCount(), 0u);
    EXPECT_STREQ(gApp.error.text, kScenicOffTablePlaceMessage);
    in.held[0] = 0;
    Frame();
    in.onGround = 1;
    in.ground = Vector4(30, 20, 0);
    in.pressed[0] = in.held[0] = 1;
    Frame();
    EXPECT_EQ(GetScenicInstanceCount(), 1u);
    in.held[0] = 0;
    InitScenics();
    ResetScenicServices();
}

TEST_F(WorldInputTest, TerraformingBrushesAndToolSize)
{
    WorldSetMode(world, WORLD_TERRAFORMING);
    Script &s = Scripted();
    WorldInput &in = gApp.input;
    in.onGround = 1;
    in.ground = Vector4(10.0f, 20.0f, 0.0f, 0.0f);
    in.moveX = 1;
    in.held[0] = 1;
    const int32_t directions[] = {1, -1, -2};
    for (uint32_t mode = 0; mode < 3; mode++) {
        gApp.terraformMode = mode;
        Calls().clear();
        Frame();
        EXPECT_EQ(CallsAmong({"TerrainHeightBrush"}),
                  (std::vector<std::string>{"TerrainHeightBrush 10 20 40 " + std::to_string(directions[mode])}));
    }
    gApp.terraformMode = 3;
    world->paintMaterial = 5;
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"TerrainPaintBrush"}), (std::vector<std::string>{"TerrainPaintBrush 5"}));
    // A press the HUD keeps (one that began on a camera pad, wherever the pointer has gone since) never brushes.
    s.hudHolds = 1;
    for (uint32_t mode = 0; mode < 4; mode++) {
        gApp.terraformMode = mode;
        Calls().clear();
        Frame();
        EXPECT_TRUE(CallsAmong({"TerrainHeightBrush", "TerrainPaintBrush"}).empty()) << mode;
    }
    s.hudHolds = 0;
    in.held[0] = 0;
    in.keyHeld[WORLD_KEY_PAGE_UP] = true;
    for (int i = 0; i < 100; i++)
        Frame();
    EXPECT_EQ(FakeCursor().size, 100.0f);
}

TEST_F(WorldInputTest, ModeChangeClearsCursorAndPanelButTheSameModeKeepsThem)
{
    world->modalPanel = 12;
    FakeCursor().x = 5.0f;
    WorldSetMode(world, WORLD_TRACK_LAYING);
    EXPECT_EQ(world->modalPanel, 12u);
    EXPECT_EQ(FakeCursor().x, 5.0f);
    WorldSetMode(world, WORLD_FRONTEND);
    EXPECT_EQ(world->modalPanel, 0u);
    EXPECT_EQ(FakeCursor().x, 0.0f);
}

TEST(ScrollSpeeds, TimeFactorFromTheCounter)
{
    static uint64_t now = 0;
    SetScrollCounter([] { return now; });
    World w;
    memset(&w, 0, sizeof(w));
    w.counterFrequency = 1000000;
    struct Case {
        uint64_t elapsed; // counter ticks since the previous call
        float factor;
    };
    now = 5000000000ull; // beyond 32 bits
    SetScrollSpeeds(&w, 1, 2, 3, 4, 5);
    EXPECT_EQ(w.scroll.flag, 1u);
    // The first call takes factor 1; the second and third arguments change places.
    EXPECT_EQ(std::vector<float>(w.scroll.speeds, w.scroll.speeds + 5), (std::vector<float>{1, 3, 2, 4, 5}));
    const Case cases[] = {{50000, 1.0f}, {100000, 2.0f}, {1000, 1.0f / 3.0f}, {10000000, 3.0f}};
    for (const Case &c : cases) {
        now += c.elapsed;
        SetScrollSpeeds(&w, 1, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(w.scroll.speeds[0], c.factor) << c.elapsed;
    }
    SetScrollCounter(nullptr);
}

TEST(EdgeScroll, DecisionTable)
{
    struct Case {
        uint32_t windowed;
        int64_t x, y, moveX;
        uint32_t margin, dragging, hud;
        int32_t h, v;
    };
    const float W = 800, H = 600;
    const Case cases[] = {
        // desktop window: only at rest, bands of 64
        {1, 10, 300, 0, 128, 0, 0, -1, 0},
        {1, 10, 300, 3, 128, 0, 0, 0, 0}, // moving
        {1, 10, 300, 0, 128, 1, 0, 0, 0}, // a drag
        {1, 10, 300, 0, 128, 0, 1, 0, 0}, // HUD holds the pointer
        {1, 790, 300, 0, 128, 0, 0, 1, 0},
        {1, 400, 590, 0, 128, 0, 0, 0, -1},
        {1, 400, 150, 0, 128, 0, 0, 0, 1}, // the band below the top margin
        {1, 400, 150, 0, 128, 0, 1, 0, 0}, // nor that band while the HUD holds the pointer (a button there)
        {1, 400, 100, 0, 128, 0, 0, 0, 0}, // inside the margin
        {1, 400, 100, 0, 64, 0, 0, 0, 1},  // the smaller margin of a height brush
        {1, 72, 66, 0, 64, 0, 1, 0, 0},    // resting on HEIGHT or PAINT there, to choose it
        {1, 400, 300, 0, 128, 0, 0, 0, 0},
        // full screen: at the very edge, moving or not, both axes
        {0, 0, 0, 5, 128, 0, 0, -1, 1},
        {0, 798, 598, 5, 128, 0, 0, 1, -1},
        {0, 2, 300, 0, 128, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EdgeScrollInput in{c.windowed, c.x, c.y, c.moveX, 0, W, H, c.margin, c.dragging, c.hud};
        int32_t h, v;
        EdgeScrollDecide(in, h, v);
        EXPECT_EQ(h, c.h) << c.windowed << " " << c.x << "," << c.y;
        EXPECT_EQ(v, c.v) << c.windowed << " " << c.x << "," << c.y;
    }
}

TEST_F(WorldInputTest, EdgeScrollMovesTheCameraOnlyWhenOnAndAllowed)
{
    MKWindowed = 0;
    MKScreenWidth = 640;
    MKScreenHeight = 480;
    gApp.input.x = 0;
    gApp.input.y = 240;
    WorldSetMode(world, WORLD_TERRAFORMING);
    Calls().clear();
    Frame();
    EXPECT_TRUE(CallsAmong({"UserCamera::Update"}).empty()) << "auto-scroll off";
    gApp.settings.autoScroll = 1;
    for (uint32_t mode : {(uint32_t)WORLD_FRONTEND, (uint32_t)WORLD_DESIGN_TABLE}) {
        WorldSetMode(world, mode);
        Calls().clear();
        Frame();
        EXPECT_TRUE(CallsAmong({"UserCamera::Update"}).empty()) << "mode " << mode;
    }
    WorldSetMode(world, WORLD_TERRAFORMING);
    Calls().clear();
    Frame();
    EXPECT_EQ(CallsAmong({"UserCamera::Update"}).size(), 1u);
}

TEST_F(WorldInputTest, ZoomGoesTheSameWayInThePlanViewAndThe3DView)
{
    const Vector4 &move = Scripted().cameraMove, &turn = Scripted().cameraTurn;
    // The ZOOM pads of every screen ask for a negative zoom speed when dragged up.
    world->viewWord = WORLD_TRACK_LAYING;
    SetScrollSpeeds(world, 0, 0, 0, 0, -10);
    Frame();
    UserCamera plan;
    plan.SetMode(CAMERA_OVERHEAD);
    const float height = plan.overhead.z;
    plan.Update(move, turn);
    EXPECT_GT(plan.overhead.z, height) << "the plan view comes down towards the table";

    WorldSetMode(world, WORLD_TERRAFORMING);
    SetScrollSpeeds(world, 0, 0, 0, 0, -10);
    Frame();
    UserCamera view;
    const float down = view.forward.z;
    view.Update(move, turn);
    EXPECT_GT(view.forward.z, down) << "the 3-D view turns down onto the table";
}

TEST_F(WorldInputTest, TheWheelZoomsAtThePointerByAFixedFactorANotch)
{
    // Over the view the wheel zooms at the pointer, a notch forward nearer; over the interface, in the table
    // designer and, with Ctrl held, on the landscape (where it sizes the brush), it leaves the camera alone.
    gApp.input.x = 200;
    gApp.input.y = 150;
    const struct {
        uint32_t mode;
        int32_t wheel;
        uint32_t hudHolds, control;
        const char *call; ///< null: no zoom
    } kCases[] = {
        {WORLD_TERRAFORMING, 120, 0, 0, "UserCamera::ZoomAt 0.80 200 150"},
        {WORLD_TRAIN_DRIVER, -240, 0, 0, "UserCamera::ZoomAt 1.56 200 150"},
        {WORLD_TRACK_LAYING, 120, 0, 0, "UserCamera::ZoomAt 0.80 200 150"},
        {WORLD_PLACE_FURNITURE, 0, 0, 0, nullptr},
        {WORLD_TRAIN_MANAGER, 120, 1, 0, nullptr},
        {WORLD_DESIGN_TABLE, 120, 0, 0, nullptr},
        {WORLD_TERRAFORMING, 120, 0, 1, nullptr},
        {WORLD_TRAIN_MANAGER, 120, 0, 1, "UserCamera::ZoomAt 0.80 200 150"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.wheel));
        WorldSetMode(world, c.mode);
        gApp.input.wheel = c.wheel;
        Scripted().hudHolds = c.hudHolds;
        gApp.input.keyHeld[WORLD_KEY_LCONTROL] = c.control;
        Calls().clear();
        Frame();
        const std::vector<std::string> zooms = CallsAmong({"UserCamera::ZoomAt"});
        if (c.call)
            EXPECT_EQ(zooms, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(zooms.empty());
    }
    gApp.input.keyHeld[WORLD_KEY_LCONTROL] = false;
    gApp.input.wheel = 0;
}

TEST_F(WorldInputTest, APadDragSteersAsFarInFewLongFramesAsInManyShortOnes)
{
    // 300 pixels of ZOOM and 90 of MOVE, as a fast machine sees them (a few pixels a frame) and as a slow one does
    // (the whole drag in two frames): the camera is steered by all of it, and by nothing once the hand stops.
    WorldSetMode(world, WORLD_TERRAFORMING);
    for (int frames : {60, 2}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        for (CameraPad pad : {CAMERA_PAD_ZOOM, CAMERA_PAD_MOVE}) {
            const float total = pad == CAMERA_PAD_ZOOM ? 300.0f : 90.0f;
            Scripted().padSteered = Vector4(0, 0, 0, 0);
            for (int k = 0; k < frames; k++) {
                SteerCameraByPad(world, pad, total / 3 / (float)frames, -total / (float)frames);
                Frame();
            }
            const Vector4 atRelease = Scripted().padSteered;
            for (int k = 0; k < 5; k++)
                Frame();
            EXPECT_NEAR(atRelease.x, total / 3, 0.01f);
            EXPECT_NEAR(atRelease.y, -total, 0.01f);
            EXPECT_EQ(Scripted().padSteered.y, atRelease.y) << "the view stops with the hand";
        }
    }
}

TEST_F(WorldInputTest, HomeFramesOnEveryScreenWithA3DView)
{
    const struct {
        uint32_t mode;
        bool home;
    } kCases[] = {{WORLD_TRACK_LAYING, true},  {WORLD_TERRAFORMING, true}, {WORLD_PLACE_FURNITURE, true},
                  {WORLD_TRAIN_MANAGER, true}, {WORLD_DYNACOR, true},      {WORLD_TRAIN_DRIVER, false},
                  {WORLD_DESIGN_TABLE, false}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.mode);
        WorldSetMode(world, c.mode);
        Calls().clear();
        gApp.input.keyPressed[WORLD_KEY_HOME] = true;
        Frame();
        EXPECT_EQ(CallsAmong({"UserCamera::Home"}).size(), c.home ? 1u : 0u);
    }
}

// The banner stands wholly inside the screen at both sizes, and clear of the pointer's caption.
TEST(MessageBanner, StandsInsideTheScreenAndClearOfTheCaption)
{
    struct Case {
        const char *what;
        float px, py, sw, sh;
        bool caption;
    };
    const float w = 230, h = 30;
    const Case cases[] = {
        {"middle", 300, 200, 640, 480, false},
        {"right edge 640", 635, 200, 640, 480, false},
        {"right edge 1024", 1020, 700, 1024, 768, false},
        {"bottom right corner", 1023, 767, 1024, 768, false},
        {"top left corner", 0, 0, 640, 480, false},
        {"caption below the pointer", 300, 200, 640, 480, true},
        {"caption by the right edge 1024", 1011, 640, 1024, 768, true},
        {"caption by the bottom 640", 400, 470, 640, 480, true},
    };
    for (const Case &c : cases) {
        // As the pointer caption places itself: right of and below the pointer, or over to its other side.
        BannerBox caption = {c.px + 16, c.py + 18, 210, 22};
        if (caption.x + caption.w > c.sw)
            caption.x = c.px - 16 - caption.w;
        if (caption.y + caption.h > c.sh)
            caption.y = c.py - 18 - caption.h;
        const BannerBox b = PlaceMessageBanner(c.px, c.py, w, h, c.sw, c.sh, c.caption ? &caption : nullptr);
        EXPECT_GE(b.x, 0.0f) << c.what;
        EXPECT_GE(b.y, 0.0f) << c.what;
        EXPECT_LE(b.x + b.w, c.sw) << c.what;
        EXPECT_LE(b.y + b.h, c.sh) << c.what;
        if (c.caption) {
            EXPECT_TRUE(b.y >= caption.y + caption.h || b.y + b.h <= caption.y)
                << c.what << ": the banner at " << b.y << " covers the caption at " << caption.y;
        }
    }
}

// An outcome stays three seconds of the clock however the frames come: many fast ones or a few slow ones.
TEST(MessageBanner, TimedErrorStaysThreeSecondsThenFades)
{
    static uint64_t now = 0;
    SetMessageCounter([] { return now; });
    const uint64_t second = MKCounterFrequency();
    ASSERT_GT(second, 0u);
    struct Case {
        uint64_t frameTicks; // clock ticks between frames
        const char *what;
    };
    const Case cases[] = {{second / 60, "60 frames a second"}, {second / 4, "4 frames a second"}};
    for (const Case &c : cases) {
        AppResetGlobals();
        now = 5000000000ull; // beyond 32 bits
        ShowError("Cannot add train: rake limit exceeded");
        const uint64_t start = now;
        while (now - start < 3 * second - c.frameTicks) {
            UpdateMessages();
            ASSERT_FLOAT_EQ(gApp.banner.alpha, 1.0f) << c.what << " at " << (double)(now - start) / second << " s";
            EXPECT_EQ(gApp.banner.colour, 0xFFFF0000u);
            now += c.frameTicks;
        }
        EXPECT_STREQ(gApp.banner.text, "Cannot add train: rake limit exceeded");
        uint32_t frames = 0;
        while (gApp.banner.alpha >= 0.001f && frames < 1000) {
            UpdateMessages();
            now += c.frameTicks;
            frames++;
        }
        EXPECT_LE(frames, 12u) << c.what << ": the message goes soon after its time";
    }
    // The next outcome takes the place of the last at once, with its own full time.
    ShowError("Cannot lay track off the table");
    UpdateMessages();
    now += 2 * second;
    ShowNotice("Layout saved");
    UpdateMessages();
    now += 2 * second;
    UpdateMessages();
    EXPECT_STREQ(gApp.banner.text, "Layout saved");
    EXPECT_FLOAT_EQ(gApp.banner.alpha, 1.0f);
    SetMessageCounter(nullptr);
    // A text longer than the banner is cut and terminated.
    std::string longText(300, 'x');
    ShowMessageBanner(longText.c_str(), 0xFFFFFFFF);
    EXPECT_EQ(strlen(gApp.banner.text), kWorldTextSize - 1);
    AppResetGlobals();
}

} // namespace
