/** @file help_writer.cpp The help pages' mark-up and the ten pages of the data set. */
#include "tools/writers/help_writer.h"

#include <cstdio>

#include "tools/writers/scene_writer.h"

namespace {

// In the order of HelpPicture, which indexes it. The IMAGE keys are made from these names, so a
// picture's texture must carry the same name in the bank or the page's key will not match it.
const char *const kPictureNames[kHelpPictures] = {
    "help_menu",    "help_location", "help_baseboard", "help_terrain",  "help_track",
    "help_scenics", "help_train",    "help_control",   "help_shopping",
};

// Colours are alpha, red, green, blue from the top byte down; all three here are opaque.
constexpr uint32_t kHeadingColour = 0xFFFFE070u;
constexpr uint32_t kBodyColour = 0xFFFFFFFFu;
constexpr uint32_t kNoteColour = 0xFFB0B0B0u;

// Always eight digits with leading zeros, so the tags have one form: 255 gives 0x000000FF. That is
// ten characters and the terminator, which fits the buffer.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

/** The opening of a screen's page: its picture on the right, the heading and the body font. */
HelpPageWriter Opening(int32_t picture, const char *title)
{
    HelpPageWriter w;
    // The picture is placed while the text is justified right; the next line must go back to LEFT,
    // or the heading and the paragraphs would follow it to the right.
    w.LinkColours(0xFF80C0FFu, 0xFFFFA060u).Justify("RIGHT").Image(HelpPictureKey(picture), 40, 40);
    w.Justify("LEFT").Heading(title);
    return w;
}

/** The closing line of a screen's page: a link back to the first page. */
void Closing(HelpPageWriter &w)
{
    // The font and colour set here are not put back, so this has to be the last thing written to a
    // page. The leading break ends whatever paragraph or note came before.
    w.Break().Font("Small Grey").Colour(kNoteColour).Text("Press Escape or CLOSE to leave help. ");
    // The target is named again rather than left to the last one, as a screen's page has no
    // earlier link to take it from.
    w.Link("help\\MainMenu.txt", "CONTENT").Text("Back to the main menu page").EndLink();
}

/** A screen's page: paragraphs saying what the screen shows and how to work it, and an optional note. */
struct ScreenPage {
    const char *file;
    int32_t picture;
    const char *title;
    // Unused places are null and HelpFiles skips them. Five is the limit, and the track page uses
    // all five; a sixth needs a larger array.
    const char *paragraphs[5];
    const char *note;
};

// The pages are written in this order. Neighbouring literals join into one paragraph and a comma
// starts the next, so a lost comma runs two paragraphs together. The file names are repeated as
// link addresses in NavigationPage and the menu page, and must be changed in all of these places
// together.
const ScreenPage kScreenPages[] = {
    {"help\\Location.txt",
     HELP_PIC_LOCATION,
     "Location",
     {"The picture shows the room your table stands in, with the room's name above it. The arrow left of the "
      "name steps on to the next room, the arrow right of it back to the previous one; the view behind the "
      "picture changes with them.",
      "The room changes only what you see around the layout: the table, track, trains and scenery stay as they "
      "are, and the cameras go back to their start. No Room shows the table alone."},
     nullptr},
    {"help\\Baseboard.txt",
     HELP_PIC_BASEBOARD,
     "Table",
     {"The plan shows the table's outline from above, with each edge's length and each corner's angle. TABLES "
      "offers ready-made boards: BOARD, L-SHAPE, OVAL, TWIN, ROUNDED and FRAME.",
      "To draw your own, click CLEAR, then click to add corners and click the first corner again to close the "
      "outline. Drag a corner to move it (hold Shift to move the whole outline); right-click a corner to take it "
      "away, or an edge to make it curved or straight again.",
      "UNITS (or Space) shows lengths in metres or in feet and inches. The line at the bottom says what a click "
      "will do where the pointer is."},
     "The table is what everything else stands on: shape it before you lay track."},
    {"help\\Terrain.txt",
     HELP_PIC_TERRAIN,
     "Landscape",
     {"HEIGHT shapes the ground, PAINT colours it; the first button switches between them. The circles on the "
      "ground are the brush.",
      "With RAISE or LOWER chosen, hold the left button over the landscape to build a hill or dig a hollow; "
      "FLATTEN brings the ground back towards the table top. BIGGER and SMALLER (or the mouse wheel) change the "
      "brush's size.",
      "In PAINT, pick a ground texture from the strip (the arrows show more) and hold the left button to paint "
      "it."},
     "Track follows the ground it is laid on: keep slopes gentle where trains must run."},
    {"help\\Track.txt",
     HELP_PIC_TRACK,
     "Track laying",
     {"The strip shows the pieces of the group chosen on the left: Straights, Curves or Points. Open ends of the "
      "track are marked with red arrows; point at one to choose it: the chosen one turns white and is where the "
      "next piece joins on.",
      "Rest the pointer on a piece in the strip to see it at the open end, click to lay it and right-click to "
      "turn it round. Level, Rising and Falling (or the I key) set the incline of the next piece; N chooses the "
      "next open end.",
      "Click a laid piece to select it, and click it again to select the whole run joined to it (Ctrl adds a "
      "piece to the selection or takes it out). Selected track shows light blue; Delete removes it. Undo (or "
      "Ctrl+Z) takes back the last change and leaves nothing selected.",
      "Normal and Plan switch between the 3-D view and the plan from above; Labels shows each piece's catalogue "
      "number; Print writes the track plan to a PDF file beside your layouts.",
      "Flexible track is the last but two of the Curves. Rest on it in the strip and it shows at the open end with its "
      "points along it: drag them to bend it, and drag its far end onto another open end to join it there. "
      "Then double-click it, or one of its points, or press Return, to lay it as it is shaped."},
     "A piece that would cross another is refused, and the message line says why."},
    {"help\\Scenics.txt",
     HELP_PIC_SCENICS,
     "Scenery",
     {"The strip shows the buildings, trees, hedges, fences and platforms you can place; the arrows at its ends "
      "show more. Right-click an item in the strip to see a turning picture of it with its description.",
      "ADD: choose an item, then click on the table or the floor to place it. DELETE: click a placed item to "
      "remove it. ROTATE: hold the button on an item and drag sideways to turn it. MOVE: drag an item to a new "
      "place.",
      "Hedges, fences and platform sections join end to end when one is brought close to another."},
     nullptr},
    {"help\\Train.txt",
     HELP_PIC_TRAIN,
     "Train manager",
     {"The strip at the top lists the stock of the type chosen beside PLACE TRAIN and DELETE TRAIN: STEAM, "
      "DIESEL or STOCK (coaches and wagons). Click a vehicle to add it to the train being built, shown in the "
      "panel at the bottom; CLEAR empties that train.",
      "With PLACE TRAIN chosen, the piece of track under the pointer lights where the train fits; click it to put "
      "the train there. Elsewhere the pointer says why it cannot go there. With DELETE TRAIN chosen, a click on a "
      "train takes it off. The line beside the choices tells what the last click did.",
      "Right-click a vehicle in the strip to see it turning with its description. With DELETE TRAIN chosen, or on "
      "the Control screen, point between two vehicles of a standing train and click where it says \"uncouple\" to "
      "split it; run one train slowly into another to couple them."},
     "Hold the left button on the counts box at the bottom left to list every train."},
    {"help\\Control.txt",
     HELP_PIC_CONTROL,
     "Control",
     {"Each train on the layout has a controller: turn its dial to set the speed, and use its arrow to change "
      "direction.",
      "To split a train, point between two of its vehicles: where the pointer says \"uncouple\" and a ring "
      "marks the coupling, click to split the train there. A train splits only behind its loco, in the way it runs: "
      "the "
      "loco goes on with the vehicles ahead of the split and the rest stand. Trains that run into each other "
      "couple, and the screen says which joined which.",
      "The camera buttons 1 to 6 choose a camera. FREE moves the camera as you like; FOLLOW: click a vehicle and "
      "the camera stays put and watches it; ATTACH: click a vehicle and the camera rides with it.",
      "POINTS ON shows which way each set of points is set. The pads at the bottom move, turn and zoom the "
      "camera: hold the button on a pad and drag."},
     nullptr},
    {"help\\Shopping.txt",
     HELP_PIC_SHOPPING,
     "Shopping list",
     {"TRACK, TRAINS and SCENERY each list what the layout is made of: how many of each piece of track, each "
      "vehicle of your trains and each scenery item, with the number to order it by.",
      "The arrows under the page number turn the pages of a long list. PRINT writes the list as a PDF file "
      "beside your saved layouts, ready to take to a shop."},
     nullptr},
};

// One centred line of links, one for the menu and one for each screen. It does not use Opening or
// Closing, so it has no picture, heading or link back.
std::string NavigationPage()
{
    struct Entry {
        const char *file, *caption;
    };
    const Entry kEntries[] = {
        {"help\\MainMenu.txt", "Menu"}, {"help\\Location.txt", "Rooms"}, {"help\\Baseboard.txt", "Table"},
        {"help\\Terrain.txt", "Land"},  {"help\\Track.txt", "Track"},    {"help\\Scenics.txt", "Scenery"},
        {"help\\Train.txt", "Trains"},  {"help\\Control.txt", "Drive"},  {"help\\Shopping.txt", "Shop"},
    };
    HelpPageWriter w;
    w.Font("Small White").LinkColours(0xFF80C0FFu, 0xFFFFA060u).Justify("CENTRE");
    bool first = true;
    for (const Entry &e : kEntries) {
        // The gap goes before each caption but the first, so no blanks trail at the end to put the
        // centred line off. The reader folds the two blanks to one.
        if (!first)
            w.Text("  ");
        // Only the first link names the target; the later ones pass null and keep it. If the
        // entries are reordered, whichever comes first still carries it.
        w.Link(e.file, first ? "CONTENT" : nullptr).Text(e.caption).EndLink();
        first = false;
    }
    return w.Page();
}

} // namespace

