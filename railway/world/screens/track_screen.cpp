/** @file track_screen.cpp The track-laying screen.
 *
 * Three menus of picture buttons (straights, curves, points) sit in a band under the mode bar; a chooser
 * switches between them and a tool bar scrolls them, turns the piece, sets the incline, undoes, switches the
 * plan view and its labels, prints the schematic and drags the camera. Resting the pointer on a menu button
 * rebuilds the piece being laid as that type at the selected open end, so the user sees it before laying it;
 * a click lays it. The windows are the interface's own (UiWindow); what the screen changes in the World goes
 * through TrackScreenHooks, filled by the World at start-up.
 *
 * Lengths marked as screen pixels in the layout are handed to the windows as virtual units (x 640 / width
 * across, x 480 / height down), so those parts keep their pixel size on a larger screen while the menus
 * spread over its width.
 */
#include "railway/world/screens/track_screen.h"

#include <cmath>
#include <cstdio>

#include "engine/core/mk_input.h"
#include "platform/input/plat_input.h"
#include "railway/track/flex_curve.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_schematic.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"

TrackScreenState gTrackScreen;

namespace {

void NoType(uint32_t)
{}
void NoCall()
{}
void NoWord(uint32_t)
{}
uint32_t Zero()
{
    return 0;
}

const TrackScreenHooks kDefaultHooks = {NoType, NoCall, NoWord, NoWord, Zero, Zero, Zero};
TrackScreenHooks sHooks = kDefaultHooks;

constexpr uint32_t kWindowColour = 0x0A000000u;                                       ///< how the windows are rendered
constexpr uint32_t kRed = 0xFFFF0000u;                                                ///< the banner's warnings
constexpr float kFlexCaptionY = 92, kFlexCaptionWidth = 600, kFlexCaptionHeight = 24; ///< pixels, in the tool bar
/** What the caption says while flexible track is shaped, and once a drag has bent it as tight as it may go. */
constexpr const char *kFlexCaption =
    "Drag the points to bend it, no tighter than a radius 1 curve; double-click it or press Return to lay it";
constexpr const char *kFlexTightestCaption =
    "As tight as it bends: no tighter than a radius 1 curve. Double-click it or press Return to lay it";
constexpr float kFlexAtTightest = 1.01f;                 ///< a bend within this factor of the tightest is at the limit
constexpr int32_t kPage = 3;                             ///< the interface's shared pictures
constexpr int32_t kNoId = -1;                            ///< backdrops, which no handler looks for
constexpr int32_t kChooserGroupId = 8;                   ///< option group of the ADD MODE chooser
constexpr int32_t kMessageBackdropId = 10000;            ///< the message window's panel
constexpr uint32_t kTrackViewPlan = 6;                   ///< the World's track view word for the plan view
constexpr int32_t kBackbarPage = 9, kBackbarPicture = 6; ///< the yellow band, after the straights' pictures
constexpr float kFaceHitRows = 20; ///< pixels of a push button's or chooser's 32 that show its face and answer
constexpr float kListRowPitch = 18, kListHitTop = 1; ///< the chooser's rows: pixels apart, and their face's top

/** Texts of table 1 the screen shows. */
enum TrackScreenText : int32_t {
    TEXT_STRAIGHTS = 49,
    TEXT_CURVES = 51,
    TEXT_POINTS = 53,
    TEXT_LEVEL = 55,
    TEXT_RISING = 56,
    TEXT_FALLING = 57,
    TEXT_INCLINE_TIP = 58,
    TEXT_LEFT_TIP = 59,
    TEXT_RIGHT_TIP = 60,
    TEXT_ROTATE = 61,
    TEXT_ROTATE_TIP = 62,
    TEXT_UNDO = 63,
    TEXT_UNDO_TIP = 64,
    TEXT_NORMAL_VIEW = 65,
    TEXT_PLAN_VIEW = 66,
    TEXT_VIEW_TIP = 67,
    TEXT_LABELS_OFF = 68,
    TEXT_LABELS_ON = 69,
    TEXT_PRINT = 70,
    TEXT_PRINT_TIP = 71,
    TEXT_MENU_TIP = 72,
    TEXT_LABELS_TIP = 73,
    TEXT_OK = 20,
};

/** One piece menu: its window, name, texture page and the row its buttons sit on. */
struct MenuInfo {
    TrackScreenWindow window;
    const char *windowName;
    const char *buttonName;
    int32_t page;
    float buttonY; ///< pixels below the window's top
    int32_t chooserText;
    TrackMenu catalogueMenu;
};
const MenuInfo kMenus[kTrackScreenMenus] = {
    {TRACK_WINDOW_STRAIGHTS, "STRAIGHTS", "STRAIGHTS MENU", 9, 26, TEXT_STRAIGHTS, TRACK_MENU_STRAIGHTS},
    {TRACK_WINDOW_CURVES, "CURVES", "CURVES MENU", 8, 16, TEXT_CURVES, TRACK_MENU_CURVES},
    {TRACK_WINDOW_POINTS, "POINTS", "POINTS MENU", 7, 26, TEXT_POINTS, TRACK_MENU_POINTS},
};

/** The bridges are the last two buttons of STRAIGHTS. */
constexpr int32_t kFirstBridgeButton = 4;

float PxX(float value)
{
    float w = UiScreenWidth();
    return w > 0 ? value * 640.0f / w : value;
}

float PxY(float value)
{
    return ScreenPx(value);
}

UiWindow *Window(uint32_t which)
{
    return which < kTrackScreenWindows ? gTrackScreen.windows[which] : nullptr;
}

UiGadget *Gadget(uint32_t which, int32_t id)
{
    UiWindow *w = Window(which);
    return w ? w->FindById(id) : nullptr;
}

UiGadget *Tool(int32_t id)
{
    return Gadget(TRACK_WINDOW_TOOL_BAR, id);
}

/** @return the catalogue type of a screen menu's button, kTrackTypeCount for none */
uint32_t MenuType(uint32_t menu, uint32_t button)
{
    return menu < kTrackScreenMenus ? TrackMenuType(kMenus[menu].catalogueMenu, button) : kTrackTypeCount;
}

uint32_t MenuButtons(uint32_t menu)
{
    return menu < kTrackScreenMenus ? TrackMenuButtonCount(kMenus[menu].catalogueMenu) : 0;
}

UiWindow *MenuWindow(uint32_t menu)
{
    return menu < kTrackScreenMenus ? Window(kMenus[menu].window) : nullptr;
}

/** Places a gadget made in a window (a full window refused it: it is freed); the hit area is its whole size. */
template <class T>
T *Place(UiWindow *window, T *gadget, int32_t id, float x, float y, float w, float h)
{
    if (!ScreenAdd(window, gadget))
        return nullptr;
    gadget->SetId(id);
    gadget->SetPosition(x, y, false);
    gadget->SetSize(w, h, false);
    gadget->SetHitRect(0, 0, w, h);
    return gadget;
}

/** A backdrop picture that takes no pointer. */
UiOptionGroup *Backdrop(UiWindow *window, int32_t id, float x, float y, float w, float h, int32_t page, int32_t picture)
{
    UiOptionGroup *g = Place(window, new UiOptionGroup(window), id, x, y, w, h);
    if (g) {
        g->SetHitRect(0, 0, 0, 0);
        g->LoadStateTexture(0, page, picture);
    }
    return g;
}

/** A button with one picture in all three states. */
UiButton *PictureButton(UiWindow *window, const char *name, int32_t id, float x, float y, float w, float h,
                        int32_t page, int32_t picture, int32_t tooltip)
{
    UiButton *b = ScreenAddPictureButton(window, name, id, x, y, w, h, page, picture);
    if (b)
        b->SetTooltipId(tooltip);
    return b;
}

/**
 * A text button of the tool bar's top row with the interface's button pictures. It answers on the rows its face
 * shows in, as the print button and every other push button do: the rows under the face lie over the tops of
 * the menu buttons, whose clicks they would otherwise take.
 */
UiButton *TextButton(UiWindow *window, const char *name, int32_t id, float x, float w, int32_t look, int32_t tooltip)
{
    UiButton *b = Place(window, new UiButton(window), id, x, PxY(-4), PxX(w), PxY(32));
    if (!b)
        return nullptr;
    b->SetHitRect(0, 0, PxX(w), PxY(kFaceHitRows));
    b->SetName(name);
    b->LoadStateTexture(0, kPage, 6);
    b->LoadStateTexture(1, kPage, 7);
    b->LoadStateTexture(2, kPage, 6);
    ScreenCaptionOnFace(b);
    b->SetLookAll(look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
    b->SetTooltipId(tooltip);
    return b;
}

void SetText(UiGadget *gadget, int32_t look)
{
    if (gadget)
        gadget->SetLookAll(look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
}

void SetShown(UiGadget *gadget, bool shown)
{
    if (gadget)
        gadget->SetVisible(shown);
}

/** Every window uses the same tooltip style. */
UiWindow *NewWindow(TrackScreenWindow which, const char *name, MKScene *bank, float x, float y, float w, float h,
                    void (*handler)(UiGadget *))
{
    delete gTrackScreen.windows[which];
    UiWindow *window = new UiWindow(x, y, w, h);
    gTrackScreen.windows[which] = window;
    window->SetName(name);
    window->SetTextureBank(bank);
    window->SetHandler(handler);
    window->SetTooltipStyle(5.0f, UI_TOOLTIP_FOLLOW, 10.0f, 28.0f);
    window->SetTooltipBoxTexture(kPage, 4);
    return window;
}

void (*const kMenuClicks[kTrackScreenMenus])(UiGadget *) = {StraightsMenuClick, CurvesMenuClick, PointsMenuClick};

void BuildMenu(uint32_t menu, MKScene *bank)
{
    const MenuInfo &m = kMenus[menu];
    UiWindow *w = NewWindow(m.window, m.windowName, bank, 0, PxY(76), 640, PxY(120), kMenuClicks[menu]);
    for (uint32_t k = 0; k < MenuButtons(menu); k++) {
        float x = gTrackScreen.spacing * (float)(k + 1) - PxX(36);
        UiButton *b = PictureButton(w, m.buttonName, (int32_t)k, x, PxY(m.buttonY), PxX(108), PxY(54), m.page,
                                    (int32_t)k, TEXT_MENU_TIP);
        if (!b)
            continue;
        b->SetPressValue(0.1f);
        // The pictures are small: the tooltip names the piece as the shopping list does, number first.
        if (const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(MenuType(menu, k))) {
            char tip[kUiTooltipTextSize];
            std::snprintf(tip, sizeof tip, "Q%u %s", entry->catalogueNumber, entry->name);
            b->SetTooltipText(tip);
        }
    }
}

void BuildToolBar(MKScene *bank)
{
    UiWindow *w = NewWindow(TRACK_WINDOW_TOOL_BAR, "BASIC MODE", bank, 0, PxY(76), 640, PxY(120), ToolBarClick);
    // The backdrops first, so that the buttons draw over them.
    Backdrop(w, TRACK_TOOL_LEFT_FRAME, 16, PxY(36), PxX(32), PxY(84), kPage, 5);
    Backdrop(w, TRACK_TOOL_RIGHT_FRAME, 624, PxY(36), PxX(32), PxY(84), kPage, 5);
    // The top row before the arrows, so that it sees a click first: the right arrow's hit area reaches up over
    // the print button's face, above the arrow's picture.
    TextButton(w, "ROTATE", TRACK_TOOL_ROTATE, 320, 128, TEXT_ROTATE, TEXT_ROTATE_TIP);
    TextButton(w, "INCLINE", TRACK_TOOL_INCLINE, 192, 128, TEXT_LEVEL, TEXT_INCLINE_TIP);
    TextButton(w, "UNDO", TRACK_TOOL_UNDO, 416, 64, TEXT_UNDO, TEXT_UNDO_TIP);
    TextButton(w, "NORMAL VIEW", TRACK_TOOL_VIEW, 480, 64, TEXT_NORMAL_VIEW, TEXT_VIEW_TIP);
    TextButton(w, "ROTATE", TRACK_TOOL_LABELS, 544, 64, TEXT_LABELS_ON, TEXT_LABELS_TIP);
    TextButton(w, "PRINT", TRACK_TOOL_PRINT, 608, 64, TEXT_PRINT, TEXT_PRINT_TIP);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t picture, tooltip;
    } kArrows[] = {{"TRACK LEFT", TRACK_TOOL_LEFT, 15, 8, TEXT_LEFT_TIP},
                   {"TRACK RIGHT", TRACK_TOOL_RIGHT, 624, 9, TEXT_RIGHT_TIP}};
    for (const auto &a : kArrows)
        if (UiButton *b = PictureButton(w, a.name, a.id, a.x, PxY(23), PxX(32), PxY(63), kPage, a.picture, a.tooltip)) {
            b->SetFireOnPress(true);
            // The arrow's top rows lie under the faces of the print button and the chooser, which take the
            // clicks there: the picture starts below them, its foot where it was.
            b->SetUvRect(0, -0.125f, 1, 1);
        }
    const ScreenPadBackdrop padBackdrop = {w, kNoId, false};
    ScreenAddCameraPads(w, {TRACK_TOOL_MOVE, TRACK_TOOL_PAN, TRACK_TOOL_ZOOM}, TRACK_TOOL_HOME, 480 - PxY(100),
                        SCREEN_PADS_PIXEL_TRUE, false, &padBackdrop);
    // Under the strip, on a panel of its own so that it reads over any ground; shown while flexible track is shaped.
    if (UiOptionGroup *caption = Backdrop(w, TRACK_TOOL_FLEX_CAPTION, 320, PxY(kFlexCaptionY), PxX(kFlexCaptionWidth),
                                          PxY(kFlexCaptionHeight), kPage, 5)) {
        caption->SetName("FLEX CAPTION");
        caption->SetCaption(kFlexCaption);
        caption->SetVisible(false);
    }
}

void BuildMessageWindow(MKScene *bank)
{
    UiWindow *w = NewWindow(TRACK_WINDOW_MESSAGE, "MSG WINDOW", bank, 0, 0, PxX(640), PxY(480), MessageWindowClick);
    Backdrop(w, kMessageBackdropId, 320, PxY(124), PxX(640), PxY(120), kPage, 5);
    if (UiButton *ok = Place(w, new UiButton(w), TRACK_MESSAGE_OK, 320, PxY(126), PxX(128), PxY(28))) {
        ok->SetName("OK");
        ok->LoadStateTexture(0, kPage, 6);
        ok->LoadStateTexture(1, kPage, 7);
        ok->LoadStateTexture(2, kPage, 6);
        ScreenCaptionOnFace(ok);
        ok->SetLookAll(TEXT_OK, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        // A message has one answer: Return and Escape both give it.
        w->SetDefaultGadget(ok);
        w->SetCancelGadget(ok);
    }
    if (UiOptionGroup *text = Place(w, new UiOptionGroup(w), TRACK_MESSAGE_TEXT, 320, PxY(kMessageLineY),
                                    PxX(kMessageLineWidth), PxY(28))) {
        text->SetHitRect(0, 0, 0, 0);
        text->SetCaption("text text");
        ScreenFitMessageLine(text);
    }
    // A second line, for a message that names a file under its outcome.
    if (UiOptionGroup *detail = Place(w, new UiOptionGroup(w), TRACK_MESSAGE_DETAIL, 320, PxY(kMessageTwoLinesY[1]),
                                      PxX(kMessageLineWidth), PxY(28))) {
        detail->SetHitRect(0, 0, 0, 0);
        detail->SetCaption("");
        ScreenFitMessageLine(detail);
    }
}

void BuildAddMode(MKScene *bank)
{
    UiWindow *w = NewWindow(TRACK_WINDOW_ADD_MODE, "ADD MODE", bank, 0, PxY(76), 640, PxY(120), AddModeClick);
    const struct {
        const char *name;
        int32_t id;
        float y;
        int32_t look, tooltip;
    } kOptions[] = {{"CHOOSE STRAIGHT", TRACK_CHOOSE_STRAIGHT, 14, TEXT_STRAIGHTS, 50},
                    {"CHOOSE CURVES", TRACK_CHOOSE_CURVES, 14 + kListRowPitch, TEXT_CURVES, 52},
                    {"CHOOSE POINTS", TRACK_CHOOSE_POINTS, 14 + 2 * kListRowPitch, TEXT_POINTS, 54}};
    for (const auto &o : kOptions) {
        UiOptionButton *b = Place(w, new UiOptionButton(w), o.id, 64, PxY(o.y), 128, PxY(32));
        if (!b)
            continue;
        b->SetName(o.name);
        b->SetBaseSize(128, PxY(32));
        // The rows lie 18 apart: each answers over its own 18, so that the pointer is over one row at a time.
        b->SetHitRect(0, PxY(kListHitTop), 128, PxY(kListRowPitch));
        ScreenStyleListRow(b);
        b->SetLookAll(o.look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        b->SetTooltipId(o.tooltip);
        b->SetGroup(kChooserGroupId);
    }
    UiOptionGroup *g = Place(w, new UiOptionGroup(w), TRACK_CHOOSER_GROUP, 64, PxY(-4), 128, PxY(32));
    if (g) {
        // Every group keeps its row, in the one order, whichever is chosen.
        g->keepsChosenInList = true;
        g->SetName("CURRENT ADD MODE");
        g->SetHitRect(0, 0, 128, PxY(kFaceHitRows));
        g->LoadStateTexture(0, kPage, 37);
        ScreenCaptionOnFace(g);
        g->SetGroupId(kChooserGroupId);
    }
}

/** Makes the chooser show a menu's option as chosen, the others as not. */
void ChooseInAddMode(uint32_t menu)
{
    UiWindow *w = Window(TRACK_WINDOW_ADD_MODE);
    if (!w)
        return;
    UiOptionGroup *g = static_cast<UiOptionGroup *>(w->FindById(TRACK_CHOOSER_GROUP));
    for (int32_t id = TRACK_CHOOSE_STRAIGHT; id <= TRACK_CHOOSE_POINTS; id++) {
        UiGadget *o = w->FindById(id);
        if (!o || o->GetType() != UI_OPTION_BUTTON)
            continue;
        o->SetState((uint32_t)id == menu ? 0 : 1);
        if ((uint32_t)id == menu && g && g->GetType() == UI_OPTION_GROUP)
            g->Choose(static_cast<UiOptionButton *>(o));
    }
}

/** The current menu slides so that its first visible button comes first. */
void SlideMenu(uint32_t menu)
{
    UiWindow *w = MenuWindow(menu);
    if (!w)
        return;
    float x, y;
    w->GetPosition(&x, &y);
    w->SlideTo(UiToPixelsX(-(float)gTrackScreen.firstVisible[menu] * gTrackScreen.spacing), y, 0.4f);
}

/** The hover rule of one menu: a resting pointer previews the button's piece; a right press turns it. */
void MenuHover(uint32_t menu, UiGadget *button)
{
    if (!button)
        return;
    int32_t id = button->GetId();
    int32_t first = gTrackScreen.firstVisible[menu];
    if (id >= first && id < first + gTrackScreen.visibleCount && id >= 0 && (uint32_t)id < MenuButtons(menu))
        sHooks.chooseTrackPiece(MenuType(menu, (uint32_t)id));
    if (gUiInput.rightPressed)
        CycleVariant();
}

/** @return whether a control of the tool bar or the chooser has the pointer: their faces lie over the top rows of
 *  the strip's buttons, and the pointer resting on them rests on them, not on a piece */
bool PointerOnControlOverStrip()
{
    for (uint32_t which : {TRACK_WINDOW_TOOL_BAR, TRACK_WINDOW_ADD_MODE})
        if (UiWindow *w = Window(which); w && w->GetHoveredGadget())
            return true;
    return false;
}

void MenuUpdate(uint32_t menu)
{
    UiWindow *w = MenuWindow(menu);
    if (!w)
        return;
    w->Update();
    UiGadget *button = w->GetHoveredGadget();
    if (!button || !PointerResting() || PointerOnControlOverStrip())
        return;
    if (menu == TRACK_SCREEN_POINTS && gTrackEdit.gradientSelection != 0)
        return;
    MenuHover(menu, button);
}

/** A click lays the clicked button's type, whatever was previewed before the pointer came to rest; flexible track
 *  waits to be shaped. */
void MenuClick(uint32_t menu, UiGadget *gadget)
{
    if (!gadget || gadget->GetId() < 0 || (uint32_t)gadget->GetId() >= MenuButtons(menu))
        return;
    uint32_t type = MenuType(menu, (uint32_t)gadget->GetId());
    // Flexible track is shaped before it is laid: the click starts a piece at the open end, and Return or a
    // double-click on it lays it once the user has bent it.
    if (type == TRACK_FLEXIBLE) {
        sHooks.chooseTrackPiece(type);
        return;
    }
    if (menu != TRACK_SCREEN_POINTS && gTrackEdit.inclineClamped)
        SetText(Tool(TRACK_TOOL_INCLINE), TEXT_LEVEL);
    if (gTrackEdit.currentType != type)
        sHooks.chooseTrackPiece(type);
    sHooks.addTrackAtOpenEnd();
}

/** The camera pad: a drag that began on MOVE, PAN or ZOOM steers the camera while it lasts, unless a drag of the
 *  track's own is under way in the World. */
void SteerByCameraPads(UiWindow *tools)
{
    UiGadget *hovered = tools->GetHoveredGadget();
    if (hovered && hovered->GetId() == TRACK_TOOL_INCLINE && gTrackScreen.currentMenu == TRACK_SCREEN_POINTS)
        GetTrackWorldHooks().showMessage("Cannot change incline on points/crossings", kRed);
    ScreenSteerByPad(tools, {TRACK_TOOL_MOVE, TRACK_TOOL_PAN, TRACK_TOOL_ZOOM}, !sHooks.trackDragActive());
}

/**
 * Shows the buttons of a menu that the band holds at its scroll position, and of those the ones the incline
 * allows (no bridges and no points on a slope); the others are hidden, so that none peeks out beside the arrows
 * or takes a click there.
 */
void ShowMenuButtons(uint32_t menu, int32_t gradient)
{
    const int32_t first = gTrackScreen.firstVisible[menu];
    for (uint32_t k = 0; k < MenuButtons(menu); k++) {
        bool shown = (int32_t)k >= first && (int32_t)k < first + gTrackScreen.visibleCount;
        if ((menu == TRACK_SCREEN_STRAIGHTS && k >= (uint32_t)kFirstBridgeButton) || menu == TRACK_SCREEN_POINTS)
            shown = shown && gradient == 0;
        SetShown(Gadget(kMenus[menu].window, (int32_t)k), shown);
    }
}

void MoveMenuBack(uint32_t menu)
{
    if (UiWindow *w = MenuWindow(menu))
        w->SetPosition(0, PxY(76), true);
}

} // namespace

TrackScreenHooks &GetTrackScreenHooks()
{
    return sHooks;
}

void ResetTrackScreenHooks()
{
    sHooks = kDefaultHooks;
}

uint8_t TrackMenuVisibleCount(float screenWidth)
{
    float n = std::floor((screenWidth - 60.0f) * (1.0f / 144.0f));
    // Below 204 pixels no whole button fits; one is shown so that the spacing stays finite.
    if (!(n >= 1.0f))
        return 1;
    return n > kTrackVisibleButtonsMax ? kTrackVisibleButtonsMax : (uint8_t)n;
}

int32_t NextInclineGradient(float z, int32_t gradient)
{
    if (z >= 0.0f) // on the table the track can only rise
        return gradient == 0 ? -1 : 0;
    if (z <= -kHeightLimit)
        return gradient == 0 ? 1 : 0;
    return gradient == 0 ? -1 : (gradient < 0 ? 1 : 0);
}

bool PointerResting()
{
    if (std::fabs(gUiInput.dx) < 1.0f && std::fabs(gUiInput.dy) < 1.0f) {
        if (gTrackScreen.restingFrames < UINT16_MAX)
            gTrackScreen.restingFrames++;
    } else {
        gTrackScreen.restingFrames = 0;
    }
    return gTrackScreen.restingFrames > kTrackRestingCalls;
}

void TrackScreenBuild(MKScene *bank)
{
    TrackScreenState &s = gTrackScreen;
    s.visibleCount = TrackMenuVisibleCount(UiScreenWidth());
    s.spacing = 580.0f / (float)s.visibleCount;
    if (bank) {
        NewWindow(TRACK_WINDOW_YELLOW_BAR, "YELLOW BAR", bank, 0, PxY(88), 640, PxY(120), nullptr);
        if (UiOptionGroup *bar = Backdrop(Window(TRACK_WINDOW_YELLOW_BAR), kNoId, 320, PxY(24), 640, PxY(84),
                                          kBackbarPage, kBackbarPicture))
            bar->SetName("BACKBAR");
        for (uint32_t menu = 0; menu < kTrackScreenMenus; menu++)
            BuildMenu(menu, bank);
        BuildToolBar(bank);
        BuildMessageWindow(bank);
        BuildAddMode(bank);
        s.messageOpen = 0;
    }
    s.restingFrames = 0;
    sHooks.chooseTrackPiece(TRACK_STRAIGHT);
    sHooks.setTrackView(kTrackViewPlan);
    s.planView = 1;
    s.currentMenu = TRACK_SCREEN_STRAIGHTS;
    ChooseInAddMode(TRACK_SCREEN_STRAIGHTS);
    sHooks.setLabels(0);
    for (uint32_t menu = 0; menu < kTrackScreenMenus; menu++) {
        s.firstVisible[menu] = 0;
        MoveMenuBack(menu);
    }
    s.bridgesShown = 1;
    SetText(Tool(TRACK_TOOL_VIEW), TEXT_NORMAL_VIEW);
    SetText(Tool(TRACK_TOOL_LABELS), TEXT_LABELS_ON);
    SetShown(Tool(TRACK_TOOL_LABELS), true);
    TrackInclineIndicator();
}

void TrackScreenUpdate()
{
    TrackScreenState &s = gTrackScreen;
    const int32_t gradient = gTrackEdit.gradientSelection;
    if (s.currentMenu == TRACK_SCREEN_POINTS && gradient != 0)
        GetTrackWorldHooks().showMessage("Points/Crossings cannot be used on slopes", kRed);
    if (UiGadget *undo = Tool(TRACK_TOOL_UNDO))
        undo->SetGreyed(!UndoAvailable());
    if (s.messageOpen) {
        ScreenUpdateWindow(Window(TRACK_WINDOW_MESSAGE));
        return;
    }
    // Flexible track is laid when the user says it is shaped: the caption under the strip says how, and Return
    // lays it as a double-click on it does, unless a dialog or a text entry has the keys.
    const TrackPiece &laid = PieceBeingLaid();
    const bool shaping = laid.flexible && gTrackLayout.selectedOpenEnd >= 0;
    if (UiGadget *caption = Tool(TRACK_TOOL_FLEX_CAPTION)) {
        caption->SetVisible(shaping);
        const bool tightest = shaping && laid.curve.TightestRadius() <= TightestCurveRadius() * kFlexAtTightest;
        caption->SetCaption(tightest ? kFlexTightestCaption : kFlexCaption);
    }
    if (shaping && !sHooks.keysTaken()) {
        if (MKKeyPressed[PLAT_KEY_RETURN])
            sHooks.addTrackAtOpenEnd();
    }
    // The chooser is drawn over everything else, so its open list sees the pointer first: a click on it never
    // reaches the tool bar's arrow or the menu it lies over.
    ScreenUpdateWindow(Window(TRACK_WINDOW_ADD_MODE));
    if (UiWindow *tools = Window(TRACK_WINDOW_TOOL_BAR)) {
        tools->Update();
        SteerByCameraPads(tools);
    }
    ScreenUpdateWindow(Window(TRACK_WINDOW_YELLOW_BAR));
    UiGadget *chooser = Gadget(TRACK_WINDOW_ADD_MODE, TRACK_CHOOSER_GROUP);
    switch (s.currentMenu) {
        case TRACK_SCREEN_STRAIGHTS:
            StraightsMenuUpdate();
            s.bridgesShown = gradient == 0;
            break;
        case TRACK_SCREEN_CURVES:
            CurvesMenuUpdate();
            break;
        case TRACK_SCREEN_POINTS:
            PointsMenuUpdate();
            break;
        default:
            break;
    }
    if (s.currentMenu < kTrackScreenMenus)
        ShowMenuButtons(s.currentMenu, gradient);
    if (chooser && s.currentMenu < kTrackScreenMenus) {
        SetText(chooser, kMenus[s.currentMenu].chooserText);
        chooser->LoadStateTexture(0, kPage, chooser->HitTest() ? 36 : 37);
    }
    uint32_t menu = s.currentMenu < kTrackScreenMenus ? s.currentMenu : TRACK_SCREEN_STRAIGHTS;
    int32_t first = s.firstVisible[menu];
    SetShown(Tool(TRACK_TOOL_ROTATE), menu != TRACK_SCREEN_STRAIGHTS);
    SetShown(Tool(TRACK_TOOL_LEFT), first > 0);
    SetShown(Tool(TRACK_TOOL_RIGHT), first < (int32_t)MenuButtons(menu) - (int32_t)s.visibleCount);
}

void TrackScreenDraw()
{
    if (gTrackScreen.messageOpen) {
        ScreenDrawWindow(Window(TRACK_WINDOW_MESSAGE), kWindowColour);
        return;
    }
    for (UiWindow *w : {Window(TRACK_WINDOW_YELLOW_BAR), MenuWindow(gTrackScreen.currentMenu),
                        Window(TRACK_WINDOW_TOOL_BAR), Window(TRACK_WINDOW_ADD_MODE)})
        ScreenDrawWindow(w, kWindowColour);
}

bool TrackScreenTooltips()
{
    if (gTrackScreen.messageOpen)
        return false;
    if (UiWindow *bar = Window(TRACK_WINDOW_YELLOW_BAR))
        bar->RenderTooltip();
    // The first window to see the pointer (the chooser's, which lies over the others) with a control under it
    // shows that control's tooltip, or none: it is the control a click goes to, not one under it.
    UiWindow *const order[] = {Window(TRACK_WINDOW_ADD_MODE), Window(TRACK_WINDOW_TOOL_BAR),
                               MenuWindow(gTrackScreen.currentMenu)};
    for (UiWindow *w : order)
        if (w && w->GetHoveredGadget())
            return w->RenderTooltip();
    return false;
}

void TrackScreenRelease()
{
    for (UiWindow *&w : gTrackScreen.windows) {
        delete w;
        w = nullptr;
    }
    gTrackScreen = TrackScreenState();
}

void TrackInclineIndicator()
{
    int32_t g = gTrackEdit.gradientSelection;
    SetText(Tool(TRACK_TOOL_INCLINE), g == 0 ? TEXT_LEVEL : (g < 0 ? TEXT_RISING : TEXT_FALLING));
}

uint32_t TrackMessageIsOpen()
{
    return gTrackScreen.messageOpen;
}

void TrackScreenShowMessage(const char *text)
{
    ScreenShowMessage(Gadget(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_TEXT),
                      Gadget(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_DETAIL),
                      Gadget(TRACK_WINDOW_MESSAGE, TRACK_MESSAGE_OK), text);
    gTrackScreen.messageOpen = 1;
}

void StraightsMenuClick(UiGadget *gadget)
{
    MenuClick(TRACK_SCREEN_STRAIGHTS, gadget);
}
void CurvesMenuClick(UiGadget *gadget)
{
    MenuClick(TRACK_SCREEN_CURVES, gadget);
}
void PointsMenuClick(UiGadget *gadget)
{
    MenuClick(TRACK_SCREEN_POINTS, gadget);
}
void StraightsMenuUpdate()
{
    MenuUpdate(TRACK_SCREEN_STRAIGHTS);
}
void CurvesMenuUpdate()
{
    MenuUpdate(TRACK_SCREEN_CURVES);
}
void PointsMenuUpdate()
{
    MenuUpdate(TRACK_SCREEN_POINTS);
}
void StraightsMenuHover(UiGadget *button)
{
    MenuHover(TRACK_SCREEN_STRAIGHTS, button);
}
void CurvesMenuHover(UiGadget *button)
{
    MenuHover(TRACK_SCREEN_CURVES, button);
}
void PointsMenuHover(UiGadget *button)
{
    MenuHover(TRACK_SCREEN_POINTS, button);
}

void AddModeClick(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id >= TRACK_CHOOSE_STRAIGHT && id <= TRACK_CHOOSE_POINTS) {
        gTrackScreen.currentMenu = (uint32_t)id;
        ChooseInAddMode((uint32_t)id); // the mark moves to the new choice
    }
}

void MessageWindowClick(UiGadget *gadget)
{
    if (gadget && gadget->GetId() == TRACK_MESSAGE_OK)
        gTrackScreen.messageOpen = 0;
}

void ToolBarClick(UiGadget *gadget)
{
    TrackScreenState &s = gTrackScreen;
    uint32_t menu = s.currentMenu < kTrackScreenMenus ? s.currentMenu : TRACK_SCREEN_STRAIGHTS;
    int32_t last = (int32_t)MenuButtons(menu) - (int32_t)s.visibleCount;
    switch (gadget ? gadget->GetId() : -1) {
        case TRACK_TOOL_HOME:
            ScreenGoHome();
            break;
        case TRACK_TOOL_LEFT:
            if (s.firstVisible[menu] > 0)
                s.firstVisible[menu]--;
            SlideMenu(menu);
            break;
        case TRACK_TOOL_RIGHT:
            if (s.firstVisible[menu] < last)
                s.firstVisible[menu]++;
            SlideMenu(menu);
            break;
        case TRACK_TOOL_VIEW:
            s.planView = !s.planView;
            sHooks.setTrackView(s.planView ? kTrackViewPlan : 0);
            if (UiGadget *view = Tool(TRACK_TOOL_VIEW)) {
                int32_t look = s.planView ? TEXT_NORMAL_VIEW : TEXT_PLAN_VIEW;
                view->GetStateLook(0)->textId = look;
                view->GetStateLook(1)->textId = look;
            }
            SetShown(Tool(TRACK_TOOL_LABELS), s.planView != 0);
            break;
        case TRACK_TOOL_LABELS: {
            uint32_t on = sHooks.labelsOn() ? 0 : 1;
            sHooks.setLabels(on);
            SetText(Tool(TRACK_TOOL_LABELS), on ? TEXT_LABELS_OFF : TEXT_LABELS_ON);
            break;
        }
        case TRACK_TOOL_PRINT:
            TrackSchematicPrint();
            break;
        case TRACK_TOOL_UNDO:
            Undo();
            break;
        case TRACK_TOOL_ROTATE:
            CycleVariant();
            break;
        case TRACK_TOOL_INCLINE: {
            int32_t end = gTrackLayout.selectedOpenEnd;
            // With no open end there is no height to step from: the incline stays.
            if (menu == TRACK_SCREEN_POINTS || end < 0 || (uint32_t)end >= gTrackLayout.openEndCount)
                break;
            gTrackEdit.gradientSelection = NextInclineGradient(gTrackLayout.openEnds[end].position.z,
                                                               gTrackEdit.gradientSelection);
            TrackInclineIndicator();
            RefreshPreviewPiece();
            break;
        }
        default:
            break;
    }
}
