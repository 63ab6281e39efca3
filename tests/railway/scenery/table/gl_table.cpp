/** @file gl_table.cpp The table's skirt drawn through the OpenGL device: lit by the ambient light alone,
 *  and the same picture again after the buffers were released and restored. */
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/render/mk_texture.h"
#include "railway/scenery/table/table_plan.h"
#include "railway/scenery/table/table_render.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_route.h"
#include "railway/track/track_services.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/scenery/table/table_fixture.h"

namespace {

class TableGL : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        ResetTableOutlines();
        gTableRender = TableRenderState{};
        g_pD3DDevice = dev_;
        // A new device each test: the engine's vertex-format and stage-texture caches start empty.
        MKSetVertexShader(0xFFFFFFFFu);
        MKTextureStageReset();
        MKClearRenderStateLevel(0); // nothing recorded below the plan's level: its pop sends nothing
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
        for (uint32_t x = 0; x < kWidth; x++)
            lit += (legs[y * kWidth + x] & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 0);
}

TEST_F(TableGL, PlanDrawsPointsMidpointsAndEdgesWhereTheMappingPutsThem)
{
    SetTableScreenSize(kWidth, kHeight); // 28.8 table units to the pixel
    TablePolygon &square = AddRectangle(-300, -200, 300, 200);
    square.selected = 2;
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    DrawTablePolygons();
    // Pixels dx, dy away from where a table point lands; the edges run through the point itself.
    auto at = [&](float x, float y, int dx = 0, int dy = 0) {
        Vector4 s = TableToScreen(Vector4(x, y, 0, 0));
        return Pixel(static_cast<uint32_t>(std::lround(s.x) + dx), static_cast<uint32_t>(std::lround(s.y) + dy));
    };
    EXPECT_TRUE(RgbNear(at(-300, -200, -2, 2), TABLE_PLAN_BLACK)); // point 0's square, inside the corner
    EXPECT_TRUE(RgbNear(at(300, 200, 2, -2), TABLE_PLAN_SELECTED));
    EXPECT_TRUE(RgbNear(at(0, -200, 0, 2), TABLE_PLAN_MIDPOINT)); // the cross's upright
    EXPECT_TRUE(RgbNear(at(-150, -200), TABLE_PLAN_SELECTED));    // an edge of an outline with a selected point
    EXPECT_TRUE(RgbNear(at(0, 0), 0xFFFFFFFF));                   // inside, nothing drawn
    Vector4 straightMid = square.EdgeMidpoint(1);
    square.curved[1] = 1;
    square.selected = -1;
    square.hovered = 1;
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    DrawTablePolygons();
    Vector4 curveMid = square.EdgeMidpoint(1);
    EXPECT_GT(curveMid.x, straightMid.x + 40);                                   // more than a pixel out
    EXPECT_TRUE(RgbNear(at(curveMid.x, curveMid.y, 2, 0), TABLE_PLAN_MIDPOINT)); // the cross's bar
    EXPECT_TRUE(RgbNear(at(curveMid.x, curveMid.y + 100), TABLE_PLAN_MIDPOINT)); // the hovered curve
    EXPECT_TRUE(RgbNear(at(straightMid.x, straightMid.y + 100, 1, 0), 0xFFFFFFFF));
    EXPECT_TRUE(RgbNear(at(-150, -200), TABLE_PLAN_BLACK));
}

TEST_F(TableGL, TrackShowsAsGreyLinesUnderThePlan)
{
    SetTableScreenSize(kWidth, kHeight);
    gTableView.scale = 2.0f; // two table units to the pixel
    GetTrackServices().pieceModel = [](uint32_t slot) { return slot + 1; };
    ClearLayout();
    ASSERT_TRUE(CreatePreviewPiece(TRACK_LONG_STRAIGHT) && CommitPiece());
    const TrackRoute &route = gTrackLayout.pieces[0].routes[0];
    ASSERT_GT(route.length, 20.0f);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    DrawTrackOnTableScreen();
    Vector4 frame[3], middle;
    EvaluateRoute(route, route.length * 0.5f, middle, frame);
    Vector4 s = TableToScreen(middle);
    EXPECT_TRUE(RgbNear(Pixel(static_cast<uint32_t>(std::lround(s.x)), static_cast<uint32_t>(std::lround(s.y))),
                        TABLE_PLAN_TRACK));
    EXPECT_TRUE(RgbNear(Pixel(static_cast<uint32_t>(std::lround(s.x)), static_cast<uint32_t>(std::lround(s.y)) + 4),
                        0xFFFFFFFF));
    ClearLayout();
    ResetTrackServices();
}

} // namespace
