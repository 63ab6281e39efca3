/** @file front_screens.cpp The screen layer: MODE SELECT, the screen-mode dispatch, the main menu and the
 *  location screen. Heights and vertical positions given in screen pixels are handed to the gadget layer
 *  as value x 480 / back-buffer height, so they keep their size when the window grows taller. */
#include "railway/world/screens/front_screens.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "railway/track/track_catalogue.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/world/hud.h"
#include "railway/world/picker.h"
#include "railway/world/ui/frontend_bank.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scenery_record.h"
#include "railway/world/world_trains_record.h"
#include "railway/world/world_ui_seam.h"

namespace {

void Nothing() {}
bool NoTooltip() { return false; }
void NoMode(uint32_t) {}
uint32_t ModeZero() { return 0; }
uint32_t Closed() { return 0; }
int32_t NoPiece() { return -1; }
int32_t NoNumber(int32_t) { return 0; }
void NoText(const char *, float, float, float) {}
uint32_t Fails() { return 0; }
uint32_t FailsNamed(const char *) { return 0; }
void NoList(LayoutFileList &list) { list.fileCount = list.rowCount = 0; }
void NoName(const char *) {}
void NoNotice(const char *) {}

FrontScreenHooks DefaultHooks()
{
    FrontScreenHooks h;
    h.setWorldMode = NoMode;
    h.worldMode = ModeZero;
    h.setRoom = NoMode;
    h.resetLayout = Nothing;
    h.quit = Nothing;
    h.resetCameras = Nothing;
    h.leaveTableScreen = Nothing;
    h.shoppingCountAll = Nothing;
    h.infoWindowOpen = Closed;
    h.infoWindowUpdate = Nothing;
    h.infoWindowDraw = Nothing;
    h.messageWindowOpen = Closed;
    h.messageWindowUpdate = Nothing;
    h.messageWindowDraw = Nothing;
    h.trackMessageOpen = Closed;
    h.trackScreenUpdate = Nothing;
    h.trackScreenDraw = Nothing;
    h.pickedTrackPiece = NoPiece;
    h.trackCatalogueNumber = NoNumber;
    h.decoupleAllowed = Closed;
    h.drawWrappedText = NoText;
    h.layoutSave = Fails;
    h.layoutLoad = FailsNamed;
    h.layoutDelete = FailsNamed;
    h.layoutExists = Fails;
    h.layoutListFiles = NoList;
    h.setLayoutName = NoName;
    h.showNotice = NoNotice;
    return h;
}

FrontScreenHooks front_hooks = DefaultHooks();

/** The screens in mode order; this file fills the first two, the owners of the others theirs. */
const ScreenEntry kDefaultScreens[kScreenModes] = {
    {"MAINMENU", 0, MainMenuUpdate, MainMenuDraw, MainMenuTooltips},
    {"LOCATION", 0, LocationScreenUpdate, LocationScreenDraw, LocationScreenTooltips},
    {"TABLE", 10, Nothing, Nothing, NoTooltip},
    {"LANDSCAPE", 1, Nothing, Nothing, NoTooltip},
    {"TRACKLAY", 6, Nothing, Nothing, NoTooltip},
    {"FURNITURE", 4, Nothing, Nothing, NoTooltip},
    {"TRAIN", 5, Nothing, Nothing, NoTooltip},
    {"CONTROL", 11, Nothing, Nothing, NoTooltip},
    {"SHOPPING CART", 0, Nothing, Nothing, NoTooltip},
};

ScreenEntry screen_table[kScreenModes] = {
    kDefaultScreens[0], kDefaultScreens[1], kDefaultScreens[2], kDefaultScreens[3], kDefaultScreens[4],
    kDefaultScreens[5], kDefaultScreens[6], kDefaultScreens[7], kDefaultScreens[8],
};

/** The screen-mode state. */
struct ScreenModeState {
    int32_t mode = SCREEN_MAIN_MENU;
    int32_t savedMode = SCREEN_MAIN_MENU;   ///< held while the interface is hidden
    uint32_t savedWorldMode = 0;
    bool hidden = false;
    bool tooltipShown = false;              ///< the current screen showed a tooltip in the last draw
};

/** The main menu's state. */
struct MainMenuState {
    int32_t menuMode = 0;                   ///< 0 load, 1 delete, 2 save
    bool confirming = false;
    void (*callback)(bool yes) = nullptr;
    bool nameGiven = false;
    char pending[kMaxLayoutNameSize + 1] = {}; ///< the file a load or delete question is about
    LayoutFileList files;
};

ScreenModeState screen_state;
MainMenuState menu_state;
int32_t location_index = 4;
int32_t location_description = -1;         ///< text id, -1 none

UiWindow *mode_window = nullptr;
UiWindow *menu_window = nullptr;
UiWindow *confirm_window = nullptr;
UiWindow *location_window = nullptr;

/** Main-menu gadget ids. */
enum MenuId : int32_t {
    MENU_NEW = 0, MENU_QUIT = 1, MENU_SAVE = 3, MENU_LOAD = 4, MENU_LIST = 5, MENU_SCROLL_UP = 6,
    MENU_SCROLL_DOWN = 7, MENU_DELETE = 8, MENU_LIST_OK = 9, MENU_LIST_CANCEL = 10, MENU_NAME = 11,
    MENU_NAME_BACKDROP = 12, MENU_NAME_CANCEL = 13, MENU_NAME_OK = 14, MENU_NAME_PROMPT = 15, MENU_TITLE = 16,
};
enum MenuMode : int32_t { MENU_MODE_LOAD = 0, MENU_MODE_DELETE = 1, MENU_MODE_SAVE = 2 };
enum ConfirmId : int32_t { CONFIRM_YES = 1, CONFIRM_NO = 2, CONFIRM_QUESTION = 999 };
enum LocationId : int32_t { LOCATION_TITLE = 101, LOCATION_PICTURE = 102, LOCATION_NEXT = 103, LOCATION_PREV = 104 };

constexpr uint32_t kWindowColour = 0x0A000000u;  ///< how the windows are rendered
constexpr uint32_t kConfirmColour = 0xA0000000u; ///< the confirmation window's darkening
constexpr uint32_t kListTint = 0x80000000u;      ///< the file list's and its title's panel
/** The name panel's rows, pixels below the main menu's top: between the buttons (to 10) and the list's title
 *  (from 89). */
constexpr float kNamePanelY = 50, kNamePromptY = 24, kNameRowY = 60;
constexpr int32_t kNameInset = 8; ///< the typed name starts clear of its field's frame

/** One row of the location table. */
struct Location {
    uint32_t room;      ///< room chosen
    int32_t title;      ///< text id
    int32_t picture;    ///< user value in folder 4
};
const Location kLocationTable[kLocations] = {
    {3, 28, 2}, {0, 24, 0}, {2, 26, 3}, {1, 25, 4}, {4, 27, 1},
};
constexpr int32_t kLocationDescription = 42;
/** The description's line sits in the bottom frame (the window's top 86 + the frame's centre 314), its
 *  letters centred on the frame's middle. */
constexpr float kDescriptionBaseline = 86 + 314 + 4;
/** The middle of the long pieces of the top and bottom frames (the square pieces stand right of them). */
constexpr float kFrameMiddle = 304;

/** The caption offset that centres a line of text in a gadget so high, in the units its text is laid out in.
 *  The letters' middle lies an eighth of a line below the line's, which holds room for descenders too. */
int32_t CaptionOffsetToCentre(float height)
{
    const int32_t line = GetUiServices().lineHeight(kUiDefaultFont);
    return (int32_t)(height / 2) - line - line / 8;
}

UiGadget *MenuGadget(int32_t id)
{
    return menu_window ? menu_window->FindById(id) : nullptr;
}

void SetVisible(UiGadget *gadget, bool show)
{
    if (gadget)
        gadget->SetVisible(show);
}

UiListBox *FileListBox()
{
    return menu_window ? static_cast<UiListBox *>(menu_window->FindByName("LISTBOX")) : nullptr;
}

/** Refills the list from the layout folder and captions its rows; empty rows read "UNUSED". */
void RefillFileList()
{
    front_hooks.layoutListFiles(menu_state.files);
    UiListBox *box = FileListBox();
    for (uint32_t i = 0; box && i < kUiListRows; i++) {
        UiOptionButton *row = box->GetRow((int)i);
        if (!row)
            continue;
        bool used = i < menu_state.files.rowCount;
        row->SetCaption(used ? menu_state.files.captions[i] : "UNUSED");
        if (!used)
            row->SetVisible(false); // an empty row offers no file to choose

    }
}

/** The full file name of the row a gadget is, or of the row shown by a caption; null when none. */
const char *RowFile(const UiGadget *row)
{
    UiListBox *box = FileListBox();
    for (uint32_t i = 0; box && i < menu_state.files.rowCount && i < kUiListRows; i++)
        if (box->GetRow((int)i) == row)
            return menu_state.files.files[i].c_str();
    return nullptr;
}

void SetTitle(const char *text)
{
    if (UiGadget *title = MenuGadget(MENU_TITLE))
        title->SetCaptionStyled(text, UI_ALIGN_CENTRE, 0xFFFFFFFFu);
}

/** The name entry takes a row's name: the full file name less only a final ".bin", so that saving under it
 *  writes that same file and no other. */
void NameFromRow(const char *file)
{
    UiGadget *entry = MenuGadget(MENU_NAME);
    if (!entry || !file)
        return;
    entry->SetCaption(LayoutRowToName(file).c_str());
    menu_state.nameGiven = true;
}

/** Asks a question in the AREYOUSURE window; a text id is fetched from the bank, else the literal shows. */
void Ask(const char *literal, int32_t textId, void (*callback)(bool))
{
    menu_state.confirming = true;
    menu_state.callback = callback;
    UiGadget *q = confirm_window ? confirm_window->FindById(CONFIRM_QUESTION) : nullptr;
    if (!q)
        return;
    if (literal) {
        q->SetCaption(literal);
    } else {
        q->SetHasCaption(false);
        q->SetLookAll(textId, UI_ALIGN_CENTRE, 0, 2);
    }
}

void AnswerNew(bool yes)
{
    if (yes) {
        // A new layout has no name yet: it must not save or print under the one before.
        front_hooks.resetLayout();
        front_hooks.setLayoutName("");
        menu_state.nameGiven = false;
    }
    menu_state.confirming = false;
}

void AnswerQuit(bool yes)
{
    if (yes)
        front_hooks.quit();
    menu_state.confirming = false;
}

void AnswerLoad(bool yes)
{
    if (yes) {
        // A loaded layout is saved again under its own name; a failed load leaves the entry as it was.
        if (front_hooks.layoutLoad(menu_state.pending))
            NameFromRow(menu_state.pending);
        menu_state.nameGiven = true;
        RefillFileList();
    }
    menu_state.confirming = false;
}

void AnswerDelete(bool yes)
{
    if (yes) {
        front_hooks.layoutDelete(menu_state.pending);
        RefillFileList();
    }
    menu_state.confirming = false;
}

/** Saves the layout under the entry's name and says so in the message line; the layout files report a save
 *  that fails. */
void SaveLayout()
{
    if (!front_hooks.layoutSave())
        return;
    UiGadget *entry = MenuGadget(MENU_NAME);
    char text[kUiCaptionSize + 16];
    snprintf(text, sizeof(text), "Saved \"%s\"", entry ? entry->GetCaption() : "");
    front_hooks.showNotice(text);
}

void AnswerOverwrite(bool yes)
{
    if (yes) {
        SaveLayout();
        menu_state.nameGiven = true;
        RefillFileList();
    }
    menu_state.confirming = false;
}

/** The file names of the entry's text as the layout files take it. */
void TakeEntryName()
{
    UiGadget *entry = MenuGadget(MENU_NAME);
    front_hooks.setLayoutName(entry ? entry->GetCaption() : "");
}

void HudModeBarBuild(MKScene *bank) { ModeSelectBuild(bank); }
void HudMainMenuBuild(MKScene *bank) { MainMenuBuild(bank); }
void HudLocationBuild(MKScene *bank) { LocationScreenBuild(bank); }


} // namespace

