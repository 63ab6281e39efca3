/** @file test_help_pages.cpp The F1 help screen, the info window and centred, wrapped text, over recorded drawing with
 *  fixed-advance metrics. */
#include "platform/input/plat_input.h"
#include "railway/world/hud.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/world.h"
#include "tests/railway/world/ui/markup_fixture.h"
#include "tools/writers/help_writer.h"

namespace {

// Runs the help screen and the info window without real files or a real bank: the pages come from
// g_markup.files, keys from MKKeyPressed, and what is drawn lands in g_uiRec.
class HelpPagesTest : public MarkupTest {
protected:
    MKScene *bank = reinterpret_cast<MKScene *>(&g_markup); // any non-null bank: the fake finds by numbers

    void SetUp() override
    {
        MarkupTest::SetUp();
        // Both releases also run before a test, so it starts with no screen or page left from an
        // earlier one.
        FrontScreensRelease();
        HelpPagesRelease();
        // F1 asks this source which file to open. TearDown sets it back to null.
        HelpSetScreenFileSource(CurrentScreenHelpFile);
        // The link's target names the content view, so following it changes that view and leaves
        // the navigation page alone.
        g_markup.files["help\\Nav.txt"] = "<A HREF=\"help\\Track.txt\" TARGET=\"CONTENT\">Track</A>";
        g_markup.files["help\\MainMenu.txt"] = "menu page";
        g_markup.files["help\\Track.txt"] = "track page";
        g_markup.files["help\\Train.txt"] = "train page";
        g_markup.files["desc.txt"] = "a small station";
    }

    void TearDown() override
    {
        HelpPagesRelease();
        HelpSetScreenFileSource(nullptr);
        FrontScreensRelease();
        MarkupTest::TearDown();
    }

    // Holds exactly one key down, since the others are cleared first. The key stays down until the
    // array is cleared again, so tests clear it before a frame that should see no key.
    static void Press(int key)
    {
        std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        MKKeyPressed[key] = 0x80;
    }

