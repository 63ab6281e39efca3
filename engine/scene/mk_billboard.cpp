/** @file mk_billboard.cpp Billboards and flares.
 *
 * A billboard is four vertices in view space drawn with identity world and view, so it always
 * faces the camera. Its depth bias is applied by bending the projection's depth terms for the
 * one draw: depth moves by the given fraction towards the far plane.
 *
 * Flares are not drawn when their model is: each becomes a deferred camera-facing item keyed by
 * its squared distance from the eye, so that it sorts back to front with the other see-through
 * items. The deferred list carries the texture, colour, bias and flags as four words.
 */
#include "engine/scene/mk_billboard.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_sprite.h"
#include "platform/gfx/gfx_device.h"

// Draws textured quads, strips and fans straight from system memory, setting render states before
// a draw and putting many of them back after it. Flares take a two-step path: MKFlaresRender or
// MKDeferWorldFlare queues an item with a view-space position, and MKBillboardHook later unpacks
// it for MKDrawBillboard. MKBillboardInstall connects both ends to the renderer's hooks. Ribbons
// are built in world space in the shared buffer mk_ribbon, either whole by MKDrawRibbon and its
// arc, ring and fan relatives, or pair by pair. The pairwise form needs MKRibbonStart,
// MKRibbonAddPair calls, optionally MKRibbonClose, then MKRibbonFinish.
struct MKBillboardVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Null leaves flares with their own texture, size and intensity.
static MKFlareCallback mk_flareCallback;

/** The camera projection with its depth terms moved by the fraction bias towards the far plane. */
static void MKBiasedProjection(float bias, MKMatrix *out)
{
    *out = g_mkCamera.projection;
    // With clip w equal to view z, depth is m[10] + m[14] / z, so scaling both terms by 1 - bias
    // and adding bias to the first gives depth' = (1 - bias) x depth + bias. A depth of 0.5 with
    // bias 0.1 becomes 0.55, while 1 stays 1. A negative bias pulls towards the viewer: -0.001
    // turns 0.5 into 0.4995.
    out->m[10] = (1.0f - bias) * out->m[10] + bias;
    out->m[14] = (1.0f - bias) * out->m[14];
}

