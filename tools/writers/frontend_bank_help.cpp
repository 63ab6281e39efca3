/** @file frontend_bank_help.cpp The frontend bank's pictures for the help pages: one small icon per screen, which
 *  the pages place with their IMAGE tags by name key. */
#include "tools/writers/frontend_bank_parts.h"
#include "tools/writers/help_writer.h"

namespace {

// Paints one 64 by 64 icon for each help picture and lists them all under a single folder, with
// names taken from the help writer so that pages and bank agree on them. Each icon begins as a
// coloured tile and is built up by drawing shapes over it, so the order of calls decides what
// covers what. The resulting part carries pictures and no strings.
constexpr int kSize = 64;

/** A rounded tile every icon stands on. */
Picture Tile(uint32_t top, uint32_t bottom)
{
    // The size constant sets just the canvas; the tile's edges here and the icons' coordinates are
    // written for 64 pixels and would not scale with it.
    Picture p(kSize, kSize);
    RoundRect(p, 1, 1, 63, 63, 10, Hex(top), Hex(bottom), Hex(0xE8ECF2), 2);
    return p;
}

Picture Menu() // a floppy disk: the layout files
{
    Picture p = Tile(0x3A5A8C, 0x233A5E);
    RoundRect(p, 14, 12, 50, 52, 3, Hex(0x202830), Hex(0x181E26), Hex(0xC8D0DA), 1.5f);
    RoundRect(p, 22, 12, 42, 24, 1, Hex(0xB8C0CC), Hex(0x98A0AC), Hex(0x98A0AC), 0);
    RoundRect(p, 19, 32, 45, 50, 2, Hex(0xF2F2F2), Hex(0xDADADA), Hex(0xDADADA), 0);
    return p;
}

Picture Location() // a house: the room
{
    Picture p = Tile(0x5A7A4A, 0x37502C);
    Triangle(p, 10, 32, 32, 12, 54, 32, Hex(0xC0503A));
    // The walls start at row 31, one row above the roof's base at 32, so no gap shows between
    // them.
    RoundRect(p, 16, 31, 48, 52, 1, Hex(0xF0E6D0), Hex(0xD8CCB0), Hex(0x7A6A50), 1);
    RoundRect(p, 28, 38, 36, 52, 1, Hex(0x6A4A30), Hex(0x4A3220), Hex(0x4A3220), 0);
    return p;
}

Picture Baseboard() // a table top seen from above
{
    Picture p = Tile(0x6A5A48, 0x44392C);
    RoundRect(p, 10, 18, 54, 46, 3, Hex(0xC89A60), Hex(0xA07840), Hex(0x5A4020), 1.5f);
    Line(p, 10, 32, 54, 32, 1, Hex(0x7A5A30, 0.6f));
    return p;
}

Picture Terrain() // green hills
{
    Picture p = Tile(0x6A9AD0, 0x3A6AA0);
    Disc(p, 22, 50, 18, Hex(0x5AA040), Hex(0x3A7A28), Hex(0x2A5A1C), 1);
    Disc(p, 44, 54, 20, Hex(0x6AB04A), Hex(0x458A30), Hex(0x2A5A1C), 1);
    // Drawn last, this strip covers the lower parts of both discs, whose centres lie at rows 50
    // and 54, leaving mostly their upper arcs as hills.
    RoundRect(p, 2, 50, 62, 62, 8, Hex(0x458A30), Hex(0x3A7A28), Hex(0x3A7A28), 0);
    return p;
}

Picture Track() // two rails and sleepers
{
    Picture p = Tile(0x8A7A62, 0x5E5240);
    // Sleepers are 4 rows high at a pitch of 10: the first spans rows 10 to 14, the last 50 to 54.
    // The rails come afterwards so that they lie on top, and run past both end sleepers.
    for (int i = 0; i < 5; i++)
        RoundRect(p, 12, 10.0f + 10 * i, 52, 14.0f + 10 * i, 1, Hex(0x6A4A2A), Hex(0x5A3C20), Hex(0x3A2614), 0.5f);
    Line(p, 22, 6, 22, 58, 3, Hex(0xD0D4DA));
    Line(p, 42, 6, 42, 58, 3, Hex(0xD0D4DA));
    return p;
}

Picture Scenics() // a tree
{
    Picture p = Tile(0x7AA0C8, 0x4A7098);
    RoundRect(p, 29, 36, 35, 56, 1, Hex(0x6A4A2A), Hex(0x4A3218), Hex(0x4A3218), 0);
    Disc(p, 32, 26, 17, Hex(0x58B048), Hex(0x2E7A28), Hex(0x1E5A1A), 1.5f);
    return p;
}

Picture Train() // a locomotive
{
    Picture p = Tile(0x4A6A8A, 0x2A4460);
    RoundRect(p, 10, 24, 44, 46, 3, Hex(0x2A8A4A), Hex(0x1A6A34), Hex(0x0E3A1C), 1.5f);
    RoundRect(p, 38, 14, 54, 46, 2, Hex(0x2A8A4A), Hex(0x1A6A34), Hex(0x0E3A1C), 1.5f);
    RoundRect(p, 41, 18, 51, 26, 1, Hex(0xD8ECF8), Hex(0xA8C8E0), Hex(0xA8C8E0), 0);
    RoundRect(p, 14, 14, 20, 24, 1, Hex(0x303030), Hex(0x202020), Hex(0x202020), 0);
    // Centres at row 50 with radius 6 put the wheel tops at row 44, two rows over the body's lower
    // edge at 46, so the wheels look attached.
    for (float cx : {18.0f, 32.0f, 46.0f})
        Disc(p, cx, 50, 6, Hex(0x404040), Hex(0x202020), Hex(0xB0B0B0), 1.5f);
    return p;
}

Picture Control() // a speed dial
{
    Picture p = Tile(0x4A4A5A, 0x2A2A36);
    Disc(p, 32, 34, 22, Hex(0xF0F0F0), Hex(0xC8C8D0), Hex(0x303040), 2);
    Line(p, 32, 34, 46, 22, 3, Hex(0xD03020));
    // The hub goes on after the needle to hide its inner end; the needle is about 18 long and so
    // stays inside the face's radius of 22.
    Disc(p, 32, 34, 4, Hex(0x303040), Hex(0x303040), Hex(0x303040), 0);
    return p;
}

Picture Shopping() // a shopping cart
{
    Picture p = Tile(0xC89A40, 0x9A7020);
    Line(p, 8, 14, 16, 14, 3, Hex(0x303030));
    Line(p, 16, 14, 22, 40, 3, Hex(0x303030));
    RoundRect(p, 18, 20, 54, 38, 2, Hex(0xF0F0F0), Hex(0xD0D0D0), Hex(0x303030), 2);
    // Starts at (22, 40), where the handle's line ends, so the frame reads as one bent bar.
    Line(p, 22, 40, 50, 40, 3, Hex(0x303030));
    Disc(p, 26, 48, 4, Hex(0x303030), Hex(0x303030), Hex(0x303030), 0);
    Disc(p, 46, 48, 4, Hex(0x303030), Hex(0x303030), Hex(0x303030), 0);
    return p;
}

} // namespace

