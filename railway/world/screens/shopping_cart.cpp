/** @file shopping_cart.cpp The SHOPPING CART screen, the printed shopping list and the message window.
 *
 * The three lists are counted from the layout through ShoppingHooks, so the screen can be shown and printed
 * with no track, trains or scenery loaded. The printed list is laid out twice: once without drawing, to learn
 * how many pages it takes (the page headers say "page n of m" and must be right), then for real.
 */
#include "railway/world/screens/shopping_cart.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/core/mk_log.h"
#include "platform/print/plat_print.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"

namespace {

uint32_t None()
{
    return 0;
}
uint32_t NoneOf(uint32_t)
{
    return 0;
}
float NoLength(uint32_t)
{
    return 0;
}
const char *NoText(uint32_t)
{
    return nullptr;
}
ShoppingStockEntry NoStock(uint32_t)
{
    return {};
}
int32_t NoEntry(uint32_t, uint32_t)
{
    return -1;
}
ShoppingScenicKind NoKind(uint32_t)
{
    return {};
}
int32_t NoItemKind(uint32_t)
{
    return -1;
}
const char *Untitled()
{
    return "Untitled";
}
void NoWebPage()
{}

ShoppingHooks DefaultHooks()
{
    ShoppingHooks h;
    h.trackPieceCount = None;
    h.trackPieceType = NoneOf;
    h.trackPieceLength = NoLength;
    h.trackPieceRoutes = NoneOf;
    h.trackTypeText = NoText;
    h.stockEntryCount = None;
    h.stockEntry = NoStock;
    h.rakeSlots = None;
    h.rakeInUse = NoneOf;
    h.rakeVehicleCount = NoneOf;
    h.rakeVehicleEntry = NoEntry;
    h.scenicKindCount = None;
    h.scenicKind = NoKind;
    h.scenicItemCount = None;
    h.scenicItemKind = NoItemKind;
    h.layoutFileName = Untitled;
    h.openWebPage = NoWebPage;
    return h;
}

ShoppingHooks sShoppingHooks = DefaultHooks();

/** The screen's state. */
struct ShoppingState {
    ShoppingList lists[3];
    ShoppingCounts counts;
    int32_t visible = SHOPPING_TRACK;
    bool messageOpen = false;
    char message[kMessageWindowTextSize] = "text text";
};

ShoppingState sShopping;
UiWindow *sCartWindow = nullptr;
UiWindow *sMessageWindow = nullptr;

/** Gadget ids of the cart and message windows. */
enum ShoppingId : int32_t {
    SHOP_WEB = 3,
    SHOP_PRINT = 4,
    SHOP_PAGE_CAPTION = 5,
    SHOP_PAGE_NEXT = 6,
    SHOP_PAGE_PREV = 7,
    SHOP_MESSAGE_OK = 8,
    SHOP_MESSAGE_TEXT = 9,
    SHOP_MESSAGE_DETAIL = 10,
    SHOP_FIRST_ROW = 100,
    SHOP_BACKGROUND = 1000,
    SHOP_LIST_PANEL = 1001, ///< behind the list's rows
    SHOP_PAGE_PANEL = 1002, ///< behind the page caption and its arrows
    SHOP_MESSAGE_BACKGROUND = 10000,
};

constexpr uint32_t kCartColour = 0x0A000000u;     ///< how the cart window is rendered
constexpr uint32_t kMessageColour = 0xA0000000u;  ///< the message window darkens the screen
constexpr uint32_t kBackgroundTint = 0x80000000u; ///< the cart's background panel
constexpr uint32_t kListPanelTint = 0xA0000000u;  ///< the panels the list's texts stand on
constexpr const char *kMakerPostalAddress = "Corvell Models, 1 Example Street, Exampleton EX1 2AB";

} // namespace

const char kMakerWebAddress[] = "www.corvell.example.com";

