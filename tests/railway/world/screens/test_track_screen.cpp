/** @file test_track_screen.cpp The track-laying screen through the recording backend over the real track code:
 *  the menus' width and scrolling, resting and laying, the incline rule, the gradient's hidden buttons, the
 *  views, the camera pad and the message window with a real print. */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/mk_input.h"
#include "platform/input/plat_input.h"
#include "platform/print/plat_print.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"
#include "railway/world/screens/track_screen.h"
#include "railway/world/ui/screen_build.h"
#include "tests/platform/fake_print_system.h"
#include "tests/railway/track/track_fixture.h"
#include "tests/railway/world/screens/visible_boxes.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

/** What the screen asked of the World. */
struct ScreenWorld {
    std::vector<std::string> calls;
    uint32_t view = 0, labels = 0, dragActive = 0;
    bool padHeld = false;
    float dx = 0, dy = 0;
    int32_t steered = -1; ///< the pad the screen last steered the camera by, -1 none
    bool hold = false;
    std::string banner;
    uint32_t bannerColour = 0;
};
ScreenWorld g_world;

MKScene *FakeBank()
{
    return reinterpret_cast<MKScene *>(0x100);
}

/** The texture the fixture's backend gives a page's picture. */
int Texture(int page, int picture)
{
    return page * 1000 + picture + 1;
}

class TrackScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetTrackTables();
        ResetTrackWorldHooks();
        ClearUndo();
        g_world = ScreenWorld();
        TrackScreenHooks &h = GetTrackScreenHooks();
        h.chooseTrackPiece = [](uint32_t type) {
            g_world.calls.push_back("choose " + std::to_string(type));
            CreatePreviewPiece(type);
        };
        h.addTrackAtOpenEnd = [] {
            g_world.calls.push_back("add");
            if (CommitPiece())
                CreatePreviewPiece(gTrackEdit.currentType);
        };
        h.setTrackView = [](uint32_t v) { g_world.view = v; };
        h.setLabels = [](uint32_t on) { g_world.labels = on; };
        h.labelsOn = [] { return g_world.labels; };
        h.trackDragActive = [] { return g_world.dragActive; };
        ScreenPadHooks &pads = GetScreenPadHooks();
        pads.steer = [](CameraPad pad) { g_world.steered = (int32_t)pad; };
        pads.drag = [](float &dx, float &dy) {
            dx = g_world.dx;
            dy = g_world.dy;
            return g_world.padHeld;
        };
        pads.hold = [](bool on) { g_world.hold = on; };
        GetTrackWorldHooks().showMessage = [](const char *text, uint32_t colour) {
            g_world.banner = text;
            g_world.bannerColour = colour;
        };
        GetTrackWorldHooks().inclineIndicator = TrackInclineIndicator;
        GetTrackDrawHooks().showTrackMessage = TrackScreenShowMessage;
        TrackScreenBuild(FakeBank());
        g_world.calls.clear();
    }
    void TearDown() override
    {
        TrackScreenRelease();
        ResetTrackScreenHooks();
        ResetScreenPadHooks();
        ResetTrackWorldHooks();
        ResetTrackDrawHooks();
        ClearLayout();
        ClearUndo();
        UiTest::TearDown();
    }

    /** One frame as the screen layer runs it. */
    void Run()
    {
        frame++;
        g_uiRec.draws.clear();
        g_world.banner.clear();
        TrackScreenUpdate();
        TrackScreenDraw();
        TrackScreenTooltips();
    }

    static UiGadget *In(uint32_t window, int32_t id)
    {
        UiWindow *w = gTrackScreen.windows[window];
        return w ? w->FindById(id) : nullptr;
    }
    static UiGadget *Tool(int32_t id) { return In(TRACK_WINDOW_TOOL_BAR, id); }

    /** The gadget's centre on the screen, pixels. */
    static void Centre(UiGadget *g, float &x, float &y)
    {
        x = g->GetParent()->x + g->x;
        y = g->GetParent()->y + g->y;
    }

    /** Moves the pointer onto a gadget and keeps it still for some frames. */
    void Rest(UiGadget *g, int frames)
    {
        float x, y;
        Centre(g, x, y);
        Pointer(x, y, false, false);
        Run();
        for (int i = 0; i < frames; i++) {
            Pointer(x, y, false, false);
            Run();
        }
    }

    /** Presses and releases the left button over a gadget. */
    void Click(UiGadget *g)
    {
        ASSERT_NE(g, nullptr);
        float x, y;
        Centre(g, x, y);
        Pointer(x, y, false, false);
        Run();
        Pointer(x, y, true, true);
        Run();
        Pointer(x, y, false, false);
        Run();
        Run();
    }

    static int32_t TextOf(UiGadget *g) { return g->GetStateLook(0)->textId; }
};

