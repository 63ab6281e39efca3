/** @file test_terrain_mesh.cpp The terrain mesh: quadtree stitching, the fill into whole triangles, the cut
 *  at the table outline and the draw. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "railway/track/track_edit.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

class TerrainMeshTest : public ::testing::Test {
protected:
    void SetUp() override { device_ = StartTerrain(); }
    void TearDown() override { StopTerrain(device_); }
    std::vector<GfxRecordedCall> Calls(const char *name) const
    {
        std::vector<GfxRecordedCall> out;
        for (const GfxRecordedCall &c : device_->calls)
            if (std::string(c.name) == name)
                out.push_back(c);
        return out;
    }
    GfxRecordingDevice *device_ = nullptr;
};

/** @return the table's area in world units from its triangles. */
double TableArea()
{
    double area = 0;
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++) {
        const int32_t *v = gTableMesh.triangles[t];
        double x[3], y[3];
        for (int k = 0; k < 3; k++)
            x[k] = (gTableMesh.x[v[k]] - 256.0) * 2.0, y[k] = (gTableMesh.y[v[k]] - 256.0) * 2.0;
        area += std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])) / 2.0;
    }
    return area;
}

/** @return the area of the triangles of one range of chunk 0. */
double RangeArea(const TerrainRange &r)
{
    int32_t count;
    const TerrainVertex *v = TerrainFilledVertices(0, count);
    double area = 0;
    for (int32_t k = r.first; k + 2 < r.end; k += 3) {
        if (k % kTerrainMainCapacity > kTerrainMainCapacity - 3)
            continue;
        area += std::fabs((v[k + 1].x - v[k].x) * (v[k + 2].y - v[k].y) -
                          (v[k + 1].y - v[k].y) * (v[k + 2].x - v[k].x)) /
                2.0;
    }
    return area;
}

/** @return the distance of (x, y) from the nearest edge of a table triangle that lies on an outline. */
double OutlineDistance(float x, float y)
{
    double best = 1e30;
    for (int32_t t = 0; t < gTableMesh.triangleCount; t++)
        for (int32_t e = 0; e < 3; e++) {
            int32_t a = gTableMesh.triangles[t][e], b = gTableMesh.triangles[t][(e + 1) % 3];
            if (!TableIsOutlineEdge(a, b))
                continue;
            double ax = (gTableMesh.x[a] - 256.0) * 2, ay = (gTableMesh.y[a] - 256.0) * 2;
            double bx = (gTableMesh.x[b] - 256.0) * 2, by = (gTableMesh.y[b] - 256.0) * 2;
            double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            double u = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - ax - u * dx, y - ay - u * dy));
        }
    return best;
}

/** @return the distance of (x, y) from the nearest outline point. */
double CornerDistance(float x, float y)
{
    double best = 1e30;
    for (int32_t k = 0; k < gTableMesh.vertexCount; k++)
        best = std::min(best, std::hypot(x - (gTableMesh.x[k] - 256.0) * 2, y - (gTableMesh.y[k] - 256.0) * 2));
    return best;
}

/** @return 1 when consecutive contour points a, a + 1 are both corners of some table triangle edge. */
int32_t EveryContourEdgeIsAnOutlineEdge()
{
    for (int32_t c = 0; c < gTableMesh.contourCount; c++)
        for (int32_t k = gTableMesh.contours[c].first; k + 1 < gTableMesh.contours[c].last; k++)
            if (!TableIsOutlineEdge(k, k + 1))
                return 0;
    return 1;
}

struct TableCase {
    const char *name;
    void (*build)();
};

const TableCase kTables[] = {
    {"square", [] { AddRectangle(-301, -251, 299, 249); }},
    {"curved ring", [] { AddRing(10, -20, 330, 12, 1); }},
    {"two outlines",
     [] {
         AddRectangle(-450, -300, -50, 300);
         AddRing(250, 0, 180, 9, 0);
     }},
};

