/** @file mk_envmap_render.cpp The device side of the environment-map facility.
 *
 * Every reflective object is drawn as a disc that faces the camera, textured through the
 * camera-space reflection vector from a 64 x 64 cube map. The main map is rendered once from the
 * origin after each cut-back; objects in view get a map of their own each frame, rendered from
 * their position. A cube face shows the environment models and, on the four side faces, the
 * other reflective objects as glowing quads sorted far to near.
 *
 * When the device cannot make cube textures the facility falls back to plane textures (plane
 * mode). The OpenGL device always makes cubes, so plane mode only keeps its textures: its
 * sphere-map passes are not drawn.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_envmap_internal.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "platform/d3dx/d3dx_envmap.h"
#include "platform/d3dx/d3dx_maths.h"
#include "platform/gfx/gfx_device.h"

// Builds the textures, meshes and matrices for reflective discs, fills cube maps from chosen
// positions, and draws the discs that sample them. The build runs through MKEnvMapEnable and
// MKEnvMapCreate and leaves its results in g_mkEnvMap, which the passes share with the list half.
// In a frame MKEnvMapRender must run before MKEnvMapRenderModels: it draws the cubes and sets an
// object's rendered flag, and the disc pass reads that flag to choose between the object's own map
// and the main one, then clears it. MKEnvMapRelease undoes a build, whether whole or partial, and
// leaves null pointers that make both passes return early.
static const uint32_t MK_ENVMAP_FVF = 0x1D2; // position, normal, diffuse, specular, one pair
// Bytes per vertex: 12 for the position, 12 for the normal, 4 each for diffuse and specular, and 8
// for the texture pair. MKEnvPutVertex writes at fixed offsets inside this size, so the layout,
// the stride and that function must change together.
static const uint32_t MK_ENVMAP_STRIDE = 40;

// Owned here: made by MKEnvMapCreate and deleted by MKEnvMapRelease. While it is null
// MKEnvRenderCube draws nothing.
static D3dxRenderToEnvMap *mk_envRenderer;

/* ---- Generated textures ---- */

static GfxTexture *MKEnvMakeTexture(uint32_t (*texel)(int r, int c))
{
    GfxTexture *t = nullptr;
    if (g_pD3DDevice->CreateTexture(32, 32, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &t) != GFX_OK)
        return nullptr;
    GfxLockedRect locked;
    // A texture that cannot be locked would stay unfilled, so it is given back and the caller sees
    // the same null as for a failed creation.
    if (t->LockRect(0, &locked, nullptr, 0) != GFX_OK) {
        t->Release();
        return nullptr;
    }
    for (int r = 0; r < 32; r++) {
        // The row address is worked out in bytes because the pitch may be larger than the 128
        // bytes that 32 texels take.
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + (size_t)r * locked.pitch);
        for (int c = 0; c < 32; c++)
            row[c] = texel(r, c);
    }
    t->UnlockRect(0);
    return t;
}

// A 3 x 3 core of 200 inside a 5 x 5 square of 64, centred on column 16, row 6, with zero
// elsewhere. The core is tested first because it also lies within the larger square. The
// multiplication copies the value into all four channels, so 200 becomes 0xC8C8C8C8.
static uint32_t MKEnvBandTexel(int r, int c)
{
    uint32_t v = 0;
    if (c >= 15 && c <= 17 && r >= 5 && r <= 7)
        v = 200;
    else if (c >= 14 && c <= 18 && r >= 4 && r <= 8)
        v = 64;
    return v * 0x01010101u;
}

static uint32_t MKEnvGlowTexel(int r, int c)
{
    // Brightness stays at 255 for rows 0 to 4, then drops by 16 a row until it rests at 64 from
    // row 16 on: row 5 gives 175 + 64 = 239. Scaled by 96 / 256, the grey runs from 95 down to 24.
    const int b = std::min(std::max(255 - 16 * r, 0) + 64, 255);
    int grey = b * 96 / 256;
    const int d2 = (c - 16) * (c - 16) + (r - 16) * (r - 16);
    // Opaque within 13 texels of the centre (169 is 13 squared), clear from 15 texels on (225),
    // and a ramp in the squared distance between them. A squared distance of 197 gives 28 * 255 /
    // 56 = 127.
    int alpha = d2 < 169 ? 255 : d2 < 225 ? (225 - d2) * 255 / 56 : 0;
    // In the last three rows the grey is first multiplied by the old alpha, and only then is alpha
    // raised to at least 128. In row 31, column 16, alpha is 0, so the texel ends as black at half
    // opacity.
    if (r >= 29 && c >= 9 && c <= 23) {
        grey = alpha * grey / 255;
        if (alpha < 128)
            alpha = 128;
    }
    return (uint32_t)alpha << 24 | (uint32_t)grey * 0x010101u;
}