// The point p is in view space, hw and hh are half extents and angle is in degrees. A missing
// device or point also returns 1, so the result does not tell whether anything was drawn.
int MKDrawBillboard(const Vector4 *p, float hw, float hh, int texture, uint32_t colour, float depthBias, uint32_t flags,
                    float angle)
{
    if (!g_pD3DDevice || !p)
        return 1;
    // Corners run lower left, upper left, lower right, upper right, the order a two-triangle strip
    // needs. The texture coordinates in v follow the same order.
    float dx[4] = {-hw, -hw, hw, hw}, dy[4] = {-hh, hh, -hh, hh};
    // The offsets turn about the centre before the projection, so the quad keeps its shape. With
    // hw 2, hh 1 and 90 degrees, the corner (-2, -1) goes to (1, -2).
    if (angle != 0.0f) {
        const float a = angle * (float)M_PI / 180.0f, c = std::cos(a), s = std::sin(a);
        for (int k = 0; k < 4; k++) {
            // Both results are computed before either is stored, because y still needs the
            // unrotated dx[k].
            const float x = dx[k] * c - dy[k] * s, y = dx[k] * s + dy[k] * c;
            dx[k] = x;
            dy[k] = y;
        }
    }
    const MKBillboardVertex v[4] = {{p->x + dx[0], p->y + dy[0], p->z, colour, 0, 1},
                                    {p->x + dx[1], p->y + dy[1], p->z, colour, 0, 0},
                                    {p->x + dx[2], p->y + dy[2], p->z, colour, 1, 1},
                                    {p->x + dx[3], p->y + dy[3], p->z, colour, 1, 0}};
    GfxDevice *d = g_pD3DDevice;
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetTexture(0, texture);
    MKSetTextureInterface(1, nullptr, 0);
    // The flag-dependent states below are set after this call so that they have the last word for
    // this draw.
    MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 1);
    // An alpha byte below 255 makes stage 0 take its second alpha argument from the vertex colour
    // instead of the texture factor. The same test after the draw switches it back, since later
    // draws expect the factor.
    const int seeThrough = (colour >> 24) < 255;
    if (seeThrough)
        d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    MKSetTextureFactorAlpha(1.0f);
    d->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
    if (flags & MK_BILLBOARD_ADDITIVE)
        d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
    if (flags & MK_BILLBOARD_DOUBLE)
        d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE2X);
    if (flags & MK_BILLBOARD_NO_DEPTH_WRITE)
        d->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
    // A mask of 0 lets the quad write depth without touching the picture. Otherwise destination
    // alpha is left out, so the quad does not disturb what the target holds there. The full mask
    // returns after the draw.
    d->SetRenderState(GFX_RS_COLORWRITEENABLE,
                      (flags & MK_BILLBOARD_DEPTH_ONLY)
                          ? 0u
                          : (uint32_t)(GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN | GFX_COLORWRITE_BLUE));
    // The format must match MKBillboardVertex field by field: position, diffuse colour, one
    // texture pair.
    MKSetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    if (depthBias != 0.0f) {
        MKMatrix projection;
        MKBiasedProjection(depthBias, &projection);
        // World and view are identity because the vertices are already in view space.
        MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_IDENTITY, &projection);
    } else {
        MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT);
    }
    d->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(MKBillboardVertex));
    d->SetRenderState(GFX_RS_LIGHTING, 1);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    if (seeThrough)
        d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_TFACTOR);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    // The projection is put back just when it was bent. World and view stay identity, so the next
    // draw has to set its own.
    if (depthBias != 0.0f)
        MKSetTransforms(MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP, MK_TRANSFORM_DEFAULT);
    if (flags & MK_BILLBOARD_NO_DEPTH_WRITE)
        d->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    d->SetRenderState(GFX_RS_COLORWRITEENABLE,
                      GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN | GFX_COLORWRITE_BLUE | GFX_COLORWRITE_ALPHA);
    return 1;
}

// The position is taken as view space, without a transform or a visibility test;
// MKDrawBillboardWorld is the variant for world positions.
int MKDrawBillboardAt(const Vector4 *position, float halfWidth, float halfHeight, int texture, uint32_t colour,
                      float depthBias, uint32_t flags)
{
    return MKDrawBillboard(position, halfWidth, halfHeight, texture, colour, depthBias, flags, 0.0f);
}

int MKDrawBillboardWorld(const Vector4 *position, float halfWidth, float halfHeight, int texture, uint32_t colour,
                         float depthBias, uint32_t flags)
{
    // Culling is done in world space with a sphere of radius halfWidth, before the view transform
    // is spent on it. A culled billboard returns 1 like a drawn one.
    if (!position || !MKSphereInFrustum(position, halfWidth))
        return 1;
    Vector4 world{position->x, position->y, position->z, 1.0f}, view;
    MKTransformCoord(&view, &g_mkCamera.view, &world);
    return MKDrawBillboard(&view, halfWidth, halfHeight, texture, colour, depthBias, flags, 0.0f);
}

void MKSetFlareCallback(MKFlareCallback callback)
{
    mk_flareCallback = callback;
}

/** Flare bits 1 and 2 (additive, doubled) as billboard bits 0 and 1. */
static uint32_t MKFlareBillboardFlags(uint32_t flags)
{
    // Flags 6 give 3, additive and doubled. Flags 5 give 2: bit 0, the angle fade, is used up in
    // MKFlaresRender and must not reach the billboard as "additive".
    return (flags >> 1) & 3u;
}

static void MKDeferBillboard(const Vector4 *view, float size, int texture, uint32_t colour, float depthBias,
                             uint32_t billboardFlags, float key)
{
    const float position[4] = {view->x, view->y, view->z, 1.0f};
    uint32_t biasWord;
    // The bits are copied, not converted, because the list stores integers: a cast would turn a
    // bias of 0.01 into 0. MKBillboardHook reverses this copy.
    std::memcpy(&biasWord, &depthBias, 4);
    MKDeferFlare(position, size, (uint32_t)texture, colour, biasWord, billboardFlags, key);
}

