/** @file test_front_screens.cpp The screen layer driven by clicks through the recording backend: MODE
 *  SELECT and the hidden interface, the dispatch's precedence, the main menu's file list and questions, and
 *  the location screen's wrap. */
#include <algorithm>
#include <functional>

#include "railway/world/layout_changes.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/frontend_bank.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

std::vector<std::string> g_log;
uint32_t g_worldMode;
LayoutFileList g_folder; ///< what the fake folder lists, all rows
std::vector<std::string> g_files;
bool g_exists;
bool g_changed, g_refused; ///< the layout changed since its save; the name is one the save refuses
uint32_t g_infoOpen, g_messageOpen;
std::string g_name;

void Log(const std::string &s)
{
    g_log.push_back(s);
}

void FakeList(LayoutFileList &list)
{
    list.fileCount = (uint32_t)g_files.size();
    list.rowCount = 0;
    for (size_t i = (size_t)list.scroll; i < g_files.size() && list.rowCount < kLayoutListRows; i++) {
        list.files[list.rowCount] = g_files[i];
        LayoutNameCaption(LayoutRowToName(g_files[i]), list.captions[list.rowCount], sizeof(list.captions[0]));
        list.rowCount++;
    }
}

class FrontScreensTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        FrontScreensRelease();
        ResetFrontScreenHooks();
        g_log.clear();
        g_files.clear();
        g_worldMode = 0;
        g_exists = false;
        g_changed = g_refused = false;
        g_infoOpen = g_messageOpen = 0;
        g_name.clear();
        FrontScreenHooks &h = GetFrontScreenHooks();
        h.setWorldMode = [](uint32_t m) {
            g_worldMode = m;
            Log("mode " + std::to_string(m));
        };
        h.worldMode = [] { return g_worldMode; };
        h.setRoom = [](uint32_t r) { Log("room " + std::to_string(r)); };
        h.resetLayout = [] { Log("reset"); };
        h.quit = [] { Log("quit"); };
        h.resetCameras = [] { Log("cameras"); };
        h.leaveTableScreen = [] { Log("leave table"); };
        h.shoppingCountAll = [] { Log("count"); };
        h.infoWindowOpen = [] { return g_infoOpen; };
        h.infoWindowUpdate = [] { Log("info update"); };
        h.infoWindowDraw = [] { Log("info draw"); };
        h.messageWindowOpen = [] { return g_messageOpen; };
        h.messageWindowUpdate = [] { Log("message update"); };
        h.messageWindowDraw = [] { Log("message draw"); };
        h.layoutListFiles = FakeList;
        h.layoutExists = [] { return g_exists; };
        h.layoutChanged = [] { return g_changed; };
        h.layoutNameRefused = [] {
            if (g_refused)
                Log("refused " + g_name);
            return g_refused;
        };
        h.layoutSave = [] {
            Log("save " + g_name);
            return true;
        };
        h.layoutLoad = [](const char *f) {
            Log(std::string("load ") + f);
            return true;
        };
        h.layoutDelete = [](const char *f) {
            Log(std::string("delete ") + f);
            return true;
        };
        h.setLayoutName = [](const char *n) { g_name = n; };
        ModeSelectBuild(nullptr);
        MainMenuBuild(nullptr);
        LocationScreenBuild(nullptr);
        g_log.clear();
    }
    void TearDown() override
    {
        FrontScreensRelease();
        ResetFrontScreenHooks();
        UiTest::TearDown();
    }

    /** Runs a frame of the screen layer as the HUD does. */
    void Run()
    {
        frame++;
        g_uiRec.draws.clear();
        gUiInput.keysTaken = false;
        ScreenModeUpdate(NoWorldInput());
        ScreenModeDraw();
        MKKeyPressCount = 0; // the presses were this frame's
    }

    void RunFrame() override { Run(); }
    /** Keys pressed in one frame, and none in the frames after. */
    void Press(std::initializer_list<uint8_t> keys)
    {
        Keys(keys);
        Run();
        Keys({});
    }
    void Click(UiGadget *g) { ClickAt(g); }
    UiGadget *Mode(int32_t id) { return ModeSelectWindow()->FindById(id); }
    UiGadget *Menu(int32_t id) { return MainMenuWindow()->FindById(id); }
    UiGadget *Confirm(int32_t id)
    {
        // the panel behind the buttons shares the no button's id 2
        return id == 2 ? ConfirmWindow()->FindByName("NO") : ConfirmWindow()->FindById(id);
    }
};

