/** @file control_screen.cpp The Control screen: a loco controller for each rake with a loco (speed dial, direction,
 *  close, minimise and maximise), the scrolling list of locos that opens them, and the camera bar with the six
 *  cameras, the follow and watch requests, the points indicators and the camera pads.
 *
 *  The speed dial is a rate control: while the press is held, the pointer's drag offset, counted from the press,
 *  turns the throttle at a rate of the offset as a fraction of the screen width a frame, so holding the dial off
 *  to one side keeps it turning. A small offset alone would take many seconds to run a train down from full
 *  throttle, and longer still on a slow machine, so every drag turns at least at a rate that stops a train within
 *  two seconds, and a slow frame turns it as far as the frames it stood for. An offset of a pixel or two is a
 *  hand held still and turns nothing. A pointer that moves by position stops at the window's edge, a few dozen
 *  pixels from the first controller's dial, where the rate is still slow: such a drag also turns the dial at least
 *  as far as its share of the way to the edge, the room that way spanning the rest of the range, so that a drag
 *  to the edge stops a train at full speed however quick the hand. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/core/mk_input.h"
#include "engine/core/mk_tick.h"
#include "platform/input/plat_input.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/camera_input.h"
#include "railway/world/picker.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/screens/train_screens_internal.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

using namespace train_screens;

namespace {

/** Windows of the screen. */
enum ControlWindowIndex : uint32_t {
    WINDOW_LIST = 0,
    WINDOW_LIST_ARROWS = 1,
    WINDOW_EMPTY = 34,
    WINDOW_BACKGROUND = 35,
    WINDOW_SKY_BOX = 36,
    WINDOW_CAMERA_BAR = 37,
};

/** Controller gadget ids: the rake number or one of these. */
enum ControllerPart : int32_t {
    PART_FRAME = 0,
    PART_FACE = 0x100,
    PART_DIAL = 0x200,
    PART_FORWARD = 0x400,
    PART_BACKWARD = 0x800,
    PART_CLOSE = 0x1000,
    PART_MINIMISE = 0x2000,
    PART_MAXIMISE = 0x4000,
    kPartMask = 0xFF00,
};

/**
 * The camera bar stands on the screen's bottom edge (b, in the bar window's units): the drag pads on it, the
 * camera numbers in a row above the pads, and the four camera-mode plates stacked a row apart at the right. Each
 * is placed by its middle; the numbers and plates are 24 high and answer on their top 15 rows, where their pictures
 * show the face, so the numbers end where the pads begin and the plates stand one above the other, the lowest
 * ending just above the edge.
 */
constexpr float kCameraRowAbove = 50.25f; ///< middle of the camera numbers above b
constexpr float kModeRowsAbove = 5.25f;   ///< middle of ATTACH, the lowest mode plate, above b
constexpr float kModeRow = 15;            ///< between the mode plates
constexpr float kFaceRows = 15;           ///< of the 24 rows of a number or plate

/** Camera-bar gadget ids. */
enum CameraBarId : int32_t {
    BAR_ATTACH = 6,
    BAR_FOLLOW = 7,
    BAR_FREE = 8,
    BAR_MOVE = 9,
    BAR_PAN = 10,
    BAR_ZOOM = 11,
    BAR_BACK = 12,
    BAR_POINTS = 13,
    BAR_HOME = 14,
};
const ScreenPadIds kPads = {BAR_MOVE, BAR_PAN, BAR_ZOOM};

/** Loco-list arrows. */
enum ListArrowId : int32_t { LIST_BACK_GROUP = 0, LIST_ON_GROUP = 1, LIST_BACK = 2, LIST_ON = 3 };

constexpr uint32_t kFrameTint = 0xFFFFFFFFu;
/** The "+N" vehicle counts: dark on the pale list panel; white on the controller's dark frame, right of the
 *  loco picture (the middle of the strip between the picture and the edge, from the picture's middle). */
constexpr uint32_t kListCountColour = 0xFF202020u;
constexpr uint32_t kControllerCountColour = 0xFFFFFFFFu;
constexpr float kLocoCountX = 68;
constexpr uint32_t kPickedTint = 0xFF00FFFFu;
constexpr int32_t kTagMinimised = 1;
/** The tag of a controller not shown since it was built or closed. The trains mark a new rake's controller open
 *  before they ask for it to be shown, so the open flag alone cannot tell a controller that still waits. */
constexpr int32_t kTagWaiting = 2;
constexpr uint32_t kBlinkTicks = 25;
/** Controllers open and are dragged below this many pixels: the loco list stands above it at every size. */
constexpr float kControllerTop = 132;
constexpr float kCascadeGap = 4; ///< virtual units between controllers side by side or row under row
constexpr uint32_t kCascadeColumns = 8;
constexpr int32_t kLookRest = 6, kLookChosen = 7;
constexpr uint8_t kKeyN = 0x31, kKeyM = 0x32;