static float MKDistanceSquared(const Vector4 &a, const Vector4 &b)
{
    // The root is left out because squared distances sort in the same order.
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Walks the model's flare chain and queues each flare that survives the angle test, working out
// its position, strength, texture and colour on the way. A model without a record or without
// flares returns 1.
int MKFlaresRender(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 1;
    int flare = MKFlareFirst(handle);
    if (!flare)
        return 1;
    MKMatrix world;
    MKModelGetMatrix(handle, &world);
    for (; flare; flare = MKFlareGet(flare)->next) {
        const MKFlare *f = MKFlareGet(flare);
        if (!f)
            break;
        Vector4 direction;
        // The direction is turned by the model's world matrix alone; a bone moves the flare's
        // position but does not turn its direction.
        MKTransformNormal(&direction, &world, &f->direction);
        // Flare positions are stored relative to the centre of the model's sphere, so the centre
        // is added before the bone or world transform. Bone numbers start at 1, with 0 for no
        // bone, hence outputs[bone - 1].
        Vector4 local{f->position.x + m->sphere.x, f->position.y + m->sphere.y, f->position.z + m->sphere.z, 1.0f};
        // A bone number past the model's bone list is ignored.
        if (m->bones && f->bone != 0 && (int32_t)f->bone <= m->bones->nodeCount)
            MKTransformCoord(&local, &m->bones->outputs[f->bone - 1], &local);
        Vector4 worldPosition, viewPosition;
        MKTransformCoord(&worldPosition, &world, &local);
        MKTransformCoord(&viewPosition, &g_mkCamera.view, &worldPosition);
        float intensity = 1.0f;
        // Bit 0 fades the flare by the cosine between its direction and the line from the eye to
        // it. At 60 degrees a unit direction gives 0.5; at 90 degrees or more the flare is
        // skipped. The direction is not normalised here, so its length scales the result.
        if (f->flags & 1u) {
            Vector4 toFlare{worldPosition.x - g_mkCamera.eye.x, worldPosition.y - g_mkCamera.eye.y,
                            worldPosition.z - g_mkCamera.eye.z, 0.0f};
            const float length = std::sqrt(MKDot3(toFlare, toFlare));
            // A flare at the eye has no viewing line, and dividing by its length would give no
            // usable intensity.
            if (length <= 1e-6f)
                continue;
            intensity = MKDot3(direction, toFlare) / length;
            if (intensity <= 0.0f)
                continue;
        }
        int texture = (int)f->texture;
        float sizeFactor = 1.0f;
        // The callback receives the flare's user word. Its result multiplies the intensity, a
        // replacement of 0 keeps the flare's own texture, and the size factor stays 1 unless it is
        // written.
        if (mk_flareCallback) {
            int replacement = 0;
            intensity *= mk_flareCallback(f->user, &replacement, &sizeFactor);
            if (replacement)
                texture = replacement;
        }
        float alpha = (float)(f->colour >> 24) * intensity;
        // The clamp has to precede the integer conversion, because an out-of-range float has no
        // defined result there and a value above 255 would not fit the byte. Alpha 200 at
        // intensity 1.5 gives 300 and is held at 255; 128 at 0.5 gives 64.
        alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
        const uint32_t colour = ((uint32_t)alpha << 24) | (f->colour & 0xFFFFFFu);
        // Intensity scales the size as well as the alpha, so a fading flare also shrinks. The size
        // is not clamped: size 10, factor 2 and intensity 0.5 give 10. The sort key uses world
        // space, the position view space.
        MKDeferBillboard(&viewPosition, f->size * sizeFactor * intensity, texture, colour, f->depthBias,
                         MKFlareBillboardFlags(f->flags), MKDistanceSquared(worldPosition, g_mkCamera.eye));
    }
    return 1;
}

// Queues a single flare that belongs to no model. The flags use the flare layout, not the
// billboard one, and bit 0 has no effect because there is no direction to fade by. The flare
// callback is not asked either.
int MKDeferWorldFlare(const Vector4 *position, float size, int texture, uint32_t colour, float depthBias,
                      uint32_t flags)
{
    if (!position)
        return 1;
    Vector4 world{position->x, position->y, position->z, 1.0f}, view;
    MKTransformCoord(&view, &g_mkCamera.view, &world);
    MKDeferBillboard(&view, size, texture, colour, depthBias, MKFlareBillboardFlags(flags),
                     MKDistanceSquared(world, g_mkCamera.eye));
    return 1;
}

float MKVirtualX(float x)
{
    // The factor is 1 / 640: x = 320 on a screen 1280 wide gives 640.
    return x * g_mkDevice.screenWidth * 0.0015625f;
}
float MKVirtualY(float y)
{
    // The factor is 1 / 480: y = 240 on a screen 720 high gives 360.
    return y * g_mkDevice.screenHeight * 0.0020833334f;
}
float MKClampUnit(float value)
{
    // A NaN fails both comparisons and is returned unchanged.
    return value < 0 ? 0 : value > 1 ? 1 : value;
}
void MKSetCameraMirror(uint32_t value)
{
    g_mkCamera.mirror = value;
}

/* ---- Ribbons: strips in world space, kept for effects that draw trails and rings ---- */

struct MKRibbonVertex {
    // Eight floats in the order of the position, normal and one-texture format set by
    // MKRibbonBegin; changing one requires changing the other.
    float x, y, z, nx, ny, nz, u, v;
};

// One buffer serves the pairwise strip, MKDrawRibbon and MKDrawRibbonFan. Drawing a whole ribbon
// while a pairwise strip is pending overwrites its vertices, so flush first.
static struct {
    // Two vertices for each point, plus one pair so that a strip of full length can still be
    // closed.
    MKRibbonVertex vertices[2 * MK_RIBBON_POINTS_MAX + 2];
    int count; ///< vertices of the immediate strip
    // Carries the choice from MKRibbonBegin to MKRibbonEnd, which must know whether to turn depth
    // writing on again.
    int noDepthWrite;
} mk_ribbon;

// Sets the states for ribbon vertices and draws nothing; MKRibbonEnd must follow the draws. A null
// worldPoint leaves the current light selection alone.
int MKRibbonBegin(int texture, uint32_t factorColour, float depthBias, int noDepthWrite, int additive, int doubled,
                  const Vector4 *worldPoint)
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return 1;
    MKSetTexture(0, texture);
    MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 1);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetTextureFactorAlpha(1.0f);
    if (additive)
        d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
    if (doubled)
        d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE2X);
    mk_ribbon.noDepthWrite = noDepthWrite;
    if (noDepthWrite)
        d->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
    MKSetMaterialTint(1.0f, 1.0f, 1.0f);
    MKSetVertexShader(GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1);
    MKSetTextureTransform(0, 1.0f, 1.0f, 0.0f, 0.0f);
    MKMatrix projection;
    MKBiasedProjection(depthBias, &projection);
    // Ribbon points are world positions, so the world matrix is identity and the camera's view
    // stays in use, unlike for billboards.
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, &projection);
    // Stage 1 multiplies the colour of stage 0 by the factor and passes the alpha through. White
    // would change nothing, so the stage is not set up for it. The test covers the alpha byte too:
    // 0x80FFFFFF takes this branch.
    if (factorColour != 0xFFFFFFFFu) {
        d->SetRenderState(GFX_RS_TEXTUREFACTOR, factorColour);
        d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
        d->SetTextureStageState(1, GFX_TSS_COLORARG1, GFX_TA_CURRENT);
        d->SetTextureStageState(1, GFX_TSS_COLORARG2, GFX_TA_TFACTOR);
        d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
        d->SetTextureStageState(1, GFX_TSS_ALPHAARG1, GFX_TA_CURRENT);
    }
    // Ends the stage chain here, so that a third stage left on by an earlier draw cannot alter the
    // ribbon.
    d->SetTextureStageState(2, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(2, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    if (worldPoint)
        MKLightsApplyMask(MKLightsMaskForPoint(worldPoint->x, worldPoint->y, worldPoint->z, 0.0f));
    return 1;
}

int MKRibbonEnd()
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return 1;
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_TFACTOR);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    MKSetTransforms(MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP, MK_TRANSFORM_DEFAULT);
    if (mk_ribbon.noDepthWrite)
        d->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    mk_ribbon.noDepthWrite = 0;
    return 1;
}

