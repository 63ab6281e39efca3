/** @file gl_gfx_cube.cpp Cube textures on the OpenGL device: each face is sampled along its own axis, from faces
 *  written through locks and from faces the environment-map renderer has drawn into. */

#include "platform/d3dx/d3dx_envmap.h"
#include "tests/platform/gfx_gl_fixture.h"

#include <cstring>

namespace {

struct CubeVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float s, t, r;
};

const uint32_t kFaceColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
const float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

class GfxCubeTest : public GfxGLTest {
protected:
    /** A quad whose three-component coordinate is the same direction at every corner. */
    void AxisQuad(const float *axis)
    {
        CubeVertex v[4];
        const float corners[4][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
        for (int i = 0; i < 4; i++)
            v[i] = {corners[i][0], corners[i][1], 0.5f, 1, 0xFFFFFFFFu, axis[0], axis[1], axis[2]};
        SelectFromStage0(GFX_TA_TEXTURE);
        dev_->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1 | (1u << 16));
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(CubeVertex)), GFX_OK);
    }
    void ExpectFacesAlongAxes(GfxTexture *cube)
    {
        dev_->SetTexture(0, cube);
        for (int f = 0; f < 6; f++) {
            dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
            AxisQuad(kAxes[f]);
            EXPECT_TRUE(RgbNear(Pixel(8, 8), kFaceColours[f])) << "face " << f;
        }
        dev_->SetTexture(0, nullptr);
    }
};

TEST_F(GfxCubeTest, EachFaceIsSampledAlongItsAxis)
{
    GfxCaps caps;
    dev_->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.textureCaps & GFX_PTEXTURECAPS_CUBEMAP);
    GfxTexture *cube = nullptr;
    ASSERT_EQ(dev_->CreateCubeTexture(8, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &cube), GFX_OK);
    for (uint32_t f = 0; f < 6; f++) {
        GfxLockedRect lr;
        ASSERT_EQ(cube->LockFace(f, 0, &lr, nullptr, 0), GFX_OK);
        EXPECT_EQ(cube->LockFace(f, 0, &lr, nullptr, 0), GFX_ERR_INVALIDCALL); // locked already
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                memcpy((uint8_t *)lr.bits + y * lr.pitch + 4 * x, &kFaceColours[f], 4);
        ASSERT_EQ(cube->UnlockFace(f, 0), GFX_OK);
    }
    GfxLockedRect lr;
    EXPECT_EQ(cube->LockFace(6, 0, &lr, nullptr, 0), GFX_ERR_INVALIDCALL);
    ExpectFacesAlongAxes(cube);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(GfxCubeTest, FacesDrawnByTheRendererAreSampledAlongTheirAxes)
{
    GfxTexture *cube = nullptr;
    ASSERT_EQ(dev_->CreateCubeTexture(16, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, GFX_POOL_DEFAULT, &cube),
              GFX_OK);
    D3dxRenderToEnvMap *renderer = nullptr;
    ASSERT_EQ(D3dxCreateRenderToEnvMap(dev_, 16, GFX_FMT_A8R8G8B8, 1, GFX_FMT_D16, &renderer), GFX_OK);
    ASSERT_NE(renderer->depth, nullptr);
    ASSERT_EQ(renderer->BeginCube(cube), GFX_OK);
    for (uint32_t f = 0; f < 6; f++) {
        ASSERT_EQ(renderer->Face(f), GFX_OK);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kFaceColours[f], 1.0f, 0);
        // A nearer quad over the face's centre, so the face's own depth buffer is in use.
        Quad(4, 4, 12, 12, kFaceColours[f], 0.2f);
    }
    ASSERT_EQ(renderer->End(), GFX_OK);
    // The screen is the target again, with its whole viewport.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
    Quad(40, 30, 50, 40, 0xFFFFFFFFu);
    EXPECT_TRUE(RgbNear(Pixel(45, 35), 0xFFFFFFFFu));
    ExpectFacesAlongAxes(cube);
    delete renderer;
    EXPECT_EQ(cube->Release(), 0u);
}

} // namespace
