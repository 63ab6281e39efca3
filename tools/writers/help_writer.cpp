/** @file help_writer.cpp The help pages' mark-up and the ten pages of the data set. */
#include "tools/writers/help_writer.h"

#include <cstdio>

#include "tools/writers/scene_writer.h"

namespace {

const char *const kPictureNames[kHelpPictures] = {
    "help_menu", "help_location", "help_baseboard", "help_terrain", "help_track",
    "help_scenics", "help_train", "help_control", "help_shopping",
};

constexpr uint32_t kHeadingColour = 0xFFFFE070u;
constexpr uint32_t kBodyColour = 0xFFFFFFFFu;
constexpr uint32_t kNoteColour = 0xFFB0B0B0u;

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
    w.LinkColours(0xFF80C0FFu, 0xFFFFA060u).Justify("RIGHT").Image(HelpPictureKey(picture), 40, 40);
    w.Justify("LEFT").Heading(title);
    return w;
}

/** The closing line of a screen's page: a link back to the first page. */
void Closing(HelpPageWriter &w)
{
    w.Break().Font("Small Grey").Colour(kNoteColour).Text("Press Escape or CLOSE to leave help. ");
    w.Link("help\\MainMenu.txt", "CONTENT").Text("Back to the main menu page").EndLink();
}

/** A screen's page of two paragraphs and an optional note. */
struct ScreenPage {
    const char *file;
    int32_t picture;
    const char *title, *first, *second, *note;
};

const ScreenPage kScreenPages[] = {
    {"help\\Location.txt", HELP_PIC_LOCATION, "Location",
     "Your railway stands in a room. Use PREV and NEXT to look at each room in turn; the text below the picture "
     "says what the room offers.",
     "The room you leave the screen on is the one your layout is built in. Changing the room keeps the layout "
     "and puts the cameras back to their start.",
     nullptr},
    {"help\\Baseboard.txt", HELP_PIC_BASEBOARD, "Table",
     "Choose a ready-made baseboard or draw your own: click to add a corner, drag a corner to move it and "
     "right-click to take it away.",
     "The table is the ground everything else stands on, so shape it before you lay track.", nullptr},
    {"help\\Terrain.txt", HELP_PIC_TERRAIN, "Landscape",
     "Raise and lower the ground with the brush: hold the left button to build hills and the right button to dig "
     "valleys. Choose a brush size first.",
     "Paint grass, earth, rock or ballast with the paint brushes. Track follows the ground it is laid on, so keep "
     "slopes gentle where trains must run.",
     nullptr},
    {"help\\Track.txt", HELP_PIC_TRACK, "Track laying",
     "Pick an open end of the track (it is marked by an arrow), then choose a piece: straights, curves, points "
     "and crossings join on at that end.",
     "Flexible track bends to reach the point you drag it to. Delete a piece by selecting it and pressing "
     "DELETE; UNDO takes the last change back.",
     "A piece that would cross another is refused."},
    {"help\\Scenics.txt", HELP_PIC_SCENICS, "Scenery",
     "Choose a group - buildings, trees, people, vehicles - and click an item to place it. Drag a placed item to "
     "move it and turn it with the wheel.",
     "The INFO button shows a turning picture of the item with a short description.", nullptr},
    {"help\\Train.txt", HELP_PIC_TRAIN, "Train manager",
     "Build a train from locomotives and wagons, then click on the track to put it there. A train needs track "
     "under every vehicle.",
     "Click between two vehicles to uncouple them; run a train into another slowly to couple.", nullptr},
    {"help\\Control.txt", HELP_PIC_CONTROL, "Control",
     "Open a train's controller to set its speed and direction and to sound the horn. Change points by clicking "
     "them.",
     "Six cameras watch the layout: free, overhead, following a train or watching one go by. Choose one with the "
     "camera buttons.",
     nullptr},
    {"help\\Shopping.txt", HELP_PIC_SHOPPING, "Shopping list",
     "The list counts every piece of track by type and length, every vehicle of your trains and every scenery "
     "item you placed.",
     "PRINT writes the list as a PDF file beside your saved layouts, ready to take to a shop.", nullptr},
};