TEST_F(TrackScreenTest, MenusSpreadOverTheScreenWidth)
{
    const struct {
        float width;
        uint8_t visible;
    } kCases[] = {{640, 4}, {1024, 6}, {1600, 6}, {203, 1}, {100, 1}, {348, 2}};
    for (const auto &c : kCases) {
        SetScreen(c.width, 480);
        TrackScreenBuild(FakeBank());
        EXPECT_EQ(gTrackScreen.visibleCount, c.visible) << c.width;
        float spacing = 580.0f / (float)c.visible;
        EXPECT_FLOAT_EQ(gTrackScreen.spacing, spacing) << c.width;
        // Button k's centre: spacing (k + 1) across the screen, less 36 pixels.
        UiGadget *b = In(TRACK_WINDOW_CURVES, 2);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->x, spacing * 3 * c.width / 640 - 36, 0.01) << c.width;
        float w, h;
        b->GetSize(&w, &h);
        EXPECT_NEAR(w, 108, 0.01);
    }
}

/** At 640 x 480 and 1024 x 768, in every menu and at every scroll position: what the tool bar's buttons and the
 *  chooser show stays clear of what the menu's buttons show, and the menu shows only the buttons the screen
 *  holds, each whole between the two arrow frames. */
TEST_F(TrackScreenTest, ToolButtonsAndMenuPicturesStandApartBetweenTheArrows)
{
    for (float width : {640.0f, 1024.0f}) {
        SetScreen(width, width * 3 / 4);
        TrackScreenBuild(FakeBank());
        for (int32_t menu : {TRACK_CHOOSE_STRAIGHT, TRACK_CHOOSE_CURVES, TRACK_CHOOSE_POINTS}) {
            AddModeClick(In(TRACK_WINDOW_ADD_MODE, menu));
            UiWindow *w = gTrackScreen.windows[TRACK_WINDOW_STRAIGHTS + menu];
            const int32_t buttons = w->gadgetCount;
            for (int32_t first = 0; first + gTrackScreen.visibleCount <= buttons; first++) {
                SCOPED_TRACE(std::to_string((int)width) + " menu " + std::to_string(menu) + " from " +
                             std::to_string(first));
                for (int i = 0; i < 60 && (i < 2 || w->sliding); i++)
                    Run();
                std::vector<ScreenBox> tools = {VisibleBox(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSER_GROUP), 0)};
                for (int32_t id : {TRACK_TOOL_ROTATE, TRACK_TOOL_INCLINE, TRACK_TOOL_UNDO, TRACK_TOOL_VIEW,
                                   TRACK_TOOL_LABELS, TRACK_TOOL_PRINT})
                    tools.push_back(VisibleBox(Tool(id), 0));
                const ScreenBox left = VisibleBox(Tool(TRACK_TOOL_LEFT_FRAME), 0),
                                right = VisibleBox(Tool(TRACK_TOOL_RIGHT_FRAME), 0);
                for (int32_t k = 0; k < buttons; k++) {
                    const ScreenBox shown = VisibleBox(In(TRACK_WINDOW_STRAIGHTS + menu, k), 0);
                    const bool held = k >= first && k < first + gTrackScreen.visibleCount;
                    EXPECT_EQ(!shown.Empty(), held) << "button " << k;
                    if (shown.Empty())
                        continue;
                    EXPECT_GE(shown.left, left.right) << "button " << k << " under the left arrow";
                    EXPECT_LE(shown.right, right.left) << "button " << k << " under the right arrow";
                    for (size_t t = 0; t < tools.size(); t++)
                        EXPECT_FALSE(shown.Overlaps(tools[t])) << "button " << k << " and tool " << t;
                }
                ToolBarClick(Tool(TRACK_TOOL_RIGHT));
            }
        }
    }
}

