/** @file shopping_cart.h The SHOPPING CART screen: the layout's track pieces by type, its rolling stock by
 *  catalogue entry and its scenic items by kind, ten rows a page; the printed shopping list; and the message
 *  window that reports prints and failed file operations over every screen. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MKScene;
struct WorldInput;
class UiWindow;
class UiGadget;
struct PrintJob;

constexpr uint32_t kShoppingTrackTypes = 28;                            ///< track counters, one per piece type
constexpr int32_t kShoppingPageRows = 10;                               ///< rows of a page
constexpr int32_t kShoppingFlexibleType = 23;                           ///< the type counted by its length
constexpr int32_t kShoppingPrintLines = 39;                             ///< lines on a printed page before it is ended
constexpr const char *kShoppingDocument = "Corvell Document";           ///< the print's document name
constexpr const char *kShoppingHeaderPicture = "textures\\corvell.bmp"; ///< printed at the top of every page
/** The maker's web site: printed in the list's footer and opened by the WEB SITE button. */
extern const char kMakerWebAddress[];

/** The three lists, also the tab ids. */
enum ShoppingListKind : int32_t { SHOPPING_TRACK = 0, SHOPPING_STOCK = 1, SHOPPING_SCENIC = 2 };

/** A rolling-stock catalogue entry as the list shows and prints it. */
struct ShoppingStockEntry {
    const char *id = "";    ///< catalogue code
    const char *name = "";  ///< display name
    uint32_t type = 0;      ///< 0 steam, 1 diesel, 2 electric, 3 coach, 4 freight
    uint32_t unpowered = 0; ///< 1 for coaches and wagons
};

/** A scenic kind as the list shows and prints it. */
struct ShoppingScenicKind {
    const char *id = "";     ///< catalogue id
    const char *name = "";   ///< name
    int32_t printNumber = 0; ///< printed in the Page column
};

/** What the shopping list reads of the layout; every entry starts at a default that finds nothing. */
struct ShoppingHooks {
    uint32_t (*trackPieceCount)();                ///< laid pieces
    uint32_t (*trackPieceType)(uint32_t piece);   ///< its type
    float (*trackPieceLength)(uint32_t piece);    ///< its first route's length, cm
    uint32_t (*trackPieceRoutes)(uint32_t piece); ///< 2, or 4 for points and crossings
    const char *(*trackTypeText)(uint32_t type);  ///< "Q1001  Straight": the number, two blanks, the name
    uint32_t (*stockEntryCount)();                ///< entries of the stock catalogue
    ShoppingStockEntry (*stockEntry)(uint32_t entry);
    uint32_t (*rakeSlots)(); ///< rake slots, in use or not
    uint32_t (*rakeInUse)(uint32_t rake);
    uint32_t (*rakeVehicleCount)(uint32_t rake);
    int32_t (*rakeVehicleEntry)(uint32_t rake, uint32_t vehicle); ///< catalogue entry, -1 none
    uint32_t (*scenicKindCount)();
    ShoppingScenicKind (*scenicKind)(uint32_t kind);
    uint32_t (*scenicItemCount)();
    int32_t (*scenicItemKind)(uint32_t item); ///< -1 none
    const char *(*layoutFileName)();          ///< named in the printed title
    void (*openWebPage)();                    ///< asks for the maker's page at the frame's end
};

ShoppingHooks &GetShoppingHooks();
/** Puts the hooks back to their defaults. */
void ResetShoppingHooks();
/** Points the hooks at the track, trains, scenery and layout file, and the screen layer at this screen. */
void InstallShoppingCart();

/** One list: its rows and paging. */
struct ShoppingList {
    std::vector<std::string> rows; ///< every row, in order
    int32_t page = 0;              ///< current page
    int32_t lastPage = 1;          ///< index of the last page; 1 until first counted
};

/** The counts of the last counting. */
struct ShoppingCounts {
    uint32_t track[kShoppingTrackTypes] = {}; ///< pieces per type
    float flexibleLength = 0;                 ///< cm of flexible track
    float plainLength = 0;                    ///< cm of track with two routes
    std::vector<uint32_t> stock;              ///< vehicles per catalogue entry
    std::vector<uint32_t> scenic;             ///< items per kind
};

void ShoppingCartBuild(MKScene *bank);
void MessageWindowBuild(MKScene *bank);
void ShoppingCartHandler(UiGadget *gadget);
void ShoppingCartUpdate(const WorldInput &in);
void ShoppingCartDraw();
bool ShoppingCartTooltips();

void ShoppingCountTrack();
void ShoppingCountStock();
void ShoppingCountScenics();
/** Recounts the three lists, the visible one last. */
void ShoppingCountAll();
void ShoppingPageTrack(int32_t step);
void ShoppingPageStock(int32_t step);
void ShoppingPageScenics(int32_t step);

/** Prints the shopping list to the PDF beside the layouts and sends it to the default printer where one is set up,
 *  off the frame loop. The message window says at once that the PDF is on its way (or why it was not written),
 *  then how the print system took it while this screen is still shown; the log is told every outcome. While an
 *  earlier PDF is on its way nothing is printed and the message says so again. */
void ShoppingListPrint();
/** @return the number of pages the printed list takes with the current counts */
int32_t ShoppingPrintPageCount();

/** WEB SITE was clicked: the message window tells at once that the maker's page is being opened, and where. */
void ShoppingWebPageOpening();
/** The desktop's opener has opened the maker's page: the message that it is being opened, if still shown, says
 *  so. */
void ShoppingWebPageOpened();
/** The maker's page did not open (no browser; why says how it failed): the message window gives the reason and the
 *  address to type instead, while this screen is shown and no other message than the one that the page is being
 *  opened is; else the log alone says so. The log is told the reason either way. */
void ShoppingWebPageNotOpened(const char *why);

constexpr int kMessageWindowTextSize = 256; ///< the message window's text, terminator included

/** Opens the message window with a text of one line, or two with a '\n' between them (each cut to a caption's
 *  size, the whole to kMessageWindowTextSize). */
void MessageWindowShow(const char *text);
uint32_t MessageWindowIsOpen();
void MessageWindowUpdate();
void MessageWindowDraw();
/** @return the message window's text */
const char *MessageWindowText();

/** @return a list */
const ShoppingList &GetShoppingList(int32_t kind);
const ShoppingCounts &GetShoppingCounts();
/** @return the visible tab */
int32_t ShoppingVisibleList();
UiWindow *ShoppingCartWindow();
UiWindow *MessageWindow();
/** Frees the windows and puts the lists and counts back to their start. */
void ShoppingCartRelease();
