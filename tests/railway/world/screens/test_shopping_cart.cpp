/** @file test_shopping_cart.cpp The shopping lists counted from a fake layout (pages, rows, the total row, rake
 *  slots), the tabs and page buttons by clicks, the message window, and the printed list read back from its PDF. */
#include "railway/world/screens/shopping_cart.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/print/plat_print.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"
#include "tests/platform/fake_print_system.h"
#include "tests/platform/pdf_check.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace fs = std::filesystem;

namespace {

/** The fake layout the hooks read. */
struct FakeLayout {
    std::vector<uint32_t> pieceTypes;
    std::vector<uint32_t> pieceRoutes;
    std::vector<float> pieceLengths;
    uint32_t stockEntries = 0;
    std::vector<std::vector<int32_t>> rakes; ///< slot -> vehicle entries; empty slot not in use
    uint32_t scenicKinds = 0;
    std::vector<int32_t> scenicItems;
} g_layout;

fs::path g_cartFolder;
const char *const kTypeTexts[] = {"Q1001  straight", "Q1002  double straight", "Q1003  long straight"};

void FakeHooks()
{
    ShoppingHooks &h = GetShoppingHooks();
    h.trackPieceCount = [] { return (uint32_t)g_layout.pieceTypes.size(); };
    h.trackPieceType = [](uint32_t p) { return g_layout.pieceTypes[p]; };
    h.trackPieceLength = [](uint32_t p) { return g_layout.pieceLengths[p]; };
    h.trackPieceRoutes = [](uint32_t p) { return g_layout.pieceRoutes[p]; };
    h.trackTypeText = [](uint32_t type) { return type < 3 ? kTypeTexts[type] : "Q2000  other piece"; };
    h.stockEntryCount = [] { return g_layout.stockEntries; };
    h.stockEntry = [](uint32_t e) {
        static char ids[64][16], names[64][32];
        snprintf(ids[e % 64], sizeof ids[0], "R%u", e);
        snprintf(names[e % 64], sizeof names[0], "Vehicle %u", e);
        ShoppingStockEntry s;
        s.id = ids[e % 64];
        s.name = names[e % 64];
        s.type = e % 5;
        s.unpowered = e % 5 >= 3;
        return s;
    };
    h.rakeSlots = [] { return (uint32_t)g_layout.rakes.size(); };
    h.rakeInUse = [](uint32_t r) { return g_layout.rakes[r].empty() ? 0u : 1u; };
    h.rakeVehicleCount = [](uint32_t r) { return (uint32_t)g_layout.rakes[r].size(); };
    h.rakeVehicleEntry = [](uint32_t r, uint32_t v) { return g_layout.rakes[r][v]; };
    h.scenicKindCount = [] { return g_layout.scenicKinds; };
    h.scenicKind = [](uint32_t k) {
        static char ids[64][16];
        snprintf(ids[k % 64], sizeof ids[0], "S%u", k);
        ShoppingScenicKind s;
        s.id = ids[k % 64];
        s.name = "Signal box";
        s.printNumber = 40 + (int32_t)k;
        return s;
    };
    h.scenicItemCount = [] { return (uint32_t)g_layout.scenicItems.size(); };
    h.scenicItemKind = [](uint32_t i) { return g_layout.scenicItems[i]; };
    h.layoutFileName = [] { return "demo loop.bin"; };
}

std::string PdfPath(const char *document)
{
    return (g_cartFolder / (std::string("demo loop - ") + document + ".pdf")).string();
}

void AddPieces(uint32_t type, uint32_t count, uint32_t routes, float length)
{
    for (uint32_t i = 0; i < count; i++) {
        g_layout.pieceTypes.push_back(type);
        g_layout.pieceRoutes.push_back(routes);
        g_layout.pieceLengths.push_back(length);
    }
}

class ShoppingCartTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Fresh();
        g_cartFolder = fs::temp_directory_path() / ("cmx2_shopping_" + std::to_string(getpid()));
        fs::remove_all(g_cartFolder);
        fs::create_directories(g_cartFolder);
        printSystem = std::make_unique<FakePrintSystem>(g_cartFolder / "no printer");
        PrintSetPathSource(PdfPath);
        ShowScreen(SCREEN_SHOPPING_CART);
    }
    void TearDown() override
    {
        PrintSetPathSource(nullptr);
        printSystem.reset();
        ShowScreen(SCREEN_MAIN_MENU);
        fs::remove_all(g_cartFolder);
        ShoppingCartRelease();
        ResetShoppingHooks();
        UiTest::TearDown();
    }

    /** An empty layout and a new cart. */
    void Fresh()
    {
        g_layout = FakeLayout();
        ShoppingCartRelease();
        ResetShoppingHooks();
        FakeHooks();
        ShoppingCartBuild(nullptr);
    }
    /** Runs a frame of the cart (or its message window) as the screen layer does. */
    void Run()
    {
        frame++;
        if (MessageWindowIsOpen()) {
            MessageWindowUpdate();
            MessageWindowDraw();
        } else {
            ShoppingCartUpdate(NoWorldInput());
            ShoppingCartDraw();
        }
    }
    void RunFrame() override { Run(); }
    /** Chooses a screen as its MODE SELECT button does. */
    static void ShowScreen(int32_t mode)
    {
        UiGadget button(nullptr);
        button.SetId(mode);
        ModeSelectHandler(&button);
    }
    void Click(UiGadget *g) { ClickAt(g); }
    std::string Row(int i) { return ShoppingCartWindow()->FindById(100 + i)->GetCaption(); }
    std::string PageCaption() { return ShoppingCartWindow()->FindById(5)->GetCaption(); }
    /** @return the message window's lines as it shows them, one a line */
    static std::string MessageShown()
    {
        UiGadget *first = MessageWindow()->FindById(9), *second = MessageWindow()->FindById(10);
        std::string shown = first ? first->GetCaption() : "(no first line)";
        return second && second->GetCaption()[0] ? shown + "\n" + second->GetCaption() : shown;
    }

    std::unique_ptr<FakePrintSystem> printSystem; ///< no printer set up, unless a test puts up its own
};