static Vector4 MKCross(const Vector4 &a, const Vector4 &b)
{
    return Vector4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}

// Expands a centre line into a strip of width 2 x halfWidth lying across the given normal. Bit 0
// of flags joins the end to the start. Points beyond MK_RIBBON_POINTS_MAX are dropped, and fewer
// than two draw nothing.
int MKDrawRibbon(int count, const Vector4 *points, const Vector4 *normal, float halfWidth, uint32_t factorColour,
                 int texture, uint32_t flags)
{
    if (!g_pD3DDevice || !points || !normal || count < 2)
        return 1;
    if (count > MK_RIBBON_POINTS_MAX)
        count = MK_RIBBON_POINTS_MAX;
    // A ribbon narrower than a thousandth of the screen is widened, up to ten times.
    Vector4 view;
    MKTransformCoord(&view, &g_mkCamera.view, &points[0]);
    const float scale = g_mkCamera.projection.m[0];
    // The projected half width is halfWidth x scale / z, measured at the first point and applied
    // to the whole ribbon. With scale 1, half width 0.01 and z 50 it is 0.0002, so the width grows
    // to 0.05, exactly the threshold. At z 500 the threshold would need 0.5, and the tenfold limit
    // holds it at 0.1. Points at or behind the eye skip this.
    if (view.z > 1e-6f && scale > 0 && halfWidth * scale / view.z < 0.001f)
        halfWidth = std::fmin(halfWidth * 10.0f, 0.001f * view.z / scale);
    MKRibbonVertex *v = mk_ribbon.vertices;
    for (int i = 0; i < count; i++) {
        // The tangent runs from the previous point to the next, which evens out corners. At either
        // end the missing neighbour is replaced by the point itself, so the tangent comes from a
        // single segment.
        const Vector4 &next = points[i + 1 < count ? i + 1 : i], &previous = points[i > 0 ? i - 1 : i];
        Vector4 tangent(next.x - previous.x, next.y - previous.y, next.z - previous.z, 0);
        Vector4 side = MKCross(tangent, *normal);
        const float length = std::sqrt(MKDot3(side, side));
        // Coinciding neighbours, or a tangent parallel to the normal, give no side direction. The
        // division is then skipped and both vertices fall practically on the point.
        if (length > 1e-12f)
            side = Vector4(side.x / length, side.y / length, side.z / length, 0);
        const Vector4 &p = points[i];
        v[2 * i] = {p.x + side.x * halfWidth,
                    p.y + side.y * halfWidth,
                    p.z + side.z * halfWidth,
                    normal->x,
                    normal->y,
                    normal->z,
                    0.5f,
                    0.0f};
        v[2 * i + 1] = {p.x - side.x * halfWidth,
                        p.y - side.y * halfWidth,
                        p.z - side.z * halfWidth,
                        normal->x,
                        normal->y,
                        normal->z,
                        0.5f,
                        1.0f};
    }
    // A strip of n vertices holds n - 2 triangles: 3 points make 6 vertices and 4 triangles, or 8
    // vertices and 6 triangles when closed.
    int triangles = 2 * count - 2;
    if (flags & 1u) {
        v[2 * count] = v[0];
        v[2 * count + 1] = v[1];
        triangles += 2;
    }
    MKRibbonBegin(texture, factorColour, -0.001f, 0, 0, 0);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, (uint32_t)triangles, v, sizeof(MKRibbonVertex));
    MKRibbonEnd();
    return 1;
}

