/** @file test_table_geometry.cpp The tessellated table top judged by coverage, the area tree against a
 *  brute-force sum, the terrain's table masks and the legs. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "railway/scenery/table/table_masks.h"
#include "railway/scenery/table/table_render.h"
#include "tests/railway/scenery/table/table_fixture.h"

namespace {

class TableGeometry : public ::testing::Test {
protected:
    void SetUp() override { ResetTableOutlines(); }
};

double TriangleArea(const int32_t *t)
{
    const TableOutlineMesh &m = gTableMesh;
    return std::fabs((m.x[t[1]] - m.x[t[0]]) * (m.y[t[2]] - m.y[t[0]]) -
                     (m.y[t[1]] - m.y[t[0]]) * (m.x[t[2]] - m.x[t[0]])) *
           0.5;
}

/** Even-odd test of a grid point against every gathered contour: GLU's default winding rule. */
bool InsideContours(double x, double y)
{
    const TableOutlineMesh &m = gTableMesh;
    bool inside = false;
    for (int32_t c = 0; c < m.contourCount; c++)
        for (int32_t i = m.contours[c].first; i < m.contours[c].last; i++) {
            double ax = m.x[i], ay = m.y[i], bx = m.x[i + 1], by = m.y[i + 1];
            if ((ay > y) != (by > y) && x < ax + (y - ay) / (by - ay) * (bx - ax))
                inside = !inside;
        }
    return inside;
}

/** Area of one outline's expanded points in grid units (the shoelace sum). */
double OutlineGridArea(int32_t outline)
{
    double sum = 0;
    int32_t n = TablePolygonPointCount(outline);
    for (int32_t j = 0; j + 1 < n; j++) {
        float ax, ay, bx, by;
        TablePolygonPoint(ax, ay, outline, j);
        TablePolygonPoint(bx, by, outline, j + 1);
        sum += ax * by - bx * ay;
    }
    return std::fabs(sum) * 0.5;
}

/** Checks the triangles cover the expected grid area and lie inside the outlines. */
void ExpectCoverage(double expectedArea, const char *what)
{
    const TableOutlineMesh &m = gTableMesh;
    ASSERT_GT(m.triangleCount, 0) << what;
    double area = 0;
    for (int32_t t = 0; t < m.triangleCount; t++) {
        const int32_t *v = m.triangles[t];
        area += TriangleArea(v);
        double cx = (m.x[v[0]] + m.x[v[1]] + m.x[v[2]]) / 3.0, cy = (m.y[v[0]] + m.y[v[1]] + m.y[v[2]]) / 3.0;
        if (TriangleArea(v) > 1e-3) {
            EXPECT_TRUE(InsideContours(cx, cy)) << what << " triangle " << t;
        }
    }
    EXPECT_NEAR(area, expectedArea, expectedArea * 1e-3) << what;
}

