/** @file gl_help.cpp The help screen drawn from the generated data set on the OpenGL device: F1 on the main menu
 *  shows the navigation bar and the main menu's page with its heading, body text, links in the link colour and
 *  the screen's picture (written as gl_help_page.png beside the test results); the info window's preview fills
 *  its stencil square (gl_help_info.png), and the description page beside it is drawn as it is alone: the preview
 *  leaves the device's states as it found them. */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "platform/files/files.h"
#include "platform/input/plat_input.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/markup_page.h"
#include "railway/world/ui/ui_services.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/world/frontend_gl_fixture.h"

namespace {

class HelpGL : public GfxGLTest {
protected:
    HelpGL()
    {
        width_ = 640;
        height_ = 480;
    }
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartFrontendEngine(dev_, width_, height_);
        HelpSetScreenFileSource(CurrentScreenHelpFile);
    }
    void TearDown() override
    {
        HelpPagesRelease();
        HelpSetScreenFileSource(nullptr);
        ResetMarkupServices();
        std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        StopFrontendEngine();
        GfxGLTest::TearDown();
    }

public:
    using GfxGLTest::Picture; // for the link checks below
    GfxDevice *Device() { return dev_; }

protected:
    struct DeviceStates {
        uint32_t render[GFX_RENDER_STATE_COUNT];
        uint32_t stage[2][GFX_TSS_COUNT];
    };
    /** The device's render states and its first two texture stages' states. */
    DeviceStates States()
    {
        DeviceStates d = {};
        for (uint32_t k = 0; k < (uint32_t)GFX_RENDER_STATE_COUNT; k++)
            dev_->GetRenderState(k, &d.render[k]);
        for (uint32_t t = 0; t < 2; t++)
            for (uint32_t k = 0; k < (uint32_t)GFX_TSS_COUNT; k++)
                dev_->GetTextureStageState(t, k, &d.stage[t][k]);
        return d;
    }

    /** Pixels of a virtual rectangle (the screen is 640 x 480) that pass a test. */
    int Count(const std::vector<uint32_t> &picture, float x, float y, float w, float h, bool (*test)(uint32_t))
    {
        int n = 0;
        for (int j = std::max(0, (int)y); j < std::min((int)height_, (int)(y + h)); j++)
            for (int i = std::max(0, (int)x); i < std::min((int)width_, (int)(x + w)); i++)
                n += test(picture[(size_t)j * width_ + (size_t)i]) ? 1 : 0;
        return n;
    }
};

int R(uint32_t p)
{
    return (int)(p >> 16 & 255);
}
int G(uint32_t p)
{
    return (int)(p >> 8 & 255);
}
int B(uint32_t p)
{
    return (int)(p & 255);
}

bool LinkBlue(uint32_t p)
{
    return B(p) > 150 && B(p) > R(p) + 40 && G(p) > 80;
}
bool Yellow(uint32_t p)
{
    return R(p) > 150 && G(p) > 100 && B(p) < 110;
}
bool White(uint32_t p)
{
    return R(p) > 150 && G(p) > 150 && B(p) > 150;
}
bool Blue(uint32_t p)
{
    return B(p) > R(p) + 30 && B(p) > 60;
}
bool Red(uint32_t p)
{
    return R(p) > 200 && G(p) < 40 && B(p) < 40;
}

TEST_F(HelpGL, F1ShowsTheMainMenuPageWithTextLinksAndItsPicture)
{
    ASSERT_GT(MKFontLoad("fonts\\yellow000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\smallwhite000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\gray000.fmp"), 0);
    MKFontCreateBuffers();
    MKScene *bank = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &bank), 1);
    HelpScreenBuild(bank);
    MKKeyPressed[PLAT_KEY_F1] = 0x80;
    ASSERT_TRUE(HelpScreenUpdate());
    MKKeyPressed[PLAT_KEY_F1] = 0;

    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    HelpScreenDraw();
    const std::vector<uint32_t> picture = Picture();
    WritePng("gl_help_page.png", picture, width_, height_);

    const MarkupPage &content = HelpContentView()->page;
    ASSERT_EQ(content.images.size(), 1u);
    const MarkupImage &icon = content.images[0];
    EXPECT_FLOAT_EQ(icon.x + icon.w, content.x + content.w); // right-justified
    EXPECT_GT(Count(picture, icon.x + 4, icon.y + 4, icon.w - 8, icon.h - 8, Blue), (int)(icon.w * icon.h / 4))
        << "the main menu's picture shows";

    // The heading in the big yellow font, then body text in white.
    const MarkupRun &heading = content.runs[0];
    EXPECT_GT(Count(picture, heading.desc.x, heading.desc.y, 160, 22, Yellow), 40);
    const MarkupRun &body = content.runs[1];
    EXPECT_GT(Count(picture, content.x, body.desc.y, content.w, 14, White), 200);

    // Every link run of the page is drawn in the link colour over its own rectangle.
    int links = 0;
    for (const MarkupRun &r : content.runs) {
        if (r.link < 0 || r.desc.y + 14 > content.y + content.h)
            continue;
        const MarkupLink &l = content.runLinks[(size_t)r.link];
        EXPECT_GT(Count(picture, content.x + l.x, content.y + l.y, l.w, 14, LinkBlue), 10) << r.text;
        links++;
    }
    EXPECT_GE(links, 1);
    const MarkupPage &nav = HelpNavigationView()->page;
    EXPECT_GT(Count(picture, nav.x, nav.y, nav.w, 16, LinkBlue), 200) << "the navigation bar's links";
    // Nothing is drawn below the content page.
    EXPECT_EQ(Count(picture, 0, content.y + content.h + 2, 640, 30, White), 0);
}

