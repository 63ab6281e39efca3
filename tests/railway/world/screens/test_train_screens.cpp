/** @file test_train_screens.cpp The Train Manager's strips, MODE switch and built-train slots, and the Control
 *  screen's dial, loco list and controllers, driven through their handlers on the recording backend. */
#include <algorithm>
#include <string>

#include "engine/core/mk_main.h"
#include "railway/trains/rake_file.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/trains/trains_fixture.h"
#include "tests/railway/world/screens/visible_boxes.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

std::vector<std::string> g_log;

/** The screens' view of the user interface: the follow camera logged, and the camera buttons reset by the control
 *  screen itself. */
class ScreensUi : public NoWorldUi {
public:
    void CameraFollow(UserCamera *, uint32_t r, uint32_t v) override
    {
        g_log.push_back("follow " + std::to_string(r) + " " + std::to_string(v));
    }
    void CameraWatch(UserCamera *, uint32_t r, uint32_t v) override
    {
        g_log.push_back("watch " + std::to_string(r) + " " + std::to_string(v));
    }
    void ControlModeButtonsReset() override { LocalWorldUi().ControlModeButtonsReset(); }
} g_ui;

class TrainScreensTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetTrains();
        ResetTrainScreenHooks();
        SetWorldUi(nullptr);
        AppResetGlobals();
        g_log.clear();
        GetTrainScreenHooks().infoShow = [](int32_t item, const char *file, uint32_t stock) {
            g_log.push_back("info " + std::to_string(item) + " " + file + " " + std::to_string(stock));
        };
        g_ui = ScreensUi();
        SetWorldUi(&g_ui);
    }
    void TearDown() override
    {
        TrainScreensRelease();
        ClearAllRakes();
        SetWorldUi(nullptr);
        ResetTrainScreenHooks();
        AppResetGlobals();
        UiTest::TearDown();
    }
    /** One frame of the Train Manager's input. */
    void RunFrame() override { TrainManagerScreenUpdate(gApp.input); }

    /** A catalogue of steam locos, then one diesel, one coach and one electric loco; kind k has thumbnail 50 + k. */
    static void Catalogue(uint32_t steam)
    {
        std::vector<StockKind> kinds;
        for (uint32_t i = 0; i < steam; i++)
            kinds.push_back(FixtureStockKind(("S" + std::to_string(i)).c_str(), 100 + i, "STEAM"));
        kinds.push_back(FixtureStockKind("D1", 200, "DIESEL"));
        kinds.push_back(FixtureStockKind("C1", 300, "COACH"));
        kinds.push_back(FixtureStockKind("E1", 400, "ELECTRIC"));
        for (uint32_t k = 0; k < kinds.size(); k++)
            kinds[k].thumbnail = 50 + k;
        SetStockCatalogue(kinds.data(), (uint32_t)kinds.size());
    }

    static UiGadget *Arrow(int32_t id) { return TrainManagerWindow(4)->FindById(id); }
    static UiButton *Slot(uint32_t s)
    {
        return static_cast<UiButton *>(BuiltTrainWindow()->FindById(kBuilderFirstSlotId + (int32_t)s));
    }

    /** A left or right click on a slot, as the button hands it to its window. */
    static void ClickSlot(uint32_t s, bool right)
    {
        UiButton *b = Slot(s);
        b->firedByRight = right ? 1 : 0;
        BuiltTrainHandler(b);
    }

    /** A left click on a strip button of kind k. */
    static void AddKind(uint32_t strip, uint32_t k)
    {
        UiGadget *b = TrainManagerWindow(1 + strip)->FindById((int32_t)k);
        ASSERT_NE(b, nullptr);
        TrainManagerStripHandler(b);
    }

    /** Puts a rake in use with a loco (kind 0) and vehicles behind it. */
    static void LocoRake(uint32_t r, uint32_t vehicles = 1)
    {
        Rake &rake = gRakes.rakes[r];
        rake.inUse = 1;
        rake.hasLoco = 1;
        rake.locoKind = &gStockCatalogue.kinds[0];
        rake.locoSlot = 0;
        rake.vehicleCount = vehicles;
        for (uint32_t v = 0; v < vehicles; v++)
            rake.vehicles[v].kind = nullptr; // no copies: the teardown frees nothing
    }
};

TEST_F(TrainScreensTest, StripsSortTheCatalogueAndScrollWithinTheirCount)
{
    SetScreen(800, 600);
    Catalogue(10);
    TrainManagerScreenBuild(nullptr);
    EXPECT_EQ(TrainManagerType(), (uint32_t)STRIP_STEAM);
    EXPECT_EQ(TrainManagerStripCount(STRIP_STEAM), 10u);
    EXPECT_EQ(TrainManagerStripCount(STRIP_DIESEL), 1u);
    EXPECT_EQ(TrainManagerStripCount(STRIP_STOCK), 1u); // the electric loco is in no strip
    EXPECT_STREQ(TrainManagerWindow(3)->FindById(0)->GetTooltipText(), "S0: S0");
    for (int i = 0; i < 8; i++)
        TrainManagerArrowsHandler(Arrow(2));
    EXPECT_EQ(TrainManagerScroll(), 5); // n = 5 at 800 wide: positions 0 to 5
    for (int i = 0; i < 8; i++)
        TrainManagerArrowsHandler(Arrow(1));
    EXPECT_EQ(TrainManagerScroll(), 0);
}

