/** @file frontend_bank_front.cpp The frontend bank's pictures and strings for mode select, main menu, location
 *  and shopping screens.
 *
 * Folder 1 holds the MODE SELECT bar: one icon per screen in its plain look (user values 0 to 8, the screen
 * modes) and its chosen look (9 to 17), the bar's backdrop (27), the logo (28) and the two looks of the
 * interface toggle (29 hidden, 30 shown). Folder 4 holds the location screen's room pictures (0 garage,
 * 1 loft, 2 no room, 3 games room, 4 bedroom) and the picture shown before a room is chosen (19).
 */
#include <cmath>

#include "tools/writers/frontend_bank_parts.h"

namespace {

constexpr float kPi = 3.14159265f;

/* ---- MODE SELECT icons, drawn on a 64 x 64 tile ---- */

/** A filled box. */
void Box(Picture &p, float x0, float y0, float x1, float y1, Colour c)
{
    RoundRect(p, x0, y0, x1, y1, 1.5f, c, c, c, 0);
}

void GlyphFiles(Picture &p, Colour c, Colour back)
{
    // A floppy disc: body, shutter and label.
    RoundRect(p, 16, 14, 48, 50, 3, c, c, c, 0);
    Box(p, 22, 14, 42, 26, back);
    Box(p, 35, 16, 40, 24, c);
    Box(p, 21, 33, 43, 50, back);
    Line(p, 24, 38, 40, 38, 1.5f, c);
    Line(p, 24, 43, 40, 43, 1.5f, c);
}

void GlyphHouse(Picture &p, Colour c, Colour back)
{
    Triangle(p, 32, 12, 12, 30, 52, 30, c);
    Box(p, 17, 29, 47, 51, c);
    Box(p, 28, 38, 36, 51, back);
    Box(p, 39, 33, 44, 38, back);
}

void GlyphTable(Picture &p, Colour c, Colour)
{
    Box(p, 10, 24, 54, 30, c);
    Box(p, 14, 30, 19, 50, c);
    Box(p, 45, 30, 50, 50, c);
    Line(p, 19, 40, 45, 40, 2, c);
}

void GlyphHills(Picture &p, Colour c, Colour)
{
    Disc(p, 45, 20, 6, c, c, c, 0);
    Triangle(p, 8, 50, 26, 22, 42, 50, c);
    Triangle(p, 28, 50, 42, 32, 56, 50, c);
}

void GlyphRails(Picture &p, Colour c, Colour)
{
    for (int k = 0; k < 5; k++) {
        float y = 16 + k * 8.5f, half = 9 + k * 3.0f;
        Line(p, 32 - half - 3, y, 32 + half + 3, y, 2.5f, c);
    }
    Line(p, 27, 12, 16, 54, 2.5f, c);
    Line(p, 37, 12, 48, 54, 2.5f, c);
}

void GlyphTree(Picture &p, Colour c, Colour)
{
    Box(p, 29, 38, 35, 52, c);
    Triangle(p, 32, 10, 16, 32, 48, 32, c);
    Triangle(p, 32, 20, 14, 42, 50, 42, c);
}

void GlyphLoco(Picture &p, Colour c, Colour back)
{
    Box(p, 10, 24, 40, 42, c);    // boiler
    Box(p, 38, 16, 54, 42, c);    // cab
    Box(p, 42, 20, 50, 27, back); // cab window
    Box(p, 14, 14, 20, 24, c);    // chimney
    Disc(p, 18, 46, 6, c, c, back, 1.5f);
    Disc(p, 33, 46, 6, c, c, back, 1.5f);
    Disc(p, 48, 46, 6, c, c, back, 1.5f);
}

void GlyphDial(Picture &p, Colour c, Colour)
{
    for (int k = 0; k <= 6; k++) {
        float a = kPi + k * kPi / 6;
        Line(p, 32 + 16 * std::cos(a), 40 + 16 * std::sin(a), 32 + 21 * std::cos(a), 40 + 21 * std::sin(a), 2.5f, c);
    }
    Line(p, 32, 40, 44, 24, 3, c);
    Disc(p, 32, 40, 5, c, c, c, 0);
    Box(p, 12, 46, 52, 50, c);
}

void GlyphCart(Picture &p, Colour c, Colour)
{
    Line(p, 8, 14, 16, 14, 2.5f, c);
    Line(p, 16, 14, 22, 40, 2.5f, c);
    Triangle(p, 17, 20, 54, 20, 49, 36, c);
    Triangle(p, 17, 20, 49, 36, 21, 36, c);
    Line(p, 22, 40, 48, 40, 2.5f, c);
    Disc(p, 25, 47, 4, c, c, c, 0);
    Disc(p, 45, 47, 4, c, c, c, 0);
}

typedef void (*Glyph)(Picture &p, Colour c, Colour back);

/** The glyph of each screen mode. */
const Glyph kGlyphs[9] = {GlyphFiles, GlyphHouse, GlyphTable, GlyphHills, GlyphRails,
                          GlyphTree,  GlyphLoco,  GlyphDial,  GlyphCart};

/** A mode icon: a rounded tile, gold when the screen is chosen. */
Picture ModeIcon(int mode, bool chosen)
{
    Picture p(64, 64);
    Colour back = chosen ? Hex(0xC88A20) : Hex(0x2C4068);
    RoundRect(p, 1, 1, 63, 63, 12, chosen ? Hex(0xF6C858) : Hex(0x46649A), back, chosen ? Hex(0xFFF4D0) : Hex(0x9CB4DC),
              2.5f);
    kGlyphs[mode](p, chosen ? Hex(0x3A2406) : Hex(0xF2F6FF), back);
    return p;
}

/** The bar behind the icons. */
Picture Backdrop()
{
    Picture p(256, 64);
    RoundRect(p, 0, 0, 256, 62, 0, Hex(0x30466E, 0.92f), Hex(0x142036, 0.92f), Hex(0x30466E, 0.92f), 0);
    Line(p, 0, 62, 256, 62, 2, Hex(0xC8A850));
    return p;
}

/** The logo: a little engine on a rail, in a badge. */
Picture Logo()
{
    Picture p(64, 32);
    RoundRect(p, 1, 1, 63, 31, 8, Hex(0xF6C858), Hex(0xC88A20), Hex(0xFFF4D0), 1.5f);
    Colour ink = Hex(0x3A2406);
    Line(p, 8, 26, 56, 26, 2, ink);
    Box(p, 14, 12, 36, 22, ink);
    Box(p, 34, 7, 46, 22, ink);
    Box(p, 17, 6, 21, 12, ink);
    Disc(p, 20, 23, 3, ink, ink, ink, 0);
    Disc(p, 40, 23, 3, ink, ink, ink, 0);
    return p;
}

/** The interface toggle: a chevron pointing down (show it again) or up (hide it). */
Picture Toggle(bool hidden)
{
    Picture p(32, 32);
    Disc(p, 16, 16, 14.5f, Hex(hidden ? 0xF6C858 : 0x46649A), Hex(hidden ? 0xC88A20 : 0x2C4068), Hex(0xFFFFFF), 1.5f);
    Colour ink = Hex(hidden ? 0x3A2406 : 0xFFFFFF);
    float tip = hidden ? 21 : 11, base = hidden ? 12 : 20;
    Line(p, 9, base, 16, tip, 3, ink);
    Line(p, 23, base, 16, tip, 3, ink);
    return p;
}

/* ---- Location pictures, 128 x 128 ---- */

/** The model table seen from the front, with an oval of track on it. */
void ModelTable(Picture &p)
{
    Box(p, 30, 78, 98, 90, Hex(0x6A4A2A));
    Box(p, 34, 90, 38, 112, Hex(0x4A3018));
    Box(p, 90, 90, 94, 112, Hex(0x4A3018));
    RoundRect(p, 30, 70, 98, 80, 2, Hex(0x5AA048), Hex(0x3A7A30), Hex(0x2A5A20), 1);
    RoundRect(p, 38, 72, 90, 78, 3, Hex(0, 0), Hex(0, 0), Hex(0x303030), 1.2f);
}

/** Walls and a floor in two colours. */
void Room(Picture &p, uint32_t wall, uint32_t floor)
{
    RoundRect(p, 0, 0, 128, 128, 0, Mix(Hex(wall), Hex(0xFFFFFF), 0.15f), Hex(wall), Hex(wall), 0);
    Triangle(p, 0, 128, 20, 88, 108, 88, Hex(floor));
    Triangle(p, 0, 128, 108, 88, 128, 128, Hex(floor));
    Triangle(p, 108, 88, 128, 128, 128, 88, Hex(floor));
    Triangle(p, 0, 88, 20, 88, 0, 128, Hex(floor));
    Line(p, 0, 88, 128, 88, 1.5f, Mix(Hex(wall), Hex(0), 0.4f));
}

Picture Garage()
{
    Picture p(128, 128);
    Room(p, 0x9098A0, 0x5A5E62);
    RoundRect(p, 14, 14, 114, 70, 2, Hex(0xC8CCD0), Hex(0xA8ACB0), Hex(0x606468), 1.5f); // roller door
    for (int k = 1; k < 7; k++)
        Line(p, 16, 14 + k * 8.0f, 112, 14 + k * 8.0f, 1, Hex(0x707478));
    Box(p, 8, 60, 22, 86, Hex(0xB03A2A)); // tool chest
    ModelTable(p);
    return p;
}

Picture Loft()
{
    Picture p(128, 128);
    Room(p, 0xC8A878, 0x8A6A48);
    Triangle(p, 0, 0, 64, 0, 0, 50, Hex(0x6A4A2A)); // sloping roof
    Triangle(p, 64, 0, 128, 0, 128, 50, Hex(0x6A4A2A));
    RoundRect(p, 50, 12, 78, 34, 2, Hex(0x9CD0F8), Hex(0x5AA0E0), Hex(0x4A3018), 2); // roof light
    Line(p, 64, 12, 64, 34, 1.5f, Hex(0x4A3018));
    Box(p, 104, 58, 122, 86, Hex(0x8A5A2A)); // trunk
    ModelTable(p);
    return p;
}

Picture NoRoom()
{
    Picture p(128, 128);
    RoundRect(p, 0, 0, 128, 128, 0, Hex(0x2A3A5A), Hex(0x0E1628), Hex(0x2A3A5A), 0);
    for (int k = 0; k < 12; k++) // a few stars
        Disc(p, (float)(11 + (k * 37) % 108), (float)(8 + (k * 23) % 50), 1.2f, Hex(0xFFFFFF), Hex(0xFFFFFF),
             Hex(0xFFFFFF), 0);
    ModelTable(p);
    return p;
}

Picture GamesRoom()
{
    Picture p(128, 128);
    Room(p, 0x7A3A3A, 0x4A2A1A);
    Disc(p, 22, 34, 11, Hex(0xF0E0B0), Hex(0xD0C090), Hex(0x202020), 2); // dartboard
    Disc(p, 22, 34, 6, Hex(0xB02020), Hex(0x902020), Hex(0x202020), 1);
    Disc(p, 22, 34, 2, Hex(0x208020), Hex(0x208020), Hex(0x208020), 0);
    RoundRect(p, 80, 64, 124, 84, 2, Hex(0x2A9A4A), Hex(0x1A7A3A), Hex(0x4A2A10), 3); // snooker table
    Disc(p, 92, 72, 2, Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xFFFFFF), 0);
    Disc(p, 106, 76, 2, Hex(0xD02020), Hex(0xD02020), Hex(0xD02020), 0);
    ModelTable(p);
    return p;
}

