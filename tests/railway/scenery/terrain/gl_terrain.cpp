/** @file gl_terrain.cpp The terrain drawn through the OpenGL device with the generated terrain and tunnel scenes:
 *  the ground shows its texture, a brush stroke raises a hill that stands above the table top, track under a hill
 *  gets portals that draw, and the plan view's ground stays one colour over hills and paint. Pictures are written
 *  as gl_terrain_<name>.png beside the test results. */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_material.h"
#include "platform/files/files.h"
#include "railway/scenery/terrain/terrain_scene.h"
#include "railway/scenery/terrain/tunnels.h"
#include "tests/engine/render/gl_scene_fixture.h"
#include "tests/platform/test_png.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"
#include "tools/writers/terrain_scene_writer.h"

namespace {

const GfxMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

class TerrainGL : public SceneGLTest {
protected:
    TerrainGL() : SceneGLTest(160, 120, 256) {}
    void SetUp() override
    {
        SceneGLTest::SetUp();
        ResetTerrainState();
        TerrainInstallEngineScene();
    }
    void TearDown() override
    {
        InstallTunnelSet(nullptr);
        tunnels_.reset();
        ReleaseTerrainAndTableBuffers();
        ResetTerrainServices();
        dev_->SetStreamSource(0, nullptr, 0);
        SceneGLTest::TearDown();
    }

    /** A square table of half size h and the terrain's first build over it. */
    void Start(float h)
    {
        AddRectangle(-h, -h, h, h);
        ASSERT_EQ(TerrainInit(32, 32, 17.65625f), 1);
        TerrainRebuildWithTable();
    }

    /** Looks straight down on the table: 1 unit to the pixel across 160 x 120 units. */
    void FromAbove()
    {
        const GfxMatrix view = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1000, 1}};
        const GfxMatrix projection = {{2.0f / 160, 0, 0, 0, 0, 2.0f / 120, 0, 0, 0, 0, 1 / 2000.0f, 0, 0, 0, 0, 1}};
        SetView(view, projection);
    }

    /** Looks along +y at the table's front: 1 unit to the pixel, the table top across the middle row. */
    void FromTheFront(float across = 160)
    {
        const GfxMatrix view = {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1000, 1}};
        const GfxMatrix projection = {
            {2.0f / across, 0, 0, 0, 0, 2.0f / (across * 0.75f), 0, 0, 0, 0, 1 / 2000.0f, 0, 0, 0, 0, 1}};
        SetView(view, projection);
    }

    /** Looks along -x from the +x side: across units over the picture, the table top across the middle row. */
    void FromPlusX(float across)
    {
        const GfxMatrix view = {{0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1000, 1}};
        const GfxMatrix projection = {
            {2.0f / across, 0, 0, 0, 0, 2.0f / (across * 0.75f), 0, 0, 0, 0, 1 / 2000.0f, 0, 0, 0, 0, 1}};
        SetView(view, projection);
    }

    void SetView(const GfxMatrix &view, const GfxMatrix &projection)
    {
        dev_->SetTransform(GFX_TS_WORLD, &kIdentity);
        dev_->SetTransform(GFX_TS_VIEW, &view);
        dev_->SetTransform(GFX_TS_PROJECTION, &projection);
        SetStates();
    }

    void SetStates()
    {
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1); // left on each frame by the default states
        dev_->SetRenderState(GFX_RS_AMBIENT, 0xFFA0A0A0);
    }

    /** One frame of the ground alone (no table, no overlay). */
    std::vector<uint32_t> Ground(uint32_t clear = 0xFF0000FFu)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, clear, 1.0f, 0);
        TerrainRenderWithoutTable();
        return Picture();
    }

    uint32_t At(const std::vector<uint32_t> &p, uint32_t x, uint32_t y) const { return p[y * width_ + x]; }

    void Save(const char *name, const std::vector<uint32_t> &p) const
    {
        WritePng((std::string("gl_terrain_") + name + ".png").c_str(), p, width_, height_);
    }

    std::unique_ptr<TunnelSet> tunnels_;
};

int Channel(uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 255);
}

TEST_F(TerrainGL, FlatGroundShowsTheGrassTextureShadedAndNothingOutsideTheTable)
{
    Start(50);
    for (int32_t k = 0; k < kTerrainTextures; k++)
        EXPECT_NE(gTerrainMesh.textures[k], nullptr) << k;
    EXPECT_NE(gTerrainMesh.backdropModel, 0u);
    FromAbove();
    std::vector<uint32_t> p = Ground();
    Save("flat", p);
    // Flat ground is shaded grey 202 of 255 over the texture, whose colour averages the material's two.
    const uint32_t grass = TerrainGroundColour(0);
    int sums[3] = {0, 0, 0}, n = 0;
    for (uint32_t y = 40; y < 80; y++)
        for (uint32_t x = 60; x < 100; x++, n++)
            for (int c = 0; c < 3; c++)
                sums[c] += Channel(At(p, x, y), 16 - 8 * c);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(sums[c] / n, Channel(grass, 16 - 8 * c) * 202 / 255, 12) << "channel " << c;
    // The texture is not a flat colour: its noise shows.
    int spread = 0;
    for (uint32_t x = 60; x < 100; x++)
        spread = std::max(spread, std::abs(Channel(At(p, x, 60), 8) - Channel(At(p, 60, 60), 8)));
    EXPECT_GT(spread, 4);
    EXPECT_TRUE(RgbNear(At(p, 10, 10), 0x0000FF)); // beyond the table: the clear colour
}

