/** @file frontend_bank_shared.cpp The frontend bank's shared pictures and the texts every screen shares.
 *
 * Folder 2 holds the plain screen background, which the windows tint; folder 3 the pieces every screen is
 * made of (tooltip box, panels, buttons in their looks, arrows, frame pieces, the close, minimise and
 * maximise buttons and the chooser box); folder 15 the three camera pads (move, turn, zoom) at rest and
 * with the arrow of each drag direction lit, and the Home button beside them.
 */
#include <cmath>

#include "railway/world/ui/frontend_bank.h"
#include "tools/writers/frontend_bank_parts.h"

namespace {

constexpr float kPi = 3.14159265f;

/** The plain background: near white, so a window's tint gives its colour. */
Picture Background()
{
    Picture p(64, 64);
    RoundRect(p, 0, 0, 64, 64, 0, Hex(0xFFFFFF), Hex(0xE8ECF2), Hex(0xFFFFFF), 0);
    return p;
}

Picture TooltipBox()
{
    Picture p(64, 32);
    RoundRect(p, 0.5f, 0.5f, 63.5f, 31.5f, 6, Hex(0xFFF6C8, 0.96f), Hex(0xF2E4A0, 0.96f), Hex(0x5A4A1A), 1.2f);
    return p;
}

/** A light panel for bars and question boxes: captions are drawn dark over it. */
Picture Panel()
{
    Picture p(128, 64);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 63.5f, 8, Hex(0xF4F7FC, 0.94f), Hex(0xD2DAE8, 0.94f), Hex(0x4A6490), 2);
    Line(p, 8, 4, 120, 4, 1, Hex(0xFFFFFF, 0.8f));
    return p;
}

/** Where a push button's or chooser's face lies in its 32 rows (see kFrontendFaceTop). */
constexpr float kButtonTop = kFrontendFaceTop, kButtonBottom = kFrontendFaceBottom;

/** A push button: top and bottom fill, border, and a light line along its top. Light, as captions are dark. */
Picture Button(uint32_t top, uint32_t bottom, uint32_t border)
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, kButtonTop, 127.5f, kButtonBottom, 6, Hex(top), Hex(bottom), Hex(border), 1.5f);
    Line(p, 8, kButtonTop + 2, 120, kButtonTop + 2, 1, Hex(0xFFFFFF, 0.35f));
    return p;
}

/** The chosen look of a list row or an option: a clear blue with a mark at its left end, told at a glance from
 *  the plain button and from the lit one under the pointer. */
Picture ChosenButton()
{
    Picture p = Button(0x9CC8FF, 0x4C88DC, 0x163A78);
    const float middle = (kButtonTop + kButtonBottom) / 2, half = (kButtonBottom - kButtonTop) / 4;
    Triangle(p, kFrontendMarkLeft, middle - half, kFrontendMarkLeft, middle + half, kFrontendMarkEnd, middle,
             Hex(0x163A78));
    return p;
}

/** An arrow of a length pointing at an angle (0 right, pi / 2 down) about a centre. */
void Arrow(Picture &p, float cx, float cy, float length, float angle, Colour c)
{
    float dx = std::cos(angle), dy = std::sin(angle);
    float head = length * 0.45f;
    float tipX = cx + dx * length / 2, tipY = cy + dy * length / 2;
    float baseX = tipX - dx * head, baseY = tipY - dy * head;
    Line(p, cx - dx * length / 2, cy - dy * length / 2, baseX, baseY, length * 0.18f, c);
    Triangle(p, tipX, tipY, baseX - dy * head * 0.6f, baseY + dx * head * 0.6f, baseX + dy * head * 0.6f,
             baseY - dx * head * 0.6f, c);
}

/** A round arrow button pointing at an angle. */
Picture ArrowButton(float angle)
{
    Picture p(32, 32);
    Disc(p, 16, 16, 14.5f, Hex(0xE8F0FF), Hex(0xA8B8D4), Hex(0x2A3A58), 1.5f);
    Arrow(p, 16, 16, 18, angle, Hex(0x1C2C48));
    return p;
}