FrontScreenHooks &GetFrontScreenHooks() { return front_hooks; }

ScreenEntry *GetScreenTable() { return screen_table; }

void ResetFrontScreenHooks()
{
    front_hooks = DefaultHooks();
    for (int i = 0; i < kScreenModes; i++)
        screen_table[i] = kDefaultScreens[i];
}

int32_t GetScreenMode() { return screen_state.mode; }

const char *HelpFileOfScreen(int32_t screenMode)
{
    static const char *const kScreenHelp[kScreenModes] = {
        "help\\MainMenu.txt", "help\\Location.txt", "help\\Baseboard.txt", "help\\Terrain.txt", "help\\Track.txt",
        "help\\Scenics.txt",  "help\\Train.txt",    "help\\Control.txt",   "help\\Shopping.txt",
    };
    return screenMode >= 0 && screenMode < kScreenModes ? kScreenHelp[screenMode] : nullptr;
}

const char *CurrentScreenHelpFile() { return HelpFileOfScreen(GetScreenMode()); }
bool ControlScreenChosen() { return GetCameraShared().controlScreen != 0; }
bool ConfirmationShown() { return menu_state.confirming; }
LayoutFileList &MainMenuFileList() { return menu_state.files; }
int32_t GetLocationIndex() { return location_index; }
UiWindow *ModeSelectWindow() { return mode_window; }
UiWindow *MainMenuWindow() { return menu_window; }
UiWindow *ConfirmWindow() { return confirm_window; }
UiWindow *LocationWindow() { return location_window; }