/* ---- Targets ---- */

/** A map of the given edge: a cube render target, a managed cube, then plane textures. */
static GfxTexture *MKEnvMakeMap(uint32_t edge, uint32_t format)
{
    GfxTexture *t = nullptr;
    if (g_pD3DDevice->CreateCubeTexture(edge, 1, GFX_USAGE_RENDERTARGET, format, GFX_POOL_DEFAULT, &t) == GFX_OK)
        return t;
    if (g_pD3DDevice->CreateCubeTexture(edge, 1, 0, format, GFX_POOL_MANAGED, &t) == GFX_OK)
        return t;
    // Reaching this point means no cube could be made. The switch holds for the whole facility:
    // MKEnvMapRender stops drawing cubes, and per-object maps are turned off.
    g_mkEnvMap.planeMode = 1;
    g_mkEnvMap.perObject = 0;
    if (g_pD3DDevice->CreateTexture(edge, edge, 1, GFX_USAGE_RENDERTARGET, format, GFX_POOL_DEFAULT, &t) == GFX_OK)
        return t;
    if (g_pD3DDevice->CreateTexture(edge, edge, 1, 0, format, GFX_POOL_MANAGED, &t) == GFX_OK)
        return t;
    return nullptr;
}

// Takes the pointer by reference so that it ends up null. A second release of the same slot then
// does nothing, which lets MKEnvMapRelease run on a half-finished build.
static void MKEnvRelease(GfxObject *&o)
{
    if (o)
        o->Release();
    o = nullptr;
}

// A reference to a derived pointer cannot bind to a reference to a base pointer, so the release
// goes through a local copy. That only clears the copy, which is why the caller's pointer is set
// to null here as well.
template <class T>
static void MKEnvReleaseAs(T *&o)
{
    GfxObject *g = o;
    MKEnvRelease(g);
    o = nullptr;
}

// Frees the per-object maps only; the main map, the meshes and the generated textures stay until
// MKEnvMapRelease. MKEnvMapCreateTargets fills the emptied slots again.
int MKEnvMapReleaseTargets()
{
    for (GfxTexture *&t : g_mkEnvMap.objectMaps)
        MKEnvReleaseAs(t);
    return 1;
}

// Fills only the empty slots, so calling it twice keeps the maps that exist. It returns 1 even
// when there is no device or a map cannot be made: a slot left null makes MKEnvMapRenderModels use
// the main map.
int MKEnvMapCreateTargets()
{
    if (!g_pD3DDevice)
        return 1;
    GfxSurfaceDesc desc{};
    GfxSurface *back = nullptr;
    uint32_t format = GFX_FMT_A8R8G8B8;
    if (g_pD3DDevice->GetRenderTarget(&back) == GFX_OK) {
        back->GetDesc(&desc);
        // Only X8R8G8B8 is taken over from the current render target. Another format, or a target
        // that cannot be fetched, gives A8R8G8B8.
        format = desc.format == GFX_FMT_X8R8G8B8 ? GFX_FMT_X8R8G8B8 : GFX_FMT_A8R8G8B8;
        // GetRenderTarget hands out a reference that must be returned, or the surface would
        // outlive its owner.
        back->Release();
    }
    for (GfxTexture *&t : g_mkEnvMap.objectMaps)
        if (!t)
            t = MKEnvMakeMap(MK_ENVMAP_EDGE, format);
    return 1;
}

int MKEnvMapRelease()
{
    MKEnvMapReleaseTargets();
    MKEnvReleaseAs(g_mkEnvMap.mainMap);
    MKEnvReleaseAs(g_mkEnvMap.band);
    MKEnvReleaseAs(g_mkEnvMap.glow);
    MKEnvReleaseAs(g_mkEnvMap.quad);
    for (int i = 0; i < 8; i++) {
        MKEnvReleaseAs(g_mkEnvMap.discVertices[i]);
        MKEnvReleaseAs(g_mkEnvMap.discIndices[i]);
        g_mkEnvMap.discVertexCount[i] = g_mkEnvMap.discIndexCount[i] = 0;
    }
    delete mk_envRenderer;
    mk_envRenderer = nullptr;
    return 1;
}

/* ---- Meshes ---- */