namespace {

std::string Format(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

const char *OrBlank(const char *text)
{
    return text ? text : "";
}

/** Fills the rows and page caption from the visible list's current page. */
void ShowRows()
{
    if (!sCartWindow)
        return;
    const ShoppingList &list = sShopping.lists[sShopping.visible];
    for (int32_t i = 0; i < kShoppingPageRows; i++) {
        UiGadget *row = sCartWindow->FindById(SHOP_FIRST_ROW + i);
        size_t index = (size_t)(list.page * kShoppingPageRows + i);
        if (row)
            row->SetCaptionStyled(index < list.rows.size() ? list.rows[index].c_str() : "", UI_ALIGN_FROM_CENTRE,
                                  0xFFFFFFFFu);
    }
    if (UiGadget *caption = sCartWindow->FindById(SHOP_PAGE_CAPTION))
        caption->SetCaptionStyled(Format("Page %d / %d", list.page + 1, list.lastPage + 1).c_str(), UI_ALIGN_CENTRE,
                                  0xFFFFFFFFu);
}

/** Sets a counted list's last page (an empty list has one page) and keeps its page within it. */
void FinishList(int32_t kind)
{
    ShoppingList &list = sShopping.lists[kind];
    list.lastPage = list.rows.empty() ? 0 : (int32_t)((list.rows.size() - 1) / kShoppingPageRows);
    if (list.page > list.lastPage)
        list.page = list.lastPage;
    if (list.page < 0)
        list.page = 0;
    if (kind == sShopping.visible)
        ShowRows();
}

void CountList(int32_t kind)
{
    if (kind == SHOPPING_TRACK)
        ShoppingCountTrack();
    else if (kind == SHOPPING_STOCK)
        ShoppingCountStock();
    else
        ShoppingCountScenics();
}

/** Counts one more of an entry; an entry outside the counts (a bad index from the data) is not counted. */
void Tally(std::vector<uint32_t> &counts, int32_t entry)
{
    if (entry >= 0 && (uint32_t)entry < counts.size())
        counts[(size_t)entry]++;
}

/** Fills a list with "count x id: name" for every entry counted, in entry order. */
template <class Names>
void CountedRows(int32_t kind, const std::vector<uint32_t> &counts, Names names)
{
    std::vector<std::string> &rows = sShopping.lists[kind].rows;
    rows.clear();
    for (uint32_t e = 0; e < counts.size(); e++)
        if (counts[e]) {
            std::pair<const char *, const char *> idName = names(e);
            rows.push_back(Format("%u x %s: %s", counts[e], OrBlank(idName.first), OrBlank(idName.second)));
        }
    FinishList(kind);
}

/** Steps a list's page, wrapping past either end, and recounts it. */
void StepPage(int32_t kind, int32_t step)
{
    ShoppingList &list = sShopping.lists[kind];
    list.page += step;
    if (list.page > list.lastPage)
        list.page = 0;
    else if (list.page < 0)
        list.page = list.lastPage;
    CountList(kind);
}

} // namespace

ShoppingHooks &GetShoppingHooks()
{
    return sShoppingHooks;
}
void ResetShoppingHooks()
{
    sShoppingHooks = DefaultHooks();
}
const ShoppingList &GetShoppingList(int32_t kind)
{
    return sShopping.lists[kind >= 0 && kind < 3 ? kind : 0];
}
const ShoppingCounts &GetShoppingCounts()
{
    return sShopping.counts;
}
int32_t ShoppingVisibleList()
{
    return sShopping.visible;
}
UiWindow *ShoppingCartWindow()
{
    return sCartWindow;
}
UiWindow *MessageWindow()
{
    return sMessageWindow;
}

void ShoppingCartRelease()
{
    ScreenReplaceWindow(sCartWindow, nullptr);
    ScreenReplaceWindow(sMessageWindow, nullptr);
    sShopping = ShoppingState();
}

/* ---- Counting ---- */

void ShoppingCountTrack()
{
    ShoppingCounts &c = sShopping.counts;
    std::memset(c.track, 0, sizeof c.track);
    c.flexibleLength = c.plainLength = 0;
    const ShoppingHooks &h = sShoppingHooks;
    uint32_t pieces = h.trackPieceCount();
    for (uint32_t p = 0; p < pieces; p++) {
        uint32_t type = h.trackPieceType(p);
        if (type >= kShoppingTrackTypes)
            continue; // a type the counters do not hold is not counted
        c.track[type]++;
        float length = h.trackPieceLength(p);
        if (type == (uint32_t)kShoppingFlexibleType)
            c.flexibleLength += length;
        if (h.trackPieceRoutes(p) == 2)
            c.plainLength += length;
    }
    std::vector<std::string> &rows = sShopping.lists[SHOPPING_TRACK].rows;
    rows.clear();
    bool any = false;
    for (uint32_t type = 0; type < kShoppingTrackTypes; type++) {
        if (!c.track[type])
            continue;
        any = true;
        const char *text = OrBlank(h.trackTypeText(type));
        if (type == (uint32_t)kShoppingFlexibleType)
            rows.push_back(Format("%0.2fcm %s", c.flexibleLength, text));
        else
            rows.push_back(Format("%u x %s", c.track[type], text));
    }
    if (any)
        rows.push_back(Format("Total Track Length excluding Points and Crossings %0.2fcm", c.plainLength));
    FinishList(SHOPPING_TRACK);
}

void ShoppingCountStock()
{
    const ShoppingHooks &h = sShoppingHooks;
    std::vector<uint32_t> &counts = sShopping.counts.stock;
    counts.assign(h.stockEntryCount(), 0);
    uint32_t slots = h.rakeSlots();
    for (uint32_t r = 0; r < slots; r++) {
        if (!h.rakeInUse(r))
            continue;
        uint32_t vehicles = h.rakeVehicleCount(r);
        for (uint32_t v = 0; v < vehicles; v++)
            Tally(counts, h.rakeVehicleEntry(r, v));
    }
    CountedRows(SHOPPING_STOCK, counts, [](uint32_t e) {
        ShoppingStockEntry entry = sShoppingHooks.stockEntry(e);
        return std::make_pair(entry.id, entry.name);
    });
}

void ShoppingCountScenics()
{
    const ShoppingHooks &h = sShoppingHooks;
    std::vector<uint32_t> &counts = sShopping.counts.scenic;
    counts.assign(h.scenicKindCount(), 0);
    uint32_t items = h.scenicItemCount();
    for (uint32_t i = 0; i < items; i++)
        Tally(counts, h.scenicItemKind(i));
    CountedRows(SHOPPING_SCENIC, counts, [](uint32_t k) {
        ShoppingScenicKind kind = sShoppingHooks.scenicKind(k);
        return std::make_pair(kind.id, kind.name);
    });
}

void ShoppingCountAll()
{
    for (int32_t k = 1; k <= 3; k++)
        CountList((sShopping.visible + k) % 3);
}

void ShoppingPageTrack(int32_t step)
{
    StepPage(SHOPPING_TRACK, step);
}
void ShoppingPageStock(int32_t step)
{
    StepPage(SHOPPING_STOCK, step);
}
void ShoppingPageScenics(int32_t step)
{
    StepPage(SHOPPING_SCENIC, step);
}

/* ---- The screen ---- */

void ShoppingCartBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 0, 640, 480);
    ScreenStyleWindow(w, bank, "SHOPPING CART", ShoppingCartHandler);
    ScreenReplaceWindow(sCartWindow, w);
    if (UiOptionGroup *g = ScreenAddGroup(w, SHOP_BACKGROUND, 320, 225 + ScreenPx(70), 640, 450)) {
        g->LoadStateTexture(0, 3, 28);
        g->SetStateTint(0, kBackgroundTint);
    }
    // The list's texts are white: they stand on dark panels, as the main menu's file list does, so that they
    // read over any scene. The rows run from 44 to 364 below the buttons' row, their texts from x 32.
    const struct {
        int32_t id;
        float x, y, w, h;
    } kPanels[] = {{SHOP_LIST_PANEL, 248, ScreenPx(84) + 204, 464, 336}, {SHOP_PAGE_PANEL, 560, 378, 144, 56}};
    for (const auto &p : kPanels)
        if (UiOptionGroup *panel = ScreenAddGroup(w, p.id, p.x, p.y, p.w, p.h)) {
            panel->LoadStateTexture(0, 2, 0);
            panel->SetStateTint(0, kListPanelTint);
        }
    const struct {
        float x;
        int32_t text;
    } kTabs[] = {{64, 120}, {192, 122}, {320, 124}};
    for (int32_t i = 0; i < 3; i++) {
        UiOptionButton *tab = ScreenAdd(w, new UiOptionButton(w));
        if (!tab)
            continue;
        tab->SetId(i);
        tab->SetGroup(2);
        tab->SetPosition(kTabs[i].x, ScreenPx(84), false);
        tab->SetBaseSize(128, ScreenPx(32));
        tab->SetHitRect(0, 0, 128, ScreenPx(20));
        tab->LoadStateTexture(0, 3, 7);
        tab->LoadStateTexture(1, 3, 6);
        tab->LoadStateTexture(2, 3, 7);
        tab->SetLookAll(kTabs[i].text, UI_ALIGN_CENTRE, 0, 2);
        tab->SetTooltipId(kTabs[i].text + 1);
        ScreenCaptionOnFace(tab);
        tab->SetState(i == SHOPPING_TRACK ? 0 : 1);
    }
    for (int32_t i = 0; i < kShoppingPageRows; i++)
        if (UiOptionGroup *row = ScreenAddGroup(w, SHOP_FIRST_ROW + i, 32, ScreenPx(84) + 60 + 32.0f * (float)i, 320,
                                                32))
            row->SetCaptionStyled("", UI_ALIGN_FROM_CENTRE, 0xFFFFFFFFu);
    if (UiOptionGroup *caption = ScreenAddGroup(w, SHOP_PAGE_CAPTION, 560, 364, 128, 32))
        caption->SetCaptionStyled("", UI_ALIGN_CENTRE, 0xFFFFFFFFu);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t text;
    } kButtons[] = {{"WEB", SHOP_WEB, 448, 126}, {"PRINT", SHOP_PRINT, 576, 128}};
    for (const auto &b : kButtons)
        if (UiButton *button = ScreenAddButton(w, b.name, b.id, b.x, 84, b.text)) {
            button->SetTooltipId(b.text + 1);
            button->SetPressValue(0.01f);
        }
    const struct {
        const char *caption;
        int32_t id;
        float x;
        int32_t tooltip;
    } kPageButtons[] = {{">", SHOP_PAGE_NEXT, 576, 130}, {"<", SHOP_PAGE_PREV, 544, 131}};
    for (const auto &p : kPageButtons)
        if (UiButton *button = ScreenAddButton(w, p.caption, p.id, p.x, 0, -1)) {
            button->SetPosition(p.x, 390, false);
            button->SetSize(32, ScreenPx(32), false);
            button->SetHitRect(0, 0, 32, ScreenPx(20));
            button->SetCaption(p.caption);
            button->SetTooltipId(p.tooltip);
            button->SetPressValue(0.01f);
        }
    for (ShoppingList &list : sShopping.lists) {
        list.page = 0;
        list.lastPage = 1;
    }
    sShopping.visible = SHOPPING_TRACK;
    MessageWindowBuild(bank);
}

void MessageWindowBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 0, 640, 480);
    ScreenStyleWindow(w, bank, "MSG WINDOW", ShoppingCartHandler);
    w->SetBackgroundTexture(2, 0);
    ScreenReplaceWindow(sMessageWindow, w);
    if (UiOptionGroup *g = ScreenAddGroup(w, SHOP_MESSAGE_BACKGROUND, 320, ScreenPx(124), 512, ScreenPx(120)))
        g->LoadStateTexture(0, 3, 5);
    // A message has one answer: Return and Escape both give it.
    UiButton *ok = ScreenAddButton(w, "OK", SHOP_MESSAGE_OK, 320, kMessageOkY, 20);
    w->SetDefaultGadget(ok);
    w->SetCancelGadget(ok);
    // The lines name a file and its folder: as wide as the panel inside its glowing ends, and a line longer than
    // that is shortened in its middle, keeping its start and the file's end.
    if (UiOptionGroup *text = ScreenAddGroup(w, SHOP_MESSAGE_TEXT, 320, ScreenPx(kMessageLineY), kMessageLineWidth,
                                             ScreenPx(28))) {
        text->SetCaption(sShopping.message);
        ScreenFitMessageLine(text);
    }
    // A second line, for a message that names a file under its outcome.
    if (UiOptionGroup *detail = ScreenAddGroup(w, SHOP_MESSAGE_DETAIL, 320, ScreenPx(kMessageTwoLinesY[1]),
                                               kMessageLineWidth, ScreenPx(28))) {
        detail->SetCaption("");
        ScreenFitMessageLine(detail);
    }
    sShopping.messageOpen = false;
}

void ShoppingCartHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    switch (id) {
        case SHOPPING_TRACK:
        case SHOPPING_STOCK:
        case SHOPPING_SCENIC:
            sShopping.visible = id;
            CountList(id);
            break;
        case SHOP_WEB:
            ShoppingWebPageOpening();
            sShoppingHooks.openWebPage();
            break;
        case SHOP_PRINT:
            ShoppingListPrint();
            break;
        case SHOP_PAGE_NEXT:
            StepPage(sShopping.visible, 1);
            break;
        case SHOP_PAGE_PREV:
            StepPage(sShopping.visible, -1);
            break;
        case SHOP_MESSAGE_OK:
            sShopping.messageOpen = false;
            break;
        default:
            break;
    }
}

void ShoppingCartUpdate(const WorldInput &)
{
    if (sShopping.messageOpen)
        MessageWindowUpdate();
    else
        ScreenUpdateWindow(sCartWindow);
}

void ShoppingCartDraw()
{
    ScreenDrawWindow(sCartWindow, kCartColour);
}

bool ShoppingCartTooltips()
{
    return ScreenDrawTooltip({sShopping.messageOpen ? sMessageWindow : sCartWindow});
}

/** @return the text that tells the maker's page is being opened */
static std::string WebPageOpeningText()
{
    return Format("OPENING WEB BROWSER: %s", kMakerWebAddress);
}

