/** @file frontend_bank_controls.cpp The generic control looks of the frontend bank: buttons, boxes, list rows,
 *  option buttons and a dial, with a few captions and tips. They sit in the bank's last folders, apart from the
 *  screens' own pictures. */
#include <cmath>

#include "railway/world/ui/frontend_bank.h"
#include "tools/writers/frontend_bank_parts.h"

namespace {

// Paints the control pictures with fixed sizes and colours and ties each to a folder and user
// value in a table of paint functions. Building the table paints nothing; a picture comes into
// being when its entry's function is called. That function pointer takes no arguments, so painters
// with parameters are wrapped in captureless lambdas while the others are listed directly. The
// exported function hands the picture and string tables on together as one part.
Picture Button(uint32_t top, uint32_t bottom, uint32_t border, uint32_t shine)
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 31.5f, 8, Hex(top), Hex(bottom), Hex(border), 1.5f);
    // The pressed look passes its own top fill colour as the shine, so this line nearly disappears
    // there, while the other two looks show it in white.
    Line(p, 8, 3, 120, 3, 1, Hex(shine, 0.5f));
    return p;
}

Picture TooltipBox()
{
    Picture p(64, 32);
    RoundRect(p, 0.5f, 0.5f, 63.5f, 31.5f, 6, Hex(0x2B2B33, 0.95f), Hex(0x18181E, 0.95f), Hex(0xD8D8E0), 1.2f);
    return p;
}

Picture Panel()
{
    Picture p(128, 128);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 127.5f, 10, Hex(0x1E283A, 0.9f), Hex(0x121A28, 0.9f), Hex(0x6A7D9E), 2);
    Line(p, 10, 20, 118, 20, 1, Hex(0x6A7D9E, 0.6f));
    return p;
}

Picture TextField()
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 31.5f, 4, Hex(0xDCE2EA), Hex(0xF6F8FB), Hex(0x4A5A75), 1.5f);
    return p;
}

Picture Row(bool selected)
{
    // Both looks share one size and outline, so selecting a row changes its colours without
    // shifting its edges.
    Picture p(128, 16);
    if (selected)
        RoundRect(p, 0.5f, 0.5f, 127.5f, 15.5f, 3, Hex(0x4A82C8), Hex(0x2C5A98), Hex(0x9CC4F0), 1);
    else
        RoundRect(p, 0.5f, 0.5f, 127.5f, 15.5f, 3, Hex(0x2E3A4E), Hex(0x253042), Hex(0x3E4C64), 1);
    return p;
}

Picture Option(int kind)
{
    Picture p(32, 32);
    // Indexed directly by kind, so the option constants must stay within 0 to 2 and the colours
    // must follow their values.
    const uint32_t ring[3] = {0x9CC4F0, 0x7A8AA4, 0xD0E4FF};
    Disc(p, 16, 16, 14, Hex(0x2E3A4E), Hex(0x1E2838), Hex(ring[kind]), 2.5f);
    if (kind == FRONTEND_OPTION_SELECTED)
        Disc(p, 16, 16, 7, Hex(0x8CD0FF), Hex(0x3A8AE0), Hex(0x3A8AE0), 0);
    // The clear look matches neither test and stays an empty ring.
    if (kind == FRONTEND_OPTION_HOVER)
        Disc(p, 16, 16, 5, Hex(0x8CA4C8, 0.6f), Hex(0x8CA4C8, 0.6f), Hex(0x8CA4C8, 0.6f), 0);
    return p;
}

Picture Dial()
{
    Picture p(64, 64);
    Disc(p, 32, 32, 30, Hex(0x46566E), Hex(0x222C3C), Hex(0xB8C8E0), 2.5f);
    // Twelve ticks stand 30 degrees apart, clockwise from the top, as sine drives x and the cosine
    // is subtracted from y. For i = 3 the angle is a quarter turn and the tick runs from (54, 32)
    // to (58, 32). Each third tick is drawn at width 2, the rest at 1.
    for (int i = 0; i < 12; i++) {
        float a = (float)i * 3.14159265f / 6;
        Line(p, 32 + 22 * std::sin(a), 32 - 22 * std::cos(a), 32 + 26 * std::sin(a), 32 - 26 * std::cos(a),
             i % 3 ? 1.0f : 2.0f, Hex(0xE0E8F4));
    }
    Disc(p, 32, 32, 4, Hex(0xE0E8F4), Hex(0xA0B0C8), Hex(0x606C80), 1);
    return p;
}