/** A text field, drawn where the name field answers (its left columns and top rows, see kFrontendFieldWide) with a
 *  pixel to spare; the hover look has a lit border. */
Picture TextField(bool hover)
{
    Picture p(128, 32);
    const float right = 128 * kFrontendFieldHitWide / kFrontendFieldWide - 1.5f, bottom = kFrontendFieldHitRows - 1.5f;
    RoundRect(p, 0.5f, 1.5f, right, bottom, 4, Hex(0xF6F8FB), Hex(0xDCE2EA), Hex(hover ? 0xF0B030 : 0x4A5A75),
              hover ? 2.0f : 1.5f);
    return p;
}

/** A frame piece: a bordered panel, with an ornament at one corner for the corner pieces. */
Picture Frame(int corner)
{
    Picture p(64, 64);
    RoundRect(p, 0.5f, 0.5f, 63.5f, 63.5f, 5, Hex(0x2C3C58, 0.85f), Hex(0x1A2438, 0.85f), Hex(0xC8A850), 2);
    if (corner) {
        float x = corner > 0 ? 52 : 12;
        Disc(p, x, 12, 6, Hex(0xF0D070), Hex(0xB08830), Hex(0x6A5018), 1);
        Line(p, corner > 0 ? 8 : 56, 12, x, 12, 1.5f, Hex(0xC8A850));
        Line(p, x, 52, x, 12, 1.5f, Hex(0xC8A850));
    }
    return p;
}

/** The close button: a red disc with a cross. */
Picture Close()
{
    Picture p(32, 28);
    Disc(p, 16, 14, 12.5f, Hex(0xF07060), Hex(0xB02818), Hex(0x501008), 1.5f);
    Line(p, 11, 9, 21, 19, 2.5f, Hex(0xFFFFFF));
    Line(p, 21, 9, 11, 19, 2.5f, Hex(0xFFFFFF));
    return p;
}

/** Minimise (a bar) and maximise (a box) buttons. */
Picture WindowButton(bool maximise)
{
    Picture p(32, 28);
    Disc(p, 16, 14, 12.5f, Hex(0x8CA8D8), Hex(0x3A5888), Hex(0x18284A), 1.5f);
    if (maximise)
        RoundRect(p, 10, 8, 22, 20, 1, Hex(0, 0), Hex(0, 0), Hex(0xFFFFFF), 2);
    else
        Line(p, 10, 18, 22, 18, 2.5f, Hex(0xFFFFFF));
    return p;
}

/** The large translucent screen background. */
Picture BigPanel()
{
    Picture p(128, 128);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 127.5f, 10, Hex(0xFFFFFF), Hex(0xE4E8F0), Hex(0x90A0B8), 2);
    return p;
}

/** A scroll arrow on a small square. */
Picture ScrollArrow(float angle)
{
    Picture p(32, 32);
    RoundRect(p, 0.5f, 0.5f, 31.5f, 31.5f, 5, Hex(0x5070A0), Hex(0x2C4470), Hex(0xC0D0F0), 1.5f);
    Arrow(p, 16, 16, 18, angle, Hex(0xFFFFFF));
    return p;
}

/** The chooser box: a field with a drop-down arrow in its right end, in a push button's rows, as its options
 *  open under it. */
Picture Chooser(bool hover)
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, kButtonTop, 127.5f, kButtonBottom, 6, Hex(hover ? 0xFFF4CC : 0xEEF2F8),
              Hex(hover ? 0xF0C458 : 0xB4C0D4), Hex(0x4A6490), 1.5f);
    const float middle = (kButtonTop + kButtonBottom) / 2;
    Line(p, 108, kButtonTop + 3, 108, kButtonBottom - 3, 1, Hex(0x4A6490, 0.6f));
    Triangle(p, 112, middle - 3.5f, 124, middle - 3.5f, 118, middle + 4.5f, Hex(0x24344C));
    return p;
}

/* ---- The camera pads ---- */