/** @return true while the message window tells the maker's page is being opened */
static bool WebPageOpeningShown()
{
    return sShopping.messageOpen && WebPageOpeningText() == sShopping.message;
}

void ShoppingWebPageOpening()
{
    MessageWindowShow(WebPageOpeningText().c_str());
}

void ShoppingWebPageOpened()
{
    // The message that the page is being opened ends with how it went; one put away or replaced stays so.
    if (WebPageOpeningShown())
        MessageWindowShow(Format("WEB BROWSER OPENED: %s", kMakerWebAddress).c_str());
}

void ShoppingWebPageNotOpened(const char *why)
{
    MKPrintf(3, "The maker's web page https://%s did not open: %s\n", kMakerWebAddress, why);
    // The outcome belongs to this screen: it is not put over another screen, nor over another message.
    const bool otherMessage = sShopping.messageOpen && !WebPageOpeningShown();
    if (GetScreenMode() != SCREEN_SHOPPING_CART || otherMessage) {
        MKPrintf(3, "(told in the log alone: %s)\n",
                 otherMessage ? "another message was open" : "the shopping cart was left");
        return;
    }
    MessageWindowShow(Format("NO WEB BROWSER OPENED: %s\nVISIT %s", why ? why : "", kMakerWebAddress).c_str());
}

/* ---- The message window ---- */

void MessageWindowShow(const char *text)
{
    std::snprintf(sShopping.message, sizeof sShopping.message, "%s", text ? text : "");
    if (sMessageWindow)
        ScreenShowMessage(sMessageWindow->FindById(SHOP_MESSAGE_TEXT), sMessageWindow->FindById(SHOP_MESSAGE_DETAIL),
                          sMessageWindow->FindById(SHOP_MESSAGE_OK), sShopping.message);
    sShopping.messageOpen = true;
}

uint32_t MessageWindowIsOpen()
{
    return sShopping.messageOpen && sMessageWindow ? 1 : 0;
}
const char *MessageWindowText()
{
    return sShopping.message;
}

void MessageWindowUpdate()
{
    ScreenUpdateWindow(sMessageWindow);
}

void MessageWindowDraw()
{
    ScreenDrawWindow(sMessageWindow, kMessageColour);
    ScreenDrawTooltip({sMessageWindow});
}

/* ---- Printing ---- */

namespace {

/** One printed row: the cells of the table's columns. */
struct PrintRow {
    std::string q, page, description, quantity;
};

/** The layout of one print run; with draw false nothing is printed and only the pages are counted. */
struct PrintRun {
    PrintJob *job = nullptr;
    bool draw = false;
    int32_t u = 250;   ///< column unit
    int32_t line = 40; ///< text height + external leading
    int32_t y = 0;
    int32_t lines = 0;     ///< lines on the current page
    int32_t pages = 0;     ///< pages started
    int32_t pageCount = 1; ///< pages the whole list takes
    int32_t tableTop = 0;