// Gives an empty name, not null, for a number outside the enum, kHelpPictures itself included, so
// the result can be used as a string without a check.
const char *HelpPictureName(int32_t picture)
{
    return picture >= 0 && picture < kHelpPictures ? kPictureNames[picture] : "";
}

// Goes through the name rather than a folder and user value, so moving a picture within its folder
// leaves the pages' keys as they are.
uint32_t HelpPictureKey(int32_t picture)
{
    return SceneNameKey(HelpPictureName(picture));
}

// Adds the text as it stands, with nothing escaped, so the caller must keep characters that would
// open a tag out of it.
HelpPageWriter &HelpPageWriter::Text(const std::string &text)
{
    page_ += text;
    return *this;
}

// The name is quoted because the fonts used here have a blank in their names, such as Small White.
// It stays in force for the text after it until another Font.
HelpPageWriter &HelpPageWriter::Font(const char *name)
{
    page_ += std::string("<FONT=\"") + name + "\">";
    return *this;
}

HelpPageWriter &HelpPageWriter::Colour(uint32_t argb)
{
    page_ += "<COLOUR=" + Hex(argb) + ">";
    return *this;
}

// The parameters come link first, the reverse of the order the tags are written in. It leaves the
// body colour set, so a caller wanting another text colour has to call Colour afterwards, as
// Heading does.
HelpPageWriter &HelpPageWriter::LinkColours(uint32_t link, uint32_t overLink)
{
    // "OVERLINKCOLOUR=" holds "LINKCOLOUR=" and both hold "COLOUR=": each tag also sets the colours after it in
    // that list, so they go over-link first, then link, then the body colour.
    page_ += "<OVERLINKCOLOUR=" + Hex(overLink) + "><LINKCOLOUR=" + Hex(link) + "><COLOUR=" + Hex(kBodyColour) + ">";
    return *this;
}

