/** @file test_terrain_tool.cpp The terraforming cursor's rings and their draw. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "railway/scenery/terrain/terrain_tool.h"
#include "tests/railway/scenery/terrain/terrain_fixture.h"

namespace {

// Checks the cursor's three rings twice over: as vertices computed around a centre, and as line
// strips recorded by the device. ComputeRings fills the rings from the radius, the ground height
// and the offsets; Draw does so from the cursor position and then issues the strips. The ring
// arrays keep their contents between calls, which lets a test see whether a draw recomputed them.
class TerraformToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = StartTerrain();
        MKClearRenderStateLevel(0);
    }
    void TearDown() override { StopTerrain(device_); }
    /** Primitive counts of the line strips drawn so far. */
    std::vector<uint32_t> Strips() const
    {
        std::vector<uint32_t> out;
        for (const GfxRecordedCall &c : device_->calls)
            if (std::string(c.name) == "DrawPrimitiveUP" && c.a == GFX_PT_LINESTRIP) {
                // The stride passed to the device has to equal sizeof(ToolRingVertex), or the
                // strip would be read out of step.
                EXPECT_EQ(c.c, 24u);
                out.push_back(c.b);
            }
        return out;
    }
    GfxRecordingDevice *device_ = nullptr;
};

TEST_F(TerraformToolTest, StartsAtTheOriginVisibleWithRadius40)
{
    TerraformTool tool;
    EXPECT_EQ(tool.cursorX, 0.0f);
    EXPECT_EQ(tool.cursorY, 0.0f);
    EXPECT_EQ(tool.radius, 40.0f);
    EXPECT_EQ(tool.heightOffset, 0.0f);
    EXPECT_EQ(tool.visible, 1u);
    EXPECT_EQ(sizeof(ToolRingVertex), 24u);
}

TEST_F(TerraformToolTest, RingsLieAtTheirRadiiAndDirections)
{
    struct Case {
        const char *name;
        const ToolRingVertex *ring;
        int32_t segments;
        float radius;
        float stepDegrees;
    };
    TerraformTool tool;
    tool.ComputeRings(10.0f, -20.0f, 0.0f);
    // The inner radii are 0.666 and 0.333 of the default 40, and each step times its segment count
    // makes 360 degrees.
    const Case cases[] = {
        {"outer ring every 5.625 degrees", tool.ring1, 64, 40.0f, 5.625f},
        {"middle ring every 11.25 degrees", tool.ring2, 32, 26.64f, 11.25f},
        {"inner ring every 22.5 degrees", tool.ring3, 16, 13.32f, 22.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t k = 0; k < c.segments; k++) {
            float dx = c.ring[k].x - 10.0f, dy = c.ring[k].y + 20.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 1e-3f);
            // Angles start at +y and turn towards +x: outer vertex 16 is at 90 degrees, offset
            // (40, 0).
            float a = static_cast<float>(k) * c.stepDegrees * 3.14159265f / 180.0f;
            EXPECT_NEAR(dx, std::sin(a) * c.radius, 1e-3f);
            EXPECT_NEAR(dy, std::cos(a) * c.radius, 1e-3f);
        }
        // A strip of n segments needs n + 1 vertices; the last must equal the first exactly for
        // the ring to close.
        const ToolRingVertex &last = c.ring[c.segments];
        EXPECT_EQ(last.x, c.ring[0].x);
        EXPECT_EQ(last.y, c.ring[0].y);
        EXPECT_EQ(last.z, c.ring[0].z);
    }
}

TEST_F(TerraformToolTest, RingsFollowTheGroundAndOffTheGridLieAtZero)
{
    SetHeights(-60.0f, -60.0f, 60.0f, 60.0f, 640); // a ten-unit plateau around the origin
    TerraformTool tool;
    tool.heightOffset = 0.5f;
    tool.ComputeRings(0.0f, 0.0f, 0.25f);
    // Up is negative z and both offsets add up, so on the plateau z is -(10 + 0.5 + 0.25) =
    // -10.75.
    for (int32_t k = 0; k <= 16; k++)
        EXPECT_FLOAT_EQ(tool.ring3[k].z, -(TerrainSampleHeight(tool.ring3[k].x, tool.ring3[k].y) + 0.75f));

    tool.heightOffset = 0.0f;
    tool.ComputeRings(5000.0f, 5000.0f, 0.0f);
    for (const ToolRingVertex &v : tool.ring1)
        EXPECT_EQ(v.z, 0.0f);
}

TEST_F(TerraformToolTest, DrawShowsThreeWhiteStripsOnlyWhenVisible)
{
    TerraformTool tool;
    tool.SetRingColours(1, 2, 3);
    tool.visible = 0;
    // At the origin a computed first vertex would also have x = 0; moving the cursor makes an
    // unwanted computation show.
    tool.cursorX = 30.0f;
    EXPECT_EQ(tool.Draw(), 1);
    EXPECT_TRUE(Strips().empty());
    EXPECT_EQ(tool.ring1[0].colour, 1u); // nothing computed either
    EXPECT_EQ(tool.ring1[0].x, 0.0f);

    tool.visible = 1;
    EXPECT_EQ(tool.Draw(), 1);
    EXPECT_EQ(Strips(), (std::vector<uint32_t>{64, 32, 16}));
    for (const ToolRingVertex &v : tool.ring2)
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    // Vertex 0 lies at angle 0, so it is the cursor (30, 0) plus (0, 40).
    EXPECT_NEAR(tool.ring1[0].x, 30.0f, 1e-4f);
    EXPECT_NEAR(tool.ring1[0].y, 40.0f, 1e-4f);
}

TEST_F(TerraformToolTest, BehindDrawsWithDepthGreaterThenRestores)
{
    TerraformTool tool;
    tool.ComputeRings(0.0f, 0.0f, 0.0f);
    tool.DrawRing(tool.ring1, 64, 1);
    uint32_t value = 0;
    device_->GetRenderState(GFX_RS_ZFUNC, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(GFX_CMP_LESSEQUAL));
    // The depth test is already restored by now, so the switch to GREATER can be found only among
    // the recorded calls.
    bool greater = false;
    for (const GfxRecordedCall &c : device_->calls)
        if (std::string(c.name) == "SetRenderState" && c.a == GFX_RS_ZFUNC && c.b == GFX_CMP_GREATER)
            greater = true;
    EXPECT_TRUE(greater);
    device_->GetRenderState(GFX_RS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, 1u);
}

} // namespace