void FrontScreensRelease()
{
    ScreenReplaceWindow(mode_window, nullptr);
    ScreenReplaceWindow(menu_window, nullptr);
    ScreenReplaceWindow(confirm_window, nullptr);
    ScreenReplaceWindow(location_window, nullptr);
    screen_state = ScreenModeState();
    SetCameraControlScreen(0);
    menu_state = MainMenuState();
    location_index = 4;
    location_description = -1;
}

/* ---- MODE SELECT ---- */

/** The MODE SELECT buttons left to right. */
struct ModeButton {
    float x;
    int32_t id;
};
const ModeButton kModeButtons[kScreenModes] = {
    {80, 0}, {140, 1}, {200, 2}, {260, 4}, {320, 3}, {380, 5}, {440, 6}, {500, 7}, {560, 8},
};

void ModeSelectBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 0, 640, ScreenPx(128));
    ScreenStyleWindow(w, bank, "MODE SELECT", ModeSelectHandler);
    // Below the bar lie the screens' own buttons: an icon's tooltip goes beside it, within the bar.
    w->SetTooltipStyle(5.0f, UI_TOOLTIP_BESIDE, 10.0f, 28.0f);
    ScreenReplaceWindow(mode_window, w);
    if (UiOptionGroup *g = ScreenAddGroup(w, -1, 319, ScreenPx(34), 642, ScreenPx(72)))
        g->LoadStateTexture(0, 1, 27);
    for (const ModeButton &m : kModeButtons) {
        UiOptionButton *b = ScreenAdd(w, new UiOptionButton(w));
        if (!b)
            continue;
        b->SetName(screen_table[m.id].name);
        b->SetId(m.id);
        b->SetGroup(1);
        // Icons keep their square shape whatever the screen's: widths in pixels as well as heights.
        b->SetPosition(m.x, ScreenPx(30), false);
        b->SetBaseSize(ScreenPxWide(32), ScreenPx(32));
        b->SetHitRect(0, 0, ScreenPxWide(32), ScreenPx(32));
        b->LoadStateTexture(0, 1, m.id + 9);
        b->LoadStateTexture(1, 1, m.id);
        b->LoadStateTexture(2, 1, m.id);
        b->SetTooltipId(m.id + 1);
        b->SetAnimation(1);
        b->SetScaleRange(1.0f, 1.2f);
        for (int look = 0; look < 2; look++) {
            b->SetStateAlign(look, UI_ALIGN_CENTRE);
            b->SetStateColours(look, 0);
        }
        b->SetState(m.id == SCREEN_MAIN_MENU ? 0 : 1);
    }
    if (UiOptionGroup *g = ScreenAddGroup(w, -1, ScreenPxWide(32), ScreenPx(18), ScreenPxWide(64), ScreenPx(32)))
        g->LoadStateTexture(0, 1, 28);
    UiOptionButton *toggle = ScreenAdd(w, new UiOptionButton(w));
    if (toggle) {
        toggle->SetId(kInterfaceToggleId);
        toggle->SetPosition(628, ScreenPx(12), false);
        toggle->SetBaseSize(ScreenPxWide(16), ScreenPx(16));
        toggle->SetHitRect(0, 0, ScreenPxWide(16), ScreenPx(16));
        toggle->LoadStateTexture(0, 1, 29);
        toggle->LoadStateTexture(1, 1, 30);
        // In no group, so that a second click turns it off again and it shows the shown look.
        toggle->SetCanDeselect(true);
        toggle->SetState(1);
    }
    screen_state.mode = SCREEN_MAIN_MENU;
}