// Fills the area between a centre and its rim points. Four rim points give 3 triangles, and bit 0
// of flags repeats the first rim point to add the closing fourth.
int MKDrawRibbonFan(const Vector4 *centre, const Vector4 *points, int count, const Vector4 *normal, int texture,
                    uint32_t factorColour, uint32_t flags)
{
    if (!g_pD3DDevice || !centre || !points || !normal || count < 2)
        return 1;
    if (count > MK_RIBBON_POINTS_MAX)
        count = MK_RIBBON_POINTS_MAX;
    MKRibbonVertex *v = mk_ribbon.vertices;
    v[0] = {centre->x, centre->y, centre->z, normal->x, normal->y, normal->z, 0.5f, 0.0f};
    for (int i = 0; i < count; i++)
        v[i + 1] = {points[i].x, points[i].y, points[i].z, normal->x, normal->y, normal->z, 0.5f, 1.0f};
    int triangles = count - 1;
    if (flags & 1u) {
        v[count + 1] = v[1];
        triangles++;
    }
    MKRibbonBegin(texture, factorColour, -0.001f, 0, 0, 0);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLEFAN, (uint32_t)triangles, v, sizeof(MKRibbonVertex));
    MKRibbonEnd();
    return 1;
}

/** Ellipse points at start + i x sweep / segments (segments - 1 steps when open, so the last
 *  point lands on the end angle); returns the count written. */
