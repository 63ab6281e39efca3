/** @file train_manager_screen.cpp The Train Manager screen: the catalogue in three scrolling strips, the choice
 *  between placing and deleting, the type selector, the camera pads, the status line that tells what the last click
 *  in the view did, and the BUILT TRAIN slots that show the rake being built. The slots are the screen's picture of
 *  that rake; the rake itself holds the vehicles, so each change goes to both. */
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/screens/train_screens_internal.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/world.h"

using namespace train_screens;

namespace {

void ShowNoInfo(int32_t, const char *, uint32_t)
{}
uint32_t InfoClosed()
{
    return 0;
}

TrainScreenHooks DefaultHooks()
{
    TrainScreenHooks h;
    h.infoShow = ShowNoInfo;
    h.infoIsOpen = InfoClosed;
    return h;
}

TrainScreenHooks sScreenHooks = DefaultHooks();

/** Gadget ids of the arrows window and the background. */
enum ArrowId : int32_t {
    ARROW_BACK = 1,
    ARROW_ON = 2,
    ARROW_BACK_GROUP = 3,
    ARROW_ON_GROUP = 4,
    PLACE_CHOICE = 10,
    TYPE_DIESEL = 11,
    TYPE_STOCK = 12,
    TYPE_STEAM = 13,
    TYPE_GROUP = 14,
    DELETE_CHOICE = 15,
    CLEAR_POTENTIAL = 17,
    PAD_MOVE = 18,
    PAD_PAN = 19,
    PAD_ZOOM = 20,
    PAD_HOME = 21,
    BACKGROUND_GROUP = 100,
    BUILT_BACKGROUND = 101,
};
constexpr int32_t kTypeOptionGroup = 8;
constexpr float kTypeRowStep = 18;  ///< pixels from one row of the open type list to the next, as DIESEL to STOCK
constexpr float kTypeRowHitTop = 1; ///< pixels from a row's top to where it answers, as its face begins
constexpr float kTypeHeadHit = 20;  ///< pixels of the group's head that answer the pointer
constexpr int32_t kModeLookPlacing = 98, kModeLookDeleting = 99;      ///< the choices' captions
constexpr int32_t kModeTipPlacing = 100, kModeTipDeleting = 108;      ///< and their tooltips
constexpr int32_t kChoicePage = 3, kChoiceLook = 6, kChosenLook = 10; ///< a choice's face, plain and chosen
constexpr float kTypeX = 328;                                         ///< the type selector, right of the two choices
constexpr float kStatusX = 400; ///< the status line's left edge (virtual), right of the type selector
constexpr uint32_t kStatusSize = 96;
constexpr uint32_t kStatusBar = 0xE0181818u; ///< darker than the counts box: the line stands over the white strip
const ScreenPadIds kPads = {PAD_MOVE, PAD_PAN, PAD_ZOOM};

/** Window slots. */
enum TrainWindow : uint32_t { WINDOW_BACKGROUND = 0, WINDOW_STRIPS = 1, WINDOW_ARROWS = 4, kTrainWindows = 5 };

/** The screen's state. */
struct TrainManagerState {
    uint32_t type = STRIP_STEAM;
    uint32_t count[kStripTypes] = {};
    int32_t scroll[kStripTypes] = {};
    char status[kStatusSize] = {}; ///< what the last click in the view did; empty until one did
    TrainClickAim statusAim = {};  ///< where the pointer aimed when the status line was set
    uint64_t statusSince = 0;      ///< the clock when the status line was set
};

/** The built-train slots. */
struct BuilderState {
    uint32_t count = 0;
    uint32_t kinds[kBuilderSlots] = {};
    int32_t scroll = 0;
};

TrainManagerState sTmState;
BuilderState sBuilder;
UiWindow *sManagerWindows[kTrainWindows] = {};
UiWindow *sBuiltWindow = nullptr;
UiWindow *sBuiltArrowsWindow = nullptr;

void Replace(UiWindow *&slot, UiWindow *window)
{
    delete slot;
    slot = window;
}

UiWindow *Strip(uint32_t type)
{
    return type < kStripTypes ? sManagerWindows[WINDOW_STRIPS + type] : nullptr;
}

UiGadget *ArrowGadget(int32_t id)
{
    return sManagerWindows[WINDOW_ARROWS] ? sManagerWindows[WINDOW_ARROWS]->FindById(id) : nullptr;
}

UiGadget *BackgroundGadget(int32_t id)
{
    return sManagerWindows[WINDOW_BACKGROUND] ? sManagerWindows[WINDOW_BACKGROUND]->FindById(id) : nullptr;
}

float Step()
{
    float step;
    TrainListCapacity(UiScreenWidth(), step);
    return step;
}

int32_t Visible()
{
    float step;
    return (int32_t)TrainListCapacity(UiScreenWidth(), step);
}

/** The x of the j-th entry of a strip or of the slots. */
float EntryX(uint32_t j)
{
    float step = Step();
    return step - H() * 24.0f + (float)j * step;
}

/** Slides a window along x to show entries from a scroll position on. */
void SlideToScroll(UiWindow *window, int32_t position)
{
    if (!window)
        return;
    float x, y;
    window->GetPosition(&x, &y);
    window->SlideTo(-(Step() * UiScreenWidth() / 640.0f * (float)position), y, kSlideSpeed);
}

/** Which strip lists a kind; -1 none (electric kinds are in no strip). */
int32_t StripOf(const StockKind &kind)
{
    if (kind.type == STOCK_DIESEL)
        return STRIP_DIESEL;
    if (kind.unpowered)
        return STRIP_STOCK;
    if (kind.type == STOCK_STEAM)
        return STRIP_STEAM;
    return -1;
}

void BuildStrips(MKScene *bank)
{
    for (uint32_t t = 0; t < kStripTypes; t++) {
        UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(400));
        ScreenStyleWindow(w, bank, "BUILD TRAIN", TrainManagerStripHandler);
        Replace(sManagerWindows[WINDOW_STRIPS + t], w);
        sTmState.count[t] = 0;
        sTmState.scroll[t] = 0;
    }
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        StockKind &kind = gStockCatalogue.kinds[k];
        kind.listIndex = k;
        int32_t t = StripOf(kind);
        if (t < 0)
            continue;
        UiWindow *w = Strip((uint32_t)t);
        uint32_t j = sTmState.count[t];
        if (j >= (uint32_t)kUiWindowGadgetsMax) {
            MKPrintf(3, "Train Manager: strip %d is full; %s is not listed\n", t, kind.id);
            continue;
        }
        UiButton *b = ScreenAdd(w, new UiButton(w));
        if (!b)
            continue;
        b->SetId((int32_t)k);
        b->SetPosition(EntryX(j), ScreenPx(32), false);
        b->SetSize(H() * 128.0f, ScreenPx(32), false);
        b->SetHitRect(0, 0, H() * 128.0f, ScreenPx(32));
        SetAllLooks(b, StockThumbnailOf(k));
        char tip[kStockIdSize + kStockNameSize + 4];
        snprintf(tip, sizeof tip, "%s: %s", kind.id, kind.name);
        b->SetTooltipText(tip);
        sTmState.count[t]++;
    }
}