void ModeSelectHandler(UiGadget *gadget)
{
    if (screen_state.mode == SCREEN_TABLE)
        front_hooks.leaveTableScreen();
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == kInterfaceToggleId) {
        screen_state.hidden = !screen_state.hidden;
        if (screen_state.hidden) {
            screen_state.savedMode = screen_state.mode;
            screen_state.savedWorldMode = front_hooks.worldMode();
            screen_state.mode = kScreenModeHidden;
        } else {
            front_hooks.setWorldMode(screen_state.savedWorldMode);
            screen_state.mode = screen_state.savedMode;
        }
        return;
    }
    if (id < 0 || id >= kScreenModes)
        return;
    if (id == SCREEN_SHOPPING_CART)
        front_hooks.shoppingCountAll();
    // Follow and watch cameras act only on CONTROL; the choice counts even while the interface is hidden.
    SetCameraControlScreen(id == SCREEN_CONTROL);
    if (screen_state.mode == kScreenModeHidden) {
        screen_state.savedMode = id;
        screen_state.savedWorldMode = screen_table[id].worldMode;
        return;
    }
    screen_state.mode = id;
    front_hooks.setWorldMode(screen_table[id].worldMode);
}

void ScreenModeUpdate()
{
    if (front_hooks.infoWindowOpen()) {
        g_uiInput.overControl = 1;
        front_hooks.infoWindowUpdate();
        return;
    }
    if (front_hooks.messageWindowOpen()) {
        g_uiInput.overControl = 1;
        front_hooks.messageWindowUpdate();
        return;
    }
    if (front_hooks.trackMessageOpen()) {
        g_uiInput.overControl = 1;
        front_hooks.trackScreenUpdate();
        return;
    }
    g_uiInput.overControl = 0;
    if (!mode_window)
        return;
    if (screen_state.mode >= 0 && screen_state.mode < kScreenModes)
        screen_table[screen_state.mode].update();
    mode_window->Update();
    float h = UiScreenHeight();
    if (g_uiInput.y > 64.0f * h / 480.0f && g_uiInput.y < 430.0f * h / 480.0f) {
        if (screen_state.mode == SCREEN_TRACK_LAYING)
            ShowTrackPieceTooltip();
        else if (screen_state.mode == SCREEN_TRAIN_MANAGER || screen_state.mode == SCREEN_CONTROL)
            ShowDecoupleTooltip();
    }
}