TEST_F(ShoppingCartTest, ListsPageByTenAndAnEmptyListReadsOneOfOne)
{
    const struct {
        const char *what;
        int32_t list;
        void (*fill)();
        size_t rows;
        int32_t lastPage;
        const char *lastRow;
    } kCases[] = {
        {"empty track", SHOPPING_TRACK, [] {}, 0, 0, nullptr},
        {"empty stock", SHOPPING_STOCK, [] {}, 0, 0, nullptr},
        {"empty scenery", SHOPPING_SCENIC, [] {}, 0, 0, nullptr},
        {"11 scenic kinds", SHOPPING_SCENIC,
         [] {
             g_layout.scenicKinds = 12;
             for (int32_t k = 0; k < 11; k++)
                 g_layout.scenicItems.push_back(k);
             g_layout.scenicItems.push_back(3);
             g_layout.scenicItems.push_back(-1); // no kind: not counted
         },
         11, 1, "1 x S10: Signal box"},
        {"10 track types: the total row alone on page 2", SHOPPING_TRACK,
         [] {
             for (uint32_t t = 0; t < 10; t++)
                 AddPieces(t, 1, t == 9 ? 4 : 2, 10);
             AddPieces(kShoppingTrackTypes, 1, 2, 500); // a type the counters do not hold
         },
         11, 1, "Total Track Length excluding Points and Crossings 90.00cm"},
        {"flexible track by its length", SHOPPING_TRACK,
         [] {
             AddPieces(kShoppingFlexibleType, 2, 2, 12.5f);
             AddPieces(0, 3, 2, 16.75f);
         },
         3, 0, "Total Track Length excluding Points and Crossings 75.25cm"},
        {"rakes in slots 0 and 5", SHOPPING_STOCK,
         [] {
             g_layout.stockEntries = 4;
             g_layout.rakes.resize(6);
             g_layout.rakes[0] = {1, 2, 2};
             g_layout.rakes[5] = {2, 9}; // entry 9 is past the catalogue
         },
         2, 0, "3 x R2: Vehicle 2"},
    };
    for (const auto &c : kCases) {
        Fresh();
        c.fill();
        ShoppingCartHandler(ShoppingCartWindow()->FindById(c.list));
        const ShoppingList &list = GetShoppingList(c.list);
        EXPECT_EQ(list.rows.size(), c.rows) << c.what;
        EXPECT_EQ(list.lastPage, c.lastPage) << c.what;
        if (c.lastRow) {
            EXPECT_EQ(list.rows.back(), c.lastRow) << c.what;
        }
        EXPECT_EQ(PageCaption(), "Page 1 / " + std::to_string(c.lastPage + 1)) << c.what;
    }
}