Picture Marker(uint32_t colour)
{
    Picture p(16, 16);
    // The second fill colour is mixed from the given one and black, so a new marker needs just one
    // colour.
    Disc(p, 8, 8, 6.5f, Hex(colour), Mix(Hex(colour), Hex(0), 0.4f), Hex(0xFFFFFF), 1.2f);
    return p;
}

const FrontendLook kLooks[] = {
    {FRONTEND_BUTTONS, FRONTEND_BUTTON_NORMAL, "button_normal",
     [] { return Button(0x3E5070, 0x243248, 0x8FA4C4, 0xFFFFFF); }},
    {FRONTEND_BUTTONS, FRONTEND_BUTTON_HOVER, "button_hover",
     [] { return Button(0x5878A8, 0x34507C, 0xD0E0F8, 0xFFFFFF); }},
    {FRONTEND_BUTTONS, FRONTEND_BUTTON_PRESSED, "button_pressed",
     [] { return Button(0x1C2536, 0x34455F, 0x6F83A3, 0x1C2536); }},
    {FRONTEND_BOXES, FRONTEND_TOOLTIP_BOX, "tooltip_box", TooltipBox},
    {FRONTEND_BOXES, FRONTEND_PANEL, "panel", Panel},
    {FRONTEND_BOXES, FRONTEND_TEXT_FIELD, "text_field", TextField},
    {FRONTEND_LISTS, FRONTEND_ROW, "row", [] { return Row(false); }},
    {FRONTEND_LISTS, FRONTEND_ROW_SELECTED, "row_selected", [] { return Row(true); }},
    {FRONTEND_OPTIONS, FRONTEND_OPTION_SELECTED, "option_on", [] { return Option(FRONTEND_OPTION_SELECTED); }},
    {FRONTEND_OPTIONS, FRONTEND_OPTION_CLEAR, "option_off", [] { return Option(FRONTEND_OPTION_CLEAR); }},
    {FRONTEND_OPTIONS, FRONTEND_OPTION_HOVER, "option_hover", [] { return Option(FRONTEND_OPTION_HOVER); }},
    {FRONTEND_DIALS, FRONTEND_DIAL, "dial", Dial},
    {FRONTEND_DIALS, FRONTEND_MARKER_A, "marker_a", [] { return Marker(0xF0C040); }},
    {FRONTEND_DIALS, FRONTEND_MARKER_B, "marker_b", [] { return Marker(0xE05050); }},
};

const FrontendText kTexts[] = {
    {FRONTEND_STR_OK, "OK"},
    {FRONTEND_STR_CANCEL, "Cancel"},
    {FRONTEND_STR_BACK, "Back"},
    {FRONTEND_STR_NEXT, "Next"},
    {FRONTEND_STR_HELP, "Help"},
    {FRONTEND_STR_OPTIONS, "Options"},
    {FRONTEND_STR_NAME, "Name"},
    {FRONTEND_STR_TIP_CLICK, "Click to go on"},
    {FRONTEND_STR_TIP_HOLD, "Hold to repeat"},
    {FRONTEND_STR_TIP_TYPE, "Type a name here"},
    {FRONTEND_STR_TIP_CHOOSE, "Choose one"},
    {FRONTEND_STR_TIP_DRAG, "Drag the window by its frame"},
    {FRONTEND_STR_SMALL, "Small"},
    {FRONTEND_STR_MEDIUM, "Medium"},
    {FRONTEND_STR_LARGE, "Large"},
};

} // namespace

FrontendBankPart FrontendBankControls()
{
    // The counts come from the array types, so a new entry in either table needs no change here.
    // The part keeps pointers to the arrays, which is sound because they have static storage.
    return MakeFrontendBankPart("controls", kLooks, kTexts);
}
