/** @file mk_sprite.cpp Screen sprites and the flare table.
 *
 * Sprites are four transformed vertices drawn straight from memory, scaled from the 640 x 480
 * virtual screen to the back buffer with no half-pixel offset. Flares are kept per model as a
 * list threaded through one fixed table; a model's list head lives here, not in the model.
 */
#include "engine/scene/mk_sprite.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/gfx/gfx_device.h"

// The field order must match the vertex format given when drawing: position with rhw, then colour,
// then one texture coordinate pair. That makes 28 bytes, and the struct's size is passed as the
// stride.
struct MKScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

static float MKClampZ(float z)
{
    return z < 0 ? 0 : z > 1 ? 1 : z;
}

// Sets up everything a textured sprite needs except the vertex format. Lighting is switched off
// here and back on after the draw; the other states stay as set.
static void MKSpriteStates(int texture, uint32_t flags)
{
    GfxDevice *d = g_pD3DDevice;
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    MKSetTexture(0, texture);
    MKSetTextureInterface(1, nullptr, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    d->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    // Additive sprites add their alpha-weighted colour to the screen and keep what is behind; the
    // others blend by source alpha.
    d->SetRenderState(GFX_RS_DESTBLEND, (flags & MK_SPRITE_ADDITIVE) ? GFX_BLEND_ONE : GFX_BLEND_INVSRCALPHA);
    MKModulateStageStates((flags & MK_SPRITE_DOUBLE) ? GFX_TOP_MODULATE2X : GFX_TOP_MODULATE, 1);
}

// Makes stage 0 multiply texture by vertex colour, in alpha as well, and ends the texture cascade
// at stage 1. The colour operation is the caller's choice, so a doubled modulate brightens colour
// but not alpha.
void MKModulateStageStates(uint32_t colourOp, int coordinates)
{
    GfxDevice *d = g_pD3DDevice;
    d->SetTextureStageState(0, GFX_TSS_COLOROP, colourOp);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_RESULTARG, GFX_TA_CURRENT);
    d->SetTextureStageState(0, GFX_TSS_MIPFILTER, GFX_TEXF_NONE);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_CLAMP);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_CLAMP);
    // A non-zero argument also selects coordinate set 0 and turns the texture transform off; with
    // zero, both keep their earlier settings.
    if (coordinates) {
        d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, 0);
    }
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
}

/** Draws bottom-left, top-left, bottom-right, top-right as one strip. */
static void MKDrawQuad(const MKScreenVertex v[4])
{
    MKSetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(MKScreenVertex));
    g_pD3DDevice->SetRenderState(GFX_RS_LIGHTING, 1);
}

int MKDrawSprite(float x, float y, float width, float height, float z, int texture, uint32_t colour, float u1, float v1,
                 float u2, float v2, uint32_t flags)
{
    // Without a device nothing is drawn, yet the result is still 1, as for a finished draw.
    if (!g_pD3DDevice)
        return 1;
    // The factors are 1/640 and 1/480. On a 1280 x 960 back buffer both scales are 2, so x 10 with
    // width 100 covers pixels 20 to 220.
    const float sx = g_mkDevice.screenWidth * 0.0015625f, sy = g_mkDevice.screenHeight * 0.0020833334f;
    const float left = x * sx, top = y * sy, right = left + width * sx, bottom = top + height * sy;
    z = MKClampZ(z);
    MKSpriteStates(texture, flags);
    // The positions are already in screen space, so rhw is 1 and no transform applies. The order
    // is the one MKDrawQuad expects.
    const MKScreenVertex v[4] = {{left, bottom, z, 1, colour, u1, v2},
                                 {left, top, z, 1, colour, u1, v1},
                                 {right, bottom, z, 1, colour, u2, v2},
                                 {right, top, z, 1, colour, u2, v1}};
    MKDrawQuad(v);
    return 1;
}

int MKDrawSpriteSimple(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                       uint32_t flags)
{
    return MKDrawSprite(x, y, width, height, z, texture, colour, 0, 0, 1, 1, flags);
}