static int MKEllipsePoints(const Vector4 *centre, float startAngle, float sweep, float radiusX, float radiusY,
                           int segments, int closed, Vector4 *out)
{
    if (segments > MK_RIBBON_POINTS_MAX)
        segments = MK_RIBBON_POINTS_MAX;
    // Also keeps the open-curve divisor below, segments - 1, from being 0.
    if (segments < 2)
        return 0;
    // A closed sweep of 360 with 4 segments gives 0, 90, 180 and 270, leaving the last gap to the
    // caller's closing pair. An open one with 5 segments has the same step of 90 and ends on 360
    // itself.
    const float step = sweep / (float)(closed ? segments : segments - 1);
    for (int i = 0; i < segments; i++) {
        const float a = (startAngle + (float)i * step) * (float)(M_PI / 180.0);
        // The ellipse lies in the XY plane at the centre's z, whatever normal the caller later
        // draws it with.
        out[i] = Vector4(centre->x + std::cos(a) * radiusX, centre->y + std::sin(a) * radiusY, centre->z, 1.0f);
    }
    return segments;
}

static int MKInsideClipBox(const MKRibbonClipBox *box, const Vector4 &p)
{
    // No box accepts every point, and points on the border count as inside.
    return !box || (p.x >= box->minX && p.x <= box->maxX && p.y >= box->minY && p.y <= box->maxY && p.z >= box->minZ &&
                    p.z <= box->maxZ);
}

// Takes the full width and halves it for MKDrawRibbon. The normal sets how the band is tilted and
// lit, not the plane of the ellipse.
int MKDrawRibbonArc(const Vector4 *centre, const Vector4 *normal, float startAngle, float sweep, float radiusX,
                    float radiusY, float width, int segments, int texture, uint32_t factorColour, uint32_t flags,
                    const MKRibbonClipBox *clip)
{
    if (!centre || !normal)
        return 1;
    static Vector4 points[MK_RIBBON_POINTS_MAX];
    const int count = MKEllipsePoints(centre, startAngle, sweep, radiusX, radiusY, segments, flags & 1u, points);
    // A whole ring with nothing clipped stays one closed loop; any clipped point breaks it into open runs.
    int clipped = 0;
    for (int i = 0; i < count; i++)
        clipped |= !MKInsideClipBox(clip, points[i]);
    if (!clipped)
        return MKDrawRibbon(count, points, normal, width * 0.5f, factorColour, texture, flags & 1u);
    int first = 0;
    // The loop goes one step past the last point so that a run reaching the end is drawn too. With
    // 6 points and point 3 outside, it draws points 0 to 2, then 4 and 5. A run of one point has
    // no length and is dropped.
    for (int i = 0; i <= count; i++) {
        if (i < count && MKInsideClipBox(clip, points[i]))
            continue;
        if (i - first >= 2)
            MKDrawRibbon(i - first, points + first, normal, width * 0.5f, factorColour, texture, 0);
        first = i + 1;
    }
    return 1;
}