/** PLACE TRAIN and DELETE TRAIN stand side by side, the current one chosen: a click on a choice enters its mode, so
 *  a click on the current one never leaves it, and going back to placing keeps the type. Deleting shows no empty
 *  built-train bar. */
TEST_F(TrainScreensTest, ModeChoicesEnterTheirModeAndNeverFlipIt)
{
    enum { PLACE = 10, REMOVE = 15, TYPE = 14, BUILT_BACKGROUND = 101 };
    Catalogue(2);
    TrainManagerScreenBuild(reinterpret_cast<MKScene *>(0x100)); // any bank: the fixture finds its pictures
    AddKind(STRIP_STEAM, 0);
    TrainManagerScreenDraw(); // shows the built train's background
    UiGadget *built = TrainManagerWindow(0)->FindById(BUILT_BACKGROUND);
    ASSERT_TRUE(built->IsVisible());
    EXPECT_EQ(gApp.trainManagerSubState, TRAIN_MANAGER_PLACING);
    const int32_t chosenLook = Arrow(PLACE)->GetStateTexture(0), plainLook = Arrow(REMOVE)->GetStateTexture(0);
    ASSERT_NE(chosenLook, plainLook);
    TrainManagerArrowsHandler(Arrow(11));
    TrainManagerArrowsHandler(Arrow(PLACE));
    EXPECT_EQ(gApp.trainManagerSubState, TRAIN_MANAGER_PLACING) << "a click on the current choice";
    EXPECT_TRUE(built->IsVisible());
    for (int i = 0; i < 2; i++) {
        TrainManagerArrowsHandler(Arrow(REMOVE));
        EXPECT_EQ(gApp.trainManagerSubState, TRAIN_MANAGER_DELETING);
        EXPECT_EQ(Arrow(REMOVE)->GetStateTexture(0), chosenLook);
        EXPECT_EQ(Arrow(PLACE)->GetStateTexture(0), plainLook);
        TrainManagerScreenDraw();
        EXPECT_FALSE(Arrow(TYPE)->IsVisible());
        EXPECT_FALSE(built->IsVisible()) << "an empty bar where the built train stood";
    }
    TrainManagerArrowsHandler(Arrow(PLACE));
    EXPECT_EQ(gApp.trainManagerSubState, TRAIN_MANAGER_PLACING);
    EXPECT_EQ(Arrow(PLACE)->GetStateTexture(0), chosenLook);
    EXPECT_TRUE(Arrow(TYPE)->IsVisible());
    EXPECT_EQ(TrainManagerType(), (uint32_t)STRIP_DIESEL);
}

/** The status line keeps what the last click did, one line of it, and forgets it when the mode changes. */
TEST_F(TrainScreensTest, TheStatusLineTellsTheLastClickUntilTheModeChanges)
{
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    EXPECT_STREQ(TrainManagerStatusText(), "");
    TrainManagerStatus("Cannot decouple: rake limit would be exceeded\n");
    EXPECT_STREQ(TrainManagerStatusText(), "Cannot decouple: rake limit would be exceeded");
    TrainManagerArrowsHandler(Arrow(10));
    EXPECT_STREQ(TrainManagerStatusText(), "Cannot decouple: rake limit would be exceeded");
    TrainManagerArrowsHandler(Arrow(15));
    EXPECT_STREQ(TrainManagerStatusText(), "");
}

/** A refusal holds where it was given: once the pointer aims at a click it would not refuse, the line goes, while a
 *  report of work done stays its time. Coupled trains are told there too. */
TEST_F(TrainScreensTest, TheStatusLineDropsARefusalThatNoLongerHolds)
{
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    const TrainClickAim refused = {TRAIN_CLICK_PLACE, 3, -1, -1, "Cannot add train: no room on track"};
    const TrainClickAim elsewhere = {TRAIN_CLICK_PLACE, 4, -1, -1, nullptr};
    gApp.trainAim = refused;
    TrainManagerStatus(refused.refusal);
    TrainManagerScreenDraw();
    EXPECT_STREQ(TrainManagerStatusText(), refused.refusal) << "the pointer still aims where it was refused";
    gApp.trainAim = {TRAIN_CLICK_PLACE, -1, -1, -1, "Cannot add train: not on the track"};
    TrainManagerScreenDraw();
    EXPECT_STREQ(TrainManagerStatusText(), refused.refusal)
        << "off the track no click would act: the refusal stays its time";
    gApp.trainAim = elsewhere;
    TrainManagerScreenDraw();
    EXPECT_STREQ(TrainManagerStatusText(), "") << "the caption says place train: the refusal no longer holds";

    gApp.trainAim = {TRAIN_CLICK_PLACE, 4, -1, -1, nullptr};
    TrainManagerStatus("Train placed");
    gApp.trainAim = refused;
    TrainManagerScreenDraw();
    EXPECT_STREQ(TrainManagerStatusText(), "Train placed") << "work done stays its time";

    InstallTrainScreens();
    GetTrainsHooks().trainsCoupled("Trains coupled: the diesel joined the steam train");
    EXPECT_STREQ(TrainManagerStatusText(), "Trains coupled: the diesel joined the steam train");

    // At either size the line stays inside the window, a long one shortened.
    for (float width : {640.0f, 1024.0f}) {
        SetScreen(width, width * 3 / 4);
        g_uiRec.draws.clear();
        TrainManagerScreenDraw();
        bool drawn = false;
        for (const UiDrawCall &d : g_uiRec.draws)
            if (d.text && d.string.rfind("Trains coupled", 0) == 0) {
                drawn = true;
                EXPECT_LE(d.x + (float)d.string.size() * kUiTestAdvance, width) << width << ": " << d.string;
            }
        EXPECT_TRUE(drawn) << width;
    }
}