TEST_F(HelpGL, TheInfoPreviewFillsItsStencilSquareBesideTheDescription)
{
    ASSERT_GT(MKFontLoad("fonts\\yellow000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\smallwhite000.fmp"), 0);
    MKFontCreateBuffers();
    MKScene *bank = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &bank), 1);
    // The model stands in for a catalogue item: a red square of the size asked for, centred where asked.
    GetUiServices().previewModel = [](int, int x, int y, int size, float, float, float) {
        MKDrawSprite((float)(x - size / 2), (float)(y - size / 2), (float)size, (float)size, 0, 0, 0xFFFF0000u, 0, 0, 1,
                     1, 0);
    };
    InfoWindowBuild(bank);
    InfoShow(1, "help\\Scenics.txt", false);
    // The description page alone first, before any preview has been drawn.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    InfoPage().Draw();
    const std::vector<uint32_t> alone = Picture();
    WritePng("gl_help_info_page.png", alone, width_, height_);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    const DeviceStates before = States();
    InfoWindowDraw();
    const DeviceStates after = States();
    for (uint32_t k = 0; k < (uint32_t)GFX_RENDER_STATE_COUNT; k++)
        EXPECT_EQ(after.render[k], before.render[k]) << "render state " << k << " left changed by the preview";
    for (uint32_t t = 0; t < 2; t++)
        for (uint32_t k = 0; k < (uint32_t)GFX_TSS_COUNT; k++)
            EXPECT_EQ(after.stage[t][k], before.stage[t][k]) << "stage " << t << " state " << k << " left changed";
    const std::vector<uint32_t> picture = Picture();
    WritePng("gl_help_info.png", picture, width_, height_);
    // The square is (96, 180) 224 x 224, inside the left frame: filled to its corners, nothing red outside it.
    EXPECT_EQ(Count(picture, 98, 182, 220, 220, Red), 220 * 220);
    EXPECT_EQ(Count(picture, 0, 0, 640, 178, Red), 0);
    EXPECT_EQ(Count(picture, 0, 0, 94, 480, Red), 0);
    EXPECT_EQ(Count(picture, 322, 0, 318, 480, Red), 0);
    EXPECT_EQ(Count(picture, 0, 406, 640, 74, Red), 0);
    // The description page is laid out beside the picture, and its text, drawn right after the preview, comes
    // out as it does alone: the preview leaves no state behind that changes the text's drawing.
    const MarkupPage &page = InfoPage();
    ASSERT_FALSE(page.runs.empty());
    EXPECT_FLOAT_EQ(page.runs[0].desc.x, 336);
    int text = 0, differ = 0;
    for (int j = (int)page.y; j < (int)(page.y + page.h); j++)
        for (int i = (int)page.x; i < (int)(page.x + page.w) - 40; i++) { // left of the picture and arrows
            const size_t at = (size_t)j * width_ + (size_t)i;
            const bool letter = White(alone[at]) || Yellow(alone[at]);
            text += letter ? 1 : 0;
            differ += letter == (White(picture[at]) || Yellow(picture[at])) ? 0 : 1; // the panel lies under the page
        }
    EXPECT_GT(text, 200) << "the page shows its text";
    EXPECT_LT(differ, text / 50) << "the text after the preview differs from the text alone";
}

/** The help screen at 1024 x 768: the pages stay in the virtual screen, their text grows with the window. */
class HelpGL1024 : public HelpGL {
protected:
    HelpGL1024()
    {
        width_ = 1024;
        height_ = 768;
    }
};

MarkupServices g_engineMarkup;
std::string g_laidOut; ///< the last file a page laid out

