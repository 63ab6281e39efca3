/** @file gl_front_screens.cpp The front screens drawn from the generated data set on the OpenGL device: the
 *  location screen's title and description show inside their frames and a question darkens the whole screen at
 *  two screen sizes, and the mode bar's square icons stay square on a wide back buffer. Pictures are written as
 *  gl_front_<name>.png beside the test results. */
#include <algorithm>
#include <cstring>
#include <string>

#include "railway/world/layout_file.h"
#include "railway/world/screens/shopping_cart.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/ui_gadget.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/world/frontend_gl_fixture.h"

namespace {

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
bool White(uint32_t p)
{
    return R(p) > 200 && G(p) > 200 && B(p) > 200;
}
/** The chosen mode icon's gold. */
bool Gold(uint32_t p)
{
    return R(p) > 180 && G(p) > 120 && B(p) < 120 && R(p) > B(p) + 80;
}

/** The screen layer's windows from the generated frontend scene on a back buffer of a given size. */
class FrontGL : public GfxGLTest {
protected:
    void Open(uint32_t w, uint32_t h)
    {
        width_ = w;
        height_ = h;
        GfxGLTest::SetUp();
        StartFrontendScreens(dev_, w, h, &bank_);
        ASSERT_FALSE(HasFatalFailure());
        // The description goes through the wrapped-text drawer, as in the program.
        GetFrontScreenHooks().drawWrappedText = DrawTextWrapped;
    }
    void SetUp() override {}
    void TearDown() override
    {
        if (!dev_)
            return;
        StopFrontendScreens();
        GfxGLTest::TearDown();
    }
    /** Pixels of a pixel rectangle that pass a test. */
    int Count(const std::vector<uint32_t> &picture, int x0, int y0, int x1, int y1, bool (*test)(uint32_t))
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min((int)height_, y1); y++)
            for (int x = std::max(0, x0); x < std::min((int)width_, x1); x++)
                n += test(picture[(size_t)y * width_ + (size_t)x]) ? 1 : 0;
        return n;
    }

    MKScene *bank_ = nullptr;
};

class FrontGLSizes : public FrontGL, public ::testing::WithParamInterface<int> {};

TEST_P(FrontGLSizes, LocationTextStaysInsideItsFrames)
{
    const int w = GetParam(), h = w * 3 / 4;
    Open((uint32_t)w, (uint32_t)h);
    ASSERT_FALSE(HasFatalFailure());
    LocationScreenBuild(bank_);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    LocationScreenDraw();
    const std::vector<uint32_t> picture = Picture();
    WritePng(("gl_front_location_" + std::to_string(w) + ".png").c_str(), picture, width_, height_);
    // The window stands at 86 of 480 and scales with the screen; the long frames span 192 to 416 across, the top
    // one 10 to 42 down the window and the bottom one 298 to 330. The text's white must lie inside them.
    const float sx = (float)w / 640, sy = (float)h / 480;
    auto px = [sx](float v) { return (int)(v * sx); };
    auto py = [sy](float v) { return (int)((86 + v) * sy); };
    const int title = Count(picture, px(192), py(10), px(416), py(42), White);
    const int description = Count(picture, px(192), py(298), px(416), py(330), White);
    EXPECT_GT(title, 10) << "the room's name shows in the top frame";
    EXPECT_GT(description, 200) << "the description shows in the bottom frame";
    // The name grows with its frame and stands in the frame's middle: its letters span a third of the frame's
    // height at every size, centred on it.
    int top = h, bottom = -1;
    for (int y = py(10); y < py(42); y++)
        for (int x = px(192); x < px(416); x++)
            if (White(picture[(size_t)y * width_ + (size_t)x]))
                top = std::min(top, y), bottom = std::max(bottom, y);
    const float frame = 32 * sy, middle = (float)(py(10) + py(42)) / 2;
    EXPECT_GT((float)(bottom - top + 1), frame * 0.28f) << "the name is small for its frame";
    EXPECT_NEAR((float)(top + bottom) / 2, middle, frame * 0.08f) << "the name is off the frame's middle";
    // Nothing white between the frames' text bands and the picture's edges, nor below the bottom frame.
    EXPECT_EQ(Count(picture, 0, py(42), w, py(48), White), 0) << "text below the top frame";
    EXPECT_EQ(Count(picture, 0, py(330), w, h, White), 0) << "text below the bottom frame";
    EXPECT_EQ(Count(picture, 0, py(290), px(190), py(330), White), 0) << "text left of the bottom frame";
    EXPECT_EQ(Count(picture, px(418), py(290), w, py(330), White), 0) << "text right of the bottom frame";
}