TEST_F(TableGeometry, TessellationCoversEachShapeExactly)
{
    struct Shape {
        const char *what;
        void (*build)();
        double tableArea; ///< 0: the outlines' own expanded area
    } shapes[] = {
        {"square", [] { AddRectangle(-100, -100, 100, 100); }, 40000},
        {"L",
         [] {
             AddOutline({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
         },
         30000},
        {"curved edges",
         [] {
             TablePolygon &o = AddRectangle(-200, -100, 200, 100);
             o.curved[0] = 1;
             o.curved[2] = 1;
         },
         0},
        {"two outlines",
         [] {
             AddRectangle(-400, -400, -200, -200);
             AddRing(200, 200, 100, 12, 1);
         },
         0},
        {"shared point",
         [] {
             AddRectangle(-100, -100, 0, 0);
             AddRectangle(0, 0, 100, 100);
         },
         20000},
        {"overlapping outlines (odd rule)",
         [] {
             AddRectangle(-100, -100, 100, 100);
             AddRectangle(0, 0, 200, 200);
         },
         60000},
        {"hole",
         [] {
             AddRectangle(-300, -300, 300, 300);
             AddRectangle(-100, -100, 100, 100);
         },
         360000 - 40000},
    };
    for (const Shape &s : shapes) {
        ResetTableOutlines();
        s.build();
        double expected = s.tableArea / 4.0;
        if (s.tableArea == 0)
            for (int32_t i = 0; i < TablePolygonCount(); i++)
                expected += OutlineGridArea(i);
        BuildTableGeometry();
        ExpectCoverage(expected, s.what);
    }
}

TEST_F(TableGeometry, OpenOutlinesGiveNoTable)
{
    AddOutline({{0, 0}, {200, 0}, {200, 200}}, 0);
    BuildTableGeometry();
    EXPECT_EQ(gTableMesh.contourCount, 0);
    EXPECT_EQ(gTableMesh.triangleCount, 0);
    EXPECT_EQ(TableAreaQuery(0, 0, 512), 0);
    EXPECT_EQ(TableAreaQuery(255, 255, 4), 0);
    TerrainBuildTableMasks();
    PlaceTableLegs();
    EXPECT_EQ(gTableLegs.count, 0);
    EXPECT_FALSE(IsCellCovered(0, 0));
}

TEST_F(TableGeometry, CoincidentPointsMoveAside)
{
    AddRectangle(-100, -100, 0, 0); // its point 2 is the other's point 0
    AddRectangle(0, 0, 100, 100);
    BuildTableGeometry();
    const TableOutlineMesh &m = gTableMesh;
    ASSERT_GE(m.vertexCount, 10);     // GLU may add a vertex where the corners meet
    EXPECT_FLOAT_EQ(m.x[0], 205.01f); // a first point equals its closing copy
    EXPECT_FLOAT_EQ(m.x[4], 205.0f);
    EXPECT_FLOAT_EQ(m.x[2], 255.01f); // the shared corner, in the first outline
    EXPECT_FLOAT_EQ(m.x[5], 255.01f); // and the second outline's first point (before its closing copy)
    EXPECT_FLOAT_EQ(m.x[9], 255.0f);
    EXPECT_FLOAT_EQ(m.y[2], 255.0f);
}

TEST_F(TableGeometry, QueriesClassSquaresOfASquareTable)
{
    AddRectangle(-100, -100, 100, 100); // grid 205 to 305
    BuildTableGeometry();
    struct {
        int32_t x, y, size, expected;
    } cases[] = {
        {220, 220, 50, 1}, {0, 0, 100, 0},    {200, 200, 20, 2},
        {290, 240, 30, 2}, {185, 220, 20, 0}, // shares only the table's edge
        {0, 0, 512, 2},
    };
    for (auto c : cases)
        EXPECT_EQ(TableAreaQuery(c.x, c.y, c.size), c.expected) << c.x << "," << c.y << " " << c.size;
}

TEST_F(TableGeometry, TreeAgreesWithClippingEveryTriangle)
{
    TablePolygon &l = AddOutline({{-300, -300}, {300, -300}, {300, 0}, {0, 0}, {0, 300}, {-300, 300}});
    l.curved[1] = 1;
    AddRing(150, 150, 80, 9, 1);
    BuildTableGeometry();
    std::mt19937 random(7);
    int seen[3] = {};
    for (int k = 0; k < 3000; k++) {
        int32_t size = 1 << (random() % 7), x = random() % (512 - size), y = random() % (512 - size);
        double covered = 0;
        const TableOutlineMesh &m = gTableMesh;
        for (int32_t t = 0; t < m.triangleCount; t++) {
            const int32_t *v = m.triangles[t];
            const float tx[3] = {m.x[v[0]], m.x[v[1]], m.x[v[2]]}, ty[3] = {m.y[v[0]], m.y[v[1]], m.y[v[2]]};
            covered += TableTriangleClippedArea(tx, ty, x, y, size);
        }
        int32_t q = TableAreaQuery(x, y, size);
        seen[q]++;
        double whole = double(size) * size;
        if (covered < 1e-6) {
            EXPECT_EQ(q, 0) << x << "," << y << " " << size;
        } else if (covered < whole * (1 - 1e-4)) {
            EXPECT_EQ(q, 2) << x << "," << y << " " << size << " covered " << covered;
        }
        if (q == 1) {
            EXPECT_NEAR(covered, whole, whole * 1e-4);
        }
    }
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[1], 100);
    EXPECT_GT(seen[2], 100);
}

TEST_F(TableGeometry, ClippedAreaOfTrianglesAgainstSquares)
{
    const float tx[3] = {0, 4, 0}, ty[3] = {0, 0, 4}; // area 8
    struct {
        float x, y, size;
        double area;
    } cases[] = {
        {0, 0, 8, 8}, {0, 0, 2, 4}, {2, 2, 2, 0}, {-10, -10, 5, 0}, {4, 0, 2, 0}, {1, 1, 1, 1}, {-1, -1, 2, 1},
    };
    for (auto c : cases)
        EXPECT_NEAR(TableTriangleClippedArea(tx, ty, c.x, c.y, c.size), c.area, 1e-9) << c.x << " " << c.size;
}

TEST_F(TableGeometry, MasksMarkTheCellsUnderTheTable)
{
    AddRectangle(-100, -100, 100, 100);
    BuildTableGeometry();
    std::memset(gTerrainTableMasks.near, 0, sizeof gTerrainTableMasks.near); // it only ever grows
    TerrainBuildTableMasks();
    EXPECT_TRUE(IsCellCovered(0, 0));
    EXPECT_TRUE(IsCellCovered(-95, 90));
    EXPECT_FALSE(IsCellCovered(-110, 0));
    EXPECT_FALSE(IsCellCovered(0, 110));
    EXPECT_FALSE(IsCellCovered(5000, 0));
    EXPECT_FALSE(IsCellCovered(NAN, 0));
    int32_t covered = 0;
    for (uint16_t v : gTerrainTableMasks.cover)
        covered += v == kTableCellCovered;
    EXPECT_NEAR(covered, 50 * 50, 2 * 50); // 4-unit cells over a 200 x 200 table
    int32_t i = static_cast<int32_t>(-100 * 0.25f + 128) - 8, j = 128;
    EXPECT_EQ(gTerrainTableMasks.near[i * kTerrainCells + j], 1);
    EXPECT_EQ(gTerrainTableMasks.near[(i - 2) * kTerrainCells + j], 0);
}

/** Builds the geometry, the masks and the legs of the current outlines. */
void PlaceLegs()
{
    BuildTableGeometry();
    TerrainBuildTableMasks();
    PlaceTableLegs();
}

/** @return true when the leg's cell and the four diagonal cells 15 units out are on the table. */
bool Stands(const TableLeg &leg)
{
    const Vector4 &p = leg.position;
    return IsCellCovered(p.x, p.y) && IsCellCovered(p.x - 15, p.y - 15) && IsCellCovered(p.x + 15, p.y - 15) &&
           IsCellCovered(p.x - 15, p.y + 15) && IsCellCovered(p.x + 15, p.y + 15);
}

/** @return whether a leg stands within reach of a designed point (the mesh stands 2 units off it). */
bool LegNear(float x, float y, float reach)
{
    for (int32_t k = 0; k < gTableLegs.count; k++)
        if (std::hypot(gTableLegs.legs[k].position.x - (x - 2), gTableLegs.legs[k].position.y - (y - 2)) < reach)
            return true;
    return false;
}

TEST_F(TableGeometry, LegsStandUnderEveryOuterCorner)
{
    using Points = std::vector<std::pair<float, float>>;
    const struct {
        const char *what;
        Points outline;
        Points outer; ///< its outer corners: a leg stands near each
        Points inner; ///< its inner corners: none stands there
        int32_t legs; ///< legs in all
    } kCases[] = {
        {"a board",
         {{-300, -150}, {300, -150}, {300, 150}, {-300, 150}},
         {{-300, -150}, {300, -150}, {300, 150}, {-300, 150}},
         {},
         4},
        {"an L drawn with its notch at the centre of its frame",
         {{489.6f, -374.4f},
          {-374.4f, -374.4f},
          {-374.4f, 316.8f},
          {-28.8f, 316.8f},
          {-28.8f, -28.8f},
          {489.6f, -28.8f}},
         {{489.6f, -374.4f}, {-374.4f, -374.4f}, {-374.4f, 316.8f}, {-28.8f, 316.8f}, {489.6f, -28.8f}},
         {{-28.8f, -28.8f}},
         5},
        // Its sharper corners hold their legs further in; two more stand where the frame's upper corners walk in.
        {"a triangle", {{-300, -200}, {300, -200}, {0, 250}}, {{-300, -200}, {300, -200}, {0, 250}}, {}, 5},
    };
    for (const auto &c : kCases) {
        ResetTableOutlines();
        TablePolygon &outline = AddOutline({});
        for (auto p : c.outline)
            outline.points[outline.count++] = Vector4(p.first, p.second, 0.0f, 0.0f);
        PlaceLegs();
        EXPECT_EQ(gTableLegs.count, c.legs) << c.what;
        for (int32_t k = 0; k < gTableLegs.count; k++) {
            EXPECT_EQ(gTableLegs.legs[k].active, 1) << c.what << " " << k;
            EXPECT_TRUE(Stands(gTableLegs.legs[k])) << c.what << " " << k;
            EXPECT_EQ(gTableLegs.legs[k].position.z, kTableLegHeight);
        }
        for (auto p : c.outer)
            EXPECT_TRUE(LegNear(p.first, p.second, 70.0f)) << c.what << ": no leg at " << p.first << ", " << p.second;
        for (auto p : c.inner)
            EXPECT_FALSE(LegNear(p.first, p.second, 40.0f)) << c.what << ": a leg at " << p.first << ", " << p.second;
    }
}

TEST_F(TableGeometry, TablesWithoutCornersStandOnTheirFrame)
{
    AddRing(0, 0, 300, 41, 0); // 42 gathered vertices, none a corner: a large table gets eight
    PlaceLegs();
    EXPECT_EQ(gTableLegs.count, 8);
    ResetTableOutlines();
    AddRing(0, 0, 300, 40, 0); // a smaller one four
    PlaceLegs();
    ASSERT_EQ(gTableLegs.count, 4);
    for (int32_t k = 0; k < 4; k++)
        EXPECT_TRUE(Stands(gTableLegs.legs[k])) << k;
    // 10 % in from the corner of the rectangle round the mesh, then on towards the centre until it stands.
    EXPECT_LT(gTableLegs.legs[0].position.x, -150.0f);
    EXPECT_LT(gTableLegs.legs[0].position.y, -150.0f);
}

TEST_F(TableGeometry, PointsOffAnLShapedTopMoveOntoItsNearestPart)
{
    // The notch is the square (0..200, 0..200) of a table from -200 to 200; the drawn top stands 2 units off.
    AddOutline({{-200, -200}, {200, -200}, {200, 0}, {0, 0}, {0, 200}, {-200, 200}});
    BuildTableGeometry();
    EXPECT_TRUE(TableTopContains(-100, -100));
    EXPECT_TRUE(TableTopContains(100, -100));
    EXPECT_FALSE(TableTopContains(100, 100)); // in the notch
    EXPECT_FALSE(TableTopContains(-300, 0));  // beyond the table
    const struct {
        float x, y;         ///< off the table
        float nearX, nearY; ///< the nearest point of its edge
    } kCases[] = {{150, 50, 150, -2}, {50, 150, -2, 150}, {-300, 0, -202, 0}, {0, 300, 0, 198}};
    for (const auto &c : kCases) {
        float x = c.x, y = c.y;
        ASSERT_EQ(MoveOntoTableTop(x, y, 8.0f), 1) << c.x << ", " << c.y;
        EXPECT_TRUE(TableTopContains(x, y)) << c.x << ", " << c.y;
        EXPECT_NEAR(std::hypot(x - c.nearX, y - c.nearY), 8.0f, 0.5f) << c.x << ", " << c.y;
    }
    float x = -50, y = -50;
    EXPECT_EQ(MoveOntoTableTop(x, y, 8.0f), 0); // on the table: left where it is
    EXPECT_EQ(x, -50);
    ClearTablePolygons();
    BuildTableGeometry();
    x = 100;
    EXPECT_EQ(MoveOntoTableTop(x, y, 8.0f), 0); // no table at all
    EXPECT_FALSE(TableTopContains(0, 0));
}

TEST_F(TableGeometry, TenFullOutlinesAreBuiltWhole)
{
    AddTenFullOutlines();
    PlaceLegs();
    const TableOutlineMesh &m = gTableMesh;
    EXPECT_EQ(m.contourCount, kMaxTablePolygons);
    EXPECT_EQ(m.vertexCount, kTableOutlineVertices);
    double expected = 0;
    for (int32_t i = 0; i < kMaxTablePolygons; i++)
        expected += OutlineGridArea(i);
    ExpectCoverage(expected, "ten outlines");
    BuildTableSideVertices();
    EXPECT_EQ(gTableSides.sideCount, kMaxTablePolygons * (2 * kTableMaxExpandedPoints + 2));
    int32_t active = 0;
    for (int32_t k = 0; k < gTableLegs.count; k++)
        active += gTableLegs.legs[k].active;
    EXPECT_EQ(gTableSides.totalCount, gTableSides.sideCount + active * kTableLegVertices);
}

TEST_F(TableGeometry, CrossingOutlinesBeyondTheVertexCapacityStayInBounds)
{
    // Ten stars of 64 curved edges, each turned a little: every pair crosses over a hundred times.
    for (int32_t k = 0; k < kMaxTablePolygons; k++) {
        TablePolygon &star = AddRing(0, 0, 450, kTablePolygonPoints, 1);
        for (int32_t i = 0; i < kTablePolygonPoints; i++) {
            float a = 6.2831853f * (static_cast<float>(i) + 0.13f * static_cast<float>(k)) / kTablePolygonPoints;
            float r = i % 2 == 0 ? 450.0f : 150.0f;
            star.points[i] = Vector4(r * std::cos(a), r * std::sin(a), 0, 0);
        }
    }
    BuildTableGeometry();
    const TableOutlineMesh &m = gTableMesh;
    EXPECT_EQ(m.vertexCount, kTableMaxVertices); // the tessellator asked for more than there is room for
    EXPECT_GT(m.triangleCount, 0);
    for (int32_t t = 0; t < m.triangleCount; t++)
        for (int32_t v : m.triangles[t])
            ASSERT_TRUE(v >= 0 && v < m.vertexCount) << t;
    EXPECT_GE(TableAreaQuery(0, 0, 512), 0);
}

TEST_F(TableGeometry, SkirtRunsRoundEachContourAndJoinsThem)
{
    AddRectangle(-100, -100, 100, 100);
    AddRectangle(200, 200, 300, 300);
    PlaceLegs();
    BuildTableSideVertices();
    const TableSides &s = gTableSides;
    ASSERT_EQ(s.sideCount, 2 * (2 * 5 + 2));
    const TableSideVertex &lead = s.vertices[0], &top = s.vertices[1], &bottom = s.vertices[2];
    EXPECT_EQ(lead.x, top.x);
    EXPECT_EQ(lead.z, 0.0f);
    EXPECT_EQ(bottom.z, kTableSideDepth);
    EXPECT_EQ(bottom.v, 1.0f);
    EXPECT_EQ(top.nx, 0.0f);
    EXPECT_EQ(top.nz, 0.0f);
    const TableSideVertex &closing = s.vertices[11], &lastBottom = s.vertices[10];
    EXPECT_EQ(closing.x, lastBottom.x);
    EXPECT_EQ(closing.z, lastBottom.z);
    EXPECT_NEAR(lastBottom.u, 0.01f * 400, 1e-3f); // round a 400-unit grid perimeter
    const TableSideVertex &leg = s.vertices[s.sideCount + 2];
    EXPECT_EQ(leg.z, gTableLegs.legs[0].position.z);
    EXPECT_EQ(leg.v, 50.0f);
    EXPECT_EQ(s.vertices[s.sideCount].z, gTableLegs.legs[0].position.z + kTableLegLength);
}

} // namespace
