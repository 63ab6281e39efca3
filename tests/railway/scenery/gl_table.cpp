/** @file gl_table.cpp The table's skirt drawn through the OpenGL device: lit by the ambient light alone,
 *  and the same picture again after the buffers were released and restored. */
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "railway/scenery/table_render.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/scenery/table_fixture.h"

namespace {

class TableGL : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        ResetTableOutlines();
        gTableRender = TableRenderState{};
        g_pD3DDevice = dev_;
    }
    void TearDown() override
    {
        ReleaseTableBuffers();
        dev_->SetStreamSource(0, nullptr, 0);
        dev_->SetIndices(nullptr, 0);
        g_pD3DDevice = nullptr;
        GfxGLTest::TearDown();
    }

    /** Looks along +y at the table's front edge: 800 units across, 60 high, z down the screen. */
    void LookAtTheFrontSkirt()
    {
        const GfxMatrix view = {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1000, 1}};
        const GfxMatrix projection = {{1 / 400.0f, 0, 0, 0, 0, 1 / 30.0f, 0, 0, 0, 0, 1 / 2000.0f, 0, 0, 0, 0, 1}};
        const GfxMatrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        dev_->SetTransform(GFX_TS_WORLD, &identity);
        dev_->SetTransform(GFX_TS_VIEW, &view);
        dev_->SetTransform(GFX_TS_PROJECTION, &projection);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_AMBIENT, 0xFF404040);
        GfxLight light = {};
        light.type = GFX_LIGHT_DIRECTIONAL;
        light.diffuse = {1, 1, 1, 1};
        light.direction = {0, 1, 0}; // straight onto the front skirt, were its normals used
        dev_->SetLight(0, &light);
        dev_->LightEnable(0, 1);
    }

    /** Draws one frame of the table and returns the picture. */
    std::vector<uint32_t> Frame()
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        RenderTable();
        std::vector<uint32_t> picture(kWidth * kHeight);
        EXPECT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, picture.data()), GFX_OK);
        return picture;
    }
};

TEST_F(TableGL, SkirtShowsTheAmbientLightOnlyAndSurvivesARestore)
{
    AddRectangle(-300, -200, 300, 200);
    SetTableLegsVisible(0);
    LookAtTheFrontSkirt();
    std::vector<uint32_t> first = Frame();
    // The skirt hangs from z = 0 to 10: rows 24 to 32 of the 48; above it nothing is drawn.
    EXPECT_TRUE(RgbNear(first[27 * kWidth + 32], 0xFF404040, 4));
    EXPECT_TRUE(RgbNear(first[27 * kWidth + 12], 0xFF404040, 4));
    EXPECT_TRUE(RgbNear(first[20 * kWidth + 32], 0xFF000000));
    EXPECT_TRUE(RgbNear(first[40 * kWidth + 32], 0xFF000000));

    ReleaseTableBuffers();
    CreateTableBuffers();
    std::vector<uint32_t> restored = Frame();
    EXPECT_EQ(restored, first);

    SetTableLegsVisible(1); // the legs reach down to the floor
    std::vector<uint32_t> legs = Frame();
    int32_t lit = 0;
    for (uint32_t y = 34; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) lit += (legs[y * kWidth + x] & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 0);
}

} // namespace