    // Changes the mode as a click on a mode button would, by handing the handler a gadget that
    // carries the id.
    static void ChooseScreen(int32_t id)
    {
        UiGadget g(nullptr);
        g.SetId(id);
        ModeSelectHandler(&g);
    }
};

TEST_F(HelpPagesTest, F1OpensTheCurrentScreensFileAndEscapeClosesIt)
{
    HelpScreenBuild(bank);
    ChooseScreen(SCREEN_TRAIN_MANAGER);
    Pointer(0, 0, false, false);
    EXPECT_FALSE(HelpScreenUpdate());
    Press(PLAT_KEY_F1);
    EXPECT_TRUE(HelpScreenUpdate());
    EXPECT_EQ(RunTexts(HelpNavigationView()->page), "Track");
    EXPECT_EQ(RunTexts(HelpContentView()->page), "train page");
    // The content view is 512 x 240 at (320, 240): its page is inset by 10 and narrowed by the up arrow.
    const MarkupPage &content = HelpContentView()->page;
    // Left edge 320 - 256 = 64, plus the inset of 10. The top is 240 - 120 + 10 = 130, the height
    // 240 - 20 = 220, and the width 512 - 20 = 492 less 16 for the arrow.
    EXPECT_FLOAT_EQ(content.x, 74);
    EXPECT_FLOAT_EQ(content.y, 130);
    EXPECT_FLOAT_EQ(content.h, 220);
    EXPECT_FLOAT_EQ(content.w, 492 - 16);
    EXPECT_NE(content.up.texture, 0);
    // Press also lets go of F1, so this frame sees Escape alone.
    Press(PLAT_KEY_ESCAPE);
    EXPECT_FALSE(HelpScreenUpdate());
    EXPECT_TRUE(HelpContentView()->page.runs.empty());
    EXPECT_TRUE(HelpNavigationView()->page.runs.empty());
}

TEST_F(HelpPagesTest, ANavigationLinkLoadsTheContentPage)
{
    HelpScreenBuild(bank);
    Press(PLAT_KEY_F1);
    HelpScreenUpdate();
    // No screen was chosen, so the mode left by the release in SetUp leads to the main menu's
    // file.
    EXPECT_EQ(RunTexts(HelpContentView()->page), "menu page");
    std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
    const MarkupPage &nav = HelpNavigationView()->page;
    // Four units inside the page's corner falls on the link, whose text "Track" starts there and
    // is 5 x 8 = 40 wide.
    Pointer(nav.x + 4, nav.y + 4, true, true);
    HelpScreenUpdate();
    EXPECT_EQ(RunTexts(HelpContentView()->page), "track page");
}

TEST_F(HelpPagesTest, AScreenWithoutAFileOpensAnEmptyContentPage)
{
    HelpScreenBuild(bank);
    ChooseScreen(kInterfaceToggleId);
    ASSERT_EQ(GetScreenMode(), kScreenModeHidden);
    Press(PLAT_KEY_F1);
    EXPECT_TRUE(HelpScreenUpdate());
    EXPECT_TRUE(HelpContentView()->page.runs.empty());
    // kScreenModes is one past the last mode, and an id out of range gives null rather than a file
    // name.
    EXPECT_EQ(HelpFileOfScreen(kScreenModes), nullptr);
    EXPECT_STREQ(HelpFileOfScreen(SCREEN_SHOPPING_CART), "help\\Shopping.txt");
}

TEST_F(HelpPagesTest, TheCloseButtonClosesHelp)
{
    HelpScreenBuild(bank);
    Press(PLAT_KEY_F1);
    HelpScreenUpdate();
    std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
    UiGadget *close = HelpWindow()->FindById(kHelpCloseId);
    ASSERT_NE(close, nullptr);
    EXPECT_STREQ(close->GetName(), "CLOSE");
    // The handler gets the gadget directly, so the test doesn't depend on where the button lies.
    HelpScreenHandler(close);
    EXPECT_FALSE(HelpIsOpen());
    EXPECT_TRUE(HelpContentView()->page.runs.empty());
}

TEST_F(HelpPagesTest, TheHudRunsHelpInsteadOfTheScreensWhileItIsOpen)
{
    InstallHelpPages();
    HudScreenHooks &hooks = GetHudScreenHooks();
    hooks.build[HUD_SCREEN_HELP](bank);
    Press(PLAT_KEY_F1);
    hooks.helpUpdate();
    EXPECT_EQ(hooks.helpIsOpen(), 1u);
    // Drops what was recorded so far, so the text found below can only come from helpDraw.
    g_uiRec.draws.clear();
    hooks.helpDraw();
    bool menuText = false;
    for (const UiDrawCall &d : g_uiRec.draws)
        menuText |= d.text && d.string == "menu page";
    EXPECT_TRUE(menuText);
    // The hook tables are shared by the whole program, so a test that installs hooks puts them
    // back.
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
}

TEST_F(HelpPagesTest, TheGeneratedPagesLinkOnlyToEachOtherAndShowTheirPictures)
{
    const std::vector<HelpFile> files = HelpFiles();
    ASSERT_EQ(files.size(), 10u);
    // Adds the generated pages to the fixture's files, replacing those of the same name.
    for (const HelpFile &f : files)
        g_markup.files[f.name] = f.text;
    // Every mode from 0 to kScreenModes - 1 needs a page, so a new mode without one fails here.
    for (int32_t mode = 0; mode < kScreenModes; mode++)
        EXPECT_TRUE(g_markup.files.count(HelpFileOfScreen(mode))) << mode;
    // Stands in for the texture lookup. Handles start at 100 because 0 means not found, which
    // picture 0 would otherwise return.
    GetMarkupServices().textureByKey = [](uint32_t key) {
        for (int32_t p = 0; p < kHelpPictures; p++)
            if (HelpPictureKey(p) == key)
                return 100 + p;
        return 0;
    };
    for (const HelpFile &f : files) {
        MarkupPage page;
        // The height comes before the width in this call: the rectangle is the content view's, 476
        // wide and 220 high.
        page.Layout(74, 130, 220, 476, f.name, false);
        EXPECT_GT(page.runs.size(), 0u) << f.name;
        EXPECT_GE(page.runLinks.size(), 1u) << f.name;
        for (const MarkupLink &l : page.runLinks)
            EXPECT_TRUE(g_markup.files.count(l.file)) << f.name << " links to " << l.file;
        // The navigation page is left out of the picture check; the other pages must each show
        // exactly one.
        if (std::string(f.name) != "help\\Nav.txt") {
            EXPECT_EQ(page.images.size(), 1u) << f.name;
        }
    }
}

/* ---- The info window ---- */

TEST_F(HelpPagesTest, InfoShowsAPreviewAndADescription)
{
    InfoWindowBuild(bank);
    EXPECT_FALSE(InfoIsOpen());
    InfoShow(12, "desc.txt", true);
    ASSERT_TRUE(InfoIsOpen());
    UiGadget *picture = InfoWindow()->FindById(kInfoPictureId);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetStateTexture(0), 12);
    EXPECT_TRUE(picture->stockPreview);
    EXPECT_FALSE(picture->modelPreview);
    EXPECT_EQ(RunTexts(InfoPage()), "a small station");
    EXPECT_FLOAT_EQ(InfoPage().x, 336);
    EXPECT_FLOAT_EQ(InfoPage().w, 230 - 16);
    // Showing again while the window is open replaces the picture and its kind, and a null file
    // name empties the description.
    InfoShow(5, nullptr, false);
    EXPECT_TRUE(picture->modelPreview);
    EXPECT_TRUE(InfoPage().runs.empty());
}

