/** @file test_markup.cpp Mark-up pages with fixed-advance metrics (8 units a character, lines 16 high): the copy rule,
 *  wrapping at the page edge, tags, pictures, links, scrolling and drawing. */
#include <cstring>

#include "tests/railway/world/ui/markup_fixture.h"

namespace {

struct CopyCase {
    const char *source, *delimiters;
    int max;
    const char *copied;
    int stop; ///< offset in source where copying stopped
};

TEST(MarkupCopyText, CopiesUpToADelimiterFoldingBlanksAndDroppingLineEnds)
{
    const CopyCase cases[] = {
        {"<BR>", ">", 255, "<BR", 3},
        {"abc<d", "<", 255, "abc", 3},
        {"<abc", "<", 255, "", 0}, // a delimiter first copies nothing
        {"", "<", 255, "", 0},
        {"one\r\ntwo", "<", 255, "onetwo", 8},
        {"a  \tb", "<", 255, "a b", 5},
        {"a \r\n b", "<", 255, "a b", 6}, // a dropped line end does not end a run of blanks
        {"\tx", "<", 255, "\tx", 2},
        {"abcdef", "<", 4, "abcd", 4},
        {"a\r\n\r\nbcd", "<", 2, "ab", 6}, // dropped characters do not count
    };
    for (const CopyCase &c : cases) {
        char out[256];
        const char *stop = MarkupCopyText(c.source, out, c.max, c.delimiters);
        EXPECT_STREQ(out, c.copied) << c.source;
        EXPECT_EQ(stop - c.source, c.stop) << c.source;
    }
}

struct RunAt {
    const char *text;
    float x, y;
};

struct LayoutCase {
    const char *name, *markup;
    std::vector<RunAt> runs;
};

class MarkupLayout : public MarkupTest {};

TEST_F(MarkupLayout, WrapsWordsAtThePageEdge)
{
    // The page is 80 wide: ten characters. A line step is 24, a break 48.
    const LayoutCase cases[] = {
        {"a line end joins two words", "word\r\nother", {{"wordother", 0, 0}}},
        {"blanks fold to one", "a  \tb", {{"a b", 0, 0}}},
        {"words that fit make one run", "aa bb cc", {{"aa bb cc", 0, 0}}},
        {"a long segment wraps", "aaa bbb ccc ddd", {{"aaa bbb", 0, 0}, {"ccc ddd", 0, 24}}},
        {"an over-wide word at the left edge stands alone",
         "abcdefghijklmn xy",
         {{"abcdefghijklmn", 0, 0}, {"xy", 0, 24}}},
        {"an over-wide word after text starts a line and ends it",
         "ab<i>abcdefghijklmn<i>z",
         {{"ab", 0, 0}, {"abcdefghijklmn", 0, 24}, {"z", 0, 48}}},
        {"a last word ending at the edge stays", "aaaaaa<i>bbbb", {{"aaaaaa", 0, 0}, {"bbbb", 48, 0}}},
        {"a word ending at the edge with more after it wraps",
         "aaaaaa<i>bbbb c",
         {{"aaaaaa", 0, 0}, {"bbbb c", 0, 24}}},
        {"a segment of words ending at the edge stays", "aaa bbb cc", {{"aaa bbb cc", 0, 0}}},
        {"so does one that starts mid-line", "ab<i>ccc dddd", {{"ab", 0, 0}, {"ccc dddd", 16, 0}}},
        {"a segment one past the edge wraps its last word", "aaa bbb ccc", {{"aaa bbb", 0, 0}, {"ccc", 0, 24}}},
        {"a break starts a new line three lines down", "ab<BR>cd", {{"ab", 0, 0}, {"cd", 0, 48}}},
        {"a lower-case tag is no keyword", "ab<br>cd", {{"ab", 0, 0}, {"cd", 16, 0}}},
        {"centred lines", "<JUSTIFY=CENTRE>ab<BR>abcd", {{"ab", 32, 0}, {"abcd", 24, 48}}},
        {"right-justified lines move once", "<JUSTIFY=RIGHT>ab<BR><BR>cd", {{"ab", 64, 0}, {"cd", 64, 96}}},
    };
    for (const LayoutCase &c : cases) {
        MarkupPage page;
        page.LayoutText(0, 0, 200, 80, c.markup, false);
        ASSERT_EQ(page.runs.size(), c.runs.size()) << c.name << ": " << RunTexts(page);
        for (size_t i = 0; i < c.runs.size(); i++) {
            EXPECT_EQ(page.runs[i].text, c.runs[i].text) << c.name;
            EXPECT_FLOAT_EQ(page.runs[i].desc.x, c.runs[i].x) << c.name << " run " << i;
            EXPECT_FLOAT_EQ(page.runs[i].desc.y, c.runs[i].y) << c.name << " run " << i;
        }
    }
}

TEST_F(MarkupLayout, LongSegmentsAndTagsAreCutButNothingIsLost)
{
    std::string words;
    for (int i = 0; i < 100; i++)
        words += "ab ";
    MarkupPage page;
    page.LayoutText(0, 0, 10000, 80, words.c_str(), false);
    std::string joined;
    for (const MarkupRun &r : page.runs) {
        EXPECT_LE(r.text.size(), (size_t)kMarkupSegmentMax);
        joined += r.text + " ";
    }
    size_t count = 0;
    for (size_t p = joined.find("ab"); p != std::string::npos; p = joined.find("ab", p + 2))
        count++;
    EXPECT_EQ(count, 100u);

    std::string tag = "<" + std::string(300, 'x') + ">";
    page.LayoutText(0, 0, 200, 8000, tag.c_str(), false);
    ASSERT_EQ(page.runs.size(), 1u); // the tag's tail, past the cut, is laid out as text
    EXPECT_EQ(page.runs[0].text, std::string(300 - 254, 'x') + ">");
}

TEST_F(MarkupLayout, TagsSetFontsAndColours)
{
    MarkupPage page;
    page.AddFont("Big Yellow", 1);
    page.AddFont("Small White", 2);
    page.AddFont("small white", 5); // the last match wins
    page.LayoutText(0, 0, 200, 640,
                    "a<FONT=\"SMALL WHITE\">b<FONT=\"nothing\">c<COLOUR=0xFF00FF00>d<LINKCOLOUR=0xFF112233>e"
                    "<A HREF=\"x.txt\">f</A><OVERLINKCOLOUR=0xFF445566>g<COLOUR=12345678>h",
                    false);
    ASSERT_EQ(page.runs.size(), 8u);
    EXPECT_EQ(page.runs[0].desc.font, 1);
    EXPECT_EQ(page.runs[1].desc.font, 5);
    EXPECT_EQ(page.runs[2].desc.font, 5);
    EXPECT_EQ(page.runs[3].desc.colour, 0xFF00FF00u);
    EXPECT_EQ(page.runs[4].desc.colour, 0xFF112233u); // "LINKCOLOUR=" holds "COLOUR="
    EXPECT_EQ(page.runs[5].desc.colour, 0xFF112233u); // the link colour
    EXPECT_EQ(page.runs[6].desc.colour, 0xFF445566u);
    EXPECT_EQ(page.linkColour, 0xFF445566u);
    EXPECT_EQ(page.overLinkColour, 0xFF445566u);
    EXPECT_EQ(page.runs[7].desc.colour, 0xFF445566u); // a colour without "0x" changes nothing
    EXPECT_EQ(page.runs[0].desc.flags, 0xA3u);
    EXPECT_FLOAT_EQ(page.runs[0].desc.clipWidth, 640);
}

TEST_F(MarkupLayout, AnEleventhFontIsRefused)
{
    MarkupPage page;
    for (int i = 0; i < kMarkupFontsMax; i++)
        EXPECT_EQ(page.AddFont("f", i), 1);
    EXPECT_EQ(page.AddFont("g", 99), 0);
}

TEST_F(MarkupLayout, PicturesTakeTheirLineAndJustification)
{
    MarkupPage page;
    page.LayoutText(0, 0, 400, 80,
                    "ab<IMAGE=AB WIDTH=20 HEIGHT=10>cd<JUSTIFY=CENTRE><IMAGE=0xab><JUSTIFY=RIGHT>"
                    "<IMAGE=AB HEIGHT=5><IMAGE=CD>",
                    false);
    ASSERT_EQ(page.images.size(), 3u); // key CD finds nothing
    const MarkupImage &a = page.images[0], &b = page.images[1], &c = page.images[2];
    EXPECT_EQ(a.texture, kMarkupTestTexture);
    EXPECT_FLOAT_EQ(a.x, 0);
    EXPECT_FLOAT_EQ(a.y, 48); // the cursor was not at the left edge: a break first
    EXPECT_FLOAT_EQ(a.w, 20);
    EXPECT_FLOAT_EQ(a.h, 10);
    ASSERT_EQ(page.runs.size(), 2u);
    EXPECT_FLOAT_EQ(page.runs[1].desc.y, 58); // below the picture, at the left edge
    // "cd" leaves the cursor mid-line: the next picture drops three lines, centred at its own size.
    EXPECT_FLOAT_EQ(b.x, (80 - kMarkupPictureW) / 2.0f);
    EXPECT_FLOAT_EQ(b.y, 58 + 48);
    EXPECT_FLOAT_EQ(b.w, kMarkupPictureW);
    // A height without a width takes the texture's own size.
    EXPECT_FLOAT_EQ(c.x, 80 - kMarkupPictureW);
    EXPECT_FLOAT_EQ(c.y, b.y + kMarkupPictureH);
    EXPECT_FLOAT_EQ(c.h, kMarkupPictureH);
}

TEST_F(MarkupLayout, AMissingFileShowsTheErrorLine)
{
    MarkupPage page;
    page.Layout(0, 0, 400, 2000, "help\\None.txt", false);
    EXPECT_EQ(RunTexts(page), "Error : File \"help\\None.txt\" does not exist or contains no data");
    g_markup.files["empty.txt"] = "";
    page.Layout(0, 0, 400, 2000, "empty.txt", false);
    EXPECT_NE(RunTexts(page).find("\"empty.txt\""), std::string::npos);
}

TEST_F(MarkupLayout, ArrowsNarrowThePageAndSitAtItsRightEdge)
{
    g_markup.files["a.txt"] = "text";
    MarkupPage page;
    page.SetScrollArrows(kMarkupArrowUp, kMarkupArrowDown);
    page.Layout(100, 50, 200, 300, "a.txt", true);
    EXPECT_FLOAT_EQ(page.w, 284);
    EXPECT_FLOAT_EQ(page.up.x, 384);
    EXPECT_FLOAT_EQ(page.up.y, 50);
    EXPECT_FLOAT_EQ(page.down.y, 50 + 200 - 16);
    page.Layout(100, 50, 200, 300, "a.txt", false);
    EXPECT_FLOAT_EQ(page.w, 300);
}

/* ---- Links ---- */

class MarkupLinks : public MarkupTest {
protected:
    MarkupPage nav, content;

