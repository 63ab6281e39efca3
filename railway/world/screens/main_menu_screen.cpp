/** @file main_menu_screen.cpp The main menu: NEW, SAVE, LOAD, DELETE and QUIT, the file list, the name entry
 *  and the AREYOUSURE window that asks before a change. */
#include "railway/world/screens/front_screens_internal.h"

#include <cstdio>

#include "railway/world/layout_changes.h"
#include "railway/world/ui/frontend_bank.h"
#include "railway/world/ui/screen_build.h"

namespace {

/** The main menu's state. */
struct MainMenuState {
    int32_t menuMode = 0; ///< 0 load, 1 delete, 2 save
    bool confirming = false;
    void (*callback)(bool yes) = nullptr;
    bool nameGiven = false;
    char pending[kMaxLayoutFileName + 5] =
        {}; ///< the file a load or delete question is about: a listed name and ".bin"
    LayoutFileList files;
};

MainMenuState sMenuState;
UiWindow *sMenuWindow = nullptr;
UiWindow *sConfirmWindow = nullptr;

/** Main-menu gadget ids. */
enum MenuId : int32_t {
    MENU_NEW = 0,
    MENU_QUIT = 1,
    MENU_SAVE = 3,
    MENU_LOAD = 4,
    MENU_LIST = 5,
    MENU_SCROLL_UP = 6,
    MENU_SCROLL_DOWN = 7,
    MENU_DELETE = 8,
    MENU_LIST_OK = 9,
    MENU_LIST_CANCEL = 10,
    MENU_NAME = 11,
    MENU_NAME_BACKDROP = 12,
    MENU_NAME_CANCEL = 13,
    MENU_NAME_OK = 14,
    MENU_NAME_PROMPT = 15,
    MENU_TITLE = 16,
};
enum MenuMode : int32_t { MENU_MODE_LOAD = 0, MENU_MODE_DELETE = 1, MENU_MODE_SAVE = 2 };
enum ConfirmId : int32_t {
    CONFIRM_YES = SCREEN_QUESTION_YES,
    CONFIRM_NO = SCREEN_QUESTION_NO,
    CONFIRM_QUESTION = SCREEN_QUESTION_TEXT
};

constexpr uint32_t kListTint = 0x80000000u; ///< the file list's and its title's panel
constexpr int32_t kQuitQuestion = 19;       ///< the bank's text that asks whether to quit
/** The name panel's rows, pixels below the main menu's top: between the buttons (to 10) and the list's title
 *  (from 89). */
constexpr float kNamePanelY = 50, kNamePromptY = 24, kNameRowY = 60;
constexpr int32_t kNameInset = 8; ///< the typed name starts clear of its field's frame

UiGadget *MenuGadget(int32_t id)
{
    return sMenuWindow ? sMenuWindow->FindById(id) : nullptr;
}

void SetVisible(UiGadget *gadget, bool show)
{
    if (gadget)
        gadget->SetVisible(show);
}

UiListBox *FileListBox()
{
    return sMenuWindow ? static_cast<UiListBox *>(sMenuWindow->FindByName("LISTBOX")) : nullptr;
}

UiTextEntry *NameEntry()
{
    return static_cast<UiTextEntry *>(MenuGadget(MENU_NAME));
}

static_assert(kMaxLayoutFileName < kUiCaptionSize, "the name entry holds every listed layout name");

void SetTitle(const char *text);

/** The list's OK is dimmed while no row is chosen: it has no file to ask about. */
void ShowListChoice()
{
    UiListBox *box = FileListBox();
    if (UiGadget *ok = MenuGadget(MENU_LIST_OK))
        ok->SetGreyed(!box || !box->FirstUnselectedRow());
}

/** Refills the list from the layout folder and captions its rows; empty rows read "UNUSED". No row is chosen:
 *  a row keeps its place, not its file, so a choice left from before would name another file now. A layout
 *  folder that is not there is named in the list's title, as every save and load into it fails. */
void RefillFileList()
{
    gFrontHooks.layoutListFiles(sMenuState.files);
    if (sMenuState.files.folderMissing)
        SetTitle("LAYOUT FOLDER NOT FOUND");
    UiListBox *box = FileListBox();
    for (uint32_t i = 0; box && i < kUiListRows; i++) {
        UiOptionButton *row = box->GetRow((int)i);
        if (!row)
            continue;
        bool used = i < sMenuState.files.rowCount;
        row->SetCaption(used ? sMenuState.files.captions[i] : "UNUSED");
        row->SetState(1); // an option row in state 1 is not chosen
        if (!used)
            row->SetVisible(false); // an empty row offers no file to choose
    }
    ShowListChoice();
}

/** The full file name of the row a gadget is, or of the row shown by a caption; null when none. */
const char *RowFile(const UiGadget *row)
{
    UiListBox *box = FileListBox();
    for (uint32_t i = 0; box && i < sMenuState.files.rowCount && i < kUiListRows; i++)
        if (box->GetRow((int)i) == row)
            return sMenuState.files.files[i].c_str();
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
    sMenuState.nameGiven = true;
}

/** Asks a question in the AREYOUSURE window; a text id is fetched from the bank, else the literal shows. A
 *  question whose yes would drop the open layout (QUIT, LOAD, NEW) says so under it when the layout has changed
 *  since it was loaded, saved or made. */
void Ask(const char *literal, int32_t textId, void (*callback)(bool), bool dropsLayout = false)
{
    sMenuState.confirming = true;
    sMenuState.callback = callback;
    ScreenSetQuestionDetail(sConfirmWindow, dropsLayout && gFrontHooks.layoutChanged() ? kLayoutChangesLost : "");
    UiGadget *q = sConfirmWindow ? sConfirmWindow->FindById(CONFIRM_QUESTION) : nullptr;
    if (!q)
        return;
    if (literal) {
        q->SetCaption(literal);
    } else {
        q->SetHasCaption(false);
        q->SetLookAll(textId, UI_ALIGN_CENTRE, 0, 2);
    }
}

/** Asks whether to load, delete or overwrite a layout, naming it as the list's rows do: the characters the font
 *  cannot draw as "?", and a name too long for the question shortened in its middle, so that the question names
 *  the file it acts on and ends as a question. */
void AskAboutLayout(const char *verb, const std::string &name, void (*callback)(bool), bool dropsLayout = false)
{
    char shown[kMaxLayoutFileName + 1];
    LayoutNameCaption(name, shown, sizeof(shown));
    Ask("", -1, callback, dropsLayout);
    const std::string before = std::string("Are you sure you want to ") + verb + " \"";
    if (UiGadget *q = sConfirmWindow ? sConfirmWindow->FindById(CONFIRM_QUESTION) : nullptr)
        q->SetCaptionAround(before.c_str(), shown, "\"?");
}

void AnswerNew(bool yes)
{
    if (yes) {
        // A new layout has no name yet: it must not save or print under the one before.
        gFrontHooks.resetLayout();
        gFrontHooks.setLayoutName("");
        sMenuState.nameGiven = false;
    }
    sMenuState.confirming = false;
}

void AnswerQuit(bool yes)
{
    if (yes)
        gFrontHooks.quit();
    sMenuState.confirming = false;
}

/** QUIT's question, which says what would be lost, over the main menu with its panels closed. */
void AskQuit()
{
    Ask(nullptr, kQuitQuestion, AnswerQuit, true);
    FileListShow(false);
    NameEntryShow(false);
}

void AnswerLoad(bool yes)
{
    if (yes) {
        // A loaded layout is saved again under its own name; a failed load leaves the entry as it was.
        if (gFrontHooks.layoutLoad(sMenuState.pending))
            NameFromRow(sMenuState.pending);
        sMenuState.nameGiven = true;
        RefillFileList();
    }
    sMenuState.confirming = false;
}

/** Says in the message line what was done to a layout, naming it as the list's rows do ("Saved "yard""). */
void TellDone(const char *deed, const std::string &layout)
{
    char name[kUiCaptionSize], text[kUiCaptionSize + 16];
    LayoutNameCaption(layout, name, sizeof(name));
    snprintf(text, sizeof(text), "%s \"%s\"", deed, name);
    gFrontHooks.showNotice(text);
}

/** Deletes the layout asked about and says so; the layout files report a deletion that fails. */
void AnswerDelete(bool yes)
{
    if (yes) {
        if (gFrontHooks.layoutDelete(sMenuState.pending))
            TellDone("Deleted", LayoutRowToName(sMenuState.pending));
        RefillFileList();
    }
    sMenuState.confirming = false;
}

/** Saves the layout under the entry's name and says so in the message line; the layout files report a save
 *  that fails. */
void SaveLayout()
{
    if (!gFrontHooks.layoutSave())
        return;
    UiGadget *entry = MenuGadget(MENU_NAME);
    TellDone("Saved", entry ? entry->GetCaption() : "");
}

void AnswerOverwrite(bool yes)
{
    if (yes) {
        SaveLayout();
        sMenuState.nameGiven = true;
        RefillFileList();
    }
    sMenuState.confirming = false;
}

/** Saves under the name taken from the entry, asking first over a layout of that name. A name the save would
 *  refuse (a link, a FIFO, a folder) is refused at once with its reason, never after an overwrite question. */
void SaveUnderEntryName()
{
    if (gFrontHooks.layoutNameRefused())
        return;
    if (gFrontHooks.layoutExists()) {
        if (sMenuState.menuMode == MENU_MODE_SAVE) {
            UiGadget *entry = MenuGadget(MENU_NAME);
            AskAboutLayout("overwrite", entry ? entry->GetCaption() : "", AnswerOverwrite);
        }
        return;
    }
    SaveLayout();
    sMenuState.nameGiven = true;
    RefillFileList();
}

/** The file names of the entry's text as the layout files take it. */
void TakeEntryName()
{
    UiGadget *entry = MenuGadget(MENU_NAME);
    gFrontHooks.setLayoutName(entry ? entry->GetCaption() : "");
}

} // namespace

void MainMenuBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, ScreenPx(90), 640, ScreenPx(200));
    ScreenStyleWindow(w, bank, "MAINMENU", MainMenuHandler);
    ScreenReplaceWindow(sMenuWindow, w);
    sMenuState.nameGiven = false;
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
        for (int row = 0; row < kUiListRows; row++) {
            ScreenCaptionOnFace(list->GetRow(row));
            list->GetRow(row)->captionInset = kFrontendMarkRoom; // the chosen row's mark
            list->GetRow(row)->fitMiddle = true;                 // names that differ at their ends stay apart
        }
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

    ScreenReplaceWindow(sConfirmWindow, ScreenBuildQuestion(bank, "AREYOUSURE", ConfirmHandler));
    sMenuState.confirming = false;
}

void FileListShow(bool show)
{
    if (UiListBox *box = FileListBox()) {
        box->HideUnused(show);
        box->SetVisible(show);
    }
    const LayoutFileList &f = sMenuState.files;
    bool many = f.fileCount > kUiListRows;
    SetVisible(MenuGadget(MENU_SCROLL_UP), show && many && f.scroll != 0);
    SetVisible(MenuGadget(MENU_SCROLL_DOWN), show && many && f.scroll < (int32_t)(f.fileCount - kUiListRows));
    bool buttons = sMenuState.menuMode != MENU_MODE_SAVE && show;
    SetVisible(MenuGadget(MENU_LIST_OK), buttons);
    SetVisible(MenuGadget(MENU_LIST_CANCEL), buttons);
    if (buttons && sMenuWindow) {
        sMenuWindow->SetDefaultGadget(MenuGadget(MENU_LIST_OK));
        sMenuWindow->SetCancelGadget(MenuGadget(MENU_LIST_CANCEL));
    }
    SetVisible(MenuGadget(MENU_TITLE), show);
}