std::string NavigationPage()
{
    struct Entry {
        const char *file, *caption;
    };
    const Entry kEntries[] = {
        {"help\\MainMenu.txt", "Menu"},  {"help\\Location.txt", "Rooms"}, {"help\\Baseboard.txt", "Table"},
        {"help\\Terrain.txt", "Land"},   {"help\\Track.txt", "Track"},    {"help\\Scenics.txt", "Scenery"},
        {"help\\Train.txt", "Trains"},   {"help\\Control.txt", "Drive"},  {"help\\Shopping.txt", "Shop"},
    };
    HelpPageWriter w;
    w.Font("Small White").LinkColours(0xFF80C0FFu, 0xFFFFA060u).Justify("CENTRE");
    bool first = true;
    for (const Entry &e : kEntries) {
        if (!first)
            w.Text("  ");
        w.Link(e.file, first ? "CONTENT" : nullptr).Text(e.caption).EndLink();
        first = false;
    }
    return w.Page();
}

} // namespace

const char *HelpPictureName(int32_t picture)
{
    return picture >= 0 && picture < kHelpPictures ? kPictureNames[picture] : "";
}

uint32_t HelpPictureKey(int32_t picture)
{
    return SceneNameKey(HelpPictureName(picture));
}

HelpPageWriter &HelpPageWriter::Text(const std::string &text)
{
    page_ += text;
    return *this;
}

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

HelpPageWriter &HelpPageWriter::LinkColours(uint32_t link, uint32_t overLink)
{
    // "OVERLINKCOLOUR=" holds "LINKCOLOUR=" and both hold "COLOUR=": each tag also sets the colours after it in
    // that list, so they go over-link first, then link, then the body colour.
    page_ += "<OVERLINKCOLOUR=" + Hex(overLink) + "><LINKCOLOUR=" + Hex(link) + "><COLOUR=" + Hex(kBodyColour) + ">";
    return *this;
}

HelpPageWriter &HelpPageWriter::Break()
{
    page_ += "<BR>\n";
    return *this;
}

HelpPageWriter &HelpPageWriter::Link(const char *file, const char *target)
{
    page_ += std::string("<A HREF=\"") + file + "\"";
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

HelpPageWriter &HelpPageWriter::Justify(const char *how)
{
    page_ += std::string("<JUSTIFY=") + how + ">";
    return *this;
}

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

HelpPageWriter &HelpPageWriter::Heading(const std::string &text)
{
    // The break moves by the current font's line height, so the body font is chosen before it.
    Font("Big Yellow").Colour(kHeadingColour).Text(text);
    return Font("Small White").Colour(kBodyColour).Break();
}

std::vector<HelpFile> HelpFiles()
{
    std::vector<HelpFile> files;
    files.push_back({"help\\Nav.txt", NavigationPage()});

    HelpPageWriter menu = Opening(HELP_PIC_MENU, "Main menu");
    menu.Text("Start a NEW layout, LOAD one you saved, SAVE the layout under its name or DELETE an old one. "
              "A saved layout keeps its track, trains, scenery, table and cameras. ");
    menu.Text("Type a name of up to 30 letters when you save; QUIT asks before the program closes.").Break();
    menu.Text("Pick a screen from the MODE SELECT bar at the top: ");
    menu.Link("help\\Location.txt", "CONTENT").Text("choose a room").EndLink().Text(", ");
    menu.Link("help\\Baseboard.txt").Text("shape the table").EndLink().Text(", ");
    menu.Link("help\\Track.txt").Text("lay track").EndLink().Text(" and ");
    menu.Link("help\\Control.txt").Text("drive trains").EndLink().Text(".");
    Closing(menu);
    files.push_back({"help\\MainMenu.txt", menu.Page()});

    for (const ScreenPage &page : kScreenPages) {
        HelpPageWriter w = Opening(page.picture, page.title);
        w.Text(page.first).Break().Text(page.second);
        if (page.note)
            w.Break().Font("Small Grey").Colour(kNoteColour).Text(page.note);
        Closing(w);
        files.push_back({page.file, w.Page()});
    }
    return files;
}