UiOptionButton *AddTypeButton(UiWindow *w, const char *name, int32_t id, float y, int32_t look, int32_t tooltip)
{
    UiOptionButton *b = ScreenAdd(w, new UiOptionButton(w));
    if (!b)
        return nullptr;
    b->SetName(name);
    b->SetId(id);
    b->SetGroup(kTypeOptionGroup);
    b->SetPosition(kTypeX, ScreenPx(y), false);
    b->SetBaseSize(128, ScreenPx(32));
    // Each row answers over its own pitch, from just under its top: the pointer is over one row at a time, and
    // over some row all the way down the list.
    b->SetHitRect(0, ScreenPx(kTypeRowHitTop), 128, ScreenPx(kTypeRowStep));
    ScreenStyleListRow(b);
    b->SetLookAll(look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
    b->SetTooltipId(tooltip);
    return b;
}

/**
 * One of the two mode choices, side by side: each names its mode and a click on it enters that mode, so that a click
 * never leaves the mode the user is in by surprise. The current one shows chosen.
 */
void AddModeChoice(UiWindow *w, const char *name, int32_t id, float x, int32_t caption, int32_t tooltip)
{
    UiButton *b = ScreenAddPictureButton(w, name, id, x, ScreenPx(-4), 128, ScreenPx(32), -1, 0);
    if (!b)
        return;
    b->LoadStateTexture(0, kChoicePage, kChoiceLook);
    b->LoadStateTexture(1, kChoicePage, 7);
    b->LoadStateTexture(2, kChoicePage, kChoiceLook);
    b->SetHitRect(0, 0, 128, ScreenPx(20));
    b->SetLookAll(caption, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
    ScreenCaptionOnFace(b);
    b->SetTooltipId(tooltip);
}

/** The current mode's choice shows chosen, the other plain. */
void ShowChosenMode()
{
    const bool placing = gApp.trainManagerSubState == TRAIN_MANAGER_PLACING;
    if (UiGadget *place = ArrowGadget(PLACE_CHOICE))
        place->LoadStateTexture(0, kChoicePage, placing ? kChosenLook : kChoiceLook);
    if (UiGadget *remove = ArrowGadget(DELETE_CHOICE))
        remove->LoadStateTexture(0, kChoicePage, placing ? kChoiceLook : kChosenLook);
}

/** A new mode: what the last click of the other mode did no longer applies. */
void ChangeMode(TrainManagerSubState subState)
{
    if (gApp.trainManagerSubState != subState)
        sTmState.status[0] = 0;
    gApp.trainManagerSubState = subState;
    ShowChosenMode();
}

void BuildArrows(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(400));
    ScreenStyleWindow(w, bank, "BUILDTRAIN ARROWS", TrainManagerArrowsHandler);
    Replace(sManagerWindows[WINDOW_ARROWS], w);
    AddArrowPair(w, {ARROW_BACK_GROUP, ARROW_ON_GROUP, ARROW_BACK, ARROW_ON, "PAINTNEXT", "PAINTPREV", 15, ScreenPx(36),
                     59, 60});
    for (int32_t id : {ARROW_BACK, ARROW_ON})
        if (UiGadget *arrow = w->FindById(id))
            arrow->SetUvRect(0, -0.5f, 1, 1.5f);
    AddModeChoice(w, "PLACE TRAIN", PLACE_CHOICE, 72, kModeLookPlacing, kModeTipPlacing);
    AddModeChoice(w, "DELETE TRAIN", DELETE_CHOICE, 200, kModeLookDeleting, kModeTipDeleting);
    // The rows stand one under another right below the group, in one order whichever is chosen: the list closes as
    // soon as the pointer is over neither the group nor a row, so a gap would put the lower rows out of reach.
    AddTypeButton(w, "DIESEL", TYPE_DIESEL, 14, 103, 104);
    AddTypeButton(w, "STOCK", TYPE_STOCK, 14 + kTypeRowStep, 105, 106);
    UiOptionButton *steam = AddTypeButton(w, "STEAM", TYPE_STEAM, 14 + 2 * kTypeRowStep, 101, 102);
    for (int32_t id : {TYPE_DIESEL, TYPE_STOCK})
        if (UiGadget *option = w->FindById(id))
            option->SetState(1);
    if (steam)
        steam->SetState(0);
    // After its options: a closed group stacks them in its own place, and its picture covers them.
    if (UiOptionGroup *g = ScreenAddGroup(w, TYPE_GROUP, kTypeX, ScreenPx(-4), 128, ScreenPx(32), 3, 37)) {
        g->SetName("TYPE");
        g->keepsChosenInList = true;
        ScreenCaptionOnFace(g);
        g->SetGroupId(kTypeOptionGroup);
        g->SetHitRect(0, 0, 128, ScreenPx(kTypeHeadHit));
        if (steam)
            g->Choose(steam);
    }
    // Pixel-true, as the built-train panel above them: they stand on the screen's foot and keep clear of it. Their
    // backdrop is the background window's last picture, which this window draws over.
    const float padRow = 480 - ScreenPx(76) - ScreenPx(24);
    const ScreenPadBackdrop padBackdrop = {sManagerWindows[WINDOW_BACKGROUND], -1, false};
    ScreenAddCameraPads(w, kPads, PAD_HOME, padRow, SCREEN_PADS_PIXEL_TRUE, false, &padBackdrop);
}

/** Sub-state 4 with the type buttons, the strip arrows' backgrounds and PLACE TRAIN chosen. */
void EnterPlacing()
{
    ChangeMode(TRAIN_MANAGER_PLACING);
    for (int32_t id : {TYPE_DIESEL, TYPE_STOCK, TYPE_STEAM, TYPE_GROUP, ARROW_BACK_GROUP, ARROW_ON_GROUP})
        SetVisible(ArrowGadget(id), true);
    SetVisible(BackgroundGadget(BACKGROUND_GROUP), true);
}

/** Sub-state 1: the strips, the type buttons and the built train go, and DELETE TRAIN shows chosen. */
void EnterDeleting()
{
    ChangeMode(TRAIN_MANAGER_DELETING);
    for (int32_t id :
         {TYPE_DIESEL, TYPE_STOCK, TYPE_STEAM, TYPE_GROUP, ARROW_BACK, ARROW_ON, ARROW_BACK_GROUP, ARROW_ON_GROUP})
        SetVisible(ArrowGadget(id), false);
    // The built train's background goes with it: it would stand empty.
    for (int32_t id : {BACKGROUND_GROUP, BUILT_BACKGROUND})
        SetVisible(BackgroundGadget(id), false);
}

void ShowStripArrows()
{
    int32_t position = sTmState.scroll[sTmState.type], count = (int32_t)sTmState.count[sTmState.type];
    SetVisible(ArrowGadget(ARROW_BACK), position >= 1);
    SetVisible(ArrowGadget(ARROW_ON), position < count - Visible());
}

void ShowBuilderArrows()
{
    if (!sBuiltArrowsWindow)
        return;
    int32_t visible = Visible(), count = (int32_t)sBuilder.count;
    SetVisible(sBuiltArrowsWindow->FindById(ARROW_BACK), sBuilder.scroll > 0);
    SetVisible(sBuiltArrowsWindow->FindById(ARROW_ON), sBuilder.scroll < count - visible && count > visible);
}

UiGadget *SlotButton(uint32_t slot)
{
    return sBuiltWindow ? sBuiltWindow->FindById(kBuilderFirstSlotId + (int32_t)slot) : nullptr;
}

/** Gives a slot its kind's picture, mirrored when the vehicle is reversed, or empties it. */
void DressSlot(uint32_t slot, int32_t texture, bool reversed)
{
    UiGadget *b = SlotButton(slot);
    if (!b)
        return;
    SetAllLooks(b, texture);
    float step = Step();
    b->SetSize(reversed ? -step : step, ScreenPx(32), false);
}

void EmptySlots()
{
    for (uint32_t s = 0; s < kBuilderSlots; s++)
        DressSlot(s, -1, false);
    sBuilder.count = 0;
}

/** The slots again from the rake being built. */
void RebuildSlotsFromRake()
{
    EmptySlots();
    const Rake *rake = RakeBeingBuilt();
    for (uint32_t v = 0; rake && v < rake->vehicleCount; v++) {
        const StockKind *kind = rake->vehicles[v].kind;
        if (kind)
            AddStockToRake(StockThumbnailOf(kind->listIndex), kind->listIndex, rake->vehicles[v].reversed, 1, 0);
    }
    ShowBuilderArrows();
}

void SetScroll(int32_t &position, int32_t value, UiWindow *window)
{
    if (value == position)
        return;
    position = value;
    SlideToScroll(window, position);
}

} // namespace

