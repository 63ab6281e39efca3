/** @file test_screen_pads.cpp The camera pads every screen shares: their pictures, the hold and the steering. */
#include "railway/world/ui/screen_build.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

/** What the pads asked of the World. */
struct PadWorld {
    bool held = false;        ///< a button whose press began on the interface is down
    float dx = 0, dy = 0;     ///< its drag from the press
    bool hold = false;        ///< the pointer held, or let go, as last asked
    std::vector<int> steered; ///< the pads steered by, in order
};
PadWorld g_pads;

constexpr ScreenPadIds kIds = {21, 22, 23};
constexpr int32_t kHome = 24;

/** The fixture's bank handle of a pad picture. */
int Picture(int picture)
{
    return 15 * 1000 + picture + 1;
}

class ScreenPadsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_pads = PadWorld();
        ResetScreenPadHooks();
        ScreenPadHooks &h = GetScreenPadHooks();
        h.drag = [](float &dx, float &dy) {
            dx = g_pads.dx;
            dy = g_pads.dy;
            return g_pads.held;
        };
        h.hold = [](bool on) { g_pads.hold = on; };
        h.steer = [](CameraPad pad) { g_pads.steered.push_back(static_cast<int>(pad)); };
        window.SetTextureBank(reinterpret_cast<MKScene *>(0x100)); // the recorder never reads it
        ScreenAddCameraPads(&window, kIds, kHome, 400, SCREEN_PADS_VIRTUAL);
        ScreenAddPictureButton(&window, "OTHER", 30, 100, 400, 48, 48, 3, 6);
    }
    void TearDown() override
    {
        ResetScreenPadHooks();
        UiTest::TearDown();
    }
    /** A frame with the pointer on a gadget (the window's hovered gadget then), the pads run after the window. */
    bool FrameOn(int32_t id, bool allowed = true)
    {
        UiGadget *g = window.FindById(id);
        Pointer(g->x, g->y, g_pads.held, false);
        window.Update();
        return ScreenSteerByPad(&window, kIds, allowed);
    }
    int Look(int32_t id, int look = 0) { return window.FindById(id)->GetStateTexture(look); }
    UiWindow window{0, 0, 640, 480};
};