TEST_F(TerrainMeshTest, FlatGroundCoversExactlyTheTableAndOutlineCutsLieAtTableTop)
{
    for (const TableCase &table : kTables) {
        SCOPED_TRACE(table.name);
        ResetTableOutlines();
        table.build();
        TerrainRebuildWithTable();
        double area = RangeArea(gTerrainMesh.ranges[0][0].inside) + RangeArea(gTerrainMesh.ranges[0][0].edge);
        EXPECT_NEAR(area, TableArea(), TableArea() * 1e-4);
        EXPECT_TRUE(EveryContourEdgeIsAnOutlineEdge());
        EXPECT_FALSE(TableIsOutlineEdge(gTableMesh.contours[0].first, gTableMesh.contours[0].first + 2));

        // Raised ground: every point cut on an outline edge is pinned to the table top.
        SetHeights(-1000, -1000, 1000, 1000, 3000);
        TerrainRebuildWithTable();
        int32_t count, cuts = 0;
        const TerrainVertex *v = TerrainFilledVertices(0, count);
        for (int32_t m = 0; m < kTerrainMaterials; m++) {
            const TerrainRange &r = gTerrainMesh.ranges[0][m].edge;
            for (int32_t k = r.first; k < r.end; k++) {
                bool onGrid = std::fmod(v[k].x, 4.0f) == 0 && std::fmod(v[k].y, 4.0f) == 0;
                // Cut points on the outline; near a corner every fan edge passes within the tolerance.
                if (v[k].diffuse == 0 || onGrid || OutlineDistance(v[k].x, v[k].y) > 1e-4 ||
                    CornerDistance(v[k].x, v[k].y) < 0.05)
                    continue;
                EXPECT_FLOAT_EQ(v[k].z, kTerrainTableTopZ) << v[k].x << "," << v[k].y;
                cuts++;
            }
        }
        EXPECT_GT(cuts, 0);
        SetHeights(-1000, -1000, 1000, 1000, 0);
    }
}

TEST_F(TerrainMeshTest, NoTableMeansNoLeavesAndNothingDrawn)
{
    TerrainRebuildWithTable();
    EXPECT_EQ(gTerrainMesh.leafCount, 0);
    EXPECT_EQ(gTerrainMesh.triangleCount, 0);
    TerrainRenderWithoutTable();
    EXPECT_TRUE(Calls("DrawPrimitive").empty());
}

TEST_F(TerrainMeshTest, SplitNeighboursGiveTheirMidpointsSoNoTJunctionOpens)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    int32_t flatTriangles = gTerrainMesh.triangleCount;
    for (int k = 0; k < 6; k++)
        TerrainHeightBrush(37, -81, 90, kTerrainBrushRaise);
    TerrainPaintBrush(-200, 150, 30, 5);
    // The brush cleared used bits only in its footprint: rebuild from a clean slate of flags.
    for (TerrainVertexWord &w : gTerrainGrid.v)
        w.flags &= ~kTerrainFlagUsed;
    TerrainRebuildMesh();
    EXPECT_GT(gTerrainMesh.triangleCount, flatTriangles);
    for (int32_t t = 0; t < gTerrainMesh.triangleCount; t++) {
        const TerrainTriangle &tri = gTerrainMesh.triangles[t];
        for (int e = 0; e < 3; e++) {
            int32_t ax = tri.x[e], ay = tri.y[e], bx = tri.x[(e + 1) % 3], by = tri.y[(e + 1) % 3];
            if (ax != bx && ay != by)
                continue; // diagonals run inside their leaf
            int32_t sx = (bx > ax) - (bx < ax), sy = (by > ay) - (by < ay);
            for (int32_t x = ax + sx, y = ay + sy; x != bx || y != by; x += sx, y += sy)
                ASSERT_FALSE(TerrainWord(x, y).flags & kTerrainFlagUsed)
                    << "vertex " << x << "," << y << " inside edge of triangle " << t;
        }
    }
}

TEST_F(TerrainMeshTest, FlatSingleMaterialGroundStaysInLargeBlocks)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    int32_t largest = 0;
    for (int32_t n = 0; n < gTerrainMesh.leafCount; n++)
        largest = std::max<int32_t>(largest, (gTerrainMesh.leaves[n] >> 18) & 511);
    EXPECT_GE(largest, 32);
    EXPECT_LT(gTerrainMesh.triangleCount, 256 * 256 / 4);
}

