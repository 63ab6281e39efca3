/** @file test_furniture_screen.cpp The FURNITURE screen through the recording backend: how many items the
 *  browser shows, scrolling and its arrows, the tools and the backdrop, the 2D/3D switch, help on a right
 *  click, the help page names and the camera pads. */
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/user_camera.h"

#include <string>
#include <vector>

#include "railway/world/hud.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

// Drives the FURNITURE screen over a made-up catalogue and checks its state, its gadgets and the
// sprites it records. SetUp puts in recording hooks and builds the screen over 12 kinds; a test
// then calls the click handler directly, or places the pointer and runs a frame of update and
// draw. The hook lambdas capture nothing, so they report through these file-level variables, which
// SetUp clears for each test. A test that needs another width or catalogue builds the screen
// again.
std::vector<std::string> g_furnitureLog;
/** A bank the recording backend never reads: any pointer but null makes the gadgets look up their pictures. */
char g_furnitureBankStandIn;
MKScene *const g_furnitureBank = reinterpret_cast<MKScene *>(&g_furnitureBankStandIn);
/** The pad the screen last steered by, -1 none, and whether a drag that began on the interface is held. */
int32_t g_steered = -1;
bool g_padHeld = false;

class FurnitureScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        gFurnitureScreen = FurnitureScreenState{};
        ResetFurnitureScreenHooks();
        g_furnitureLog.clear();
        g_steered = -1;
        g_padHeld = false;
        FurnitureScreenHooks &h = GetFurnitureScreenHooks();
        // Each call becomes one line of text, so a test can compare model, file and flag at once
        // and count the calls.
        h.infoShow = [](uint32_t model, const char *file, int32_t flag) {
            g_furnitureLog.push_back("info " + std::to_string(model) + " " + file + " " + std::to_string(flag));
        };
        ScreenPadHooks &pads = GetScreenPadHooks();
        // The movement is the same on every call, 20 upwards; only the return value, taken from
        // g_padHeld, tells the screen whether a drag is going on.
        pads.drag = [](float &dx, float &dy) {
            dx = 0, dy = -20;
            return g_padHeld;
        };
        pads.steer = [](CameraPad pad) { g_steered = static_cast<int32_t>(pad); };
        // Comes last, so that the screen is built over cleared state and with the hooks already in
        // place.
        Catalogue(12);
    }
    void TearDown() override
    {
        FurnitureScreenRelease();
        ResetFurnitureScreenHooks();
        ResetScreenPadHooks();
        InitScenics();
        ResetScenicServices();
        gApp.pointer = nullptr;
        UiTest::TearDown();
    }
    /** A catalogue of n kinds "K00", "K01", ... (kind k has model k + 1), and the screen built over it. */
    void Catalogue(uint32_t n)
    {
        // Clearing first lets a test call this again to replace the 12 kinds from SetUp. With n =
        // 0 the loop adds nothing and the screen is built over an empty catalogue.
        ResetScenicServices();
        InitScenics();
        BeginScenicCatalogue(n);
        for (uint32_t k = 0; k < n; k++) {
            char id[16];
            // At least two digits, so kind 5 is "K05" with model 6; the help test expects exactly
            // that pair.
            std::snprintf(id, sizeof id, "K%02u", k);
            AddFixtureKind(id, k + 1, 0, nullptr);
        }
        FurnitureScreenBuild(g_furnitureBank);
    }
    void ScreenFrame()
    {
        frame++;
        // Emptied before the draw, so that sprite counts cover this frame alone.
        g_uiRec.draws.clear();
        FurnitureScreenUpdate(gApp.input);
        FurnitureScreenDraw();
    }
    static void Click(int32_t id)
    {
        // Goes straight to the handler without the pointer, so it reaches hidden gadgets too. The
        // scrolling test uses this to click an arrow that is not shown. An unknown id ends only
        // this helper, not the calling test.
        UiGadget *g = FurnitureArrowsWindow()->FindById(id);
        ASSERT_NE(g, nullptr) << id;
        FurnitureArrowsClick(g);
    }
    // The id must exist in the arrows window: the result of the lookup is used unchecked.
    static bool Shown(int32_t id) { return FurnitureArrowsWindow()->FindById(id)->IsVisible(); }
    static UiGadget *Item(int k) { return FurnitureBrowserWindow()->GadgetAt(k); }
};

