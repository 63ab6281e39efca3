/** @file test_hud.cpp The HUD's frame: click flags across windows, help or screen dispatch, the hover
 *  flag the World reads, and the panel tree's limits. */
#include "railway/world/hud.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/world/ui_fixture.h"

namespace {

/** A scripted pointer behind the World's user interface. */
struct ScriptedPointer {
    int64_t x = 0, y = 0;
    uint32_t held = 0, pressed = 0; ///< left button
};
ScriptedPointer g_pointer;
std::vector<std::string> g_calls;
UiWindow *g_windows[2];

/** The program's HUD with the scripted pointer behind it; the pointer never moves. */
class HudTestUi : public WorldUiLocal {
public:
    int64_t PointerX(::Pointer *) override { return g_pointer.x; }
    int64_t PointerY(::Pointer *) override { return g_pointer.y; }
    int64_t MoveX(::Pointer *) override { return 0; }
    int64_t MoveY(::Pointer *) override { return 0; }
    uint32_t PointerMoved(::Pointer *) override { return 0; }
    uint32_t DoubleClicked(::Pointer *) override { return 0; }
    uint32_t ButtonHeld(::Pointer *, uint32_t b) override { return b == UI_BUTTON_LEFT ? g_pointer.held : 0u; }
    uint32_t ButtonPressed(::Pointer *, uint32_t b) override { return b == UI_BUTTON_LEFT ? g_pointer.pressed : 0u; }
} g_ui;

class HudTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_pointer = ScriptedPointer();
        g_calls.clear();
        ResetHudScreenHooks();
        SetWorldUi(&g_ui);
        HudScreenHooks &h = GetHudScreenHooks();
        h.screenModeUpdate = [] {
            g_calls.push_back("update");
            for (UiWindow *w : g_windows)
                if (w)
                    w->Update();
        };
        h.screenModeDraw = [] { g_calls.push_back("draw"); };
        h.helpUpdate = [] { g_calls.push_back("help update"); };
        h.helpDraw = [] { g_calls.push_back("help draw"); };
        g_windows[0] = g_windows[1] = nullptr;
    }
    void TearDown() override
    {
        SetWorldUi(nullptr);
        ResetHudScreenHooks();
        UiTest::TearDown();
    }
};

TEST_F(HudTest, ClickTakenInOneWindowIsGoneForTheNext)
{
    UiWindow a(0, 0, 640, 480), b(0, 0, 640, 480);
    a.SetHandler(Record);
    b.SetHandler(Record);
    g_windows[0] = &a;
    g_windows[1] = &b;
    UiButton *first = new UiButton(&a), *second = new UiButton(&b);
    for (UiButton *btn : {first, second}) {
        btn->SetPosition(100, 100, false);
        btn->SetSize(60, 30, false);
        btn->SetHitRect(0, 0, 60, 30);
    }
    first->SetId(1);
    second->SetId(2);
    Hud hud;
    g_pointer = {100, 100, 1, 1};
    HudDraw(&hud);
    g_pointer = {100, 100, 0, 0};
    HudDraw(&hud);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(second->GetState(), (uint32_t)UI_STATE_HOVER);
}

TEST_F(HudTest, HelpOpenRunsNoScreen)
{
    Hud hud;
    HudDraw(&hud);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help update", "update", "draw"}));
    g_calls.clear();
    GetHudScreenHooks().helpIsOpen = [] { return 1u; };
    HudDraw(&hud);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help update", "help draw"}));
    EXPECT_EQ(GetWorldUi().HelpIsOpen(), 1u);
}

TEST_F(HudTest, HoverHoldsThePointerUntilTheNextDraw)
{
    UiWindow w(0, 0, 640, 480);
    g_windows[0] = &w;
    UiButton *b = new UiButton(&w);
    b->SetPosition(100, 100, false);
    b->SetSize(60, 30, false);
    b->SetHitRect(0, 0, 60, 30);
    Hud hud;
    WorldUi &s = GetWorldUi();
    g_pointer = {100, 100, 0, 0};
    HudDraw(&hud);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 1u); // the World's next update skips its 3-D input
    g_pointer = {400, 400, 0, 0};
    HudDraw(&hud);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 0u);
}

