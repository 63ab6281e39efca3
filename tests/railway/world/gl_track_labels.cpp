/** @file gl_track_labels.cpp The plan view's labels drawn with the program's own font on the OpenGL device at
 *  640 x 480 and 1024 x 768: pieces crowded closer than their labels, as a zoomed-out plan view puts them, give
 *  labels whose drawn letters stay inside the boxes the placer kept apart and never run into one another; a
 *  piece shorter than its label has its label beside it; a label a row out is tied to its piece by a line; and
 *  the labels are placed again only when what the track drawing hands over changes. Pictures are written as
 *  gl_track_labels_<width>.png beside the test results. */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/mk_font.h"
#include "railway/track/track_assets.h"
#include "railway/world/plan_framing.h"
#include "railway/world/track_labels.h"
#include "railway/world/ui/screen_labels.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/track/piece_label_fixture.h"
#include "tests/railway/world/frontend_gl_fixture.h"

namespace {

using namespace piece_label_fixture;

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

/** A box of pixels, right and bottom excluded. */
struct Box {
    int left, top, right, bottom;
};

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

    /** One frame of labels: the spots handed over, placed, drawn on a cleared screen. */
    void Frame(std::vector<PieceLabelSpot> spots)
    {
        TrackDrawHooks &hooks = GetTrackDrawHooks();
        hooks.clearLabels();
        for (PieceLabelSpot &spot : spots)
            hooks.addLabel(spot);
        hooks.drawLabels();
        g_drawn.clear();
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        DrawTrackLabels();
    }

    /** The box of what a drawing leaves lit on a black screen; right below 0 when nothing is lit. */
    Box LitBox(const std::vector<uint32_t> &picture) const
    {
        Box b = {(int)width_, (int)height_, -1, -1};
        for (int y = 0; y < (int)height_; y++)
            for (int x = 0; x < (int)width_; x++)
                if ((picture[(size_t)y * width_ + (size_t)x] & 0xFFFFFF) != 0)
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
        return b;
    }

    /** The free rows of the plan view, where labels go. */
    static void FreeRows(float &top, float &bottom)
    {
        const PlanViewport view = CurrentPlanViewport();
        top = view.freeTop;
        bottom = view.freeBottom;
    }
};

TEST_P(TrackLabelsGL, CrowdedLabelsStayInTheirBoxesAndNeverRunIntoOneAnother)
{
    float top, bottom;
    FreeRows(top, bottom);
    // A loop of 60 pieces shorter than their labels, as the zoomed-out plan view shows a layout, round a middle
    // between the bars; and a short piece in the middle.
    const float w = (float)width_, middleY = 0.5f * (top + bottom), across = 0.3f * w, down = 0.3f * (bottom - top);
    std::vector<PieceLabelSpot> spots;
    for (int i = 0; i < 60; i++) {
        std::vector<float> points;
        for (int k = 0; k <= 10; k++) {
            const float a = ((float)i + k / 10.0f) * 6.2831853f / 60;
            points.insert(points.end(), {w / 2 + std::cos(a) * across, middleY + std::sin(a) * down});
        }
        spots.push_back(Spot(points, ("Q" + std::to_string(1001 + (i * 37) % 400)).c_str()));
    }
    spots.push_back(Straight(w / 2 - 4, middleY, w / 2 + 4, middleY, "Q1201"));
    Frame(spots);
    const std::vector<uint32_t> picture = Picture();
    WritePng(("gl_track_labels_" + std::to_string(GetParam()) + ".png").c_str(), picture, width_, height_);
    ASSERT_GT(g_drawn.size(), 10u) << "the labels that stay apart are drawn";
    EXPECT_EQ(GetTrackLabelCounts().shown, (uint32_t)g_drawn.size());
    EXPECT_EQ(GetTrackLabelCounts().inView, 61u);
    EXPECT_EQ(GetTrackLabelCounts().labelled, (uint32_t)g_drawn.size()) << "every label drawn names a piece in view";
    EXPECT_TRUE(std::any_of(g_drawn.begin(), g_drawn.end(), [](const DrawnLabel &d) { return d.text == "Q1201"; }))
        << "a piece shorter than its label has it beside it";
    // Each drawn label alone on a cleared screen: its letters (shadow included) stay inside the box the placer
    // kept apart from the others, whose top is 2 pixels under the drawer's y, and clear of every other's.
    const float boxHeight = std::max((float)MKFontGetHeight(2), 14.0f);
    std::vector<Box> boxes;
    for (const DrawnLabel &d : g_drawn) {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        g_draw(d.x, d.y, d.width, d.align, kScreenLabelColour, d.text.c_str());
        const Box b = LitBox(Picture());
        ASSERT_GE(b.right, 0) << d.text << " draws nothing";
        EXPECT_TRUE(b.left >= std::floor(d.x) && b.right <= std::ceil(d.x + d.width) + 1 &&
                    b.top >= std::floor(d.y + 2) && b.bottom <= std::ceil(d.y + 2 + boxHeight) + 1)
            << d.text << " drawn at " << b.left << "," << b.top << " to " << b.right << "," << b.bottom
            << " outside its box " << d.x << "," << d.y + 2 << " to " << d.x + d.width << "," << d.y + 2 + boxHeight;
        for (size_t k = 0; k < boxes.size(); k++) {
            const Box &o = boxes[k];
            EXPECT_FALSE(b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom)
                << d.text << " runs into " << g_drawn[k].text;
        }
        boxes.push_back(b);
    }
}