void ScreenModeDraw()
{
    bool info = front_hooks.infoWindowOpen() != 0;
    if (info)
        front_hooks.infoWindowDraw();
    if (front_hooks.messageWindowOpen()) {
        front_hooks.messageWindowDraw();
        return;
    }
    if (front_hooks.trackMessageOpen()) {
        front_hooks.trackScreenDraw();
        return;
    }
    if (!mode_window)
        return;
    mode_window->Render(kWindowColour);
    bool shown = screen_state.mode >= 0 && screen_state.mode < kScreenModes;
    if (shown)
        screen_table[screen_state.mode].draw();
    if (info)
        return;
    if (shown)
        screen_state.tooltipShown = screen_table[screen_state.mode].tooltips();
    if (!screen_state.tooltipShown)
        mode_window->RenderTooltip();
}

void ShowTrackPieceTooltip()
{
    int32_t piece = front_hooks.pickedTrackPiece();
    if (piece == -1 || !mode_window)
        return;
    char text[32];
    snprintf(text, sizeof(text), "Q%d", (int)front_hooks.trackCatalogueNumber(piece));
    mode_window->SetTooltipText(text);
}

void ShowDecoupleTooltip()
{
    if (mode_window && front_hooks.decoupleAllowed())
        mode_window->SetTooltipText("Click to decouple train here");
}

/* ---- The main menu ---- */

void MainMenuBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(90), 640, ScreenPx(200));
    ScreenStyleWindow(w, bank, "MAINMENU", MainMenuHandler);
    ScreenReplaceWindow(menu_window, w);
    menu_state.nameGiven = false;
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t caption;
    } kTopButtons[] = {
        {"MAINMENU NEW", MENU_NEW, 64, 10},    {"MAINMENU SAVE", MENU_SAVE, 192, 12},
        {"MAINMENU LOAD", MENU_LOAD, 320, 14}, {"MAINMENU DELETE", MENU_DELETE, 448, 16},
        {"MAINMENU QUIT", MENU_QUIT, 576, 18},
    };
    for (const auto &t : kTopButtons)
        if (UiButton *b = ScreenAddButton(w, t.name, t.id, t.x, -6, t.caption))
            b->SetTooltipId(t.caption + 1);

    if (UiOptionGroup *title = ScreenAddGroup(w, MENU_TITLE, 320, ScreenPx(105.5f), 300, ScreenPx(32))) {
        title->LoadStateTexture(0, 2, 0);
        title->SetStateTint(0, kListTint);
        title->SetCaptionStyled("Load File", UI_ALIGN_CENTRE, 0xFFFFFFFFu);
    }
    UiListBox *list = ScreenAdd(w, new UiListBox(w));
    if (list) {
        list->SetName("LISTBOX");
        list->SetId(MENU_LIST);
        list->SetPosition(320, ScreenPx(232), false);
        list->SetRowSize(300, 32, kUiListRows);
        list->LoadStateTexture(0, 2, 0);
        list->SetStateTint(0, kListTint);
        list->CreateRows();
        list->SetRowTexture(0, 3, 10);
        list->SetRowTexture(1, 3, 6);
        list->SetRowTexture(2, 3, 7);
        for (int row = 0; row < kUiListRows; row++)
            ScreenCaptionOnFace(list->GetRow(row));
    }
    const struct {
        int32_t id;
        float y, hitH, v0, v1;
    } kScroll[] = {{MENU_SCROLL_DOWN, 347, 20, 0, 0.99f}, {MENU_SCROLL_UP, 117, 32, 0.99f, 0}};
    for (const auto &s : kScroll) {
        UiButton *b = ScreenAdd(w, new UiButton(w));
        if (!b)
            continue;
        b->SetId(s.id);
        b->SetPosition(478, ScreenPx(s.y), false);
        b->SetSize(16, ScreenPx(32), false);
        b->SetHitRect(0, 0, 32, ScreenPx(s.hitH));
        for (int look = 0; look < 3; look++)
            b->LoadStateTexture(look, 3, 37);
        b->SetUvRect(0.85f, s.v0, 0.99f, s.v1);
        b->SetCaption("");
        b->SetFireOnPress(true);
    }
    ScreenAddButton(w, "", MENU_LIST_OK, 245, 370, 20);
    ScreenAddButton(w, "", MENU_LIST_CANCEL, 395, 370, 21);
    RefillFileList();
    FileListShow(false);

    // The name panel fills the gap between the buttons and the file list's title, so the list stays whole
    // while a name is typed: the prompt on top, CANCEL, the name and OK in one row below it.
    if (UiOptionGroup *g = ScreenAddGroup(w, MENU_NAME_BACKDROP, 320, ScreenPx(kNamePanelY), 640, ScreenPx(78)))
        g->LoadStateTexture(0, 3, 5);
    if (UiOptionGroup *g = ScreenAddGroup(w, MENU_NAME_PROMPT, 320, ScreenPx(kNamePromptY), 128, ScreenPx(16)))
        g->SetCaption("ENTER LAYOUT NAME...");
    if (UiTextEntry *e = ScreenAdd(w, new UiTextEntry(w))) {
        e->SetId(MENU_NAME);
        e->SetPosition(320, ScreenPx(kNameRowY), false);
        e->SetSize(kFrontendFieldWide, ScreenPx(32), false);
        e->SetHitRect(0, 0, kFrontendFieldHitWide, ScreenPx(kFrontendFieldHitRows));
        e->LoadStateTexture(0, 3, 12);
        e->LoadStateTexture(1, 3, 11);
        e->SetAlignAll(UI_ALIGN_LEFT);
        e->SetCaptionOffsetX(kNameInset);
        // The field fills the rows that answer, above the picture's middle: the text stands in the field's.
        e->captionOffsetY = (int32_t)((kFrontendFieldHitRows - kFrontendButtonRows) / 2);
        e->SetCaption("");
    }
    if (UiButton *b = ScreenAddButton(w, "", MENU_NAME_OK, 520, kNameRowY, -1))
        b->SetCaption("OK");
    if (UiButton *b = ScreenAddButton(w, "", MENU_NAME_CANCEL, 120, kNameRowY, -1))
        b->SetCaption("CANCEL");
    NameEntryShow(false);

    // The question darkens the whole screen, whatever its height.
    UiWindow *c = new UiWindow(0, 0, 640, 480);
    ScreenStyleWindow(c, bank, "AREYOUSURE", ConfirmHandler);
    c->SetBackgroundTexture(2, 0);
    ScreenReplaceWindow(confirm_window, c);
    if (UiOptionGroup *g = ScreenAddGroup(c, 2, 320, ScreenPx(130), 640, ScreenPx(120)))
        g->LoadStateTexture(0, 3, 5);
    ScreenAddButton(c, "YES", CONFIRM_YES, 480, 132, 22);
    ScreenAddButton(c, "NO", CONFIRM_NO, 160, 132, 23);
    if (UiOptionGroup *q = ScreenAddGroup(c, CONFIRM_QUESTION, 320, ScreenPx(100), 128, ScreenPx(32)))
        q->SetCaption("text text");
    menu_state.confirming = false;
}

