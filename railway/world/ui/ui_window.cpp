/** @file ui_window.cpp Screen windows: sliding, dragging within bounds, hover bookkeeping and the tooltip.
 *
 * A window updates its controls in insertion order; the one that reports the pointer becomes the
 * frame's hovered control and hands its tooltip to the window's tooltip, which shows once the pointer
 * has stood still for the delay and fades in by a tenth a frame. A window that is sliding updates no
 * controls until it has arrived.
 *
 * A dialog names its default control (OK, YES) and its cancel control (CANCEL, NO): Return and keypad Enter
 * press the first, Escape the second, as a click would, while it shows. The first window to answer takes the
 * frame's keys, so one key never answers two dialogs (help closed by Escape, then the screen under it).
 */
#include "railway/world/ui/ui_window.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/scene/mk_text.h"
#include "platform/input/plat_input.h"
#include "railway/world/ui/ui_services.h"

namespace {

constexpr float kSlideSnap = 0.1f;        ///< the slide ends this close to its target
constexpr float kSlideSpeed = 0.2f;       ///< SetPosition's slide speed
constexpr float kTooltipDelayUnit = 0.2f; ///< frames per unit of a tooltip delay
constexpr float kTooltipFade = 0.1f;      ///< opacity gained per frame
constexpr float kTooltipMargin = 5;       ///< text inset in the box, pixels
constexpr uint32_t kTooltipTextFlags = MK_TEXT_PIXELS | MK_TEXT_FADE | MK_TEXT_FONT;

float ToVirtual(float pixels, float screen, float virtualSize)
{
    return pixels * virtualSize / screen;
}

} // namespace

/* ---- UiTooltip ---- */

void UiTooltip::SetStyle(float frames, int32_t tooltipMode, float ox, float oy)
{
    delay = remaining = frames;
    mode = tooltipMode;
    offsetX = ox;
    offsetY = oy;
}

void UiTooltip::SetDelay(float frames)
{
    remaining = frames;
    opacity = 1;
}

void UiTooltip::SetText(const char *literal)
{
    snprintf(text, sizeof(text), "%s", literal ? literal : "");
}

void UiTooltip::SetSource(int32_t value)
{
    source = value;
    if (value == -1)
        shown = false;
}

void UiTooltip::Update()
{
    if (mode == UI_TOOLTIP_OFF)
        return;
    if (gUiInput.dx == 0 && gUiInput.dy == 0) {
        remaining = std::fmax(0.0f, remaining - 1);
        shown = true;
    } else if (!shown) {
        remaining = delay;
        opacity = 0;
    }
}

bool UiTooltip::Render()
{
    if (!gUiTooltipsEnabled || mode == UI_TOOLTIP_OFF || source == -1 || remaining > 0)
        return false;
    opacity = std::fmin(1.0f, opacity + kTooltipFade);
    const char *string = source == -2 ? text : GetUiServices().getString(bank, table, source);
    if (!string)
        return false;
    Draw(string);
    return true;
}

/**
 * Keeps the box off the hovered control and the captions of its bar: beside the control in the beside mode
 * (to its right, or to its left at the screen's right edge); otherwise, where the box below the pointer
 * would pass the screen's bottom, above the control instead of pushed up over it.
 */
void UiTooltip::PlaceOffTheControl(float &left, float &top, float boxW, float boxH, float screenW, float screenH) const
{
    if (!anchored)
        return;
    if (mode == UI_TOOLTIP_BESIDE) {
        top = (anchorTop + anchorBottom - boxH) / 2;
        left = anchorRight + kTooltipMargin;
        if (left + boxW > screenW)
            left = anchorLeft - kTooltipMargin - boxW;
    } else if (top + boxH > screenH) {
        top = anchorTop - boxH;
    }
}

void UiTooltip::SetAnchor(const UiGadget *gadget)
{
    anchored = gadget != nullptr;
    if (!gadget)
        return;
    gadget->ScreenRect(&anchorLeft, &anchorTop, gadget->x, gadget->y, gadget->w, gadget->h);
    anchorRight = anchorLeft + std::fabs(gadget->w);
    anchorBottom = anchorTop + std::fabs(gadget->h);
}