/** The open type list at its rows' own places, 18 apart under the group, in one order whichever type is chosen,
 *  the chosen one marked: what each row shows stays clear of the group and of the other rows, the pointer reaches
 *  the last row going straight down without the list closing, and a click on the group closes the open list. */
TEST_F(TrainScreensTest, TheOpenTypeListKeepsItsOrderAndShowsEachRowWholeAndReachable)
{
    enum { DIESEL = 11, STOCK = 12, STEAM = 13, GROUP = 14 };
    for (float width : {640.0f, 1024.0f}) {
        SCOPED_TRACE(width);
        SetScreen(width, width * 3 / 4);
        Catalogue(2);
        TrainManagerScreenBuild(reinterpret_cast<MKScene *>(0x100)); // any bank: the fixture finds its pictures
        UiWindow *arrows = TrainManagerWindow(4);
        UiOptionGroup *group = static_cast<UiOptionGroup *>(arrows->FindById(GROUP));
        for (int32_t chosen : {STEAM, DIESEL, STOCK, STEAM}) {
            SCOPED_TRACE(chosen);
            // As a click on the row does: the option is chosen, then its handler runs.
            static_cast<UiOptionButton *>(arrows->FindById(chosen))->Select();
            TrainManagerArrowsHandler(arrows->FindById(chosen));
            EXPECT_EQ(TrainManagerType(), (uint32_t)(chosen - DIESEL));
            const float x = arrows->x + group->x, y0 = arrows->y + group->y;
            std::vector<const UiGadget *> rows;
            for (int32_t id : {DIESEL, STOCK, STEAM})
                rows.push_back(arrows->FindById(id));
            float bottom = 0;
            for (float y = y0; y <= y0 + 80; y += 2) {
                Pointer(x, y, false, false);
                TrainManagerScreenUpdate(gApp.input);
                ASSERT_TRUE(group->open) << "the list closed with the pointer at " << y - y0 << " below the group";
                bottom = arrows->y + rows.back()->y;
                if (y >= bottom)
                    break;
            }
            EXPECT_GE(y0 + 80, bottom) << "the last row lies out of the way down";
            std::vector<ScreenBox> shown = {VisibleBox(group, 0)};
            for (const UiGadget *row : rows) {
                EXPECT_TRUE(row->IsVisible());
                EXPECT_NEAR(row->y - group->y, 18.0f * (float)(shown.size()), 0.5f) << "rows stand 18 apart";
                EXPECT_EQ(row->chosenMark, row->GetId() == chosen) << "only the chosen row is marked";
                shown.push_back(VisibleBox(row, row->GetState() == 0 ? 0 : 1));
            }
            for (size_t i = 0; i < shown.size(); i++) {
                EXPECT_FALSE(shown[i].Empty()) << i;
                for (size_t j = i + 1; j < shown.size(); j++)
                    EXPECT_FALSE(shown[i].Overlaps(shown[j])) << "row " << i << " and row " << j << " overlap";
            }
            ClickAt(group); // back on the group from the rows
            EXPECT_FALSE(group->open) << "a click on the group leaves its list open";
            EXPECT_EQ(TrainManagerType(), (uint32_t)(chosen - DIESEL)) << "the click on the group chose a type";
            Pointer(x, y0 + 200, false, false); // away: the list opens again when the pointer comes back
            TrainManagerScreenUpdate(gApp.input);
        }
        TrainScreensRelease();
    }
}

/** At 640 x 480 and 1024 x 768 with a train being built: the camera pads, the built-train panel with its frames,
 *  arrows and CLEAR, and the counts box each show clear of the others. */
TEST_F(TrainScreensTest, PadsBuiltTrainPanelAndCountsBoxStandApart)
{
    for (float width : {640.0f, 1024.0f}) {
        SCOPED_TRACE(width);
        SetScreen(width, width * 3 / 4);
        Catalogue(2);
        TrainManagerScreenBuild(reinterpret_cast<MKScene *>(0x100));
        AddKind(STRIP_STEAM, 0);
        TrainManagerScreenDraw(); // shows the panel behind the slots
        g_uiRec.draws.clear();
        DrawRakeCounts();
        ASSERT_FALSE(g_uiRec.draws.empty());
        const UiDrawCall &box = g_uiRec.draws[0];
        const float sx = width / 640, sy = width * 3 / 4 / 480;
        const ScreenBox counts = {box.x * sx, box.y * sy, (box.x + box.w) * sx, (box.y + box.h) * sy};
        const ScreenBox panel = VisibleBox(TrainManagerWindow(0)->FindById(101), 0);
        ASSERT_FALSE(panel.Empty());
        std::vector<std::pair<const char *, ScreenBox>> built = {{"panel", panel}};
        for (int32_t id : {1, 2, 3, 4, 17})
            built.push_back({"a part of the built-train panel", VisibleBox(BuiltTrainArrowsWindow()->FindById(id), 0)});
        for (int32_t pad : {18, 19, 20}) {
            const ScreenBox shown = VisibleBox(TrainManagerWindow(4)->FindById(pad), 0);
            ASSERT_FALSE(shown.Empty()) << pad;
            EXPECT_FALSE(shown.Overlaps(counts)) << "pad " << pad << " over the counts box";
            for (const auto &b : built)
                EXPECT_FALSE(shown.Overlaps(b.second)) << "pad " << pad << " over " << b.first;
        }
        EXPECT_FALSE(panel.Overlaps(counts)) << "the panel over the counts box";
        TrainScreensRelease();
    }
}