/** The screen's state. */
struct ControlState {
    uint32_t order[kMaxRakes] = {}; ///< controller windows front to back, by rake
    int32_t scroll = 0;
    int32_t scrollMax = 0;
    uint32_t listed[kMaxRakes] = {}; ///< rake shown by each list button
    uint32_t listedCount = 0;
    uint32_t frontChosen = 0; ///< a click chose the front controller once
    uint32_t blinkTick = 0;
    uint32_t blinkPhase = 0;
    uint32_t skyBox = 0;
    uint32_t dialRake = kMaxRakes; ///< the rake whose dial the drag in hand turns
    int32_t dialWay = 0;           ///< the way that drag went last, left -1 or right 1; 0 not yet
    float dialWayThrottle = 0;     ///< the throttle when it set out that way
};

ControlState sState;
UiWindow *sWindows[kControlWindows] = {};

void ResetOrder()
{
    for (uint32_t r = 0; r < kMaxRakes; r++)
        sState.order[r] = r;
}

UiWindow *Controller(uint32_t rake)
{
    return rake < kMaxRakes ? sWindows[kControllerWindowBase + rake] : nullptr;
}

UiGadget *Part(uint32_t rake, int32_t part)
{
    UiWindow *w = Controller(rake);
    return w ? w->FindById((int32_t)rake | part) : nullptr;
}

UiGadget *BarGadget(int32_t id)
{
    return sWindows[WINDOW_CAMERA_BAR] ? sWindows[WINDOW_CAMERA_BAR]->FindById(id) : nullptr;
}

/** The controller scale: half size with the small controllers. */
float C()
{
    return gApp.settings.smallControllers ? 0.5f : 1.0f;
}

/** Gives a gadget a folder-3 look in both states it shows. */
void BarLook(UiGadget *gadget, int32_t value)
{
    ScreenLoadAllLooks(gadget, 3, value);
}

/** Drag bounds for a window of its current size. */
void SetDragBounds(UiWindow *w, float minY, float bottomMargin)
{
    w->dragMinX = 0;
    w->dragMinY = minY;
    w->dragMaxX = UiScreenWidth() - w->w;
    w->dragMaxY = UiScreenHeight() - bottomMargin;
}

void Minimise(uint32_t rake)
{
    UiWindow *w = Controller(rake);
    if (!w)
        return;
    SetVisible(Part(rake, PART_FRAME), true);
    for (int32_t part : {PART_FACE, PART_DIAL, PART_FORWARD, PART_BACKWARD, PART_MINIMISE})
        SetVisible(Part(rake, part), false);
    SetVisible(Part(rake, PART_MAXIMISE), true);
    SetVisible(w->FindByName("LOCO"), true);
    // As wide and high as the header it shows: a small controller's window no wider than its frame, so that
    // it does not reach over its neighbour and take its clicks.
    w->SetSize(144 * C(), 46 * C());
    w->SetTag(kTagMinimised);
    SetDragBounds(w, kControllerTop, w->h);
}

void Maximise(uint32_t rake)
{
    UiWindow *w = Controller(rake);
    if (!w || rake >= kMaxRakes)
        return;
    for (int32_t part : {PART_FRAME, PART_FACE, PART_DIAL, PART_MINIMISE})
        SetVisible(Part(rake, part), true);
    SetVisible(Part(rake, PART_MAXIMISE), false);
    SetVisible(w->FindByName("LOCO"), true);
    if (UiGadget *dial = Part(rake, PART_DIAL))
        dial->SetAngle(gRakes.rakes[rake].throttle * kDialDegreesPerThrottle);
    w->SetSize(144 * C(), 190 * C());
    w->SetTag(0);
    SetRakeDirection(rake, gRakes.rakes[rake].direction);
    SetDragBounds(w, kControllerTop, UiToPixelsY(46 * C()));
}

void BringToFront(uint32_t rake)
{
    uint32_t at = 0;
    while (at < kMaxRakes && sState.order[at] != rake)
        at++;
    if (at >= kMaxRakes)
        return;
    for (; at > 0; at--)
        sState.order[at] = sState.order[at - 1];
    sState.order[0] = rake;
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (UiWindow *w = Controller(r))
            w->draggable = r == rake;
    sState.frontChosen = 1;
}

UiGadget *LocoGadget(uint32_t rake)
{
    UiWindow *w = Controller(rake);
    return w ? w->FindByName("LOCO") : nullptr;
}

