/** @file test_hud.cpp The HUD's frame: click flags across windows, help or screen dispatch, the hover
 *  flag the World reads, and the panel tree's limits. */
#include "railway/world/hud.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

std::vector<std::string> g_calls;
UiWindow *g_windows[2];

/** The frame's input the HUD reads: the pointer at a point, with the left button held and pressed as given. */
void PointerAt(int64_t x, int64_t y, bool held, bool pressed)
{
    gApp.input = NoWorldInput();
    gApp.input.x = x;
    gApp.input.y = y;
    gApp.input.held[UI_BUTTON_LEFT] = held;
    gApp.input.pressed[UI_BUTTON_LEFT] = pressed;
}

class HudTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PointerAt(0, 0, false, false);
        g_calls.clear();
        ResetHudScreenHooks();
        SetWorldUi(&LocalWorldUi());
        HudScreenHooks &h = GetHudScreenHooks();
        h.screenModeUpdate = [](const WorldInput &) {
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
    PointerAt(100, 100, true, true);
    HudDraw(&hud, gApp.input);
    PointerAt(100, 100, false, false);
    HudDraw(&hud, gApp.input);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 1);
    EXPECT_EQ(second->GetState(), (uint32_t)UI_STATE_HOVER);
}

TEST_F(HudTest, HelpOpenRunsNoScreen)
{
    Hud hud;
    HudDraw(&hud, gApp.input);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help update", "update", "draw"}));
    g_calls.clear();
    GetHudScreenHooks().helpIsOpen = [] { return 1u; };
    HudDraw(&hud, gApp.input);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"help update", "help draw"}));
    EXPECT_TRUE(GetWorldUi().HelpIsOpen());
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
    PointerAt(100, 100, false, false);
    HudDraw(&hud, gApp.input);
    EXPECT_TRUE(s.HudHoldsPointer(&hud)); // the World's next update skips its 3-D input
    PointerAt(400, 400, false, false);
    HudDraw(&hud, gApp.input);
    EXPECT_FALSE(s.HudHoldsPointer(&hud));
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
void PressFrame(Hud &hud, int64_t x, int64_t y, bool held)
{
    PointerAt(x, y, held, held && !gApp.input.held[UI_BUTTON_LEFT]);
    HudDraw(&hud, gApp.input);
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
    PressFrame(hud, 100, 400, true);
    for (int64_t x : {200, 300, 500, 600}) {
        PressFrame(hud, x, 100, true);
        EXPECT_EQ(w.GetHoveredGadget(), pad) << x; // the pad goes on steering
        EXPECT_TRUE(s.HudHoldsPointer(&hud)) << x; // and no brush acts
    }
    PressFrame(hud, 300, 400, true); // over another button that fires while held
    EXPECT_EQ(w.GetHoveredGadget(), pad);
    EXPECT_NE(crossed->GetState(), (uint32_t)UI_STATE_PRESSED);
    for (const auto &f : fired)
        EXPECT_EQ(f.first, 1);
    PressFrame(hud, 300, 100, false); // released away from every control
    EXPECT_EQ(w.GetHoveredGadget(), nullptr);
    EXPECT_FALSE(s.HudHoldsPointer(&hud));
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
    PressFrame(hud, 100, 100, true);
    PressFrame(hud, 100, 300, true);
    EXPECT_EQ(w.GetHoveredGadget(), nullptr);
    EXPECT_TRUE(s.HudHoldsPointer(&hud));
    PressFrame(hud, 100, 300, false);
    EXPECT_FALSE(s.HudHoldsPointer(&hud));
    // A press that began in the world, dragged over the controls: no control takes it, the World keeps it.
    fired.clear();
    PressFrame(hud, 300, 300, true);
    PressFrame(hud, 300, 100, true);
    PressFrame(hud, 100, 100, true);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(repeat->GetState(), (uint32_t)UI_STATE_NORMAL);
    EXPECT_EQ(plain->GetState(), (uint32_t)UI_STATE_NORMAL);
    EXPECT_FALSE(s.HudHoldsPointer(&hud));
    PressFrame(hud, 100, 100, false);
    EXPECT_TRUE(s.HudHoldsPointer(&hud)); // at rest over a control, the HUD has the pointer again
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
    HudDraw(&hud, gApp.input);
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