TEST_F(FurnitureScreenTest, ItemsShownFollowTheScreenWidth)
{
    // The expected figures fit one item per 80 of width, rounded down but at least one, with 580
    // shared out between them: 800 gives 10 items 58 apart, 131 gives 1, and 60 still gives 1.
    const struct {
        float width;
        int shown;
        float spacing;
    } cases[] = {{640, 8, 72.5f}, {800, 10, 58.0f}, {1280, 16, 36.25f}, {131, 1, 580.0f}, {60, 1, 580.0f}};
    for (const auto &c : cases) {
        // The width has to be set before the build, because both figures are read from the newly
        // built screen.
        SetScreen(c.width, 480);
        FurnitureScreenBuild(g_furnitureBank);
        EXPECT_EQ(gFurnitureScreen.shown, c.shown) << c.width;
        EXPECT_FLOAT_EQ(gFurnitureScreen.spacing, c.spacing) << c.width;
    }
}

TEST_F(FurnitureScreenTest, BrowserHoldsEveryKindWithItsPictureAndName)
{
    UiWindow *w = FurnitureBrowserWindow();
    ASSERT_EQ(w->GadgetCount(), 12);
    for (int k : {0, 11}) {
        UiGadget *g = Item(k);
        EXPECT_EQ(g->GetId(), k);
        EXPECT_EQ(static_cast<UiOptionButton *>(g)->GetGroup(), kFurnitureItemGroup);
        EXPECT_EQ(g->GetStateTexture(0), static_cast<int32_t>(GetScenicKindPicture(k)));
        EXPECT_STREQ(g->GetTooltipText(), GetScenicKindName(k));
        // Item 0 stands at 78.5 and item 11 at 876, which is past the 640 width until the browser
        // slides.
        EXPECT_FLOAT_EQ(g->x, 6 + 72.5f * static_cast<float>(k + 1));
    }
    // The two gadgets named MOVE are told apart by their ids.
    UiWindow *arrows = FurnitureArrowsWindow();
    EXPECT_STREQ(arrows->FindById(FURNITURE_ID_MOVE)->GetName(), "MOVE");
    EXPECT_STREQ(arrows->FindById(FURNITURE_ID_PAD_MOVE)->GetName(), "MOVE");
    EXPECT_STREQ(arrows->FindById(FURNITURE_ID_VIEW)->GetCaption(), "3D");
}

TEST_F(FurnitureScreenTest, ScrollingStopsAtBothEndsAndSlidesTheBrowser)
{
    // The scroll arrows are looked at only after a frame has run, here and after each round of
    // clicks.
    ScreenFrame();
    EXPECT_FALSE(Shown(FURNITURE_ID_SCROLL_BACK));
    EXPECT_TRUE(Shown(FURNITURE_ID_SCROLL_FORWARD));
    // Two clicks more than the four steps there are, so the last two must change nothing.
    for (int i = 0; i < 6; i++)
        Click(FURNITURE_ID_SCROLL_FORWARD);
    EXPECT_EQ(gFurnitureScreen.scroll, 4); // 12 items, 8 shown
    // The scale is 640 * 0.0015625 = 1, so four steps of 72.5 give -290. That brings item 11 from
    // 876 to 586. The target of the slide is compared, not where the window is at the moment.
    EXPECT_FLOAT_EQ(FurnitureBrowserWindow()->targetX, -(640 * 0.0015625f * 72.5f * 4));
    ScreenFrame();
    EXPECT_TRUE(Shown(FURNITURE_ID_SCROLL_BACK));
    EXPECT_FALSE(Shown(FURNITURE_ID_SCROLL_FORWARD));
    for (int i = 0; i < 6; i++)
        Click(FURNITURE_ID_SCROLL_BACK);
    EXPECT_EQ(gFurnitureScreen.scroll, 0);
    // With no more items than fit, the forward arrow never shows.
    Catalogue(8);
    ScreenFrame();
    EXPECT_FALSE(Shown(FURNITURE_ID_SCROLL_FORWARD));
    // The arrow is hidden, but the handler is called all the same: the limit must hold in the
    // click itself, not just through the hiding.
    Click(FURNITURE_ID_SCROLL_FORWARD);
    EXPECT_EQ(gFurnitureScreen.scroll, 0);
    Catalogue(0);
    ScreenFrame();
    EXPECT_FALSE(Shown(FURNITURE_ID_SCROLL_FORWARD));
}