TEST_F(TrackScreenTest, TrackRightStopsAtTheLastWholePage)
{
    const struct {
        float width;
        int32_t menu, lastFirst;
    } kCases[] = {{640, TRACK_CHOOSE_CURVES, 5},
                  {640, TRACK_CHOOSE_STRAIGHT, 2},
                  {1024, TRACK_CHOOSE_POINTS, 3},
                  {1024, TRACK_CHOOSE_STRAIGHT, 0}};
    for (const auto &c : kCases) {
        SetScreen(c.width, 480);
        TrackScreenBuild(FakeBank());
        AddModeClick(In(TRACK_WINDOW_ADD_MODE, c.menu));
        Run();
        EXPECT_FALSE(Tool(TRACK_TOOL_LEFT)->IsVisible());
        EXPECT_EQ(Tool(TRACK_TOOL_RIGHT)->IsVisible(), c.lastFirst > 0);
        for (int i = 0; i < 12; i++)
            ToolBarClick(Tool(TRACK_TOOL_RIGHT));
        Run();
        EXPECT_EQ(gTrackScreen.firstVisible[c.menu], c.lastFirst) << c.width << " " << c.menu;
        EXPECT_FALSE(Tool(TRACK_TOOL_RIGHT)->IsVisible());
        EXPECT_EQ(Tool(TRACK_TOOL_LEFT)->IsVisible(), c.lastFirst > 0);
        // The menu slides left by whole spacings.
        UiWindow *w = gTrackScreen.windows[TRACK_WINDOW_STRAIGHTS + c.menu];
        EXPECT_NEAR(w->targetX, -c.lastFirst * gTrackScreen.spacing * c.width / 640, 0.01);
        for (int i = 0; i < 12; i++)
            ToolBarClick(Tool(TRACK_TOOL_LEFT));
        EXPECT_EQ(gTrackScreen.firstVisible[c.menu], 0);
    }
}

TEST_F(TrackScreenTest, ThePieceShowsAfterSixStillFramesAndOnlyWhenVisible)
{
    Rest(In(TRACK_WINDOW_STRAIGHTS, 1), 5);
    EXPECT_TRUE(g_world.calls.empty());
    Pointer(gUiInput.x, gUiInput.y, false, false);
    Run();
    ASSERT_FALSE(g_world.calls.empty());
    EXPECT_EQ(g_world.calls.back(), "choose " + std::to_string(TRACK_DOUBLE_STRAIGHT));
    EXPECT_EQ(PieceBeingLaid().type, (uint32_t)TRACK_DOUBLE_STRAIGHT);

    // A move, even of a pixel, starts the count again.
    g_world.calls.clear();
    Pointer(gUiInput.x + 1, gUiInput.y, false, false);
    Run();
    EXPECT_TRUE(g_world.calls.empty());

    // Out of the visible range (buttons 0 to 3 at 640) button 4 is not shown, so it cannot be rested on; were it
    // hovered, it would preview nothing, while a right press still turns the piece.
    EXPECT_FALSE(In(TRACK_WINDOW_STRAIGHTS, 4)->IsVisible());
    uint32_t hand = gTrackEdit.hand;
    Pointer(gUiInput.x, gUiInput.y, false, false, true, true);
    StraightsMenuHover(In(TRACK_WINDOW_STRAIGHTS, 4));
    EXPECT_TRUE(g_world.calls.empty());
    EXPECT_NE(gTrackEdit.hand, hand);
}

TEST_F(TrackScreenTest, AClickLaysTheClickedTypeNotThePreviewedOne)
{
    Rest(In(TRACK_WINDOW_STRAIGHTS, 2), 6); // the long straight is previewed
    ASSERT_EQ(PieceBeingLaid().type, (uint32_t)TRACK_LONG_STRAIGHT);
    Click(In(TRACK_WINDOW_STRAIGHTS, 3));
    ASSERT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_EQ(gTrackLayout.pieces[0].type, (uint32_t)TRACK_SHORT_STRAIGHT);

    // In the curves menu the flexible track sits at button 6: scroll to it, then click.
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES));
    for (int i = 0; i < 4; i++)
        ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    for (int i = 0; i < 40; i++)
        Run(); // the menu slides into place; it takes no input while it slides
    g_world.calls.clear();
    Click(In(TRACK_WINDOW_CURVES, 7));
    ASSERT_EQ(gTrackLayout.pieceCount, 2u);
    EXPECT_EQ(gTrackLayout.pieces[1].type, (uint32_t)TRACK_LARGE_RADIUS_CURVE);
    EXPECT_EQ(g_world.calls.back(), "add");
}

/** A click on the flexible piece's button lays nothing: it starts a straight piece to shape at the open end, and
 *  the caption says how to shape and lay it and how tight it bends; once bent as tight as it may go, it says so. */