static void MKEnvPutVertex(uint8_t *v, float x, float y, float z, float nx, float ny, float nz, uint32_t diffuse,
                           float u, float tv)
{
    // Offsets in bytes: the six floats fill 0 to 23, diffuse sits at 24, specular at 28 and the
    // texture pair at 32 and 36. Copying with memcpy avoids writing through differently typed
    // pointers into the locked bytes.
    const float f[6] = {x, y, z, nx, ny, nz};
    memcpy(v, f, sizeof f);
    memcpy(v + 24, &diffuse, 4);
    const uint32_t specular = 0;
    memcpy(v + 28, &specular, 4);
    memcpy(v + 32, &u, 4);
    memcpy(v + 36, &tv, 4);
}

/** Ring radii by ring count (1..6). */
static const float kRingRadii[6][6] = {{1.0f},
                                       {0.5f, 1.0f},
                                       {0.4f, 0.7f, 1.0f},
                                       {0.3f, 0.6f, 0.8f, 1.0f},
                                       {0.2f, 0.5f, 0.7f, 0.9f, 1.0f},
                                       {0.2f, 0.4f, 0.6f, 0.75f, 0.9f, 1.0f}};

/** Disc of a level as vertex positions (radius, angle in degrees) and the strip that joins them. */
static void MKEnvDisc(int level, std::vector<float> *radius, std::vector<float> *angle, std::vector<uint16_t> *strip)
{
    // Level 7 has the same six rings as level 6 and differs only in its wider rim. The vertices
    // are the centre, then rings of 4, 8, 16 and so on, then a rim with as many vertices as the
    // last ring. Level 2 gives 1 + 4 + 8 + 8 = 21.
    const int rings = std::min(level, 6);
    radius->push_back(0.0f);
    angle->push_back(0.0f);
    std::vector<int> first;
    for (int j = 0; j <= rings; j++) {
        const int count = 4 << (j < rings ? j : rings - 1);
        first.push_back((int)radius->size());
        for (int i = 0; i < count; i++) {
            const float outer = level == 7 ? 1.16f : 1.06f;
            radius->push_back(j < rings ? kRingRadii[rings - 1][j] : outer);
            // Rim vertices sit half a step round from those of the last ring. At level 2 the ring
            // has 0, 45, 90 degrees and so on, and the rim 22.5, 67.5 and so on.
            angle->push_back(j < rings ? i * 360.0f / count : (i + 0.5f) * 360.0f / count);
        }
    }
    // Each band between two rings as one strip section; sections are joined by repeated indices.
    auto ringIndex = [&](int j, int i) {
        const int count = 4 << (j < rings ? j : rings - 1);
        // The index wraps round the ring, so asking for the vertex after the last one gives the
        // first, which closes the band.
        return (uint16_t)(first[j] + (i % count + count) % count);
    };
    // The centre alternates with the ring: 0, a, 0, b, 0, c. Every second triangle repeats the
    // centre and has no area, and the real ones all fall on odd positions, so they share one
    // winding.
    for (int i = 0; i <= 4; i++) { // centre fan as a strip
        strip->push_back(0);
        strip->push_back(ringIndex(0, i));
    }
    for (int j = 1; j <= rings; j++) {
        const int inner = 4 << (j - 1 < rings ? j - 1 : rings - 1), outer = 4 << (j < rings ? j : rings - 1);
        // Repeating the last index and then the first index of the next section gives triangles
        // without area, so nothing is drawn across the gap. Each section also has an even number
        // of indices, which keeps the winding the same from band to band.
        strip->push_back(strip->back());
        strip->push_back(ringIndex(j - 1, 0));
        for (int i = 0; i <= outer; i++) {
            // Where the outer ring has twice the vertices, each inner index serves two steps: with
            // 4 and 8 the inner sequence is 0, 0, 1, 1, 2, 2, 3, 3, 0. For the rim the counts are
            // equal and the indices run in pairs.
            strip->push_back(ringIndex(j - 1, i * inner / outer));
            strip->push_back(ringIndex(j, i));
        }
    }
}

