/** @file test_piece_labels.cpp The label placer of the plan view and the printed schematic: every piece gets a
 *  label where there is room, on its piece where it fits and beside it where not, and placed labels never
 *  cover one another, the track or their bounds; each placement is checked pair by pair, independently of the
 *  placer's grid. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "railway/track/piece_labels.h"
#include "tests/railway/track/piece_label_fixture.h"

namespace {

using namespace piece_label_fixture;

const PieceLabelRules kScreen = {{0.0f, 0.0f, 1024.0f, 768.0f}, 2.0f, true, false, 2};

/** @return true when the segment comes within reach of the box (walked a pixel at a time: independent of the
 *  placer's clipping) */
bool SegmentNearBox(const float *seg, const PieceLabelBox &b, float reach)
{
    if (std::fmax(seg[0], seg[2]) <= b.left - reach || std::fmin(seg[0], seg[2]) >= b.right + reach ||
        std::fmax(seg[1], seg[3]) <= b.top - reach || std::fmin(seg[1], seg[3]) >= b.bottom + reach)
        return false;
    const int steps = 2 + static_cast<int>(std::hypot(seg[2] - seg[0], seg[3] - seg[1]) * 2.0f);
    for (int k = 0; k <= steps; k++) {
        const float x = seg[0] + (seg[2] - seg[0]) * k / steps, y = seg[1] + (seg[3] - seg[1]) * k / steps;
        if (x > b.left - reach && x < b.right + reach && y > b.top - reach && y < b.bottom + reach)
            return true;
    }
    return false;
}

/**
 * Checks a placement pair by pair: labels inside the bounds and apart by the gap, none over track but those the
 * placer says are, a label on its piece centred there, and no leader line through another label.
 * @return how many labels were placed
 */
uint32_t ExpectReadable(const PieceLabelPlacer &placer, const PieceLabelRules &rules)
{
    uint32_t placed = 0;
    for (uint32_t i = 0; i < placer.Count(); i++) {
        if (placer.Placed(i) == PIECE_LABEL_LEFT_OUT)
            continue;
        placed++;
        const PieceLabelBox &a = placer.Box(i);
        const PieceLabelSpot &s = placer.Spot(i);
        EXPECT_NEAR(a.right - a.left, s.width, 1e-3f);
        EXPECT_NEAR(a.bottom - a.top, s.height, 1e-3f);
        EXPECT_TRUE(a.left >= rules.bounds.left && a.right <= rules.bounds.right && a.top >= rules.bounds.top &&
                    a.bottom <= rules.bounds.bottom)
            << s.text << " leaves the bounds";
        if (placer.Placed(i) == PIECE_LABEL_ON_PIECE) {
            EXPECT_NEAR(0.5f * (a.left + a.right), s.x, 1e-3f) << s.text;
            EXPECT_NEAR(0.5f * (a.top + a.bottom), s.y, 1e-3f) << s.text;
        }
        for (uint32_t j = 0; j < placer.Count(); j++) {
            // No label covers a joint: the ends of every piece's first route stay in sight.
            const PieceLabelSpot &o = placer.Spot(j);
            const uint32_t last = o.strokeCount > kPieceLabelRouteStrokes ? kPieceLabelRouteStrokes - 1
                                                                          : o.strokeCount - 1;
            for (const float *end : {&o.strokes[0][0], &o.strokes[last][2]}) {
                EXPECT_FALSE(end[0] > a.left && end[0] < a.right && end[1] > a.top && end[1] < a.bottom)
                    << s.text << " (" << i << ") covers a joint of " << o.text << " (" << j << ")";
            }
            if (j == i)
                continue;
            if (placer.Placed(j) != PIECE_LABEL_LEFT_OUT) {
                const PieceLabelBox &b = placer.Box(j);
                EXPECT_FALSE(a.left < b.right + rules.gap && b.left < a.right + rules.gap &&
                             a.top < b.bottom + rules.gap && b.top < a.bottom + rules.gap)
                    << s.text << " (" << i << ") meets " << placer.Spot(j).text << " (" << j << ")";
                float line[4];
                if (placer.Leader(j, line)) {
                    EXPECT_FALSE(SegmentNearBox(line, a, 0.0f))
                        << "the line of " << placer.Spot(j).text << " crosses " << s.text;
                }
            }
            if (placer.Placed(i) == PIECE_LABEL_OVER_TRACK || placer.Placed(i) == PIECE_LABEL_UNTIED)
                continue;
            for (uint32_t k = 0; k < o.strokeCount; k++) {
                EXPECT_FALSE(SegmentNearBox(o.strokes[k], a, o.halfWidth))
                    << s.text << " (" << i << ") lies on the track of " << o.text << " (" << j << ")";
            }
        }
        if (placer.Placed(i) != PIECE_LABEL_BESIDE)
            continue;
        for (uint32_t k = 0; k < s.strokeCount; k++) {
            EXPECT_FALSE(SegmentNearBox(s.strokes[k], a, s.halfWidth)) << s.text << " lies on its own track";
        }
    }
    return placed;
}

