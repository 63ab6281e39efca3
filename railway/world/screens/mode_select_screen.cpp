/** @file mode_select_screen.cpp MODE SELECT: the bar of screen icons over every screen, and the button that hides
 *  the interface. */
#include "railway/world/screens/front_screens_internal.h"

#include <cstdio>

#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"

namespace {

UiWindow *sModeWindow = nullptr;

/** The MODE SELECT buttons left to right. */
struct ModeButton {
    float x;
    int32_t id;
};
const ModeButton kModeButtons[kScreenModes] = {
    {80, 0}, {140, 1}, {200, 2}, {260, 4}, {320, 3}, {380, 5}, {440, 6}, {500, 7}, {560, 8},
};

} // namespace

void ModeSelectBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 0, 640, ScreenPx(128));
    ScreenStyleWindow(w, bank, "MODE SELECT", ModeSelectHandler);
    // Below the bar lie the screens' own buttons: an icon's tooltip goes beside it, within the bar.
    w->SetTooltipStyle(5.0f, UI_TOOLTIP_BESIDE, 10.0f, 28.0f);
    ScreenReplaceWindow(sModeWindow, w);
    if (UiOptionGroup *g = ScreenAddGroup(w, -1, 319, ScreenPx(34), 642, ScreenPx(72)))
        g->LoadStateTexture(0, 1, 27);
    for (const ModeButton &m : kModeButtons) {
        UiOptionButton *b = ScreenAdd(w, new UiOptionButton(w));
        if (!b)
            continue;
        b->SetName(GetScreenTable()[m.id].name);
        b->SetId(m.id);
        b->SetGroup(1);
        // Icons keep their square shape whatever the screen's: widths in pixels as well as heights.
        b->SetPosition(m.x, ScreenPx(30), false);
        b->SetBaseSize(ScreenPxWide(32), ScreenPx(32));
        b->SetHitRect(0, 0, ScreenPxWide(32), ScreenPx(32));
        b->LoadStateTexture(0, 1, m.id + 9);
        b->LoadStateTexture(1, 1, m.id);
        b->LoadStateTexture(2, 1, m.id);
        b->SetTooltipId(m.id + 1);
        b->SetAnimation(1);
        b->SetScaleRange(1.0f, 1.2f);
        for (int look = 0; look < 2; look++) {
            b->SetStateAlign(look, UI_ALIGN_CENTRE);
            b->SetStateColours(look, 0);
        }
        b->SetState(m.id == SCREEN_MAIN_MENU ? 0 : 1);
    }
    if (UiOptionGroup *g = ScreenAddGroup(w, -1, ScreenPxWide(32), ScreenPx(18), ScreenPxWide(64), ScreenPx(32)))
        g->LoadStateTexture(0, 1, 28);
    UiOptionButton *toggle = ScreenAdd(w, new UiOptionButton(w));
    if (toggle) {
        toggle->SetId(kInterfaceToggleId);
        toggle->SetPosition(628, ScreenPx(12), false);
        toggle->SetBaseSize(ScreenPxWide(16), ScreenPx(16));
        toggle->SetHitRect(0, 0, ScreenPxWide(16), ScreenPx(16));
        toggle->LoadStateTexture(0, 1, 29);
        toggle->LoadStateTexture(1, 1, 30);
        // In no group, so that a second click turns it off again and it shows the shown look.
        toggle->SetCanDeselect(true);
        toggle->SetState(1);
    }
    gScreenModeState.mode = SCREEN_MAIN_MENU;
}

void ModeSelectHandler(UiGadget *gadget)
{
    if (gScreenModeState.mode == SCREEN_TABLE)
        gFrontHooks.leaveTableScreen();
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == kInterfaceToggleId) {
        gScreenModeState.hidden = !gScreenModeState.hidden;
        if (gScreenModeState.hidden) {
            gScreenModeState.savedMode = gScreenModeState.mode;
            gScreenModeState.savedWorldMode = gFrontHooks.worldMode();
            gScreenModeState.mode = kScreenModeHidden;
        } else {
            gFrontHooks.setWorldMode(gScreenModeState.savedWorldMode);
            gScreenModeState.mode = gScreenModeState.savedMode;
        }
        return;
    }
    if (id < 0 || id >= kScreenModes)
        return;
    if (id == SCREEN_SHOPPING_CART)
        gFrontHooks.shoppingCountAll();
    // Follow and watch cameras act only on CONTROL; the choice counts even while the interface is hidden.
    SetCameraControlScreen(id == SCREEN_CONTROL);
    if (gScreenModeState.mode == kScreenModeHidden) {
        gScreenModeState.savedMode = id;
        gScreenModeState.savedWorldMode = GetScreenTable()[id].worldMode;
        return;
    }
    gScreenModeState.mode = id;
    gFrontHooks.setWorldMode(GetScreenTable()[id].worldMode);
}

void ModeSelectChoose(int32_t screenMode)
{
    if (!sModeWindow)
        return;
    if (gScreenModeState.hidden) {
        if (auto *toggle = dynamic_cast<UiOptionButton *>(sModeWindow->FindById(kInterfaceToggleId))) {
            toggle->Select();
            ModeSelectHandler(toggle);
        }
    }
    auto *button = dynamic_cast<UiOptionButton *>(sModeWindow->FindById(screenMode));
    if (!button)
        return;
    if (button->GetState() != 0)
        button->Select();
    ModeSelectHandler(button);
}

void ShowTrackPieceTooltip()
{
    int32_t piece = gFrontHooks.pickedTrackPiece();
    if (piece == -1 || !sModeWindow)
        return;
    const int32_t number = gFrontHooks.trackCatalogueNumber(piece);
    if (number <= 0)
        return; // a piece without a catalogue number has nothing to name it by
    char text[32];
    snprintf(text, sizeof(text), "Q%d", (int)number);
    sModeWindow->SetTooltipText(text);
}

UiWindow *ModeSelectWindow()
{
    return sModeWindow;
}

void ModeSelectRelease()
{
    ScreenReplaceWindow(sModeWindow, nullptr);
}