int32_t LocoPicture(const Rake &rake)
{
    return rake.locoKind ? StockThumbnailOf(rake.locoKind->listIndex) : -1;
}

/**
 * Where a controller first opens. The cascade begins at (20c, 200c), below the loco list, and steps by a whole
 * controller and a gap, so that none covers another's dial, switch or buttons whichever is in front: side by side
 * as many as the screen holds (8 at most), then row under row while the rows left can still follow at a header's
 * depth each. Past that the rows share what is left of the screen's height, each down at least its header where
 * there is room, so that the close buttons show; the big ones, of which few fit, may then cover each other's
 * dials. The drag bounds keep them on the screen too.
 */
void PlaceController(UiWindow *w, uint32_t rake)
{
    const float c = C(), screenW = UiScreenWidth(), screenH = UiScreenHeight();
    const float left = UiToPixelsX(20 * c), top = std::max(kControllerTop, UiToPixelsY(200 * c));
    const float across = w->w + UiToPixelsX(kCascadeGap), down = w->h + UiToPixelsY(kCascadeGap);
    const float header = UiToPixelsY(46 * c + kCascadeGap);
    const uint32_t fit = (uint32_t)std::max(0.0f, (screenW - left - w->w) / across) + 1;
    const uint32_t columns = std::min(kCascadeColumns, fit);
    const uint32_t rows = (kMaxRakes + columns - 1) / columns, row = rake / columns;
    float y = top;
    for (uint32_t r = 1; r <= row; r++) {
        const float rowsAfter = (float)(rows - 1 - r);
        if (y + down + rowsAfter * header + w->h <= screenH)
            y += down;
        else
            y += std::max(0.0f, std::min(down, (screenH - w->h - y) / (rowsAfter + 1)));
    }
    w->x = std::min(left + across * (float)(rake % columns), screenW - w->w);
    w->y = std::max(kControllerTop, std::min(y, screenH - w->h));
}

void BuildController(MKScene *bank, uint32_t rake)
{
    uint32_t index = kControllerWindowBase + rake;
    float c = C();
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(w, bank, "CONTROLLER", ControllerHandler);
    delete sWindows[index];
    sWindows[index] = w;
    int32_t id = (int32_t)rake;
    ScreenAddGroup(w, id | PART_FACE, 72 * c, 95 * c, 144 * c, 190 * c, 13, 4);
    ScreenAddGroup(w, id | PART_FRAME, 72 * c, 23 * c, 144 * c, 46 * c, 13, 0);
    if (UiDialButton *dial = ScreenAdd(w, new UiDialButton(w))) {
        dial->SetId(id | PART_DIAL);
        dial->SetPosition(72 * c, 104 * c, false);
        dial->SetSize(96 * c, 96 * c, false);
        dial->SetHitRect(0, 0, 96 * c, 96 * c);
        ScreenLoadAllLooks(dial, 13, 1);
        UiServices &s = GetUiServices();
        dial->markerA = s.findTexture(bank, 13, 5);
        dial->markerB = s.findTexture(bank, 13, 6);
    }
    if (UiButton *b = ScreenAddPictureButton(w, "", id | PART_FORWARD, 72 * c, 170 * c, 86 * c, 24 * c, 13, 2))
        b->SetVisible(gRakes.rakes[rake].direction == 1);
    if (UiButton *b = ScreenAddPictureButton(w, "", id | PART_BACKWARD, 72 * c, 170 * c, 86 * c, 24 * c, 13, 3))
        b->SetVisible(gRakes.rakes[rake].direction == 0);
    ScreenAddPictureButton(w, "", id | PART_CLOSE, 132 * c, 10 * c, 16 * c, 14 * c, 3, 25);
    ScreenAddPictureButton(w, "", id | PART_MINIMISE, 114 * c, 10 * c, 16 * c, 14 * c, 3, 33);
    if (UiButton *b = ScreenAddPictureButton(w, "", id | PART_MAXIMISE, 114 * c, 10 * c, 16 * c, 14 * c, 3, 32))
        b->SetVisible(false);
    if (UiOptionGroup *loco = ScreenAddGroup(w, -1, 52 * c, 24 * c, 90 * c, 30 * c, -1, 0)) {
        loco->SetName("LOCO");
        loco->SetLookAll(0, UI_ALIGN_CENTRE, kControllerCountColour, kUiDefaultFont);
        loco->SetCaption("");
        loco->SetCaptionOffsetX((int32_t)(kLocoCountX * c));
    }
    w->SetSize(144 * c, 190 * c);
    PlaceController(w, rake);
    w->draggable = true;
    w->SetTag(kTagWaiting);
    SetDragBounds(w, kControllerTop, UiToPixelsY(46 * c));
}

