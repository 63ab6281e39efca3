/** @file test_table_footprint.cpp The rule that what stands on the table (ballast, an item's box) fits its top. */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_footprint.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tools/datagen/table_presets.h"

namespace {

using Footprint = std::vector<Vector4>;

/** A box of half sizes hx and hy round (cx, cy), turned by degrees. */
Footprint Box(float cx, float cy, float hx, float hy, float degrees = 0.0f)
{
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Footprint corners;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &sign : signs) {
        const float x = sign[0] * hx, y = sign[1] * hy;
        corners.push_back(Vector4(cx + c * x - s * y, cy + s * x + c * y, 0.0f, 0.0f));
    }
    return corners;
}

constexpr float kBallastHalfWidth = 2.1f;

/** Ballast of a straight from (x0, y0) to (x1, y1). */
Footprint Straight(float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    const float sx = -dy / length * kBallastHalfWidth, sy = dx / length * kBallastHalfWidth;
    return {Vector4(x0 + sx, y0 + sy, 0, 0), Vector4(x1 + sx, y1 + sy, 0, 0), Vector4(x1 - sx, y1 - sy, 0, 0),
            Vector4(x0 - sx, y0 - sy, 0, 0)};
}

int32_t Holds(const Footprint &f)
{
    return TableTopHoldsFootprint(f.data(), static_cast<int32_t>(f.size()), kTableFootprintTolerance);
}

struct FootprintCase {
    const char *what;
    Footprint footprint;
    int32_t fits;
};

class TableFootprint : public ::testing::Test {
protected:
    void SetUp() override { ResetTableOutlines(); }

    static void ExpectCases(const std::vector<FootprintCase> &cases)
    {
        for (const FootprintCase &c : cases)
            EXPECT_EQ(Holds(c.footprint), c.fits) << c.what;
    }
};

TEST_F(TableFootprint, AnLShapedTopHoldsOnlyWhatLiesWithinIt)
{
    // The notch is the square beyond (0, 0); the drawn top stands 2 units off the designed points, so its left
    // edge is x = -202 and the notch's inner edges are x = -2 and y = -2.
    AddOutline({{-200, -200}, {200, -200}, {200, 0}, {0, 0}, {0, 200}, {-200, 200}});
    BuildTableGeometry();
    ExpectCases({
        {"inside, turned", Box(-100, -100, 20, 10, 30), 1},
        {"a point inside", {Vector4(-100, -100, 0, 0)}, 1},
        {"a point in the notch", {Vector4(100, 100, 0, 0)}, 0},
        {"across the left edge", Box(-202, -100, 10, 5), 0},
        {"its middle on the top at a corner, most of it beyond", Box(-197, -197, 10, 10), 0},
        {"every corner on the top, its middle over the notch's inner corner", Straight(-60, 100, 100, -60), 0},
        {"laid on from the notch's edge over the notch", Straight(-40, 100, 30, 100), 0},
        {"ballast 0.5 past the left edge", Straight(-200.4f, -150, -200.4f, 150), 1},
        {"ballast 1.6 past the left edge", Straight(-201.5f, -150, -201.5f, 150), 0},
        {"ballast 0.7 past the notch's edge", Straight(-3.4f, 50, -3.4f, 150), 1},
        {"ballast 2.1 past the notch's edge", Straight(-2, 50, -2, 150), 0},
    });
}

TEST_F(TableFootprint, ACurvedEdgeHoldsUpToTheCurveNotItsChord)
{
    TablePolygon &ring = AddRing(0, 0, 200, 8, 1);
    BuildTableGeometry();
    // Edge 0 bows out from the chord between points 0 and 1 (45 degrees apart) by about 15 units.
    const Vector4 curve = ring.EdgeMidpoint(0);
    const Vector4 chord = ring.points[0].Add(ring.points[1]).Scale(0.5f);
    const float bow = std::sqrt(curve.Subtract(chord).LengthSquared());
    ASSERT_GT(bow, 10.0f);
    const float ux = (curve.x - chord.x) / bow, uy = (curve.y - chord.y) / bow;
    auto along = [&](float d, float half) {
        return Box(chord.x + ux * d - 2, chord.y + uy * d - 2, half, half, 22.5f);
    };
    ExpectCases({
        {"between the chord and the curve", along(0.5f * bow, 3), 1},
        {"across the curve", along(bow, 3), 0},
        {"beyond the curve", along(bow + 6, 3), 0},
    });
}