/** F1 on the main menu, with every file a page lays out noted. */
void OpenHelpNotingFiles()
{
    ASSERT_GT(MKFontLoad("fonts\\yellow000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\smallwhite000.fmp"), 0);
    ASSERT_GT(MKFontLoad("fonts\\gray000.fmp"), 0);
    MKFontCreateBuffers();
    MKScene *bank = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &bank), 1);
    g_engineMarkup = GetMarkupServices();
    GetMarkupServices().readFile = [](const char *name, std::string &out) {
        g_laidOut = name;
        return g_engineMarkup.readFile(name, out);
    };
    HelpScreenBuild(bank);
    MKKeyPressed[PLAT_KEY_F1] = 0x80;
    ASSERT_TRUE(HelpScreenUpdate());
    MKKeyPressed[PLAT_KEY_F1] = 0;
}

/** The box round the pixels of a picture whose green passes half: left, top, right, bottom (right < 0: none). */
std::array<int, 4> LitBox(const std::vector<uint32_t> &p, int width, int height)
{
    std::array<int, 4> b = {width, height, -1, -1};
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            if (G(p[(size_t)j * width + (size_t)i]) > 128)
                b = {std::min(b[0], i), std::min(b[1], j), std::max(b[2], i), std::max(b[3], j)};
    return b;
}

/**
 * One rule for where a help link's words are drawn and where a click takes them. Each link run of the navigation
 * bar and of the main menu's page is drawn alone, white on black: the box round its pixels must lie inside the
 * link's rectangle, and a press at the middle of that box, in the window's pixels as the pointer gives it, must lay
 * out that link's file. The pages are laid out afresh for each link, as a link may load into its own page.
 */
template <class Test>
void ExpectLinksAnswerWhereDrawn(Test &t, int width, int height)
{
    GfxDevice *dev = t.Device();
    const float toVirtualX = 640.0f / (float)width, toVirtualY = 480.0f / (float)height;
    const struct {
        HelpTextView *view;
        const char *file;
    } kPages[] = {{HelpNavigationView(), "help\\Nav.txt"}, {HelpContentView(), "help\\MainMenu.txt"}};
    int checked = 0;
    for (const auto &pg : kPages) {
        for (size_t k = 0;; k++) {
            for (const auto &again : kPages)
                again.view->LayoutFile(again.file);
            MarkupPage &page = pg.view->page;
            if (k >= page.runs.size())
                break;
            MarkupRun &run = page.runs[k];
            const float line = (float)MKFontGetHeight(run.desc.font);
            if (run.link < 0 || run.desc.y < page.y || run.desc.y + 1.5f * line > page.y + page.h ||
                run.text.find_first_not_of(' ') == std::string::npos)
                continue;
            SCOPED_TRACE(run.text);
            const MarkupLink link = page.runLinks[(size_t)run.link];
            for (MarkupRun &r : page.runs)
                r.desc.colour = &r == &run ? 0xFFFFFFFFu : 0x00000000u;
            page.images.clear(); // the words alone: no picture, no arrows
            const MarkupArrow up = page.up, down = page.down;
            page.up.texture = page.down.texture = 0;
            dev->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            page.Draw();
            page.up = up, page.down = down;
            const std::array<int, 4> b = LitBox(t.Picture(), width, height);
            ASSERT_GE(b[2], 0) << "drawn";
            // Drawn inside its rectangle, to a pixel of rounding.
            EXPECT_GE((float)b[0] * toVirtualX, page.x + link.x - 1);
            EXPECT_LE((float)(b[2] + 1) * toVirtualX, page.x + link.x + link.w + 1);
            EXPECT_GE((float)b[1] * toVirtualY, page.y + link.y - 1);
            EXPECT_LE((float)(b[3] + 1) * toVirtualY, page.y + link.y + link.h + 1);
            g_laidOut.clear();
            gUiInput.x = (float)(b[0] + b[2]) / 2, gUiInput.y = (float)(b[1] + b[3]) / 2;
            gUiInput.leftPressed = gUiInput.leftHeld = 1;
            page.Update();
            gUiInput.leftPressed = gUiInput.leftHeld = 0;
            EXPECT_EQ(g_laidOut, link.file) << "a press at the middle of the word";
            checked++;
        }
    }
    EXPECT_GE(checked, 9 + 4) << "the navigation bar's links and the main menu page's";
}

TEST_F(HelpGL, LinksAnswerWhereTheirWordsAreDrawn)
{
    OpenHelpNotingFiles();
    ExpectLinksAnswerWhereDrawn(*this, (int)width_, (int)height_);
}

TEST_F(HelpGL1024, LinksAnswerWhereTheirWordsAreDrawn)
{
    OpenHelpNotingFiles();
    ExpectLinksAnswerWhereDrawn(*this, (int)width_, (int)height_);
}

} // namespace
