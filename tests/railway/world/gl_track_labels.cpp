/** @file gl_track_labels.cpp The plan view's labels drawn with the program's own font on the OpenGL device at
 *  640 x 480 and 1024 x 768: pieces crowded closer than their labels, as a zoomed-out plan view puts them, give
 *  labels whose drawn letters never run into one another. Pictures are written as gl_track_labels_<width>.png
 *  beside the test results. */
#include <algorithm>
#include <string>
#include <vector>

#include "railway/track/track_assets.h"
#include "railway/world/track_labels.h"
#include "railway/world/ui/screen_labels.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/world/frontend_gl_fixture.h"

namespace {

/** A label as the placer handed it to the text drawer. */
struct DrawnLabel {
    float x, y, width;
    int32_t align;
    std::string text;
};
std::vector<DrawnLabel> g_drawn;
void (*g_draw)(float, float, float, int32_t, uint32_t, const char *) = nullptr;

void RecordLabel(float x, float y, float width, int32_t align, uint32_t colour, const char *text)
{
    g_drawn.push_back({x, y, width, align, text});
    g_draw(x, y, width, align, colour, text);
}

class TrackLabelsGL : public GfxGLTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        width_ = (uint32_t)GetParam();
        height_ = width_ * 3 / 4;
        GfxGLTest::SetUp();
        StartFrontendEngine(dev_, width_, height_);
        ASSERT_GT(MKFontLoad("fonts\\yellow000.fmp"), 0);
        ASSERT_GT(MKFontLoad("fonts\\smallwhite000.fmp"), 0);
        MKFontCreateBuffers();
        InstallTrackLabels();
        g_draw = GetScreenLabelHooks().drawText;
        GetScreenLabelHooks().drawText = RecordLabel;
        g_drawn.clear();
    }
    void TearDown() override
    {
        if (!dev_)
            return;
        ResetScreenLabelHooks();
        ResetTrackDrawHooks();
        StopFrontendEngine();
        GfxGLTest::TearDown();
    }
};

TEST_P(TrackLabelsGL, CrowdedLabelsNeverRunIntoOneAnother)
{
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    hooks.clearLabels();
    // A loop of pieces 20 pixels apart, as the zoomed-out plan view shows a layout: far closer than a label's width.
    const float w = (float)width_, h = (float)height_;
    for (int i = 0; i < 60; i++) {
        const float a = (float)i * 6.2831853f / 60;
        const std::string text = "Q" + std::to_string(1001 + (i * 37) % 400);
        hooks.addLabel(w / 2 + std::cos(a) * w * 0.3f, h / 2 + std::sin(a) * h * 0.3f, 100, text.c_str());
    }
    // A piece far shorter than its label, in the middle, clear of the loop: its label is left out.
    hooks.addLabel(w / 2, h / 2, 8, "Q1201");
    hooks.drawLabels();
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawTrackLabels();
    for (const DrawnLabel &d : g_drawn)
        EXPECT_NE(d.text, "Q1201") << "a label larger than its piece is drawn";
    const std::vector<uint32_t> picture = Picture();
    WritePng(("gl_track_labels_" + std::to_string(GetParam()) + ".png").c_str(), picture, width_, height_);
    ASSERT_GT(g_drawn.size(), 10u) << "the labels that stay apart are drawn";
    // Each drawn label alone on a cleared screen: the box of its letters (shadow included) must stay clear of
    // every other's, so that labels the placer keeps apart are drawn apart too.
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (const DrawnLabel &d : g_drawn) {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        g_draw(d.x, d.y, d.width, d.align, kScreenLabelColour, d.text.c_str());
        const std::vector<uint32_t> alone = Picture();
        Box b = {(int)width_, (int)height_, -1, -1};
        for (int y = 0; y < (int)height_; y++)
            for (int x = 0; x < (int)width_; x++)
                if ((alone[(size_t)y * width_ + (size_t)x] & 0xFFFFFF) != 0)
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
        ASSERT_GE(b.right, 0) << d.text << " draws nothing";
        for (size_t k = 0; k < boxes.size(); k++) {
            const Box &o = boxes[k];
            EXPECT_FALSE(b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom)
                << d.text << " runs into " << g_drawn[k].text;
        }
        boxes.push_back(b);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, TrackLabelsGL, ::testing::Values(640, 1024));

} // namespace
