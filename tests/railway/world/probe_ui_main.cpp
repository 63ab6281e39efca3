/** @file probe_ui_main.cpp probe_ui SECONDS: a window named "UiProbe" whose screen holds one window of every
 *  kind of control over the generated frontend bank, run by the engine's frame loop through the HUD. Run in
 *  the data folder. It prints one line per event ("click ID", "option ID STATE", "text TEXT", "tooltip",
 *  "dragged X Y", "ready") for the end-to-end script, which drives it with xdotool. */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "platform/system/plat_system.h"
#include "platform/window/plat_window.h"
#include "railway/world/hud.h"
#include "railway/world/ui/frontend_bank.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

namespace {

// Seconds the probe runs; main overwrites it from the argument before any hook can read it.
double probe_seconds = 20;
uint64_t probe_start;
Hud *probe_hud;
UiWindow *probe_window;
UiTextEntry *probe_entry;
UiDialButton *probe_dial;
// The first is a latch that is set once and not cleared; the other two hold the previous frame's
// flags, so that ProbeScreenUpdate can see an edit or a drag end.
bool probe_tooltip_seen, probe_was_editing, probe_was_dragging;

/** The program's pointer: client position scaled to the back buffer, presses latched by the window. */
Pointer *probe_pointer;

// Formats without placeholders, such as "ready", ignore the two numbers. The flush hands each line
// to a script reading through a pipe at once instead of when the buffer fills.
void Event(const char *format, int a = 0, int b = 0)
{
    printf(format, a, b);
    printf("\n");
    fflush(stdout);
}

// The window's one handler for its controls. Options report their state as well as their id. The
// dial also turns 45 further on each click: it starts at 45, so the first click leaves it at 90.
void OnClick(UiGadget *g)
{
    if (g->type == UI_OPTION_BUTTON)
        Event("option %d %d", g->id, (int)g->state);
    else
        Event("click %d", g->id);
    if (g == probe_dial)
        probe_dial->SetAngle(probe_dial->angle + 45);
}

// Takes consecutive textures for consecutive states: with a count of 3, states 0, 1 and 2 get
// first, first + 1 and first + 2. The bank must therefore number a control's looks in state order.
void Looks(UiGadget *g, int32_t folder, int32_t first, int count)
{
    for (int look = 0; look < count; look++)
        g->LoadStateTexture(look, folder, first + look);
}

// Keeps the hit rectangle the same size as the control, so both must change together.
void Place(UiGadget *g, float x, float y, float w, float h)
{
    g->SetPosition(x, y, false);
    g->SetSize(w, h, false);
    g->SetHitRect(0, 0, w, h);
}

/** The screen: one window of every control. */
void BuildProbeScreen(MKScene *bank)
{
    UiWindow *w = new UiWindow(20, 20, 400, 420);
    probe_window = w;
    w->SetTextureBank(bank);
    w->SetBackgroundTexture(FRONTEND_BOXES, FRONTEND_PANEL);
    w->SetTooltipStyle(15, UI_TOOLTIP_FOLLOW, 12, 16);
    w->SetTooltipBoxTexture(FRONTEND_BOXES, FRONTEND_TOOLTIP_BOX);
    w->SetHandler(OnClick);
    w->draggable = true;
    w->dragMinX = 0;
    w->dragMinY = 0;
    // The drag limits go through the UI-to-pixel conversion, unlike the numbers given to the
    // constructor.
    w->dragMaxX = UiToPixelsX(240);
    w->dragMaxY = UiToPixelsY(60);

    UiButton *ok = new UiButton(w);
    ok->SetId(1);
    Place(ok, 90, 50, 128, 32);
    Looks(ok, FRONTEND_BUTTONS, FRONTEND_BUTTON_NORMAL, 3);
    ok->SetLookAll(FRONTEND_STR_OK, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
    ok->SetCaptionOffsetY(12);
    ok->SetTooltipId(FRONTEND_STR_TIP_CLICK);

    UiButton *hold = new UiButton(w);
    hold->SetId(2);
    Place(hold, 250, 50, 128, 32);
    Looks(hold, FRONTEND_BUTTONS, FRONTEND_BUTTON_NORMAL, 3);
    hold->SetLookAll(FRONTEND_STR_NEXT, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
    hold->SetCaptionOffsetY(12);
    hold->SetFireOnPress(true);
    hold->SetTooltipId(FRONTEND_STR_TIP_HOLD);

    probe_entry = new UiTextEntry(w);
    probe_entry->SetId(3);
    Place(probe_entry, 170, 110, 240, 32);
    Looks(probe_entry, FRONTEND_BOXES, FRONTEND_TEXT_FIELD, 1);
    // Just one look is loaded for the field, so state 1 borrows the texture of state 0, which must
    // be loaded first.
    probe_entry->SetStateTexture(1, probe_entry->GetStateTexture(0));
    probe_entry->SetCaptionStyled("", UI_ALIGN_LEFT, 0xFF202838u);
    probe_entry->SetCaptionOffsetX(10);
    probe_entry->SetCaptionOffsetY(12);
    probe_entry->SetTooltipId(FRONTEND_STR_TIP_TYPE);

    // The options come first: the group, drawn after them, covers them while they are gathered on it.
    for (int i = 0; i < 3; i++) {
        // The three options get ids 40 to 42, stand at y 198, 222 and 246, and take three
        // consecutive captions starting at FRONTEND_STR_SMALL.
        UiOptionButton *o = new UiOptionButton(w);
        o->SetId(40 + i);
        o->SetGroup(7);
        Place(o, 90, 198 + 24.0f * (float)i, 128, 24);
        // States 0 and 2 share the selected row's texture; state 1 alone shows the plain row.
        o->LoadStateTexture(0, FRONTEND_LISTS, FRONTEND_ROW_SELECTED);
        o->LoadStateTexture(1, FRONTEND_LISTS, FRONTEND_ROW);
        o->LoadStateTexture(2, FRONTEND_LISTS, FRONTEND_ROW_SELECTED);
        o->SetLookAll(FRONTEND_STR_SMALL + i, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
        o->SetCaptionOffsetY(10);
    }
    UiOptionGroup *group = new UiOptionGroup(w);
    group->SetId(4);
    Place(group, 90, 170, 128, 32);
    Looks(group, FRONTEND_BUTTONS, FRONTEND_BUTTON_NORMAL, 1);
    group->SetLookAll(FRONTEND_STR_OPTIONS, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
    group->SetCaptionOffsetY(12);
    group->SetTooltipId(FRONTEND_STR_TIP_CHOOSE);
    // This 7 is the group number given to the three options above, not a control id; the dial's id
    // 7 is unrelated.
    group->SetGroupId(7);

    UiOptionButton *toggle = new UiOptionButton(w);
    toggle->SetId(5);
    Place(toggle, 250, 170, 32, 32);
    Looks(toggle, FRONTEND_OPTIONS, FRONTEND_OPTION_SELECTED, 3);
    toggle->SetCanDeselect(true);

    UiListBox *list = new UiListBox(w);
    list->SetId(6);
    list->SetPosition(290, 290, false);
    list->SetRowSize(160, 20, 5);
    list->CreateRows();
    list->SetRowTexture(0, FRONTEND_LISTS, FRONTEND_ROW_SELECTED);
    list->SetRowTexture(1, FRONTEND_LISTS, FRONTEND_ROW);
    // Five named rows, then fillers. Should kUiListRows grow past ten, the added entries would be
    // null and reach SetCaptionStyled below.
    static const char *const rows[kUiListRows] = {"Loft",   "Garage", "Bedroom", "Games room", "Shed",
                                                  "UNUSED", "UNUSED", "UNUSED",  "UNUSED",     "UNUSED"};
    for (int i = 0; i < kUiListRows; i++) {
        list->GetRow(i)->SetCaptionStyled(rows[i], UI_ALIGN_CENTRE, 0xFFFFFFFFu);
        list->GetRow(i)->SetVisible(false);
    }
    list->HideUnused(true);

    probe_dial = new UiDialButton(w);
    probe_dial->SetId(7);
    Place(probe_dial, 90, 350, 96, 96);
    Looks(probe_dial, FRONTEND_DIALS, FRONTEND_DIAL, 1);
    // One dial picture serves all three states.
    probe_dial->SetStateTexture(1, probe_dial->GetStateTexture(0));
    probe_dial->SetStateTexture(2, probe_dial->GetStateTexture(0));
    probe_dial->markerA = MKSceneFindTexture(bank, FRONTEND_DIALS, FRONTEND_MARKER_A);
    probe_dial->markerB = MKSceneFindTexture(bank, FRONTEND_DIALS, FRONTEND_MARKER_B);
    probe_dial->SetAngle(45);
}

// Updates the window first, then compares its flags with those of the last frame. The text is thus
// printed once, when editing ends, and not for each key; likewise the position, cut to whole
// numbers, when a drag ends.
void ProbeScreenUpdate(const WorldInput &)
{
    probe_window->Update();
    if (probe_was_editing && !probe_entry->editing) {
        printf("text %s\n", probe_entry->GetCaption());
        fflush(stdout);
    }
    probe_was_editing = probe_entry->editing;
    if (probe_was_dragging && !probe_window->dragging)
        Event("dragged %d %d", (int)probe_window->x, (int)probe_window->y);
    probe_was_dragging = probe_window->dragging;
}

void ProbeScreenDraw()
{
    probe_window->Render(0xFFFFFFFFu);
    // RenderTooltip must stay the left operand: it has to run every frame to draw the tooltip,
    // even after the event has been reported.
    if (probe_window->RenderTooltip() && !probe_tooltip_seen) {
        probe_tooltip_seen = true;
        Event("tooltip");
    }
}

int ProbeSettings()
{
    MKScreenWidth = 640;
    MKScreenHeight = 480;
    MKWindowed = 1;
    MKWindowTitle = "UiProbe";
    return 1;
}

// The screen hooks must be in place before HudBuild, since probe_window is set only by
// BuildProbeScreen; if that did not run, the result is 0.
int ProbeInit()
{
    gApp.fonts[0] = MKFontLoad("fonts\\yellow000.fmp");
    gApp.fonts[1] = MKFontLoad("fonts\\smallwhite000.fmp");
    gApp.fonts[2] = MKFontLoad("fonts\\gray000.fmp");
    probe_pointer = new Pointer;
    gApp.pointer = probe_pointer;
    SetWorldUi(&LocalWorldUi()); // the program's pointer and HUD
    WorldUi &s = GetWorldUi();
    HudScreenHooks &h = GetHudScreenHooks();
    h.build[HUD_SCREEN_MAIN_MENU] = BuildProbeScreen;
    h.screenModeUpdate = ProbeScreenUpdate;
    h.screenModeDraw = ProbeScreenDraw;
    probe_hud = s.CreateHud();
    gApp.hud = probe_hud;
    s.HudBuild(probe_hud);
    // The clock starts after the fonts and the screen are loaded, so loading does not use up the
    // run time.
    probe_start = PlatCounterNow();
    Event("ready");
    return probe_window != nullptr;
}

int ProbeUpdate(float)
{
    MKKeyboardRead();
    probe_pointer->Update();
    ReadWorldInput();
    // The counter runs in microseconds: with 20 seconds asked for, the result turns 0 once
    // 20,000,000 counts have passed.
    return (double)(PlatCounterNow() - probe_start) / 1e6 < probe_seconds;
}

int ProbeRenderView(int)
{
    GetWorldUi().HudDraw(probe_hud, gApp.input);
    return 1;
}

// The HUD is released while the pointer still exists, and gApp lets go of both before the pointer
// is deleted.
int ProbeShutdown()
{
    GetWorldUi().ReleaseHud(probe_hud);
    gApp.hud = nullptr;
    gApp.pointer = nullptr;
    delete probe_pointer;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // An argument that is not a number reads as 0, which makes the first ProbeUpdate return 0.
    probe_seconds = argc > 1 ? atof(argv[1]) : 20.0;
    // Entries go by position; the null ones are the pre-render, overlay and two mouse-outside
    // hooks, which the probe does without.
    static const MKAppHooks hooks = {ProbeSettings, ProbeInit,     ProbeUpdate, nullptr, ProbeRenderView,
                                     nullptr,       ProbeShutdown, nullptr,     nullptr};
    MKSetAppHooks(&hooks);
    MKRenderInstall();
    MKSceneLayerInstall();
    return MKWinMain("");
}
