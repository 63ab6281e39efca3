/** @file mk_effect_group.cpp The effect group: one main arc between two ends and four branches
 *  that jump, at random moments, from a point of the main arc to a point near it. */
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_random.h"
#include "engine/core/mk_tick.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_effect.h"
#include "platform/gfx/gfx_device.h"

// Runs one group of five pooled effects kept in mk_group: a main arc in slot 0 and four branches
// that start on it. Creation derives two side directions from the axis and the ends, and these
// later aim the branches. Each update counts every slot down, gives new ends to those that are
// due, then advances all the effects. Flares are drawn separately, as camera-facing quads at the
// effects' current ends. The group becomes active only once all five effects are allocated, so
// code behind the active check can rely on slot 0.
static MKSceneEffectGroup mk_group;
constexpr int MK_GROUP_EFFECTS = 1 + MK_EFFECT_GROUP_BRANCHES;

void MKSceneEffectGroupConstruct()
{
    mk_group.active = 0;
}

MKSceneEffectGroup *MKSceneEffectGroupAlloc()
{
    return &mk_group;
}

static const float *MKFloats(const Vector4 &v)
{
    return &v.x;
}

int MKSceneEffectGroupCreate(const float *endA, const float *endB, const float *axis, int textureA, int textureB,
                             float size)
{
    mk_group.endA = Vector4(endA[0], endA[1], endA[2], 0.0f);
    mk_group.endB = Vector4(endB[0], endB[1], endB[2], 0.0f);
    Vector4 a(axis[0], axis[1], axis[2], 0.0f);
    // A zero component would let a cross product below fall flat.
    for (float *c : {&a.x, &a.y, &a.z})
        if (*c == 0.0f)
            *c += 100.0f;
    mk_group.axis = a;
    const Vector4 line = mk_group.endB.Subtract(mk_group.endA);
    mk_group.side1 = a.Cross(line);
    // An axis parallel to the line between the ends, or two equal ends, gives a zero cross
    // product; a fixed direction then avoids normalising a zero vector.
    mk_group.side1 = mk_group.side1.LengthSquared() > 0.0f ? mk_group.side1.Normalised() : Vector4(1, 0, 0, 0);
    mk_group.side2 = mk_group.side1.Cross(a);
    mk_group.side2 = mk_group.side2.LengthSquared() > 0.0f ? mk_group.side2.Normalised() : Vector4(0, 1, 0, 0);
    mk_group.textureA = textureA;
    mk_group.textureB = textureB;
    mk_group.size = size;
    for (int i = 0; i < MK_GROUP_EFFECTS; i++) {
        MKSceneEffect *e = MKSceneEffectAlloc();
        mk_group.effects[i] = e;
        // Already expired, so the first update gives this slot its ends at once.
        mk_group.countdowns[i] = -1;
        if (!e) {
            // Gives back the effects taken so far, so a full pool leaves no partial group behind.
            MKSceneEffectGroupDeactivate();
            return 0;
        }
        MKSceneEffectInit(e, MKFloats(mk_group.endA), MKFloats(mk_group.endB), textureA, 0xFFFFFFFFu);
        MKSceneEffectSetFlag4(e, 0);
        MKSceneEffectSetFlag2(e, 1);
        e->skip = -1;
    }
    mk_group.lastTime = 0;
    mk_group.active = 1;
    return 1;
}

void MKSceneEffectGroupDeactivate()
{
    // Taken by reference so that the slot itself is cleared, which keeps a second call from
    // releasing the same effect twice.
    for (MKSceneEffect *&e : mk_group.effects) {
        if (e)
            MKSceneEffectRelease(e);
        e = nullptr;
    }
    mk_group.active = 0;
}

Vector4 MKSceneEffectGroupRandomPoint(const Vector4 *around)
{
    // Maps a draw of 0.75 to 0.5 and one of 0.25 to -0.5, so the point can fall on either side.
    const float a = MKSRandFloat() * 2.0f - 1.0f, b = MKSRandFloat() * 2.0f - 1.0f;
    return around->Add(mk_group.side1.Scale(a)).Add(mk_group.side2.Scale(b));
}

