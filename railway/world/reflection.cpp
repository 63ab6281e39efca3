/** @file reflection.cpp The planar reflection pass.
 *
 * The floor mirrors what stands above it. Each applied camera leaves its mirror image in z = 0
 * (SetReflectionView); this pass draws the world from that mirrored eye into a small texture,
 * with user clip plane 0 cutting away everything below the floor, which would otherwise stand
 * between the mirrored eye and the mirror. The terrain later samples the texture with the
 * mirrored camera's projection.
 *
 * The clip plane is a world-space plane for fixed-function drawing. A vertex-shader draw cuts
 * its own clip-space output, so in shader mode the plane is carried into the mirrored camera's
 * clip space first; both paths then keep exactly what lies above z = 0.
 */
#include "railway/world/reflection.h"
#include "engine/scene/mk_particle.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_texture.h"
#include "platform/d3dx/d3dx_maths.h"
#include "platform/gfx/gfx_device.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/world_track.h"
#include "railway/trains/world_trains.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

static GfxTexture *sReflectionTexture;
static GfxSurface *sReflectionDepth;

void CreateReflectionTargets()
{
    ReleaseReflectionTargets();
    if (!g_pD3DDevice)
        return;
    if (g_pD3DDevice->CreateTexture(kReflectionSize, kReflectionSize, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_X8R8G8B8,
                                    GFX_POOL_DEFAULT, &sReflectionTexture) != GFX_OK) {
        sReflectionTexture = nullptr;
        MKPrintf(3, "Reflection texture could not be created\n");
    }
    if (g_pD3DDevice->CreateDepthStencilSurface(kReflectionSize, kReflectionSize, GFX_FMT_D16, 0, &sReflectionDepth) !=
        GFX_OK) {
        sReflectionDepth = nullptr;
        MKPrintf(3, "Reflection depth surface could not be created\n");
    }
}

void ReleaseReflectionTargets()
{
    if (sReflectionTexture)
        sReflectionTexture->Release();
    if (sReflectionDepth)
        sReflectionDepth->Release();
    sReflectionTexture = nullptr;
    sReflectionDepth = nullptr;
}

GfxTexture *GetReflectionTexture()
{
    return sReflectionTexture;
}