/** The built-train slots show only while a vehicle is chosen; hidden, they must leave a click on the track behind
 *  them to the World (which then says why nothing can be placed). */
TEST_F(TrainScreensTest, HiddenSlotsLeaveTheClickToTheTrackBehindThem)
{
    for (float width : {640.0f, 1024.0f}) {
        SCOPED_TRACE(width);
        SetScreen(width, width * 3 / 4);
        Catalogue(1);
        TrainManagerScreenBuild(nullptr);
        ASSERT_EQ(gApp.trainManagerSubState, TRAIN_MANAGER_PLACING);
        float left, top;
        Slot(3)->ScreenRect(&left, &top, Slot(3)->x, Slot(3)->y, Slot(3)->w, Slot(3)->h);
        const float x = left + Slot(3)->w / 2, y = top + Slot(3)->h / 2;
        Pointer(x, y, true, true);
        TrainManagerScreenUpdate(gApp.input);
        EXPECT_EQ(gUiInput.overControl, 0) << "an empty, hidden slot took the pointer";
        AddKind(STRIP_STEAM, 0);
        Pointer(x, y, true, true);
        TrainManagerScreenUpdate(gApp.input);
        EXPECT_EQ(gUiInput.overControl, 1) << "a shown slot lets the click through";
        TrainScreensRelease();
    }
}

/** A tooltip of the built-train panel goes when the panel hides (CLEAR empties the rake under the resting pointer):
 *  it does not stay up over the layout. */
TEST_F(TrainScreensTest, HidingTheBuiltTrainPanelTakesItsTooltip)
{
    const bool enabled = gUiTooltipsEnabled;
    gUiTooltipsEnabled = true;
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    AddKind(STRIP_STEAM, 0);
    UiGadget *clear = BuiltTrainArrowsWindow()->FindById(17);
    ASSERT_NE(clear, nullptr);
    float left, top;
    clear->ScreenRect(&left, &top, clear->x, clear->y, clear->w, clear->h);
    const float x = left + clear->w / 2, y = top + clear->h / 2;
    const auto rest = [&] {
        bool shown = false;
        for (int frame = 0; frame < 200; frame++) {
            Pointer(x, y, false, false);
            TrainManagerScreenUpdate(gApp.input);
            shown = TrainManagerScreenTooltips();
        }
        return shown;
    };
    ASSERT_TRUE(rest()) << "CLEAR's tooltip shows while the pointer rests on it";
    TrainManagerClearBuilder();
    EXPECT_FALSE(rest()) << "the hidden CLEAR's tooltip";
    TrainScreensRelease();
    gUiTooltipsEnabled = enabled;
}

TEST_F(TrainScreensTest, TwentyAddsLeaveNineteenSlotsAndVehicles)
{
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    for (int i = 0; i < 20; i++)
        AddKind(STRIP_STOCK, 2);
    EXPECT_EQ(BuilderSlotCount(), 19u);
    ASSERT_NE(RakeBeingBuilt(), nullptr);
    EXPECT_EQ(RakeBeingBuilt()->vehicleCount, 19u);
    EXPECT_EQ(Slot(18)->GetStateTexture(0), 52);
    EXPECT_EQ(Slot(19)->GetStateTexture(0), -1);
    EXPECT_EQ(BuilderScroll(), 19 - 4); // four slots show at 640 wide
}

TEST_F(TrainScreensTest, RemovingASlotKeepsTheReversedLookOfTheVehicleThatMovesUp)
{
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    AddKind(STRIP_STEAM, 0);
    AddKind(STRIP_DIESEL, 1);
    AddKind(STRIP_STOCK, 2);
    ClickSlot(1, false);
    EXPECT_TRUE(Slot(1)->IsMirroredX());
    EXPECT_EQ(RakeBeingBuilt()->vehicles[1].reversed, 1u);
    ClickSlot(0, true);
    EXPECT_EQ(BuilderSlotCount(), 2u);
    EXPECT_EQ(RakeBeingBuilt()->vehicleCount, 2u);
    EXPECT_EQ(BuilderSlotKind(0), 1u);
    EXPECT_TRUE(Slot(0)->IsMirroredX());
    EXPECT_EQ(Slot(0)->GetStateTexture(0), 51);
    EXPECT_FALSE(Slot(1)->IsMirroredX());
    EXPECT_EQ(Slot(2)->GetStateTexture(0), -1);
    // the slots go back into a fresh rake after a layout load, reversed where mirrored
    EditRakeClear();
    TrainManagerRefillBuilder();
    ASSERT_EQ(RakeBeingBuilt()->vehicleCount, 2u);
    EXPECT_EQ(RakeBeingBuilt()->vehicles[0].reversed, 1u);
    EXPECT_EQ(RakeBeingBuilt()->vehicles[1].reversed, 0u);
}

TEST_F(TrainScreensTest, RightClickOnTheStripOpensTheHelpPageInstead)
{
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    gUiInput.rightPressed = 1;
    AddKind(STRIP_DIESEL, 1);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "info 1 help/D1.txt 1");
    EXPECT_EQ(BuilderSlotCount(), 0u);
    EXPECT_EQ(RakeBeingBuilt()->vehicleCount, 0u);
}