/** The distance from a spot to the nearest point of its label's box. */
float Reach(const PieceLabelSpot &s, const PieceLabelBox &b)
{
    const float x = std::fmin(std::fmax(s.x, b.left), b.right), y = std::fmin(std::fmax(s.y, b.top), b.bottom);
    return std::hypot(x - s.x, y - s.y);
}

TEST(PieceLabels, LongPiecesCarryTheirLabelsAtTheirMiddles)
{
    PieceLabelPlacer placer;
    for (int k = 0; k < 4; k++)
        placer.Add(Straight(100.0f + 100.0f * k, 300, 200.0f + 100.0f * k, 300, ("Q100" + std::to_string(k)).c_str()));
    placer.Place(kScreen);
    EXPECT_EQ(ExpectReadable(placer, kScreen), 4u);
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(placer.Placed(i), PIECE_LABEL_ON_PIECE) << i;
    // The print keeps labels off its strokes: the same pieces take places beside them.
    PieceLabelRules page = kScreen;
    page.onPiece = false;
    placer.Place(page);
    EXPECT_EQ(ExpectReadable(placer, page), 4u);
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(placer.Placed(i), PIECE_LABEL_BESIDE) << i;
}

/** Pieces shorter than their labels (30 pixels, labels 40), in a row, straight and round a bend: every one
 *  labelled, beside its piece, neighbours on either side. */
TEST(PieceLabels, ShortPiecesGetTheirLabelsBeside)
{
    const struct {
        const char *name;
        bool bend;
    } cases[] = {{"a straight row", false}, {"a bend", true}};
    for (const auto &c : cases) {
        PieceLabelPlacer placer;
        for (int k = 0; k < 12; k++) {
            const std::string text = "Q11" + std::to_string(10 + k);
            placer.Add(c.bend ? Arc(500, 400, 120, 0.25f * k, 0.25f * (k + 1), text.c_str())
                              : Straight(200.0f + 30.0f * k, 300, 230.0f + 30.0f * k, 300, text.c_str()));
        }
        placer.Place(kScreen);
        EXPECT_EQ(ExpectReadable(placer, kScreen), 12u) << c.name << ": every piece gets a label";
        for (uint32_t i = 0; i < placer.Count(); i++) {
            if (!c.bend) {
                EXPECT_EQ(placer.Placed(i), PIECE_LABEL_BESIDE) << c.name << ": the label would cover the joints";
            }
            // Within the rows beside its piece, and tied to it by a line wherever it does not stand against it.
            const PieceLabelSpot &s = placer.Spot(i);
            const float reach = Reach(s, placer.Box(i));
            EXPECT_LE(reach, s.halfWidth + kScreen.gap + kScreen.rows * (kHeight + kScreen.gap) + 0.5f * kWidth)
                << c.name << " " << i;
            float line[4];
            if (reach > s.halfWidth + 2.0f * kScreen.gap + 0.01f) {
                ASSERT_TRUE(placer.Leader(i, line)) << c.name << " " << i << ": a label away from its piece";
                EXPECT_NEAR(std::hypot(line[0] - s.x, line[1] - s.y), s.halfWidth, 0.01f) << "from the track's edge";
                EXPECT_NEAR(Reach(s, placer.Box(i)), std::hypot(line[2] - s.x, line[3] - s.y), 0.01f) << "to the label";
            } else {
                EXPECT_FALSE(placer.Leader(i, line)) << c.name << " " << i << ": a label against its piece";
            }
        }
    }
}