TrainScreenHooks &GetTrainScreenHooks()
{
    return sScreenHooks;
}
void ResetTrainScreenHooks()
{
    sScreenHooks = DefaultHooks();
}

uint32_t TrainManagerType()
{
    return sTmState.type;
}
int32_t TrainManagerScroll()
{
    return sTmState.scroll[sTmState.type];
}
uint32_t TrainManagerStripCount(uint32_t type)
{
    return type < kStripTypes ? sTmState.count[type] : 0;
}
uint32_t BuilderSlotCount()
{
    return sBuilder.count;
}
uint32_t BuilderSlotKind(uint32_t slot)
{
    return slot < kBuilderSlots ? sBuilder.kinds[slot] : 0;
}
int32_t BuilderScroll()
{
    return sBuilder.scroll;
}
UiWindow *TrainManagerWindow(uint32_t which)
{
    return which < kTrainWindows ? sManagerWindows[which] : nullptr;
}
UiWindow *BuiltTrainWindow()
{
    return sBuiltWindow;
}
UiWindow *BuiltTrainArrowsWindow()
{
    return sBuiltArrowsWindow;
}

int32_t StockThumbnailOf(uint32_t index)
{
    if (index >= gStockCatalogue.count)
        return -1;
    uint32_t thumbnail = gStockCatalogue.kinds[index].thumbnail;
    return thumbnail ? (int32_t)thumbnail : -1;
}

void TrainManagerScreenBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(400));
    ScreenStyleWindow(w, bank, "BUILD TRAIN", nullptr);
    Replace(sManagerWindows[WINDOW_BACKGROUND], w);
    ScreenAddGroup(w, BACKGROUND_GROUP, 320, ScreenPx(36), 640, ScreenPx(84), 3, 5);
    // Behind the built-train slots: the slots' window stands 113 v above the bottom, its buttons 24 v into it.
    if (UiOptionGroup *g = ScreenAddGroup(w, BUILT_BACKGROUND, 320, 480 - ScreenPx(113) - ScreenPx(76) + ScreenPx(24),
                                          640, ScreenPx(84), 3, 5))
        g->SetVisible(false);
    BuildStrips(bank);
    BuildArrows(bank);
    BuiltTrainWindowBuild(bank);
    sTmState.type = STRIP_STEAM;
    EnterPlacing();
}

void TrainManagerArrowsHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    uint32_t t = sTmState.type < kStripTypes ? sTmState.type : STRIP_STEAM;
    int32_t &position = sTmState.scroll[t];
    switch (id) {
        case ARROW_BACK:
            if (position > 0)
                SetScroll(position, position - 1, Strip(t));
            break;
        case ARROW_ON:
            if (position < (int32_t)sTmState.count[t] - Visible())
                SetScroll(position, position + 1, Strip(t));
            break;
        case PLACE_CHOICE:
            EnterPlacing();
            break;
        case DELETE_CHOICE:
            EnterDeleting();
            break;
        case PAD_HOME:
            ScreenGoHome();
            break;
        case TYPE_DIESEL:
        case TYPE_STOCK:
        case TYPE_STEAM:
            sTmState.type = (uint32_t)(id - TYPE_DIESEL);
            break;
        default:
            break;
    }
}