TEST_F(TrackScreenTest, AClickOnFlexibleTrackStartsAPieceToShape)
{
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES));
    for (int i = 0; i < 4; i++)
        ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    for (int i = 0; i < 40; i++)
        Run(); // the menu slides into place
    ASSERT_EQ(TrackMenuType(TRACK_MENU_CURVES, 6), (uint32_t)TRACK_FLEXIBLE);
    g_world.calls.clear();
    Click(In(TRACK_WINDOW_CURVES, 6));
    EXPECT_EQ(gTrackLayout.pieceCount, 0u) << "the click laid the piece";
    EXPECT_EQ(std::count(g_world.calls.begin(), g_world.calls.end(), "add"), 0);
    ASSERT_EQ(PieceBeingLaid().flexible, 1u);
    EXPECT_EQ(PieceBeingLaid().curve.modified, 0u) << "a fresh piece, straight on from the open end";
    UiGadget *caption = Tool(TRACK_TOOL_FLEX_CAPTION);
    EXPECT_TRUE(caption->IsVisible());
    const std::string shaping = caption->GetCaption();
    EXPECT_NE(shaping.find("no tighter than a radius 1 curve"), std::string::npos) << shaping;

    FlexCurve &curve = PieceBeingLaid().curve;
    EXPECT_TRUE(curve.DragControlPoint(2, Vector4(-30, 40, 0), TightestCurveRadius()));
    Run();
    EXPECT_NE(std::string(caption->GetCaption()).find("As tight as it bends"), std::string::npos)
        << caption->GetCaption();
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
}

/** The faces of the tool bar's top row lie over the top rows of the strip's buttons: the pointer resting on the
 *  face of a tool (here VIEW, at 1024 x 768 over a curve's button) rests on the tool, and the flexible piece being
 *  shaped stays; resting on the strip button itself previews its piece. */
TEST_F(TrackScreenTest, RestingOnAToolOverTheStripKeepsTheShapedPiece)
{
    SetScreen(1024, 768);
    TrackScreenBuild(FakeBank());
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES));
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    UiGadget *view = Tool(TRACK_TOOL_VIEW);
    float x, y;
    Centre(view, x, y);
    const float faceBottom = y - ScreenPx(16) + ScreenPx(19); // the last pixel row of the face, which takes the pointer
    UiGadget *beneath = nullptr;
    for (int32_t k = 0; k < (int32_t)gTrackScreen.visibleCount && !beneath; k++) {
        UiGadget *b = In(TRACK_WINDOW_CURVES, k);
        float bx, by, bw, bh;
        Centre(b, bx, by);
        b->GetSize(&bw, &bh);
        if (std::fabs(x - bx) < bw / 2 && faceBottom > by - bh / 2)
            beneath = b;
    }
    ASSERT_NE(beneath, nullptr) << "no strip button lies under the face";
    g_world.calls.clear();
    for (int i = 0; i < 10; i++) {
        Pointer(x, faceBottom, false, false);
        Run();
    }
    EXPECT_EQ(view, Tool(TRACK_TOOL_VIEW)->GetParent()->GetHoveredGadget()) << "the face does not take the pointer";
    EXPECT_TRUE(g_world.calls.empty()) << g_world.calls.front();
    EXPECT_EQ(PieceBeingLaid().flexible, 1u);
    Rest(beneath, 6);
    EXPECT_FALSE(g_world.calls.empty()) << "the strip button previews nothing";
}

/** The chooser's list lies over the first menu button and, once the menu has scrolled, over TRACK LEFT. The pointer
 *  moves straight down from the chooser, three pixels a frame, to CURVES and clicks, then to POINTS past the
 *  STRAIGHTS option and clicks: each click chooses its menu, and no piece is laid and the menu does not scroll. */
