/** @file gl_reflection.cpp The reflection pass by pixels: what stands above the floor reaches the
 *  texture at its mirrored place, what lies below it does not, with and without vertex shaders. */
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "platform/d3dx/d3dx_maths.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_shader_tokens.h"
#include "railway/scenery/world_scenery.h"
#include "railway/trains/world_trains.h"
#include "railway/world/reflection.h"
#include "railway/world/user_camera.h"
#include "tests/platform/gfx_gl_fixture.h"

namespace {

const Vector4 kAbove(-20, 0, -10); // 10 units above the floor
const Vector4 kBelow(20, 0, 10);   // 10 units below it
uint32_t gShader;                  // the markers' vertex shader in shader mode, 0 otherwise

/** A square marker of side 8 standing in the x-z plane, facing the cameras along y. */
void DrawMarker(const Vector4 &at, uint32_t colour)
{
    const GfxXyzVertex v[4] = {{at.x - 4, at.y, at.z - 4, colour},
                               {at.x + 4, at.y, at.z - 4, colour},
                               {at.x - 4, at.y, at.z + 4, colour},
                               {at.x + 4, at.y, at.z + 4, colour}};
    MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxXyzVertex));
}

/** Stands in for the scenery draw: the two markers. */
void DrawMarkers()
{
    g_pD3DDevice->SetRenderState(GFX_RS_LIGHTING, 0);
    g_pD3DDevice->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHATESTENABLE, 0);
    g_pD3DDevice->SetVertexShader(gShader ? gShader : (uint32_t)(GFX_FVF_XYZ | GFX_FVF_DIFFUSE));
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
    DrawMarker(kAbove, 0xFFFF0000u);
    DrawMarker(kBelow, 0xFF00FF00u);
}

/** Scenery whose draw is the two markers. */
class MarkerScenery : public NoWorldScenery {
public:
    void RenderScenics() override { DrawMarkers(); }
} gMarkerScenery;

class ReflectionGL : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        g_pD3DDevice = dev_;
        MKSetShaderMode(0);
        SetWorldScenery(nullptr);
        SetWorldTrains(nullptr);
        SetWorldScenery(&gMarkerScenery);
    }
    void TearDown() override
    {
        ReleaseReflectionTargets();
        if (gShader)
            dev_->DeleteVertexShader(gShader);
        gShader = 0;
        dev_->SetVertexShader(GFX_FVF_XYZ);
        MKSetShaderMode(0);
        MKInvalidateTransformCache(1, 1, 1);
        SetWorldScenery(nullptr);
        g_pD3DDevice = nullptr;
        GfxGLTest::TearDown();
    }

    /** The markers' shader: position through the world-view-projection constants, colour as given. */
    void MakeShader()
    {
        const char *text = "vs.1.1\nm4x4 oPos, v0, c1\nmov oD0, v5\n";
        std::vector<uint32_t> tokens;
        std::string errors;
        ASSERT_EQ(D3dxAssembleShader(text, strlen(text), &tokens, &errors), 1) << errors;
        const uint32_t decl[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                 GfxDeclRegister(5, GFX_DECLTYPE_D3DCOLOR), GFX_DECL_END};
        ASSERT_EQ(dev_->CreateVertexShader(decl, tokens.data(), (uint32_t)tokens.size(), &gShader, 0), GFX_OK);
    }

    /** Where a world point lands in the reflection texture, seen by the mirrored camera. */
    static D3dxVector3 InTexture(const Vector4 &p)
    {
        const D3dxViewport viewport = {0, 0, (float)kReflectionSize, (float)kReflectionSize, 0, 1};
        const D3dxVector3 in = {p.x, p.y, p.z};
        D3dxVector3 out;
        D3dxVec3Project(&out, &in, &viewport, (const D3dxMatrix *)&g_mkCamera.projection,
                        (const D3dxMatrix *)&GetCameraShared().mirroredView, nullptr);
        return out;
    }

    /** Runs the pass from a camera looking along +y and reads the texture back. */
    std::vector<uint32_t> Reflect()
    {
        const Vector4 eye(0, -100, -30), target(0, 0, 0), up(0, 0, -1);
        SetReflectionView(eye, target, up);
        MKSetCamera(&eye, &target, &up);
        CreateReflectionTargets();
        EXPECT_NE(GetReflectionTexture(), nullptr);
        RenderReflection();
        std::vector<uint32_t> picture(kReflectionSize * kReflectionSize);
        GfxSurface *saved = nullptr, *savedDepth = nullptr, *level = nullptr;
        dev_->GetRenderTarget(&saved);
        dev_->GetDepthStencilSurface(&savedDepth);
        EXPECT_EQ(GetReflectionTexture()->GetSurfaceLevel(0, &level), GFX_OK);
        dev_->SetRenderTarget(level, nullptr);
        EXPECT_EQ(dev_->ReadPixels(0, 0, kReflectionSize, kReflectionSize, picture.data()), GFX_OK);
        dev_->SetRenderTarget(saved, savedDepth);
        level->Release();
        saved->Release();
        if (savedDepth)
            savedDepth->Release();
        // The engine camera ends unmirrored.
        EXPECT_NEAR(g_mkCamera.eye.z, eye.z, 1e-4f);
        return picture;
    }

    void Check(const std::vector<uint32_t> &picture)
    {
        const D3dxVector3 a = InTexture(kAbove), b = InTexture(kBelow);
        // Both lie in the mirrored view: only the clip plane keeps the one below out.
        for (const D3dxVector3 &p : {a, b}) {
            ASSERT_GT(p.x, 8.0f);
            ASSERT_LT(p.x, kReflectionSize - 8.0f);
            ASSERT_GT(p.y, 8.0f);
            ASSERT_LT(p.y, kReflectionSize - 8.0f);
            ASSERT_GT(p.z, 0.0f);
            ASSERT_LT(p.z, 1.0f);
        }
        const uint32_t atA = picture[(uint32_t)a.y * kReflectionSize + (uint32_t)a.x];
        const uint32_t atB = picture[(uint32_t)b.y * kReflectionSize + (uint32_t)b.x];
        EXPECT_TRUE(RgbNear(atA, 0xFFFF0000u, 8)) << std::hex << atA;
        EXPECT_TRUE(RgbNear(atB, 0xFF000000u, 8)) << std::hex << atB;
        // And nothing green anywhere.
        int green = 0;
        for (uint32_t p : picture)
            green += ((p >> 8) & 0xFF) > 128;
        EXPECT_EQ(green, 0);
    }
};

TEST_F(ReflectionGL, OnlyWhatStandsAboveTheFloorIsReflectedFixedFunction)
{
    Check(Reflect());
}

TEST_F(ReflectionGL, OnlyWhatStandsAboveTheFloorIsReflectedWithVertexShaders)
{
    MakeShader();
    MKSetShaderMode(1);
    Check(Reflect());
}

TEST_F(ReflectionGL, WithoutTargetsThePassDrawsNothing)
{
    ReleaseReflectionTargets();
    RenderReflection(); // no texture: skipped, nothing to crash on
    EXPECT_EQ(GetReflectionTexture(), nullptr);
}

} // namespace