void UiTooltip::Draw(const char *string)
{
    UiServices &s = GetUiServices();
    float px = offsetX, py = offsetY;
    if (mode == UI_TOOLTIP_FOLLOW || (mode == UI_TOOLTIP_BESIDE && !anchored)) {
        px += gUiInput.x;
        py += gUiInput.y;
    }
    MKTextDesc d = {};
    d.string = string;
    d.font = kUiDefaultFont;
    d.flags = kTooltipTextFlags;
    d.fade = (uint8_t)((1.0f - opacity) * 255);
    float boxW = (float)s.textWidth(&d) + 2 * kTooltipMargin;
    float boxH = 2.0f * (float)s.lineHeight(kUiDefaultFont);
    float left = boxTexture != -1 ? px : px - kTooltipMargin, top = py;
    float screenW = UiScreenWidth(), screenH = UiScreenHeight();
    PlaceOffTheControl(left, top, boxW, boxH, screenW, screenH);
    // A margin from the window's sides, so that the box's rounded ends show whole.
    if (left + boxW > screenW - kTooltipMargin)
        left = screenW - kTooltipMargin - boxW;
    if (left < kTooltipMargin)
        left = kTooltipMargin;
    if (top + boxH > screenH)
        top = screenH - boxH;
    if (top < 0)
        top = 0;
    if (boxTexture != -1)
        s.drawSprite(ToVirtual(left, screenW, 640), ToVirtual(top, screenH, 480), ToVirtual(boxW, screenW, 640),
                     ToVirtual(boxH, screenH, 480), 0, boxTexture, (uint32_t)(opacity * 255) << 24, 0, 0, 1, 1, 0);
    // The text's y is its pen line, glyphs rise above it: one line down keeps the text inside the box.
    d.x = left + kTooltipMargin;
    d.y = top + (float)s.lineHeight(kUiDefaultFont);
    s.drawText(&d);
}

/* ---- UiWindow ---- */

UiWindow::UiWindow(float vx, float vy, float vw, float vh) : tooltip(new UiTooltip)
{
    snprintf(name, sizeof(name), "DEFAULT");
    x = UiToPixelsX(vx);
    y = UiToPixelsY(vy);
    w = UiToPixelsX(vw);
    h = UiToPixelsY(vh);
}

UiWindow::~UiWindow()
{
    // The program keeps its windows to the end; a window that does go takes its controls with it.
    for (int i = gadgetCount - 1; i >= 0; i--)
        delete gadgets[i];
    delete tooltip;
}

void UiWindow::SetName(const char *text)
{
    snprintf(name, sizeof(name), "%s", text ? text : "");
}

void UiWindow::SetTextureBank(MKScene *scene)
{
    bank = scene;
    tooltip->SetTextureBank(scene);
}

void UiWindow::GetPosition(float *outX, float *outY) const
{
    if (outX)
        *outX = x;
    if (outY)
        *outY = y;
}

void UiWindow::SetPosition(float vx, float vy, bool immediate)
{
    if (immediate) {
        x = UiToPixelsX(vx);
        y = UiToPixelsY(vy);
        return;
    }
    SlideTo(UiToPixelsX(vx), UiToPixelsY(vy), kSlideSpeed);
}

void UiWindow::SlideTo(float px, float py, float speed)
{
    targetX = px;
    targetY = py;
    slideSpeed = speed;
    sliding = 1;
}

void UiWindow::SetSize(float vw, float vh)
{
    w = UiToPixelsX(vw);
    h = UiToPixelsY(vh);
}

void UiWindow::MoveBy(float dx, float dy)
{
    x = std::fmin(std::fmax(x + dx, dragMinX), dragMaxX);
    y = std::fmin(std::fmax(y + dy, dragMinY), dragMaxY);
}

bool UiWindow::IsMouseInside() const
{
    return gUiInput.x > x && gUiInput.x < x + w && gUiInput.y > y && gUiInput.y < y + h;
}

void UiWindow::SetBackgroundTexture(int32_t folder, int32_t value)
{
    if (!bank)
        return;
    if (folder == -1 || value == -1) {
        background = -1;
        return;
    }
    int texture = GetUiServices().findTexture(bank, folder, (uint32_t)value);
    background = texture ? texture : -1;
}

int UiWindow::AddGadget(UiGadget *gadget)
{
    if (!gadget)
        return 0;
    if (gadgetCount >= kUiWindowGadgetsMax) {
        MKPrintf(3, "window \"%s\" is full: gadget \"%s\" refused\n", name, gadget->name);
        gadget->parent = this;
        return 0;
    }
    gadget->parent = this;
    gadgets[gadgetCount++] = gadget;
    return 1;
}

UiGadget *UiWindow::GadgetAt(int index) const
{
    return index >= 0 && index < gadgetCount ? gadgets[index] : nullptr;
}

UiGadget *UiWindow::FindById(int32_t value) const
{
    for (int i = 0; i < gadgetCount; i++)
        if (gadgets[i]->id == value)
            return gadgets[i];
    return nullptr;
}

UiGadget *UiWindow::FindByName(const char *text) const
{
    for (int i = 0; i < gadgetCount && text; i++)
        if (strcasecmp(gadgets[i]->name, text) == 0)
            return gadgets[i];
    return nullptr;
}

void UiWindow::ShowAllGadgets(bool value)
{
    for (int i = 0; i < gadgetCount; i++)
        gadgets[i]->visible = value;
}

