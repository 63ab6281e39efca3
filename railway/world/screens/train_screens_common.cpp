/** @file train_screens_common.cpp Window and gadget makers, the camera pads and the counts box that the Train
 *  Manager and Control screens share. */
#include <algorithm>
#include <cstdio>

#include "engine/render/mk_camera.h"
#include "engine/scene/mk_text.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_file.h"
#include "railway/trains/rakes.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/screens/train_screens_internal.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

namespace train_screens {

float V()
{
    float h = UiScreenHeight();
    return h > 0 ? 480.0f / h : 1.0f;
}

float H()
{
    float w = UiScreenWidth();
    return w > 0 ? 640.0f / w : 1.0f;
}

void SetAllLooks(UiGadget *gadget, int32_t texture)
{
    if (!gadget)
        return;
    for (int look = 0; look < 3; look++)
        gadget->SetStateTexture(look, texture);
}

void SetVisible(UiGadget *gadget, bool show)
{
    if (gadget)
        gadget->SetVisible(show);
}

void AddArrowPair(UiWindow *window, const ArrowPair &pair)
{
    ScreenAddGroup(window, pair.backGroup, 16, ScreenPx(36), 32, ScreenPx(84), 3, 5);
    ScreenAddGroup(window, pair.onGroup, 624, ScreenPx(36), 32, ScreenPx(84), 3, 5);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t picture, tooltip;
    } kArrows[] = {{pair.backName, pair.back, pair.backX, 8, pair.backTooltip},
                   {pair.onName, pair.on, 624, 9, pair.onTooltip}};
    for (const auto &a : kArrows) {
        UiButton *b = ScreenAddPictureButton(window, a.name, a.id, a.x, pair.y, 32, ScreenPx(32), 3, a.picture);
        if (!b)
            continue;
        b->SetStateTint(0, kGreyTint);
        b->SetTooltipId(a.tooltip);
    }
}

void DrawScreenText(const char *text, float x, float y)
{
    MKTextDesc d = {};
    d.string = text;
    d.font = kUiDefaultFont;
    d.flags = MK_TEXT_PIXELS | MK_TEXT_COLOUR | MK_TEXT_ALIGN | MK_TEXT_FONT;
    d.x = x;
    d.y = y;
    d.colour = d.spare = 0xFFFFFFFFu;
    GetUiServices().drawText(&d);
}

void DrawBox(float x, float y, float w, float h, uint32_t colour)
{
    GetUiServices().drawSprite(x, y, w, h, 0, 0, colour, 0, 0, 1, 1, 0); // texture 0: none, plain colour
}

namespace {

constexpr uint32_t kCouplingRing = 0xFF50E8FFu; ///< the coupling a click splits
constexpr float kRingSize = 10;                 ///< pixels across the coupling's mark

/** A box given in pixels, drawn on the virtual screen the sprites use. */
void DrawPixelBox(float x, float y, float w, float h, uint32_t colour)
{
    const float sx = 640.0f / UiScreenWidth(), sy = 480.0f / UiScreenHeight();
    DrawBox(x * sx, y * sy, w * sx, h * sy, colour);
}

/** @return the words for what a click would do, or why not; null when the caption stays away */
const char *AimCaption(const TrainClickAim &aim)
{
    if (aim.refusal)
        return aim.action == TRAIN_CLICK_MISS ? nullptr : aim.refusal; // an empty view while deleting says nothing
    switch (aim.action) {
        case TRAIN_CLICK_PLACE:
            return "place train";
        case TRAIN_CLICK_UNCOUPLE:
            return "uncouple";
        case TRAIN_CLICK_REMOVE:
            return "delete train";
        case TRAIN_CLICK_RIDE:
            return "the camera rides with this vehicle";
        case TRAIN_CLICK_WATCH:
            return "the camera watches this vehicle";
        case TRAIN_CLICK_NONE:
            // Over a train away from its couplings: where to point to split it.
            return aim.rake >= 0 ? "to uncouple, point between two vehicles" : nullptr;
        default:
            return nullptr;
    }
}

/** Marks the coupling behind a vehicle with a lit ring where the view shows it; nothing when it is behind the eye. */
void RingCoupling(int32_t rake, int32_t vehicle)
{
    if (rake < 0 || rake >= (int32_t)kMaxRakes || vehicle < 0 || vehicle >= (int32_t)gRakes.rakes[rake].vehicleCount)
        return;
    Vector4 point;
    if (!VehicleCouplingPoint(gRakes.rakes[rake].vehicles[vehicle], point))
        return;
    point.w = 1.0f;
    Vector4 eye, clip;
    MKTransformPoint4(&eye, &g_mkCamera.view, &point);
    MKTransformPoint4(&clip, &g_mkCamera.projection, &eye);
    if (!(clip.w > 0.0f))
        return;
    const float sw = UiScreenWidth(), sh = UiScreenHeight();
    const float x = (clip.x / clip.w + 1.0f) * 0.5f * sw, y = (1.0f - clip.y / clip.w) * 0.5f * sh;
    const float r = kRingSize / 2, t = 2; // a square ring: four bars round the point
    DrawPixelBox(x - r, y - r, kRingSize, t, kCouplingRing);
    DrawPixelBox(x - r, y + r - t, kRingSize, t, kCouplingRing);
    DrawPixelBox(x - r, y - r, t, kRingSize, kCouplingRing);
    DrawPixelBox(x + r - t, y - r, t, kRingSize, kCouplingRing);
}

} // namespace