TEST_P(FrontGLSizes, AQuestionDarkensTheWholeScreen)
{
    const int w = GetParam(), h = w * 3 / 4;
    Open((uint32_t)w, (uint32_t)h);
    ASSERT_FALSE(HasFatalFailure());
    MainMenuBuild(bank_);
    MainMenuHandler(MainMenuWindow()->FindById(1)); // QUIT asks first
    ASSERT_TRUE(ConfirmationShown());
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    MainMenuDraw();
    const std::vector<uint32_t> picture = Picture();
    WritePng(("gl_front_question_" + std::to_string(w) + ".png").c_str(), picture, width_, height_);
    // Below the question's panel nothing is drawn but the darkening: no white may be left, down to the last row.
    EXPECT_EQ(Count(picture, 0, h / 2, w, h, White), 0) << "part of the screen is not darkened";
}

/** What the text layer was asked to draw, with the width the font gives it. */
struct DrawnText {
    std::string text;
    float width;
};
std::vector<DrawnText> g_drawn;
int (*g_drawText)(MKTextDesc *) = nullptr;

/** Long names of wide and narrow letters and a short one, as the layout folder lists them. */
const std::string kNames[] = {std::string(100, 'M'), std::string(63, 'W'), std::string(127, 'i'), "demo loop"};

void ListNames(LayoutFileList &list)
{
    list = LayoutFileList{};
    for (const std::string &name : kNames) {
        list.files[list.rowCount] = name + ".bin";
        snprintf(list.captions[list.rowCount], sizeof(list.captions[0]), "%s", name.c_str());
        list.rowCount++, list.fileCount++;
    }
}

/** The first drawn text that starts with start; null when none. */
const DrawnText *DrawnStarting(const std::string &start)
{
    for (const DrawnText &d : g_drawn)
        if (d.text.compare(0, start.size(), start) == 0)
            return &d;
    return nullptr;
}

// A caption too wide for its list row or for the question's panel keeps its start and ends in "...", measured
// with the font's own letter widths, and no letter lands beside the list; a caption that fits is drawn unchanged.
TEST_P(FrontGLSizes, LongFileNamesStayInsideTheListAndTheQuestion)
{
    const int w = GetParam(), h = w * 3 / 4;
    Open((uint32_t)w, (uint32_t)h);
    ASSERT_FALSE(HasFatalFailure());
    GetFrontScreenHooks().layoutListFiles = ListNames;
    UiServices &s = GetUiServices();
    g_drawText = s.drawText;
    s.drawText = [](MKTextDesc *d) {
        g_drawn.push_back({d->string, (float)GetUiServices().textWidth(d)});
        return g_drawText(d);
    };
    g_drawn.clear();
    MainMenuBuild(bank_);
    MainMenuHandler(MainMenuWindow()->FindById(4)); // LOAD
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    MainMenuDraw();
    const std::vector<uint32_t> picture = Picture();
    WritePng(("gl_front_long_names_" + std::to_string(w) + ".png").c_str(), picture, width_, height_);
    auto *box = static_cast<UiListBox *>(MainMenuWindow()->FindByName("LISTBOX"));
    ASSERT_NE(box, nullptr);
    for (size_t i = 0; i < std::size(kNames); i++) {
        const UiOptionButton *row = box->GetRow((int)i);
        const DrawnText *drawn = DrawnStarting(kNames[i].substr(0, 3));
        ASSERT_NE(drawn, nullptr) << kNames[i];
        EXPECT_LE(drawn->width, row->w) << drawn->text;
        // Beside the row, across its height, nothing but the cleared white.
        float left, top;
        row->ScreenRect(&left, &top, row->x, row->y, row->w, row->h);
        const int y0 = (int)top, y1 = (int)(top + row->h), x0 = (int)left, x1 = (int)(left + row->w);
        EXPECT_EQ(Count(picture, 0, y0, x0 - 12, y1, [](uint32_t p) { return !White(p); }), 0) << drawn->text;
        EXPECT_EQ(Count(picture, x1 + 12, y0, w, y1, [](uint32_t p) { return !White(p); }), 0) << drawn->text;
        if (kNames[i].size() < 10) {
            EXPECT_EQ(drawn->text, kNames[i]) << "a caption that fits is drawn as it is";
        }
        if (kNames[i][0] == 'M') {
            EXPECT_NE(drawn->text, kNames[i]) << "a hundred capitals are wider than a row at every size";
        }
        if (drawn->text == kNames[i])
            continue;
        EXPECT_GT(drawn->text.size(), 10u) << "the row shows as much of the name as fits";
        // Shortened in its middle: its start before the dots, its end after them.
        const size_t dots = drawn->text.find("...");
        ASSERT_NE(dots, std::string::npos) << drawn->text;
        const std::string tail = drawn->text.substr(dots + 3);
        EXPECT_EQ(kNames[i].compare(0, dots, drawn->text, 0, dots), 0) << drawn->text;
        EXPECT_EQ(kNames[i].compare(kNames[i].size() - tail.size(), tail.size(), tail), 0) << drawn->text;
    }

    // The question about the widest name fits the panel the question stands in.
    box->GetRow(0)->SetState(0);
    MainMenuHandler(MainMenuWindow()->FindById(9)); // OK
    ASSERT_TRUE(ConfirmationShown());
    g_drawn.clear();
    MainMenuDraw();
    const DrawnText *question = DrawnStarting("Are you sure you want to load \"MMM");
    ASSERT_NE(question, nullptr);
    EXPECT_LE(question->width, (float)w * 0.95f) << question->text;
    EXPECT_NE(question->text.find("..."), std::string::npos) << "the name is shortened: " << question->text;
    EXPECT_EQ(question->text.substr(question->text.size() - 2), "\"?") << "the question ends as one";
    s.drawText = g_drawText;
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, FrontGLSizes, ::testing::Values(640, 1024));