TEST_F(ShoppingCartTest, TrackRowsNameTheTypeAndFlexibleTrackItsLength)
{
    AddPieces(1, 2, 2, 33.5f);
    AddPieces(kShoppingFlexibleType, 1, 2, 20);
    ShoppingCountAll();
    const ShoppingList &list = GetShoppingList(SHOPPING_TRACK);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0], "2 x Q1002  double straight");
    EXPECT_EQ(list.rows[1], "20.00cm Q2000  other piece");
    EXPECT_EQ(Row(0), "2 x Q1002  double straight");
}

// The list's white texts stand on dark panels, not on the 3-D scene: every row, the page caption and its arrows lie
// inside their panel, drawn before them, at both screen sizes.
TEST_F(ShoppingCartTest, TheListStandsOnItsPanelsAtBothSizes)
{
    for (float width : {640.0f, 1024.0f}) {
        SCOPED_TRACE(width);
        SetScreen(width, width * 3 / 4);
        Fresh();
        for (int i = 0; i < 12; i++)
            AddPieces(1 + i, 1, 2, 33.5f);
        ShoppingCountAll();
        UiWindow *w = ShoppingCartWindow();
        const struct {
            int32_t panel;
            std::vector<int32_t> on;
        } kPanels[] = {{1001, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}}, {1002, {5, 6, 7}}};
        for (const auto &p : kPanels) {
            UiGadget *panel = w->FindById(p.panel);
            ASSERT_NE(panel, nullptr);
            float left, top;
            panel->ScreenRect(&left, &top, panel->x, panel->y, panel->w, panel->h);
            for (int32_t id : p.on) {
                UiGadget *g = w->FindById(id);
                const float textWidth = (float)std::strlen(g->GetCaption()) * kUiTestAdvance;
                float gl, gt;
                g->ScreenRect(&gl, &gt, g->x, g->y, g->w, g->h);
                // a row's text starts at its centre; a caption or button is centred in it
                const float textLeft = id >= 100 ? gl + g->w / 2 : gl + (g->w - textWidth) / 2;
                EXPECT_GE(textLeft, left) << id;
                EXPECT_LE(textLeft + textWidth, left + panel->w) << id;
                const float textTop = gt + kUiTestLineHeight / 2 + (float)g->captionOffsetY;
                EXPECT_GE(textTop, top) << id;
                EXPECT_LE(textTop + kUiTestLineHeight, top + panel->h) << id;
                int order = -1, panelOrder = -1;
                for (int k = 0; k < w->GadgetCount(); k++) {
                    order = w->GadgetAt(k) == g ? k : order;
                    panelOrder = w->GadgetAt(k) == panel ? k : panelOrder;
                }
                EXPECT_LT(panelOrder, order) << id << " is drawn over its panel";
            }
        }
    }
    SetScreen(640, 480);
}