TEST_F(HelpPagesTest, TheFurnitureAndTrainScreensOpenTheInfoWindowOnceConnected)
{
    InstallHelpPages();
    ConnectHelpToScreens();
    InfoWindowBuild(bank);
    UiGadget *picture = InfoWindow()->FindById(kInfoPictureId);
    ASSERT_NE(picture, nullptr);
    // The last argument picks the preview: 0 turns on the model preview, and 1, as in the train
    // screen's call below, the stock preview.
    GetFurnitureScreenHooks().infoShow(7, "desc.txt", 0);
    ASSERT_TRUE(InfoIsOpen());
    EXPECT_EQ(picture->GetStateTexture(0), 7);
    EXPECT_TRUE(picture->modelPreview) << "a scenic item shows its model";
    EXPECT_EQ(RunTexts(InfoPage()), "a small station");
    GetTrainScreenHooks().infoShow(3, nullptr, 1);
    EXPECT_EQ(picture->GetStateTexture(0), 3);
    EXPECT_TRUE(picture->stockPreview) << "a stock kind shows its vehicle";
    ResetFurnitureScreenHooks();
    ResetTrainScreenHooks();
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
}

TEST_F(HelpPagesTest, ThePictureTurnsAndWraps)
{
    InfoWindowBuild(bank);
    InfoShow(1, nullptr, true);
    Pointer(0, 0, false, false);
    for (int i = 0; i < 515; i++)
        InfoWindowUpdate();
    // 515 steps of 0.7 degrees: 360.5, wrapped once.
    EXPECT_NEAR(InfoPictureAngle(), 0.5f, 0.05f);
    // The gadget is one step behind the stored angle: it holds the value from before the last
    // step, 514 x 0.7 = 359.8, while the stored one has gone on and wrapped.
    EXPECT_NEAR(InfoWindow()->FindById(kInfoPictureId)->angle, 359.8f, 0.05f);
}