enum PadKind { PAD_MOVE, PAD_TURN, PAD_ZOOM };

/** A pad's face; its four (or two) arrows dim, the lit one (if any) bright. */
Picture Pad(PadKind kind, float litAngle, bool lit, int zoomLit)
{
    Picture p(64, 64);
    uint32_t face = kind == PAD_MOVE ? 0x3A6EA8 : kind == PAD_TURN ? 0x3A8A5A : 0x8A5AA8;
    RoundRect(p, 1, 1, 63, 63, 12, Mix(Hex(face), Hex(0xFFFFFF), 0.25f), Hex(face), Hex(0xE8F0FF), 2);
    Colour dim = Hex(0xFFFFFF, 0.45f), bright = Hex(0xFFE060);
    if (kind == PAD_MOVE) {
        for (int k = 0; k < 4; k++)
            Arrow(p, 32 + 15 * std::cos(k * kPi / 2), 32 + 15 * std::sin(k * kPi / 2), 16, k * kPi / 2, dim);
        Disc(p, 32, 32, 4, Hex(0xFFFFFF), Hex(0xD0D8E8), Hex(0xFFFFFF), 0);
    } else if (kind == PAD_TURN) {
        for (int k = 0; k < 20; k++) {
            float a0 = kPi * 0.15f + k * kPi * 0.085f, a1 = a0 + kPi * 0.085f;
            Line(p, 32 + 17 * std::cos(a0), 32 + 17 * std::sin(a0), 32 + 17 * std::cos(a1), 32 + 17 * std::sin(a1), 3,
                 dim);
        }
        float a = kPi * 0.15f + 20 * kPi * 0.085f;
        Arrow(p, 32 + 17 * std::cos(a), 32 + 17 * std::sin(a), 12, a + kPi / 2, dim);
    } else {
        Disc(p, 27, 27, 12, Hex(0, 0), Hex(0, 0), zoomLit ? bright : Hex(0xFFFFFF), 3);
        Line(p, 36, 36, 50, 50, 5, zoomLit ? bright : Hex(0xFFFFFF));
        Line(p, 21, 27, 33, 27, 2.5f, zoomLit ? bright : Hex(0xFFFFFF));
        if (zoomLit != 2)
            Line(p, 27, 21, 27, 33, 2.5f, zoomLit ? bright : Hex(0xFFFFFF));
    }
    if (lit)
        Arrow(p, 32 + 14 * std::cos(litAngle), 32 + 14 * std::sin(litAngle), 26, litAngle, bright);
    return p;
}

/** The Home button beside the pads: a pad's face in amber with a white house on it. */
Picture HomePad()
{
    Picture p(64, 64);
    const uint32_t face = 0xA8783A;
    RoundRect(p, 1, 1, 63, 63, 12, Mix(Hex(face), Hex(0xFFFFFF), 0.25f), Hex(face), Hex(0xE8F0FF), 2);
    const Colour white = Hex(0xFFFFFF), door = Hex(face);
    Triangle(p, 32, 12, 11, 31, 53, 31, white);
    RoundRect(p, 17, 30, 47, 52, 1.5f, white, white, white, 0);
    RoundRect(p, 28, 39, 36, 52, 1.5f, door, door, door, 0);
    return p;
}

/** Drag directions as angles: right 0, down pi / 2. */
constexpr float kLeft = kPi, kRight = 0, kUp = -kPi / 2, kDown = kPi / 2;
constexpr float kUpLeft = -kPi * 0.75f, kUpRight = -kPi / 4, kDownRight = kPi / 4, kDownLeft = kPi * 0.75f;