void MKSceneEffectGroupUpdate(uint32_t now)
{
    if (!mk_group.active)
        return;
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF6 to 10 gives 20.
    const int32_t elapsed = (int32_t)(now - mk_group.lastTime);
    mk_group.lastTime = now;
    for (int i = 0; i < MK_GROUP_EFFECTS; i++) {
        MKSceneEffect *e = mk_group.effects[i];
        if (!e)
            continue;
        mk_group.countdowns[i] -= elapsed;
        if (mk_group.countdowns[i] > 0)
            continue;
        mk_group.countdowns[i] = (int32_t)MKSRand(1000);
        if (i == 0) {
            MKSceneEffectSetEnds(e, MKFloats(mk_group.endA), MKFloats(mk_group.endB));
            continue;
        }
        // Read before the update loop below, so the branch starts from the main arc as it stood
        // before this call's update.
        const Vector4 from = MKSceneEffectGetPoint(mk_group.effects[0], (int)MKSRand(MK_EFFECT_POINTS));
        // A draw of 0 gives a length of 1.0, a draw of 9 gives 0.55.
        const float length = (20.0f - (float)MKSRand(10)) * 0.05f;
        const Vector4 toward = MKSceneEffectGroupRandomPoint(&from).Subtract(from);
        const float span = toward.Length();
        // Only the direction of the random offset counts, since its length is replaced; a zero
        // offset has none, so the branch collapses to its start instead of dividing by zero.
        const Vector4 to = span > 0.0f ? from.Add(toward.Scale(length / span)) : from;
        MKSceneEffectSetEnds(e, MKFloats(from), MKFloats(to));
    }
    for (MKSceneEffect *e : mk_group.effects)
        if (e)
            MKSceneEffectUpdate(e);
}

void MKSceneEffectGroupTick()
{
    // One tick counts as 10 units of the countdowns, so a countdown of 500 lasts 50 ticks.
    MKSceneEffectGroupUpdate(MKGameTick() * 10u);
}

void MKSceneEffectGroupSetTextures(int textureA, int textureB)
{
    for (int i = 0; i < MK_GROUP_EFFECTS; i++) {
        if (!mk_group.effects[i])
            continue;
        // Only the main arc takes the end A sprite, as a branch's end A lies on the main arc.
        if (i == 0)
            MKSceneEffectSetTextureA(mk_group.effects[i], textureA != 0, textureA);
        MKSceneEffectSetTextureB(mk_group.effects[i], textureB != 0, textureB);
    }
}

void MKSceneEffectDrawFlare(const Vector4 *point, float size, int texture, uint32_t colour)
{
    if (!g_pD3DDevice)
        return;
    // The size is half the quad's side: 2 gives a square 4 units wide.
    const Vector4 r = g_mkCamera.right.Scale(size), u = g_mkCamera.up.Scale(size);
    const Vector4 corners[4] = {point->Subtract(r).Subtract(u), point->Subtract(r).Add(u), point->Add(r).Subtract(u),
                                point->Add(r).Add(u)};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    float v[4][6];
    for (int i = 0; i < 4; i++) {
        float c;
        // Copies the bits, as a conversion to float would change the packed colour.
        std::memcpy(&c, &colour, 4);
        const float vertex[6] = {corners[i].x, corners[i].y, corners[i].z, c, uv[i][0], uv[i][1]};
        std::memcpy(v[i], vertex, sizeof vertex);
    }
    MKSetTexture(0, texture);
    MKSetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

void MKSceneEffectGroupDrawFlares()
{
    if (!mk_group.active)
        return;
    for (MKSceneEffect *e : mk_group.effects)
        if (e) {
            MKSceneEffectDrawFlare(&e->endA, 0.2f * mk_group.size, mk_group.textureA, 0xFFFFFFFFu);
            MKSceneEffectDrawFlare(&e->endB, 0.2f * mk_group.size, mk_group.textureB, 0xFFFFFFFFu);
        }
}