TEST_F(FrontScreensTest, ModeButtonsSetTheScreenAndTheWorldMode)
{
    const struct {
        int32_t id;
        uint32_t worldMode;
    } kCases[] = {{2, 10}, {3, 1}, {4, 6}, {5, 4}, {6, 5}, {7, 11}, {8, 0}, {1, 0}, {0, 0}};
    for (const auto &c : kCases) {
        Click(Mode(c.id));
        EXPECT_EQ(GetScreenMode(), c.id);
        EXPECT_EQ(g_worldMode, c.worldMode) << c.id;
        EXPECT_EQ(ControlScreenChosen(), c.id == 7);
        EXPECT_EQ(GetCameraShared().controlScreen, c.id == 7 ? 1u : 0u) << "the cameras see CONTROL";
    }
    // leaving TABLE runs its exit once; entering the cart counts first
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "leave table"), 1);
    auto count = std::find(g_log.begin(), g_log.end(), "count");
    ASSERT_NE(count, g_log.end());
    EXPECT_EQ(*(count + 1), "mode 0");
}

TEST_F(FrontScreensTest, HiddenInterfaceKeepsTheChoiceForLater)
{
    Click(Mode(4));
    EXPECT_EQ(g_worldMode, 6u);
    UiGadget *toggle = Mode(kInterfaceToggleId);
    const float x = toggle->x, y = toggle->y;
    EXPECT_EQ(toggle->GetState(), 1u) << "the interface starts shown";
    Click(toggle);
    EXPECT_EQ(GetScreenMode(), kScreenModeHidden);
    EXPECT_EQ(g_worldMode, 6u);
    EXPECT_EQ(toggle->GetState(), 0u) << "the toggle shows the hidden look";
    // a mode chosen while hidden is only stored
    GetFrontScreenHooks().setWorldMode(1);
    ModeSelectHandler(Mode(7));
    EXPECT_EQ(GetCameraShared().controlScreen, 1u) << "CONTROL reaches the cameras while hidden";
    ModeSelectHandler(Mode(6));
    EXPECT_EQ(GetScreenMode(), kScreenModeHidden);
    EXPECT_EQ(g_worldMode, 1u);
    EXPECT_EQ(GetCameraShared().controlScreen, 0u);
    Click(toggle);
    EXPECT_EQ(GetScreenMode(), 6);
    EXPECT_EQ(g_worldMode, 5u);
    // Shown again, the toggle looks as it did at the start, where it was and in sight.
    EXPECT_EQ(toggle->GetState(), 1u);
    EXPECT_TRUE(toggle->IsVisible());
    EXPECT_FLOAT_EQ(toggle->x, x);
    EXPECT_FLOAT_EQ(toggle->y, y);
}

TEST_F(FrontScreensTest, OpenWindowsTakeTheFrameInOrder)
{
    g_infoOpen = g_messageOpen = 1;
    Run();
    EXPECT_EQ(g_log, (std::vector<std::string>{"info update", "info draw", "message draw"}));
    EXPECT_EQ(gUiInput.overControl, 1);
    g_log.clear();
    g_infoOpen = 0;
    Run();
    EXPECT_EQ(g_log, (std::vector<std::string>{"message update", "message draw"}));
    g_messageOpen = 0;
    Run();
    EXPECT_FALSE(g_uiRec.draws.empty()); // MODE SELECT and the main menu draw again
}

TEST_F(FrontScreensTest, LoadAsksAboutTheRowsFullNameAndLoadsOnYes)
{
    for (int i = 0; i < 11; i++)
        g_files.push_back("layout" + std::to_string(i) + ".bin");
    g_files[0] = "NAME.BIN";
    Click(Menu(4));
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    ASSERT_TRUE(box->IsVisible());
    EXPECT_STREQ(box->GetRow(0)->GetCaption(), "NAME.BIN");
    EXPECT_FALSE(Menu(6)->IsVisible()); // at the top
    EXPECT_TRUE(Menu(7)->IsVisible());  // eleven files
    EXPECT_FALSE(Menu(11)->IsVisible());
    Click(box->GetRow(0));
    Click(Menu(9));
    ASSERT_TRUE(ConfirmationShown());
    EXPECT_STREQ(Confirm(999)->GetCaption(), "Are you sure you want to load \"NAME.BIN\"?");
    EXPECT_TRUE(g_log.empty());
    Click(Confirm(1));
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load NAME.BIN"}));
    EXPECT_FALSE(box->IsVisible());
}