const FrontendLook kLooks[] = {
    {2, 0, "screen_background", Background},
    {3, 4, "tooltip_box", TooltipBox},
    {3, 5, "panel", Panel},
    {3, 6, "button", [] { return Button(0xEEF2F8, 0xB4C0D4, 0x4A6490); }},
    {3, 7, "button_lit", [] { return Button(0xFFF4CC, 0xF0C458, 0x8A6418); }},
    {3, 8, "arrow_left", [] { return ArrowButton(kLeft); }},
    {3, 9, "arrow_right", [] { return ArrowButton(kRight); }},
    {3, 10, "button_chosen", ChosenButton},
    {3, 11, "field_hover", [] { return TextField(true); }},
    {3, 12, "field", [] { return TextField(false); }},
    {3, 17, "frame_corner", [] { return Frame(1); }},
    {3, 18, "frame", [] { return Frame(0); }},
    {3, 19, "frame_corner_left", [] { return Frame(-1); }},
    {3, 20, "frame_left", [] { return Frame(0); }},
    {3, 25, "close", Close},
    {3, 27, "button_active", [] { return Button(0xF8D070, 0xD89A30, 0x6A4A10); }},
    {3, 28, "big_panel", BigPanel},
    {3, 29, "scroll_up", [] { return ScrollArrow(kUp); }},
    {3, 30, "scroll_down", [] { return ScrollArrow(kDown); }},
    {3, 32, "maximise", [] { return WindowButton(true); }},
    {3, 33, "minimise", [] { return WindowButton(false); }},
    {3, 36, "chooser_hover", [] { return Chooser(true); }},
    {3, 37, "chooser", [] { return Chooser(false); }},
    {15, 0, "move_pad", [] { return Pad(PAD_MOVE, 0, false, 0); }},
    {15, 1, "move_left", [] { return Pad(PAD_MOVE, kLeft, true, 0); }},
    {15, 2, "move_right", [] { return Pad(PAD_MOVE, kRight, true, 0); }},
    {15, 3, "move_up", [] { return Pad(PAD_MOVE, kUp, true, 0); }},
    {15, 4, "move_down", [] { return Pad(PAD_MOVE, kDown, true, 0); }},
    {15, 5, "zoom_pad", [] { return Pad(PAD_ZOOM, 0, false, 0); }},
    {15, 6, "zoom_in", [] { return Pad(PAD_ZOOM, 0, false, 1); }},
    {15, 7, "zoom_out", [] { return Pad(PAD_ZOOM, 0, false, 2); }},
    {15, 8, "turn_down_right", [] { return Pad(PAD_TURN, kDownRight, true, 0); }},
    {15, 9, "move_up_left", [] { return Pad(PAD_MOVE, kUpLeft, true, 0); }},
    {15, 10, "move_up_right", [] { return Pad(PAD_MOVE, kUpRight, true, 0); }},
    {15, 11, "move_down_right", [] { return Pad(PAD_MOVE, kDownRight, true, 0); }},
    {15, 12, "move_down_left", [] { return Pad(PAD_MOVE, kDownLeft, true, 0); }},
    {15, 13, "turn_up_left", [] { return Pad(PAD_TURN, kUpLeft, true, 0); }},
    {15, 14, "turn_up", [] { return Pad(PAD_TURN, kUp, true, 0); }},
    {15, 15, "turn_up_right", [] { return Pad(PAD_TURN, kUpRight, true, 0); }},
    {15, 16, "turn_left", [] { return Pad(PAD_TURN, kLeft, true, 0); }},
    {15, 17, "turn_pad", [] { return Pad(PAD_TURN, 0, false, 0); }},
    {15, 18, "turn_right", [] { return Pad(PAD_TURN, kRight, true, 0); }},
    {15, 19, "turn_down_left", [] { return Pad(PAD_TURN, kDownLeft, true, 0); }},
    {15, 20, "turn_down", [] { return Pad(PAD_TURN, kDown, true, 0); }},
    {15, 21, "home_pad", HomePad},
};

const FrontendText kTexts[] = {
    {59, "Scroll left"},
    {60, "Scroll right"},
    {306, "Move the camera: hold and drag"},
    {307, "Turn the camera: hold and drag"},
    {308, "Zoom the camera: hold and drag up or down"},
    {309, "Back to the table, or to the chosen work (Home)"},
};

} // namespace

FrontendBankPart FrontendBankShared()
{
    return MakeFrontendBankPart("shared", kLooks, kTexts);
}