TEST_F(TrainScreensTest, PlacingEmptiesTheSlotsAndTheNextRakeIsBuilt)
{
    LayStraightLine(6);
    Catalogue(1);
    TrainManagerScreenBuild(nullptr);
    AddKind(STRIP_STEAM, 0);
    AddKind(STRIP_STOCK, 2);
    ASSERT_EQ(AddTrainAt(2), (uint32_t)ADD_TRAIN_PLACED);
    TrainManagerClearBuilder();
    EXPECT_EQ(BuilderSlotCount(), 0u);
    EXPECT_EQ(Slot(0)->GetStateTexture(0), -1);
    ASSERT_NE(RakeBeingBuilt(), nullptr);
    EXPECT_NE(RakeBeingBuilt(), &gRakes.rakes[0]);
    EXPECT_EQ(RakeBeingBuilt()->vehicleCount, 0u);
    EXPECT_EQ(gRakes.rakes[0].vehicleCount, 2u);
    // editing the placed rake fills the slots from it
    TrainManagerEditRake(0);
    EXPECT_EQ(BuilderSlotCount(), 2u);
    EXPECT_EQ(BuilderSlotKind(1), 2u);
}

TEST(DialThrottle, TheDragAddsAtARateAndStopsAtTheEnds)
{
    const struct {
        float throttle;
        int64_t drag;
        float expected;
    } kCases[] = {{0, 800, 1}, {1, 800, 2}, {2, 800, 3}, {3, 800, 3}, {0.5f, -800, 0}, {1, 0, 1}};
    for (const auto &c : kCases)
        EXPECT_FLOAT_EQ(DialThrottleStep(c.throttle, c.drag, 800, 1), c.expected) << c.throttle << " " << c.drag;
    EXPECT_NEAR(1 * kDialDegreesPerThrottle, 94.67f, 0.01f);
    EXPECT_NEAR(3 * kDialDegreesPerThrottle, 284.0f, 0.001f);
}

TEST_F(TrainScreensTest, HoldingTheDialOffToOneSideKeepsTurningIt)
{
    SetScreen(800, 600);
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(1);
    ControllerRefresh(1);
    ::Pointer pointer; // the fixture's Pointer() sets the frame's input
    gApp.pointer = &pointer;
    gApp.input.held[UI_BUTTON_LEFT] = true;
    UiGadget *dial = ControlWindow(kControllerWindowBase + 1)->FindById(1 | 0x200);
    pointer.dragX = 800; // one screen width to the right of the press, held there
    const float kThrottles[] = {1, 2, 3, 3};
    for (float expected : kThrottles) {
        ControllerDialDrag(dial, gApp.input);
        EXPECT_FLOAT_EQ(gRakes.rakes[1].throttle, expected);
    }
    EXPECT_NEAR(dial->angle, 284.0f, 0.001f);
    EXPECT_EQ(pointer.dragging, 1u);
    gApp.input.held[UI_BUTTON_LEFT] = false;
    ControllerDialDrag(dial, gApp.input);
    EXPECT_EQ(pointer.dragging, 0u);
    gApp.pointer = nullptr;
}

// From full throttle, any drag to the left of the press, a few pixels inside the dial or far out of it, stops the
// train within two seconds at 30 frames a second and at 10, on a small screen and a large one, and it stays
// stopped while the press is held and after it ends. A press that has not moved leaves the throttle alone.
TEST_F(TrainScreensTest, ADragLeftFromFullThrottleStopsTheTrainWithinTwoSeconds)
{
    const struct {
        float screenWidth;
        float frameFactor; ///< 1 at 30 frames a second, 3 at 10
        int64_t drag;      ///< pixels left of the press, held
    } kCases[] = {{640, 1, -4}, {640, 1, -20}, {640, 3, -20}, {640, 1, -300}, {1024, 3, -5}, {1024, 1, -40}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " x" + std::to_string(c.frameFactor) + " " +
                     std::to_string(c.drag));
        SetUp();
        SetScreen(c.screenWidth, c.screenWidth * 0.75f);
        Catalogue(1);
        ControlScreenBuild(nullptr);
        LocoRake(0);
        ControllerRefresh(0);
        gRakes.rakes[0].throttle = kMaxThrottle;
        gApp.frameFactor = c.frameFactor;
        ::Pointer pointer;
        gApp.pointer = &pointer;
        gApp.input.held[UI_BUTTON_LEFT] = true;
        UiGadget *dial = ControlWindow(kControllerWindowBase)->FindById(0x200);
        ASSERT_NE(dial, nullptr);
        const int twoSeconds = (int)(60 / c.frameFactor);
        for (int64_t still : {0, -2, 2}) { // the press, and a hand that trembles, change nothing
            pointer.dragX = still;
            for (int f = 0; f < twoSeconds; f++)
                ControllerDialDrag(dial, gApp.input);
            EXPECT_EQ(gRakes.rakes[0].throttle, kMaxThrottle) << still;
        }
        pointer.dragX = c.drag;
        for (int f = 0; f < 2 * twoSeconds; f++) {
            ControllerDialDrag(dial, gApp.input);
            if (f == twoSeconds - 1) {
                EXPECT_EQ(gRakes.rakes[0].throttle, 0.0f) << "still running after two seconds";
            }
        }
        EXPECT_EQ(gRakes.rakes[0].throttle, 0.0f);
        EXPECT_EQ(dial->angle, 0.0f);
        gApp.input.held[UI_BUTTON_LEFT] = false;
        pointer.dragX = 0;
        for (int f = 0; f < twoSeconds; f++) {
            ControllerDialDrag(dial, gApp.input);
            ControlScreenUpdate(gApp.input);
        }
        EXPECT_EQ(gRakes.rakes[0].throttle, 0.0f);
        gApp.pointer = nullptr;
        TearDown();
    }
}

