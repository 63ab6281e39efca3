/** @file test_ui_gadgets.cpp Screen controls: the click rule, text entry, options, lists, windows and tooltips. */
#include <algorithm>
#include <cmath>

#include "tests/railway/world/ui/ui_fixture.h"

namespace {

constexpr uint8_t kKeyA = 0x1E, kKeyB = 0x30, kKey1 = 0x02, kKeyBack = 0x0E, kKeyReturn = 0x1C, kKeySpace = 0x39;
constexpr uint8_t kKeySlash = 0x35, kKeyPeriod = 0x34, kKeyBackslash = 0x2B, kKeyMinus = 0x0C;

/** A 100 x 40 button centred at (100, 100) of a window at the origin, hit rectangle over all of it. */
UiButton *MakeButton(UiWindow &w, int id, float cx = 100, float cy = 100)
{
    UiButton *b = new UiButton(&w);
    b->SetId(id);
    b->SetPosition(cx, cy, false);
    b->SetSize(100, 40, false);
    b->SetHitRect(0, 0, 100, 40);
    for (int look = 0; look < 3; look++)
        b->SetStateTexture(look, 10 + look);
    return b;
}

struct ClickCase {
    const char *name;
    bool fireWhileHeld, autoRepeat;
    float pressValue;
    int framesHeld;                  ///< frames the left button stays down after the press frame
    std::vector<int> expectedFrames; ///< frames the handler ran in
};

TEST_F(UiTest, ButtonHandlerFrames)
{
    const ClickCase cases[] = {
        {"click fires once in the next frame", false, false, 0.01f, 0, {2}},
        {"press value 0 never fires", false, false, 0.0f, 0, {}},
        {"fire while held every second frame", true, false, 0.01f, 7, {2, 4, 6, 8}},
        {"auto-repeat adds frames 11, 13, 15", false, true, 0.01f, 15, {2, 11, 13, 15}},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UiWindow w(0, 0, 640, 480);
        w.SetHandler(Record);
        UiButton *b = MakeButton(w, 7);
        b->SetFireOnPress(c.fireWhileHeld);
        b->SetAutoRepeat(c.autoRepeat);
        b->SetPressValue(c.pressValue);
        Pointer(100, 100, true, true);
        Frame({&w});
        EXPECT_EQ(b->GetState(), (uint32_t)UI_STATE_PRESSED);
        ASSERT_EQ(SpritesOf(12).size(), 1u); // the pressed look is drawn once
        for (int i = 0; i < c.framesHeld; i++) {
            Pointer(100, 100, true, false);
            Frame({&w});
        }
        for (int i = 0; i < 4; i++) {
            Pointer(100, 100, false, false);
            Frame({&w});
        }
        std::vector<int> frames;
        for (auto &f : fired)
            frames.push_back(f.second);
        EXPECT_EQ(frames, c.expectedFrames);
        if (c.pressValue == 0) {
            EXPECT_EQ(b->GetState(), (uint32_t)UI_STATE_PRESSED);
        }
        if (!c.expectedFrames.empty()) {
            EXPECT_EQ(g_uiRec.sounds.empty(), false);
        }
    }
}

TEST_F(UiTest, FirstInsertedButtonTakesTheClickAcrossWindows)
{
    UiWindow a(0, 0, 640, 480), b(0, 0, 640, 480);
    a.SetHandler(Record);
    b.SetHandler(Record);
    UiButton *first = MakeButton(a, 1), *second = MakeButton(a, 2), *other = MakeButton(b, 3);
    Pointer(100, 100, true, true);
    Frame({&a, &b});
    EXPECT_EQ(first->GetState(), (uint32_t)UI_STATE_PRESSED);
    EXPECT_EQ(second->GetState(), (uint32_t)UI_STATE_HOVER);
    EXPECT_EQ(other->GetState(), (uint32_t)UI_STATE_HOVER);
    EXPECT_EQ(gUiInput.leftPressed, 0);
    EXPECT_EQ(gUiInput.overControl, 1);
    Pointer(100, 100, false, false);
    Frame({&a, &b});
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 1);
}

/** Of two overlapping buttons over a backdrop, the first updated takes the click: its tooltip shows, not the
 *  second's nor the backdrop's. */
TEST_F(UiTest, TheTooltipIsThatOfTheControlTheClickGoesTo)
{
    UiWindow w(0, 0, 640, 480);
    w.SetTextureBank(reinterpret_cast<MKScene *>(&w));
    w.SetTooltipStyle(10, UI_TOOLTIP_FOLLOW, 10, 10); // 2 frames
    UiOptionGroup *backdrop = new UiOptionGroup(&w);
    backdrop->SetPosition(100, 100, false);
    backdrop->SetSize(300, 200, false);
    backdrop->SetHitRect(0, 0, 300, 200);
    backdrop->SetTooltipId(6);
    UiButton *first = MakeButton(w, 1), *second = MakeButton(w, 2, 140, 110);
    first->SetTooltipId(7);
    second->SetTooltipId(8);
    for (int i = 0; i < 3; i++) {
        Pointer(120, 105, false, false);
        Frame({&w});
    }
    EXPECT_EQ(w.GetHoveredGadget(), first);
    auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().string, "S1.7");
}

TEST_F(UiTest, RightClickOnlyWhenAllowed)
{
    UiWindow w(0, 0, 640, 480);
    w.SetHandler(Record);
    UiButton *b = MakeButton(w, 4);
    Pointer(100, 100, false, false, true, true);
    Frame({&w});
    Frame({&w});
    EXPECT_TRUE(fired.empty());
    b->SetRightClick(true);
    Pointer(100, 100, false, false, true, true);
    Frame({&w});
    Pointer(100, 100, false, false);
    Frame({&w});
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(b->firedByRight, 1u);
}

TEST_F(UiTest, GadgetWithoutHitRectangleIsInert)
{
    UiWindow w(0, 0, 640, 480);
    w.SetHandler(Record);
    UiButton *b = new UiButton(&w);
    b->SetPosition(100, 100, false);
    b->SetSize(100, 40, false);
    b->SetTooltipText("tip");
    Pointer(100, 100, true, true);
    Frame({&w});
    Frame({&w});
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(w.GetHoveredGadget(), nullptr);
    EXPECT_EQ(gUiInput.overControl, 0);
}

