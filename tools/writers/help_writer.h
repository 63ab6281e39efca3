/** @file help_writer.h Help pages: a writer of the mark-up the help screen reads, and the program's ten pages. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** The folder of the frontend bank holding the help pages' pictures. */
constexpr int32_t kHelpPictureFolder = 22;

/** The help pictures, by user value in their folder. */
enum HelpPicture : int32_t {
    HELP_PIC_MENU,
    HELP_PIC_LOCATION,
    HELP_PIC_BASEBOARD,
    HELP_PIC_TERRAIN,
    HELP_PIC_TRACK,
    HELP_PIC_SCENICS,
    HELP_PIC_TRAIN,
    HELP_PIC_CONTROL,
    HELP_PIC_SHOPPING,
    kHelpPictures,
};

/** @return the block name of a help picture (its texture's name key is made from it) */
const char *HelpPictureName(int32_t picture);
/** @return the name key the IMAGE tag gives for a help picture */
uint32_t HelpPictureKey(int32_t picture);

/** Builds one page of mark-up, tag by tag. */
class HelpPageWriter {
public:
    /** Plain text; line ends in it are dropped by the reader, blanks fold to one. */
    HelpPageWriter &Text(const std::string &text);
    HelpPageWriter &Font(const char *name);
    HelpPageWriter &Colour(uint32_t argb);
    HelpPageWriter &LinkColours(uint32_t link, uint32_t overLink);
    HelpPageWriter &Break();
    /** Opens a link; target null keeps the last target. */
    HelpPageWriter &Link(const char *file, const char *target = nullptr);
    HelpPageWriter &EndLink();
    /** "LEFT", "CENTRE" or "RIGHT". */
    HelpPageWriter &Justify(const char *how);
    /** A picture by name key; width or height 0 takes the texture's own. */
    HelpPageWriter &Image(uint32_t key, int32_t width, int32_t height);
    /** A heading: big font, a break after it, back to the body font. */
    HelpPageWriter &Heading(const std::string &text);
    const std::string &Page() const { return page_; }

private:
    std::string page_;
};

/** One help file of the data set. */
struct HelpFile {
    const char *name; ///< data name, "help\\Nav.txt" ...
    std::string text;
};

/** The navigation bar page and the nine screens' pages. */
std::vector<HelpFile> HelpFiles();