// A pointer that moves by position stops at the window's edge, 46 pixels left of the first controller's dial at 640
// pixels across, where a drag's rate is slow. A drag there from full throttle stops the train in the frame it gets
// there, however quick, also when its motion comes with its release, and half way it has turned half the range;
// back past the press the dial turns up from where it stands, without a jump. The mouse's own motion, over the same
// pixels, turns at its rate alone.
TEST_F(TrainScreensTest, ADragByPositionToTheWindowsEdgeTurnsTheDialThroughItsRange)
{
    SetScreen(640, 480);
    MKScreenWidth = 640;
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(0);
    ControllerRefresh(0);
    gApp.frameFactor = 1;
    ::Pointer pointer;
    gApp.pointer = &pointer;
    UiGadget *dial = ControlWindow(kControllerWindowBase)->FindById(0x200);
    ASSERT_NE(dial, nullptr);
    const float &throttle = gRakes.rakes[0].throttle;
    // One frame: the pointer at x, the button held (pressed this frame) or come up this frame.
    auto frame = [&](int64_t x, bool held, bool pressed = false) {
        const bool released = !held && pointer.dragging;
        gApp.input.held[UI_BUTTON_LEFT] = held;
        pointer.pressedButtons = pressed ? 1 : 0;
        pointer.releasedButtons = released ? 1 : 0;
        if (pressed)
            pointer.pressX = x;
        pointer.rawX = x;
        pointer.dragX = held ? x - pointer.pressX : 0;
        ControllerDialDrag(dial, gApp.input);
    };
    // The mouse's rate a frame for an offset: a share of the screen's width, at least the least rate.
    auto rate = [](float pixels) { return std::max(pixels / 640, kDialLeastRate / kDialFramesPerSecond); };
    for (uint32_t byPosition : {1u, 0u}) {
        SCOPED_TRACE(byPosition);
        pointer.mayByPosition = byPosition;
        gRakes.rakes[0].throttle = kMaxThrottle;
        frame(46, true, true);
        frame(23, true);
        EXPECT_NEAR(throttle, byPosition ? 1.5f : kMaxThrottle - rate(23), 1e-4f) << "half way";
        frame(0, true);
        EXPECT_NEAR(throttle, byPosition ? 0.0f : kMaxThrottle - rate(23) - rate(46), 1e-4f) << "at the edge";
        frame(0, false);
        // The whole of a quick drag in the frame of its release.
        gRakes.rakes[0].throttle = kMaxThrottle;
        frame(46, true, true);
        frame(0, false);
        EXPECT_NEAR(throttle, byPosition ? 0.0f : kMaxThrottle - rate(46), 1e-4f) << "a quick drag";
        EXPECT_EQ(pointer.dragging, 0u);
        // Left half way, then back past the press: up from where the dial stands.
        gRakes.rakes[0].throttle = kMaxThrottle;
        frame(46, true, true);
        frame(23, true);
        const float turned = throttle;
        frame(46 + 30, true);
        EXPECT_GE(throttle, turned);
        EXPECT_NEAR(throttle, byPosition ? turned + (kMaxThrottle - turned) * 30 / 593 : turned + rate(30), 1e-4f);
        frame(46 + 30, false);
    }
    gApp.pointer = nullptr;
}

TEST_F(TrainScreensTest, AControllerClosesWhenItsLocoIsUncoupledAway)
{
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(0, 3);
    ControllerRefresh(0);
    EXPECT_EQ(gRakes.controllerOpen[0], 1u);
    EXPECT_EQ(FrontController(), 0u);
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(gRakes.controllerOpen[0], 1u);
    gRakes.rakes[0].hasLoco = 0;
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(gRakes.controllerOpen[0], 0u);
}

TEST_F(TrainScreensTest, ANewRakeMarkedOpenByTheTrainsIsStillShownInFront)
{
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(0);
    ControllerRefresh(0);
    LocoRake(3);
    gRakes.controllerOpen[3] = 1; // as placing a rake leaves it before it asks for the controller
    ControllerRefresh(3);
    EXPECT_EQ(FrontController(), 3u);
    EXPECT_EQ(ControlWindow(kControllerWindowBase + 3)->GetTag(), 0);
    // once shown, asking again changes nothing: a minimised controller stays minimised and behind
    ControllerHandler(ControlWindow(kControllerWindowBase + 3)->FindById(3 | 0x2000));
    ControllerRefresh(0);
    ControllerRefresh(3);
    EXPECT_EQ(ControlWindow(kControllerWindowBase + 3)->GetTag(), 1);
    ControllerHandler(ControlWindow(kControllerWindowBase + 3)->FindById(3 | 0x1000));
    EXPECT_EQ(gRakes.controllerOpen[3], 0u);
}

TEST_F(TrainScreensTest, TheLocoListScrollsOverTheLocosThatDoNotFit)
{
    SetScreen(800, 600);
    Catalogue(1);
    ControlScreenBuild(nullptr);
    for (uint32_t r = 0; r < 7; r++)
        LocoRake(r * 2, r + 1);
    LocoRake(1, 2);
    gRakes.rakes[1].hasLoco = 0; // an unpowered rake is not listed
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(ControlListScrollMax(), 2);
    UiGadget *third = ControlWindow(0)->FindById(2);
    EXPECT_TRUE(third->IsVisible());
    EXPECT_STREQ(third->GetCaption(), "+2");
    EXPECT_FALSE(ControlWindow(0)->FindById(7)->IsVisible());
    ControlListHandler(third);
    EXPECT_EQ(gRakes.controllerOpen[4], 1u);
    EXPECT_EQ(FrontController(), 4u);
}