// The line end after the tag only keeps the file readable; the reader drops it, and the tag alone
// makes the break.
HelpPageWriter &HelpPageWriter::Break()
{
    page_ += "<BR>\n";
    return *this;
}

// Writes just the opening tag: the caption follows through Text, and EndLink must close it before
// the next Link. The address is a help file's data name, as in HelpFile.
HelpPageWriter &HelpPageWriter::Link(const char *file, const char *target)
{
    page_ += std::string("<A HREF=\"") + file + "\"";
    // Left out altogether for null, since an empty TARGET would not be the same as giving none.
    if (target)
        page_ += std::string(" TARGET=\"") + target + "\"";
    page_ += ">";
    return *this;
}

HelpPageWriter &HelpPageWriter::EndLink()
{
    page_ += "</A>";
    return *this;
}

// Written without quotes, unlike Font and Link, so the value has to be a single word.
HelpPageWriter &HelpPageWriter::Justify(const char *how)
{
    page_ += std::string("<JUSTIFY=") + how + ">";
    return *this;
}

// Each size is written only when above 0, independently of the other: 40 and 0 give WIDTH=40 and
// no HEIGHT, which leaves the height to the texture.
HelpPageWriter &HelpPageWriter::Image(uint32_t key, int32_t width, int32_t height)
{
    page_ += "<IMAGE=" + Hex(key);
    if (width > 0)
        page_ += " WIDTH=" + std::to_string(width);
    if (height > 0)
        page_ += " HEIGHT=" + std::to_string(height);
    page_ += ">\n";
    return *this;
}

