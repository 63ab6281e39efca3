/** @file ui_gadget.cpp Screen controls: their setters, drawing and the click rule.
 *
 * Every control reads the frame's click flags (gUiInput) that the HUD sets once a frame. A control
 * that takes a click clears the flags it used, so a control updated later in the same frame, in this
 * window or another, does not see the same click: the order of the updates decides. Positions given in
 * the 640 x 480 virtual screen are turned into pixels when they are set; the sprite calls take virtual
 * units again, the text calls pixels.
 */
#include "railway/world/ui/ui_gadget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_maths.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "platform/input/plat_input.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"

namespace {

constexpr float kVirtualWidth = 640, kVirtualHeight = 480;
constexpr float kListRowPitch = 24;     ///< pixels between list rows
constexpr float kListFirstRow = 16;     ///< first row centre below the box top, pixels
constexpr float kListRowHitHeight = 18; ///< clickable height of a row, pixels
constexpr float kPressStep = 0.1f;      ///< added to the press counter each frame the pointer is inside
constexpr float kScaleStep = 0.04f;     ///< option grow and shrink per frame
constexpr float kGroupSnap = 0.2f;      ///< an option this close to its place is clickable
constexpr uint32_t kTextFlags = MK_TEXT_PIXELS | MK_TEXT_COLOUR | MK_TEXT_ALIGN | MK_TEXT_FONT;

/** Scan codes of a to z, Space and 0 to 9: the order the typed key is chosen in (the last wins). */
const uint8_t kTypedKeys[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                              0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
                              0x39, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
const char kTypedChars[] = "abcdefghijklmnopqrstuvwxyz 0123456789";
constexpr size_t kFittedCaptionSize = 256; ///< a fitted caption or bank string, "..." and terminator included

float ToVirtualX(float pixels)
{
    return pixels * kVirtualWidth / UiScreenWidth();
}

float ToVirtualY(float pixels)
{
    return pixels * kVirtualHeight / UiScreenHeight();
}

void CopyBounded(char *to, const char *from, size_t size)
{
    snprintf(to, size, "%s", from ? from : "");
}

bool LookIndexOk(int look)
{
    return look >= 0 && look < kUiLooks;
}

} // namespace

float UiToPixelsX(float value)
{
    return value * UiScreenWidth() / kVirtualWidth;
}

float UiToPixelsY(float value)
{
    return value * UiScreenHeight() / kVirtualHeight;
}

float UiLerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float UiDistance2D(float x0, float y0, float x1, float y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

/* ---- UiGadget ---- */

UiGadget::UiGadget(UiWindow *window) : parent(window)
{
    CopyBounded(name, "BUTTON", sizeof(name));
    caption[0] = 0;
    tooltipText[0] = 0;
}

UiGadget::~UiGadget()
{
    UiPressForget(this);
}

void UiGadget::SetName(const char *text)
{
    CopyBounded(name, text, sizeof(name));
}

void UiGadget::SetPosition(float px, float py, bool absolute)
{
    x = absolute ? px : UiToPixelsX(px);
    y = absolute ? py : UiToPixelsY(py);
}

void UiGadget::GetPosition(float *outX, float *outY) const
{
    if (outX)
        *outX = x;
    if (outY)
        *outY = y;
}

void UiGadget::SetSize(float pw, float ph, bool absolute)
{
    mirrorX = pw < 0;
    mirrorY = ph < 0;
    pw = std::fabs(pw);
    ph = std::fabs(ph);
    w = absolute ? pw : UiToPixelsX(pw);
    h = absolute ? ph : UiToPixelsY(ph);
}

void UiGadget::GetSize(float *outW, float *outH) const
{
    if (outW)
        *outW = w;
    if (outH)
        *outH = h;
}

void UiGadget::SetHitRect(float hx, float hy, float hw, float hh)
{
    hitX = UiToPixelsX(hx);
    hitY = UiToPixelsY(hy);
    hitW = UiToPixelsX(hw);
    hitH = UiToPixelsY(hh);
}

void UiGadget::SetTooltipText(const char *text)
{
    CopyBounded(tooltipText, text, sizeof(tooltipText));
    tooltipId = -2;
}

void UiGadget::NotifyHover()
{
    if (parent)
        parent->OnGadgetHover(this);
}

void UiGadget::SetStateTexture(int look, int32_t texture)
{
    if (LookIndexOk(look))
        looks[look].texture = texture;
}

int32_t UiGadget::GetStateTexture(int look) const
{
    return LookIndexOk(look) ? looks[look].texture : -1;
}

int32_t UiGadget::FindBankTexture(int32_t folder, int32_t value) const
{
    MKScene *bank = parent ? parent->bank : nullptr;
    if (folder == -1 || value == -1 || !bank)
        return -1;
    int texture = GetUiServices().findTexture(bank, folder, (uint32_t)value);
    // The lookup answers 0 for a missing texture, which would draw a white quad.
    return texture ? texture : -1;
}

void UiGadget::LoadStateTexture(int look, int32_t folder, int32_t value)
{
    SetStateTexture(look, FindBankTexture(folder, value));
}

void UiGadget::SetStateFont(int look, int32_t textId)
{
    if (LookIndexOk(look))
        looks[look].textId = textId;
}

UiLook *UiGadget::GetStateLook(int look)
{
    return LookIndexOk(look) ? &looks[look] : nullptr;
}

void UiGadget::SetStateAlign(int look, uint32_t alignment)
{
    if (LookIndexOk(look))
        looks[look].alignment = alignment;
}

void UiGadget::SetAlignAll(uint32_t alignment)
{
    for (UiLook &l : looks)
        l.alignment = alignment;
}

void UiGadget::SetStateColours(int look, uint32_t colour)
{
    if (LookIndexOk(look))
        looks[look].colour = looks[look].secondColour = colour;
}

void UiGadget::SetLookAll(int32_t textId, uint32_t alignment, uint32_t colour, int32_t font)
{
    for (UiLook &l : looks) {
        l.textId = textId;
        l.alignment = alignment;
        l.colour = l.secondColour = colour;
        l.font = font;
    }
}

void UiGadget::SetStateTint(int look, uint32_t tint)
{
    if (LookIndexOk(look))
        looks[look].tint = tint;
}

void UiGadget::SetCaption(const char *text)
{
    for (UiLook &l : looks)
        l.textId = 0;
    CopyBounded(caption, text, sizeof(caption));
    hasCaption = true;
}

void UiGadget::SetCaptionStyled(const char *text, uint32_t alignment, uint32_t colour)
{
    SetCaption(text);
    for (UiLook &l : looks) {
        l.alignment = alignment;
        l.colour = l.secondColour = colour;
    }
}

void UiGadget::SetCaptionOffsetY(int32_t value)
{
    captionOffsetY = (int32_t)UiToPixelsY((float)value);
}

void UiGadget::SetCaptionOffsetX(int32_t value)
{
    captionOffsetX = (int32_t)UiToPixelsX((float)value);
}

void UiGadget::SetUvRect(float u0, float v0, float u1, float v1)
{
    uLeft = u0;
    vTop = v0;
    uRight = u1;
    vBottom = v1;
}

void UiGadget::ScreenRect(float *outX, float *outY, float px, float py, float pw, float ph) const
{
    float wx = parent ? parent->x : 0, wy = parent ? parent->y : 0;
    bool preview = modelPreview || stockPreview;
    if (outX)
        *outX = wx + px - (preview ? 0 : pw / 2);
    if (outY)
        *outY = wy + py - (preview ? 0 : ph / 2);
}

bool UiGadget::HitTest() const
{
    if (!UiPressAdmits(this))
        return false;
    if (steersByDrag && UiPressOwnedBy(this))
        return true;
    return PointerInside();
}

bool UiGadget::PointerInside() const
{
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    left += hitX;
    top += hitY;
    return gUiInput.x > left && gUiInput.x < left + hitW && gUiInput.y > top && gUiInput.y < top + hitH;
}

void UiGadget::DrawQuad(float left, float top, float width, float height, int look)
{
    if (!LookIndexOk(look))
        return;
    const UiLook &l = looks[look];
    UiServices &s = GetUiServices();
    if (modelPreview || stockPreview) {
        s.previewBegin();
        if (modelPreview) {
            // The model call centres on its point and takes virtual units.
            float yaw = 0, pitch = angle == 0 ? 90.0f : 70.0f, roll = angle;
            s.previewModel(l.texture, (int)ToVirtualX(left + width / 2), (int)ToVirtualY(top + height / 2),
                           (int)ToVirtualX(width), yaw, pitch, roll);
        } else {
            s.previewStock(l.texture, angle);
        }
        s.previewEnd();
        return;
    }
    if (l.texture < 0)
        return;
    float vx = ToVirtualX(left), vy = ToVirtualY(top), vw = ToVirtualX(width), vh = ToVirtualY(height);
    if (angle != 0) {
        s.drawSpriteRotated(vx, vy, vw, vh, 0, l.texture, angle, 0xFFFFFFFFu, 0);
        return;
    }
    float u1 = uLeft, v1 = vTop, u2 = uRight, v2 = vBottom;
    if (mirrorX || mirrorY) {
        u1 = mirrorX ? 1.0f : 0.0f;
        u2 = 1.0f - u1;
        v1 = mirrorY ? 1.0f : 0.0f;
        v2 = 1.0f - v1;
    }
    s.drawSprite(vx, vy, vw, vh, 0, l.texture, l.tint, u1, v1, u2, v2, 0);
}

namespace {

/** @return n moved back to the start of the UTF-8 sequence it falls in, so that a cut splits no character */
size_t CharacterStart(const char *text, size_t n)
{
    while (n > 0 && ((uint8_t)text[n] & 0xC0) == 0x80)
        n--;
    return n;
}

float MeasuredWidth(MKTextDesc d, const char *text)
{
    d.string = text;
    return (float)GetUiServices().textWidth(&d);
}

} // namespace

/** Copies a text that fits the room whole into out, else empties out and sets length to the text's.
 *  @return true when nothing is left to shorten: the text fitted, or there is no text or no out */
static bool FitWhole(const char *text, const MKTextDesc &desc, float room, char *out, size_t outSize, size_t &length)
{
    if (!out || outSize == 0)
        return true;
    out[0] = 0;
    if (!text)
        return true;
    length = strlen(text);
    if (length < outSize && MeasuredWidth(desc, text) <= room) {
        memcpy(out, text, length + 1);
        return true;
    }
    return false;
}

/** The most characters a shortening keeps whose text fits the room. The width grows with the characters kept, so
 *  the range is halved: a handful of measures however long the text. */
static size_t MostKeptThatFits(const char *text, size_t length, size_t outSize, const MKTextDesc &desc, float room,
                               std::string (*shorten)(const char *, size_t, size_t))
{
    size_t low = 0, high = std::min(length, outSize - 4);
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (MeasuredWidth(desc, shorten(text, length, mid).c_str()) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

/** The text's first keep bytes with the dots after them. */
static std::string StartWithDots(const char *text, size_t, size_t keep)
{
    return std::string(text, keep) + "...";
}

int UiFitCaption(const char *text, const MKTextDesc &desc, float room, char *out, size_t outSize)
{
    size_t length = 0;
    if (FitWhole(text, desc, room, out, outSize, length))
        return 0;
    if (outSize < 4)
        return 1;
    size_t keep = CharacterStart(text, MostKeptThatFits(text, length, outSize, desc, room, StartWithDots));
    while (keep > 0 && text[keep - 1] == ' ')
        keep--; // the dots follow the last word kept, not a gap
    snprintf(out, outSize, "%.*s...", (int)keep, text);
    return 1;
}

/** The name's first keep characters round to the next character start, its last tail ones from one, with the
 *  dots between and no blank beside them. */
static std::string NameWithDots(const char *text, size_t length, size_t keep)
{
    size_t head = CharacterStart(text, (keep + 1) / 2), tail = length - keep / 2;
    while (tail < length && ((uint8_t)text[tail] & 0xC0) == 0x80)
        tail++;
    while (head > 0 && text[head - 1] == ' ')
        head--;
    while (tail < length && text[tail] == ' ')
        tail++;
    return std::string(text, head) + "..." + std::string(text + tail);
}

int UiFitName(const char *text, const MKTextDesc &desc, float room, char *out, size_t outSize)
{
    size_t length = 0;
    if (FitWhole(text, desc, room, out, outSize, length))
        return 0;
    if (outSize < 4)
        return 1;
    const size_t keep = MostKeptThatFits(text, length, outSize, desc, room, NameWithDots);
    snprintf(out, outSize, "%s", NameWithDots(text, length, keep).c_str());
    return 1;
}

void UiGadget::SetCaptionAround(const char *before, const char *name, const char *after)
{
    before = before ? before : "";
    after = after ? after : "";
    MKTextDesc d = {};
    d.font = looks[0].font;
    d.flags = kTextFlags;
    const std::string words = std::string(before) + after;
    const size_t bytes = sizeof(caption) > words.size() ? sizeof(caption) - words.size() : 1;
    char fitted[kUiCaptionSize];
    UiFitName(name, d, FittedCaptionRoom() - MeasuredWidth(d, words.c_str()), fitted, std::min(bytes, sizeof(fitted)));
    SetCaption((std::string(before) + fitted + after).c_str());
}

float UiGadget::FittedCaptionRoom() const
{
    // Half a line of air at each end keeps the text off a rounded frame's corners, and the inset off a mark the
    // picture draws at an end.
    const float line = (float)GetUiServices().lineHeight(kUiDefaultFont);
    const float width = scaledCaption ? ToVirtualX(w) : w;
    const float offsetX = scaledCaption ? ToVirtualX((float)captionOffsetX) : (float)captionOffsetX;
    float margin = std::fmax(std::fabs(offsetX), scaledCaption ? ToVirtualX(line / 2) : line / 2);
    margin = std::fmax(margin, captionInset * width);
    return width - 2 * margin;
}

void UiGadget::DrawCaption(int look)
{
    if (!LookIndexOk(look) || looks[look].textId == -1)
        return;
    const UiLook &l = looks[look];
    UiServices &s = GetUiServices();
    MKTextDesc d = {};
    d.string = hasCaption ? caption : s.getString(parent ? parent->bank : nullptr, kUiStringTable, l.textId);
    if (!d.string)
        return;
    char marked[kFittedCaptionSize];
    if (chosenMark) {
        std::snprintf(marked, sizeof marked, "%s %s", kUiChosenMark, d.string);
        d.string = marked;
    }
    d.font = l.font;
    d.flags = kTextFlags;
    float left, top, width = w, offsetX = (float)captionOffsetX, offsetY = (float)captionOffsetY;
    ScreenRect(&left, &top, x, y, w, h);
    if (scaledCaption) {
        // Laid out in virtual units, where the text layer scales glyphs with the screen.
        d.flags &= ~MK_TEXT_PIXELS;
        left = ToVirtualX(left), top = ToVirtualY(top), width = ToVirtualX(w);
        offsetX = ToVirtualX(offsetX), offsetY = ToVirtualY(offsetY);
    }
    const int line = s.lineHeight(kUiDefaultFont);
    char fitted[kFittedCaptionSize];
    if (fitCaption) {
        (fitMiddle ? UiFitName : UiFitCaption)(d.string, d, FittedCaptionRoom(), fitted, sizeof(fitted));
        d.string = fitted;
    }
    float anchor = l.alignment == UI_ALIGN_LEFT ? left : left + width / 2;
    float textWidth = (float)s.textWidth(&d);
    float start = anchor;
    if (l.alignment == UI_ALIGN_CENTRE)
        start = anchor - textWidth / 2;
    else if (l.alignment == UI_ALIGN_TO_CENTRE)
        start = anchor - textWidth;
    d.x = start + offsetX;
    // The text's top sits half a line below the gadget's top edge; the text layer places text by its baseline,
    // which lies a line height of font 2 below that top.
    d.y = top + (float)(line / 2) + offsetY + (float)line;
    d.colour = greyed ? kUiGreyColour : l.colour;
    d.spare = greyed ? kUiGreyColour : l.secondColour;
    d.alignment = (uint8_t)(l.alignment == UI_ALIGN_LEFT ? 0 : l.alignment);
    if (captionBackdrop) {
        // The box spans the text's line, from a line above its baseline to below its descenders.
        const float boxTop = d.y - (float)line, boxHeight = 1.35f * (float)line;
        if (scaledCaption)
            s.drawSprite(d.x, boxTop, textWidth, boxHeight, 0, 0, captionBackdrop, 0, 0, 1, 1, 0);
        else
            s.drawSprite(ToVirtualX(d.x), ToVirtualY(boxTop), ToVirtualX(textWidth), ToVirtualY(boxHeight), 0, 0,
                         captionBackdrop, 0, 0, 1, 1, 0);
    }
    s.drawText(&d);
}

void UiGadget::RenderPlain()
{
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    DrawQuad(left, top, w, h, 0);
    DrawCaption(0);
}

/* ---- UiButton ---- */

UiButton::UiButton(UiWindow *window) : UiGadget(window)
{
    type = UI_BUTTON;
    SetLookAll(-1, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
    if (window)
        window->AddGadget(this);
}

void UiButton::Render()
{
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    int look = state < (uint32_t)kUiLooks ? (int)state : 0;
    DrawQuad(left, top, w, h, look);
    DrawCaption(look);
}

void UiButton::Update()
{
    if (autoRepeat) {
        if (!HitTest() || !gUiInput.leftHeld) {
            repeatCounter = 0;
        } else {
            repeatCounter++;
            if (repeatCounter > 10 && (repeatCounter & 1))
                parent->CallHandler(this);
        }
    }
    if (state == UI_STATE_NORMAL || state == UI_STATE_HOVER) {
        Track();
    } else if (state == UI_STATE_PRESSED) {
        Release();
        if (HitTest()) {
            gUiInput.leftHeld = gUiInput.leftPressed = 0;
            NotifyHover();
        }
    }
}

void UiButton::Track()
{
    if (!HitTest()) {
        state = UI_STATE_NORMAL;
        return;
    }
    NotifyHover();
    pressCounter += kPressStep;
    state = UI_STATE_HOVER;
    bool left = fireWhileHeld ? gUiInput.leftHeld : gUiInput.leftPressed;
    bool right = fireWhileHeld ? gUiInput.rightHeld : gUiInput.rightPressed;
    if (left || (rightClick && right))
        UiPressTaken(this);
    if (left) {
        gUiInput.leftHeld = gUiInput.leftPressed = 0;
        firedByRight = 0;
        pressCounter = pressValue;
        state = UI_STATE_PRESSED;
    }
    if (rightClick && right) {
        gUiInput.rightHeld = gUiInput.rightPressed = 0;
        pressCounter = pressValue;
        firedByRight = 1;
        state = UI_STATE_PRESSED;
    }
}

void UiButton::Release()
{
    if (pressCounter <= 0)
        return;
    pressCounter = 0;
    state = UI_STATE_NORMAL;
    parent->CallHandler(this);
    GetUiServices().sound(UI_SOUND_CLICK);
}

/* ---- UiDialButton ---- */

UiDialButton::UiDialButton(UiWindow *window) : UiButton(window)
{
    steersByDrag = true;
}

void UiDialButton::Render()
{
    float saved = angle;
    angle = 0;
    UiButton::Render();
    angle = saved;
    if (!markerA && !markerB)
        return;
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    Vector4 r = RotateAroundAxis(Vector4(20 * w / 128, -20 * h / 128, 0, 0), Vector4(0, 0, 1, 0), angle);
    float cx = left + 0.39f * w, cy = top + 0.37f * h;
    UiServices &s = GetUiServices();
    // The additive flag also makes the sprite's coordinates pixels: the markers are placed in pixels.
    if (markerA)
        s.drawSpriteRotated(cx + r.x, cy + r.y, w / 4, h / 4, 0, markerA, 0, 0xFFFFFFFFu, MK_SPRITE_ADDITIVE);
    if (markerB)
        s.drawSpriteRotated(cx - r.x, cy - r.y, w / 4, h / 4, 0, markerB, angle, 0xFFFFFFFFu, MK_SPRITE_ADDITIVE);
}

/* ---- UiTextEntry ---- */

static int sUiEntriesEditing;

UiTextEntry::UiTextEntry(UiWindow *window) : UiGadget(window)
{
    type = UI_TEXT_ENTRY;
    SetAlignAll(UI_ALIGN_FROM_CENTRE);
    if (window)
        window->AddGadget(this);
}

UiTextEntry::~UiTextEntry()
{
    SetEditing(false);
}

int UiTextEntry::EditingCount()
{
    return sUiEntriesEditing;
}

void UiTextEntry::SetEditing(bool value)
{
    if (value != editing)
        sUiEntriesEditing += value ? 1 : -1;
    editing = value;
}

int UiTextEntry::ReadKey(const MKKeyPress &press)
{
    for (size_t i = 0; i < sizeof(kTypedKeys); i++) {
        if (kTypedKeys[i] != press.key)
            continue;
        int typed = (unsigned char)kTypedChars[i];
        return typed >= 'a' && typed <= 'z' && press.shift ? typed - ('a' - 'A') : typed;
    }
    return 0;
}

void UiTextEntry::StartEditing(bool chooseText)
{
    SetEditing(true);
    state = UI_STATE_HOVER;
    textChosen = chooseText && caption[0] != 0;
}

void UiTextEntry::StopEditing()
{
    SetEditing(false);
    state = UI_STATE_NORMAL;
    textChosen = false;
}

void UiTextEntry::Update()
{
    if (HitTest()) {
        NotifyHover();
        if (gUiInput.leftPressed)
            StartEditing(false); // a click puts the caret after the text, to go on typing there
    }
    // Each press in the order typed, so that a key pressed twice within a frame types twice.
    for (int i = 0; i < MKKeyPressCount && editing; i++) {
        const MKKeyPress &press = MKKeyPresses[i];
        if (press.key == PLAT_KEY_RETURN || press.key == PLAT_KEY_NUMPADENTER) {
            StopEditing(); // and the window's default control takes the name (UiWindow::AnswerKeys)
            continue;
        }
        const int typed = press.key == PLAT_KEY_BACK ? 0 : ReadKey(press);
        if (textChosen && (typed || press.key == PLAT_KEY_BACK)) {
            // The chosen text goes: Backspace takes it away, a typed character takes its place.
            textChosen = false;
            caption[0] = 0;
            if (press.key == PLAT_KEY_BACK) {
                GetUiServices().sound(UI_SOUND_TYPE);
                continue;
            }
        }
        size_t length = strlen(caption);
        if (press.key == PLAT_KEY_BACK) {
            if (length > 0) {
                caption[length - 1] = 0;
                GetUiServices().sound(UI_SOUND_TYPE);
            }
        } else if (typed) {
            if (length < (size_t)kUiTextEntryMax) {
                caption[length] = (char)typed;
                caption[length + 1] = 0;
            }
            GetUiServices().sound(UI_SOUND_TYPE);
        }
    }
}

size_t UiTextEntry::FirstShownCharacter(int look) const
{
    // The field shows where the entry answers; an entry without a size shows all its text.
    const float field = hitW > 0 ? std::fmin(w, hitW) : w;
    if (field <= 0 || !LookIndexOk(look))
        return 0;
    float room = field - 2 * std::fabs((float)captionOffsetX);
    if (scaledCaption)
        room = ToVirtualX(room);
    MKTextDesc d = {};
    d.font = looks[look].font;
    d.flags = scaledCaption ? kTextFlags & ~MK_TEXT_PIXELS : kTextFlags;
    char shown[kUiCaptionSize + 1];
    size_t first = 0;
    for (; caption[first]; first++) {
        snprintf(shown, sizeof(shown), "%s|", caption + first); // room for the caret, so the text stays put
        d.string = shown;
        if ((float)GetUiServices().textWidth(&d) <= room)
            break;
    }
    return first;
}

void UiTextEntry::Render()
{
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    int look = state < (uint32_t)kUiLooks ? (int)state : 0;
    DrawQuad(left, top, w, h, look);
    uint64_t hundredths = GetUiServices().milliseconds() * 100 / 1000;
    // A chosen text shows on its box instead of the caret: what is typed next replaces it.
    bool caret = state == UI_STATE_HOVER && !textChosen && hundredths % 100 >= 51;
    // A text longer than the field shows its end, where the typing goes on.
    char saved[kUiCaptionSize];
    memcpy(saved, caption, sizeof(saved));
    const size_t first = FirstShownCharacter(look), length = strlen(caption + first);
    memmove(caption, caption + first, length + 1);
    if (caret && length + 1 < sizeof(caption)) {
        caption[length] = '|';
        caption[length + 1] = 0;
    }
    const bool chosen = textChosen && editing;
    const uint32_t colour = looks[look].colour;
    captionBackdrop = chosen ? kUiChosenBackdrop : 0;
    if (chosen)
        looks[look].colour = kUiChosenColour;
    DrawCaption(look);
    looks[look].colour = colour;
    captionBackdrop = 0;
    memcpy(caption, saved, sizeof(saved));
}

/* ---- UiListBox ---- */

UiListBox::UiListBox(UiWindow *window) : UiGadget(window)
{
    type = UI_LIST_BOX;
    if (window)
        window->AddGadget(this);
}

void UiListBox::Update()
{
    if (HitTest())
        NotifyHover();
}

void UiListBox::SetRowSize(float width, float height, uint32_t count)
{
    w = UiToPixelsX(width);
    h = (float)count * kListRowPitch;
    rowCount = count;
    rowHeight = height;
}

void UiListBox::SetRowTexture(int look, int32_t folder, int32_t value)
{
    for (UiOptionButton *row : rows)
        if (row)
            row->LoadStateTexture(look, folder, value);
}

void UiListBox::CreateRows()
{
    // Rows are laid out in pixels: at larger screens the list keeps its pixel spacing.
    float firstY = y - h / 2 + kListFirstRow;
    for (int i = 0; i < kUiListRows; i++) {
        UiOptionButton *row = new UiOptionButton(parent);
        row->SetPosition(x, firstY + kListRowPitch * (float)i, true);
        row->SetSize(w, rowHeight, true);
        row->hitX = row->hitY = 0;
        row->hitW = w;
        row->hitH = kListRowHitHeight;
        row->groupId = kUiListRowGroup;
        row->id = kUiListRowId;
        row->captionOffsetY = -3;
        row->fitCaption = true; // a long file name must not run out of the list
        rows[i] = row;
    }
}

void UiListBox::HideUnused(bool show)
{
    for (UiOptionButton *row : rows)
        if (row && strcasecmp(row->caption, "UNUSED") != 0)
            row->visible = show;
}

UiOptionButton *UiListBox::GetRow(int index) const
{
    return index >= 0 && index < kUiListRows ? rows[index] : nullptr;
}

UiOptionButton *UiListBox::FirstUnselectedRow() const
{
    for (UiOptionButton *row : rows)
        if (row && row->state == 0)
            return row;
    return nullptr;
}

/* ---- UiOptionGroup ---- */

UiOptionGroup::UiOptionGroup(UiWindow *window) : UiGadget(window)
{
    type = UI_OPTION_GROUP;
    if (window)
        window->AddGadget(this);
}

void UiOptionGroup::SetGroupId(int32_t value)
{
    groupId = value;
    if (value != -1)
        CollectMembers();
}

void UiOptionGroup::CollectMembers()
{
    memberCount = 0;
    if (!parent)
        return;
    for (int i = 0; i < parent->gadgetCount; i++) {
        UiOptionButton *option = dynamic_cast<UiOptionButton *>(parent->gadgets[i]);
        if (!option || option->type != UI_OPTION_BUTTON || option->groupId != groupId)
            continue;
        if (memberCount >= (uint32_t)kUiGroupMembersMax) {
            MKPrintf(3, "option group %d: more than %d members, \"%s\" left out\n", groupId, kUiGroupMembersMax,
                     option->name);
            continue;
        }
        members[memberCount] = option;
        memberX[memberCount] = option->x;
        memberY[memberCount] = option->y;
        memberCount++;
    }
}

void UiOptionGroup::MarkChosen()
{
    for (uint32_t i = 0; i < memberCount; i++)
        members[i]->chosenMark = keepsChosenInList && members[i] == chosen;
}

void UiOptionGroup::Choose(UiOptionButton *option)
{
    if (!option)
        return;
    if (keepsChosenInList) {
        chosen = option;
        MarkChosen();
        return;
    }
    if (chosen) {
        chosen->x = option->x;
        chosen->y = option->y;
        chosen->visible = true;
    }
    option->x = x;
    option->y = y;
    option->visible = false;
    chosen = option;
}

void UiOptionGroup::ChooseNone()
{
    for (uint32_t i = 0; chosen && !keepsChosenInList && i < memberCount; i++)
        if (members[i] == chosen) {
            chosen->x = open ? memberX[i] : x;
            chosen->y = open ? memberY[i] : y;
            chosen->visible = true;
        }
    chosen = nullptr;
    MarkChosen();
}

bool UiOptionGroup::OverOpenList() const
{
    if (!open || memberCount == 0 || !UiPressAdmits(this))
        return false;
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    left += hitX;
    top += hitY;
    float right = left + hitW, bottom = top + hitH;
    for (uint32_t i = 0; i < memberCount; i++) {
        const UiOptionButton *m = members[i];
        if (!m->visible)
            continue;
        float l, t;
        m->ScreenRect(&l, &t, memberX[i], memberY[i], m->w, m->h);
        left = std::fmin(left, l + m->hitX);
        top = std::fmin(top, t + m->hitY);
        right = std::fmax(right, l + m->hitX + m->hitW);
        bottom = std::fmax(bottom, t + m->hitY + m->hitH);
    }
    return gUiInput.x > left && gUiInput.x < right && gUiInput.y > top && gUiInput.y < bottom;
}

void UiOptionGroup::TakeClick()
{
    if (!gUiInput.leftPressed && !gUiInput.rightPressed)
        return;
    UiPressTaken(this);
    NotifyHover();
    gUiInput.leftPressed = gUiInput.leftHeld = 0;
    gUiInput.rightPressed = gUiInput.rightHeld = 0;
}

void UiOptionGroup::PlaceMembers()
{
    for (uint32_t i = 0; i < memberCount; i++) {
        UiOptionButton *m = members[i];
        if (m == chosen && !keepsChosenInList)
            continue;
        m->x = open ? memberX[i] : x;
        m->y = open ? memberY[i] : y;
        m->clickable = UiDistance2D(memberX[i], memberY[i], m->x, m->y) <= kGroupSnap;
    }
}

/*
 * The pointer rests where the chosen option was, over the list's place: gathered under the group at once, the
 * options leave nothing there to reopen it, whether the group updates before or after them.
 */
void UiOptionGroup::CloseOnChoice()
{
    open = false;
    shut = true;
    PlaceMembers();
}

/*
 * The list counts as under the pointer over the group, over any option and, while it is open, over the gaps
 * between them, so that the pointer can go straight from the group to any option without the list closing
 * under it. A click the options leave on the list is the list's: it never reaches what lies under the list.
 * A press off the list belongs to what it lands on, also in the frame in which the list closes: the pointer
 * may leave the list and press elsewhere between two frames.
 */
void UiOptionGroup::UpdateOpen()
{
    const bool wasOpen = open;
    const UiOptionButton *option = nullptr;
    for (uint32_t i = 0; i < memberCount && !option; i++)
        if (members[i]->visible && members[i]->HitTest())
            option = members[i];
    // An option that can take the click takes it in its own update, before or after this one.
    const bool optionTakes = open && option && option->clickable && (option->state != 0 || option->canDeselect);
    bool over = option || HitTest();
    if (!over && OverOpenList()) {
        over = true;
        NotifyHover();
    }
    // After a choice the list opens again only once the pointer has come back onto the group's button, or the
    // button is pressed: resting on it as the choice is made does not reopen the list.
    if (shut && (!over || gUiInput.leftPressed))
        shut = false;
    if (shut)
        over = false;
    // On the head: the group's own button, where a closed list gathers its options.
    const bool onHead = HitTest() && !(wasOpen && option);
    if (over != open) {
        open = over;
        // A click that opens the list asks for it.
        headAsked = open && onHead && gUiInput.leftPressed;
        if (open)
            GetUiServices().sound(UI_SOUND_OPEN);
    }
    // A click on the chosen option, listed in its place, closes the list as a choice would; so does a click on
    // the head of a list the user has asked for, as a desktop menu's does. The first click on the head of a list
    // the pointer opened on its way there is the hand asking for the list: it keeps it open.
    const bool headPressed = wasOpen && onHead && gUiInput.leftPressed;
    const bool closes = (keepsChosenInList && open && option && option == chosen && gUiInput.leftPressed) ||
                        (headPressed && headAsked);
    if (headPressed || (wasOpen && open && !onHead))
        headAsked = true;
    PlaceMembers();
    // A group without options is a picture, not a list: the controls over it keep their clicks.
    if (over && !optionTakes && memberCount > 0)
        TakeClick();
    if (closes)
        CloseOnChoice();
}

void UiOptionGroup::Update()
{
    if (HitTest())
        NotifyHover();
    if (groupId == -1)
        return;
    UpdateOpen();
    if (chosen)
        SetLookAll(chosen->looks[0].textId, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
}

/* ---- UiOptionButton ---- */

UiOptionButton::UiOptionButton(UiWindow *window) : UiGadget(window)
{
    type = UI_OPTION_BUTTON;
    state = 1;
    if (window)
        window->AddGadget(this);
}

void UiOptionButton::SetBaseSize(float bw, float bh)
{
    baseW = bw;
    baseH = bh;
    SetSize(bw, bh, false);
}

void UiOptionButton::SetScaleRange(float minimum, float maximum)
{
    minScale = minimum;
    maxScale = maximum;
}

bool UiOptionButton::IsMyGroup(const UiGadget *gadget) const
{
    return gadget && gadget->type == UI_OPTION_GROUP && gadget->GetParent() == parent && groupId != -1 &&
           static_cast<const UiOptionGroup *>(gadget)->groupId == groupId;
}

/*
 * Desktop menus take a press on the group, a slide down the list with the button held and a release over an
 * option as well as a click on the group and a second on the option. While the press that began on the group
 * is held, its options still see the pointer (and light up under it); the release over one that the pointer
 * came onto while the button was held chooses it as a click would. (A slow frame may read a quick click on the
 * group only once the pointer has gone on to an option: that release is not a slide.) The group keeps both the
 * press and the release from whatever lies beneath.
 */
bool UiOptionButton::PointerOver()
{
    if (HitTest())
        return true;
    const bool sliding = IsMyGroup(gUiInput.pressGadget) && UiPressOwnedBy(gUiInput.pressGadget);
    if (sliding && PointerInside()) {
        slidOnto = true;
        return true;
    }
    return false;
}

void UiOptionButton::Track()
{
    hovered = false;
    const bool releasing = IsMyGroup(gUiInput.leftReleasedFrom);
    if (PointerOver()) {
        if (clickable)
            NotifyHover();
        hovered = true;
    } else {
        slidOnto = false;
    }
    const bool released = releasing && slidOnto;
    if (!gUiInput.leftHeld)
        slidOnto = false;
    if (!hovered || !(gUiInput.leftPressed || released) || !clickable)
        return;
    if (state == 0 && !canDeselect)
        return;
    gUiInput.leftReleasedFrom = nullptr;
    UiPressTaken(this);
    Select();
    parent->ForEachOfType(UI_OPTION_GROUP, CloseGroupOnChoice);
    parent->CallHandler(this);
    gUiInput.leftPressed = gUiInput.leftHeld = 0;
    GetUiServices().sound(UI_SOUND_CLICK);
}

void UiOptionButton::DeselectSibling(UiGadget *gadget)
{
    UiOptionButton *option = dynamic_cast<UiOptionButton *>(gadget);
    UiOptionButton *selecting = gUiSelectingOption;
    if (option && selecting && selecting->groupId != -1 && option->groupId == selecting->groupId && option->state == 0)
        option->state = 1;
}

void UiOptionButton::SelectInGroup(UiGadget *gadget)
{
    // Group -1 is no group: a backdrop (a group with id -1) never takes a toggle (an option of group -1) for
    // its choice, which would move the toggle onto the backdrop and hide it.
    UiOptionGroup *group = dynamic_cast<UiOptionGroup *>(gadget);
    if (group && gUiSelectingOption && group->groupId != -1 && group->groupId == gUiSelectingOption->groupId)
        group->Choose(gUiSelectingOption);
}

void UiOptionButton::CloseGroupOnChoice(UiGadget *gadget)
{
    UiOptionGroup *group = dynamic_cast<UiOptionGroup *>(gadget);
    if (group && gUiSelectingOption && group->groupId != -1 && group->groupId == gUiSelectingOption->groupId)
        group->CloseOnChoice();
}

void UiOptionButton::Select()
{
    gUiSelectingOption = this;
    if (parent) {
        parent->ForEachOfType(UI_OPTION_BUTTON, DeselectSibling);
        parent->ForEachOfType(UI_OPTION_GROUP, SelectInGroup);
    }
    state = state == 0 ? 1 : 0;
}

void UiOptionButton::Update()
{
    Track();
    bool selected = state == 0;
    switch (animation) {
        case 1:
            scale = selected ? std::fmin(maxScale, scale + kScaleStep) : std::fmax(minScale, scale - kScaleStep);
            break;
        case 2:
            if (!selected) {
                angle = 0;
            } else {
                angle += 2;
                if (angle > 359)
                    angle -= 360;
            }
            break;
        case 3:
            if (!selected) {
                scale = std::fmax(minScale, scale - kScaleStep);
            } else {
                scale += pulseStep;
                if (scale < minScale || scale > maxScale)
                    pulseStep = -pulseStep;
            }
            break;
        default:
            break;
    }
}

void UiOptionButton::Render()
{
    if (animation == 1 || animation == 3)
        SetSize(baseW * scale, baseH * scale, false);
    int look = state == 0 ? 0 : 1;
    if (hovered && (state != 0 || canDeselect || lightsWhenChosen) && looks[2].texture != -1)
        look = 2;
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    DrawQuad(left, top, w, h, look);
    DrawCaption(look);
}