    void SetUp() override
    {
        MarkupTest::SetUp();
        for (MarkupPage *p : {&nav, &content}) {
            p->AddTarget(&nav, "NAV_BAR");
            p->AddTarget(&content, "CONTENT");
        }
    }

    /** A left press at a virtual point, then the page's update. */
    void Click(MarkupPage &page, float x, float y)
    {
        Pointer(x, y, true, true);
        page.Update();
    }
};

TEST_F(MarkupLinks, ATargetStaysForLaterLinks)
{
    g_markup.files["nav.txt"] = "<A HREF=\"one.txt\" TARGET=\"content\">one</A> <A HREF=\"two.txt\">two</A>";
    g_markup.files["two.txt"] = "second page";
    nav.Layout(0, 0, 100, 400, "nav.txt", false);
    ASSERT_EQ(nav.runLinks.size(), 2u);
    EXPECT_EQ(nav.runLinks[0].target, &content);
    EXPECT_EQ(nav.runLinks[1].target, &content);
    // "one " is 32 wide: the second link starts at 32 and is 24 wide, 24 high.
    EXPECT_FLOAT_EQ(nav.runLinks[1].x, 32);
    EXPECT_FLOAT_EQ(nav.runLinks[1].w, 24);
    EXPECT_FLOAT_EQ(nav.runLinks[1].h, 24);
    content.Layout(0, 200, 100, 400, "nav.txt", false);
    Click(nav, 40, 10);
    EXPECT_EQ(RunTexts(content), "second page");
    EXPECT_FLOAT_EQ(content.y, 200);    // the target keeps its rectangle
    EXPECT_EQ(gUiInput.leftPressed, 0); // the click is taken
}

TEST_F(MarkupLinks, HoverColoursLinksAndALinkReloadsItsOwnPage)
{
    g_markup.files["self.txt"] = "<A HREF=\"self2.txt\">again</A> plain";
    g_markup.files["self2.txt"] = "reloaded";
    nav.Layout(0, 0, 100, 400, "self.txt", false);
    Pointer(10, 10, false, false);
    nav.Update();
    EXPECT_EQ(nav.runs[0].desc.colour, nav.overLinkColour);
    Pointer(300, 10, false, false);
    nav.Update();
    EXPECT_EQ(nav.runs[0].desc.colour, nav.linkColour);
    Click(nav, 10, 10);
    EXPECT_EQ(RunTexts(nav), "reloaded");
}

TEST_F(MarkupLinks, PictureLinksLoadTheirFile)
{
    g_markup.files["pic.txt"] = "x<A HREF=\"b.txt\" TARGET=\"CONTENT\"><IMAGE=AB></A>";
    g_markup.files["b.txt"] = "b";
    nav.Layout(0, 0, 200, 400, "pic.txt", false);
    ASSERT_EQ(nav.imageLinks.size(), 1u);
    EXPECT_FLOAT_EQ(nav.imageLinks[0].y, 48);
    Click(nav, 5, 48 + 5);
    EXPECT_EQ(RunTexts(content), "b");
}

/* ---- Scrolling and drawing ---- */

class MarkupScroll : public MarkupTest {
protected:
    MarkupPage page;