TEST_F(ShoppingCartTest, TabsAndPageButtonsShowTheirListAndWrap)
{
    g_layout.scenicKinds = 25;
    for (int32_t k = 0; k < 25; k++)
        g_layout.scenicItems.push_back(k);
    AddPieces(0, 1, 2, 10);
    ShoppingCountAll();
    EXPECT_EQ(Row(0), "1 x Q1001  straight");
    Click(ShoppingCartWindow()->FindById(SHOPPING_SCENIC));
    EXPECT_EQ(ShoppingVisibleList(), SHOPPING_SCENIC);
    EXPECT_EQ(Row(0), "1 x S0: Signal box");
    EXPECT_EQ(PageCaption(), "Page 1 / 3");
    Click(ShoppingCartWindow()->FindByName("<"));
    EXPECT_EQ(PageCaption(), "Page 3 / 3");
    EXPECT_EQ(Row(0), "1 x S20: Signal box");
    EXPECT_EQ(Row(5), "");
    Click(ShoppingCartWindow()->FindByName(">"));
    EXPECT_EQ(PageCaption(), "Page 1 / 3");
    // the other lists keep their own page
    EXPECT_EQ(GetShoppingList(SHOPPING_TRACK).page, 0);
}

TEST_F(ShoppingCartTest, MessageWindowShowsOverTheCartUntilOk)
{
    EXPECT_EQ(MessageWindowIsOpen(), 0u);
    MessageWindowShow("COULDN'T SAVE LAYOUT");
    EXPECT_EQ(MessageWindowIsOpen(), 1u);
    EXPECT_STREQ(MessageWindow()->FindById(9)->GetCaption(), "COULDN'T SAVE LAYOUT");
    Click(MessageWindow()->FindById(8));
    EXPECT_EQ(MessageWindowIsOpen(), 0u);
    // a second line goes under the first, and the OK button, lowered under both, still closes the window
    UiGadget *ok = MessageWindow()->FindById(8);
    float y = 0;
    MessageWindowShow("PRINTED OK: Office\nPDF written: demo loop - Corvell Document.pdf");
    EXPECT_EQ(MessageShown(), "PRINTED OK: Office\nPDF written: demo loop - Corvell Document.pdf");
    ok->GetPosition(nullptr, &y);
    EXPECT_FLOAT_EQ(y, kMessageTwoLinesOkY);
    Click(ok);
    EXPECT_EQ(MessageWindowIsOpen(), 0u);
    // one line after two leaves the second empty and puts the button back
    MessageWindowShow("COULDN'T SAVE LAYOUT");
    EXPECT_EQ(MessageShown(), "COULDN'T SAVE LAYOUT");
    ok->GetPosition(nullptr, &y);
    EXPECT_FLOAT_EQ(y, kMessageOkY);
    // a long text is cut to the caption, never past it
    MessageWindowShow(std::string(300, 'x').c_str());
    EXPECT_EQ(strlen(MessageWindowText()), (size_t)kMessageWindowTextSize - 1);
    EXPECT_EQ(strlen(MessageWindow()->FindById(9)->GetCaption()), (size_t)kUiCaptionSize - 1);
}