TEST_F(ScreenPadsTest, PicturesShowTheDirectionOfTheDragFromThePress)
{
    const struct {
        CameraPad pad;
        float dx, dy;
        int32_t picture;
    } kCases[] = {
        {CAMERA_PAD_MOVE, 300, 40, 11}, {CAMERA_PAD_MOVE, -30, -150, 9}, {CAMERA_PAD_MOVE, 10, -5, 2},
        {CAMERA_PAD_MOVE, 0, 0, 3},     {CAMERA_PAD_PAN, -250, 30, 19},  {CAMERA_PAD_PAN, 40, -300, 15},
        {CAMERA_PAD_PAN, 5, 20, 20},    {CAMERA_PAD_ZOOM, 99, -30, 7}, // dragged up: zooms in
        {CAMERA_PAD_ZOOM, 0, 50, 6},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(ScreenPadPicture(c.pad, c.dx, c.dy), c.picture) << c.pad << " " << c.dx << " " << c.dy;
}

TEST_F(ScreenPadsTest, ADragSteersWhileHeldThenThePadsRestAndThePointerGoes)
{
    g_pads.held = true;
    g_pads.dx = -40, g_pads.dy = 30;
    EXPECT_TRUE(FrameOn(kIds.move));
    EXPECT_TRUE(FrameOn(kIds.move));
    EXPECT_EQ(g_pads.steered, (std::vector<int>{0, 0}));
    EXPECT_TRUE(g_pads.hold);
    for (int look = 0; look < 3; look++)
        EXPECT_EQ(Look(kIds.move, look), Picture(12)) << look;

    g_pads.held = false;
    EXPECT_FALSE(FrameOn(kIds.move));
    EXPECT_FALSE(g_pads.hold);
    EXPECT_EQ(Look(kIds.move), Picture(0));
    EXPECT_EQ(g_pads.steered.size(), 2u);

    // ZOOM and PAN steer as themselves; leaving the pads mid-drag rests them.
    g_pads.held = true;
    g_pads.dy = -10;
    FrameOn(kIds.zoom);
    FrameOn(kIds.pan);
    EXPECT_EQ(g_pads.steered, (std::vector<int>{0, 0, 2, 1}));
    EXPECT_FALSE(FrameOn(30));
    EXPECT_FALSE(g_pads.hold);
    EXPECT_EQ(Look(kIds.zoom), Picture(5));
    EXPECT_EQ(Look(kIds.pan), Picture(17));
}

TEST_F(ScreenPadsTest, ADragOfTheWorldsOwnOrOneThatBeganOffTheInterfaceSteersNothing)
{
    g_pads.held = true;
    EXPECT_TRUE(FrameOn(kIds.zoom));
    EXPECT_FALSE(FrameOn(kIds.zoom, false)); // the World's drag takes over: the pad rests
    EXPECT_FALSE(g_pads.hold);
    EXPECT_EQ(Look(kIds.zoom), Picture(5));
    g_pads.steered.clear();
    g_pads.held = false; // a press that began over the 3-D view
    EXPECT_FALSE(FrameOn(kIds.zoom));
    EXPECT_TRUE(g_pads.steered.empty());
}

TEST_F(ScreenPadsTest, AnotherWindowsPadsLeaveTheSteeringWindowsHoldAlone)
{
    UiWindow other(0, 0, 640, 480);
    g_pads.held = true;
    FrameOn(kIds.pan);
    // The other window is updated too in the same frame, its pointer on nothing of its own.
    other.Update();
    EXPECT_FALSE(ScreenSteerByPad(&other, kIds));
    EXPECT_TRUE(g_pads.hold);
    EXPECT_EQ(Look(kIds.pan), Picture(ScreenPadPicture(CAMERA_PAD_PAN, 0, 0)));
}

/** The bar every screen builds: PAN in the middle of the window with MOVE and ZOOM either side and Home beside
 *  them, in pixels or in virtual units as the screen asks; on a window wider than 4:3 the three sizings part. */
TEST_F(ScreenPadsTest, ThePadBarIsSizedAsTheScreenAsks)
{
    SetScreen(1280, 720);
    const struct {
        ScreenPadScale scale;
        bool homeLeft;
        float padW, padH; ///< pixels
    } kCases[] = {{SCREEN_PADS_PIXEL_TRUE, false, 48, 48},
                  {SCREEN_PADS_BY_HEIGHT, false, 64, 48},
                  {SCREEN_PADS_VIRTUAL, true, 96, 72}};
    for (const auto &c : kCases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        UiWindow bar{0, 0, 640, 480};
        bar.SetTextureBank(reinterpret_cast<MKScene *>(0x100));
        ScreenAddCameraPads(&bar, kIds, kHome, 400, c.scale, c.homeLeft);
        const UiGadget *move = bar.FindById(kIds.move), *pan = bar.FindById(kIds.pan), *zoom = bar.FindById(kIds.zoom),
                       *home = bar.FindById(kHome);
        ASSERT_TRUE(move && pan && zoom && home);
        const float across = c.padW / 48; // pixels of one pixel of the 640 x 480 bar
        EXPECT_FLOAT_EQ(pan->x, 640);
        EXPECT_FLOAT_EQ(pan->y, 400 * 720 / 480.0f);
        for (const UiGadget *pad : {move, pan, zoom}) {
            EXPECT_FLOAT_EQ(pad->w, c.padW);
            EXPECT_FLOAT_EQ(pad->h, c.padH);
            EXPECT_EQ(pad->y, pan->y);
        }
        EXPECT_FLOAT_EQ(pan->x - move->x, 49.5f * across);
        EXPECT_FLOAT_EQ(zoom->x - pan->x, 49.5f * across);
        EXPECT_FLOAT_EQ(home->x - pan->x, (c.homeLeft ? -93.5f : 93.5f) * across);
        EXPECT_EQ(home->y, pan->y);
        EXPECT_FLOAT_EQ(home->w, 30 * across);
        EXPECT_FLOAT_EQ(home->h, c.padH * 30 / 48);
        EXPECT_EQ(move->GetStateTexture(0), Picture(0));
        EXPECT_EQ(pan->GetStateTexture(0), Picture(17));
        EXPECT_EQ(zoom->GetStateTexture(0), Picture(5));
        EXPECT_EQ(home->GetStateTexture(0), Picture(21));
        EXPECT_EQ(move->GetTooltipId(), 306);
        EXPECT_EQ(pan->GetTooltipId(), 307);
        EXPECT_EQ(zoom->GetTooltipId(), 308);
    }
}

/** The backdrop stands under the bar, drawn before the pads in their window or in one drawn before theirs; the
 *  pointer between the pads is the interface's only where the screen asks, and a click there does nothing. */
TEST_F(ScreenPadsTest, ThePadBarStandsOnItsBackdrop)
{
    constexpr int32_t kBackdrop = 25;
    const struct {
        const char *what;
        bool ownWindow, takesPointer;
    } kCases[] = {{"the pads' window, the pointer passing", true, false},
                  {"the pads' window, the pointer held", true, true},
                  {"a window drawn before", false, false}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        UiWindow under{0, 0, 640, 480}, bar{0, 0, 640, 480};
        for (UiWindow *w : {&under, &bar}) {
            w->SetTextureBank(reinterpret_cast<MKScene *>(0x100));
            w->SetHandler(Record);
        }
        UiWindow &home = c.ownWindow ? bar : under;
        const ScreenPadBackdrop backdrop = {&home, kBackdrop, c.takesPointer};
        ScreenAddCameraPads(&bar, kIds, kHome, 400, SCREEN_PADS_PIXEL_TRUE, false, &backdrop);
        const UiGadget *back = home.FindById(kBackdrop), *pan = bar.FindById(kIds.pan);
        ASSERT_TRUE(back && pan);
        EXPECT_EQ(home.GadgetAt(0), back);
        EXPECT_FLOAT_EQ(back->x, pan->x);
        EXPECT_FLOAT_EQ(back->y - pan->y, 8.25f);
        EXPECT_FLOAT_EQ(back->w, 150);
        EXPECT_FLOAT_EQ(back->h, 63);

        // The first picture drawn is the backdrop's, the pads' after it.
        const float gapX = pan->x - 24.75f; // between MOVE and PAN
        HudFrame({&under, &bar}, gapX, pan->y, false, false);
        ASSERT_FALSE(g_uiRec.draws.empty());
        EXPECT_EQ(g_uiRec.draws.front().texture, 3 * 1000 + 5 + 1);
        EXPECT_EQ(home.GetHoveredGadget(), c.takesPointer ? back : nullptr);
        EXPECT_EQ(bar.GetHoveredGadget(), c.takesPointer && c.ownWindow ? back : nullptr);
        HudFrame({&under, &bar}, gapX, pan->y, true, true);
        HudFrame({&under, &bar}, gapX, pan->y, false, false);
        EXPECT_TRUE(fired.empty());

        // A click on Home, beside it, is answered.
        const UiGadget *homePad = bar.FindById(kHome);
        HudFrame({&under, &bar}, homePad->x, homePad->y, false, false);
        HudFrame({&under, &bar}, homePad->x, homePad->y, true, true);
        HudFrame({&under, &bar}, homePad->x, homePad->y, false, false);
        EXPECT_EQ(fired.size(), 1u);
        fired.clear();
    }
}

} // namespace