TEST_F(UiTest, HundredGadgetsAtMost)
{
    UiWindow w(0, 0, 640, 480);
    std::vector<UiButton *> made;
    for (int i = 0; i < kUiWindowGadgetsMax + 1; i++)
        made.push_back(new UiButton(&w));
    EXPECT_EQ(w.GadgetCount(), kUiWindowGadgetsMax);
    EXPECT_EQ(w.GadgetAt(kUiWindowGadgetsMax), nullptr);
    delete made.back(); // refused: the window owns only the others
}

TEST_F(UiTest, TextEntryTypesShiftBackspaceAndReturn)
{
    UiWindow w(0, 0, 640, 480);
    UiTextEntry *e = new UiTextEntry(&w);
    e->SetPosition(200, 200, false);
    e->SetSize(200, 30, false);
    e->SetHitRect(0, 0, 200, 30);
    e->SetCaption("");
    Pointer(200, 200, true, true);
    Frame({&w});
    ASSERT_TRUE(e->editing);
    EXPECT_EQ(e->GetState(), 1u);
    EXPECT_EQ(UiTextEntry::EditingCount(), 1); // the World's letter keys are not commands now
    Pointer(400, 400, false, false);           // typing goes on with the pointer elsewhere
    Keys({kKeyA}, true);
    Frame({&w});
    MKKeyPressed[kKeyA] = 0; // still held: not pressed again
    Frame({&w});
    Frame({&w});
    Keys({kKeyB});
    Frame({&w});
    Keys({kKey1});
    Frame({&w});
    EXPECT_STREQ(e->GetCaption(), "Ab1");
    Keys({kKeyBack});
    Frame({&w});
    EXPECT_STREQ(e->GetCaption(), "Ab");
    Keys({kKeyReturn});
    Frame({&w});
    EXPECT_FALSE(e->editing);
    EXPECT_EQ(UiTextEntry::EditingCount(), 0);
    EXPECT_EQ(e->GetState(), 0u);
    Keys({kKeyA});
    Frame({&w});
    EXPECT_STREQ(e->GetCaption(), "Ab");
    EXPECT_EQ(g_uiRec.sounds, (std::vector<int>{UI_SOUND_TYPE, UI_SOUND_TYPE, UI_SOUND_TYPE, UI_SOUND_TYPE}));
}

// A dialog's keys: Return and keypad Enter press its default control, Escape its cancel control, each once and only
// while the control shows; other keys press nothing. Of two dialogs updated in one frame only the first answers.
TEST_F(UiTest, ReturnAndEscapePressADialogsDefaultAndCancelControls)
{
    constexpr uint8_t kKeyEscape = 0x01, kKeyPadEnter = 0x9C;
    const struct {
        const char *name;
        uint8_t key;
        bool okShows;
        std::vector<std::pair<int, int>> fired;
    } kCases[] = {
        {"Return", kKeyReturn, true, {{1, 1}}},       {"keypad Enter", kKeyPadEnter, true, {{1, 1}}},
        {"Escape", kKeyEscape, true, {{2, 1}}},       {"a letter", kKeyA, true, {}},
        {"Return, OK hidden", kKeyReturn, false, {}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        frame = 0;
        UiWindow dialog(0, 0, 640, 480), under(0, 0, 640, 480);
        dialog.SetHandler(Record);
        under.SetHandler(Record);
        UiButton *ok = new UiButton(&dialog), *cancel = new UiButton(&dialog), *other = new UiButton(&under);
        ok->SetId(1);
        cancel->SetId(2);
        other->SetId(3);
        ok->SetVisible(c.okShows);
        dialog.SetDefaultGadget(ok);
        dialog.SetCancelGadget(cancel);
        under.SetDefaultGadget(other);
        under.SetCancelGadget(other);
        Keys({c.key});
        Frame({&dialog, &under});
        Keys({}); // the key was the last frame's: nothing more
        Frame({&dialog, &under});
        std::vector<std::pair<int, int>> want = c.fired;
        if (!c.okShows && c.key == kKeyReturn)
            want = {{3, 1}}; // the dialog had no OK to give: the window under it answers
        EXPECT_EQ(fired, want);
    }
}

// A name typed into an entry and Return: the typing ends and the dialog's OK is pressed in the same frame, with the
// whole name in the entry.
TEST_F(UiTest, ReturnInATextEntryEndsTheTypingAndPressesOk)
{
    UiWindow w(0, 0, 640, 480);
    static std::string named;
    static UiTextEntry *entry = nullptr;
    entry = new UiTextEntry(&w);
    entry->SetCaption("");
    entry->StartEditing(false);
    UiButton *ok = new UiButton(&w);
    ok->SetId(1);
    w.SetDefaultGadget(ok);
    w.SetHandler([](UiGadget *g) {
        if (g->id == 1)
            named = std::string(entry->GetCaption()) + (entry->editing ? " (typing)" : "");
    });
    named.clear();
    Keys({kKeyA, kKeyB, kKeyReturn});
    Frame({&w});
    EXPECT_EQ(named, "ab");
    EXPECT_EQ(UiTextEntry::EditingCount(), 0);
}

// An entry opened with its text chosen shows it on a box, without the caret; the first key typed replaces it and
// Backspace takes it away whole. A click in the entry puts the caret after the text instead, to type on there.
TEST_F(UiTest, AChosenTextIsReplacedByWhatIsTypedAtOnce)
{
    const struct {
        const char *name;
        bool click; ///< a click in the entry before typing
        std::vector<uint8_t> keys;
        const char *typed;
    } kCases[] = {
        {"a letter replaces it", false, {kKeyA, kKeyB}, "ab"},
        {"Backspace takes all of it", false, {kKeyBack, kKeyB}, "b"},
        {"Return keeps it", false, {kKeyReturn}, "demo loop"},
        {"a click keeps it to type on", true, {kKeyA}, "demo loopa"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        UiWindow w(0, 0, 640, 480);
        UiTextEntry *e = new UiTextEntry(&w);
        e->SetPosition(200, 200, false);
        e->SetSize(200, 30, false);
        e->SetHitRect(0, 0, 200, 30);
        e->SetCaption("demo loop");
        e->StartEditing(true);
        ASSERT_TRUE(e->editing);
        g_uiRec.milliseconds = 1990; // the caret's phase: it would show
        Pointer(400, 400, false, false);
        Frame({&w});
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].string, "demo loop") << "no caret on a chosen text";
        EXPECT_EQ(SpritesOf(0).size(), 1u) << "the chosen text's box";
        if (c.click) {
            Pointer(200, 200, true, true);
            Frame({&w});
            Pointer(200, 200, false, false);
        }
        for (uint8_t key : c.keys) {
            Keys({key});
            Frame({&w});
        }
        EXPECT_STREQ(e->GetCaption(), c.typed);
        EXPECT_FALSE(e->textChosen);
        EXPECT_TRUE(SpritesOf(0).empty()) << "no box once the choice is gone";
        e->StopEditing();
        EXPECT_EQ(UiTextEntry::EditingCount(), 0);
    }
}