TEST_F(ShoppingCartTest, WebSiteTellsAtOnceAndItsOutcomeOnThisScreenOnly)
{
    // WEB SITE says at once where it goes; the message then ends with the outcome. Put away before, it stays so.
    const std::string opening = std::string("OPENING WEB BROWSER: ") + kMakerWebAddress;
    Click(ShoppingCartWindow()->FindById(3));
    EXPECT_EQ(MessageShown(), opening);
    ShoppingWebPageOpened();
    EXPECT_EQ(MessageShown(), std::string("WEB BROWSER OPENED: ") + kMakerWebAddress);
    Click(MessageWindow()->FindById(8));
    Click(ShoppingCartWindow()->FindById(3));
    Click(MessageWindow()->FindById(8));
    ShoppingWebPageOpened();
    EXPECT_EQ(MessageWindowIsOpen(), 0u);
    // A failure gives its reason on the screen, with the address to type instead.
    const std::string failed = std::string("NO WEB BROWSER OPENED: xdg-open ended with status 3\nVISIT ") +
                               kMakerWebAddress;
    const struct {
        const char *name;
        int32_t screen;   ///< the screen shown when the opener fails
        const char *open; ///< a message already open, or null
        bool told;        ///< the reason and the address are shown
    } kCases[] = {
        {"still on the cart", SCREEN_SHOPPING_CART, nullptr, true},
        {"still told it is opening", SCREEN_SHOPPING_CART, opening.c_str(), true},
        {"the cart was left", SCREEN_TRACK_LAYING, nullptr, false},
        {"another message is open", SCREEN_SHOPPING_CART, "PRINTED OK: Office", false},
    };
    for (const auto &c : kCases) {
        ShowScreen(c.screen);
        if (c.open)
            MessageWindowShow(c.open);
        const std::string log = LoggedBy([] { ShoppingWebPageNotOpened("xdg-open ended with status 3"); });
        EXPECT_NE(log.find("xdg-open ended with status 3"), std::string::npos) << c.name << ": " << log;
        const std::string shown = MessageWindowIsOpen() ? MessageWindowText() : "";
        EXPECT_EQ(shown, c.told ? failed : c.open ? c.open : "") << c.name;
        ShoppingWebPageOpened();
        EXPECT_EQ(MessageWindowIsOpen() ? MessageWindowText() : "", shown) << c.name << ": nothing more to say";
        Click(MessageWindow()->FindById(8));
    }
}

TEST_F(ShoppingCartTest, APrintOnItsWayKeepsTheFrameAndItsOutcomeBelongsToThisScreen)
{
    ShoppingCountAll();
    const fs::path pdf = PdfPath(kShoppingDocument);
    const std::string written = "PDF written: " + pdf.filename().string() + " in " + pdf.parent_path().string();
    PrintSetAnswerTime(1000);
    FakePrintSystem stopped(g_cartFolder / "stopped", {.hangs = "-d"});
    // PRINT returns before the print system has answered, and says the PDF is on its way.
    ShoppingListPrint();
    EXPECT_EQ(PrintSendingNow(), 1) << "PRINT waited for the print system";
    EXPECT_EQ(MessageShown(), "PRINTING: waiting for the print service\n" + written);
    // PRINT again while it is on its way sends nothing more and says so again.
    Click(MessageWindow()->FindById(8));
    fs::remove(pdf);
    ShoppingListPrint();
    EXPECT_EQ(MessageShown(), "PRINTING: waiting for the print service\n" + written);
    EXPECT_FALSE(fs::exists(pdf));
    // The user closes the message and goes to another screen: the outcome is logged, not shown there.
    Click(MessageWindow()->FindById(8));
    ShowScreen(SCREEN_TRACK_LAYING);
    const std::string log = LoggedBy([] { FinishPrintSending(); });
    EXPECT_EQ(MessageWindowIsOpen(), 0u);
    EXPECT_NE(log.find("the print service did not answer"), std::string::npos) << log;
    EXPECT_NE(log.find("the shopping cart was left"), std::string::npos) << log;
    PrintSetAnswerTime(0);
}

TEST_F(ShoppingCartTest, PrintedListHasItsSectionsContinuedAndAnExactPageCount)
{
    // 45 steam locomotive entries: the section runs over onto a second page
    g_layout.stockEntries = 45 * 5;
    g_layout.rakes.resize(1);
    for (uint32_t e = 0; e < 45; e++)
        g_layout.rakes[0].push_back((int32_t)(e * 5));
    g_layout.rakes[0].push_back(3); // one coach
    AddPieces(0, 4, 2, 16.75f);
    ShoppingCountAll();
    EXPECT_EQ(ShoppingPrintPageCount(), 2);
    ShoppingListPrint();
    FinishPrintSending();
    std::string pdf = PdfPath(kShoppingDocument);
    ASSERT_TRUE(fs::exists(pdf)) << MessageWindowText();
    EXPECT_EQ(std::string(MessageWindowText()),
              "PDF WRITTEN: demo loop - Corvell Document.pdf (no default printer)\nin " +
                  fs::path(pdf).parent_path().string());
    std::string info = RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("841.92 x 595.2 pts (A4)"), std::string::npos) << info;
    std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("CMX2 Shopping List for demo loop.bin, page 1 of 2"), std::string::npos);
    EXPECT_NE(text.find("CMX2 Shopping List for demo loop.bin, page 2 of 2"), std::string::npos);
    EXPECT_NE(text.find("STEAM LOCOMOTIVES CONTINUED"), std::string::npos);
    EXPECT_NE(text.find("ROLLING STOCK"), std::string::npos);
    EXPECT_NE(text.find("Q1001"), std::string::npos);
    EXPECT_NE(text.find("and Crossings 67.00cm"), std::string::npos);
    EXPECT_EQ(text.find("DIESEL LOCOMOTIVES"), std::string::npos);
    EXPECT_NE(text.find("All dimensions quoted in the catalogue are approximate."), std::string::npos);
}