int MKDrawSpriteClippedUV(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                          float clipLeft, float clipTop, float clipRight, float clipBottom, float u1, float v1,
                          float u2, float v2, uint32_t flags)
{
    // A sprite wholly outside the clip rectangle is dropped and still reports 1. All clip values
    // are in virtual units, because scaling only happens in MKDrawSprite.
    if (x + width < clipLeft || x > clipRight || y + height < clipTop || y > clipBottom)
        return 1;
    // A sprite of no size has no span to cut in proportion.
    if (width <= 0 || height <= 0)
        return 1;
    // Texture units per virtual unit. For x 10, width 100, u from 0 to 1 and clipLeft 30, du is
    // 0.01, so u1 moves to 0.2 as x moves to 30.
    const float du = (u2 - u1) / width, dv = (v2 - v1) / height;
    // The far edges are fixed before x and y move; otherwise cutting the left or top side would
    // push the opposite side along.
    float right = x + width, bottom = y + height;
    if (x < clipLeft) {
        u1 += (clipLeft - x) * du;
        x = clipLeft;
    }
    if (right > clipRight) {
        u2 -= (right - clipRight) * du;
        right = clipRight;
    }
    if (y < clipTop) {
        v1 += (clipTop - y) * dv;
        y = clipTop;
    }
    if (bottom > clipBottom) {
        v2 -= (bottom - clipBottom) * dv;
        bottom = clipBottom;
    }
    return MKDrawSprite(x, y, right - x, bottom - y, z, texture, colour, u1, v1, u2, v2, flags);
}

int MKDrawSpriteClipped(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                        float clipLeft, float clipTop, float clipRight, float clipBottom, uint32_t flags)
{
    return MKDrawSpriteClippedUV(x, y, width, height, z, texture, colour, clipLeft, clipTop, clipRight, clipBottom, 0,
                                 0, 1, 1, flags);
}

// Fills a rectangle with the plain vertex colour. It does not go through MKSpriteStates, so blend
// factors and culling are not set in this function.
int MKDrawRect(float x, float y, float width, float height, float z, uint32_t colour)
{
    if (!g_pD3DDevice)
        return 1;
    const float sx = g_mkDevice.screenWidth * 0.0015625f, sy = g_mkDevice.screenHeight * 0.0020833334f;
    const float left = x * sx, top = y * sy, right = left + width * sx, bottom = top + height * sy;
    z = MKClampZ(z);
    GfxDevice *d = g_pD3DDevice;
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    MKSetTexture(0, 0);
    MKSetTextureInterface(1, nullptr, 0);
    // Both colour and alpha take the vertex value directly, so no texture is needed and the zero
    // coordinates below have no effect.
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    const MKScreenVertex v[4] = {{left, bottom, z, 1, colour, 0, 0},
                                 {left, top, z, 1, colour, 0, 0},
                                 {right, bottom, z, 1, colour, 0, 0},
                                 {right, top, z, 1, colour, 0, 0}};
    MKDrawQuad(v);
    return 1;
}

int MKDrawSpriteRotated(float x, float y, float width, float height, float z, int texture, float angle, uint32_t colour,
                        uint32_t flags)
{
    if (!g_pD3DDevice)
        return 1;
    z = MKClampZ(z);
    // The 90 degrees make up for the quarter turn in the texture coordinates. At angle 0 the
    // picture stands upright, height units wide and width units tall; at 90 its top points right,
    // so angles grow clockwise.
    const float a = (angle - 90.0f) * (float)M_PI / 180.0f, c = std::cos(a), s = std::sin(a);
    const float cx = x + width / 2, cy = y + height / 2;
    // The additive flag also changes the units: such sprites take position and size as back-buffer
    // pixels, the others as 640 x 480 units.
    const int pixels = flags & MK_SPRITE_ADDITIVE;
    const float sx = pixels ? 1.0f : g_mkDevice.screenWidth * 0.0015625f;
    const float sy = pixels ? 1.0f : g_mkDevice.screenHeight * 0.0020833334f;
    // u runs from the -height/2 edge to the +height/2 edge, v from +width/2 to -width/2.
    const float dxs[4] = {-width / 2, -width / 2, width / 2, width / 2};
    const float dys[4] = {height / 2, -height / 2, height / 2, -height / 2};
    MKScreenVertex v[4];
    for (int k = 0; k < 4; k++) {
        // Turned about the centre before scaling, so the rotation itself is done in the caller's
        // units.
        float px = cx + dxs[k] * c - dys[k] * s, py = cy + dxs[k] * s + dys[k] * c;
        v[k] = {px * sx, py * sy, z, 1, colour, dys[k] > 0 ? 1.0f : 0.0f, dxs[k] > 0 ? 0.0f : 1.0f};
    }
    MKSpriteStates(texture, flags);
    MKDrawQuad(v);
    return 1;
}