// Sets both fonts and both colours itself, so it can be called whatever was in force, and the
// paragraphs after it need no Font or Colour of their own.
HelpPageWriter &HelpPageWriter::Heading(const std::string &text)
{
    // The break moves by the current font's line height, so the body font is chosen before it.
    Font("Big Yellow").Colour(kHeadingColour).Text(text);
    return Font("Small White").Colour(kBodyColour).Break();
}

// Builds the navigation page, then the menu page, then the screens in table order, afresh on each
// call. The names point at string literals and so stay valid after the list is gone; the texts are
// the list's own copies.
std::vector<HelpFile> HelpFiles()
{
    std::vector<HelpFile> files;
    files.push_back({"help\\Nav.txt", NavigationPage()});

    // The menu page is written by hand instead of from kScreenPages because its first paragraph
    // has links among the words, which a plain paragraph string has no place for.
    HelpPageWriter menu = Opening(HELP_PIC_MENU, "Main menu");
    menu.Text("Pick a screen from the MODE SELECT bar at the top: ");
    // Names the target for the page; the links in the next three lines leave it out and keep this
    // one.
    menu.Link("help\\Location.txt", "CONTENT").Text("choose a room").EndLink().Text(", ");
    menu.Link("help\\Baseboard.txt").Text("shape the table").EndLink().Text(", ");
    menu.Link("help\\Track.txt").Text("lay track").EndLink().Text(" and ");
    menu.Link("help\\Control.txt").Text("drive trains").EndLink().Text(".").Break();
    menu.Text("NEW clears the layout after asking. LOAD lists your saved layouts: click one, then OK and YES. "
              "DELETE works the same way. QUIT asks before the program closes.")
        .Break();
    menu.Text("SAVE shows the list with a box for the name above it: type a name of up to 30 letters and digits "
              "(Backspace takes one back), or click a listed name to save over it, then OK. The message line "
              "says when the layout is saved. A saved layout keeps its track, trains, scenery, table, room and "
              "cameras.");
    Closing(menu);
    files.push_back({"help\\MainMenu.txt", menu.Page()});

    for (const ScreenPage &page : kScreenPages) {
        HelpPageWriter w = Opening(page.picture, page.title);
        // Set until a paragraph has been written. Heading has already made a break, so another
        // before the first paragraph would leave an empty line.
        bool first = true;
        for (const char *paragraph : page.paragraphs) {
            // Skipping rather than stopping means a null between two paragraphs would do no harm.
            if (!paragraph)
                continue;
            if (!first)
                w.Break();
            w.Text(paragraph);
            first = false;
        }
        // The note brings its own break, as does Closing, so neither depends on the other. The
        // landscape page, with three paragraphs and a note, gets five breaks: one from its
        // heading, two between paragraphs, one before the note and one in Closing.
        if (page.note)
            w.Break().Font("Small Grey").Colour(kNoteColour).Text(page.note);
        Closing(w);
        // Page gives a reference into the writer, which ends with this turn of the loop; the
        // HelpFile's string takes a copy first.
        files.push_back({page.file, w.Page()});
    }
    return files;
}