// On failure it returns 0 and leaves the buffers already made in g_mkEnvMap, where the caller's
// MKEnvMapRelease finds them. The counts are written last, so they are nonzero only for a finished
// disc.
static int MKEnvBuildDisc(int level)
{
    std::vector<float> radius, angle;
    std::vector<uint16_t> strip;
    MKEnvDisc(level, &radius, &angle, &strip);
    const uint32_t vertices = (uint32_t)radius.size(), indices = (uint32_t)strip.size();
    if (g_pD3DDevice->CreateVertexBuffer(vertices * MK_ENVMAP_STRIDE, GFX_USAGE_WRITEONLY, MK_ENVMAP_FVF,
                                         GFX_POOL_MANAGED, &g_mkEnvMap.discVertices[level]) != GFX_OK ||
        g_pD3DDevice->CreateIndexBuffer(indices * 2, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_MANAGED,
                                        &g_mkEnvMap.discIndices[level]) != GFX_OK)
        return 0;
    uint8_t *v = nullptr, *ix = nullptr;
    if (g_mkEnvMap.discVertices[level]->Lock(0, 0, &v, 0) != GFX_OK)
        return 0;
    // The rim is the last block of vertices, as long as the last ring: at level 6 it starts at 381
    // - 128 = 253. Its diffuse alpha is 0 against 255 inside, so blending fades the disc out
    // between radius 1 and the rim.
    const uint32_t outerFirst = vertices - (4u << (std::min(level, 6) - 1));
    for (uint32_t i = 0; i < vertices; i++) {
        const float a = angle[i] * 0.017453292f;
        const float x = radius[i] * std::sin(a), y = radius[i] * std::cos(a);
        // The flat disc carries the normals of a half sphere: at radius 0.6 the normal's z is
        // -0.8. Local z is the camera's forward direction when drawn, so a negative z points at
        // the viewer. Beyond radius 1 the root would be negative, and z is held at 0.
        const float root = 1.0f - x * x - y * y;
        MKEnvPutVertex(v + (size_t)i * MK_ENVMAP_STRIDE, x, y, 0.0f, x, y, root > 0.0f ? -std::sqrt(root) : 0.0f,
                       i >= outerFirst ? 0x00FFFFFFu : 0xFFFFFFFFu, x, y);
    }
    g_mkEnvMap.discVertices[level]->Unlock();
    if (g_mkEnvMap.discIndices[level]->Lock(0, 0, &ix, 0) != GFX_OK)
        return 0;
    memcpy(ix, strip.data(), indices * 2);
    g_mkEnvMap.discIndices[level]->Unlock();
    g_mkEnvMap.discVertexCount[level] = vertices;
    g_mkEnvMap.discIndexCount[level] = indices;
    return 1;
}

/* ---- Build ---- */