    /** Twenty lines of one word each in a page 100 high at y 50. */
    void LayOutLong()
    {
        std::string text;
        for (int i = 0; i < 20; i++)
            text += "line<BR>";
        g_markup.files["long.txt"] = text;
        page.SetScrollArrows(kMarkupArrowUp, kMarkupArrowDown);
        page.Layout(0, 50, 100, 200, "long.txt", true);
    }
};

// A click on an arrow moves the text one line (24 units here); held, it waits, then moves a line at a time by the
// clock, however many frames pass; it never moves past the text's start.
TEST_F(MarkupScroll, AnArrowClickMovesALineAndHeldItRepeatsByTheClock)
{
    LayOutLong();
    page.Scroll(-72);
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, -22);
    Pointer(page.up.x + 8, page.up.y + 8, true, true);
    page.Update();
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 2) << "a click moves one line";
    EXPECT_EQ(page.up.colour, 0xFFFFFFFFu);
    EXPECT_EQ(page.down.colour, 0xFF808080u);
    Pointer(page.up.x + 8, page.up.y + 8, true, false);
    for (int i = 0; i < 100; i++)
        page.Update();
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 2) << "frames alone do not repeat it";
    g_markup.seconds += 0.45;
    page.Update();
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 26) << "held past the pause, it moves on a line";
    g_markup.seconds += 0.05;
    page.Update();
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 26);
    for (int i = 0; i < 10; i++) {
        g_markup.seconds += 0.1;
        page.Update();
    }
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 50) << "and stops at the start";
}