TEST_F(TerrainMeshTest, ChunkPoolsHoldWholeTrianglesOnly)
{
    AddRectangle(-400, -400, 400, 400);
    for (int k = 0; k < 4; k++)
        TerrainHeightBrush(0, 0, 100, kTerrainBrushRaise);
    // A portal chunk over the hill: far more than 170 triangles in 512-vertex buffers.
    GetTerrainServices().tunnelListCount = [] { return 1; };
    GetTerrainServices().tunnelChunkAt = [](int32_t x, int32_t y) -> uint8_t {
        return x >= 100 && x < 156 && y >= 100 && y < 156 ? 1 : 0;
    };
    TerrainRebuildWithTable();
    EXPECT_GT(gTerrainMesh.emitted[1], 3 * kTerrainChunkCapacity);
    device_->calls.clear();
    TerrainRender(1);
    std::vector<GfxRecordedCall> draws = Calls("DrawPrimitive");
    ASSERT_FALSE(draws.empty());
    for (const GfxRecordedCall &d : draws) {
        EXPECT_EQ(d.a, uint32_t(GFX_PT_TRIANGLELIST));
        EXPECT_LE(d.b + 3 * d.c, uint32_t(kTerrainChunkCapacity));
    }
    int32_t count;
    const TerrainVertex *v = TerrainFilledVertices(1, count);
    for (int32_t b = 1; b * kTerrainChunkCapacity < count; b++) // the two slots left over stay empty
        EXPECT_EQ(v[b * kTerrainChunkCapacity - 1].diffuse, 0u);
    std::vector<GfxRecordedCall> made = Calls("CreateVertexBuffer");
    EXPECT_TRUE(made.empty()); // buffers made once by the fill are kept for the next
}

TEST_F(TerrainMeshTest, AutomaticMaterialsLeavePaintAlone)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    SetHeights(-100, -100, 100, 100, 4000);   // a plateau: snow on top, rock on its sides
    SetHeights(-300, -300, -260, -260, -200); // a pit deeper than a unit
    TerrainPaintBrush(0, 0, 20, 7);
    TerrainRebuild();
    EXPECT_EQ(TerrainWord(128, 128).material, 7);
    EXPECT_TRUE(TerrainWord(128, 128).flags & kTerrainFlagPainted);
    EXPECT_EQ(TerrainWord(128 + 20, 128).material, 2);      // on the plateau, unpainted
    EXPECT_EQ(TerrainWord(128 + 26, 128).material, 1);      // its edge
    EXPECT_EQ(TerrainWord(128 - 70, 128 - 70).material, 1); // the pit
    EXPECT_EQ(TerrainWord(128 + 60, 128 + 60).material, 0);
}

TEST_F(TerrainMeshTest, TrackLayingDrawsEveryMaterialWithItsGround)
{
    GfxTexture *ground = nullptr, *rock = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &ground), GFX_OK);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &rock), GFX_OK);
    AddRectangle(-400, -400, 400, 400);
    TerrainRebuildWithTable();
    TerrainPaintBrush(0, 0, 40, 3);
    gTerrainMesh.textures[3] = rock;
    gTerrainMesh.textures[kTerrainTrackLayingTexture] = ground;
    TerrainRenderWithoutTable();
    GfxTexture *bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, rock); // material 3 is the last drawn
    if (bound)
        bound->Release();
    GetTerrainServices().trackLayingGround = [] { return 1; };
    TerrainRenderWithoutTable();
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, ground);
    if (bound)
        bound->Release();
    device_->SetTexture(0, nullptr);
    gTerrainMesh.textures[3] = gTerrainMesh.textures[kTerrainTrackLayingTexture] = nullptr;
    ground->Release();
    rock->Release();
}

TEST_F(TerrainMeshTest, ReleasedPoolsEndTheFillUntilRecreated)
{
    AddRectangle(-400, -400, 400, 400);
    TerrainReleaseBuffers();
    TerrainRebuildWithTable();
    EXPECT_EQ(gTerrainMesh.emitted[0], 0);
    TerrainCreateBuffers();
    TerrainRebuild();
    EXPECT_GT(gTerrainMesh.emitted[0], 0);
}