/** A button of the window at a centre, 60 x 30 virtual units, hit everywhere on it. */
UiButton *PressTestButton(UiWindow *w, int32_t id, float x, float y)
{
    UiButton *b = new UiButton(w);
    b->SetId(id);
    b->SetPosition(x, y, false);
    b->SetSize(60, 30, false);
    b->SetHitRect(0, 0, 60, 30);
    return b;
}

/** One HUD frame with the left button at a point: held, and pressed on the first frame of a hold. */
void PressFrame(Hud &hud, int64_t x, int64_t y, uint32_t held)
{
    const uint32_t pressed = held && !g_pointer.held;
    g_pointer = {x, y, held, pressed};
    HudDraw(&hud);
}

TEST_F(HudTest, APadKeepsItsPressWhereverThePointerGoes)
{
    UiWindow w(0, 0, 640, 480);
    w.SetHandler(Record);
    g_windows[0] = &w;
    UiButton *pad = PressTestButton(&w, 1, 100, 400);
    ScreenMakeCameraPad(pad);
    UiButton *crossed = PressTestButton(&w, 2, 300, 400);
    crossed->SetFireOnPress(true);
    Hud hud;
    WorldUi &s = GetWorldUi();
    PressFrame(hud, 100, 400, 1);
    for (int64_t x : {200, 300, 500, 600}) {
        PressFrame(hud, x, 100, 1);
        EXPECT_EQ(w.GetHoveredGadget(), pad) << x;   // the pad goes on steering
        EXPECT_EQ(s.HudHoldsPointer(&hud), 1u) << x; // and no brush acts
    }
    PressFrame(hud, 300, 400, 1); // over another button that fires while held
    EXPECT_EQ(w.GetHoveredGadget(), pad);
    EXPECT_NE(crossed->GetState(), (uint32_t)UI_STATE_PRESSED);
    for (const auto &f : fired)
        EXPECT_EQ(f.first, 1);
    PressFrame(hud, 300, 100, 0); // released away from every control
    EXPECT_EQ(w.GetHoveredGadget(), nullptr);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 0u);
}

TEST_F(HudTest, APressKeepsToWhereItBegan)
{
    UiWindow w(0, 0, 640, 480);
    w.SetHandler(Record);
    g_windows[0] = &w;
    UiButton *plain = PressTestButton(&w, 1, 100, 100);
    UiButton *repeat = PressTestButton(&w, 2, 300, 100);
    repeat->SetFireOnPress(true);
    Hud hud;
    WorldUi &s = GetWorldUi();
    // A press on a plain button, dragged off it: the button lets go of the pointer, the HUD keeps the press.
    PressFrame(hud, 100, 100, 1);
    PressFrame(hud, 100, 300, 1);
    EXPECT_EQ(w.GetHoveredGadget(), nullptr);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 1u);
    PressFrame(hud, 100, 300, 0);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 0u);
    // A press that began in the world, dragged over the controls: no control takes it, the World keeps it.
    fired.clear();
    PressFrame(hud, 300, 300, 1);
    PressFrame(hud, 300, 100, 1);
    PressFrame(hud, 100, 100, 1);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(repeat->GetState(), (uint32_t)UI_STATE_NORMAL);
    EXPECT_EQ(plain->GetState(), (uint32_t)UI_STATE_NORMAL);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 0u);
    PressFrame(hud, 100, 100, 0);
    EXPECT_EQ(s.HudHoldsPointer(&hud), 1u); // at rest over a control, the HUD has the pointer again
}