TEST_F(HelpPagesTest, ZoomIsHeldToItsLimitsAndCloseCloses)
{
    InfoWindowBuild(bank);
    InfoShow(1, nullptr, true);
    UiGadget *picture = InfoWindow()->FindById(kInfoPictureId);
    UiGadget zoomIn(nullptr), zoomOut(nullptr), reset(nullptr);
    // The handler goes by id alone, so bare gadgets with ids 1, 2 and 4 can act as zoom in, zoom
    // out and reset.
    zoomIn.SetId(1), zoomOut.SetId(2), reset.SetId(4);
    // Far more clicks than needed, so the size has to stop at its upper limit of 600. The 200
    // clicks out then take it down to the lower limit of 64.
    for (int i = 0; i < 100; i++)
        InfoWindowHandler(&zoomIn);
    float w, h;
    picture->GetSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 600);
    for (int i = 0; i < 200; i++)
        InfoWindowHandler(&zoomOut);
    picture->GetSize(&w, &h);
    EXPECT_FLOAT_EQ(h, 64);
    InfoWindowHandler(&reset);
    picture->GetSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 400);
    // A preview gadget's position is its top-left corner: the picture stays centred on the preview square.
    float x, y;
    picture->GetPosition(&x, &y);
    // The square's centre is (208, 292). At the reset size of 400 half is 200, which puts the
    // corner at (8, 92).
    EXPECT_FLOAT_EQ(x, 208 - 200);
    EXPECT_FLOAT_EQ(y, 292 - 200);
    InfoWindowHandler(InfoWindow()->FindById(kInfoCloseId));
    EXPECT_FALSE(InfoIsOpen());
}

/* ---- Centred and wrapped text ---- */

TEST_F(HelpPagesTest, SplitTakesTheLongestFrontOfWholeWords)
{
    // Characters are 8 units wide, so "aa bb cc" needs 64 and "aa bb" exactly 40, which still fits
    // a width of 40. The rest keeps its leading blank.
    const struct {
        const char *text;
        float width;
        int cut;
        const char *line, *rest;
    } cases[] = {
        {"aa bb cc", 64, 0, "aa bb cc", ""},       {"aa bb cc", 40, 1, "aa bb", " cc"},
        {"aa bb cc", 47, 1, "aa bb", " cc"},       // the last word must fit as well
        {"abcdefgh ij", 16, 1, "abcdefgh", " ij"}, // a first word wider than the line still makes one
        {"abcdefgh", 16, 0, "abcdefgh", ""},
    };
    for (const auto &c : cases) {
        std::string line, rest;
        // The result is 1 when text was left over for another line and 0 when everything went into
        // this one.
        EXPECT_EQ(SplitTextAtWidth(line, rest, c.text, c.width), c.cut) << c.text << " " << c.width;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST_F(HelpPagesTest, WrappedTextPutsAWordOnEveryLineAndCentresIt)
{
    DrawTextWrapped("ab", 320, 100, 240);
    ASSERT_EQ(g_uiRec.draws.size(), 1u);
    // "ab" is 16 wide, so it starts 8 left of the centre. Text that fits on one line stays at the
    // y it was given.
    EXPECT_FLOAT_EQ(g_uiRec.draws[0].x, 320 - 8);
    EXPECT_FLOAT_EQ(g_uiRec.draws[0].y, 100);
    g_uiRec.draws.clear();
    // Each word is wider than 16, so each takes a line of its own. The loop over the rest must
    // still end.
    DrawTextWrapped("abcdefgh abcdefgh abcd", 320, 100, 16);
    ASSERT_EQ(g_uiRec.draws.size(), 3u);
    EXPECT_EQ(g_uiRec.draws[0].string, "abcdefgh");
    EXPECT_EQ(g_uiRec.draws[2].string, "abcd");
    EXPECT_FLOAT_EQ(g_uiRec.draws[0].y, 124); // a wrapped text starts a line and a half below y
    // Lines are 24 apart: the first is at 100 + 24 = 124 and the third at 124 + 2 x 24 = 172.
    EXPECT_FLOAT_EQ(g_uiRec.draws[2].y, 172);
    // "abcd" is 32 wide and starts 16 left of the centre; the blank before it doesn't count
    // towards the centring.
    EXPECT_FLOAT_EQ(g_uiRec.draws[2].x, 320 - 16);
}

} // namespace