TEST_F(TerrainGL, ABrushStrokeRaisesAHillAboveTheTableTop)
{
    Start(70);
    FromTheFront();
    std::vector<uint32_t> flat = Ground();
    for (int k = 0; k < 12; k++)
        TerrainHeightBrush(0, 0, 40, kTerrainBrushRaise);
    EXPECT_GT(TerrainHeightAt(0, 0), 10.0f);
    EXPECT_LT(TerrainHeightAt(65, 0), TerrainHeightAt(20, 0));
    std::vector<uint32_t> hill = Ground();
    Save("hill", hill);
    // Row 60 is the table top: above it the flat ground drew nothing and the hill stands in the middle.
    EXPECT_TRUE(RgbNear(At(flat, 80, 55), 0x0000FF));
    EXPECT_FALSE(RgbNear(At(hill, 80, 55), 0x0000FF, 40));
    EXPECT_FALSE(RgbNear(At(hill, 80, 52), 0x0000FF, 40));
    EXPECT_TRUE(RgbNear(At(hill, 5, 55), 0x0000FF)); // beyond the brush the ground stays at the table top
    EXPECT_TRUE(RgbNear(At(hill, 155, 55), 0x0000FF));
}

TEST_F(TerrainGL, TrackUnderAHillGetsPortalsThatDraw)
{
    MKSetModelLoadScale(1.0f);
    tunnels_ = std::make_unique<TunnelSet>();
    ASSERT_NE(tunnels_->GetPortalModel(), 0u);
    ASSERT_NE(tunnels_->GetMouthModel(), 0u);
    InstallTunnelSet(tunnels_.get());
    SetHeights(-80, -80, 80, 80, 2000);
    LayStraightsFrom(150, 2, 0, 18);
    Start(200);
    uint32_t portals = 0;
    for (uint32_t k = 0; k < tunnels_->pieceCount; k++)
        portals += tunnels_->pieces[k].kind;
    ASSERT_EQ(portals, 2u);
    // From the +x side along the track, through the engine's camera as the World draws: the hill stands over
    // the table with its near portal in front.
    const Vector4 eye(190, 2, -30), target(70, 2, -12), up(0, 0, -1);
    MKSetCamera(&eye, &target, &up);
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT,
                    MK_TRANSFORM_DEFAULT); // the camera's view and projection
    SetStates();
    std::vector<uint32_t> ground = Ground();
    Save("tunnel_ground", ground);
    MKSetNoDefer(1);
    EXPECT_EQ(tunnels_->DrawPieces(), tunnels_->pieceCount);
    MKSetNoDefer(0);
    EXPECT_EQ(tunnels_->DrawSorted(), 2u); // the ground round each portal, and its mouth
    std::vector<uint32_t> pieces = Picture();
    Save("tunnel", pieces);
    int changed = 0;
    for (size_t k = 0; k < pieces.size(); k++)
        changed += !RgbNear(pieces[k], ground[k], 8);
    EXPECT_GT(changed, 20);
}

} // namespace

namespace {

/** The plan view's ground at 1 unit a pixel from above: the world's Track Laying ground and light. */
class TerrainPlanGL : public TerrainGL {
protected:
    void SetUp() override
    {
        TerrainGL::SetUp();
        TerrainServices &services = GetTerrainServices();
        services.trackLayingGround = [] { return 1; };
        services.setTrackLayingLight = [] {
            MKSetLightMapParams(0.0f, 0.2f, 0.0f, 0.5f);
            MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
        };
    }
};

TEST_F(TerrainPlanGL, HillsAndPaintLeaveThePlanGroundOneColour)
{
    Start(70);
    for (int k = 0; k < 12; k++)
        TerrainHeightBrush(-30, 0, 30, kTerrainBrushRaise); // steep flanks: rock all round
    TerrainPaintBrush(40, 20, 20, 5);
    FromAbove();
    std::vector<uint32_t> p = Ground(0xFF80B080u);
    Save("plan", p);
    // Every pixel of the table's middle, hill, flanks and patch included, is the flat ground's colour.
    const uint32_t flat = At(p, 145, 5); // a corner of the table, far from both
    uint32_t off = 0;
    for (uint32_t y = 20; y < 100; y++)
        for (uint32_t x = 20; x < 140; x++)
            off += RgbNear(At(p, x, y), flat, 3) ? 0 : 1;
    EXPECT_EQ(off, 0u);
}

} // namespace