// A caption too wide for its room keeps the start that fits with "..." after it, never cutting a UTF-8 sequence
// nor leaving a space before the dots; one that fits is unchanged. The fake font gives every byte 8 pixels.
TEST_F(UiTest, FittedCaptionsKeepTheirStartAndEndInDots)
{
    struct Case {
        const char *text;
        float room;
        const char *fitted;
    } cases[] = {
        {"demo loop", 72, "demo loop"},
        {"demo loops", 72, "demo l..."},
        {"demo loops", 64, "demo..."},
        {"MMMMMMMMMMMM", 80, "MMMMMMM..."},
        {"ab\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", 64, "ab\xe4\xb8\xad..."},
        {"ab\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", 56, "ab..."},
        {"ab", 8, "..."},
    };
    MKTextDesc d = {};
    for (const Case &c : cases) {
        char out[kUiCaptionSize];
        EXPECT_EQ(UiFitCaption(c.text, d, c.room, out, sizeof(out)), strcmp(c.text, c.fitted) != 0 ? 1 : 0) << c.text;
        EXPECT_STREQ(out, c.fitted) << c.text;
    }
}

// A name too wide for its room, or too long for its bytes, keeps its start and its end with "..." between them,
// cut between characters and with no blank beside the dots; a name that fits is unchanged.
TEST_F(UiTest, FittedNamesKeepTheirStartAndEnd)
{
    struct Case {
        const char *text;
        float room;
        size_t bytes;
        const char *fitted;
    } cases[] = {
        {"demo loop", 72, 128, "demo loop"},
        {"demo loops", 72, 128, "dem...ops"},
        {"yard 1 to yard 2", 96, 128, "yard...ard 2"},
        {"ab\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"
         "cd",
         80, 128, "ab\xe4\xb8\xad...cd"},
        {"abcdefghij", 800, 8, "ab...ij"},
        {"ab", 8, 128, "..."},
    };
    MKTextDesc d = {};
    for (const Case &c : cases) {
        char out[kUiCaptionSize];
        EXPECT_EQ(UiFitName(c.text, d, c.room, out, c.bytes), strcmp(c.text, c.fitted) != 0 ? 1 : 0) << c.text;
        EXPECT_STREQ(out, c.fitted) << c.text;
    }
}

TEST_F(UiTest, TextEntryStopsAtThirtyCharactersButStillClicks)
{
    UiWindow w(0, 0, 640, 480);
    UiTextEntry *e = new UiTextEntry(&w);
    e->SetCaption(std::string(kUiTextEntryMax, 'x').c_str());
    e->SetHitRect(0, 0, 640, 480);
    Pointer(10, 10, true, true);
    Frame({&w}); // starts editing
    Pointer(10, 10, false, false);
    Keys({kKeyA});
    Frame({&w});
    EXPECT_EQ(std::strlen(e->GetCaption()), (size_t)kUiTextEntryMax);
    EXPECT_EQ(g_uiRec.sounds, (std::vector<int>{UI_SOUND_TYPE}));
}

// Every press of a frame counts, in order: a letter typed twice within one frame stays doubled, and Shift is the one
// held with each press. Only letters, digits and space enter a name, which becomes a file name: "/", "." and "\"
// never do, with Shift or without. A Return ends the editing, and what follows it in the frame is not typed.
TEST_F(UiTest, TextEntryTakesEveryPressOfAFrameAndOnlyNameCharacters)
{
    UiWindow w(0, 0, 640, 480);
    UiTextEntry *e = new UiTextEntry(&w);
    e->SetCaption("");
    e->SetHitRect(0, 0, 640, 480);
    Pointer(10, 10, true, true);
    Frame({&w});
    Pointer(10, 10, false, false);
    Presses({{kKeyA, 0}, {kKeyA, 0}, {kKeyB, 1}, {kKeyB, 0}, {kKeySpace, 0}, {kKey1, 0}, {kKey1, 0}});
    Frame({&w});
    EXPECT_STREQ(e->GetCaption(), "aaBb 11");
    EXPECT_EQ(g_uiRec.sounds.size(), 7u);
    for (bool shift : {false, true}) {
        Keys({kKeySlash, kKeyPeriod, kKeyBackslash, kKeyMinus}, shift);
        Frame({&w});
    }
    EXPECT_STREQ(e->GetCaption(), "aaBb 11");
    EXPECT_EQ(g_uiRec.sounds.size(), 7u) << "a key that types nothing sounds nothing";
    Keys({kKeyBack, kKeyBack, kKeyB, kKeyReturn, kKeyA});
    Frame({&w});
    EXPECT_STREQ(e->GetCaption(), "aaBb b");
    EXPECT_FALSE(e->editing);
    EXPECT_EQ(e->GetState(), 0u);
}

TEST_F(UiTest, TextEntryCaretOnTheLastHundredthsOfEachSecond)
{
    UiWindow w(0, 0, 640, 480);
    UiTextEntry *e = new UiTextEntry(&w);
    e->SetCaption("ab");
    e->SetState(1);
    const std::pair<uint64_t, const char *> cases[] = {
        {1500, "ab"}, {1509, "ab"}, {1510, "ab|"}, {1999, "ab|"}, {2000, "ab"}};
    for (auto &c : cases) {
        g_uiRec.milliseconds = c.first;
        g_uiRec.draws.clear();
        w.Render(0xFFFFFFFFu);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].string, c.second) << c.first;
    }
    EXPECT_STREQ(e->GetCaption(), "ab");
}

/** A name field as the save panel has it: a 200-wide picture answering over its left 128, the text 8 in from its
 *  ends. A text too long for it shows its end, the same with the caret blinking on or off: at 640 x 480 14
 *  characters of 8 pixels fit 112 pixels, the caret's room among them; at 1024 x 768 22 fit 204.8 less 2 x 12. */