static const float kFaceDirection[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
static const float kFaceUpCube[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
static const float kFaceUpPlane[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
static const float kFaceRotation[6] = {-90.0f, 90.0f, 0.0f, 180.0f, 0.0f, 0.0f};

// Builds everything anew and returns 1, or releases whatever was made and returns MK_E_FAIL. Plane
// mode is cleared before any map is made because MKEnvMakeMap may set it, and the face matrices
// further down depend on the result.
int MKEnvMapCreate()
{
    if (!g_pD3DDevice)
        return MK_E_FAIL;
    MKEnvMapRelease();
    g_mkEnvMap.planeMode = 0;
    g_mkEnvMap.lastShaderMode = -1;
    // A quarter turn of view at aspect 1 makes the six faces meet edge to edge without overlap.
    D3dxMatrixPerspectiveFovRH(reinterpret_cast<D3dxMatrix *>(&g_mkEnvMap.projection), 1.5707964f, 1.0f, 0.1f,
                               10000.0f);
    uint32_t format = GFX_FMT_A8R8G8B8;
    GfxSurface *back = nullptr;
    if (g_pD3DDevice->GetRenderTarget(&back) == GFX_OK) {
        GfxSurfaceDesc desc{};
        back->GetDesc(&desc);
        format = desc.format == GFX_FMT_X8R8G8B8 ? GFX_FMT_X8R8G8B8 : GFX_FMT_A8R8G8B8;
        back->Release();
    }
    g_mkEnvMap.band = MKEnvMakeTexture(MKEnvBandTexel);
    g_mkEnvMap.glow = MKEnvMakeTexture(MKEnvGlowTexel);
    g_mkEnvMap.mainMap = MKEnvMakeMap(MK_ENVMAP_EDGE, format);
    // The result is not tested, since a missing per-object map only means that the main map is
    // used in its place.
    MKEnvMapCreateTargets();
    if (!g_mkEnvMap.band || !g_mkEnvMap.glow || !g_mkEnvMap.mainMap ||
        D3dxCreateRenderToEnvMap(g_pD3DDevice, MK_ENVMAP_EDGE, format, 1, GFX_FMT_D16, &mk_envRenderer) != GFX_OK) {
        MKPrintf(3, "Environment maps not available\n");
        MKEnvMapRelease();
        return MK_E_FAIL;
    }
    for (int f = 0; f < 6; f++) {
        const float *up = g_mkEnvMap.planeMode ? kFaceUpPlane[f] : kFaceUpCube[f];
        D3dxVector3 eye{0, 0, 0}, at{kFaceDirection[f][0], kFaceDirection[f][1], kFaceDirection[f][2]},
            u{up[0], up[1], up[2]};
        // Seen from the origin, these views are pure rotations. MKEnvFaceView adds the translation
        // for each position.
        D3dxMatrixLookAtRH(reinterpret_cast<D3dxMatrix *>(&g_mkEnvMap.faceView[f]), &eye, &at, &u);
        g_mkEnvMap.faceRotation[f] = g_mkEnvMap.planeMode ? 0.0f : kFaceRotation[f];
    }
    uint8_t *v = nullptr;
    if (g_pD3DDevice->CreateVertexBuffer(4 * MK_ENVMAP_STRIDE, GFX_USAGE_WRITEONLY, MK_ENVMAP_FVF, GFX_POOL_MANAGED,
                                         &g_mkEnvMap.quad) != GFX_OK ||
        g_mkEnvMap.quad->Lock(0, 0, &v, 0) != GFX_OK) {
        MKEnvMapRelease();
        return MK_E_FAIL;
    }
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The corners are in strip order, and the texture pair maps -1..1 to 0..1, so corner (1, -1)
    // gets (1, 0).
    for (int i = 0; i < 4; i++)
        MKEnvPutVertex(v + i * MK_ENVMAP_STRIDE, corners[i][0], corners[i][1], 0, 0, 0, 1, 0xFFFFFFFFu,
                       (corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2);
    g_mkEnvMap.quad->Unlock();
    // Array slot 0 stays empty because levels count from 1. The disc pass uses only levels 6 and
    // 7.
    for (int level = 1; level <= 7; level++) {
        if (!MKEnvBuildDisc(level)) {
            MKEnvMapRelease();
            return MK_E_FAIL;
        }
    }
    return 1;
}

// A repeated call rebuilds all resources, because MKEnvMapCreate releases the old ones first.
// After a failure the facility is off and holds nothing.
int MKEnvMapEnable()
{
    g_mkEnvMap.enabled = 1;
    if (MKEnvMapCreate() != 1)
        g_mkEnvMap.enabled = 0;
    return g_mkEnvMap.enabled ? 1 : MK_E_FAIL;
}

// Only stops the passes; the textures and meshes stay allocated until MKEnvMapRelease.
int MKEnvMapDisable()
{
    g_mkEnvMap.enabled = 0;
    return 1;
}

// The pointer is lent without an added reference, so it is valid only until the next build or
// release.
GfxTexture *MKEnvMapMainTexture()
{
    return g_mkEnvMap.mainMap;
}

uint32_t MKEnvMapDiscVertexCount(int level)
{
    return level >= 1 && level <= 7 ? g_mkEnvMap.discVertexCount[level] : 0;
}

/* ---- Passes ---- */

static void MKEnvRestore()
{
    // Runs after every cube and every disc, as both leave their own textures and transforms on the
    // device. Emptying the four stages also keeps an environment map from staying bound as a
    // texture when it is next drawn into.
    MKTextureStageReset();
    MKInvalidateTransformCache(1, 1, 1);
    for (uint32_t s = 0; s < 4; s++)
        MKSetTextureInterface(s, nullptr, 0);
}

/** The face's view from a position: its look-at matrix with the translation of the position. */
static void MKEnvFaceView(int face, const Vector4 &eye, MKMatrix *out)
{
    *out = g_mkEnvMap.faceView[face];
    // Each translation part is minus the position's dot product with that column of the rotation.
    // For the +x face column 2 is (-1, 0, 0), so a position at x = 5 gives m[14] = 5; the position
    // itself then lands at depth 0, and x = 8 lands at -3, since depth ahead is negative.
    for (int c = 0; c < 3; c++)
        out->m[12 + c] = -(eye.x * out->m[c] + eye.y * out->m[4 + c] + eye.z * out->m[8 + c]);
}

static void MKEnvDrawEnvironment(const MKMatrix &view)
{
    GfxDevice *d = g_pD3DDevice;
    // With the depth test always passing, old depth values in the target do not matter and models
    // cover each other in list order.
    d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_ALWAYS);
    if (g_mkEnvMap.environmentCount == 0) {
        d->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0xFF7F0000u, 1.0f, 0);
    } else {
        MKSetTextureInterface(1, nullptr, 0);
        d->SetRenderState(GFX_RS_LIGHTING, 0);
        d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        d->SetVertexShader(0x112);
        for (int i = 0; i < g_mkEnvMap.environmentCount; i++) {
            MKModel *m = MKModelGetRecord(g_mkEnvMap.environment[i]);
            if (!m)
                continue;
            m->lightSet = 0;
            MKMatrix world;
            MKModelGetMatrix(g_mkEnvMap.environment[i], &world);
            MKSetTransforms(&world, &view, &g_mkEnvMap.projection);
            MKModelDrawParts(m, 0, 0xFFFFFFFFu);
        }
        d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CW);
        d->SetRenderState(GFX_RS_LIGHTING, 1);
    }
    d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL);
    // The models were drawn with another vertex layout; the quads that follow need this one.
    d->SetVertexShader(MK_ENVMAP_FVF);
}