void TrainManagerStripHandler(UiGadget *gadget)
{
    if (!gadget)
        return;
    int32_t index = gadget->GetId();
    if (index < 0)
        return;
    AddStockToRake(StockThumbnailOf((uint32_t)index), (uint32_t)index, 0, 0, 1);
    if (!gUiInput.rightPressed)
        gApp.trainManagerSubState = TRAIN_MANAGER_PLACING;
}

void CameraBarHandler(UiGadget *)
{}

/** @return true when the BUILT TRAIN slots show: while the rake being built has a vehicle. With all 32 rakes in
 *  use the slots still fill (placing then says why it cannot), so they count here. */
static bool BuiltSlotsShown()
{
    return !sScreenHooks.infoIsOpen() && sBuilder.count > 0;
}

void TrainManagerScreenUpdate(const WorldInput &)
{
    UiWindow *arrows = sManagerWindows[WINDOW_ARROWS];
    if (!arrows)
        return;
    bool right = gUiInput.rightPressed != 0;
    if (gApp.trainManagerSubState == TRAIN_MANAGER_PLACING) {
        ShowStripArrows();
        arrows->Update();
        if (UiWindow *strip = Strip(sTmState.type)) {
            strip->Update();
            UiGadget *hovered = strip->GetHoveredGadget();
            if (right && hovered && gUiInput.rightPressed)
                TrainManagerStripHandler(hovered);
        }
        // Slots that are not drawn take no pointer: a click there belongs to the track behind them.
        if (BuiltSlotsShown()) {
            ShowBuilderArrows();
            ScreenUpdateWindow(sBuiltArrowsWindow);
            ScreenUpdateWindow(sBuiltWindow);
        }
    } else {
        SetVisible(ArrowGadget(ARROW_BACK), false);
        SetVisible(ArrowGadget(ARROW_ON), false);
        arrows->Update();
    }
    if (UiGadget *type = ArrowGadget(TYPE_GROUP)) {
        UiGadget *hovered = arrows->GetHoveredGadget();
        if (hovered == type)
            type->LoadStateTexture(0, 3, 36);
        else if (!hovered)
            type->LoadStateTexture(0, 3, 37);
    }
    ScreenSteerByPad(arrows, kPads);
}