/** A listed name as its row shows it and as the LOAD and DELETE questions name it: both show only characters the
 *  font draws ("?" for the rest, so no byte cuts the text), and shorten a long name in its middle, the question's
 *  closing quote and mark kept; the answer acts on the row's own file. The fake font gives every byte 8 pixels: a
 *  row takes 28 characters, the questions 39 and 37 of a name. */
TEST_F(FrontScreensTest, NamesShowTheSameInTheirRowsAndInTheQuestions)
{
    const std::string longest(kMaxLayoutFileName, 'L');
    const struct {
        const char *name;
        std::string file, row, load, remove; ///< the file, its row, and its name in the two questions
    } kCases[] = {
        {"plain", "Yard.bin", "Yard", "Yard", "Yard"},
        {"UTF-8", "M\xc3\xbcnchen \xe2\x86\x92 Ost.bin", "M?nchen ? Ost", "M?nchen ? Ost", "M?nchen ? Ost"},
        {"a control byte",
         "ctl\x01"
         "after.bin",
         "ctl?after", "ctl?after", "ctl?after"},
        {"cut in its middle", "Grand Central terminus and the branch to the harbour.bin", "Grand Central...the harbour",
         "Grand Central term...nch to the harbour", "Grand Central ter...ch to the harbour"},
        {"127 bytes", longest + ".bin", std::string(13, 'L') + "..." + std::string(12, 'L'),
         std::string(18, 'L') + "..." + std::string(18, 'L'), std::string(17, 'L') + "..." + std::string(17, 'L')},
    };
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        for (int32_t open : {4, 8}) {
            g_files = {c.file};
            g_log.clear();
            Click(Menu(open));
            Click(box->GetRow(0));
            std::vector<std::string> texts;
            for (const UiDrawCall &d : g_uiRec.draws)
                if (d.text)
                    texts.push_back(d.string);
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.row), texts.end()) << testing::PrintToString(texts);
            Click(Menu(9));
            ASSERT_TRUE(ConfirmationShown());
            const std::string verb = open == 4 ? "load" : "delete";
            EXPECT_EQ(std::string(Confirm(999)->GetCaption()),
                      "Are you sure you want to " + verb + " \"" + (open == 4 ? c.load : c.remove) + "\"?");
            Click(Confirm(1));
            EXPECT_EQ(g_log.back(), verb + " " + c.file);
        }
    }
}

/** A name too long for its row is shortened in its middle clear of the mark the chosen row's picture draws at its
 *  left end, and stays centred. */
TEST_F(FrontScreensTest, AShortenedNameKeepsClearOfTheChosenRowsMark)
{
    g_files = {"Grand Central terminus with the branch line to the harbour and the quarry.bin", "b.bin"};
    Click(Menu(4));
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    UiOptionButton *row = box->GetRow(0);
    Click(row);
    ASSERT_EQ(row->state, 0);
    Run();
    float left, top;
    row->ScreenRect(&left, &top, row->x, row->y, row->w, row->h);
    const float mark = kFrontendMarkEnd / kFrontendButtonColumns * row->w;
    const UiDrawCall *text = nullptr;
    for (const UiDrawCall &c : g_uiRec.draws)
        if (c.text && c.string.rfind("Grand", 0) == 0)
            text = &c;
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->string.find("...d the quarry"), std::string::npos) << "its end stays: " << text->string;
    const float width = (float)text->string.size() * kUiTestAdvance;
    EXPECT_GE(text->x, left + mark) << "the name starts under the mark";
    EXPECT_LE(text->x + width, left + row->w - mark);
}