void UiWindow::ForEachOfType(uint32_t gadgetType, void (*fn)(UiGadget *gadget))
{
    for (int i = 0; i < gadgetCount && fn; i++)
        if (gadgets[i]->type == gadgetType)
            fn(gadgets[i]);
}

void UiWindow::CallHandler(UiGadget *gadget)
{
    if (handler)
        handler(gadget);
}

bool UiWindow::AnswerKeys()
{
    if (gUiInput.keysTaken || sliding)
        return false;
    UiGadget *pressed = nullptr;
    if (MKKeyPressed[PLAT_KEY_RETURN] || MKKeyPressed[PLAT_KEY_NUMPADENTER])
        pressed = defaultGadget;
    else if (MKKeyPressed[PLAT_KEY_ESCAPE])
        pressed = cancelGadget;
    if (!pressed || !pressed->visible)
        return false;
    gUiInput.keysTaken = true;
    GetUiServices().sound(UI_SOUND_CLICK);
    CallHandler(pressed);
    return true;
}

/** @return true when a control that reports the pointer after another keeps the hover from it: controls updated
 *  first get the click first, and a backdrop group under a control does not keep it */
static bool TakesHoverFrom(const UiGadget *gadget, const UiGadget *first)
{
    return !first || (first->type == UI_OPTION_GROUP && gadget->type != UI_OPTION_GROUP);
}

void UiWindow::OnGadgetHover(UiGadget *gadget)
{
    // The hovered control, whose tooltip shows, is the first to report the pointer: the one a click goes to.
    if (gadget && !TakesHoverFrom(gadget, hovered))
        return;
    hovered = gadget;
    tooltip->SetAnchor(gadget);
    if (!gadget)
        return;
    gUiInput.overControl = 1;
    const UiGadget *first = gUiInput.hoverGadget;
    if (TakesHoverFrom(gadget, first))
        gUiInput.hoverGadget = gadget;
    tooltip->SetSource(gadget->tooltipId);
    if (gadget->tooltipId == -2)
        tooltip->SetText(gadget->tooltipText);
}

void UiWindow::SetTooltipStyle(float delayValue, int32_t mode, float ox, float oy)
{
    tooltip->SetStyle(delayValue * kTooltipDelayUnit, mode, ox, oy);
}

void UiWindow::SetTooltipBoxTexture(int32_t folder, int32_t value)
{
    if (folder == -1 || value == -1 || !bank) {
        tooltip->SetBoxTexture(-1);
        return;
    }
    int texture = GetUiServices().findTexture(bank, folder, (uint32_t)value);
    tooltip->SetBoxTexture(texture ? texture : -1);
}

void UiWindow::SetTooltipText(const char *text)
{
    tooltip->SetText(text);
    tooltip->SetSource(-2);
    tooltip->SetDelay(0);
}

void UiWindow::Render(uint32_t colour)
{
    UiServices &s = GetUiServices();
    s.windowTransforms();
    if (background != -1) {
        float sw = UiScreenWidth(), sh = UiScreenHeight();
        s.drawSprite(ToVirtual(x, sw, 640), ToVirtual(y, sh, 480), ToVirtual(w, sw, 640), ToVirtual(h, sh, 480), 0,
                     background, colour, 0, 0, 1, 1, 0);
    }
    RenderGadgets();
}

void UiWindow::RenderGadgets()
{
    for (int i = 0; i < gadgetCount; i++)
        if (gadgets[i]->visible)
            gadgets[i]->Render();
}

void UiWindow::UpdateGadgets()
{
    if (sliding)
        return;
    for (int i = 0; i < gadgetCount; i++)
        if (gadgets[i]->visible)
            gadgets[i]->Update();
}

bool UiWindow::RenderTooltip()
{
    return tooltip->Render();
}

void UiWindow::UpdateSlide()
{
    if (!sliding)
        return;
    x += (targetX - x) * slideSpeed;
    y += (targetY - y) * slideSpeed;
    if (std::fabs(x - targetX) < kSlideSnap && std::fabs(y - targetY) < kSlideSnap) {
        x = targetX;
        y = targetY;
        sliding = 0;
    }
}

void UiWindow::Update()
{
    UpdateSlide();
    OnGadgetHover(nullptr);
    UpdateGadgets();
    // After the controls: Return ends the typing of a text entry first, then presses OK with the name typed.
    AnswerKeys();
    if (draggable) {
        if (dragging) {
            if (gUiInput.leftHeld)
                MoveBy(gUiInput.dx, gUiInput.dy);
            else
                dragging = false;
        } else if (gUiInput.leftPressed && IsMouseInside() && !(hovered && hovered->type != UI_OPTION_GROUP)) {
            dragging = true;
        }
    }
    tooltip->Update();
    if (!hovered)
        tooltip->SetSource(-1);
}