int MKDrawRibbonRing(const Vector4 *centre, const Vector4 *normal, float startAngle, float sweep, float radiusX,
                     float radiusY, float width, int segments, int texture, uint32_t factorColour, uint32_t flags)
{
    // A width gives a closed band, with bit 0 forced on. Width 0 means a filled disc instead,
    // drawn as a fan around the centre.
    if (width != 0.0f)
        return MKDrawRibbonArc(centre, normal, startAngle, sweep, radiusX, radiusY, width, segments, texture,
                               factorColour, flags | 1u, nullptr);
    if (!centre || !normal)
        return 1;
    static Vector4 points[MK_RIBBON_POINTS_MAX];
    const int count = MKEllipsePoints(centre, startAngle, sweep, radiusX, radiusY, segments, 1, points);
    return MKDrawRibbonFan(centre, points, count, normal, texture, factorColour, 1u);
}

int MKRibbonStart(int texture)
{
    // Vertices left from an unfinished strip are discarded.
    mk_ribbon.count = 0;
    return MKRibbonBegin(texture, 0xFFFFFFFFu, -0.01f, 0, 0, 0);
}

// The argument point is an array of two positions, the two edges of the strip, sharing one normal
// and u. The first gets texture v 0, the second the given v. Returns 0 and leaves the strip
// unchanged when an argument is null or the buffer is full; the limit keeps the last pair free for
// MKRibbonClose.
int MKRibbonAddPair(const Vector4 *point, const Vector4 *normal, float u, float v)
{
    if (!point || !normal || mk_ribbon.count + 2 > 2 * MK_RIBBON_POINTS_MAX)
        return 0;
    for (int k = 0; k < 2; k++)
        mk_ribbon.vertices[mk_ribbon.count++] = {point[k].x, point[k].y, point[k].z, normal->x,
                                                 normal->y,  normal->z,  u,          (float)k * v};
    return 1;
}

// Draws the pending vertices and empties the buffer but keeps the render states, so a separate
// strip can follow without another MKRibbonStart. Fewer than two pairs form no quad and are
// dropped.
int MKRibbonFlush()
{
    if (g_pD3DDevice && mk_ribbon.count >= 4)
        g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, (uint32_t)mk_ribbon.count - 2, mk_ribbon.vertices,
                                      sizeof(MKRibbonVertex));
    mk_ribbon.count = 0;
    return 1;
}

// Repeats the first pair at the end to join the loop, then draws it. The states remain set, so
// MKRibbonFinish is still needed; its own flush then finds an empty buffer.
int MKRibbonClose()
{
    if (mk_ribbon.count >= 4) {
        mk_ribbon.vertices[mk_ribbon.count] = mk_ribbon.vertices[0];
        mk_ribbon.vertices[mk_ribbon.count + 1] = mk_ribbon.vertices[1];
        mk_ribbon.count += 2;
    }
    return MKRibbonFlush();
}

int MKRibbonFinish()
{
    MKRibbonFlush();
    return MKRibbonEnd();
}

static void MKFlaresHook(int model)
{
    MKFlaresRender(model);
}

/** The deferred list's words: texture, colour, depth bias bits, billboard flags. */
static void MKBillboardHook(const float *position, float width, float height, uint32_t texture, uint32_t colour,
                            uint32_t biasWord, uint32_t flags, int angle)
{
    float bias;
    // Turns the word back into the float that MKDeferBillboard packed, bit for bit.
    std::memcpy(&bias, &biasWord, 4);
    const Vector4 p{position[0], position[1], position[2], 1.0f};
    // The position is already in view space, and width and height are used as half extents.
    MKDrawBillboard(&p, width, height, (int)texture, colour, bias, flags, (float)angle);
}

// Must run before the renderer's hooks can reach this code; it replaces whatever the two hooks
// held.
void MKBillboardInstall()
{
    g_mkRenderHooks.flaresRender = MKFlaresHook;
    g_mkRenderHooks.drawBillboard = MKBillboardHook;
}