TEST_F(FurnitureScreenTest, ToolsSetTheCategoryAndTheBackdropFollowsAdd)
{
    // ADD comes last, so the browser and its end pieces must come back after three tools that hide
    // them.
    const struct {
        int32_t id;
        uint32_t category;
        int32_t tool;
    } cases[] = {
        {FURNITURE_ID_DELETE, 1, FURNITURE_TOOL_DELETE},
        {FURNITURE_ID_MOVE, 3, FURNITURE_TOOL_MOVE},
        {FURNITURE_ID_ROTATE, 4, FURNITURE_TOOL_ROTATE},
        {FURNITURE_ID_ADD, 0, FURNITURE_TOOL_ADD},
    };
    // Folder times 1000, plus the picture number, plus 1: 3028 for the chosen tool and 3007 for
    // the others.
    const int32_t chosen = 3 * 1000 + 27 + 1, plain = 3 * 1000 + 6 + 1; // the fixture's texture numbering
    for (const auto &c : cases) {
        Click(c.id);
        EXPECT_EQ(GetScenicCategory(), c.category) << c.id;
        EXPECT_EQ(gFurnitureScreen.tool, c.tool) << c.id;
        bool add = c.tool == FURNITURE_TOOL_ADD;
        EXPECT_EQ(Item(0)->IsVisible(), add) << c.id;
        EXPECT_EQ(Shown(FURNITURE_ID_LEFT_END), add) << c.id;
        EXPECT_TRUE(Shown(FURNITURE_ID_PAD_ZOOM)) << c.id;
        // All four buttons are checked after each click, so the button of the previous tool must
        // have gone back to plain.
        for (int32_t id : {FURNITURE_ID_ADD, FURNITURE_ID_DELETE, FURNITURE_ID_MOVE, FURNITURE_ID_ROTATE})
            EXPECT_EQ(FurnitureArrowsWindow()->FindById(id)->GetStateTexture(0), id == c.id ? chosen : plain);
        ScreenFrame();
        // The backdrop and the arrow backings with ADD, the pad bar and the caption line always.
        EXPECT_EQ(SpritesOf(3 * 1000 + 5 + 1).size(), add ? 5u : 2u) << c.id;
        // Nothing has been scrolled, so the back arrow stays hidden with every tool; the forward
        // arrow needs ADD as well as the four items that do not fit.
        EXPECT_FALSE(Shown(FURNITURE_ID_SCROLL_BACK));
        EXPECT_EQ(Shown(FURNITURE_ID_SCROLL_FORWARD), add) << c.id;
    }
    // A bare gadget carrying only the id is enough here, as the handler picks category 2 from the
    // id.
    UiGadget select(nullptr);
    select.SetId(FURNITURE_ID_SELECT);
    FurnitureArrowsClick(&select);
    EXPECT_EQ(GetScenicCategory(), 2u);
}

TEST_F(FurnitureScreenTest, ViewSwitchReads3DThen2D)
{
    // The caption names the view in use: "3D" goes with overhead 0 and "2D" with overhead 1.
    EXPECT_EQ(FurnitureOverhead(), 0u);
    Click(FURNITURE_ID_VIEW);
    EXPECT_EQ(FurnitureOverhead(), 1u);
    EXPECT_STREQ(FurnitureArrowsWindow()->FindById(FURNITURE_ID_VIEW)->GetCaption(), "2D");
    Click(FURNITURE_ID_VIEW);
    EXPECT_STREQ(FurnitureArrowsWindow()->FindById(FURNITURE_ID_VIEW)->GetCaption(), "3D");
}