TEST_F(HudTest, BuiltPanelsAndTheFiftyFirstChild)
{
    Hud hud;
    ASSERT_EQ(HudBuild(&hud), 1);
    for (int p : {1, 2, 3, kHudQuestionPanel})
        ASSERT_NE(hud.panels[p], nullptr) << p;
    EXPECT_EQ(hud.currentPanel, 2);
    EXPECT_TRUE(hud.panels[2]->shown);
    EXPECT_FALSE(hud.panels[1]->shown);
    EXPECT_FALSE(hud.panels[kHudQuestionPanel]->shown);
    HudLabel *tabs = dynamic_cast<HudLabel *>(hud.panels[3]->children[1]);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->childCount, 8);
    EXPECT_TRUE(tabs->children[0]->selected);
    // "Help" is 4 characters: 32 + 15 pixels wide, 3 pixels from the right edge.
    HudWidget *help = dynamic_cast<HudLabel *>(hud.panels[2]->children[0])->children[1];
    EXPECT_FLOAT_EQ(help->width, 47);
    EXPECT_FLOAT_EQ(help->absX, 640 - 47 - 3);

    ShowPanel(&hud, 99); // missing: nothing changes
    EXPECT_EQ(hud.currentPanel, 2);
    hud.panels[kHudQuestionPanel]->shown = true;
    ShowPanel(&hud, 1);
    EXPECT_TRUE(hud.panels[1]->shown);
    EXPECT_FALSE(hud.panels[2]->shown);
    EXPECT_TRUE(hud.panels[kHudQuestionPanel]->shown);

    for (int i = 0; i < kHudChildrenMax - 1; i++)
        ASSERT_NE(AddLabel(&hud, 1, 0, 0, 10, 10, "", kHudColour, true), nullptr) << i;
    EXPECT_EQ(hud.panels[1]->childCount, kHudChildrenMax);
    EXPECT_EQ(AddLabel(&hud, 1, 0, 0, 10, 10, "", kHudColour, true), nullptr);
    HudLabel *full = dynamic_cast<HudLabel *>(hud.panels[1]->children[1]);
    full->noArrows = true;
    for (int i = 0; i < kHudChildrenMax; i++)
        ASSERT_NE(AddButton(&hud, 1, 1, 0, 0, 5, 5, kHudColour, nullptr, 0, 2, 0, "x"), nullptr);
    EXPECT_EQ(AddButton(&hud, 1, 1, 0, 0, 5, 5, kHudColour, nullptr, 0, 2, 0, "x"), nullptr);
    EXPECT_EQ(full->childCount, kHudChildrenMax);

    SetPanelVisible(&hud, 3);
    EXPECT_EQ(hud.visible[3], 1);
    HudDraw(&hud);
    EXPECT_EQ(hud.visible[3], 0); // visible for one frame
}

TEST_F(HudTest, MainTabDimsTheOthers)
{
    Hud hud;
    HudBuild(&hud);
    gApp.hud = &hud;
    static uint32_t mode = 99;
    GetHudScreenHooks().setWorldMode = [](uint32_t m) { mode = m; };
    OnMainTab(WORLD_TRACK_LAYING);
    EXPECT_EQ(mode, (uint32_t)WORLD_TRACK_LAYING);
    HudLabel *tabs = dynamic_cast<HudLabel *>(hud.panels[3]->children[1]);
    for (int i = 0; i < tabs->childCount; i++)
        EXPECT_EQ(tabs->children[i]->dimmed, i != 4) << i;
    gApp.hud = nullptr;
}

TEST_F(HudTest, HorizontalLabelMakesArrowsOnceFull)
{
    Hud hud;
    AddPanel(&hud, 5, 0, 0, 640, 100, kHudColour);
    HudLabel *l = AddLabel(&hud, 5, 0, 0, 332, 66, "", kHudColour, true);
    for (int i = 0; i < 4; i++)
        AddButton(&hud, 5, 0, 0, 0, 100, 70, kHudColour, nullptr, 0, 2, 0, "t");
    EXPECT_TRUE(l->arrowsMade);
    EXPECT_EQ(l->visibleCount, 3);
    l->ScrollForward();
    l->ScrollForward();
    EXPECT_EQ(l->firstVisible, 1);
    l->ScrollBack();
    l->ScrollBack();
    EXPECT_EQ(l->firstVisible, 0);
}

} // namespace