Picture Bedroom()
{
    Picture p(128, 128);
    Room(p, 0x7A9AC8, 0x9A7A5A);
    RoundRect(p, 84, 14, 116, 44, 2, Hex(0xBCE0FF), Hex(0x7AB8F0), Hex(0xFFFFFF), 2.5f); // window
    Line(p, 100, 14, 100, 44, 2, Hex(0xFFFFFF));
    Box(p, 4, 62, 8, 90, Hex(0x5A3A1A));                                            // bed head
    RoundRect(p, 6, 72, 28, 90, 2, Hex(0xE05A5A), Hex(0xB03A3A), Hex(0x7A2A2A), 1); // bed
    RoundRect(p, 8, 68, 18, 74, 2, Hex(0xFFFFFF), Hex(0xE0E0E0), Hex(0xA0A0A0), 1); // pillow
    ModelTable(p);
    return p;
}

/** Before a room is chosen: a question mark on a plain tile. */
Picture NoChoice()
{
    Picture p(128, 128);
    RoundRect(p, 0, 0, 128, 128, 0, Hex(0x46649A), Hex(0x2C4068), Hex(0x46649A), 0);
    Colour ink = Hex(0xFFFFFF, 0.8f);
    for (int k = 0; k <= 16; k++) {
        float a0 = -kPi + k * kPi * 1.3f / 16, a1 = a0 + kPi * 1.3f / 16;
        Line(p, 64 + 18 * std::cos(a0), 50 + 18 * std::sin(a0), 64 + 18 * std::cos(a1), 50 + 18 * std::sin(a1), 8, ink);
    }
    Line(p, 64 + 18 * std::cos(0.3f * kPi), 50 + 18 * std::sin(0.3f * kPi), 64, 82, 8, ink);
    Disc(p, 64, 100, 6, ink, ink, ink, 0);
    return p;
}