/** The status line, on a dark bar of its own so that it reads over the view, right of the mode and type choices. */
/** @return whether two aims name the same click: the same deed at the same place, refused for the same reason */
static bool SameAim(const TrainClickAim &a, const TrainClickAim &b)
{
    return a.action == b.action && a.piece == b.piece && a.rake == b.rake && a.vehicle == b.vehicle &&
           a.refusal == b.refusal;
}

/**
 * Clears the status line once it no longer holds. A refusal goes as soon as the pointer aims at a click that would
 * act: the caption by the pointer then says what that click would do, and the refusal would contradict it. Any
 * line stays its full time, and goes after it once the pointer aims elsewhere.
 */
static void ClearStaleStatus()
{
    if (!sTmState.status[0] || SameAim(sTmState.statusAim, gApp.trainAim))
        return;
    const bool acts = gApp.trainAim.action != TRAIN_CLICK_NONE && !gApp.trainAim.refusal;
    const double frequency = (double)MKCounterFrequency();
    const double age = frequency > 0 ? (double)(ReadPerformanceCounter() - sTmState.statusSince) / frequency : 0;
    if ((sTmState.statusAim.refusal && acts) || age >= kWorldMessageSeconds)
        sTmState.status[0] = 0;
}

static void DrawStatusLine()
{
    ClearStaleStatus();
    if (!sTmState.status[0])
        return;
    const float sw = UiScreenWidth(), sh = UiScreenHeight();
    if (sw <= 0 || sh <= 0)
        return;
    const float left = kStatusX * sw / 640.0f, right = sw - 8.0f;
    // Pixel-true, as the choices beside it, and in their row: below it the vehicle strip and its end caps begin.
    const float top = 58.0f, height = 15.0f;
    DrawBox(left * 640.0f / sw, top * 480.0f / sh, (right - left) * 640.0f / sw, height * 480.0f / sh, kStatusBar);
    // The line stays inside its box and the window: a longer one ends "..." (the banner by the pointer says a
    // coupling whole).
    MKTextDesc d = {};
    d.font = kUiDefaultFont;
    d.flags = MK_TEXT_PIXELS | MK_TEXT_FONT;
    char fitted[kStatusSize + 4];
    UiFitCaption(sTmState.status, d, right - left - 10.0f, fitted, sizeof fitted);
    DrawScreenText(fitted, left + 5.0f, top + 12.0f);
}