void DrawTrainClickAim()
{
    const TrainClickAim &aim = gApp.trainAim;
    const char *words = AimCaption(aim);
    if (!words)
        return;
    if (aim.action == TRAIN_CLICK_UNCOUPLE && !aim.refusal)
        RingCoupling(aim.rake, aim.vehicle);
    ScreenDrawPointerCaption(words, aim.refusal != nullptr);
}

} // namespace train_screens

using namespace train_screens;

uint32_t TrainListCapacity(float screenWidth, float &outStep)
{
    int32_t n = (int32_t)((screenWidth - 60.0f) / 144.0f);
    n = std::clamp<int32_t>(n, 1, (int32_t)kMaxRakes);
    outStep = 580.0f / (float)n;
    return (uint32_t)n;
}

void DrawRakeCounts()
{
    uint32_t inUse, powered, capacity, vehicles;
    CountRakes(inUse, powered, capacity, vehicles);
    float sw = UiScreenWidth(), sh = UiScreenHeight();
    float h = sw >= 800 ? 25.0f : 40.0f;
    DrawBox(0, 480 - h, 200, h, kDarkBar);
    char text[96];
    float top = (480 - h) * sh / 480.0f;
    // Text stands on its pen line: the lines are set up from the box's bottom edge, so that both stay inside the
    // box however low it is.
    const float last = sh - 3;
    snprintf(text, sizeof text, "Rakes: %u/%u (%u powered)", inUse, capacity, powered);
    DrawScreenText(text, 5, last - 15);
    snprintf(text, sizeof text, "Items: %u", vehicles);
    DrawScreenText(text, 5, last);

    bool dragging = gApp.pointer && gApp.pointer->dragging;
    if (!gUiInput.leftHeld || dragging)
        return;
    if (gUiInput.x < 5 || gUiInput.x > sw * 0.3125f + 5 || gUiInput.y < top || gUiInput.y > top + h)
        return;
    for (uint32_t r = 0; r < 16; r++) {
        float y = 420.0f - 18.0f * (float)(16 - r);
        DrawBox(0, y, 640, 18, kDarkBar);
        float py = y * sh / 480.0f;
        FormatRakeListEntry(r, text, sizeof text);
        DrawScreenText(text, 0, py);
        FormatRakeListEntry(r + 16, text, sizeof text);
        DrawScreenText(text, sw / 2, py);
    }
}

void TrainScreensRelease()
{
    TrainManagerScreenRelease();
    ControlScreenRelease();
}

namespace {

void HudTrainManagerBuild(MKScene *bank)
{
    TrainManagerScreenBuild(bank);
}
void HudControlBuild(MKScene *bank)
{
    ControlScreenBuild(bank);
}
uint32_t InfoOpen()
{
    return GetFrontScreenHooks().infoWindowOpen();
}

} // namespace

void WorldUiLocal::TrainManagerEditRake(uint32_t rake)
{
    ::TrainManagerEditRake(rake);
}
void WorldUiLocal::TrainManagerClearBuilder()
{
    ::TrainManagerClearBuilder();
}
void WorldUiLocal::TrainManagerStatus(const char *text)
{
    ::TrainManagerStatus(text);
}
void WorldUiLocal::ControlCoupleDone()
{
    ::ControlCoupleDone();
}
void WorldUiLocal::ControlDecoupleDone()
{
    ::ControlDecoupleDone();
}
void WorldUiLocal::ControlModeButtonsReset()
{
    ::ControlModeButtonsReset();
}

namespace {

/** Two trains became one: said by the pointer on the train screens, where the trains are driven and built, and on
 *  the Train Manager's status line, where the rake count drops by one. */
void TellTrainsCoupled(const char *words)
{
    const int32_t screen = GetScreenMode();
    if (screen == SCREEN_TRAIN_MANAGER || screen == SCREEN_CONTROL)
        ShowNotice(words);
    ::TrainManagerStatus(words);
}

} // namespace

void InstallTrainScreens()
{
    HudScreenHooks &hud = GetHudScreenHooks();
    hud.build[HUD_SCREEN_TRAIN_MANAGER] = HudTrainManagerBuild;
    hud.build[HUD_SCREEN_CONTROL] = HudControlBuild;
    ScreenEntry *screens = GetScreenTable();
    screens[SCREEN_TRAIN_MANAGER].update = TrainManagerScreenUpdate;
    screens[SCREEN_TRAIN_MANAGER].draw = TrainManagerScreenDraw;
    screens[SCREEN_TRAIN_MANAGER].tooltips = TrainManagerScreenTooltips;
    screens[SCREEN_CONTROL].update = ControlScreenUpdate;
    screens[SCREEN_CONTROL].draw = ControlScreenDraw;
    screens[SCREEN_CONTROL].tooltips = ControlScreenTooltips;

    TrainsHooks &hooks = GetTrainsHooks();
    hooks.controllerRefresh = ControllerRefresh;
    hooks.controllerClose = ControlCloseController;
    hooks.controllerLabelUpdate = ControllerLabelUpdate;
    hooks.refillBuilder = TrainManagerRefillBuilder;
    hooks.trainsCoupled = TellTrainsCoupled;

    GetTrainScreenHooks().infoIsOpen = InfoOpen;
}