TEST_F(UiTest, ATextLongerThanItsFieldShowsItsEnd)
{
    const struct {
        float width;
        const char *text, *shown;
    } kCases[] = {
        {640, "short", "short"},
        {640, "abcdefghijklm", "abcdefghijklm"},
        {640, "abcdefghijklmn", "bcdefghijklmn"},
        {640, "abcdefghijklmnopqrstuvwxyz0123", "rstuvwxyz0123"},
        {1024, "abcdefghijklmnopqrstuvwxyz0123", "jklmnopqrstuvwxyz0123"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string((int)c.width));
        SetScreen(c.width, c.width * 3 / 4);
        UiWindow w(0, 0, 640, 480);
        UiTextEntry *e = new UiTextEntry(&w);
        e->SetPosition(320, 100, false);
        e->SetSize(200, 32, false);
        e->SetHitRect(0, 0, 128, 28);
        e->SetAlignAll(UI_ALIGN_LEFT);
        e->SetCaptionOffsetX(8);
        e->SetCaption(c.text);
        for (uint32_t caret : {0u, 1u}) {
            e->SetState(caret);
            g_uiRec.milliseconds = 1510;
            g_uiRec.draws.clear();
            w.Render(0xFFFFFFFFu);
            ASSERT_EQ(Texts().size(), 1u);
            EXPECT_EQ(Texts()[0].string, std::string(c.shown) + (caret ? "|" : ""));
        }
        EXPECT_STREQ(e->GetCaption(), c.text);
    }
}

/** Three options of group 5 and one toggle, 40 x 20 each, in a row at y = 300. */
struct OptionRow {
    UiWindow w{0, 0, 640, 480};
    UiOptionButton *o[4];
    OptionRow()
    {
        for (int i = 0; i < 4; i++) {
            o[i] = new UiOptionButton(&w);
            o[i]->SetId(20 + i);
            o[i]->SetGroup(i < 3 ? 5 : -1);
            o[i]->SetPosition(100 + 60.0f * i, 300, false);
            o[i]->SetBaseSize(40, 20);
            o[i]->SetHitRect(0, 0, 40, 20);
        }
    }
};

TEST_F(UiTest, OptionGroupSelectionAndToggle)
{
    OptionRow r;
    r.w.SetHandler(Record);
    auto click = [&](int i) {
        Pointer(100 + 60.0f * i, 300, true, true);
        Frame({&r.w});
    };
    EXPECT_EQ(r.o[0]->GetState(), 1u); // options start not selected
    click(0);
    EXPECT_EQ(r.o[0]->GetState(), 0u);
    click(1);
    EXPECT_EQ(r.o[0]->GetState(), 1u);
    EXPECT_EQ(r.o[1]->GetState(), 0u);
    size_t before = fired.size();
    click(1); // selected, cannot be deselected: ignored
    EXPECT_EQ(fired.size(), before);
    EXPECT_EQ(r.o[1]->GetState(), 0u);
    r.o[1]->SetCanDeselect(true);
    click(1); // runs its handler and stays selected
    EXPECT_EQ(fired.size(), before + 1);
    EXPECT_EQ(r.o[1]->GetState(), 0u);
    click(3);
    EXPECT_EQ(r.o[3]->GetState(), 0u);
    r.o[3]->SetCanDeselect(true);
    click(3);
    EXPECT_EQ(r.o[3]->GetState(), 1u); // group -1 toggles
    EXPECT_EQ(r.o[1]->GetState(), 0u);
    EXPECT_EQ(gUiInput.leftPressed, 0);
}

/** A toggle belongs to no group, and neither does a backdrop: neither takes the other for its group's. */
TEST_F(UiTest, AToggleBesideABackdropTurnsOnAndOffInItsPlace)
{
    UiWindow w(0, 0, 640, 480);
    UiOptionGroup *backdrop = new UiOptionGroup(&w);
    backdrop->SetPosition(320, 240, false);
    backdrop->SetSize(640, 480, false);
    UiOptionButton *toggle = new UiOptionButton(&w);
    toggle->SetPosition(600, 20, false);
    toggle->SetBaseSize(16, 16);
    toggle->SetHitRect(0, 0, 16, 16);
    toggle->SetCanDeselect(true);
    for (uint32_t expected : {0u, 1u, 0u}) {
        Pointer(600, 20, true, true);
        Frame({&w});
        EXPECT_EQ(toggle->GetState(), expected);
        EXPECT_TRUE(toggle->IsVisible());
        EXPECT_FLOAT_EQ(toggle->x, 600);
        EXPECT_FLOAT_EQ(toggle->y, 20);
        EXPECT_EQ(backdrop->chosen, nullptr);
    }
}

TEST_F(UiTest, OptionGroupOpensChoosesAndRefusesAnEleventhMember)
{
    UiWindow w(0, 0, 640, 480);
    w.SetHandler(Record);
    UiOptionGroup *g = new UiOptionGroup(&w);
    g->SetPosition(100, 50, false);
    g->SetSize(80, 20, false);
    g->SetHitRect(0, 0, 80, 20);
    std::vector<UiOptionButton *> members;
    for (int i = 0; i < kUiGroupMembersMax + 1; i++) {
        UiOptionButton *o = new UiOptionButton(&w);
        o->SetGroup(9);
        o->SetId(i);
        o->SetPosition(100, 80 + 20.0f * i, false);
        o->SetSize(80, 20, false);
        o->SetHitRect(0, 0, 80, 20);
        o->SetStateFont(0, 40 + i);
        members.push_back(o);
    }
    g->SetGroupId(9);
    EXPECT_EQ(g->memberCount, (uint32_t)kUiGroupMembersMax);
    Pointer(300, 300, false, false);
    Frame({&w});
    EXPECT_FALSE(g->open);
    EXPECT_FLOAT_EQ(members[2]->y, g->y); // closed: gathered on the group
    EXPECT_FALSE(members[2]->clickable);
    Pointer(100, 50, false, false);
    Frame({&w});
    EXPECT_TRUE(g->open);
    EXPECT_EQ(g_uiRec.sounds, (std::vector<int>{UI_SOUND_OPEN}));
    EXPECT_FLOAT_EQ(members[2]->y, 120);
    EXPECT_TRUE(members[2]->clickable);
    Pointer(100, 120, true, true); // over member 2, keeps the group open
    Frame({&w});
    Pointer(100, 120, false, false);
    Frame({&w}); // the group, updated first, takes the chosen look in the next frame
    EXPECT_EQ(g->chosen, members[2]);
    EXPECT_FALSE(members[2]->IsVisible());
    EXPECT_EQ(g->GetStateLook(0)->textId, 42);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 2);
}