/** A short piece between two parallel tracks: its label stands a row out, tied to the piece by a lit line. */
TEST_P(TrackLabelsGL, ALabelARowOutIsTiedToItsPieceByALine)
{
    float top, bottom;
    FreeRows(top, bottom);
    const float x = 0.5f * (float)width_, y = 0.5f * (top + bottom);
    // The long tracks carry their labels at their middles, well to the left.
    Frame({Straight(x - 6, y, x + 6, y, "Q1201"), Straight(x - 260, y - 16, x + 60, y - 16, "Q1401"),
           Straight(x - 260, y + 16, x + 60, y + 16, "Q1401")});
    const std::vector<uint32_t> picture = Picture();
    ASSERT_EQ(g_drawn.size(), 3u);
    const auto q1201 = std::find_if(g_drawn.begin(), g_drawn.end(),
                                    [](const DrawnLabel &d) { return d.text == "Q1201"; });
    ASSERT_NE(q1201, g_drawn.end());
    const float labelTop = q1201->y + 2;
    const bool above = labelTop < y;
    // Between the piece's edge and the label, straight out from the piece's middle, the line is lit.
    const int from = (int)(above ? labelTop + std::max((float)MKFontGetHeight(2), 14.0f) + 2 : y + 4);
    const int to = (int)(above ? y - 4 : labelTop - 2);
    ASSERT_LT(from, to);
    int lit = 0;
    for (int row = from; row < to; row++)
        lit += (picture[(size_t)row * width_ + (size_t)x] & 0xFF) > 0xC0;
    EXPECT_GE(lit, (to - from) * 3 / 4) << "rows " << from << " to " << to;
}

/** A frame that hands over what the last one did keeps the last placement; a piece moved on the screen, or a
 *  label of another piece, places them once more (at once, or on the first frame at rest where placing is costly). */
TEST_P(TrackLabelsGL, LabelsArePlacedAgainOnlyWhenTheirSpotsChange)
{
    float top, bottom;
    FreeRows(top, bottom);
    const float y = 0.5f * (top + bottom);
    const std::vector<PieceLabelSpot> still = {Straight(100, y, 300, y, "Q1401"), Straight(300, y, 310, y, "Q1004")};
    Frame(still);
    Frame(still);
    const uint32_t placings = GetTrackLabelCounts().placings;
    for (int n = 0; n < 3; n++)
        Frame(still);
    EXPECT_EQ(GetTrackLabelCounts().placings, placings);
    EXPECT_EQ(g_drawn.size(), 2u) << "a still plan draws its labels every frame";
    const std::vector<PieceLabelSpot> moved = {Straight(101, y, 301, y, "Q1401"), Straight(301, y, 311, y, "Q1004")};
    Frame(moved);
    Frame(moved);
    EXPECT_EQ(GetTrackLabelCounts().placings, placings + 1);
    const std::vector<PieceLabelSpot> renamed = {Straight(101, y, 301, y, "Q1401"), Straight(301, y, 311, y, "Q1003")};
    Frame(renamed);
    Frame(renamed);
    EXPECT_EQ(GetTrackLabelCounts().placings, placings + 2);
    EXPECT_EQ(g_drawn.size(), 2u);
}

/** A plan so large that placing it takes more than a share of a frame keeps its labels hidden while it moves, and
 *  places them on the first frame it rests; one placed quickly follows every move. */
TEST_P(TrackLabelsGL, ACostlyPlanIsPlacedOnceItRests)
{
    float top, bottom;
    FreeRows(top, bottom);
    auto rows = [&](float shift) {
        std::vector<PieceLabelSpot> spots;
        for (int r = 0; r < 40; r++)
            for (int k = 0; k < 50; k++) {
                const float x = 20.0f + 6.0f * k + shift, y = top + 4.0f + 7.0f * r;
                spots.push_back(Straight(x, y, x + 5.0f, y, "Q1001"));
            }
        return spots;
    };
    Frame(rows(0));
    Frame(rows(0));
    const TrackLabelCounts rested = GetTrackLabelCounts();
    RecordProperty("placing_us", (int)rested.lastPlacingMicros);
    ASSERT_GT(g_drawn.size(), 0u);
    Frame(rows(1));
    if (rested.lastPlacingMicros > 4000) {
        EXPECT_EQ(GetTrackLabelCounts().placings, rested.placings) << "placed while moving";
        EXPECT_EQ(g_drawn.size(), 0u) << "labels of the rested view drawn over the moved one";
    } else {
        EXPECT_EQ(GetTrackLabelCounts().placings, rested.placings + 1) << "a quick placing waits";
    }
    Frame(rows(1));
    EXPECT_GT(g_drawn.size(), 0u) << "at rest the labels come back";
    EXPECT_GE(GetTrackLabelCounts().placings, rested.placings + 1);
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, TrackLabelsGL, ::testing::Values(640, 1024));

} // namespace