void FileListShow(bool show)
{
    if (UiListBox *box = FileListBox()) {
        box->HideUnused(show);
        box->SetVisible(show);
    }
    const LayoutFileList &f = menu_state.files;
    bool many = f.fileCount > kUiListRows;
    SetVisible(MenuGadget(MENU_SCROLL_UP), show && many && f.scroll != 0);
    SetVisible(MenuGadget(MENU_SCROLL_DOWN), show && many && f.scroll < (int32_t)(f.fileCount - kUiListRows));
    bool buttons = menu_state.menuMode != MENU_MODE_SAVE && show;
    SetVisible(MenuGadget(MENU_LIST_OK), buttons);
    SetVisible(MenuGadget(MENU_LIST_CANCEL), buttons);
    SetVisible(MenuGadget(MENU_TITLE), show);
}

void NameEntryShow(bool show)
{
    UiGadget *entry = MenuGadget(MENU_NAME);
    if (show && !menu_state.nameGiven && entry)
        entry->SetCaption("Untitled");
    SetVisible(entry, show);
    SetVisible(MenuGadget(MENU_NAME_BACKDROP), show);
    SetVisible(MenuGadget(MENU_NAME_PROMPT), show);
    SetVisible(MenuGadget(MENU_NAME_OK), show);
    SetVisible(MenuGadget(MENU_NAME_CANCEL), show);
}

