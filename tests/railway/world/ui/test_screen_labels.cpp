/** @file test_screen_labels.cpp Placing screen labels around their points. */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "railway/world/ui/screen_labels.h"

namespace {

// Checks how screen labels pick a place around their point and reach the draw hook. A label turns
// an anchor into a rectangle. The set scores such rectangles against its other labels, where a
// lower score is better, first as a label is added and again when overlaps are resolved. Drawing
// then passes each placed label to a replaceable hook, which the last test swaps for a recorder.
TEST(ScreenLabels, RectanglesAndTextPointsOfEachAnchor)
{
    ScreenLabel label;
    label.x = 100;
    label.y = 50;
    label.width = 40;
    label.height = 10;
    struct Case {
        int32_t anchor;
        ScreenLabelRect rect;
        float textY;
        // Corner rectangles stop one unit short of the point: x ends at 99 on the left and starts
        // at 101 on the right. Touching edges count as overlap, so without that gap two labels
        // sharing a point would clash in every pair of corners.
        int32_t align;
    } cases[] = {
        {LABEL_CENTRED, {80, 45, 120, 55}, 45, LABEL_ALIGN_CENTRE},
        {LABEL_ABOVE_LEFT, {60, 40, 99, 49}, 40, LABEL_ALIGN_RIGHT},
        {LABEL_ABOVE_RIGHT, {101, 40, 140, 49}, 40, LABEL_ALIGN_LEFT},
        {LABEL_BELOW_RIGHT, {101, 51, 140, 60}, 50, LABEL_ALIGN_LEFT},
        {LABEL_BELOW_LEFT, {60, 51, 99, 60}, 50, LABEL_ALIGN_RIGHT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.anchor);
        ScreenLabelRect r = label.Rect(c.anchor);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        // Rect takes the anchor as an argument, but AnchorPoint reads it from the label, so it
        // must be stored first.
        label.anchor = c.anchor;
        float x, y;
        int32_t align;
        label.AnchorPoint(x, y, align);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, c.textY);
        EXPECT_EQ(align, c.align);
    }
}

TEST(ScreenLabels, OverlapScores)
{
    ScreenLabel a, b;
    a.x = 0, a.y = 0, a.width = 20, a.height = 10;
    b = a;
    EXPECT_EQ(a.OverlapScore(nullptr, 0), kScreenLabelScoreMissing);
    // The same rectangle twice: the score is the shared area, 20 x 10 = 200.
    EXPECT_EQ(a.OverlapScore(&b, LABEL_CENTRED), 200);
    b.x = 30; // 10 apart across, overlapping 10 down: apart, so negative
    EXPECT_EQ(a.OverlapScore(&b, LABEL_CENTRED), -100);
    EXPECT_FALSE(a.Overlaps(b));
    b.x = 20; // touching edges count
    EXPECT_TRUE(a.Overlaps(b));
}

TEST(ScreenLabels, TwoLabelsAtOnePointAndAFreeOne)
{
    auto set = std::make_unique<ScreenLabelSet>();
    EXPECT_EQ(set->Add(100, 100, 40, 10, "first"), 0u);
    EXPECT_EQ(set->labels[0].anchor, LABEL_CENTRED);
    set->Add(100, 100, 40, 10, "second");
    // Centred, the two would share 40 x 10 = 400; any corner shares only 19 x 4 = 76 with the
    // first.
    EXPECT_EQ(set->labels[1].anchor, LABEL_ABOVE_LEFT) << "every corner anchor overlaps alike: the lowest wins";
    EXPECT_LT(set->ScoreAnchor(1, LABEL_ABOVE_LEFT), set->ScoreAnchor(1, LABEL_CENTRED));
    set->Add(500, 500, 40, 10, "alone");
    EXPECT_EQ(set->labels[2].anchor, LABEL_CENTRED);
    EXPECT_EQ(set->ScoreAnchor(2, LABEL_CENTRED), kScreenLabelScoreApart);
    EXPECT_FALSE(set->AnyOverlap(2));
}

TEST(ScreenLabels, ALabelWedgedBetweenOthersMovesAside)
{
    auto set = std::make_unique<ScreenLabelSet>();
    set->Add(100, 100, 40, 10, "left");
    set->Add(140, 100, 40, 10, "right");
    set->Add(120, 100, 40, 10, "middle");
    // Centred it touches both; above the point it still catches the right one's corner at most.
    EXPECT_NE(set->labels[2].anchor, LABEL_CENTRED);
    int32_t chosen = set->labels[2].anchor;
    // Checks for the lowest score rather than a named anchor, so a tie may go either way.
    for (int32_t a = 0; a < kScreenLabelAnchors; a++)
        EXPECT_LE(set->ScoreAnchor(2, chosen), set->ScoreAnchor(2, a));
}

TEST(ScreenLabels, ResolvingMovesOverlappingLabelsInOrder)
{
    auto set = std::make_unique<ScreenLabelSet>();
    set->Add(100, 100, 40, 10, "a");
    set->Add(100, 100, 40, 10, "b");
    set->Add(500, 100, 40, 10, "c");
    // Adding already moved the second label to a corner; centring it again makes the first face a
    // full overlap.
    set->labels[1].anchor = LABEL_CENTRED;
    set->ResolveOverlaps();
    EXPECT_EQ(set->labels[0].anchor, LABEL_ABOVE_LEFT) << "the first moves first";
    EXPECT_NE(set->labels[1].anchor, LABEL_ABOVE_LEFT) << "the second then keeps clear of it";
    EXPECT_FALSE(set->labels[1].Overlaps(set->labels[0]));
    EXPECT_EQ(set->labels[2].anchor, LABEL_CENTRED);
}

TEST(ScreenLabels, TheSetIsBoundedAndTextsAreCut)
{
    auto set = std::make_unique<ScreenLabelSet>();
    std::string longText(300, 'q');
    for (uint32_t i = 0; i < kMaxScreenLabels; i++)
        ASSERT_EQ(set->Add(float(i % 32) * 50, float(i / 32) * 20, 30, 8, longText.c_str()), 0u);
    EXPECT_EQ(set->Add(0, 0, 10, 10, "one too many"), 1u);
    EXPECT_EQ(set->count, kMaxScreenLabels);
    EXPECT_EQ(std::string(set->labels[0].text).size(), kScreenLabelTextSize - 1);
}

TEST(ScreenLabels, DrawingGoesThroughTheHook)
{
    // Static, so the lambda can use them without a capture; they outlive the test, hence the
    // clearing.
    static std::vector<std::string> drawn;
    static std::vector<float> lefts;
    drawn.clear();
    lefts.clear();
    GetScreenLabelHooks().drawText = [](float x, float y, float width, int32_t align, uint32_t colour,
                                        const char *text) {
        drawn.push_back(text);
        lefts.push_back(x);
        EXPECT_EQ(colour, kScreenLabelColour);
    };
    auto set = std::make_unique<ScreenLabelSet>();
    set->Add(100, 100, 40, 10, "a");
    set->Add(100, 100, 40, 10, "b");
    set->DrawAll();
    // Comes before the ASSERT, which returns on failure and would leave the recorder installed.
    ResetScreenLabelHooks();
    ASSERT_EQ(drawn, (std::vector<std::string>{"a", "b"}));
    // The hook gets the text's left edge, 100 - 40 / 2, not the anchor point.
    EXPECT_EQ(lefts[0], 80) << "centred on its point";
    EXPECT_EQ(lefts[1], 60) << "above and left: ends at its point";
}

} // namespace