    int32_t X(float units) const { return (int32_t)((float)u * units); }
    void Font(int32_t weight, int32_t points, uint8_t underline = 0)
    {
        if (draw)
            PrintSelectFont(job, "Arial", weight, points, 0, underline, 0);
    }
    int32_t Text(int32_t x, int32_t at, int32_t alignment, const std::string &text)
    {
        return draw ? PrintText(job, x, at, alignment, text.c_str()) : 0;
    }
    void Rule(int32_t at)
    {
        if (draw)
            PrintLine(job, X(0.5f), at, X(13.8f), at, 0, 10);
    }
};

/** The footer, measured with printing off first so that it ends at the page's bottom. */
int32_t Footer(PrintRun &r, int32_t top)
{
    int32_t y = top + r.line + r.line * 3 / 2;
    r.Font(800, 10);
    y += r.Text(0, y, 2, kMakerWebAddress) * 3 / 2;
    r.Font(300, 8);
    y += r.Text(0, y, 2, "");
    y += r.Text(0, y, 2, "All dimensions quoted in the catalogue are approximate.");
    r.Font(400, 8);
    y += r.Text(0, y, 2, kMakerPostalAddress) * 2;
    return y - top;
}

void NewPage(PrintRun &r)
{
    r.pages++;
    r.lines = 0;
    if (r.draw) {
        PrintStartPage(r.job);
        PrintBitmap(r.job, kShoppingHeaderPicture, 0, 0);
    }
    r.y = 2 * r.line;
    r.Font(700, 18, 1);
    r.y += r.line;
    std::string name = sShoppingHooks.layoutFileName();
    std::string title = r.pageCount > 1
                            ? Format("CMX2 Shopping List for %s, page %d of %d", name.c_str(), r.pages, r.pageCount)
                            : Format("CMX2 Shopping List for %s", name.c_str());
    r.y += 2 * r.Text(0, r.y, 2, title);
    r.tableTop = r.y;
    r.Font(700, 8);
    r.y += r.line;
    int32_t h = r.Text(r.X(2), r.y, 2, "Type");
    r.Text(r.X(4), r.y, 2, "'Q' Number");
    r.Text(r.X(5.2f), r.y, 2, "Page");
    r.Text(r.X(9.2f), r.y, 2, "Description");
    r.Text(r.X(13.2f), r.y, 2, "Quantity");
    r.y += 2 * h;
    r.Rule(r.y - r.line / 2);
}

void EndPage(PrintRun &r)
{
    int32_t bottom = r.y + r.line / 2;
    if (r.draw) {
        r.Rule(bottom);
        for (float x : {0.5f, 3.3f, 4.7f, 5.8f, 12.6f, 13.8f})
            PrintLine(r.job, r.X(x), r.tableTop, r.X(x), bottom, 0, 10);
        r.Rule(r.tableTop);
        uint8_t was = r.job->enabled;
        PrintSetEnabled(r.job, 0);
        int32_t height = Footer(r, 0);
        PrintSetEnabled(r.job, was);
        Footer(r, r.job->pageHeight - height);
        PrintEndPage(r.job);
    }
}

/** @return whether the page still has room for a row after lines more lines */
bool RoomForRow(const PrintRun &r, int32_t lines)
{
    return r.lines + lines <= kShoppingPrintLines;
}

/** A section: its heading, its rows (continued on new pages under the heading), lines after them and a rule. A
 *  heading with no room for a row under it starts the next page instead of standing alone at this one's foot. */
void Section(PrintRun &r, const char *heading, const std::vector<PrintRow> &rows,
             const std::vector<std::string> &after = {})
{
    if (rows.empty())
        return;
    if (!RoomForRow(r, 1)) {
        EndPage(r);
        NewPage(r);
    }
    r.Font(700, 8);
    r.Text(r.X(2), r.y, 2, heading);
    r.y += r.line;
    r.lines++;
    r.Font(400, 8);
    for (const PrintRow &row : rows) {
        if (!RoomForRow(r, 0)) {
            EndPage(r);
            NewPage(r);
            r.Font(700, 8);
            r.Text(r.X(2), r.y, 2, std::string(heading) + " CONTINUED");
            r.y += r.line;
            r.lines++;
            r.Font(400, 8);
        }
        r.Text(r.X(4), r.y, 2, row.q);
        r.Text(r.X(5.2f), r.y, 2, row.page);
        r.Text(r.X(6.05f), r.y, 1, row.description);
        r.Text(r.X(13.2f), r.y, 2, row.quantity);
        r.y += r.line;
        r.lines++;
    }
    for (const std::string &text : after) {
        r.Text(r.X(2), r.y, 2, text);
        r.y += r.line;
        r.lines++;
    }
    r.Rule(r.y + r.line / 2);
    r.y += r.line;
    r.lines++;
}

/** The locomotive types that have a section of their own, in the order printed. */
const struct {
    int32_t type;
    const char *heading;
} kLocoSections[] = {
    {STOCK_STEAM, "STEAM LOCOMOTIVES"}, {STOCK_DIESEL, "DIESEL LOCOMOTIVES"}, {STOCK_ELECTRIC, "ELECTRIC LOCOMOTIVES"}};
constexpr int32_t kLocoSectionCount = (int32_t)(sizeof kLocoSections / sizeof kLocoSections[0]);

/** @return the loco section an entry prints under, or -1 for rolling stock */
int32_t LocoSectionOf(const ShoppingStockEntry &entry)
{
    if (entry.unpowered)
        return -1;
    for (int32_t s = 0; s < kLocoSectionCount; s++)
        if ((int32_t)entry.type == kLocoSections[s].type)
            return s;
    return -1;
}

/** The stock rows of one loco section, or with -1 the rolling stock: every entry the screen lists goes under
 *  exactly one heading. The Page column counts the catalogue from 1. */
std::vector<PrintRow> StockRows(int32_t section)
{
    std::vector<PrintRow> rows;
    const std::vector<uint32_t> &counts = sShopping.counts.stock;
    for (uint32_t e = 0; e < counts.size(); e++) {
        if (!counts[e])
            continue;
        ShoppingStockEntry entry = sShoppingHooks.stockEntry(e);
        if (LocoSectionOf(entry) != section)
            continue;
        rows.push_back({OrBlank(entry.id), Format("%u", e + 1), OrBlank(entry.name), Format("%u", counts[e])});
    }
    return rows;
}

std::vector<PrintRow> TrackRows()
{
    std::vector<PrintRow> rows;
    const ShoppingCounts &c = sShopping.counts;
    for (uint32_t type = 0; type < kShoppingTrackTypes; type++) {
        if (!c.track[type])
            continue;
        std::string text = OrBlank(sShoppingHooks.trackTypeText(type));
        std::string name = text.size() > 6 ? text.substr(6) : "";
        name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
        rows.push_back({text.substr(0, 5), "", name,
                        type == (uint32_t)kShoppingFlexibleType ? Format("%0.2fcm", c.flexibleLength)
                                                                : Format("%u", c.track[type])});
    }
    return rows;
}

std::vector<PrintRow> ScenicRows()
{
    std::vector<PrintRow> rows;
    const std::vector<uint32_t> &counts = sShopping.counts.scenic;
    for (uint32_t k = 0; k < counts.size(); k++)
        if (counts[k]) {
            ShoppingScenicKind kind = sShoppingHooks.scenicKind(k);
            rows.push_back(
                {OrBlank(kind.id), Format("%d", kind.printNumber), OrBlank(kind.name), Format("%u", counts[k])});
        }
    return rows;
}

/** Lays the whole list out; returns the pages it took. */
int32_t PrintList(PrintRun &r)
{
    NewPage(r);
    for (int32_t s = 0; s < kLocoSectionCount; s++)
        Section(r, kLocoSections[s].heading, StockRows(s));
    Section(r, "ROLLING STOCK", StockRows(-1));
    Section(r, "TRACK", TrackRows(),
            {"Total Track Length excluding Points", Format("and Crossings %0.2fcm", sShopping.counts.plainLength)});
    Section(r, "SCENIC BUILDINGS", ScenicRows());
    EndPage(r);
    return r.pages;
}

} // namespace