void MainMenuHandler(UiGadget *gadget)
{
    char question[kUiCaptionSize + 48]; // the question round a name entry's caption
    LayoutFileList &f = menu_state.files;
    switch (gadget ? gadget->GetId() : -1) {
    case kUiListRowId:
        if (menu_state.menuMode == MENU_MODE_SAVE)
            NameFromRow(RowFile(gadget));
        break;
    case MENU_NEW:
        Ask(nullptr, 11, AnswerNew);
        FileListShow(false);
        NameEntryShow(false);
        break;
    case MENU_QUIT:
        Ask(nullptr, 19, AnswerQuit);
        FileListShow(false);
        NameEntryShow(false);
        break;
    case MENU_SAVE:
        menu_state.menuMode = MENU_MODE_SAVE;
        RefillFileList();
        FileListShow(true);
        NameEntryShow(true);
        SetTitle("Save File");
        break;
    case MENU_LOAD:
        SetTitle("Load File");
        menu_state.menuMode = MENU_MODE_LOAD;
        RefillFileList();
        FileListShow(true);
        NameEntryShow(false);
        break;
    case MENU_DELETE:
        SetTitle("Delete File");
        menu_state.menuMode = MENU_MODE_DELETE;
        RefillFileList();
        FileListShow(true);
        NameEntryShow(false);
        break;
    case MENU_SCROLL_UP:
        if (f.fileCount > 0 && f.scroll != 0) {
            f.scroll--;
            RefillFileList();
            FileListShow(true);
        }
        break;
    case MENU_SCROLL_DOWN:
        if (f.fileCount > kUiListRows && f.scroll < (int32_t)(f.fileCount - kUiListRows)) {
            f.scroll++;
            RefillFileList();
            FileListShow(true);
        }
        break;
    case MENU_LIST_OK: {
        UiListBox *box = FileListBox();
        const char *file = box ? RowFile(box->FirstUnselectedRow()) : nullptr;
        if (file) {
            snprintf(menu_state.pending, sizeof(menu_state.pending), "%s", file);
            if (menu_state.menuMode == MENU_MODE_LOAD) {
                snprintf(question, sizeof(question), "Are you sure you want to load \"%s\"?", file);
                Ask(question, -1, AnswerLoad);
            } else if (menu_state.menuMode == MENU_MODE_DELETE) {
                snprintf(question, sizeof(question), "Are you sure you want to delete \"%s\"?", file);
                Ask(question, -1, AnswerDelete);
            } else {
                NameFromRow(file);
            }
        }
        FileListShow(false);
        break;
    }
    case MENU_LIST_CANCEL:
        FileListShow(false);
        break;
    case MENU_NAME_CANCEL:
        NameEntryShow(false);
        FileListShow(false);
        break;
    case MENU_NAME_OK:
        TakeEntryName();
        if (front_hooks.layoutExists()) {
            if (menu_state.menuMode == MENU_MODE_SAVE) {
                UiGadget *entry = MenuGadget(MENU_NAME);
                snprintf(question, sizeof(question), "Are you sure you want to overwrite \"%s\"?",
                         entry ? entry->GetCaption() : "");
                Ask(question, -1, AnswerOverwrite);
            }
        } else {
            SaveLayout();
            menu_state.nameGiven = true;
            RefillFileList();
        }
        NameEntryShow(false);
        FileListShow(false);
        break;
    default:
        break;
    }
}

void ConfirmHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id != CONFIRM_YES && id != CONFIRM_NO)
        return;
    void (*callback)(bool) = menu_state.callback;
    if (callback)
        callback(id == CONFIRM_YES);
    else
        menu_state.confirming = false;
    FileListShow(false);
}

void MainMenuUpdate()
{
    ScreenUpdateWindow(menu_state.confirming ? confirm_window : menu_window);
}

void MainMenuDraw()
{
    if (menu_state.confirming)
        ScreenDrawWindow(confirm_window, kConfirmColour);
    else
        ScreenDrawWindow(menu_window, kWindowColour);
}

bool MainMenuTooltips()
{
    if (menu_state.confirming)
        return ScreenDrawTooltip({confirm_window});
    // The buttons' tooltips drop below them, onto the name panel's prompt while a name is typed.
    UiGadget *nameEntry = MenuGadget(MENU_NAME);
    if (nameEntry && nameEntry->IsVisible())
        return false;
    return ScreenDrawTooltip({menu_window});
}

/* ---- The location screen ---- */

void LocationScreenBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 86, 640, 400);
    ScreenStyleWindow(w, bank, "LOCATION", LocationScreenHandler);
    ScreenReplaceWindow(location_window, w);
    const struct {
        float x, y, w, h;
        int32_t texture;
    } kFrames[] = {
        {304, 26, 224, 32, 18}, {432, 26, 32, 32, 17}, {320, 170, 256, 256, 18},
        {304, 314, 224, 32, 18}, {432, 314, 32, -32, 17},
    };
    for (const auto &f : kFrames)
        if (UiOptionGroup *g = ScreenAddGroup(w, -1, f.x, f.y, f.w, f.h))
            g->LoadStateTexture(0, 3, f.texture);
    // The title fills the top frame, its text in the frame's middle: captions sit by the gadget's top edge. The
    // frame grows with the screen, and so does the text, as the description's does.
    if (UiOptionGroup *title = ScreenAddGroup(w, LOCATION_TITLE, kFrameMiddle, 26, 224, 32)) {
        title->SetLookAll(211, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
        title->SetScaledCaption(true);
        title->SetCaptionOffsetY(CaptionOffsetToCentre(32));
    }
    if (UiOptionGroup *picture = ScreenAddGroup(w, LOCATION_PICTURE, 320, 170, 240, 240))
        picture->LoadStateTexture(0, 4, 19);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t texture, tooltip;
    } kArrows[] = {{"NEXT", LOCATION_NEXT, 176, 8, 29}, {"PREV", LOCATION_PREV, 464, 9, 30}};
    for (const auto &a : kArrows) {
        UiButton *b = ScreenAdd(w, new UiButton(w));
        if (!b)
            continue;
        b->SetName(a.name);
        b->SetId(a.id);
        b->SetPosition(a.x, 32, false);
        b->SetSize(32, 32, false);
        b->SetHitRect(0, 0, 32, 32);
        for (int look = 0; look < 3; look++)
            b->LoadStateTexture(look, 3, a.texture);
        b->SetStateTint(0, 0xFF808080u);
        b->SetTooltipId(a.tooltip);
        b->SetPressValue(0.1f);
    }
    LocationSelect(4, false);
}