void TrainManagerScreenDraw()
{
    ScreenDrawWindow(sManagerWindows[WINDOW_BACKGROUND], kWindowColour);
    if (gApp.trainManagerSubState == TRAIN_MANAGER_PLACING) {
        ScreenDrawWindow(Strip(sTmState.type), kWindowColour);
        ScreenDrawWindow(sManagerWindows[WINDOW_ARROWS], kWindowColour);
        bool slots = BuiltSlotsShown();
        // The built-train background belongs to the background window, drawn before the strips: it shows
        // from the next frame on.
        SetVisible(BackgroundGadget(BUILT_BACKGROUND), slots);
        if (slots) {
            ScreenDrawWindow(sBuiltWindow, kWindowColour);
            ScreenDrawWindow(sBuiltArrowsWindow, kWindowColour);
        }
    } else {
        ScreenDrawWindow(sManagerWindows[WINDOW_ARROWS], kWindowColour);
    }
    DrawRakeCounts();
    DrawStatusLine();
    DrawTrainClickAim();
}

void TrainManagerStatus(const char *text)
{
    // One line: a refusal's text may end in a line break.
    size_t n = 0;
    for (; text && text[n] && text[n] != '\n' && n + 1 < kStatusSize; n++)
        sTmState.status[n] = text[n];
    sTmState.status[n] = 0;
    sTmState.statusAim = gApp.trainAim;
    sTmState.statusSince = ReadPerformanceCounter();
}

const char *TrainManagerStatusText()
{
    return sTmState.status;
}

/* Only what is drawn shows its tooltip: a window hidden while its tooltip was up is no longer updated, and its
 * tooltip would follow the pointer over the layout. */
bool TrainManagerScreenTooltips()
{
    const bool placing = gApp.trainManagerSubState == TRAIN_MANAGER_PLACING, slots = placing && BuiltSlotsShown();
    return ScreenDrawTooltip({sManagerWindows[WINDOW_ARROWS], placing ? Strip(sTmState.type) : nullptr,
                              slots ? sBuiltArrowsWindow : nullptr, slots ? sBuiltWindow : nullptr});
}

/* ---- The built-train slots ---- */

void BuiltTrainWindowBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 480 - ScreenPx(113), 640, 90);
    ScreenStyleWindow(w, bank, "BUILT TRAIN", BuiltTrainHandler);
    Replace(sBuiltWindow, w);
    float step = Step();
    for (uint32_t j = 0; j < kBuilderSlots; j++) {
        UiButton *b = ScreenAddPictureButton(w, "", kBuilderFirstSlotId + (int32_t)j, EntryX(j), ScreenPx(24), step,
                                             ScreenPx(32), -1, 0);
        if (b)
            b->SetRightClick(true);
    }
    UiWindow *a = new UiWindow(0, 480 - ScreenPx(113), 640, 90);
    ScreenStyleWindow(a, bank, "BUILTTRAIN ARROWS", BuiltTrainArrowsHandler);
    Replace(sBuiltArrowsWindow, a);
    AddArrowPair(a, {ARROW_BACK_GROUP, ARROW_ON_GROUP, ARROW_BACK, ARROW_ON, "PAINTNEXT", "PAINTPREV", 16, ScreenPx(24),
                     59, 60});
    if (UiButton *clear = ScreenAddPictureButton(a, "CLEAR POTENTIAL", CLEAR_POTENTIAL, 566, ScreenPx(60), 64,
                                                 ScreenPx(32), 3, 6)) {
        clear->SetStateTint(0, 0xFFA0A0A0u);
        clear->SetLookAll(38, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        ScreenCaptionOnFace(clear);
        clear->SetTooltipId(107);
    }
    sBuilder = BuilderState();
    ShowBuilderArrows();
}

