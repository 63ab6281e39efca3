/** @file markup_page.h Pages of mark-up text: word-wrapped runs, pictures and links laid out in a rectangle of the
 *  virtual screen, scrolled by arrows and the wheel; a link loads another file into a page. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/mk_text.h"

constexpr int kMarkupSegmentMax = 255;        ///< characters one text segment or tag copy takes
constexpr int kMarkupFontsMax = 10;           ///< fonts a page knows by name
constexpr int kMarkupFontNameMax = 63;        ///< characters of a font name in a tag
constexpr int kMarkupLinkNameMax = 255;       ///< characters of a link's file name
constexpr uint32_t kMarkupFileMax = 1u << 20; ///< bytes of the largest help file read
constexpr uint32_t kMarkupRunFlags = MK_TEXT_CLIP | MK_TEXT_COLOUR | MK_TEXT_ALIGN | MK_TEXT_FONT; ///< 0xA3
constexpr float kMarkupLineStep = 1.5f;  ///< line heights a wrapped line moves down
constexpr float kMarkupBreakStep = 3.0f; ///< line heights a break or a picture's new line moves down

/** Justification of lines and pictures. */
enum MarkupJustify : uint32_t {
    MARKUP_LEFT = 0,
    MARKUP_CENTRE = 1,
    MARKUP_RIGHT = 2,
};

/**
 * What a page reads and draws through besides the controls' text services (measure, line height, draw). They
 * start at the engine's own; tests replace them.
 */
struct MarkupServices {
    /** Reads a file whole; false when it is missing, empty or larger than kMarkupFileMax. */
    bool (*readFile)(const char *name, std::string &out);
    /** The texture with a name key, 0 when none. */
    int (*textureByKey)(uint32_t key);
    /** A texture's size in texels; 0 when the handle is bad. */
    int (*textureSize)(int texture, int *width, int *height);
    /** A sprite cut to a clip rectangle (left, top, right, bottom), virtual units. */
    int (*drawSpriteClipped)(float x, float y, float w, float h, float z, int texture, uint32_t colour, float left,
                             float top, float right, float bottom, uint32_t flags);
    /** A whole sprite, virtual units. */
    int (*drawSpriteSimple)(float x, float y, float w, float h, float z, int texture, uint32_t colour, uint32_t flags);
    /** The wheel movement of this frame, in the window's wheel units. */
    int32_t (*wheelDelta)();
    /** A steady clock, in seconds: how long an arrow has been held. */
    double (*seconds)();
};

/** @return the services; every pointer set */
MarkupServices &GetMarkupServices();
/** Puts every service back to the engine's own. */
void ResetMarkupServices();

/**
 * Copies text up to a delimiter: nothing when the first character is a delimiter or the end; otherwise up to, not
 * including, the next delimiter or the end, at most max characters. CR and LF are dropped; a blank (space or tab)
 * after a copied blank is dropped; dropped characters do not count.
 * @param source text to copy from
 * @param destination receives the copy and a terminator (max + 1 bytes)
 * @param max characters copied at most
 * @param delimiters the characters that stop the copy
 * @return where copying stopped in source
 */
const char *MarkupCopyText(const char *source, char *destination, int max, const char *delimiters);

class MarkupPage;

/** Where a link goes and where it can be clicked. */
struct MarkupLink {
    std::string file;   ///< the file laid out on a click
    MarkupPage *target; ///< the page it loads into
    float x, y, w, h;   ///< clickable rectangle relative to the page's top-left corner
};

/** One text run of a page. */
struct MarkupRun {
    std::string text; ///< the run's own copy
    MKTextDesc desc;  ///< font, position, colour, clip box; its string points at text when drawn
    int32_t link;     ///< index into the page's run links, -1 none
};

/** One picture of a page. */
struct MarkupImage {
    float x, y, w, h; ///< virtual units
    uint32_t colour;  ///< 0xFFFFFFFF
    int texture;
    int32_t link; ///< index into the page's image links, -1 none
};

/** A scroll arrow. */
struct MarkupArrow {
    float x = 0, y = 0, w = 0, h = 0; ///< virtual units
    uint32_t colour = 0xFF808080u;
    int texture = 0;       ///< 0 no arrow
    double nextStep = 0.0; ///< while it is held: the clock's time of its next line
};

/** A page a link can name as its target. */
struct MarkupTarget {
    MarkupPage *page;
    std::string name; ///< compared ignoring case
};

/** A font a tag can name. */
struct MarkupFont {
    char name[kMarkupFontNameMax + 1];
    int32_t handle;
};

/** A rectangle of laid-out mark-up. */
class MarkupPage {
public:
    float x = 0, y = 0, w = 256, h = 256; ///< the page rectangle, virtual units
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t linkColour = 0xFF8080FFu;
    uint32_t overLinkColour = 0xFFFF8080u;
    int32_t font = 1;               ///< current font handle
    float cursorX = 0, cursorY = 0; ///< virtual units
    std::string currentLink;        ///< file name of the link being laid out; empty outside one
    std::vector<MarkupRun> runs;    ///< in layout order
    std::vector<MarkupImage> images;
    std::vector<MarkupLink> runLinks, imageLinks;
    MarkupFont fonts[kMarkupFontsMax] = {};
    int32_t fontCount = 0;
    MarkupArrow up, down;
    uint32_t justify = MARKUP_LEFT; ///< a MarkupJustify
    std::vector<MarkupTarget> targets;
    MarkupPage *targetPage; ///< the page the current link loads into

    MarkupPage() : targetPage(this) {}
    MarkupPage(const MarkupPage &) = delete;
    MarkupPage &operator=(const MarkupPage &) = delete;

    /** Frees every run, image and link and ends the current link. */
    void Clear();
    /** Registers a font by name. @return 0 when kMarkupFontsMax are registered, else 1 */
    int AddFont(const char *name, int32_t handle);
    /** Names a page that links can load into. */
    void AddTarget(MarkupPage *page, const char *name);
    /** Textures of the up and down arrows (0 none). */
    void SetScrollArrows(int upTexture, int downTexture);
    /**
     * Clears the page and lays out a file into the rectangle; a missing or empty file lays out an error line.
     * @param arrows narrows the page by the up arrow's width when it has one
     */
    void Layout(float px, float py, float ph, float pw, const char *file, bool arrows);
    /** As Layout, from mark-up text already in memory. */
    void LayoutText(float px, float py, float ph, float pw, const char *text, bool arrows);
    void Draw();
    /** One frame of pointer input: arrows, wheel and links. */
    void Update();
    /** Moves the text by whole units (positive moves it down), limited to the laid-out extent. */
    void Scroll(float delta);
    /** @return the height of one line of the page's text, virtual units; 0 for an empty page */
    float LineStep() const;

private:
    void ApplyTag(const char *tag);
    void LayoutSegment(const char *segment);
    void AddRun(const std::string &text);
    void NewLine(float step);
    void JustifyLine();
    void AddImage(const char *tag, const char *after, uint32_t key);
    void Finish();
    float Width(const std::string &text) const;
    float LineHeight(int32_t fontHandle) const;
};