/** A drop-down as the screens make them: a group answering at y 40 to 60 and three options answering at 74 to 94,
 *  94 to 114 and 114 to 134 (a gap between the group and its list), and, in a window updated after it, a button
 *  under the list. */
struct DropDown {
    UiWindow list{0, 0, 640, 480}, under{0, 0, 640, 480};
    UiOptionGroup *group;
    UiOptionButton *options[3];
    UiButton *button;
    explicit DropDown(void (*handler)(UiGadget *))
    {
        for (int i = 0; i < 3; i++) {
            options[i] = new UiOptionButton(&list);
            options[i]->SetId(i);
            options[i]->SetGroup(9);
            options[i]->SetPosition(100, 90 + 20.0f * i, false);
            options[i]->SetSize(80, 32, false);
            options[i]->SetHitRect(0, 0, 80, 20);
        }
        group = new UiOptionGroup(&list);
        group->SetId(3);
        group->SetPosition(100, 56, false);
        group->SetSize(80, 32, false);
        group->SetHitRect(0, 0, 80, 20);
        group->SetGroupId(9);
        button = MakeButton(under, 50, 100, 110);
        list.SetHandler(handler);
        under.SetHandler(handler);
    }
};

/** The pointer goes straight down from the group to each option, a few pixels a frame, and clicks it: the list stays
 *  open over the gap and the option is chosen; the button under the list never fires. */
TEST_F(UiTest, ADropDownStaysOpenFromItsGroupToEachOption)
{
    for (int target = 0; target < 3; target++) {
        SCOPED_TRACE(target);
        SetUp();
        DropDown d(Record);
        const float y = d.options[target]->y;
        for (float at = 50; at <= y; at += 3) {
            Pointer(100, at, false, false);
            Frame({&d.list, &d.under});
            ASSERT_TRUE(d.group->open) << "closed at y " << at;
        }
        Pointer(100, y, true, true);
        Frame({&d.list, &d.under});
        Pointer(100, y, false, false);
        Frame({&d.list, &d.under});
        EXPECT_EQ(d.group->chosen, d.options[target]);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].first, target);
    }
}

/** A click on the open list where no option answers is the list's: the button under it does not fire. A press off
 *  the list belongs to what it lands on, also when the pointer left the list and pressed in one frame: a slow
 *  frame must not lose it (the Train Manager's type list once swallowed the click on the stock chosen next). */
TEST_F(UiTest, AClickOnADropDownNeverReachesWhatLiesUnderButOneOffItDoes)
{
    DropDown d(Record);
    auto frame = [&](float x, float y, bool press) {
        Pointer(x, y, press, press);
        Frame({&d.list, &d.under});
    };
    frame(100, 50, false); // opens
    frame(100, 70, false); // the gap between the group and its list
    frame(100, 70, true);
    frame(100, 70, false);
    EXPECT_TRUE(d.group->open);
    EXPECT_TRUE(fired.empty());
    frame(100, 110, false); // over an option
    frame(55, 110, true);   // off the list onto the button's edge, clicking in the same frame
    frame(55, 110, false);
    EXPECT_FALSE(d.group->open);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 50);
    EXPECT_EQ(d.group->chosen, nullptr);
}

/** One gesture on the drop-down, run as the HUD runs the controls (press ownership round every frame): the left
 *  button goes down at the first point, is held along the path in steps of 4 pixels and comes up at the last. */
struct SlideCase {
    const char *name;
    std::vector<std::pair<float, float>> path; ///< press at the first point, release at the last
    int chosen;                                ///< the option chosen, -1 none
    bool jump = false; ///< the frame of the release is the first to see the pointer at the last point
};

/** A press on the group, a slide down the list with the button held and a release over an option choose it, as a
 *  click on the group and a second on the option do; a release anywhere else chooses nothing, and a press that
 *  began off the group never opens it, nor does a release whose frame is the first to see the pointer on an option
 *  (a quick click on the group read by a slow frame). The controls keep every such press and release from the World
 *  and from the button under the list. */
TEST_F(UiTest, ADropDownTakesAPressSlideAndRelease)
{
    const SlideCase cases[] = {
        {"slide to the first option", {{100, 50}, {100, 84}}, 0},
        {"slide to the last option", {{100, 50}, {100, 124}}, 2},
        {"slide past the list, back to the group and down", {{100, 50}, {100, 150}, {100, 50}, {100, 104}}, 1},
        {"slide to the group's other side", {{100, 50}, {100, 124}, {100, 52}}, -1},
        {"slide off the list", {{100, 50}, {100, 104}, {300, 104}}, -1},
        {"press off the group", {{300, 50}, {100, 50}, {100, 104}}, -1},
        {"a quick click on the group read late", {{100, 50}, {100, 104}}, -1, true},
    };
    for (const SlideCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        DropDown d(Record);
        auto hudFrame = [&](float x, float y, bool held, bool pressed) {
            HudFrame({&d.list, &d.under}, x, y, held, pressed);
        };
        hudFrame(c.path[0].first, c.path[0].second, false, false);
        hudFrame(c.path[0].first, c.path[0].second, true, true);
        const bool fromGroup = std::fabs(c.path[0].first - 100) < 40 && std::fabs(c.path[0].second - 50) < 10;
        for (size_t i = 1; i < c.path.size() - (c.jump ? 1 : 0); i++) {
            float x = c.path[i - 1].first, y = c.path[i - 1].second;
            const float tx = c.path[i].first, ty = c.path[i].second;
            while (x != tx || y != ty) {
                x += std::fmax(-4.0f, std::fmin(4.0f, tx - x));
                y += std::fmax(-4.0f, std::fmin(4.0f, ty - y));
                hudFrame(x, y, true, false);
                EXPECT_EQ(UiHudHoldsPointer(), fromGroup ? 1u : 0u) << "at " << x << ", " << y;
            }
        }
        if (c.chosen >= 0) {
            EXPECT_TRUE(d.options[c.chosen]->hovered) << "the option under the held pointer is not lit";
        }
        EXPECT_TRUE(fired.empty()) << "chosen before the release";
        const auto [x, y] = c.path.back();
        hudFrame(x, y, false, false);
        if (c.chosen >= 0) {
            EXPECT_EQ(UiHudHoldsPointer(), 1u) << "the World sees the release";
        }
        hudFrame(x, y, false, false);
        if (c.chosen < 0) {
            EXPECT_EQ(d.group->chosen, nullptr);
            EXPECT_TRUE(fired.empty());
            continue;
        }
        EXPECT_EQ(d.group->chosen, d.options[c.chosen]);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].first, c.chosen);
        EXPECT_EQ(g_uiRec.sounds.back(), UI_SOUND_CLICK);
    }
}