TEST_F(FrontScreensTest, ScrollStopsAtBothEnds)
{
    for (int i = 0; i < 12; i++)
        g_files.push_back("f" + std::to_string(i) + ".bin");
    MainMenuHandler(Menu(4));
    for (int i = 0; i < 4; i++)
        MainMenuHandler(Menu(7));
    EXPECT_EQ(MainMenuFileList().scroll, 2);
    EXPECT_FALSE(Menu(7)->IsVisible());
    EXPECT_TRUE(Menu(6)->IsVisible());
    for (int i = 0; i < 4; i++)
        MainMenuHandler(Menu(6));
    EXPECT_EQ(MainMenuFileList().scroll, 0);
}

TEST_F(FrontScreensTest, DeleteOnNoChangesNothing)
{
    g_files = {"a.bin"};
    MainMenuHandler(Menu(8));
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    EXPECT_FALSE(box->GetRow(1)->IsVisible()); // UNUSED rows stay hidden
    box->GetRow(0)->SetState(0);
    MainMenuHandler(Menu(9));
    EXPECT_STREQ(Confirm(999)->GetCaption(), "Are you sure you want to delete \"a\"?");
    Click(Confirm(2));
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_TRUE(g_log.empty());
}

/** The window's close asks QUIT's question, over the main menu whichever screen is up and with the interface shown,
 *  when the layout changed since its last save, and YES quits; an unchanged layout closes at once. */
TEST_F(FrontScreensTest, TheWindowsCloseAsksAsQuitDoesWhenTheLayoutChanged)
{
    const int32_t kTrack = 4;
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        Click(Mode(kTrack));
        if (hidden)
            Click(Mode(kInterfaceToggleId));
        g_changed = false;
        EXPECT_FALSE(AskBeforeWindowClose());
        EXPECT_FALSE(ConfirmationShown());
        g_changed = true;
        g_log.clear();
        EXPECT_TRUE(AskBeforeWindowClose());
        Run();
        EXPECT_EQ(GetScreenMode(), 0);
        EXPECT_EQ(Mode(0)->GetState(), 0u) << "the MAINMENU icon shows chosen";
        EXPECT_TRUE(ConfirmationShown());
        EXPECT_EQ(Confirm(999)->GetStateLook(0)->textId, 19);
        EXPECT_STREQ(Confirm(SCREEN_QUESTION_DETAIL)->GetCaption(), kLayoutChangesLost);
        Click(Confirm(2));
        EXPECT_FALSE(ConfirmationShown());
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "quit"), 0);
    }
    EXPECT_TRUE(AskBeforeWindowClose());
    Click(Confirm(1));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "quit"), 1);
}

/** YES deletes the layout asked about and the message line says so, naming it as SAVE names a layout it saved; a
 *  deletion that fails (the layout files report why) is not told as done. */
TEST_F(FrontScreensTest, DeleteOnYesDeletesAndSaysSo)
{
    static bool deletes;
    GetFrontScreenHooks().showNotice = [](const char *text) { Log(std::string("notice ") + text); };
    GetFrontScreenHooks().layoutDelete = [](const char *f) {
        Log(std::string("delete ") + f);
        return deletes;
    };
    for (bool works : {true, false}) {
        SCOPED_TRACE(works);
        deletes = works;
        g_log.clear();
        g_files = {"my layout.bin"};
        MainMenuHandler(Menu(8));
        UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
        box->GetRow(0)->SetState(0);
        MainMenuHandler(Menu(9));
        Click(Confirm(1));
        EXPECT_FALSE(ConfirmationShown());
        std::vector<std::string> expected = {"delete my layout.bin"};
        if (works)
            expected.push_back("notice Deleted \"my layout\"");
        EXPECT_EQ(g_log, expected);
    }
}

TEST_F(FrontScreensTest, SaveTakesARowNameAndAsksBeforeOverwriting)
{
    g_files = {"Garden.v2.bin"};
    Click(Menu(3));
    EXPECT_STREQ(Menu(11)->GetCaption(), "Untitled");
    EXPECT_FALSE(Menu(9)->IsVisible()); // the list's OK belongs to load and delete
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    // only the final ".bin" goes: saving under the entry writes the row's own file
    Click(box->GetRow(0));
    EXPECT_STREQ(Menu(11)->GetCaption(), "Garden.v2");
    g_exists = true;
    MainMenuHandler(Menu(14));
    EXPECT_EQ(g_name, "Garden.v2");
    ASSERT_TRUE(ConfirmationShown());
    EXPECT_STREQ(Confirm(999)->GetCaption(), "Are you sure you want to overwrite \"Garden.v2\"?");
    ConfirmHandler(Confirm(1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"save Garden.v2"}));
    // a new name saves at once
    g_exists = false;
    g_log.clear();
    MainMenuHandler(Menu(3));
    MainMenuHandler(Menu(14));
    EXPECT_EQ(g_log, (std::vector<std::string>{"save Garden.v2"}));
    EXPECT_FALSE(ConfirmationShown());
}