FrontendBankPart FrontendBankHelp()
{
    // Static because the returned part holds only a pointer to this array. The names are kept as
    // pointers too, so the text from HelpPictureName must outlive the part.
    static const FrontendLook looks[] = {
        {kHelpPictureFolder, HELP_PIC_MENU, HelpPictureName(HELP_PIC_MENU), Menu},
        {kHelpPictureFolder, HELP_PIC_LOCATION, HelpPictureName(HELP_PIC_LOCATION), Location},
        {kHelpPictureFolder, HELP_PIC_BASEBOARD, HelpPictureName(HELP_PIC_BASEBOARD), Baseboard},
        {kHelpPictureFolder, HELP_PIC_TERRAIN, HelpPictureName(HELP_PIC_TERRAIN), Terrain},
        {kHelpPictureFolder, HELP_PIC_TRACK, HelpPictureName(HELP_PIC_TRACK), Track},
        {kHelpPictureFolder, HELP_PIC_SCENICS, HelpPictureName(HELP_PIC_SCENICS), Scenics},
        {kHelpPictureFolder, HELP_PIC_TRAIN, HelpPictureName(HELP_PIC_TRAIN), Train},
        {kHelpPictureFolder, HELP_PIC_CONTROL, HelpPictureName(HELP_PIC_CONTROL), Control},
        {kHelpPictureFolder, HELP_PIC_SHOPPING, HelpPictureName(HELP_PIC_SHOPPING), Shopping},
    };
    // Filled in by hand, since MakeFrontendBankPart needs a real array for the strings and there
    // are none; the null pointer goes with a count of zero.
    return {"help", looks, sizeof looks / sizeof looks[0], nullptr, 0};
}