TEST_F(TrackScreenTest, TheChooserTakesEveryClickOnItsListFromAStraightMoveDown)
{
    const struct {
        float width, x; ///< x on the 640-wide screen the windows are laid out on
        bool scrolled;
    } kCases[] = {{640, 64, false}, {1024, 64, false}, {640, 20, true}}; // at 1024 STRAIGHTS has no more to show
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::to_string((int)c.width) + (c.scrolled ? " scrolled" : ""));
        SetScreen(c.width, c.width * 3 / 4);
        TrackScreenBuild(FakeBank());
        const float x = c.x * c.width / 640;
        auto *group = static_cast<UiOptionGroup *>(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSER_GROUP));
        const float windowY = gTrackScreen.windows[TRACK_WINDOW_ADD_MODE]->y;
        for (int32_t menu : {TRACK_CHOOSE_CURVES, TRACK_CHOOSE_POINTS}) {
            // From the chooser's middle to the middle of the option's hit rows, where the list spreads it.
            const UiGadget *option = group->members[menu];
            const float from = windowY + group->y;
            const float y = windowY + group->memberY[menu] - option->h / 2 + option->hitY + option->hitH / 2;
            const uint32_t before = gTrackScreen.currentMenu;
            if (c.scrolled) {
                ToolBarClick(Tool(TRACK_TOOL_RIGHT));
                for (int i = 0; i < 40; i++)
                    Run(); // the menu slides into place
                ASSERT_TRUE(Tool(TRACK_TOOL_LEFT)->IsVisible());
            }
            const int32_t first = gTrackScreen.firstVisible[before];
            g_world.calls.clear();
            for (float at = from; at < y; at += 3) {
                Pointer(x, at, false, false);
                Run();
            }
            Pointer(x, y, true, true);
            Run();
            Pointer(x, y, false, false);
            Run();
            EXPECT_EQ(gTrackScreen.currentMenu, (uint32_t)menu);
            EXPECT_EQ(std::count(g_world.calls.begin(), g_world.calls.end(), "add"), 0) << "a piece was laid";
            EXPECT_EQ(gTrackScreen.firstVisible[before], first) << "the menu scrolled";
            Pointer(c.width - 2, c.width * 3 / 4 - 2, false, false); // away, so that the list closes
            Run();
        }
    }
}

/** Once the menu has scrolled, the chooser's face lies over the top of TRACK LEFT and takes the clicks there: the
 *  pointer resting there shows no tooltip of the arrow's, which shows under the chooser. */
TEST_F(TrackScreenTest, TheTooltipIsOfTheControlTheClickGoesTo)
{
    ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    for (int i = 0; i < 40; i++)
        Run(); // the menu slides into place
    ASSERT_TRUE(Tool(TRACK_TOOL_LEFT)->IsVisible());
    const std::string arrowTip = "S1." + std::to_string(Tool(TRACK_TOOL_LEFT)->tooltipId);
    const struct {
        float y;
        bool arrowTipShows;
    } kCases[] = {{72, false}, {110, true}}; // on the chooser's face; below it
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.y);
        for (int i = 0; i < 8; i++) {
            Pointer(15, c.y, false, false);
            Run();
        }
        bool shown = false;
        for (const UiDrawCall &t : Texts())
            shown = shown || t.string == arrowTip;
        EXPECT_EQ(shown, c.arrowTipShows);
        Pointer(630, 470, false, false); // away, so that the chooser's list closes
        Run();
    }
}

TEST_F(TrackScreenTest, InclineStepsByTheHeightOfTheOpenEnd)
{
    const struct {
        float z;
        int32_t steps[3];
        int32_t looks[3];
    } kCases[] = {
        {0, {-1, 0, -1}, {56, 55, 56}},
        {-3, {-1, 1, 0}, {56, 57, 55}},
        {-8, {1, 0, 1}, {57, 55, 57}},
    };
    for (const auto &c : kCases) {
        ResetTrackTables(Vector4(0, 0, c.z));
        CreatePreviewPiece(TRACK_STRAIGHT);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(NextInclineGradient(c.z, gTrackEdit.gradientSelection), c.steps[i]);
            ToolBarClick(Tool(TRACK_TOOL_INCLINE));
            EXPECT_EQ(gTrackEdit.gradientSelection, c.steps[i]) << "z " << c.z << " click " << i;
            EXPECT_EQ(TextOf(Tool(TRACK_TOOL_INCLINE)), c.looks[i]);
        }
    }
    // The piece being laid follows the incline at once.
    ResetTrackTables(Vector4(0, 0, -3));
    CreatePreviewPiece(TRACK_STRAIGHT);
    ToolBarClick(Tool(TRACK_TOOL_INCLINE));
    EXPECT_EQ(PieceBeingLaid().gradient, -1);

    // Nothing changes in the points menu, nor without an open end.
    gTrackEdit.gradientSelection = 0;
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_POINTS));
    ToolBarClick(Tool(TRACK_TOOL_INCLINE));
    EXPECT_EQ(gTrackEdit.gradientSelection, 0);
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_STRAIGHT));
    gTrackLayout.selectedOpenEnd = -1;
    ToolBarClick(Tool(TRACK_TOOL_INCLINE));
    EXPECT_EQ(gTrackEdit.gradientSelection, 0);
}