// SAVE opens the name entry typing with its name chosen, so that a name typed at once replaces the one given
// before (and never asks to overwrite it); leaving the panel ends the typing, and the letter keys are commands again.
TEST_F(FrontScreensTest, SaveTakesANameTypedAtOnce)
{
    g_files = {"demo loop.bin"};
    Click(Menu(4));
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    Click(box->GetRow(0));
    Click(Menu(9));
    Click(Confirm(1)); // loaded: the entry holds "demo loop"
    g_log.clear();
    Click(Menu(3));
    UiTextEntry *entry = static_cast<UiTextEntry *>(Menu(11));
    EXPECT_STREQ(entry->GetCaption(), "demo loop");
    EXPECT_TRUE(entry->editing);
    EXPECT_TRUE(entry->textChosen);
    Keys({0x1E, 0x30}); // "a", "b" in the frame after the click, the pointer still on SAVE
    Run();
    EXPECT_STREQ(entry->GetCaption(), "ab");
    g_exists = false;
    Click(Menu(14));
    EXPECT_EQ(g_log, (std::vector<std::string>{"save ab"}));
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_FALSE(entry->editing);
    EXPECT_EQ(UiTextEntry::EditingCount(), 0);
}

// The keys answer the main menu: Return saves a name typed into SAVE's entry; Escape closes SAVE, LOAD and DELETE
// and answers a question NO; keypad Enter answers it YES.
TEST_F(FrontScreensTest, ReturnAndEscapeAnswerTheMainMenu)
{
    constexpr uint8_t kKeyEscape = 0x01, kKeyReturn = 0x1C, kKeyPadEnter = 0x9C;
    g_files = {"demo loop.bin"};
    Click(Menu(3));
    Press({0x1E, 0x30, kKeyReturn}); // "a", "b" and Return in one frame, as a quick hand types them
    EXPECT_EQ(g_log, (std::vector<std::string>{"save ab"}));
    EXPECT_FALSE(Menu(11)->IsVisible());
    EXPECT_EQ(UiTextEntry::EditingCount(), 0);
    g_log.clear();
    for (int32_t button : {3, 4, 8}) {
        Click(Menu(button));
        ASSERT_TRUE(Menu(button == 3 ? 11 : 5)->IsVisible()) << button;
        Press({kKeyEscape});
        EXPECT_FALSE(Menu(11)->IsVisible()) << button;
        EXPECT_FALSE(Menu(5)->IsVisible()) << button;
    }
    Click(Menu(1));
    Press({kKeyEscape});
    EXPECT_FALSE(ConfirmationShown());
    Click(Menu(1));
    Press({kKeyPadEnter});
    EXPECT_EQ(g_log, (std::vector<std::string>{"quit"}));
}