TEST_F(TrainScreensTest, CtrlMWithNoRakesLeavesEveryControllerClosed)
{
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(3);
    Keys({0x32, 0x1D});
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(ControllerStateMask(), 1u << 3);
    Keys({0x31, 0x1D});
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(ControllerStateMask(), 0u);
    gRakes.rakes[3].inUse = 0;
    Keys({0x32, 0x1D});
    ControlScreenUpdate(gApp.input);
    EXPECT_EQ(ControllerStateMask(), 0u);
}

TEST_F(TrainScreensTest, AttachWaitsForALocoAndTheCameraRidesWithIt)
{
    Catalogue(1);
    ControlScreenBuild(nullptr);
    ControlCameraBarHandler(ControlWindow(37)->FindById(6));
    EXPECT_EQ(gApp.followPickRequest, 1u);
    EXPECT_EQ(gApp.watchPickRequest, 0u);
    LocoRake(5, 2);
    gRakes.rakes[5].locoSlot = 1;
    ControllerRefresh(5);
    EXPECT_EQ(gApp.followPickRequest, 0u);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "follow 5 1");
    ControlCameraBarHandler(ControlWindow(37)->FindById(13));
    EXPECT_EQ(gApp.schematicView, 1u);
}

/** The screens see a press before the World does. A click on a loco whose controller is closed, while ATTACH or
 *  FOLLOW waits, opens the controller and leaves the pick waiting for the World, which picks the vehicle the click
 *  landed on; the loco list's thumbnail answers the pick itself, with its loco. */
TEST_F(TrainScreensTest, AClickOnALocoLeavesAWaitingCameraPickToTheWorld)
{
    Catalogue(1);
    ControlScreenBuild(nullptr);
    LocoRake(2, 3);
    gRakes.rakes[2].vehicles[0].kind = &gStockCatalogue.kinds[0]; // powered: a click on it opens its controller
    for (int32_t mode : {6, 7}) {                                 // ATTACH, FOLLOW
        SCOPED_TRACE(mode);
        ControlCameraBarHandler(ControlWindow(37)->FindById(mode));
        gApp.input = NoWorldInput();
        gApp.input.rake = 2;
        gApp.input.vehicle = 0;
        Pointer(320, 300, true, true);
        ControlScreenUpdate(gApp.input);
        EXPECT_EQ(gRakes.controllerOpen[2], 1u);
        EXPECT_EQ(gApp.followPickRequest, mode == 6 ? 1u : 0u);
        EXPECT_EQ(gApp.watchPickRequest, mode == 7 ? 1u : 0u);
        EXPECT_TRUE(g_log.empty());
        ControlCloseController(2);
    }
    Pointer(320, 300, false, false);
    ControlScreenUpdate(gApp.input);
    ControlListHandler(ControlWindow(0)->FindById(0));
    EXPECT_EQ(gApp.watchPickRequest, 0u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"watch 2 0"}));
    gRakes.rakes[2].vehicles[0].kind = nullptr; // the catalogue's, not a copy the teardown may free
}

/** A layout read from a file brings its own current camera: the camera bar then lights that camera's button alone,
 *  whichever was lit before. */
TEST_F(TrainScreensTest, ALoadedLayoutLightsItsCurrentCameraAlone)
{
    InstallTrainScreens();
    InstallUserCameras();
    ControlScreenBuild(
        reinterpret_cast<MKScene *>(0x100)); // the recorder's bank: picture v of folder f is f x 1000 + v + 1
    ControlCameraBarHandler(ControlWindow(37)->FindById(1));
    for (uint32_t current : {4u, 0u}) {
        LayoutCameras cameras = {};
        cameras.current = current;
        GetLayoutWorldHooks().applyCameras(cameras);
        ASSERT_EQ(gApp.currentCamera, current);
        for (int32_t i = 0; i < 6; i++)
            EXPECT_EQ(ControlWindow(37)->FindById(i)->GetStateTexture(0), i == (int32_t)current ? 3008 : 3007)
                << "camera " << i << " after a layout with camera " << current;
    }
    ResetLayoutWorldHooks();
    SetWorldUi(nullptr);
    ResetTrainsHooks();
    ResetHudScreenHooks();
}