void BuildList(MKScene *bank)
{
    float step;
    TrainListCapacity(UiScreenWidth(), step);
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(w, bank, "LOCO LIST", ControlListHandler);
    delete sWindows[WINDOW_LIST];
    sWindows[WINDOW_LIST] = w;
    float v = V();
    for (uint32_t k = 0; k < kMaxRakes; k++) {
        UiButton *b = ScreenAddPictureButton(w, "", (int32_t)k, (float)k * step + step - H() * 36.0f, 32 * v * v,
                                             128 * H(), ScreenPx(32), -1, 0);
        if (b)
            b->SetVisible(false);
    }
    UiWindow *a = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(a, bank, "LOCO ARROWS", ControlArrowsHandler);
    delete sWindows[WINDOW_LIST_ARROWS];
    sWindows[WINDOW_LIST_ARROWS] = a;
    AddArrowPair(a, {LIST_BACK_GROUP, LIST_ON_GROUP, LIST_BACK, LIST_ON, "", "", 16, ScreenPx(24), -1, -1});
    SetVisible(a->FindById(LIST_BACK), false);
    SetVisible(a->FindById(LIST_ON), false);
}

void BuildCameraBar(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(w, bank, "CAMERA BAR", ControlCameraBarHandler);
    delete sWindows[WINDOW_CAMERA_BAR];
    sWindows[WINDOW_CAMERA_BAR] = w;
    float b = 480 - ScreenPx(76);
    // The pads' backdrop before the camera numbers, which stand over its top.
    ScreenAddPadBackdrop({w, BAR_BACK, false}, b - 24, SCREEN_PADS_VIRTUAL);
    static const float kCameraX[kWorldUserCameras] = {-62.4375f, -37.4625f, -12.4875f, 12.4875f, 37.4625f, 62.4375f};
    for (uint32_t i = 0; i < kWorldUserCameras; i++) {
        char name[8], caption[4];
        snprintf(name, sizeof name, "NO%u", i + 1);
        snprintf(caption, sizeof caption, "%u", i + 1);
        UiButton *cam = ScreenAddPictureButton(w, name, (int32_t)i, 320 + kCameraX[i], b - kCameraRowAbove, 24.975f, 24,
                                               3, i == 0 ? kLookChosen : kLookRest);
        if (!cam)
            continue;
        cam->SetHitRect(0, 0, 24.975f, kFaceRows);
        cam->SetLookAll(0, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        cam->SetCaption(caption);
        ScreenCaptionOnFace(cam);
        cam->SetTooltipId(109);
        cam->SetPressValue(0.0001f);
    }
    // Home left of MOVE: the mode plates stand right of ZOOM.
    ScreenAddCameraPads(w, kPads, BAR_HOME, b - 24, SCREEN_PADS_VIRTUAL, true);
    const struct {
        const char *name;
        int32_t id;
        float y;
        int32_t look, tooltip;
    } kModes[] = {{"ATTACH", BAR_ATTACH, b - kModeRowsAbove, 117, 118},
                  {"FOLLOW", BAR_FOLLOW, b - kModeRowsAbove - kModeRow, 115, 116},
                  {"FREE", BAR_FREE, b - kModeRowsAbove - 2 * kModeRow, 113, 114},
                  {"POINTS", BAR_POINTS, b - kModeRowsAbove - 3 * kModeRow, gApp.schematicView ? 110 : 111, 112}};
    for (const auto &m : kModes) {
        UiButton *button = ScreenAddPictureButton(w, m.name, m.id, 320 + 125, m.y, 100, 24, 3, kLookRest);
        if (!button)
            continue;
        button->SetHitRect(0, 0, 100, kFaceRows);
        button->LoadStateTexture(1, 3, kLookChosen);
        button->SetLookAll(m.look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        ScreenCaptionOnFace(button);
        button->SetTooltipId(m.tooltip);
        button->SetPressValue(0.0001f);
    }
    BarLook(BarGadget(BAR_FREE), kLookChosen);
}

/** Shows a loco picture and, in the given colour, its caption of vehicles behind the loco. */
void ShowLoco(UiGadget *gadget, const Rake &rake, int32_t offsetX, int32_t offsetY, uint32_t colour)
{
    if (!gadget)
        return;
    SetAllLooks(gadget, LocoPicture(rake));
    char caption[16] = "";
    if (rake.vehicleCount > 1)
        snprintf(caption, sizeof caption, "+%u", rake.vehicleCount - 1);
    gadget->SetLookAll(0, UI_ALIGN_CENTRE, colour, kUiDefaultFont);
    gadget->SetCaption(caption);
    gadget->SetCaptionOffsetX(offsetX);
    gadget->SetCaptionOffsetY(offsetY);
}

void RefreshList()
{
    UiWindow *list = sWindows[WINDOW_LIST];
    if (!list)
        return;
    for (uint32_t k = 0; k < kMaxRakes; k++)
        SetVisible(list->FindById((int32_t)k), false);
    bool narrow = UiScreenWidth() == 640;
    sState.listedCount = 0;
    for (uint32_t r = 0; r < kMaxRakes; r++) {
        ControllerLabelUpdate(r);
        const Rake &rake = gRakes.rakes[r];
        if (!rake.inUse || !rake.hasLoco)
            continue;
        UiGadget *button = list->FindById((int32_t)sState.listedCount);
        sState.listed[sState.listedCount++] = r;
        if (button) {
            button->SetVisible(true);
            ShowLoco(button, rake, narrow ? 32 : 24, narrow ? -20 : 22, kListCountColour);
        }
        if (UiGadget *loco = LocoGadget(r))
            ShowLoco(loco, rake, (int32_t)(kLocoCountX * C()), 0, kControllerCountColour);
    }
    float step;
    int32_t n = (int32_t)TrainListCapacity(UiScreenWidth(), step);
    sState.scrollMax = std::max<int32_t>((int32_t)sState.listedCount - n, 0);
    sState.scroll = std::min(sState.scroll, sState.scrollMax);
    if (UiWindow *a = sWindows[WINDOW_LIST_ARROWS]) {
        SetVisible(a->FindById(LIST_BACK), sState.scroll >= 1);
        SetVisible(a->FindById(LIST_BACK_GROUP), sState.scroll >= 1);
        SetVisible(a->FindById(LIST_ON), sState.scroll < sState.scrollMax);
        SetVisible(a->FindById(LIST_ON_GROUP), sState.scroll < sState.scrollMax);
    }
}

/** A left click inside an open controller makes the frontmost such one the front controller. */
void ChooseFrontController()
{
    if (!gUiInput.leftPressed)
        return;
    for (uint32_t k = 0; k < kMaxRakes; k++) {
        uint32_t r = sState.order[k];
        UiWindow *w = Controller(r);
        if (!w || r >= kMaxRakes || !gRakes.controllerOpen[r] || !w->IsMouseInside())
            continue;
        if (k != 0 || !sState.frontChosen)
            BringToFront(r);
        return;
    }
}

bool CtrlHeld()
{
    return MKKeyState[PLAT_KEY_LCONTROL] || MKKeyState[PLAT_KEY_RCONTROL];
}

/** One frame of a drag on the dial: the rate of its offset, and for a pointer that moves by position, at least
 *  the share of the way to the window's edge, reckoned from the throttle when the drag set out that way. */
float DialDragThrottle(float throttle, int64_t dragX, float edgeShare)
{
    float turned = DialThrottleStep(throttle, dragX, UiScreenWidth(), gApp.frameFactor);
    const int32_t way = dragX <= -kDialStillPixels ? -1 : dragX >= kDialStillPixels ? 1 : 0;
    if (way == 0)
        return turned;
    if (way != sState.dialWay) {
        sState.dialWay = way;
        sState.dialWayThrottle = throttle;
    }
    const float reached = DialThrottleReached(sState.dialWayThrottle, dragX, edgeShare);
    return way < 0 ? std::fmin(turned, reached) : std::fmax(turned, reached);
}

} // namespace

float DialThrottleStep(float throttle, int64_t dragX, float screenWidth, float frameFactor)
{
    if (screenWidth <= 0 || (dragX > -kDialStillPixels && dragX < kDialStillPixels))
        return throttle;
    float rate = std::max(std::fabs((float)dragX) / screenWidth, kDialLeastRate / kDialFramesPerSecond);
    float t = throttle + (dragX < 0 ? -rate : rate) * std::max(1.0f, frameFactor);
    if (!(t > 0))
        return 0;
    return t > kMaxThrottle ? kMaxThrottle : t;
}

float DialThrottleReached(float pressThrottle, int64_t dragX, float edgeShare)
{
    const float share = std::fmin(std::fmax(edgeShare, 0.0f), 1.0f);
    const float from = std::fmin(std::fmax(pressThrottle, 0.0f), kMaxThrottle);
    if (dragX > -kDialStillPixels && dragX < kDialStillPixels)
        return from;
    return dragX < 0 ? from * (1.0f - share) : from + (kMaxThrottle - from) * share;
}

UiWindow *ControlWindow(uint32_t index)
{
    return index < kControlWindows ? sWindows[index] : nullptr;
}
uint32_t FrontController()
{
    return sState.order[0];
}
int32_t ControlListScrollMax()
{
    return sState.scrollMax;
}
uint32_t SkyBoxFlag()
{
    return sState.skyBox;
}

void ControlScreenBuild(MKScene *bank)
{
    train_screens::ControlScreenRelease();
    BuildList(bank);
    for (uint32_t r = 0; r < kMaxRakes; r++)
        BuildController(bank, r);
    sWindows[WINDOW_EMPTY] = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(sWindows[WINDOW_EMPTY], bank, "", nullptr);
    UiWindow *background = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(background, bank, "CONTROL", nullptr);
    sWindows[WINDOW_BACKGROUND] = background;
    if (UiOptionGroup *g = ScreenAddGroup(background, 0, 320, ScreenPx(36), 640, ScreenPx(84), 3, 5))
        g->SetName("CONTROL WINDOW");
    ControlSkyBoxBuild(bank);
    BuildCameraBar(bank);
    ResetOrder();
    sState.blinkTick = MKGameTick();
}

namespace {

void SkyBoxHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == 0)
        sState.skyBox = 1;
    else if (id == 1)
        sState.skyBox = 0;
}

} // namespace

void ControlSkyBoxBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    ScreenStyleWindow(w, bank, "SKYBOX", SkyBoxHandler);
    delete sWindows[WINDOW_SKY_BOX];
    sWindows[WINDOW_SKY_BOX] = w;
    const struct {
        const char *name;
        int32_t id;
        float y;
        int32_t look, tooltip;
    } kOptions[] = {{"SKYBOX ON", 1, 14, 266, 281}, {"SKYBOX OFF", 0, 32, 267, 282}};
    for (const auto &o : kOptions) {
        UiOptionButton *b = ScreenAdd(w, new UiOptionButton(w));
        if (!b)
            continue;
        b->SetName(o.name);
        b->SetId(o.id);
        b->SetGroup(17);
        b->SetPosition(328, ScreenPx(o.y), false);
        b->SetBaseSize(128, ScreenPx(32));
        b->SetHitRect(0, 0, 128, ScreenPx(20));
        b->SetLookAll(o.look, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
        b->SetTooltipId(o.tooltip);
    }
    if (UiOptionGroup *g = ScreenAddGroup(w, 3, 328, ScreenPx(-4), 128, ScreenPx(32), -1, 0)) {
        g->SetName("SKYBOX MODE");
        g->SetGroupId(17);
        g->CollectMembers();
    }
}