// QUIT, LOAD and NEW, whose yes drops the open layout, say under their question that its changes would be lost,
// when it has changed since it was loaded, saved or made; DELETE and the overwrite question drop nothing of it.
TEST_F(FrontScreensTest, QuitLoadAndNewNameTheChangesSinceTheLastSave)
{
    g_files = {"demo loop.bin"};
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    // LOAD or DELETE, the row and OK
    auto AskAboutRow = [&](int32_t button) {
        Click(Menu(button));
        Click(box->GetRow(0));
        Click(Menu(9));
    };
    const struct {
        const char *name;
        std::function<void()> ask;
        bool drops;
    } kQuestions[] = {
        {"NEW", [&] { Click(Menu(0)); }, true},
        {"QUIT", [&] { Click(Menu(1)); }, true},
        {"LOAD", [&] { AskAboutRow(4); }, true},
        {"DELETE", [&] { AskAboutRow(8); }, false},
        {"overwrite",
         [&] {
             g_exists = true;
             Click(Menu(3));
             Click(Menu(14));
         },
         false},
    };
    for (bool changed : {false, true}) {
        for (const auto &q : kQuestions) {
            SCOPED_TRACE(std::string(q.name) + (changed ? ", changed" : ", unchanged"));
            g_changed = changed;
            q.ask();
            ASSERT_TRUE(ConfirmationShown());
            const bool warns = changed && q.drops;
            EXPECT_EQ(Confirm(998)->IsVisible(), warns);
            EXPECT_STREQ(Confirm(998)->GetCaption(), warns ? "Your changes since the last save will be lost." : "");
            float yes = 0, question = 0;
            Confirm(1)->GetPosition(nullptr, &yes);
            Confirm(999)->GetPosition(nullptr, &question);
            EXPECT_FLOAT_EQ(yes, warns ? 140 : 132) << "the buttons leave the second line room";
            EXPECT_FLOAT_EQ(question, warns ? 88 : 100);
            Click(Confirm(2));
            ASSERT_FALSE(ConfirmationShown());
        }
    }
}

// SAVE under a name the save would refuse (a link, a FIFO, a folder) is refused at once, with its reason, never
// after an overwrite question.
TEST_F(FrontScreensTest, ANameTheSaveRefusesIsRefusedBeforeAnyQuestion)
{
    g_exists = true;
    g_refused = true;
    Click(Menu(3));
    Click(Menu(14));
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(g_log, (std::vector<std::string>{"refused Untitled"}));
    EXPECT_FALSE(Menu(11)->IsVisible());
}

// LOAD and DELETE open with no row chosen, whatever was chosen before: OK is dimmed and does nothing until a row
// is clicked. A scroll chooses none either, as a row then shows another file.
TEST_F(FrontScreensTest, TheListOpensWithNoRowChosen)
{
    for (int i = 0; i < 12; i++)
        g_files.push_back("f" + std::to_string(i) + ".bin");
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    Click(Menu(4));
    Click(box->GetRow(0));
    EXPECT_FALSE(Menu(9)->greyed);
    Click(Menu(9));
    Click(Confirm(1));
    for (int32_t open : {8, 4}) {
        SCOPED_TRACE(open);
        Click(Menu(open));
        EXPECT_EQ(box->FirstUnselectedRow(), nullptr);
        EXPECT_TRUE(Menu(9)->greyed);
        g_log.clear();
        Click(Menu(9));
        EXPECT_FALSE(ConfirmationShown());
        EXPECT_TRUE(box->IsVisible()) << "the list stays for a choice";
        Click(box->GetRow(1));
        EXPECT_FALSE(Menu(9)->greyed);
        Click(Menu(7));
        EXPECT_EQ(box->FirstUnselectedRow(), nullptr) << "scrolled";
        Click(Menu(10));
    }
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FrontScreensTest, TheLayoutNameStartsInsideItsFieldsFrame)
{
    for (float width : {640.0f, 1024.0f}) {
        SetScreen(width, width * 3 / 4);
        MainMenuBuild(nullptr);
        Click(Menu(3));
        Run();
        UiGadget *entry = Menu(11);
        float left, top;
        entry->ScreenRect(&left, &top, entry->x, entry->y, entry->w, entry->h);
        const std::vector<UiDrawCall> texts = Texts();
        auto name = std::find_if(texts.begin(), texts.end(),
                                 [](const UiDrawCall &d) { return d.string == "Untitled"; });
        ASSERT_NE(name, texts.end());
        // The field's frame is drawn some pixels into its picture: the text starts clear of it.
        EXPECT_GE(name->x - left, 6) << "at " << width;
    }
}

TEST_F(FrontScreensTest, ALoadedLayoutIsSavedUnderItsOwnNameAndAFailedOneLeavesTheEntry)
{
    g_files = {"Garden.bin", "Yard.bin"};
    static bool loads;
    loads = true;
    GetFrontScreenHooks().layoutLoad = [](const char *) { return loads; };
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    MainMenuHandler(Menu(4));
    box->GetRow(1)->SetState(0);
    MainMenuHandler(Menu(9));
    ConfirmHandler(Confirm(1));
    MainMenuHandler(Menu(3));
    EXPECT_STREQ(Menu(11)->GetCaption(), "Yard");
    MainMenuHandler(Menu(13));
    loads = false;
    MainMenuHandler(Menu(4));
    box->GetRow(0)->SetState(0);
    MainMenuHandler(Menu(9));
    ConfirmHandler(Confirm(1));
    MainMenuHandler(Menu(3));
    EXPECT_STREQ(Menu(11)->GetCaption(), "Yard");
}