TEST_F(TrackScreenTest, AGradientHidesBridgesAndPoints)
{
    // Scrolled to the bridges (the last four buttons at 640).
    ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    gTrackEdit.gradientSelection = -1;
    Run();
    for (int32_t k = 2; k < 6; k++)
        EXPECT_EQ(In(TRACK_WINDOW_STRAIGHTS, k)->IsVisible(), k < 4) << k;
    EXPECT_EQ(gTrackScreen.bridgesShown, 0);
    EXPECT_TRUE(g_world.banner.empty());
    gTrackEdit.gradientSelection = 0;
    Run();
    EXPECT_TRUE(In(TRACK_WINDOW_STRAIGHTS, 4)->IsVisible());
    EXPECT_TRUE(In(TRACK_WINDOW_STRAIGHTS, 5)->IsVisible());

    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_POINTS));
    gTrackEdit.gradientSelection = 1;
    for (int i = 0; i < 8; i++) {
        Run();
        EXPECT_EQ(g_world.banner, "Points/Crossings cannot be used on slopes") << "every frame";
        EXPECT_EQ(g_world.bannerColour, 0xFFFF0000u);
    }
    for (int32_t k = 0; k < 9; k++)
        EXPECT_FALSE(In(TRACK_WINDOW_POINTS, k)->IsVisible());
    g_world.calls.clear();
    gTrackEdit.gradientSelection = 0;
    Rest(In(TRACK_WINDOW_POINTS, 0), 3);
    gTrackEdit.gradientSelection = 1;
    Rest(In(TRACK_WINDOW_POINTS, 0), 8);
    EXPECT_TRUE(g_world.calls.empty()) << "no preview of points on a slope";
    // Pointing at INCLINE in the points menu says why it does nothing.
    Rest(Tool(TRACK_TOOL_INCLINE), 0);
    EXPECT_EQ(g_world.banner, "Cannot change incline on points/crossings");
}

TEST_F(TrackScreenTest, BuildResetsAndTheViewsToggle)
{
    EXPECT_EQ(g_world.view, 6u);
    EXPECT_EQ(gTrackScreen.planView, 1u);
    EXPECT_EQ(TextOf(Tool(TRACK_TOOL_VIEW)), 65);
    EXPECT_TRUE(Tool(TRACK_TOOL_LABELS)->IsVisible());
    Click(Tool(TRACK_TOOL_LABELS));
    EXPECT_EQ(g_world.labels, 1u);
    EXPECT_EQ(TextOf(Tool(TRACK_TOOL_LABELS)), 68);
    Click(Tool(TRACK_TOOL_VIEW));
    EXPECT_EQ(g_world.view, 0u);
    EXPECT_EQ(TextOf(Tool(TRACK_TOOL_VIEW)), 66);
    EXPECT_FALSE(Tool(TRACK_TOOL_LABELS)->IsVisible());
    Click(Tool(TRACK_TOOL_VIEW));
    EXPECT_EQ(g_world.view, 6u);
    EXPECT_TRUE(Tool(TRACK_TOOL_LABELS)->IsVisible());

    ToolBarClick(Tool(TRACK_TOOL_RIGHT));
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES));
    TrackScreenBuild(nullptr); // a reset keeps the windows
    EXPECT_EQ(gTrackScreen.currentMenu, (uint32_t)TRACK_SCREEN_STRAIGHTS);
    EXPECT_EQ(gTrackScreen.firstVisible[TRACK_SCREEN_STRAIGHTS], 0);
    EXPECT_EQ(g_world.labels, 0u);
    EXPECT_EQ(g_world.calls, (std::vector<std::string>{"choose 0"}));
    EXPECT_EQ(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_STRAIGHT)->GetState(), 0u);
    EXPECT_EQ(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES)->GetState(), 1u);
    // The rotate button belongs to curves and points.
    Run();
    EXPECT_FALSE(Tool(TRACK_TOOL_ROTATE)->IsVisible());
    AddModeClick(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSE_CURVES));
    Run();
    EXPECT_TRUE(Tool(TRACK_TOOL_ROTATE)->IsVisible());
    EXPECT_EQ(TextOf(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSER_GROUP)), 51);
}