const FrontendLook kLooks[] = {
    {1, 0, "mode_files", [] { return ModeIcon(0, false); }},
    {1, 1, "mode_location", [] { return ModeIcon(1, false); }},
    {1, 2, "mode_table", [] { return ModeIcon(2, false); }},
    {1, 3, "mode_landscape", [] { return ModeIcon(3, false); }},
    {1, 4, "mode_track", [] { return ModeIcon(4, false); }},
    {1, 5, "mode_furniture", [] { return ModeIcon(5, false); }},
    {1, 6, "mode_trains", [] { return ModeIcon(6, false); }},
    {1, 7, "mode_control", [] { return ModeIcon(7, false); }},
    {1, 8, "mode_shopping", [] { return ModeIcon(8, false); }},
    {1, 9, "mode_files_on", [] { return ModeIcon(0, true); }},
    {1, 10, "mode_location_on", [] { return ModeIcon(1, true); }},
    {1, 11, "mode_table_on", [] { return ModeIcon(2, true); }},
    {1, 12, "mode_landscape_on", [] { return ModeIcon(3, true); }},
    {1, 13, "mode_track_on", [] { return ModeIcon(4, true); }},
    {1, 14, "mode_furniture_on", [] { return ModeIcon(5, true); }},
    {1, 15, "mode_trains_on", [] { return ModeIcon(6, true); }},
    {1, 16, "mode_control_on", [] { return ModeIcon(7, true); }},
    {1, 17, "mode_shopping_on", [] { return ModeIcon(8, true); }},
    {1, 27, "mode_backdrop", Backdrop},
    {1, 28, "logo", Logo},
    {1, 29, "interface_hidden", [] { return Toggle(true); }},
    {1, 30, "interface_shown", [] { return Toggle(false); }},
    {4, 0, "room_garage", Garage},
    {4, 1, "room_loft", Loft},
    {4, 2, "room_none", NoRoom},
    {4, 3, "room_games", GamesRoom},
    {4, 4, "room_bedroom", Bedroom},
    {4, 19, "room_unchosen", NoChoice},
};