/** The printed list's pages, read back as text (the fixture's print system has no printer: only the PDF is made). */
std::vector<std::string> PrintedPages()
{
    ShoppingListPrint();
    FinishPrintSending();
    std::string text = RunCommand("pdftotext -layout '" + PdfPath(kShoppingDocument) + "' -");
    std::vector<std::string> pages;
    for (size_t at = 0, next; at < text.size(); at = next + 1) {
        next = text.find('\f', at);
        if (next == std::string::npos)
            next = text.size();
        pages.push_back(text.substr(at, next - at));
    }
    return pages;
}

/** @return whether a page has a line that reads the text alone, blanks round it aside */
bool HasLine(const std::string &page, const std::string &text)
{
    for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) {
        const size_t before = at == 0 ? std::string::npos : page.find_last_not_of(' ', at - 1);
        const size_t after = at + text.size();
        if ((before == std::string::npos || page[before] == '\n') && (after == page.size() || page[after] == '\n'))
            return true;
    }
    return false;
}

/** A heading is never the last line of a page: it goes over with its first row, and the track's totals with it. */
TEST_F(ShoppingCartTest, PrintedHeadingsAndTotalsStayWithTheirRows)
{
    const struct {
        uint32_t steam; ///< steam locos, one row each, before the section that must not be split
        bool track;     ///< that section is the track's (rows, then the two total lines), else a coach
    } kCases[] = {{37, false}, {38, false}, {39, false}, {37, true}, {39, true}};
    for (const auto &c : kCases) {
        g_layout = FakeLayout();
        g_layout.stockEntries = c.steam * 5 + 5;
        g_layout.rakes.resize(1);
        for (uint32_t e = 0; e < c.steam; e++)
            g_layout.rakes[0].push_back((int32_t)(e * 5));
        if (c.track)
            AddPieces(0, 2, 2, 16.75f);
        else
            g_layout.rakes[0].push_back(3);
        ShoppingCountAll();
        const std::vector<std::string> pages = PrintedPages();
        ASSERT_EQ(pages.size(), (size_t)ShoppingPrintPageCount()) << c.steam << " rows: the count is the pages made";
        const char *heading = c.track ? "TRACK" : "ROLLING STOCK";
        const char *first = c.track ? "Q1001" : "Vehicle 3 ";
        const char *after = c.track ? "and Crossings 33.50cm" : "Vehicle 3 ";
        size_t withHeading = pages.size();
        for (size_t p = 0; p < pages.size() && withHeading == pages.size(); p++)
            if (HasLine(pages[p], heading))
                withHeading = p;
        ASSERT_LT(withHeading, pages.size()) << c.steam << " rows: no " << heading;
        EXPECT_NE(pages[withHeading].find(first), std::string::npos)
            << c.steam << " rows: " << heading << " is alone at the foot of page " << withHeading + 1;
        EXPECT_NE(pages[withHeading].find(after), std::string::npos)
            << c.steam << " rows: the section ends on another page than its heading";
        if (c.track) {
            EXPECT_NE(pages[withHeading].find("Total Track Length excluding Points"), std::string::npos);
        }
    }
}