/** Click, then click: the release on the group chooses nothing; the press on an option chooses it. */
TEST_F(UiTest, ADropDownStillTakesAClickThenAClick)
{
    DropDown d(Record);
    auto hudFrame = [&](float x, float y, bool held, bool pressed) {
        HudFrame({&d.list, &d.under}, x, y, held, pressed);
    };
    hudFrame(100, 50, false, false);
    hudFrame(100, 50, true, true);
    hudFrame(100, 50, false, false);
    EXPECT_TRUE(d.group->open);
    EXPECT_TRUE(fired.empty());
    for (float y = 54; y <= 104; y += 5)
        hudFrame(100, y, false, false);
    EXPECT_TRUE(fired.empty());
    hudFrame(100, 104, true, true);
    hudFrame(100, 104, false, false);
    EXPECT_EQ(d.group->chosen, d.options[1]);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 1);
}

/** A choice closes the list, by a slide or by a click, whether the group updates before or after its options: the
 *  pointer then rests where the list was, and the list stays shut until the pointer goes back to the group. */
TEST_F(UiTest, ADropDownClosesOnAChoiceAndOpensAgainOnlyFromItsGroup)
{
    for (bool slide : {true, false}) {
        for (bool groupFirst : {false, true}) {
            SCOPED_TRACE(std::string(slide ? "slide" : "click") + (groupFirst ? ", group first" : ", options first"));
            SetUp();
            DropDown d(Record);
            if (groupFirst) {
                // Moves the group ahead of its options in the window's update order.
                std::rotate(d.list.gadgets, d.list.gadgets + d.list.gadgetCount - 1,
                            d.list.gadgets + d.list.gadgetCount);
            }
            auto hudFrame = [&](float x, float y, bool held, bool pressed) {
                HudFrame({&d.list, &d.under}, x, y, held, pressed);
            };
            hudFrame(100, 50, false, false);
            hudFrame(100, 50, true, true);
            for (float y = 54; y <= 104; y += 4)
                hudFrame(100, y, slide, false);
            if (!slide)
                hudFrame(100, 104, true, true);
            hudFrame(100, 104, false, false);
            EXPECT_EQ(d.group->chosen, d.options[1]);
            for (int i = 0; i < 3; i++)
                hudFrame(100, 104 + i, false, false);
            EXPECT_FALSE(d.group->open) << "the list stays open after the choice";
            EXPECT_FALSE(d.options[0]->hovered) << "a hidden option lights up under the pointer";
            hudFrame(100, 84, false, false);
            hudFrame(300, 300, false, false);
            EXPECT_FALSE(d.group->open);
            hudFrame(100, 50, false, false);
            EXPECT_TRUE(d.group->open) << "the group's button does not open the list again";
            EXPECT_EQ(fired.size(), 1u);
        }
    }
}

/** A list that keeps its chosen option in its place: whichever option is chosen, the options stand in one order and
 *  only the chosen one is drawn marked; choosing none leaves none marked. A click on the group of a list the user
 *  asked for (by a click, or by a look down its rows) closes it; the first click that comes with the pointer's
 *  arrival, which opened the list, asks for it. */
TEST_F(UiTest, AListKeepsItsOrderMarksItsChoiceAndClosesOnAClickOnItsGroup)
{
    DropDown d(Record);
    d.group->keepsChosenInList = true;
    const char *names[3] = {"ONE", "TWO", "THREE"};
    for (int i = 0; i < 3; i++)
        d.options[i]->SetCaption(names[i]);
    auto hudFrame = [&](float x, float y, bool press) {
        g_uiRec.draws.clear();
        HudFrame({&d.list, &d.under}, x, y, press, press);
    };
    auto drawn = [&](int option) {
        for (const UiDrawCall &c : g_uiRec.draws)
            if (c.text && c.string.find(names[option]) != std::string::npos)
                return c.string;
        return std::string();
    };
    for (int chosen : {2, 0, 1}) {
        SCOPED_TRACE(chosen);
        hudFrame(300, 300, false);
        hudFrame(100, 50, false);
        ASSERT_TRUE(d.group->open);
        const float y = d.options[chosen]->y;
        for (float at = 54; at < y; at += 4)
            hudFrame(100, at, false);
        hudFrame(100, y, true);
        hudFrame(100, y, false);
        EXPECT_EQ(d.group->chosen, d.options[chosen]);
        hudFrame(300, 300, false);
        hudFrame(100, 50, false); // open again: every option in its own place
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(d.options[i]->y, 90 + 20.0f * (float)i) << i;
            EXPECT_EQ(drawn(i), i == chosen ? std::string(kUiChosenMark) + " " + names[i] : names[i]);
        }
    }
    d.group->ChooseNone();
    hudFrame(100, 50, false);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(drawn(i), names[i]) << "marked with nothing chosen";

    // Each step: where the pointer goes first (none: it stays on the group), then a click on the group, and
    // whether the list is open after it.
    const struct {
        const char *why;
        std::vector<float> path;
        bool open;
    } kClicks[] = {
        {"the click that came with the pointer closes the list", {300, 50}, true},
        {"a second click on the group leaves its list open", {}, false},
        {"a click on the closed group does not open the list", {51}, true},
        {"a click on the group of a list a click opened leaves it open", {}, false},
        {"a click on the group after a look down the list leaves it open", {300, 50, 70, 90, 110, 90, 70, 50}, false},
    };
    for (const auto &c : kClicks) {
        for (float y : c.path)
            hudFrame(y == 300 ? 300 : 100, y, false);
        if (!c.path.empty() && c.path.back() == 51) {
            EXPECT_FALSE(d.group->open) << "the list opens again under the resting pointer";
        }
        hudFrame(100, 50, true);
        hudFrame(100, 50, false);
        EXPECT_EQ(d.group->open, c.open) << c.why;
    }
    EXPECT_TRUE(fired.size() == 3u) << "the clicks on the group chose something";
}