const FrontendText kTexts[] = {
    {1, "Main menu: start, save, load or delete a layout"},
    {2, "Location: choose the room around the table"},
    {3, "Table: design the shape of the table"},
    {4, "Landscape: raise, lower and paint the ground"},
    {5, "Track: lay and change track"},
    {6, "Scenery: place buildings, trees and figures"},
    {7, "Train Manager: build trains and put them on the track"},
    {8, "Control: drive, uncouple and watch the trains"},
    {9, "Shopping cart: list what the layout is made of"},
    {10, "NEW"},
    {11, "Clear this layout and start a new one?"},
    {12, "SAVE"},
    {13, "Save this layout to a file"},
    {14, "LOAD"},
    {15, "Load a saved layout"},
    {16, "DELETE"},
    {17, "Delete a saved layout"},
    {18, "QUIT"},
    {19, "Quit the program?"},
    {20, "OK"},
    {21, "CANCEL"},
    {22, "YES"},
    {23, "NO"},
    {24, "Garage"},
    {25, "Bedroom"},
    {26, "Games Room"},
    {27, "Loft"},
    {28, "No Room"},
    {29, "Previous room"},
    {30, "Next room"},
    {42, "Choose the room for the table."},
    {120, "TRACK"},
    {121, "List the track pieces"},
    {122, "TRAINS"},
    {123, "List the locomotives and rolling stock"},
    {124, "SCENERY"},
    {125, "List the buildings and scenery"},
    {126, "WEB SITE"},
    {127, "Open the maker's web site"},
    {128, "PRINT"},
    {129, "Print the shopping list to a PDF file"},
    {130, "Next page"},
    {131, "Previous page"},
    {211, "Room"},
    // Each room's line on the location screen, by the location's order: no room, garage, games room, bedroom, loft.
    {212, "The table alone, no room round it"},
    {213, "A garage with a concrete floor"},
    {214, "A panelled room with a dartboard"},
    {215, "A carpeted bedroom with a window"},
    {216, "Under the roof, among the boxes"},
};

} // namespace

FrontendBankPart FrontendBankFront()
{
    return MakeFrontendBankPart("front", kLooks, kTexts);
}