/** @return the words of the first line of a page that holds the text as a word, or none */
std::vector<std::string> WordsOfLineWith(const std::string &page, const std::string &word)
{
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (std::find(words.begin(), words.end(), word) != words.end())
            return words;
    }
    return {};
}

/** The printed list is the screen's: every stock row the screen counts prints once, under the heading of its kind
 *  (electric locomotives too), with its catalogue page counted from 1. */
TEST_F(ShoppingCartTest, PrintedStockIsTheScreensUnderTheHeadingOfItsKind)
{
    // The fake catalogue's entry e is of type e % 5: steam, diesel, electric, coach, wagon.
    g_layout.stockEntries = 10;
    g_layout.rakes = {{0, 1, 2}, {3, 4, 6, 6}};
    ShoppingCountAll();
    const std::vector<std::string> pages = PrintedPages();
    ASSERT_EQ(pages.size(), 1u);
    const std::string &page = pages[0];
    const struct {
        const char *id, *pageNumber, *count, *heading;
    } kRows[] = {{"R0", "1", "1", "STEAM LOCOMOTIVES"},  {"R1", "2", "1", "DIESEL LOCOMOTIVES"},
                 {"R6", "7", "2", "DIESEL LOCOMOTIVES"}, {"R2", "3", "1", "ELECTRIC LOCOMOTIVES"},
                 {"R3", "4", "1", "ROLLING STOCK"},      {"R4", "5", "1", "ROLLING STOCK"}};
    const std::vector<std::string> &screen = GetShoppingList(SHOPPING_STOCK).rows;
    ASSERT_EQ(screen.size(), sizeof kRows / sizeof kRows[0]);
    for (const auto &row : kRows) {
        const std::string name = std::string("Vehicle ") + (row.id + 1);
        EXPECT_NE(std::find(screen.begin(), screen.end(), std::string(row.count) + " x " + row.id + ": " + name),
                  screen.end())
            << row.id << " is not on the screen";
        EXPECT_EQ(WordsOfLineWith(page, row.id),
                  (std::vector<std::string>{row.id, row.pageNumber, "Vehicle", row.id + 1, row.count}))
            << row.id << " prints otherwise";
        // Its heading is the last one above it.
        const size_t at = page.find(std::string(row.id) + " ");
        size_t nearest = std::string::npos;
        for (const char *heading : {"STEAM LOCOMOTIVES", "DIESEL LOCOMOTIVES", "ELECTRIC LOCOMOTIVES", "ROLLING STOCK"})
            for (size_t h = page.find(heading); h != std::string::npos && h < at; h = page.find(heading, h + 1))
                if (nearest == std::string::npos || h > nearest)
                    nearest = h;
        ASSERT_NE(nearest, std::string::npos) << row.id << " has no heading above it";
        EXPECT_EQ(page.compare(nearest, std::strlen(row.heading), row.heading), 0)
            << row.id << " under the wrong heading";
    }
}

TEST_F(ShoppingCartTest, EmptyListPrintsOnePage)
{
    ShoppingCountAll();
    EXPECT_EQ(ShoppingPrintPageCount(), 1);
    ShoppingListPrint();
    FinishPrintSending();
    std::string text = RunCommand("pdftotext -layout '" + PdfPath(kShoppingDocument) + "' -");
    EXPECT_NE(text.find("CMX2 Shopping List for demo loop.bin"), std::string::npos);
    EXPECT_EQ(text.find(", page"), std::string::npos);
    EXPECT_NE(text.find("Quantity"), std::string::npos);
    EXPECT_EQ(text.find("TRACK"), std::string::npos);
}

TEST_F(ShoppingCartTest, EveryPrintOutcomeIsToldAndFailuresLogged)
{
    ShoppingCountAll();
    const fs::path pdf = PdfPath(kShoppingDocument);
    ExpectEveryPrintOutcomeSaid(g_cartFolder, pdf, ShoppingListPrint, MessageShown, true);
    ExpectUnwritablePdfSaid(g_cartFolder, pdf, ShoppingListPrint, MessageShown, true);
}

} // namespace