/** A gadget's rectangle on the screen, in pixels. */
struct Box {
    float left, top, right, bottom;
    bool Overlaps(const Box &o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};
Box GadgetBox(const UiGadget *g)
{
    float x, y, w, h;
    g->GetPosition(&x, &y);
    g->GetSize(&w, &h);
    const UiWindow *p = g->GetParent();
    return {p->x + x - w / 2, p->y + y - h / 2, p->x + x + w / 2, p->y + y + h / 2};
}

Box WindowBox(const UiWindow *w)
{
    return {w->x, w->y, w->x + w->w, w->y + w->h};
}

/** At 640 x 480 and 1024 x 768, small and big: the controllers open below the loco list and inside the screen, the
 *  first where the cascade begins (20c, 200c); as many as the screen holds side by side and row under row open
 *  without covering one another's dial, direction switch or buttons, whichever is in front; minimised, their
 *  headers stand apart. */
TEST_F(TrainScreensTest, ControllersCascadeFromTheirOriginWithoutCoveringOneAnother)
{
    const struct {
        float w, h;
        uint8_t small;
        uint32_t apart; ///< controllers the screen holds without overlap
    } kScreens[] = {{640, 480, 1, 24}, {640, 480, 0, 4}, {1024, 768, 1, 24}, {1024, 768, 0, 4}};
    for (const auto &screen : kScreens) {
        SCOPED_TRACE(std::to_string((int)screen.w) + (screen.small ? " small" : " big"));
        SetScreen(screen.w, screen.h);
        gApp.settings.smallControllers = screen.small;
        ControlScreenBuild(nullptr);
        const float c = screen.small ? 0.5f : 1.0f;
        float listBottom = 0;
        for (int32_t k = 0; k < (int32_t)kMaxRakes; k++)
            listBottom = std::max(listBottom, GadgetBox(ControlWindow(0)->FindById(k)).bottom);
        for (uint32_t r = 0; r < kMaxRakes; r++) {
            const UiWindow *w = ControlWindow(kControllerWindowBase + r);
            EXPECT_GE(w->y, listBottom) << "rake " << r;
            EXPECT_LE(w->x + w->w, screen.w + 0.5f) << "rake " << r;
            EXPECT_LE(w->y + w->h, screen.h + 0.5f) << "rake " << r;
        }
        const UiWindow *first = ControlWindow(kControllerWindowBase);
        EXPECT_FLOAT_EQ(first->x, 20 * c * screen.w / 640);
        EXPECT_FLOAT_EQ(first->y, std::max(132.0f, 200 * c * screen.h / 480)) << "132: the top a controller keeps";
        for (uint32_t r = 0; r < screen.apart; r++)
            for (uint32_t s = r + 1; s < screen.apart; s++)
                EXPECT_FALSE(WindowBox(ControlWindow(kControllerWindowBase + r))
                                 .Overlaps(WindowBox(ControlWindow(kControllerWindowBase + s))))
                    << "rakes " << r << " and " << s;
        for (uint32_t r = 0; r < screen.apart; r++)
            ControllerHandler(ControlWindow(kControllerWindowBase + r)->FindById((int32_t)r | 0x2000));
        for (uint32_t r = 0; r + 1 < screen.apart; r++) {
            const UiWindow *header = ControlWindow(kControllerWindowBase + r);
            EXPECT_FLOAT_EQ(header->w, 144 * c * screen.w / 640) << "a minimised controller is as wide as its header";
            EXPECT_FALSE(WindowBox(header).Overlaps(WindowBox(ControlWindow(kControllerWindowBase + r + 1))))
                << "minimised rakes " << r << " and " << r + 1;
        }
    }
}

/** Where a gadget answers the pointer (its picture's face), in screen pixels. */
Box HitBox(const UiGadget *g)
{
    const Box box = GadgetBox(g);
    return {box.left + g->hitX, box.top + g->hitY, box.left + g->hitX + g->hitW, box.top + g->hitY + g->hitH};
}

/** The camera bar stands on the screen's bottom edge: the camera numbers clear of the drag pads, everything inside
 *  the screen, and each camera-mode plate answers on the middle of its face and nowhere another's does. */
TEST_F(TrainScreensTest, CameraBarFitsTheScreenAndItsModeButtonsAnswerOnTheirLabels)
{
    for (float height : {480.0f, 768.0f}) {
        SCOPED_TRACE(height);
        SetScreen(height * 4 / 3, height);
        ControlScreenBuild(nullptr);
        UiWindow *bar = ControlWindow(37);
        for (int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
            const Box box = HitBox(bar->FindById(id));
            EXPECT_LE(box.bottom, height) << "gadget " << id << " runs off the screen";
            // The pads' faces begin 0.75 units below their tops (a 48-unit pad from a 64-pixel picture's frame).
            const Box below = {box.left, box.top, box.right, box.bottom - 0.75f * height / 480};
            for (int32_t pad : {9, 10, 11})
                EXPECT_FALSE(id < 6 && below.Overlaps(HitBox(bar->FindById(pad))))
                    << "camera " << id << " on pad " << pad;
        }
        for (int32_t mode : {6, 7, 8, 13}) {
            const Box face = HitBox(bar->FindById(mode));
            Pointer((face.left + face.right) / 2, (face.top + face.bottom) / 2, false, false);
            for (int32_t other : {6, 7, 8, 13})
                EXPECT_EQ(bar->FindById(other)->HitTest(), other == mode) << "a click on " << mode << "'s label";
        }
    }
}

TEST_F(TrainScreensTest, TheCountsLineShowsRakesPoweredRakesAndItems)
{
    Catalogue(1);
    LocoRake(0, 3);
    LocoRake(4, 2);
    gRakes.rakes[4].hasLoco = 0;
    DrawRakeCounts();
    std::vector<UiDrawCall> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].string, "Rakes: 2/32 (1 powered)");
    EXPECT_EQ(texts[1].string, "Items: 5");
    // holding over the counts opens the 32-slot list
    g_uiRec.draws.clear();
    Pointer(20, 448, true, false);
    DrawRakeCounts();
    texts = Texts();
    ASSERT_EQ(texts.size(), 2u + 32u);
    EXPECT_EQ(texts[2].string, "1. Loco Q100 + 2 items");
    EXPECT_EQ(texts[3].string, "17. Free");
}

} // namespace