void ControllerHandler(UiGadget *gadget)
{
    if (!gadget)
        return;
    int32_t id = gadget->GetId();
    uint32_t rake = (uint32_t)(id & 0xFF);
    if (rake >= kMaxRakes)
        return;
    switch (id & kPartMask) {
        case PART_MINIMISE:
            Minimise(rake);
            break;
        case PART_MAXIMISE:
            Maximise(rake);
            break;
        case PART_CLOSE:
            ControlCloseController(rake);
            break;
        case PART_FORWARD:
            SetRakeDirection(rake, 0);
            break;
        case PART_BACKWARD:
            SetRakeDirection(rake, 1);
            break;
        default:
            break;
    }
}

void SetRakeDirection(uint32_t rake, uint32_t direction)
{
    if (rake >= kMaxRakes)
        return;
    gRakes.rakes[rake].direction = direction;
    UiWindow *w = Controller(rake);
    if (!w)
        return;
    bool shown = w->GetTag() != kTagMinimised;
    SetVisible(Part(rake, PART_FORWARD), shown && direction == 1);
    SetVisible(Part(rake, PART_BACKWARD), shown && direction == 0);
}

void ControlCloseController(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    gRakes.controllerOpen[rake] = 0;
    if (UiWindow *w = Controller(rake))
        w->SetTag(kTagWaiting);
}

namespace {

/** Shows the rake's controller maximised in front, unless it is open already; nothing without a loco. */
void OpenController(uint32_t rake)
{
    rake &= kMaxRakes - 1; // the same number, in a form the compiler's bounds check follows into the split-off part
    const Rake &r = gRakes.rakes[rake];
    UiGadget *loco = LocoGadget(rake);
    UiWindow *w = Controller(rake);
    if (!r.hasLoco || !r.locoKind || !loco || (gRakes.controllerOpen[rake] && w && w->GetTag() != kTagWaiting))
        return;
    Maximise(rake);
    SetAllLooks(loco, LocoPicture(r));
    gRakes.controllerOpen[rake] = 1;
    BringToFront(rake);
}

} // namespace