int32_t ShoppingPrintPageCount()
{
    PrintRun dry;
    return PrintList(dry);
}

/** Tells the user how a print goes, and the log what became of it. */
static void ReportPrint(const PrintResult &result)
{
    const std::string log = PrintResultLog(result);
    if (!log.empty())
        MKPrintf(3, "%s\n", log.c_str());
    MessageWindowShow(PrintResultText(result).c_str());
}

/** Tells how the print system took the list: in the message window while this screen is the one shown, else in
 *  the log alone, as the outcome is no other screen's business. */
static void ReportSentPrint(const PrintResult &result)
{
    if (GetScreenMode() == SCREEN_SHOPPING_CART) {
        ReportPrint(result);
        return;
    }
    MKPrintf(3, "%s (told in the log alone: the shopping cart was left)\n", PrintResultLog(result).c_str());
}

void ShoppingListPrint()
{
    // One PDF goes to the print system at a time: until the last one's outcome, PRINT tells that it is on its way.
    PrintResult sending;
    if (PrintSendingNow(&sending)) {
        ReportPrint(sending);
        return;
    }
    PrintResult failure;
    PrintJob *job = PrintOpenDefault(kShoppingDocument, &failure);
    if (!job) {
        ReportPrint(failure);
        return;
    }
    PrintRun r;
    r.job = job;
    r.draw = true;
    r.u = job->columnUnit;
    // Lines are spaced by the rows' own font, so that a full page of rows ends above the footer.
    PrintSelectFont(job, "Arial", 400, 8, 0, 0, 0);
    r.line = PrintLineHeight(job);
    r.pageCount = ShoppingPrintPageCount();
    PrintStartDoc(job);
    PrintList(r);
    PrintEndDoc(job);
    const PrintResult written = PrintWritePdf(job);
    if (written.outcome == PRINT_SENDING)
        PrintSendLater(written, ReportSentPrint);
    ReportPrint(written);
}