/** An oval like the demo's: long straights, short curves and points pieces, whose two routes are both track. */
TEST(PieceLabels, EveryPieceOfALoopIsLabelledApart)
{
    PieceLabelPlacer placer;
    const float left = 220, right = 800, top = 250, bottom = 520, radius = 135;
    for (int k = 0; k < 6; k++) { // along the top and the bottom, pieces of 40, 60 and 90
        const float x0 = left + (right - left) * k / 6.0f, x1 = left + (right - left) * (k + 1) / 6.0f;
        placer.Add(Straight(x0, top, x1, top, ("Q10" + std::to_string(k)).c_str()));
        placer.Add(Straight(x1, bottom, x0, bottom, ("Q14" + std::to_string(k)).c_str()));
    }
    for (int k = 0; k < 8; k++) { // the ends, curves of 53 pixels
        const float a = 3.14159265f / 8;
        placer.Add(Arc(right, 385, radius, -1.5707963f + a * k, -1.5707963f + a * (k + 1),
                       ("Q11" + std::to_string(k)).c_str()));
        placer.Add(
            Arc(left, 385, radius, 1.5707963f + a * k, 1.5707963f + a * (k + 1), ("Q12" + std::to_string(k)).c_str()));
    }
    // A points piece leaving the top straight: its label must keep off both its routes' neighbours.
    PieceLabelSpot points = Straight(400, top, 430, top, "Q1201");
    for (int k = 0; k < 10; k++) {
        float *seg = points.strokes[points.strokeCount++];
        seg[0] = 400 + 3.0f * k, seg[1] = top + 0.6f * k, seg[2] = 403 + 3.0f * k, seg[3] = top + 0.6f * (k + 1);
    }
    placer.Add(points);
    placer.Place(kScreen);
    EXPECT_EQ(ExpectReadable(placer, kScreen), placer.Count());
    uint32_t beside = 0;
    for (uint32_t i = 0; i < placer.Count(); i++)
        beside += placer.Placed(i) == PIECE_LABEL_BESIDE;
    EXPECT_GT(beside, 0u);
}

/** Far more pieces than room: labels are left out rather than laid over one another. */
TEST(PieceLabels, CrowdedPiecesLeaveLabelsOutRatherThanCoverEachOther)
{
    PieceLabelPlacer placer;
    for (int row = 0; row < 20; row++)
        for (int k = 0; k < 20; k++)
            placer.Add(
                Straight(300.0f + 6.0f * k, 300.0f + 6.0f * row, 305.0f + 6.0f * k, 300.0f + 6.0f * row, "Q1004"));
    placer.Place(kScreen);
    const uint32_t placed = ExpectReadable(placer, kScreen);
    EXPECT_GT(placed, 0u) << "the pieces at the block's edge keep theirs";
    EXPECT_LT(placed, placer.Count());
}

/** On paper every piece keeps a label: a row of pieces an eighth of their labels' length, whose lines could not
 *  all reach them, still labels each, apart and off every joint. */
TEST(PieceLabels, OnPaperEveryPieceKeepsALabel)
{
    PieceLabelRules page = kScreen;
    page.onPiece = false;
    PieceLabelPlacer placer;
    for (int k = 0; k < 16; k++)
        placer.Add(Straight(400.0f + 5.0f * k, 300, 405.0f + 5.0f * k, 300, "Q1004"));
    placer.Place(page);
    EXPECT_LT(ExpectReadable(placer, page), 16u) << "the case needs labels untied from their pieces";
    page.everyPiece = true;
    placer.Place(page);
    EXPECT_EQ(ExpectReadable(placer, page), 16u);
    EXPECT_NE(placer.Fingerprint(page), placer.Fingerprint(kScreen));
}

/** Random pieces over the whole screen, checked pair by pair (the placer looks at grid neighbours alone). */
TEST(PieceLabels, RandomLayoutsPlaceReadably)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(0.0f, 1024.0f), down(0.0f, 768.0f), turn(0.0f, 6.2831853f),
            length(8.0f, 120.0f);
        PieceLabelPlacer placer;
        for (int n = 0; n < 300; n++) {
            const float x = across(random), y = down(random), a = turn(random), l = length(random);
            placer.Add(Straight(x, y, x + l * std::cos(a), y + l * std::sin(a), "Q1002"));
        }
        placer.Place(kScreen);
        EXPECT_GT(ExpectReadable(placer, kScreen), 100u) << seed;
    }
}