TEST_F(TerrainMeshTest, TheTableDrawEndsWithTheOverlayThroughEitherTexturePath)
{
    AddRectangle(-300, -200, 300, 200);
    TerrainRebuildWithTable();
    struct Case {
        const char *name;
        int32_t reflections;
        uint32_t texcoords;
        uint32_t transform;
    };
    const Case cases[] = {
        {"environment map", 0, GFX_TCI_CAMERASPACEREFLECTIONVECTOR, GFX_TTFF_COUNT2},
        {"reflection", 1, GFX_TCI_CAMERASPACEPOSITION, GFX_TTFF_COUNT4 | GFX_TTFF_PROJECTED},
    };
    static GfxTexture *reflection = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &reflection), GFX_OK);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reflections)
            GetTerrainServices().reflectionTexture = [] { return reflection; };
        device_->calls.clear();
        EXPECT_EQ(TerrainRenderWithTable(), 1);
        std::vector<GfxRecordedCall> draws = Calls("DrawIndexedPrimitive");
        ASSERT_GE(draws.size(), 2u); // the sides, then the overlay
        EXPECT_EQ(draws.back().a, uint32_t(GFX_PT_TRIANGLELIST));
        bool texcoords = false, transform = false;
        for (const GfxRecordedCall &s : Calls("SetTextureStageState")) {
            texcoords |= s.a == 0 && s.b == GFX_TSS_TEXCOORDINDEX && s.c == c.texcoords;
            transform |= s.a == 0 && s.b == GFX_TSS_TEXTURETRANSFORMFLAGS && s.c == c.transform;
        }
        EXPECT_TRUE(texcoords);
        EXPECT_TRUE(transform);
        uint32_t index = 99;
        device_->GetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, &index);
        EXPECT_EQ(index, 0u); // put back after the draw
    }
    device_->SetTexture(0, nullptr);
    reflection->Release();
}

} // namespace

namespace {

/** Everything a terrain rebuild leaves for later builds, picking and the drawing to read. */
struct TerrainBuildResult {
    std::vector<uint8_t> masks, ranges, leaves, triangles, normals, materials, drawRanges;
    std::vector<TerrainVertex> filled;