void NameEntryShow(bool show)
{
    UiTextEntry *entry = NameEntry();
    if (show && !sMenuState.nameGiven && entry)
        entry->SetCaption("Untitled");
    // The entry opens typing, its name chosen: a name typed at once replaces it. Hidden, it types no more, so
    // the letter keys are the screens' again.
    if (entry && show)
        entry->StartEditing(true);
    else if (entry)
        entry->StopEditing();
    SetVisible(entry, show);
    SetVisible(MenuGadget(MENU_NAME_BACKDROP), show);
    SetVisible(MenuGadget(MENU_NAME_PROMPT), show);
    SetVisible(MenuGadget(MENU_NAME_OK), show);
    SetVisible(MenuGadget(MENU_NAME_CANCEL), show);
    if (show && sMenuWindow) {
        sMenuWindow->SetDefaultGadget(MenuGadget(MENU_NAME_OK));
        sMenuWindow->SetCancelGadget(MenuGadget(MENU_NAME_CANCEL));
    }
}

void MainMenuHandler(UiGadget *gadget)
{
    LayoutFileList &f = sMenuState.files;
    switch (gadget ? gadget->GetId() : -1) {
        case kUiListRowId:
            if (sMenuState.menuMode == MENU_MODE_SAVE)
                NameFromRow(RowFile(gadget));
            ShowListChoice();
            break;
        case MENU_NEW:
            Ask(nullptr, 11, AnswerNew, true);
            FileListShow(false);
            NameEntryShow(false);
            break;
        case MENU_QUIT:
            AskQuit();
            break;
        case MENU_SAVE:
            sMenuState.menuMode = MENU_MODE_SAVE;
            SetTitle("Save File");
            RefillFileList();
            FileListShow(true);
            NameEntryShow(true);
            break;
        case MENU_LOAD:
            SetTitle("Load File");
            sMenuState.menuMode = MENU_MODE_LOAD;
            RefillFileList();
            FileListShow(true);
            NameEntryShow(false);
            break;
        case MENU_DELETE:
            SetTitle("Delete File");
            sMenuState.menuMode = MENU_MODE_DELETE;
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
            if (!file)
                break; // dimmed: nothing chosen to ask about, and the list stays for a choice
            snprintf(sMenuState.pending, sizeof(sMenuState.pending), "%s", file);
            if (sMenuState.menuMode == MENU_MODE_LOAD)
                AskAboutLayout("load", LayoutRowToName(file), AnswerLoad, true);
            else if (sMenuState.menuMode == MENU_MODE_DELETE)
                AskAboutLayout("delete", LayoutRowToName(file), AnswerDelete);
            else
                NameFromRow(file);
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
            SaveUnderEntryName();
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
    void (*callback)(bool) = sMenuState.callback;
    if (callback)
        callback(id == CONFIRM_YES);
    else
        sMenuState.confirming = false;
    FileListShow(false);
}

void MainMenuUpdate(const WorldInput &)
{
    ScreenUpdateWindow(sMenuState.confirming ? sConfirmWindow : sMenuWindow);
}

void MainMenuDraw()
{
    if (sMenuState.confirming)
        ScreenDrawWindow(sConfirmWindow, kScreenQuestionColour);
    else
        ScreenDrawWindow(sMenuWindow, kWindowColour);
}

bool MainMenuTooltips()
{
    if (sMenuState.confirming)
        return ScreenDrawTooltip({sConfirmWindow});
    // The buttons' tooltips drop below them, onto the name panel's prompt while a name is typed.
    UiGadget *nameEntry = MenuGadget(MENU_NAME);
    if (nameEntry && nameEntry->IsVisible())
        return false;
    return ScreenDrawTooltip({sMenuWindow});
}

void MainMenuAskQuit()
{
    ModeSelectChoose(SCREEN_MAIN_MENU);
    AskQuit();
}

bool ConfirmationShown()
{
    return sMenuState.confirming;
}
LayoutFileList &MainMenuFileList()
{
    return sMenuState.files;
}
UiWindow *MainMenuWindow()
{
    return sMenuWindow;
}
UiWindow *ConfirmWindow()
{
    return sConfirmWindow;
}

void MainMenuRelease()
{
    ScreenReplaceWindow(sMenuWindow, nullptr);
    ScreenReplaceWindow(sConfirmWindow, nullptr);
    sMenuState = MainMenuState();
}