TEST_F(UiTest, ListRowsKeepPixelSpacingAtTwoScreenSizes)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        SetScreen(640 * scale, 480 * scale);
        UiWindow w(0, 0, 640, 480);
        UiListBox *list = new UiListBox(&w);
        list->SetPosition(320, 240, false);
        list->SetRowSize(200, 20, 8);
        EXPECT_FLOAT_EQ(list->w, 200 * scale);
        EXPECT_FLOAT_EQ(list->h, 8 * 24.0f);
        list->CreateRows();
        EXPECT_EQ(w.GadgetCount(), 1 + kUiListRows);
        float top = 240 * scale - 4 * 24.0f;
        for (int i = 0; i < kUiListRows; i++) {
            UiOptionButton *row = list->GetRow(i);
            EXPECT_FLOAT_EQ(row->y, top + 16 + 24.0f * i);
            EXPECT_FLOAT_EQ(row->x, 320 * scale);
            EXPECT_FLOAT_EQ(row->hitH, 18);
            EXPECT_EQ(row->GetGroup(), kUiListRowGroup);
            EXPECT_EQ(row->GetId(), kUiListRowId);
        }
        list->GetRow(3)->SetCaption("unused");
        list->GetRow(3)->SetVisible(true);
        list->HideUnused(false);
        EXPECT_TRUE(list->GetRow(3)->IsVisible());
        EXPECT_FALSE(list->GetRow(4)->IsVisible());
        EXPECT_EQ(list->FirstUnselectedRow(), nullptr);
        list->GetRow(5)->SetState(0);
        EXPECT_EQ(list->FirstUnselectedRow(), list->GetRow(5));
    }
}

TEST_F(UiTest, SlidingWindowUpdatesNoGadgetsUntilItArrives)
{
    UiWindow w(0, 0, 200, 200);
    w.SetHandler(Record);
    MakeButton(w, 1, 50, 50);
    w.SetPosition(100, 0, false);
    int frames = 0;
    while (w.sliding && frames < 200) {
        Pointer(w.x + 50, 50, true, true);
        Frame({&w});
        frames++;
        if (w.sliding) {
            EXPECT_EQ(w.GetHoveredGadget(), nullptr);
        }
    }
    EXPECT_LT(frames, 200);
    EXPECT_FLOAT_EQ(w.x, 100);
    EXPECT_GT(frames, 20); // a fifth of the rest a frame
}

TEST_F(UiTest, DragStaysWithinBoundsAndNotFromAButton)
{
    UiWindow w(100, 100, 200, 200);
    w.draggable = true;
    w.dragMinX = 50, w.dragMinY = 60, w.dragMaxX = 300, w.dragMaxY = 200;
    MakeButton(w, 1, 50, 50);
    Pointer(150, 150, true, true); // on the button
    Frame({&w});
    EXPECT_FALSE(w.dragging);
    Pointer(250, 250, false, false);
    Frame({&w});
    Pointer(250, 250, true, true);
    Frame({&w});
    ASSERT_TRUE(w.dragging);
    Pointer(600, 30, true, false);
    Frame({&w});
    EXPECT_FLOAT_EQ(w.x, 300);
    EXPECT_FLOAT_EQ(w.y, 60);
    Pointer(0, 0, true, false);
    Frame({&w});
    EXPECT_FLOAT_EQ(w.x, 50);
    Pointer(10, 10, false, false);
    Frame({&w});
    EXPECT_FALSE(w.dragging);
}

struct TooltipCase {
    const char *name;
    int32_t mode;
    float pointerX, pointerY;
    float boxLeft, boxTop; ///< pixels
};

TEST_F(UiTest, TooltipDelayFadeAndEdges)
{
    // "S1.7" is 4 characters: the box is 42 x 32 pixels; the pointer stands 1 pixel below the centre of the
    // button, 100 x 40.
    const TooltipCase cases[] = {
        {"beside the pointer", UI_TOOLTIP_FOLLOW, 100, 100, 110, 111},
        {"right edge: a margin from it", UI_TOOLTIP_FOLLOW, 630, 100, 640 - 5 - 42, 111},
        {"bottom edge: above the button, not over it", UI_TOOLTIP_FOLLOW, 100, 470, 110, 450 - 32},
        {"beside the button", UI_TOOLTIP_BESIDE, 100, 100, 150 + 5, 100 - 16},
        {"beside, at the right edge: to its left", UI_TOOLTIP_BESIDE, 600, 100, 550 - 5 - 42, 100 - 16},
    };
    for (const TooltipCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UiWindow w(0, 0, 640, 480);
        w.SetTextureBank(reinterpret_cast<MKScene *>(&w));
        w.SetTooltipStyle(10, c.mode, 10, 10); // 2 frames
        w.SetTooltipBoxTexture(3, 4);
        UiButton *b = MakeButton(w, 1, c.pointerX, c.pointerY);
        b->SetTooltipId(7);
        Pointer(c.pointerX, c.pointerY + 1, false, false);
        Frame({&w}); // moved onto it: the count restarts
        EXPECT_TRUE(SpritesOf(3005).empty());
        Pointer(c.pointerX, c.pointerY + 1, false, false);
        Frame({&w});
        EXPECT_TRUE(SpritesOf(3005).empty());
        Frame({&w});
        auto box = SpritesOf(3005);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_FLOAT_EQ(box[0].x, c.boxLeft);
        EXPECT_FLOAT_EQ(box[0].y, c.boxTop);
        EXPECT_EQ(box[0].colour >> 24, 25u); // opacity 0.1
        auto texts = Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().string, "S1.7");
        EXPECT_FLOAT_EQ(texts.back().x, c.boxLeft + 5);
        Frame({&w});
        EXPECT_EQ(SpritesOf(3005)[0].colour >> 24, 51u);
        gUiTooltipsEnabled = false; // the message banner shows
        Frame({&w});
        EXPECT_TRUE(SpritesOf(3005).empty());
    }
}

TEST_F(UiTest, TooltipNeverAboveOrLeftOfTheScreen)
{
    UiWindow w(0, 0, 640, 480);
    w.SetTooltipStyle(0, 2, -30, -30); // placed at the offset itself
    w.SetTooltipText("a very long tooltip that is wider than anything");
    SetScreen(200, 20);
    ASSERT_TRUE(w.RenderTooltip());
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0].x, 5 + 5);             // the box a margin in from the left side
    EXPECT_FLOAT_EQ(texts[0].y, kUiTestLineHeight); // the pen line one line below the box top at 0
}