    static TerrainBuildResult Take()
    {
        auto bytes = [](const void *p, size_t n) {
            const uint8_t *b = static_cast<const uint8_t *>(p);
            return std::vector<uint8_t>(b, b + n);
        };
        const TerrainMesh &m = gTerrainMesh;
        TerrainBuildResult r;
        r.masks = bytes(&gTerrainMasks, sizeof gTerrainMasks);
        std::vector<uint8_t> pickBounds = bytes(&gTerrainPickBounds, sizeof gTerrainPickBounds);
        r.masks.insert(r.masks.end(), pickBounds.begin(), pickBounds.end());
        r.ranges = bytes(m.heightRange, sizeof m.heightRange);
        std::vector<uint8_t> materialRanges = bytes(m.materialRange, sizeof m.materialRange);
        r.ranges.insert(r.ranges.end(), materialRanges.begin(), materialRanges.end());
        r.leaves = bytes(m.leaves, sizeof(TerrainLeaf) * m.leafCount);
        r.triangles = bytes(m.triangles, sizeof(TerrainTriangle) * m.triangleCount);
        r.normals = bytes(m.normals, sizeof m.normals);
        for (const TerrainVertexWord &w : gTerrainGrid.v)
            r.materials.push_back(w.material);
        r.drawRanges = bytes(m.ranges, sizeof m.ranges);
        int32_t count = 0;
        const TerrainVertex *v = TerrainFilledVertices(0, count);
        r.filled.assign(v, v + count);
        return r;
    }
    bool operator==(const TerrainBuildResult &o) const
    {
        return masks == o.masks && ranges == o.ranges && leaves == o.leaves && triangles == o.triangles &&
               normals == o.normals && materials == o.materials && drawRanges == o.drawRanges &&
               filled.size() == o.filled.size() &&
               std::memcmp(filled.data(), o.filled.data(), filled.size() * sizeof(TerrainVertex)) == 0;
    }
};

/** Moves a laid piece sideways, as a drag does. */
void Shift(uint32_t piece, float dy)
{
    TrackPiece &p = gTrackLayout.pieces[piece];
    Vector4 d(0, dy, 0, 0);
    p.position = p.position.Add(d);
    for (OpenEnd &end : p.ends)
        end.position = end.position.Add(d);
}

/**
 * A table with a hill the first row of track tunnels through, raised and painted ground the second row
 * runs over, a round hill the third row cuts through, rows of track, a raised row and a row along the
 * table's edge, then a run of edits, each followed by TerrainRebuild (partial where it can be) or by the
 * whole build; the result of each step is kept.
 */
std::vector<TerrainBuildResult> EditAndRebuild(int32_t partial)
{
    ResetTerrainState();
    TerrainCreateBuffers();
    AddRectangle(-400, -400, 400, 400);
    SetHeights(-80, -80, 80, 80, 2000);
    SetHeights(0, 100, 400, 220, 300);  // raised ground the second row's band ramps down into
    SetHeights(0, 172, 400, 210, 3500); // and a snowy ridge beside it, the ramps reaching its foot
    TerrainRebuildWithTable();
    for (int32_t n = 0; n < 4; n++)
        TerrainHeightBrush(220, -200, 70, kTerrainBrushRaise); // a round hill the third row cuts
    TerrainPaintBrush(200, 150, 40, 3);
    ResetTrackTables(Vector4(150, 2, 0), Vector4(-1, 0, 0), Vector4(0, -1, 0));
    const float rows[5][3] = {{150, 2, 0}, {300, 150, 0}, {300, -200, 0}, {0, 300, -6}, {200, 372, 0}};
    for (const auto &row : rows) {
        OpenEnd start{};
        start.position = Vector4(row[0], row[1], row[2]);
        start.forward = Vector4(-1, 0, 0);
        start.side = Vector4(0, -1, 0);
        start.up = start.forward.Cross(start.side);
        SetOpenEnd(start);
        for (int32_t k = 0; k < 18; k++)
            LayTrackType(TRACK_STRAIGHT);
    }
    auto rebuild = [partial] {
        if (partial) {
            TerrainRebuild();
            return;
        }
        TerrainBuildMasks();
        TerrainBuildPickBounds();
        TerrainRebuildMesh();
    };
    std::vector<TerrainBuildResult> results;
    rebuild();
    const std::function<void()> edits[] = {
        [] { Shift(25, 1.0f); },  // a piece on open ground
        [] { Shift(25, 7.5f); },  // further, onto new cells
        [] {},                    // nothing changed
        [] { Shift(3, 1.0f); },   // under the hill: the tunnel moves
        [] { Shift(60, 2.0f); },  // raised track
        [] { Shift(80, -3.0f); }, // beside the table's edge, whose triangles are cut
        [] { Shift(39, 1.0f); },  // across a slope: the cutting's shading reaches big leaves
        [] { Shift(41, -2.5f); },
        [] { DeletePiece(40); },                     // every later piece moves down a record
        [] { LayTrackType(TRACK_CURVE_R2); },        // one more piece
        [] { SetHeights(200, 200, 240, 240, 900); }, // the ground itself
    };
    for (const auto &edit : edits) {
        edit();
        rebuild();
        results.push_back(TerrainBuildResult::Take());
    }
    return results;
}

TEST(TerrainRebuildTest, PartialRebuildsAfterTrackEditsEqualWholeOnes)
{
    GfxRecordingDevice *device = new GfxRecordingDevice(640, 480);
    g_pD3DDevice = device;
    std::vector<TerrainBuildResult> whole = EditAndRebuild(0);
    std::vector<TerrainBuildResult> partial = EditAndRebuild(1);
    EXPECT_GE(gTerrainMesh.partialCount, 5) << "the edits on open ground were rebuilt in part";
    ASSERT_EQ(whole.size(), partial.size());
    for (size_t k = 0; k < whole.size(); k++)
        EXPECT_TRUE(whole[k] == partial[k]) << "edit " << k;
    StopTerrain(device);
}

} // namespace