// The down arrow stops with the last line on the page's bottom edge; a wheel notch moves the text three lines.
TEST_F(MarkupScroll, TheDownArrowStopsAtTheLastLineAndANotchMovesThreeLines)
{
    LayOutLong();
    Pointer(page.down.x + 8, page.down.y + 8, true, true);
    page.Update();
    Pointer(page.down.x + 8, page.down.y + 8, true, false);
    for (int i = 0; i < 100; i++) {
        g_markup.seconds += 0.5;
        page.Update();
    }
    const MarkupRun &last = page.runs.back();
    EXPECT_FLOAT_EQ(last.desc.y + 24, 150); // its bottom on the page's bottom edge
    g_markup.wheel = 120;
    Pointer(10, 100, false, false);
    page.Update();
    EXPECT_FLOAT_EQ(last.desc.y + 24, 150 + 3 * 24);
    g_markup.wheel = -120;
    page.Update();
    EXPECT_FLOAT_EQ(last.desc.y + 24, 150);
}

TEST_F(MarkupScroll, AShortPageDoesNotMove)
{
    g_markup.files["short.txt"] = "one<BR>two";
    page.Layout(0, 50, 300, 200, "short.txt", false);
    page.Scroll(-10);
    page.Scroll(10);
    EXPECT_FLOAT_EQ(page.runs[0].desc.y, 50);
}

/** The y of each run drawn, as its layout y (the pen stands a line lower, on the baseline). */
std::vector<float> DrawnRunYs(MarkupPage &page)
{
    g_uiRec.draws.clear();
    g_markup.sprites.clear();
    page.Draw();
    std::vector<float> ys;
    for (const UiDrawCall &d : g_uiRec.draws)
        if (d.text)
            ys.push_back(d.y - kUiTestLineHeight);
    return ys;
}

TEST_F(MarkupScroll, DrawShowsOnlyWholeLinesAndClipsPictures)
{
    LayOutLong(); // lines 48 apart, each 24 high; the page shows 50 to 150
    const struct {
        float scroll;
        std::vector<float> drawn;
    } kCases[] = {
        {0, {50, 98}},    // the third line, 146 to 170, would be cut by the bottom edge
        {-100, {94}},     // 46 to 70 and 142 to 166 straddle the edges
        {-90, {56, 104}}, // the line at 152 lies below the page
        {-20, {78, 126}}, // 30 sticks out at the top; 126 to 150 ends on the bottom edge itself
    };
    for (const auto &c : kCases) {
        LayOutLong();
        page.Scroll(c.scroll);
        EXPECT_EQ(DrawnRunYs(page), c.drawn) << "scrolled by " << c.scroll;
    }
    page.images.push_back({0, 40, 32, 32, 0xFFFFFFFFu, kMarkupTestTexture, -1});
    DrawnRunYs(page);
    ASSERT_EQ(g_markup.sprites.size(), 3u);
    EXPECT_TRUE(g_markup.sprites[0].clipped);
    EXPECT_FLOAT_EQ(g_markup.sprites[0].clip[1], 50);
    EXPECT_FLOAT_EQ(g_markup.sprites[0].clip[3], 150);
    EXPECT_EQ(g_markup.sprites[1].texture, kMarkupArrowUp);
    EXPECT_EQ(g_markup.sprites[2].texture, kMarkupArrowDown);
}

} // namespace
