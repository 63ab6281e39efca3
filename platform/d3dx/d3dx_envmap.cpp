/** @file d3dx_envmap.cpp Drawing the six faces of a cube texture as render targets. */
#include "platform/d3dx/d3dx_envmap.h"

// Lets a caller draw into a cube texture face by face and then return to its earlier target. The
// order is BeginCube, Face for the faces wanted, then End; Face and End fail outside such a pair,
// and BeginCube fails inside one. The caller owns the returned object, and a failed depth surface
// leaves *out null.
GfxResult D3dxCreateRenderToEnvMap(GfxDevice *device, uint32_t edge, uint32_t format, int depth, uint32_t depthFormat,
                                   D3dxRenderToEnvMap **out)
{
    if (!device || !out || edge == 0)
        return GFX_ERR_INVALIDCALL;
    *out = nullptr;
    D3dxRenderToEnvMap *r = new D3dxRenderToEnvMap;
    r->device = device;
    r->edge = edge;
    r->format = format;
    r->depthFormat = depth ? depthFormat : 0;
    if (depth) {
        GfxResult result = device->CreateDepthStencilSurface(edge, edge, depthFormat, 0, &r->depth);
        if (result != GFX_OK) {
            r->depth = nullptr;
            delete r;
            return result;
        }
    }
    *out = r;
    return GFX_OK;
}

D3dxRenderToEnvMap::~D3dxRenderToEnvMap()
{
    Release();
}

void D3dxRenderToEnvMap::Release()
{
    // An open pass is ended first, so the device gets its old target back before the depth surface
    // is let go. Clearing depth makes a second call, such as the destructor's, harmless.
    if (cube_)
        End();
    if (depth)
        depth->Release();
    depth = nullptr;
}

GfxResult D3dxRenderToEnvMap::BeginCube(GfxTexture *cube)
{
    // The cube must match the edge because the depth surface and viewport have that size. The
    // format is not compared.
    if (!device || !cube || cube->faces != 6 || cube->width != edge || !(cube->usage & GFX_USAGE_RENDERTARGET) || cube_)
        return GFX_ERR_INVALIDCALL;
    if (device->GetRenderTarget(&savedTarget_) != GFX_OK)
        savedTarget_ = nullptr;
    if (device->GetDepthStencilSurface(&savedDepth_) != GFX_OK)
        savedDepth_ = nullptr;
    device->GetViewport(&savedViewport_);
    // Keeps the cube alive until End, even if the caller drops its own reference.
    cube->AddRef();
    cube_ = cube;
    return GFX_OK;
}

GfxResult D3dxRenderToEnvMap::Face(uint32_t face)
{
    if (!cube_ || face >= 6)
        return GFX_ERR_INVALIDCALL;
    GfxSurface *surface = nullptr;
    GfxResult result = cube_->GetCubeMapSurface(face, 0, &surface);
    if (result != GFX_OK)
        return result;
    result = device->SetRenderTarget(surface, depth);
    // Dropped before the result is tested, so a failed SetRenderTarget does not leak the face.
    surface->Release();
    if (result != GFX_OK)
        return result;
    const GfxViewport whole{0, 0, edge, edge, 0.0f, 1.0f};
    return device->SetViewport(&whole);
}

GfxResult D3dxRenderToEnvMap::End()
{
    if (!cube_)
        return GFX_ERR_INVALIDCALL;
    GfxResult result = GFX_OK;
    if (savedTarget_)
        result = device->SetRenderTarget(savedTarget_, savedDepth_);
    device->SetViewport(&savedViewport_);
    if (savedTarget_)
        savedTarget_->Release();
    if (savedDepth_)
        savedDepth_->Release();
    // Cleared so that the next pass cannot release these references again.
    savedTarget_ = savedDepth_ = nullptr;
    cube_->Release();
    cube_ = nullptr;
    return result;
}