// An object with its own texture is class 8. Otherwise the class is the upper half of the packed
// word, modulo 9, so a stored 11 gives class 2. The unsigned shift keeps the class from turning
// negative.
static int MKEnvObjectClass(const MKModel *m)
{
    return m->partWord ? 8 : (int)((uint32_t)m->triangleStat >> 16) % MK_ENVMAP_COLOURS;
}

/** The other reflective objects as glowing quads in one face, sorted far to near. */
static void MKEnvDrawGlows(int face, int self, const Vector4 &eye, const MKMatrix &view)
{
    GfxDevice *d = g_pD3DDevice;
    const MKMatrix &look = g_mkEnvMap.faceView[face];
    const float k20 = 20.0f * g_mkEnvMap.k;
    uint32_t keys[MK_ENVMAP_REFLECTIVE_MAX];
    int count = 0;
    for (int j = 0; j < g_mkEnvMap.reflectiveCount; j++) {
        MKModel *m = MKModelGetRecord(g_mkEnvMap.reflective[j]);
        if (j == self || !m)
            continue;
        const Vector4 o = m->position.Subtract(eye);
        // Depth along the face's axis, negative ahead, while s is the distance from the face's
        // horizontal middle plane. The test keeps objects up to k20 ahead, or slightly behind,
        // within a 45 degree wedge widened by 2.25: at t = -10, s must be below 12.25. The
        // sideways offset is not tested.
        const float t = o.x * look.m[2] + o.y * look.m[6] + o.z * look.m[10];
        const float s = std::fabs(o.x * look.m[1] + o.y * look.m[5] + o.z * look.m[9]);
        if (t > -k20 && t < 1.125f && s < 2.25f - t)
            keys[count++] = (uint32_t)(j - 256 * (int)(16000000.0f * t / k20));
    }
    if (!count)
        return;
    std::sort(keys, keys + count, [](uint32_t a, uint32_t b) { return a > b; });
    MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 1);
    MKSetStreamSource(g_mkEnvMap.quad, MK_ENVMAP_STRIDE);
    d->SetRenderState(GFX_RS_NORMALIZENORMALS, 0);
    d->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
    MKSetTextureInterface(0, g_mkEnvMap.glow, 0);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_TFACTOR);
    d->SetTextureStageState(1, GFX_TSS_COLORARG1, GFX_TA_CURRENT);
    d->SetTextureStageState(1, GFX_TSS_COLORARG2, GFX_TA_TEXTURE);
    d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(1, GFX_TSS_ALPHAARG1, GFX_TA_CURRENT);
    d->SetTextureStageState(1, GFX_TSS_ALPHAARG2, GFX_TA_TEXTURE);
    d->SetTextureStageState(2, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(2, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    d->SetRenderState(GFX_RS_AMBIENT, 0xFFFFFF);
    MKMatrix rotation;
    MKMatrixRotationZ(&rotation, g_mkEnvMap.faceRotation[face] * 0.017453292f);
    for (int i = 0; i < count; i++) {
        // The low byte of a key is the list index, because the depth part is a multiple of 256 and
        // the list holds at most 24 entries.
        MKModel *m = MKModelGetRecord(g_mkEnvMap.reflective[keys[i] & 0xFF]);
        if (!m)
            continue;
        d->SetRenderState(GFX_RS_TEXTUREFACTOR, g_mkEnvMap.colours[MKEnvObjectClass(m)]);
        Vector4 p;
        // The centre is moved into view space first, and the quad is then built there. Passing the
        // rotation as world and the placement as view spins the quad about its own centre and
        // keeps it parallel to the face.
        MKTransformCoord(&p, &view, &m->position);
        MKMatrix place = MKIdentityMatrix;
        place.m[0] = place.m[5] = 1.2f * m->sphere.w;
        place.m[10] = m->sphere.w;
        place.m[12] = p.x;
        place.m[13] = p.y;
        place.m[14] = p.z;
        GfxTexture *own = m->partWord ? MKTextureGetInterface(m->partWord) : nullptr;
        MKSetTextureInterface(1, own ? own : g_mkEnvMap.band, 0);
        // An object's own texture tints the glow by modulation and slides with the model's first
        // axis, where a component of -1 gives offset 0 and +1 gives 1. The band is added on top
        // instead and stays still.
        d->SetTextureStageState(1, GFX_TSS_COLOROP, own ? GFX_TOP_MODULATE : GFX_TOP_ADD);
        MKSetTextureTransform(1, 1.0f, 1.0f, own ? (m->axis1.x + 1) / 2 : 0.0f, own ? (m->axis1.y + 1) / 2 : 0.0f);
        MKSetTransforms(&rotation, &place, &g_mkEnvMap.projection);
        MKDrawPrimitive(GFX_PT_TRIANGLESTRIP, 0, 2);
    }
}

/** Renders one cube map from a position: the environment and, on the side faces, the glows. */
static void MKEnvRenderCube(GfxTexture *map, const Vector4 &eye, int self)
{
    // Only cubes created as render targets can be drawn into. Plane textures, managed cubes and
    // empty slots are skipped here.
    if (!map || map->faces != 6 || !(map->usage & GFX_USAGE_RENDERTARGET) || !mk_envRenderer)
        return;
    if (mk_envRenderer->BeginCube(map) != GFX_OK)
        return;
    for (uint32_t f = 0; f < 6; f++) {
        // A face that cannot be started is passed over, but End must still run to match BeginCube.
        if (mk_envRenderer->Face(f) != GFX_OK)
            continue;
        MKMatrix view;
        MKEnvFaceView((int)f, eye, &view);
        MKEnvDrawEnvironment(view);
        if (f < 4)
            MKEnvDrawGlows((int)f, self, eye, view);
    }
    mk_envRenderer->End();
    MKEnvRestore();
}

// Draws the main map once, until mainDone is cleared again, and then, if per-object maps are on,
// one cube for each object near enough to the camera.
int MKEnvMapRender()
{
    if (!g_mkEnvMap.enabled || !g_mkEnvMap.mainMap || !g_pD3DDevice || g_mkEnvMap.planeMode)
        return 1;
    // With a 90 degree field of view k is 1; with 60 degrees it is about 1.73, so a narrower view
    // extends the distance limits that are multiplied by it.
    g_mkEnvMap.k = 1.0f / std::tan(g_mkCameraSettings.fov * 0.5f);
    if (!g_mkEnvMap.mainDone) {
        // Index -1 matches no list entry, so no object is left out of the main map.
        MKEnvRenderCube(g_mkEnvMap.mainMap, Vector4(0, 0, 0), -1);
        g_mkEnvMap.mainDone = 1;
    }
    if (!g_mkEnvMap.perObject)
        return 1;
    const Vector4 eye = g_mkCamera.eye, forward = g_mkCamera.forward;
    for (int i = 0; i < g_mkEnvMap.reflectiveCount; i++) {
        MKModel *m = MKModelGetRecord(g_mkEnvMap.reflective[i]);
        if (!m)
            continue;
        const Vector4 o = m->position.Subtract(eye);
        const float d = o.x * forward.x + o.y * forward.y + o.z * forward.z;
        // Depth along the camera's forward direction: from just behind the eye to 20 units at a 90
        // degree view. Objects to the side are not excluded.
        if (d > -1.125f && d < 20.0f * g_mkEnvMap.k) {
            g_mkEnvMap.rendered[i] = 1;
            // The object's own index is passed so that it does not appear in its own reflection.
            MKEnvRenderCube(g_mkEnvMap.objectMaps[i], m->position, i);
        }
    }
    return 1;
}

int MKEnvMapRenderModels(int model)
{
    if (!g_mkEnvMap.enabled || !g_pD3DDevice || !g_mkEnvMap.mainMap)
        return 1;
    MKModel *m = MKModelGetRecord(model);
    if (!m)
        return 1;
    GfxDevice *d = g_pD3DDevice;
    g_mkEnvMap.k = 1.0f / std::tan(g_mkCameraSettings.fov * 0.5f);
    const int shaderMode = MKSetShaderMode(0);
    g_mkEnvMap.lastShaderMode = shaderMode;
    int index = -1;
    for (int i = 0; i < g_mkEnvMap.reflectiveCount; i++)
        if (g_mkEnvMap.reflective[i] == model)
            index = i;
    const int rendered = index >= 0 && g_mkEnvMap.rendered[index];
    // The flag is used up by one draw. Another draw of the object without a new MKEnvMapRender
    // takes the main map.
    if (index >= 0)
        g_mkEnvMap.rendered[index] = 0;
    const int colourClass = MKEnvObjectClass(m);
    const uint32_t colour = g_mkEnvMap.colours[colourClass];
    GfxLight light{};
    light.type = GFX_LIGHT_DIRECTIONAL;
    if (m->partWord) {
        light.diffuse = GfxColourValue{1.0f, 0.9f, 0.8f, 1.0f};
    } else {
        // Green and blue are weakened to 0.9 and 0.8 for a warm light, as in the textured case:
        // colour 0xFF8040 gives about 1.0, 0.45 and 0.20.
        light.diffuse = GfxColourValue{((colour >> 16) & 0xFF) / 255.0f, 0.9f * ((colour >> 8) & 0xFF) / 255.0f,
                                       0.8f * (colour & 0xFF) / 255.0f, 0.0f};
    }
    light.specular = GfxColourValue{1.0f, 1.0f, 1.0f, 1.0f};
    light.direction = GfxVector3{0.0f, 0.0f, 1.0f};
    d->SetLight(0, &light);
    d->LightEnable(0, 1);
    for (uint32_t i = 1; i < 32; i++)
        d->LightEnable(i, 0);
    d->SetRenderState(GFX_RS_LIGHTING, 1);
    d->SetRenderState(GFX_RS_NORMALIZENORMALS, 1);
    d->SetRenderState(GFX_RS_AMBIENT, 0x101010);
    d->SetRenderState(GFX_RS_TEXTUREFACTOR, g_mkEnvMap.grey);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    GfxTexture *map = rendered && g_mkEnvMap.objectMaps[index] ? g_mkEnvMap.objectMaps[index] : g_mkEnvMap.mainMap;
    const uint32_t reflect = GFX_TCI_CAMERASPACEREFLECTIONVECTOR;
    MKSetTextureInterface(0, map, 0);
    d->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
    // Computes diffuse + grey * map. With the default grey of 0xC0C0C0, about 0.75, a map value of
    // 0.5 and a diffuse of 0.2 give about 0.58. Alpha comes from the diffuse colour alone, so the
    // rim's zero alpha makes the edge transparent.
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MULTIPLYADD);
    d->SetTextureStageState(0, GFX_TSS_COLORARG0, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TFACTOR);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    // The coordinates come from the reflection vector, not from the vertices. All three components
    // are needed to look up a cube, hence the count of 3.
    d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, reflect);
    d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT3);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    GfxMatrix identity;
    static_assert(sizeof(identity) == sizeof(MKIdentityMatrix), "one matrix layout");
    memcpy(&identity, &MKIdentityMatrix, sizeof(identity));
    d->SetTransform(GFX_TS_TEXTURE0, &identity);
    // Level and scale by the object's distance: a far object gets the finer outer ring.
    int level = 6;
    float scale = 0.98f * m->sphere.w;
    Vector4 clip;
    MKMatrix viewProjection;
    MKMatrixMultiply(&viewProjection, &g_mkCamera.view, &g_mkCamera.projection);
    MKTransformPoint4(&clip, &viewProjection, &m->position);
    // For a perspective projection clip.w is the depth from the camera. At a 90 degree view the
    // change comes at 30 units. Level 6 is solid to 0.98 of the radius and fades out by 1.04;
    // level 7 is solid to 0.926 and fades out by 1.07, a wider soft edge for a small image.
    if (clip.w > 30.0f * g_mkEnvMap.k) {
        level = 7;
        scale = 0.926f * m->sphere.w;
    }
    // The disc faces the camera: its axes are the camera's, at the object's position.
    MKMatrix world = MKIdentityMatrix;
    const Vector4 axes[3] = {g_mkCamera.right, g_mkCamera.up, g_mkCamera.forward};
    for (int r = 0; r < 3; r++) {
        world.m[4 * r] = axes[r].x * scale;
        world.m[4 * r + 1] = axes[r].y * scale;
        world.m[4 * r + 2] = axes[r].z * scale;
    }
    world.m[12] = m->position.x;
    world.m[13] = m->position.y;
    world.m[14] = m->position.z;
    MKSetTransforms(&world, (const MKMatrix *)1, (const MKMatrix *)1);
    d->SetVertexShader(MK_ENVMAP_FVF);
    MKSetStreamSource(g_mkEnvMap.discVertices[level], MK_ENVMAP_STRIDE);
    d->SetIndices(g_mkEnvMap.discIndices[level], 0);
    // A strip of n indices makes n - 2 triangles: level 6 has 786 indices and so 784 triangles,
    // counting the empty ones at the joints.
    MKDrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, g_mkEnvMap.discVertexCount[level], 0,
                           g_mkEnvMap.discIndexCount[level] - 2);
    // Generated coordinates must be switched off again, or the next user of stage 0 would have its
    // own texture coordinates ignored.
    d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
    MKSetShaderMode(shaderMode);
    MKEnvRestore();
    return 1;
}