int MKDrawFan(float x, float y, float z, float radius, float startAngle, float angleStep, int segments, int texture,
              uint32_t colour, uint32_t flags)
{
    if (!g_pD3DDevice || segments <= 0)
        return 1;
    // Keeps the vertex array within bounds. The angle step is unchanged, so a fan cut short here
    // covers a smaller arc.
    if (segments > MK_FAN_SEGMENTS_MAX)
        segments = MK_FAN_SEGMENTS_MAX;
    const float sx = g_mkDevice.screenWidth * 0.0015625f, sy = g_mkDevice.screenHeight * 0.0020833334f;
    z = MKClampZ(z);
    // One centre vertex plus one more rim point than there are segments.
    MKScreenVertex v[MK_FAN_SEGMENTS_MAX + 2];
    v[0] = {x * sx, y * sy, z, 1, colour, 0.5f, 0.5f};
    // The rim includes both ends of the arc. A full circle of 8 segments at 45 degrees has 9 rim
    // points, the last falling on the first to close it.
    for (int i = 0; i <= segments; i++) {
        // Angle 0 points up and angles grow clockwise, since y runs downwards. At 90 degrees the
        // point lies to the right of the centre, with u 1 and v 0.5.
        const float a = (startAngle + (float)i * angleStep) * (float)M_PI / 180.0f, sn = std::sin(a), cs = std::cos(a);
        v[i + 1] = {(x + sn * radius) * sx, (y - cs * radius) * sy, z, 1, colour, 0.5f + sn / 2, 0.5f - cs / 2};
    }
    MKSpriteStates(texture, flags);
    MKSetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLEFAN, (uint32_t)segments, v, sizeof(MKScreenVertex));
    // The fan does not use MKDrawQuad, so it has to turn lighting back on itself.
    g_pD3DDevice->SetRenderState(GFX_RS_LIGHTING, 1);
    return 1;
}

int MKDrawLine2D(float x0, float y0, float x1, float y1, float width, float z, int texture, uint32_t colour,
                 uint32_t flags)
{
    const float dx = x1 - x0, dy = y1 - y0;
    // Nearly vertical or horizontal lines are an upright sprite of the line's width.
    if (std::fabs(dx) < width)
        return MKDrawSpriteSimple(std::fmin(x0, x1) + dx / 2 - width / 2, std::fmin(y0, y1), width, std::fabs(dy), z,
                                  texture, colour, flags);
    if (std::fabs(dy) < width)
        return MKDrawSpriteSimple(std::fmin(x0, x1), std::fmin(y0, y1) + dy / 2 - width / 2, std::fabs(dx), width, z,
                                  texture, colour, flags);
    if (!g_pD3DDevice)
        return 1;
    const float sx = g_mkDevice.screenWidth * 0.0015625f, sy = g_mkDevice.screenHeight * 0.0020833334f;
    // The normal scaled to half the width. For dx 30, dy 40 and width 10 the length is 50 and the
    // offset is (-4, 3), which is 5 units to either side of the line.
    const float length = std::sqrt(dx * dx + dy * dy), nx = -dy / length * width / 2, ny = dx / length * width / 2;
    z = MKClampZ(z);
    // The texture's u runs from the start of the line to its end, and v runs across its width.
    const MKScreenVertex v[4] = {{(x0 - nx) * sx, (y0 - ny) * sy, z, 1, colour, 0, 1},
                                 {(x0 + nx) * sx, (y0 + ny) * sy, z, 1, colour, 0, 0},
                                 {(x1 - nx) * sx, (y1 - ny) * sy, z, 1, colour, 1, 1},
                                 {(x1 + nx) * sx, (y1 + ny) * sy, z, 1, colour, 1, 0}};
    MKSpriteStates(texture, flags);
    MKDrawQuad(v);
    return 1;
}

/* ---- Flares ---- */

static MKFlare mk_flares[MK_FLARES_MAX + 1]; // 1-based
// Also the number of the newest flare: slots 1 up to this value are in use, and 0 serves as the
// end of a list.
static int mk_flareCount;
static std::vector<int32_t> mk_flareHeads; // by model handle
// Already shifted into the top byte, ready to be combined with a new flare's user value.
static uint32_t mk_flareAlpha;

int MKFlareAdd(int model, int texture, const Vector4 *position, const Vector4 *direction, float size, uint32_t colour,
               uint32_t flags, uint32_t user, float depthBias)
{
    if (model <= 0 || model > MKModelCount() || mk_flareCount >= MK_FLARES_MAX || !position || !direction)
        return 0;
    MKFlare &f = mk_flares[++mk_flareCount];
    // The slot may hold an old flare, because MKFlareSetCount lowers the count without wiping
    // entries. Clearing it also resets the next link, which the list walks rely on.
    f = MKFlare{};
    f.texture = (uint32_t)texture;
    f.position = *position;
    f.direction = *direction;
    float length = std::sqrt(f.direction.x * f.direction.x + f.direction.y * f.direction.y +
                             f.direction.z * f.direction.z);
    // A direction of almost no length is stored as given rather than divided by nearly zero.
    if (length > 1e-6f) {
        f.direction.x /= length;
        f.direction.y /= length;
        f.direction.z /= length;
    }
    f.size = size;
    f.colour = colour;
    f.flags = flags;
    f.user = user | mk_flareAlpha;
    f.depthBias = depthBias;
    // Grown before a pointer into the vector is taken, since resizing can move its storage. The
    // new entries are 0, meaning an empty list.
    if ((int)mk_flareHeads.size() <= model)
        mk_flareHeads.resize((size_t)model + 1, 0);
    // Appended at the end of the model's list, so flares draw in the order they were added.
    int32_t *link = &mk_flareHeads[(size_t)model];
    while (*link)
        link = &mk_flares[*link].next;
    *link = mk_flareCount;
    return mk_flareCount;
}