/** A label stays inside its bounds: beside a piece at the edge it takes the inner side, or stays out. */
TEST(PieceLabels, LabelsStayInsideTheirBounds)
{
    PieceLabelPlacer placer;
    placer.Add(Straight(500, 2, 520, 2, "Q1001"));       // along the top edge
    placer.Add(Straight(-100, 400, -80, 400, "Q1002"));  // off to the left
    placer.Add(Straight(1020, 300, 1020, 320, "Q1003")); // down the right edge
    placer.Place(kScreen);
    EXPECT_EQ(ExpectReadable(placer, kScreen), 2u);
    EXPECT_GT(placer.Box(0).top, 2.0f) << "below the piece";
    EXPECT_EQ(placer.Placed(1), PIECE_LABEL_LEFT_OUT);
    EXPECT_LT(placer.Box(2).right, 1020.0f) << "left of the piece";
}

/** Two short pieces side by side, closer than a label is high: each label goes to its outer side. */
TEST(PieceLabels, LabelsKeepOffNeighbouringTrack)
{
    PieceLabelPlacer placer;
    placer.Add(Straight(500, 400, 520, 400, "Q1001"));
    placer.Add(Straight(500, 410, 520, 410, "Q1001"));
    placer.Place(kScreen);
    ASSERT_EQ(ExpectReadable(placer, kScreen), 2u);
    EXPECT_EQ(placer.Placed(0), PIECE_LABEL_BESIDE);
    EXPECT_EQ(placer.Placed(1), PIECE_LABEL_BESIDE);
    EXPECT_LT(placer.Box(0).bottom, 400.0f);
    EXPECT_GT(placer.Box(1).top, 410.0f);
}

/** A short piece between two parallel tracks: its label goes a row out, over the track, tied to it by a line. */
TEST(PieceLabels, ALabelARowOutIsTiedToItsPiece)
{
    PieceLabelPlacer placer;
    placer.Add(Straight(500, 300, 520, 300, "Q1201"));
    placer.Add(Straight(200, 285, 600, 285, "Q1401"));
    placer.Add(Straight(200, 315, 600, 315, "Q1401"));
    placer.Place(kScreen);
    ASSERT_EQ(ExpectReadable(placer, kScreen), 3u);
    ASSERT_EQ(placer.Placed(0), PIECE_LABEL_BESIDE);
    const PieceLabelBox &box = placer.Box(0);
    EXPECT_TRUE(box.bottom < 285.0f || box.top > 315.0f) << "beyond the parallel tracks";
    float line[4];
    ASSERT_TRUE(placer.Leader(0, line));
    EXPECT_FLOAT_EQ(line[0], 510.0f);
    EXPECT_FLOAT_EQ(std::fabs(line[1] - 300.0f), kHalfTrack) << "from the track's edge";
    EXPECT_FLOAT_EQ(line[2], 510.0f);
    EXPECT_FLOAT_EQ(line[3], line[1] < 300.0f ? box.bottom : box.top) << "to the label's edge";
}

/** The fingerprint tells when placing must be done again: a spot moved, a label, the bounds. */
TEST(PieceLabels, FingerprintFollowsSpotsAndRules)
{
    PieceLabelPlacer placer;
    placer.Add(Straight(100, 100, 200, 100, "Q1001"));
    const uint64_t first = placer.Fingerprint(kScreen);
    EXPECT_EQ(placer.Fingerprint(kScreen), first);
    PieceLabelRules smaller = kScreen;
    smaller.bounds.bottom = 600;
    EXPECT_NE(placer.Fingerprint(smaller), first);
    placer.Clear();
    placer.Add(Straight(100, 101, 200, 101, "Q1001"));
    EXPECT_NE(placer.Fingerprint(kScreen), first);
    placer.Clear();
    placer.Add(Straight(100, 100, 200, 100, "Q1002"));
    EXPECT_NE(placer.Fingerprint(kScreen), first);
    placer.Clear();
    placer.Add(Straight(100, 100, 200, 100, "Q1001"));
    EXPECT_EQ(placer.Fingerprint(kScreen), first);
}

TEST(PieceLabels, TheCapacityIsKept)
{
    PieceLabelPlacer placer;
    const PieceLabelSpot spot = Straight(100, 100, 110, 100, "Q1001");
    for (uint32_t i = 0; i < kPieceLabelCapacity; i++)
        ASSERT_TRUE(placer.Add(spot));
    EXPECT_FALSE(placer.Add(spot));
    EXPECT_EQ(placer.Count(), kPieceLabelCapacity);
}

} // namespace