/* ---- Start-up ---- */

namespace {

uint32_t LaidPieces()
{
    return gTrackLayout.pieceCount;
}
uint32_t PieceType(uint32_t p)
{
    return p < gTrackLayout.pieceCount ? gTrackLayout.pieces[p].type : kShoppingTrackTypes;
}
float PieceLength(uint32_t p)
{
    return p < gTrackLayout.pieceCount && gTrackLayout.pieces[p].routeCount ? gTrackLayout.pieces[p].routes[0].length
                                                                            : 0;
}
uint32_t PieceRoutes(uint32_t p)
{
    return p < gTrackLayout.pieceCount ? gTrackLayout.pieces[p].routeCount : 0;
}
uint32_t StockEntries()
{
    return gStockCatalogue.kinds ? gStockCatalogue.count : 0;
}
ShoppingStockEntry StockEntry(uint32_t e)
{
    ShoppingStockEntry out;
    if (e < StockEntries()) {
        const StockKind &k = gStockCatalogue.kinds[e];
        out = {k.id, k.name, k.type, k.unpowered};
    }
    return out;
}
uint32_t RakeSlots()
{
    return kMaxRakes;
}
uint32_t RakeInUse(uint32_t r)
{
    return r < kMaxRakes ? gRakes.rakes[r].inUse : 0;
}
uint32_t RakeVehicles(uint32_t r)
{
    return r < kMaxRakes ? gRakes.rakes[r].vehicleCount : 0;
}
int32_t RakeVehicleEntry(uint32_t r, uint32_t v)
{
    if (r >= kMaxRakes || v >= gRakes.rakes[r].vehicleCount || v >= kMaxRakeVehicles)
        return -1;
    const StockKind *kind = gRakes.rakes[r].vehicles[v].kind;
    return kind ? (int32_t)kind->catalogueIndex : -1;
}
ShoppingScenicKind ScenicKindOf(uint32_t k)
{
    ShoppingScenicKind out;
    if (const ScenicKind *kind = GetScenicKind(k))
        out = {kind->id, kind->name, kind->printNumber};
    return out;
}
int32_t ScenicItemKind(uint32_t i)
{
    const ScenicInstance *item = GetScenicInstance(i);
    return item ? (int32_t)item->kind : -1;
}
void RequestWebPage()
{
    gApp.webPageRequest = 1;
}

void HudShoppingBuild(MKScene *bank)
{
    ShoppingCartBuild(bank);
}

} // namespace

void InstallShoppingCart()
{
    ShoppingHooks &h = sShoppingHooks;
    h.trackPieceCount = LaidPieces;
    h.trackPieceType = PieceType;
    h.trackPieceLength = PieceLength;
    h.trackPieceRoutes = PieceRoutes;
    h.trackTypeText = TrackCatalogueText;
    h.stockEntryCount = StockEntries;
    h.stockEntry = StockEntry;
    h.rakeSlots = RakeSlots;
    h.rakeInUse = RakeInUse;
    h.rakeVehicleCount = RakeVehicles;
    h.rakeVehicleEntry = RakeVehicleEntry;
    h.scenicKindCount = GetScenicKindCount;
    h.scenicKind = ScenicKindOf;
    h.scenicItemCount = GetScenicInstanceCount;
    h.scenicItemKind = ScenicItemKind;
    h.layoutFileName = CurrentLayoutFileName;
    h.openWebPage = RequestWebPage;

    ScreenEntry &entry = GetScreenTable()[SCREEN_SHOPPING_CART];
    entry.update = ShoppingCartUpdate;
    entry.draw = ShoppingCartDraw;
    entry.tooltips = ShoppingCartTooltips;
    FrontScreenHooks &front = GetFrontScreenHooks();
    front.shoppingCountAll = ShoppingCountAll;
    front.messageWindowOpen = MessageWindowIsOpen;
    front.messageWindowUpdate = MessageWindowUpdate;
    front.messageWindowDraw = MessageWindowDraw;
    GetLayoutWorldHooks().message = MessageWindowShow;
    GetHudScreenHooks().build[HUD_SCREEN_SHOPPING_CART] = HudShoppingBuild;
}