TEST_F(TrackScreenTest, UndoIsGreyedUntilThereIsOneAndShowsTheOldIncline)
{
    Run();
    EXPECT_TRUE(Tool(TRACK_TOOL_UNDO)->greyed);
    Click(In(TRACK_WINDOW_STRAIGHTS, 0));
    ASSERT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_FALSE(Tool(TRACK_TOOL_UNDO)->greyed);
    gTrackEdit.gradientSelection = -1;
    TrackInclineIndicator();
    EXPECT_EQ(TextOf(Tool(TRACK_TOOL_INCLINE)), 56);
    Click(Tool(TRACK_TOOL_UNDO));
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    EXPECT_EQ(TextOf(Tool(TRACK_TOOL_INCLINE)), 55) << "undo shows the gradient it restored";
}

TEST_F(TrackScreenTest, CameraPadSteersWhileHeldButWaitsForATrackDrag)
{
    UiGadget *move = Tool(TRACK_TOOL_MOVE);
    float x, y;
    Centre(move, x, y);
    g_world.padHeld = true;
    g_world.dx = 60;
    g_world.dy = 40;
    Pointer(x, y, true, true);
    Run();
    EXPECT_EQ(g_world.steered, TRACK_TOOL_MOVE - TRACK_TOOL_MOVE);
    EXPECT_TRUE(g_world.hold);
    EXPECT_EQ(move->GetStateTexture(0), Texture(15, 11));

    // A flexible drag in the World keeps the pad still.
    g_world.dragActive = 1;
    g_world.steered = -1;
    Pointer(x, y, true, false);
    Run();
    EXPECT_EQ(g_world.steered, -1);
    EXPECT_FALSE(g_world.hold);
    EXPECT_EQ(move->GetStateTexture(0), Texture(15, 0));
}

TEST_F(TrackScreenTest, PrintOpensTheMessageWindowWhichTakesTheFrameUntilOk)
{
    static std::filesystem::path folder;
    folder = std::filesystem::temp_directory_path() / ("track_screen_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    PrintSetPathSource(
        [](const char *document) { return (folder / (std::string("Loop - ") + document + ".pdf")).string(); });
    LayTrackType(TRACK_STRAIGHT);
    {
        FakePrintSystem printer(folder, {.destination = "system default destination: Office"});
        Click(Tool(TRACK_TOOL_PRINT));
    }
    PrintSetPathSource(nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "Loop - Track Schematic.pdf"));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(TrackMessageIsOpen(), 1u);
    EXPECT_STREQ(In(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_TEXT)->GetCaption(), "PRINTED OK: Office");
    EXPECT_EQ(std::string(In(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_DETAIL)->GetCaption()),
              "PDF written: Loop - Track Schematic.pdf in " + folder.string());

    // While it is open only the message window is drawn and takes the pointer.
    Run();
    UiGadget *ok = In(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_OK);
    for (const UiDrawCall &c : g_uiRec.draws)
        EXPECT_TRUE(c.text || c.texture == Texture(3, 5) || c.texture == Texture(3, 6) || c.texture == Texture(3, 7))
            << c.texture;
    Rest(In(TRACK_WINDOW_STRAIGHTS, 0), 8);
    EXPECT_TRUE(g_world.calls.empty());
    Click(ok);
    EXPECT_EQ(TrackMessageIsOpen(), 0u);
    Run();
    EXPECT_FALSE(SpritesOf(Texture(9, 0)).empty()) << "the menus are back";
}

/**
 * The chooser's open list keeps the three groups in one order whichever is chosen, marks the chosen one, and lights
 * the row under the pointer and no other: on each row's face, and none in the gaps between them.
 */