const MKFlare *MKFlareGet(int flare)
{
    return flare >= 1 && flare <= mk_flareCount ? &mk_flares[flare] : nullptr;
}

int MKFlareFirst(int model)
{
    // The head table only reaches as far as the highest model that was given a flare, so a larger
    // handle simply has none.
    return model > 0 && model < (int)mk_flareHeads.size() ? mk_flareHeads[(size_t)model] : 0;
}

int MKFlareCount()
{
    return mk_flareCount;
}

void MKFlareSetCount(int count)
{
    // The count can only be lowered here; negative, equal or larger values change nothing.
    if (count < 0 || count >= mk_flareCount)
        return;
    mk_flareCount = count;
    // Unhook the freed flares from their models' lists.
    for (int32_t &head : mk_flareHeads) {
        // Numbers rise along each list because flares are appended, so cutting at the first one
        // above the count drops all that follow. A list 2, 5, 9 cut to count 5 keeps 2 and 5.
        int32_t *link = &head;
        while (*link && *link <= count)
            link = &mk_flares[*link].next;
        *link = 0;
    }
}

void MKFlaresSetBone(int model, uint32_t bone)
{
    for (int32_t flare = MKFlareFirst(model); flare; flare = mk_flares[flare].next)
        mk_flares[flare].bone = bone;
}

void MKSetFlareAlpha(uint8_t alpha)
{
    // Affects only flares added from now on. The bits are ORed in, so they join any top bits the
    // user value already has.
    mk_flareAlpha = (uint32_t)alpha << 24;
}

/** The FLR block: position and size scale with the load scale; the texture is found by key. */
static int MKFlareFromBlock(int model, const uint8_t *data, uint32_t size)
{
    // The last field read is the texture key at offset 72, which ends at byte 76.
    if (size < 76) {
        MKPrintf(3, "Flare block of %u bytes refused\n", (unsigned)size);
        return 0;
    }
    const float scale = MKGetModelLoadScale();
    Vector4 position{MKGetF32(data, 4) * scale, MKGetF32(data, 8) * scale, MKGetF32(data, 12) * scale, 0};
    // The direction is not scaled, because MKFlareAdd brings it to unit length anyway.
    Vector4 direction{MKGetF32(data, 20), MKGetF32(data, 24), MKGetF32(data, 28), MKGetF32(data, 32)};
    int texture = MKTextureFindLiveByKey(MKGetU32(data, 72));
    return MKFlareAdd(model, texture, &position, &direction, MKGetF32(data, 52) * scale, MKGetU32(data, 56),
                      MKGetU32(data, 60), MKGetU32(data, 64), MKGetF32(data, 68)) != 0;
}

static void MKSpriteHook(int texture, float x, float y, float width, float height, uint32_t colour)
{
    // Drawn at depth 0 with no flags, which means ordinary alpha blending and no colour doubling.
    MKDrawSpriteSimple(x, y, width, height, 0, texture, colour, 0);
}

static void MKLoadingBarSprite(uint32_t texture, float x, float y, float width, float height, uint32_t colour, float u1,
                               float v1, float u2, float v2)
{
    MKDrawSprite(x, y, width, height, 0, (int)texture, colour, u1, v1, u2, v2, 0);
}

static void MKLoadingBarUnbind(uint32_t stage)
{
    MKSetTextureInterface((int)stage, nullptr, 0);
}

// Must run before a scene with FLR blocks is loaded, because MKSceneBlockFlare reaches the flare
// table only through the hook set here.
void MKSpriteInstall()
{
    g_mkRenderHooks.drawSpriteSimple = MKSpriteHook;
    g_mkRenderHooks.flareCount = MKFlareCount;
    g_mkRenderHooks.setFlareCount = MKFlareSetCount;
    g_mkLoadingBarSprite = MKLoadingBarSprite;
    g_mkLoadingBarUnbind = MKLoadingBarUnbind;
    g_mkSceneFlareAdd = MKFlareFromBlock;
}