void AddStockToRake(int32_t texture, uint32_t index, uint32_t reversed, uint32_t fromRake, uint32_t add)
{
    if (index >= gStockCatalogue.count)
        return;
    StockKind &kind = gStockCatalogue.kinds[index];
    // The kind's scene is read once; every vehicle then gets instances of the record's models.
    if (!kind.modelsLoaded)
        EnsureStockModel(&kind);
    if (!fromRake && gUiInput.rightPressed) {
        char id[kStockIdSize + 1] = {}, help[kStockIdSize + 16];
        std::memcpy(id, kind.id, kStockIdSize);
        sScreenHooks.infoShow((int32_t)index, CatalogueHelpName(id, help, sizeof help) ? help : nullptr, 1);
        return;
    }
    if (sBuilder.count >= kBuilderUsableSlots)
        return;
    uint32_t slot = sBuilder.count++;
    sBuilder.kinds[slot] = index;
    DressSlot(slot, texture, reversed != 0);
    int32_t position = (int32_t)sBuilder.count - Visible();
    sBuilder.scroll = position > 0 ? position : 0;
    SlideToScroll(sBuiltWindow, sBuilder.scroll);
    if (add)
        if (StockKind *copy = NewStockKindCopy(kind))
            EditRakeAddVehicle(copy, 0);
}

void BuiltTrainHandler(UiGadget *gadget)
{
    if (!gadget)
        return;
    int32_t slot = gadget->GetId() - kBuilderFirstSlotId;
    if (slot < 0 || (uint32_t)slot >= sBuilder.count)
        return;
    Rake *rake = RakeBeingBuilt();
    if (static_cast<UiButton *>(gadget)->firedByRight) {
        EditRakeRemoveVehicle((uint32_t)slot);
        RebuildSlotsFromRake();
        return;
    }
    if (!rake || (uint32_t)slot >= rake->vehicleCount)
        return;
    RakeVehicle &vehicle = rake->vehicles[slot];
    vehicle.reversed = vehicle.reversed ? 0 : 1;
    DressSlot((uint32_t)slot, gadget->GetStateTexture(0), vehicle.reversed != 0);
}

void BuiltTrainArrowsHandler(UiGadget *gadget)
{
    switch (gadget ? gadget->GetId() : -1) {
        case ARROW_BACK:
            if (sBuilder.scroll > 0)
                SetScroll(sBuilder.scroll, sBuilder.scroll - 1, sBuiltWindow);
            break;
        case ARROW_ON:
            if (sBuilder.scroll < (int32_t)sBuilder.count - Visible())
                SetScroll(sBuilder.scroll, sBuilder.scroll + 1, sBuiltWindow);
            break;
        case CLEAR_POTENTIAL:
            TrainManagerClearBuilder();
            break;
        default:
            break;
    }
    ShowBuilderArrows();
}

void TrainManagerClearBuilder()
{
    EmptySlots();
    EditRakeClear();
    SetScroll(sBuilder.scroll, 0, sBuiltWindow);
    ShowBuilderArrows();
}

void TrainManagerEditRake(uint32_t rake)
{
    EditRakeFromRake(rake);
    RebuildSlotsFromRake();
    EnterPlacing();
}

void TrainManagerRefillBuilder()
{
    if (!RakeBeingBuilt() || sBuilder.count == 0)
        return;
    for (uint32_t s = 0; s < sBuilder.count; s++) {
        uint32_t index = sBuilder.kinds[s];
        if (index >= gStockCatalogue.count)
            continue;
        UiGadget *b = SlotButton(s);
        if (StockKind *copy = NewStockKindCopy(gStockCatalogue.kinds[index]))
            EditRakeAddVehicle(copy, b && b->IsMirroredX() ? 1 : 0);
    }
}

void train_screens::TrainManagerScreenRelease()
{
    for (UiWindow *&w : sManagerWindows)
        Replace(w, nullptr);
    Replace(sBuiltWindow, nullptr);
    Replace(sBuiltArrowsWindow, nullptr);
    sTmState = TrainManagerState();
    sBuilder = BuilderState();
}