TEST_F(TrackScreenTest, TheChooserLightsTheRowUnderThePointerInOneOrder)
{
    for (float width : {640.0f, 1024.0f}) {
        SCOPED_TRACE(width);
        SetScreen(width, width * 3 / 4);
        TrackScreenBuild(FakeBank());
        auto *group = static_cast<UiOptionGroup *>(In(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSER_GROUP));
        const UiWindow *w = gTrackScreen.windows[TRACK_WINDOW_ADD_MODE];
        const float x = 64 * width / 640;
        for (uint32_t chosen = TRACK_CHOOSE_STRAIGHT; chosen <= TRACK_CHOOSE_POINTS; chosen++) {
            UiOptionButton *option = group->members[chosen];
            AddModeClick(option);
            option->Select();
            for (int i = 0; i < 3; i++) {
                Pointer(x, w->y + group->y, false, false);
                Run();
            }
            ASSERT_TRUE(group->open);
            float lastTop = -1;
            for (uint32_t m = 0; m < group->memberCount; m++) {
                const UiOptionButton *row = group->members[m];
                EXPECT_TRUE(row->IsVisible()) << m;
                EXPECT_EQ(row->y, group->memberY[m]) << "row " << m << " moved with the choice of " << chosen;
                EXPECT_GT(row->y, lastTop) << m;
                lastTop = row->y;
                EXPECT_EQ(row->chosenMark, m == chosen) << m;
            }
            for (uint32_t m = 0; m < group->memberCount; m++) {
                const UiOptionButton *row = group->members[m];
                const float top = w->y + row->y - row->h / 2 + row->hitY;
                for (const float y : {top + 2, top + row->hitH / 2, top + row->hitH - 2}) {
                    Pointer(x, y, false, false);
                    Run();
                    const std::vector<UiDrawCall> lit = SpritesOf(Texture(3, 7));
                    ASSERT_EQ(lit.size(), 1u) << "row " << m << " at " << y;
                    EXPECT_NEAR(lit[0].y + lit[0].h / 2, (w->y + row->y) * 480 / (width * 3 / 4), 1.0f) << m;
                }
            }
            // Down the whole list, the gaps between the faces included, never two rows light at once.
            const UiOptionButton *first = group->members[0], *last = group->members[group->memberCount - 1];
            for (float y = w->y + first->y - first->h / 2; y < w->y + last->y + last->h / 2; y += 1) {
                Pointer(x, y, false, false);
                Run();
                EXPECT_LE(SpritesOf(Texture(3, 7)).size(), 1u) << "at " << y;
            }
            Pointer(width - 2, width * 3 / 4 - 2, false, false); // away, so that the list closes
            Run();
        }
    }
}

/** Each strip button's tooltip names its piece and its catalogue number, as the shopping list does. */
TEST_F(TrackScreenTest, EachStripButtonNamesItsPiece)
{
    const uint32_t kWindows[] = {TRACK_WINDOW_STRAIGHTS, TRACK_WINDOW_CURVES, TRACK_WINDOW_POINTS};
    const TrackMenu kCatalogueMenus[] = {TRACK_MENU_STRAIGHTS, TRACK_MENU_CURVES, TRACK_MENU_POINTS};
    for (uint32_t menu = 0; menu < 3; menu++) {
        for (uint32_t k = 0; k < TrackMenuButtonCount(kCatalogueMenus[menu]); k++) {
            const UiGadget *button = In(kWindows[menu], (int32_t)k);
            ASSERT_NE(button, nullptr) << menu << " " << k;
            const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(TrackMenuType(kCatalogueMenus[menu], k));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::string(button->GetTooltipText()),
                      "Q" + std::to_string(entry->catalogueNumber) + " " + entry->name);
        }
    }
    EXPECT_STREQ(In(TRACK_WINDOW_POINTS, 0)->GetTooltipText(), "Q1201 left standard point");
    EXPECT_STREQ(In(TRACK_WINDOW_CURVES, 1)->GetTooltipText(), "Q1102 double curve radius 1");
}

/** While a flexible piece is shaped a caption says how to lay it, and Return lays it unless a dialog has the keys. */
TEST_F(TrackScreenTest, ReturnLaysTheShapedFlexiblePieceUnlessADialogHasTheKeys)
{
    static uint32_t keysTaken = 0;
    GetTrackScreenHooks().keysTaken = [] { return keysTaken; };
    Run();
    UiGadget *caption = Tool(TRACK_TOOL_FLEX_CAPTION);
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->IsVisible()) << "a straight being laid needs no word";
    EXPECT_NE(std::string(caption->GetCaption()).find("Return"), std::string::npos) << caption->GetCaption();
    EXPECT_NE(std::string(caption->GetCaption()).find("double-click"), std::string::npos) << caption->GetCaption();
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_GE(gTrackLayout.selectedOpenEnd, 0);
    for (uint32_t taken : {1u, 0u}) {
        SCOPED_TRACE(taken);
        keysTaken = taken;
        g_world.calls.clear();
        MKKeyPressed[PLAT_KEY_RETURN] = 1;
        Run();
        MKKeyPressed[PLAT_KEY_RETURN] = 0;
        EXPECT_EQ(std::count(g_world.calls.begin(), g_world.calls.end(), "add"), taken ? 0 : 1);
        if (taken) {
            EXPECT_TRUE(caption->IsVisible());
        }
    }
    EXPECT_EQ(gTrackLayout.pieceCount, 1u);
    EXPECT_EQ(gTrackLayout.pieces[0].flexible, 1u);
    keysTaken = 0;
}

} // namespace