TEST_F(FrontGL, ModeIconsKeepTheirShapeOnAWideBackBuffer)
{
    Open(1280, 480); // twice as wide as it is laid out for
    ASSERT_FALSE(HasFatalFailure());
    ModeSelectBuild(bank_);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ModeSelectWindow()->Render(0xFFFFFFFFu);
    const std::vector<uint32_t> picture = Picture();
    WritePng("gl_front_wide_icons.png", picture, width_, height_);
    // The chosen MAINMENU icon, gold, centred at 80 of 640 across and 30 down: as wide as it is high.
    int left = (int)width_, right = -1, top = (int)height_, bottom = -1;
    for (int y = 0; y < 64; y++)
        for (int x = 100; x < 220; x++)
            if (Gold(picture[(size_t)y * width_ + (size_t)x])) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no gold icon at 160 across";
    const int iconW = right - left + 1, iconH = bottom - top + 1;
    EXPECT_GT(iconH, 20);
    EXPECT_NEAR(iconW, iconH, 3) << "the icon is " << iconW << " x " << iconH;
}

/** A pair of arrows says which way each goes: the one on the right goes on ("Next ..."), the left one back. */
TEST_F(FrontGL, TheRightArrowOfAPairSaysNext)
{
    Open(640, 480);
    ASSERT_FALSE(HasFatalFailure());
    LocationScreenBuild(bank_);
    ShoppingCartBuild(bank_);
    const struct {
        const char *what;
        UiWindow *window;
        const char *left, *right;
    } kPairs[] = {{"rooms", LocationWindow(), "NEXT", "PREV"}, {"pages", ShoppingCartWindow(), "<", ">"}};
    auto said = [this](const UiGadget *g) {
        const char *text = GetUiServices().getString(bank_, kUiStringTable, g->GetTooltipId());
        return std::string(text ? text : "");
    };
    for (const auto &pair : kPairs) {
        ASSERT_NE(pair.window, nullptr) << pair.what;
        const UiGadget *left = pair.window->FindByName(pair.left), *right = pair.window->FindByName(pair.right);
        ASSERT_TRUE(left && right) << pair.what;
        ASSERT_LT(left->x, right->x) << pair.what;
        EXPECT_EQ(said(right).rfind("Next ", 0), 0u) << pair.what << ": the right arrow says \"" << said(right) << "\"";
        EXPECT_EQ(said(left).rfind("Previous ", 0), 0u)
            << pair.what << ": the left arrow says \"" << said(left) << "\"";
    }
    ShoppingCartRelease();
}

} // namespace