TEST_F(FurnitureScreenTest, RightClickOpensHelpAndKeepsTheChosenItem)
{
    UiGadget *item = Item(3);
    float x = item->x, y = FurnitureBrowserWindow()->y + item->y;
    // The left press and its release take a frame each, and the choice of kind 3 is checked after
    // the release.
    Pointer(x, y, true, true);
    ScreenFrame();
    Pointer(x, y, false, false);
    ScreenFrame();
    EXPECT_EQ(GetScenicState().chosenKind, 3u);
    Item(5)->SetState(1);
    // One frame with the pointer merely resting on item 5 comes before the right press.
    Pointer(Item(5)->x, y, false, false);
    ScreenFrame();
    Pointer(Item(5)->x, y, false, false, true, true);
    ScreenFrame();
    // Exactly one entry also shows that the left click on item 3 opened no help.
    ASSERT_EQ(g_furnitureLog.size(), 1u);
    EXPECT_EQ(g_furnitureLog[0], "info 6 help/K05.txt 0");
    EXPECT_EQ(GetScenicState().chosenKind, 3u);
}

TEST_F(FurnitureScreenTest, HelpNamesComeOnlyFromPlainIds)
{
    // Letters, digits, hyphen and underscore pass; an empty id, a slash either way, a dot or a
    // space is refused, since the id becomes part of a file path. For refused ids only the return
    // value is compared, not the name.
    const struct {
        const char *id;
        int32_t ok;
        const char *name;
    } cases[] = {
        {"FENCE01", 1, "help/FENCE01.txt"},
        {"b-1_X", 1, "help/b-1_X.txt"},
        {"", 0, ""},
        {"../x", 0, ""},
        {"a/b", 0, ""},
        {"a\\b", 0, ""},
        {"a.b", 0, ""},
        {"a b", 0, ""},
    };
    for (const auto &c : cases) {
        char out[32] = "";
        EXPECT_EQ(CatalogueHelpName(c.id, out, sizeof out), c.ok) << c.id;
        if (c.ok) {
            EXPECT_STREQ(out, c.name);
        }
    }
    // The full name is 15 characters and needs 16 bytes with its terminator, against the 12 here.
    char tiny[12];
    EXPECT_EQ(CatalogueHelpName("LONGID", tiny, sizeof tiny), 0); // "help/LONGID.txt" does not fit
    EXPECT_EQ(CatalogueHelpName(nullptr, tiny, sizeof tiny), 0);
}

TEST_F(FurnitureScreenTest, CameraPadsSteerWhileHeldAndRestAfterwards)
{
    UiGadget *zoom = FurnitureArrowsWindow()->FindById(FURNITURE_ID_PAD_ZOOM);
    const float zx = zoom->x, zy = FurnitureArrowsWindow()->y + zoom->y;
    // The drag hook and the pointer are set separately, so both must say held here and both must
    // say released below.
    g_padHeld = true;
    Pointer(zx, zy, true, false);
    ScreenFrame();
    EXPECT_EQ(g_steered, static_cast<int32_t>(CAMERA_PAD_ZOOM));
    EXPECT_EQ(zoom->GetStateTexture(0), 15 * 1000 + 7 + 1); // dragged up: zooming in
    g_padHeld = false;
    Pointer(zx, zy, false, false);
    ScreenFrame();
    EXPECT_EQ(zoom->GetStateTexture(0), 15 * 1000 + 5 + 1);
}