TEST_F(FrontScreensTest, NewAndQuitActOnlyOnYes)
{
    MainMenuHandler(Menu(0));
    ConfirmHandler(Confirm(2));
    MainMenuHandler(Menu(1));
    ConfirmHandler(Confirm(2));
    EXPECT_TRUE(g_log.empty());
    MainMenuHandler(Menu(0));
    EXPECT_EQ(Confirm(999)->GetStateLook(0)->textId, 11);
    ConfirmHandler(Confirm(1));
    MainMenuHandler(Menu(1));
    ConfirmHandler(Confirm(1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"reset", "quit"}));
}

TEST_F(FrontScreensTest, NewForgetsTheLayoutsNameSoItSavesAndPrintsAsUntitled)
{
    g_files = {"my layout.bin"};
    GetFrontScreenHooks().layoutLoad = [](const char *) { return true; };
    UiListBox *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    MainMenuHandler(Menu(4));
    box->GetRow(0)->SetState(0);
    MainMenuHandler(Menu(9));
    ConfirmHandler(Confirm(1));
    g_name = "my layout"; // as the layout files keep it after the load
    MainMenuHandler(Menu(0));
    ConfirmHandler(Confirm(2)); // No: the layout and its name stay
    EXPECT_EQ(g_name, "my layout");
    MainMenuHandler(Menu(0));
    ConfirmHandler(Confirm(1));
    EXPECT_EQ(g_name, "");
    MainMenuHandler(Menu(3));
    EXPECT_STREQ(Menu(11)->GetCaption(), "Untitled");
}

TEST_F(FrontScreensTest, LocationArrowsWrapAndChooseTheRoom)
{
    EXPECT_EQ(GetLocationIndex(), 4);
    Click(Mode(1));
    g_log.clear();
    Click(LocationWindow()->FindByName("NEXT"));
    EXPECT_EQ(GetLocationIndex(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"room 3", "cameras"}));
    EXPECT_EQ(LocationWindow()->FindById(101)->GetStateLook(0)->textId, 28);
    g_log.clear();
    Click(LocationWindow()->FindByName("PREV"));
    EXPECT_EQ(GetLocationIndex(), 4);
    EXPECT_EQ(g_log, (std::vector<std::string>{"room 4", "cameras"}));
}

/** The card shows the room the table stands in, which a loaded layout brings (the demo's garage), not the room it
 *  showed before; the arrows go on from there. */
TEST_F(FrontScreensTest, TheLocationCardOpensOnTheLayoutsOwnRoom)
{
    static uint32_t room;
    room = 0; // a layout in the garage was loaded
    GetFrontScreenHooks().currentRoom = [] { return room; };
    GetFrontScreenHooks().setRoom = [](uint32_t r) {
        room = r;
        Log("room " + std::to_string(r));
    };
    ASSERT_EQ(GetLocationIndex(), 4);
    Click(Mode(1));
    EXPECT_EQ(GetLocationIndex(), 1);
    EXPECT_EQ(LocationWindow()->FindById(101)->GetStateLook(0)->textId, 24) << "the garage's title";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "room 0"), 0) << "showing the room chose it again";
    g_log.clear();
    Click(LocationWindow()->FindByName("NEXT"));
    EXPECT_EQ(GetLocationIndex(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"room 2", "cameras"}));
}

TEST_F(FrontScreensTest, ModeIconsKeepTheirPixelSizeAndShapeOnALargerScreen)
{
    for (float width : {1280.0f, 1680.0f}) {
        SetScreen(width, 960);
        ModeSelectBuild(nullptr);
        float w, h;
        Mode(0)->GetSize(&w, &h);
        EXPECT_FLOAT_EQ(h, 32);
        EXPECT_FLOAT_EQ(w, 32) << "square icons stay square on a screen " << width << " wide";
    }
}

} // namespace