TEST_F(UiTest, NegativeWidthMirrorsTheTexture)
{
    UiWindow w(0, 0, 640, 480);
    UiButton *b = MakeButton(w, 1);
    b->SetSize(-50, 20, false);
    EXPECT_TRUE(b->IsMirroredX());
    w.Render(0xFFFFFFFFu);
    auto q = SpritesOf(10);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].w, 50);
    EXPECT_FLOAT_EQ(q[0].x, 75);
    EXPECT_FLOAT_EQ(q[0].u1, 1);
    EXPECT_FLOAT_EQ(q[0].u2, 0);
    EXPECT_FLOAT_EQ(q[0].v1, 0);
    b->SetSize(50, 20, false);
    b->SetUvRect(0.25f, 0, 0.5f, 1);
    g_uiRec.draws.clear();
    w.Render(0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(SpritesOf(10)[0].u1, 0.25f);
}

TEST_F(UiTest, CaptionPlacedByAlignment)
{
    // A 100-pixel-wide gadget centred at 100: left edge 50; "abcd" is 32 pixels wide.
    const std::pair<uint32_t, float> cases[] = {{1, 84}, {4, 50}, {0, 100}, {3, 100}, {2, 68}};
    for (auto &c : cases) {
        UiWindow w(0, 0, 640, 480);
        UiButton *b = MakeButton(w, 1);
        b->SetCaptionStyled("abcd", c.first, 0xFF102030u);
        b->SetCaptionOffsetY(4);
        b->SetGreyed(c.first == 3);
        g_uiRec.draws.clear();
        w.Render(0);
        auto t = Texts();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_FLOAT_EQ(t[0].x, c.second) << c.first;
        EXPECT_FLOAT_EQ(t[0].y, 80 + 8 + 4 + 16); // top, half a line, offset, then the baseline a line below
        EXPECT_EQ(t[0].alignment, c.first == 4 ? 0 : c.first);
        EXPECT_EQ(t[0].colour, c.first == 3 ? kUiGreyColour : 0xFF102030u);
        EXPECT_EQ(t[0].flags, 0x20023u);
    }
}

TEST_F(UiTest, BankLookupsAndStrings)
{
    UiWindow w(0, 0, 640, 480);
    UiButton *b = MakeButton(w, 1);
    b->LoadStateTexture(0, 2, 3);
    EXPECT_EQ(b->GetStateTexture(0), -1); // no bank
    w.SetTextureBank(reinterpret_cast<MKScene *>(&w));
    b->LoadStateTexture(0, 2, 3);
    EXPECT_EQ(b->GetStateTexture(0), 2004);
    b->LoadStateTexture(0, 2, 100);
    EXPECT_EQ(b->GetStateTexture(0), -1); // the bank lacks it
    b->LoadStateTexture(0, -1, 3);
    EXPECT_EQ(b->GetStateTexture(0), -1);
    b->SetStateFont(0, 12);
    g_uiRec.draws.clear();
    w.Render(0);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].string, "S1.12");
    EXPECT_EQ(w.FindById(1), b);
    EXPECT_EQ(w.FindByName("button"), b);
    EXPECT_EQ(w.FindById(99), nullptr);
}

TEST_F(UiTest, ModelPreviewCentreInVirtualUnits)
{
    SetScreen(1280, 960);
    UiWindow w(0, 0, 640, 480);
    UiButton *b = MakeButton(w, 1);
    b->SetModelPreview(true);
    b->SetPosition(64, 176, false);
    b->SetSize(256, 256, false);
    w.Render(0);
    ASSERT_EQ(g_uiRec.models.size(), 1u);
    EXPECT_EQ(g_uiRec.models[0], (std::pair<int, int>{192, 304}));
    EXPECT_EQ(g_uiRec.previews, 1);
}

/** A 128-unit dial centred at (128, 128) of the window, face texture 10, markers 50 and 51. */
UiDialButton *MakeDial(UiWindow &w)
{
    UiDialButton *d = new UiDialButton(&w);
    d->SetPosition(128, 128, false);
    d->SetSize(128, 128, false);
    d->SetStateTexture(0, 10);
    d->markerA = 50;
    d->markerB = 51;
    return d;
}

TEST_F(UiTest, DialMarkersAroundTheUprightDial)
{
    UiWindow w(0, 0, 640, 480);
    UiDialButton *d = MakeDial(w);
    d->SetAngle(90);
    w.Render(0);
    auto dial = SpritesOf(10), a = SpritesOf(50), bm = SpritesOf(51);
    ASSERT_EQ(dial.size(), 1u);
    EXPECT_FALSE(dial[0].rotated);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(bm.size(), 1u);
    EXPECT_FLOAT_EQ(a[0].angle, 0);
    EXPECT_FLOAT_EQ(bm[0].angle, 90);
    EXPECT_FLOAT_EQ(a[0].w, 32);
    // The markers sit opposite each other about (64 + 0.39 x 128, 64 + 0.37 x 128).
    EXPECT_NEAR((a[0].x + bm[0].x) / 2, 64 + 0.39f * 128, 1e-3);
    EXPECT_NEAR((a[0].y + bm[0].y) / 2, 64 + 0.37f * 128, 1e-3);
    EXPECT_NEAR(UiDistance2D(a[0].x, a[0].y, bm[0].x, bm[0].y), 2 * 20 * std::sqrt(2.0f), 1e-3);
    EXPECT_FLOAT_EQ(d->angle, 90);
}

/** The markers are drawn in pixels (their flag says so) wherever the screen's size makes pixels and the 640 x 480
 *  units differ: on a 1024 x 768 screen they stay on the dial. */
TEST_F(UiTest, DialMarkersStayOnTheDialOnALargerScreen)
{
    SetScreen(1024, 768);
    UiWindow w(0, 0, 640, 480);
    MakeDial(w);
    w.Render(0);
    auto a = SpritesOf(50), bm = SpritesOf(51);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(bm.size(), 1u);
    EXPECT_EQ(a[0].flags, 1u) << "pixel coordinates";
    const float scale = 1024.0f / 640.0f, left = 64 * scale, top = 64 * 768.0f / 480.0f;
    EXPECT_NEAR((a[0].x + bm[0].x) / 2, left + 0.39f * 128 * scale, 1e-2);
    EXPECT_NEAR((a[0].y + bm[0].y) / 2, top + 0.37f * 128 * 768.0f / 480.0f, 1e-2);
    EXPECT_NEAR(a[0].w, 128 * scale / 4, 1e-3);
}

} // namespace