// The caption line says what a click or a drag does with the tool before the click, naming the item under the
// pointer (with ADD the item chosen) as it reads in a sentence. It stands under the browser while that shows and
// under the tool bar otherwise, and takes no pointer from the view.
TEST_F(FurnitureScreenTest, TheCaptionSaysWhatAClickOrADragDoes)
{
    // Item and chosen differ wherever both are given, which shows which one the words come from:
    // ADD reads the chosen item, the other tools the one pointed at. Null and empty names both
    // give the general wording, and a name's capital is lowered inside the sentence.
    const struct {
        int32_t tool;
        const char *item, *chosen, *words;
    } kCases[] = {
        {FURNITURE_TOOL_ADD, nullptr, "Barn", "Click on the table to place the barn; choose another item above"},
        {FURNITURE_TOOL_ADD, nullptr, "", "Choose an item above, then click on the table to place it"},
        {FURNITURE_TOOL_DELETE, "Village shop", "Barn", "Click to remove the village shop"},
        {FURNITURE_TOOL_DELETE, nullptr, "Barn", "Point at an item and click to remove it"},
        {FURNITURE_TOOL_MOVE, "Post and rail", nullptr, "Drag the post and rail to a new place on the table"},
        {FURNITURE_TOOL_MOVE, "", "Barn", "Point at an item and drag it to a new place on the table"},
        {FURNITURE_TOOL_ROTATE, "Barn", "Oak", "Click to turn the barn by 15 degrees; drag sideways to turn it freely"},
        {FURNITURE_TOOL_ROTATE, nullptr, "Oak",
         "Point at an item: a click turns it by 15 degrees, a drag sideways turns it freely"},
    };
    char words[128];
    for (const auto &c : kCases) {
        FurnitureCaptionText(c.tool, c.item, c.chosen, words, sizeof words);
        EXPECT_STREQ(words, c.words);
    }

    // The placed item is of kind 3 while kind 5 is selected, so the caption reveals which of the
    // two it names.
    const int32_t placed = AddLoadedScenicInstance(3, Vector4(0, 0, 0, 0), 0.0f);
    ASSERT_GE(placed, 0);
    SelectScenicKind(5);
    UiGadget *caption = FurnitureArrowsWindow()->FindById(FURNITURE_ID_CAPTION);
    ASSERT_NE(caption, nullptr);
    gApp.furnitureAim.item = placed; // ADD names the item it places, not the one under the pointer
    ScreenFrame();
    EXPECT_STREQ(caption->GetCaption(), "Click on the table to place the kind K05; choose another item above");
    float underBrowser = 0, y = 0;
    // Taken while ADD shows the browser; with ROTATE the caption must then stand higher, at a
    // smaller y.
    caption->GetPosition(nullptr, &underBrowser);
    Click(FURNITURE_ID_ROTATE);
    ScreenFrame();
    EXPECT_STREQ(caption->GetCaption(), "Click to turn the kind K03 by 15 degrees; drag sideways to turn it freely");
    caption->GetPosition(nullptr, &y);
    EXPECT_LT(y, underBrowser);
    // -1 means no item is under the pointer, which brings back the general wording.
    gApp.furnitureAim.item = -1;
    // The pointer rests on the caption itself, yet the window must report no hovered gadget.
    Pointer(caption->x, FurnitureArrowsWindow()->y + caption->y, false, false);
    ScreenFrame();
    EXPECT_STREQ(caption->GetCaption(),
                 "Point at an item: a click turns it by 15 degrees, a drag sideways turns it freely");
    EXPECT_EQ(FurnitureArrowsWindow()->GetHoveredGadget(), nullptr);
}

TEST_F(FurnitureScreenTest, InstallFillsTheSlotsTheScreenIsReachedThrough)
{
    // Both hook tables are emptied first, so that what is found in them below was put there by the
    // install call.
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
    InstallFurnitureScreen();
    EXPECT_EQ(GetScreenTable()[SCREEN_FURNITURE].update, FurnitureScreenUpdate);
    // Drops the screen SetUp built; otherwise its window would satisfy the last check even if the
    // build slot did nothing.
    FurnitureScreenRelease();
    GetHudScreenHooks().build[HUD_SCREEN_FURNITURE](g_furnitureBank);
    EXPECT_NE(FurnitureArrowsWindow(), nullptr);
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
}

} // namespace