void ControllerRefresh(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    rake &= kMaxRakes - 1;
    const Rake &r = gRakes.rakes[rake];
    if (!r.hasLoco || !r.locoKind || !LocoGadget(rake))
        return;
    WorldUi &ui = GetWorldUi();
    if (gApp.followPickRequest) {
        gApp.followPickRequest = 0;
        ui.CameraFollow(CameraInUse(gApp.world), rake, r.locoSlot);
        ControlCoupleDone();
    } else if (gApp.watchPickRequest) {
        gApp.watchPickRequest = 0;
        ui.CameraWatch(CameraInUse(gApp.world), rake, r.locoSlot);
        ControlDecoupleDone();
    }
    OpenController(rake);
}

void ControllerLabelUpdate(uint32_t rake)
{
    UiWindow *w = Controller(rake);
    if (!w)
        return;
    const Rake &r = gRakes.rakes[rake];
    if (UiGadget *dial = Part(rake, PART_DIAL))
        dial->SetAngle(r.throttle * kDialDegreesPerThrottle);
    SetRakeDirection(rake, r.direction);
    if (r.inUse && r.hasLoco)
        SetAllLooks(LocoGadget(rake), LocoPicture(r));
    else
        ControlCloseController(rake);
}

void ControlModeButtonsReset()
{
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        BarLook(BarGadget((int32_t)i), i == gApp.currentCamera ? kLookChosen : kLookRest);
}

void ControlCoupleBlink()
{
    uint32_t now = MKGameTick();
    if (now - sState.blinkTick <= kBlinkTicks)
        return;
    sState.blinkTick = now;
    sState.blinkPhase ^= 1;
    int32_t look = sState.blinkPhase ? kLookChosen : kLookRest;
    if (gApp.watchPickRequest)
        BarLook(BarGadget(BAR_FOLLOW), look);
    else if (gApp.followPickRequest)
        BarLook(BarGadget(BAR_ATTACH), look);
}

void ControlCoupleDone()
{
    BarLook(BarGadget(BAR_ATTACH), kLookChosen);
}

void ControlDecoupleDone()
{
    BarLook(BarGadget(BAR_FOLLOW), kLookChosen);
}

void ControllerDialDrag(UiGadget *hovered, const WorldInput &in)
{
    if (!hovered || (hovered->GetId() & kPartMask) != PART_DIAL)
        return;
    UiWindow *w = hovered->GetParent();
    Pointer *pointer = gApp.pointer;
    if ((w && w->dragging) || !pointer)
        return;
    const uint32_t rake = (uint32_t)(hovered->GetId() & 0xFF);
    const bool held = in.held[UI_BUTTON_LEFT] || in.held[UI_BUTTON_RIGHT];
    // The frame in which the button comes up still brings the motion made before it: on a slow frame all of a
    // quick drag to the window's edge.
    const bool ending = !held && pointer->dragging && (pointer->releasedButtons & 3) && sState.dialRake == rake;
    if ((!held && !ending) || rake >= kMaxRakes) {
        pointer->SteerByDrag(0);
        return;
    }
    Rake &r = gRakes.rakes[rake];
    if ((pointer->pressedButtons & 3) || !pointer->dragging || sState.dialRake != rake) { // the drag begins
        sState.dialRake = rake;
        sState.dialWay = 0;
    }
    pointer->SteerByDrag(held ? 1 : 0); // a drag out of the window still turns the dial
    const int64_t dragX = held ? pointer->dragX : pointer->rawX - pointer->pressX;
    SetRakeThrottle(r, DialDragThrottle(r.throttle, dragX, pointer->EdgeShareX()));
    hovered->SetAngle(r.throttle * kDialDegreesPerThrottle);
}

void ControlListHandler(UiGadget *gadget)
{
    int32_t k = gadget ? gadget->GetId() : -1;
    if (k >= 0 && (uint32_t)k < sState.listedCount)
        ControllerRefresh(sState.listed[k]);
}

void ControlArrowsHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == LIST_BACK && sState.scroll > 0)
        sState.scroll--;
    else if (id == LIST_ON && sState.scroll < sState.scrollMax)
        sState.scroll++;
    else
        return;
    float step;
    TrainListCapacity(UiScreenWidth(), step);
    if (UiWindow *list = sWindows[WINDOW_LIST]) {
        float x, y;
        list->GetPosition(&x, &y);
        list->SlideTo(-(UiScreenWidth() / 640.0f) * step * (float)sState.scroll, y, kSlideSpeed);
    }
}

void ControlCameraBarHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    WorldUi &ui = GetWorldUi();
    if (id >= 0 && id < (int32_t)kWorldUserCameras) {
        BarLook(BarGadget((int32_t)gApp.currentCamera), kLookRest);
        gApp.currentCamera = (uint32_t)id;
        BarLook(gadget, kLookChosen);
        return;
    }
    switch (id) {
        case BAR_ATTACH:
        case BAR_FOLLOW:
        case BAR_FREE:
            ui.CameraSetMode(CameraInUse(gApp.world), 0);
            gApp.followPickRequest = id == BAR_ATTACH;
            gApp.watchPickRequest = id == BAR_FOLLOW;
            for (int32_t mode : {BAR_ATTACH, BAR_FOLLOW, BAR_FREE})
                BarLook(BarGadget(mode), mode == id ? kLookChosen : kLookRest);
            break;
        case BAR_HOME:
            ScreenGoHome();
            break;
        case BAR_POINTS:
            gApp.schematicView = gApp.schematicView ? 0 : 1;
            gadget->SetLookAll(gApp.schematicView ? 110 : 111, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
            break;
        default:
            break;
    }
}

void ControlScreenUpdate(const WorldInput &in)
{
    if (CtrlHeld() && MKKeyPressed[kKeyN])
        for (uint32_t r = 0; r < kMaxRakes; r++)
            ControlCloseController(r);
    if (CtrlHeld() && MKKeyPressed[kKeyM])
        for (uint32_t r = 0; r < kMaxRakes; r++)
            if (!gRakes.controllerOpen[r] && Controller(r)) {
                Maximise(r);
                gRakes.controllerOpen[r] = 1;
            }
    ScreenUpdateWindow(sWindows[WINDOW_BACKGROUND]);
    RefreshList();
    if (sState.scrollMax != 0)
        ScreenUpdateWindow(sWindows[WINDOW_LIST_ARROWS]);
    ScreenUpdateWindow(sWindows[WINDOW_LIST]);
    if (sWindows[WINDOW_CAMERA_BAR]) {
        sWindows[WINDOW_CAMERA_BAR]->Update();
        ScreenSteerByPad(sWindows[WINDOW_CAMERA_BAR], kPads);
    }
    ChooseFrontController();
    for (uint32_t k = 0; k < kMaxRakes; k++) {
        uint32_t r = sState.order[k];
        UiWindow *w = Controller(r);
        if (!w || !gRakes.controllerOpen[r])
            continue;
        if (UiGadget *frame = Part(r, PART_FRAME))
            frame->SetStateTint(0, kFrameTint);
        w->Update();
        if (k == 0)
            ControllerDialDrag(w->GetHoveredGadget(), in);
    }
    ControlCoupleBlink();

    const int32_t rake = in.rake, vehicle = in.vehicle;
    if (rake < 0 || rake >= (int32_t)kMaxRakes)
        return;
    if (UiGadget *frame = Part((uint32_t)rake, PART_FRAME))
        frame->SetStateTint(0, kPickedTint);
    const Rake &picked = gRakes.rakes[rake];
    bool powered = vehicle >= 0 && (uint32_t)vehicle < picked.vehicleCount && picked.vehicles[vehicle].kind &&
                   !picked.vehicles[vehicle].kind->unpowered;
    if (!powered)
        return;
    // A waiting camera pick is the World's to answer, with the vehicle the click lands on; the pointer's caption
    // says so. The click opens the controller all the same.
    const bool pickWaits = gApp.followPickRequest || gApp.watchPickRequest;
    if (sWindows[WINDOW_LIST] && !pickWaits)
        sWindows[WINDOW_LIST]->SetTooltipText("Click to maximise controller");
    if (gUiInput.leftPressed && !gRakes.controllerOpen[rake])
        OpenController((uint32_t)rake);
}

void ControlScreenDraw()
{
    for (uint32_t index : {WINDOW_BACKGROUND, WINDOW_LIST, WINDOW_LIST_ARROWS, WINDOW_CAMERA_BAR}) {
        if (index == WINDOW_LIST_ARROWS && sState.scrollMax == 0)
            continue;
        ScreenDrawWindow(sWindows[index], kWindowColour);
    }
    for (uint32_t k = kMaxRakes; k-- > 0;) {
        uint32_t r = sState.order[k];
        if (gRakes.controllerOpen[r])
            ScreenDrawWindow(Controller(r), kWindowColour);
    }
    DrawRakeCounts();
    DrawTrainClickAim();
}

bool ControlScreenTooltips()
{
    return ScreenDrawTooltip({sWindows[WINDOW_CAMERA_BAR], sWindows[WINDOW_BACKGROUND], sWindows[WINDOW_LIST]});
}

void train_screens::ControlScreenRelease()
{
    for (UiWindow *&w : sWindows) {
        delete w;
        w = nullptr;
    }
    uint32_t skyBox = sState.skyBox;
    sState = ControlState();
    sState.skyBox = skyBox;
    ResetOrder();
}