void LocationSelect(int32_t index, bool resetCameras)
{
    if (index < 0 || index >= kLocations)
        return;
    location_index = index;
    const Location &l = kLocationTable[index];
    if (location_window) {
        if (UiGadget *title = location_window->FindById(LOCATION_TITLE))
            title->GetStateLook(0)->textId = l.title;
        if (UiGadget *picture = location_window->FindById(LOCATION_PICTURE))
            picture->LoadStateTexture(0, 4, l.picture);
    }
    front_hooks.setRoom(l.room);
    location_description = kLocationDescription;
    if (resetCameras)
        front_hooks.resetCameras();
}

void LocationScreenHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == LOCATION_NEXT)
        LocationSelect((location_index + 1) % kLocations, true);
    else if (id == LOCATION_PREV)
        LocationSelect((location_index + kLocations - 1) % kLocations, true);
}

void LocationScreenUpdate()
{
    ScreenUpdateWindow(location_window);
}

void LocationScreenDraw()
{
    if (!location_window)
        return;
    location_window->Render(kWindowColour);
    if (location_description < 0)
        return;
    const char *text = GetUiServices().getString(location_window->GetTextureBank(), kUiStringTable,
                                                 location_description);
    if (text)
        front_hooks.drawWrappedText(text, kFrameMiddle, kDescriptionBaseline, 216);
}

bool LocationScreenTooltips()
{
    return ScreenDrawTooltip({location_window});
}

/* ---- Start-up ---- */

namespace {

void ApplyWorldMode(uint32_t mode)
{
    if (gApp.world)
        WorldSetMode(gApp.world, mode);
}
uint32_t CurrentWorldMode() { return gApp.world ? gApp.world->mode : 0; }
void Room(uint32_t room)
{
    if (gApp.world)
        SetRoom(gApp.world, room);
}
void Quit() { QuitApplication(0); }
/** A notice stays up about two seconds. */
void Notice(const char *text) { ShowNotice(text, 60); }
/** After a load: rakes on changed track go, and the table and terrain are rebuilt from what was loaded. */
void AfterLoad()
{
    ClearRakesIfTrackChanged();
    GetWorldSceneryRecord().terrainRebuildWithTable();
}
uint32_t CurrentRoom() { return gApp.world ? gApp.world->room : 0; }
uint32_t RoomLoaded(uint32_t room)
{
    return gApp.world && room < kWorldRoomCount && gApp.world->roomScenes[room] ? 1 : 0;
}
int32_t PickedPiece() { return gApp.picker ? gApp.picker->GetTrackPiece() : -1; }
int32_t PieceCatalogueNumber(int32_t piece)
{
    if (piece < 0 || (uint32_t)piece >= gTrackLayout.pieceCount)
        return 0;
    return (int32_t)TrackTypeCatalogueNumber(gTrackLayout.pieces[piece].type);
}
/** The picker's decouple vehicle may be split off: no camera pick is pending and the trains allow it. */
uint32_t DecoupleAllowed()
{
    const Picker *p = gApp.picker;
    if (!p || p->decoupleRake < 0 || p->decoupleVehicle < 0 || gApp.followPickRequest || gApp.watchPickRequest)
        return 0;
    return CanCoupleAt((uint32_t)p->decoupleRake, (uint32_t)p->decoupleVehicle) != 0;
}
void Screens() { ScreenModeUpdate(); }
void ScreensDraw() { ScreenModeDraw(); }

} // namespace

void InstallFrontScreens()
{
    FrontScreenHooks &h = front_hooks;
    h.setWorldMode = ApplyWorldMode;
    h.worldMode = CurrentWorldMode;
    h.setRoom = Room;
    h.resetLayout = ResetLayout;
    h.quit = Quit;
    h.resetCameras = SetUpRoomCameras;
    h.layoutSave = LayoutSave;
    h.layoutLoad = LayoutLoad;
    h.layoutDelete = LayoutDelete;
    h.layoutExists = LayoutExists;
    h.layoutListFiles = LayoutListFiles;
    h.setLayoutName = SetLayoutName;
    h.showNotice = Notice;
    h.pickedTrackPiece = PickedPiece;
    h.trackCatalogueNumber = PieceCatalogueNumber;
    h.decoupleAllowed = DecoupleAllowed;
    LayoutWorldHooks &layout = GetLayoutWorldHooks();
    layout.resetLayout = ResetLayout;
    layout.afterLoad = AfterLoad;
    layout.currentRoom = CurrentRoom;
    layout.roomLoaded = RoomLoaded;
    layout.setRoom = Room;
    HudScreenHooks &hud = GetHudScreenHooks();
    hud.build[HUD_SCREEN_MODE_BAR] = HudModeBarBuild;
    hud.build[HUD_SCREEN_MAIN_MENU] = HudMainMenuBuild;
    hud.build[HUD_SCREEN_LOCATION] = HudLocationBuild;
    hud.screenModeUpdate = Screens;
    hud.screenModeDraw = ScreensDraw;
}