TEST_F(TableFootprint, AWellAndAGapAreOffTheTable)
{
    // A frame round an operating well, and a second board beside it past a gap.
    AddRectangle(-400, -250, 400, 250);
    AddRectangle(-200, -80, 200, 80);
    AddRectangle(460, -100, 800, 100);
    BuildTableGeometry();
    ExpectCases({
        {"on the frame", Box(-300, 0, 20, 20), 1},
        {"in the well", Box(0, 0, 20, 20), 0},
        {"round the whole well, its edges on the frame", Box(-2, -2, 250, 120), 0},
        {"on the second board", Straight(500, 0, 600, 0), 1},
        {"across the gap", Straight(350, 0, 500, 0), 0},
    });
}

/**
 * Every corner of the top as it is drawn, of a drawn L and of every preset (straight corners, inner corners, a well's
 * corners, and the points along curved edges): a box centred on the corner is refused, one a little way in from it
 * along the corner's bisector fits, one a little way out is refused.
 */
TEST_F(TableFootprint, EveryCornerOfDrawnPresetAndCurvedOutlinesHoldsTheRule)
{
    for (int32_t table = 0; table <= kTablePresetCount; table++) {
        ResetTableOutlines();
        if (table == 0) // an L drawn in the designer, its notch at the middle of the rectangle round it
            AddOutline({{489.6f, -374.4f},
                        {-374.4f, -374.4f},
                        {-374.4f, 316.8f},
                        {-28.8f, 316.8f},
                        {-28.8f, -28.8f},
                        {489.6f, -28.8f}});
        else
            BuildTablePreset(table);
        BuildTableGeometry();
        const TableOutlineMesh &m = gTableMesh;
        ASSERT_GT(m.contourCount, 0) << table;
        int32_t corners = 0;
        for (int32_t c = 0; c < m.contourCount; c++) {
            const int32_t first = m.contours[c].first, n = m.contours[c].last - first;
            for (int32_t k = 0; k < n; k++) {
                auto at = [&](int32_t i) {
                    const int32_t v = first + (i + n) % n;
                    return std::make_pair(GridToTable(m.x[v]), GridToTable(m.y[v]));
                };
                const auto [px, py] = at(k);
                const auto [ax, ay] = at(k - 1);
                const auto [bx, by] = at(k + 1);
                const float la = std::hypot(ax - px, ay - py), lb = std::hypot(bx - px, by - py);
                float dx = (ax - px) / la + (bx - px) / lb, dy = (ay - py) / la + (by - py) / lb;
                if (std::hypot(dx, dy) < 1e-3f) { // straight on: across the edge
                    dx = -(by - py) / lb;
                    dy = (bx - px) / lb;
                }
                const float l = std::hypot(dx, dy);
                dx /= l;
                dy /= l;
                if (!TableTopContains(px + 1.5f * dx, py + 1.5f * dy)) { // the bisector towards the top
                    dx = -dx;
                    dy = -dy;
                }
                const std::string where = "table " + std::to_string(table) + " at " + std::to_string(px) + ", " +
                                          std::to_string(py);
                EXPECT_EQ(Holds(Box(px, py, 4, 4)), 0) << where << ": centred on the corner";
                EXPECT_EQ(Holds(Box(px, py, 5, 3, 30)), 0) << where << ": centred on the corner, turned";
                EXPECT_EQ(Holds(Box(px + 8 * dx, py + 8 * dy, 1.5f, 1.5f)), 1) << where << ": just in from it";
                EXPECT_EQ(Holds(Box(px - 3 * dx, py - 3 * dy, 2, 2)), 0) << where << ": just out from it";
                corners++;
            }
        }
        EXPECT_GE(corners, 3) << table;
    }
}

TEST_F(TableFootprint, NothingFitsWithoutATable)
{
    BuildTableGeometry();
    EXPECT_EQ(Holds(Box(0, 0, 1, 1)), 0);
}

} // namespace