void RenderReflectedScene()
{
    const MKMatrix view = g_mkCamera.view, projection = g_mkCamera.projection;
    const Vector4 right = g_mkCamera.right, up = g_mkCamera.up, forward = g_mkCamera.forward, eye = g_mkCamera.eye;

    // Billboards and effects face the mirrored eye.
    const CameraShared &shared = GetCameraShared();
    const MKMatrix &c = shared.mirroredCamera;
    g_mkCamera.right = Vector4(c.m[0], c.m[1], c.m[2], 0.0f);
    g_mkCamera.up = Vector4(c.m[4], c.m[5], c.m[6], 0.0f);
    g_mkCamera.forward = Vector4(c.m[8], c.m[9], c.m[10], 0.0f);
    g_mkCamera.eye = Vector4(c.m[12], c.m[13], c.m[14], 1.0f);

    g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    g_mkCamera.view = shared.mirroredView;
    MKInvalidateTransformCache(1, 1, 1);
    MKSetTransforms(MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);

    SetDefaultRenderStates();
    SetupEngineLights();
    GetWorldTrack().DrawTrackLayout(0, 0, 0);
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
    WorldScenery &scenery = GetWorldScenery();
    WorldTrains &trains = GetWorldTrains();
    scenery.DrawNoRoomBackdrop();
    scenery.TerrainRenderWithoutTable();
    trains.DrawRakesWithoutSounds();
    scenery.RenderScenics();
    MKRenderDeferredItems();
    MKParticlesRenderAll();
    trains.MarkRakeModelsDrawn();

    g_mkCamera.view = view;
    g_mkCamera.projection = projection;
    g_mkCamera.right = right;
    g_mkCamera.up = up;
    g_mkCamera.forward = forward;
    g_mkCamera.eye = eye;
    MKInvalidateTransformCache(1, 1, 1);
    MKSetTransforms(MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
}

void RenderReflectionTexture()
{
    if (!sReflectionTexture || !sReflectionDepth || !g_pD3DDevice)
        return;
    GfxSurface *savedTarget = nullptr, *savedDepth = nullptr, *level = nullptr;
    g_pD3DDevice->GetRenderTarget(&savedTarget);
    if (g_pD3DDevice->GetDepthStencilSurface(&savedDepth) != GFX_OK)
        savedDepth = nullptr;
    if (sReflectionTexture->GetSurfaceLevel(0, &level) == GFX_OK && level) {
        g_pD3DDevice->SetRenderTarget(level, sReflectionDepth);
        MKBeginScene();
        RenderReflectedScene();
        MKEndScene();
        level->Release();
        level = nullptr;
    }
    // An empty scene on the texture alone, so that stage 0 lets go of whatever it was bound to.
    MKSetRenderState(GFX_RS_ZENABLE, 0);
    if (sReflectionTexture->GetSurfaceLevel(0, &level) == GFX_OK && level) {
        g_pD3DDevice->SetRenderTarget(level, nullptr);
        MKBeginScene();
        MKSetTextureInterface(0, nullptr, 0);
        MKEndScene();
        level->Release();
    }
    MKSetRenderState(GFX_RS_ZENABLE, 1);
    if (savedTarget)
        g_pD3DDevice->SetRenderTarget(savedTarget, savedDepth);
    if (savedTarget)
        savedTarget->Release();
    if (savedDepth)
        savedDepth->Release();
}

/** The plane z = 0 keeping what lies above it (z is negative upwards), in the space the draws are cut in. */
static void ReflectionClipPlane(float out[4])
{
    const D3dxVector3 a = {1.0f, 1.0f, 0.0f}, b = {1.0f, 0.0f, 0.0f}, c = {0.0f, 1.0f, 0.0f};
    D3dxPlane plane;
    D3dxPlaneFromPoints(&plane, &a, &b, &c);
    out[0] = plane.a;
    out[1] = plane.b;
    out[2] = plane.c;
    out[3] = plane.d;
    if (!g_mkShaderMode)
        return;
    // Shader draws cut their clip-space output: the plane goes through the inverse of the mirrored
    // view x projection (a plane transforms by the inverse transpose, read here as a column).
    D3dxMatrix vp, inverse;
    D3dxMatrixMultiply(&vp, (const D3dxMatrix *)&GetCameraShared().mirroredView,
                       (const D3dxMatrix *)&g_mkCamera.projection);
    if (!D3dxMatrixInverse(&inverse, nullptr, &vp))
        return;
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    for (int r = 0; r < 4; r++)
        out[r] = inverse.m[r * 4] * p[0] + inverse.m[r * 4 + 1] * p[1] + inverse.m[r * 4 + 2] * p[2] +
                 inverse.m[r * 4 + 3] * p[3];
}

void RenderReflection()
{
    if (!sReflectionTexture || !sReflectionDepth || !g_pD3DDevice)
        return;
    float plane[4];
    ReflectionClipPlane(plane);
    if (g_pD3DDevice->SetClipPlane(0, plane) == GFX_OK) {
        MKSetRenderState(GFX_RS_CLIPPLANEENABLE, 1);
        RenderReflectionTexture();
        MKSetRenderState(GFX_RS_CLIPPLANEENABLE, 0);
    } else {
        RenderReflectionTexture();
    }
}

void WorldUiLocal::CreateReflectionTargets()
{
    ::CreateReflectionTargets();
}
void WorldUiLocal::ReleaseReflectionTargets()
{
    ::ReleaseReflectionTargets();
}
void WorldUiLocal::RenderReflection()
{
    ::RenderReflection();
}
