/** @file mk_effect.cpp Scene two-point effects.
 *
 * An effect is a cubic curve from end A to end B whose tangents wander: every few frames they are
 * drawn afresh around the straight line, and in between they drift a little each update. The
 * curve is sampled at 20 points with a small jitter and drawn as one camera-facing additive strip,
 * which reads as an electric arc. End B may emit sparks; those are an ordinary particle system
 * that the particle module drives and draws, so they live on even though this program never
 * updates or draws the effects themselves.
 */
#include "engine/scene/mk_effect.h"

#include <cstring>

#include "engine/core/mk_curves.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_random.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_billboard.h"
#include "engine/scene/mk_particle.h"
#include "platform/gfx/gfx_device.h"

// A fixed pool, so pointers into it stay valid for the whole run. A slot counts as taken while its
// MK_EFFECT_USED bit is set, and releasing it just clears bits in place.
static MKSceneEffect mk_effects[MK_SCENE_EFFECTS_MAX];

MKSceneEffect *MKSceneEffectGet(int index)
{
    return index >= 0 && index < MK_SCENE_EFFECTS_MAX ? &mk_effects[index] : nullptr;
}

void MKSceneEffectConstruct(MKSceneEffect *e)
{
    e->flags = 0;
}

void MKSceneEffectDestroy(MKSceneEffect *)
{}

// Takes the lowest free slot, or returns null when all are in use. It sets one bit and fills in
// nothing else, so MKSceneEffectInit has to follow before the effect is updated or drawn.
MKSceneEffect *MKSceneEffectAlloc()
{
    for (MKSceneEffect &e : mk_effects)
        if (!(e.flags & MK_EFFECT_USED)) {
            e.flags |= MK_EFFECT_USED;
            return &e;
        }
    return nullptr;
}

// Reads four floats, so every position handed to the setters must have a fourth element, not just
// x, y and z.
static Vector4 MKPoint(const float *p)
{
    return Vector4(p[0], p[1], p[2], p[3]);
}

/** A vector whose components are uniform in [-range, range). */
static Vector4 MKRandomVector(float range)
{
    // Separate variables fix the order of the draws as x, y, z; as constructor arguments their
    // order would be left to the compiler. With a range of 10, a draw of 0.75 gives 5.
    const float a = (MKSRandFloat() * 2.0f - 1.0f) * range, b = (MKSRandFloat() * 2.0f - 1.0f) * range,
                c = (MKSRandFloat() * 2.0f - 1.0f) * range;
    return Vector4(a, b, c, 0.0f);
}

// Both base tangents are the straight vector from A to B, and the length scales nearly everything
// else: tangent wander, jitter, strip width and flare size. It must run after an end has moved, or
// these keep following the old line.
static void MKEffectBaseTangents(MKSceneEffect *e)
{
    e->length = e->endB.Subtract(e->endA).Length();
    e->baseTangentA = e->baseTangentB = e->endB.Subtract(e->endA);
}

// Clears the spark and end texture flags, so MKSceneEffectSetParticles and the texture setters
// belong after this call. The active bit is left alone.
void MKSceneEffectInit(MKSceneEffect *e, const float *endA, const float *endB, int ribbonTexture, uint32_t colour)
{
    e->endA = MKPoint(endA);
    e->endB = MKPoint(endB);
    MKEffectBaseTangents(e);
    e->tangentA = e->baseTangentA.Add(MKRandomVector(e->length / 2.0f));
    e->tangentB = e->baseTangentB.Add(MKRandomVector(e->length / 2.0f));
    e->ribbonTexture = ribbonTexture;
    e->ribbonColour = colour;
    // A countdown of 0 makes the first update draw new tangents and drifts, which is why the
    // drifts need no value here.
    e->skip = e->tangentCountdown = 0;
    e->particleTexture = e->particleSystem = 0;
    e->textureA = e->textureB = 0;
    e->flags &= ~(MK_EFFECT_PARTICLES | MK_EFFECT_TEXTURE_A | MK_EFFECT_TEXTURE_B);
    // Lays the points evenly on the straight line, from exactly A at index 0 to B at the last, so
    // there is something valid to draw or query before the first update.
    for (int i = 0; i < MK_EFFECT_POINTS; i++)
        e->points[i] = e->endA.Add(e->endB.Subtract(e->endA).Scale((float)i / (MK_EFFECT_POINTS - 1)));
}

/** Moves one end; a jump of more than half the length asks for new tangents at once. */
static void MKEffectMoveEnd(MKSceneEffect *e, Vector4 *end, const float *position)
{
    const Vector4 to = MKPoint(position);
    if (to.Subtract(*end).LengthSquared() > e->length / 2.0f)
        e->skip = e->tangentCountdown = -1;
    *end = to;
}

void MKSceneEffectSetEnds(MKSceneEffect *e, const float *endA, const float *endB)
{
    // Both ends move before the tangents are rebuilt, so both jump tests use the old length and
    // the new tangents see both new ends.
    MKEffectMoveEnd(e, &e->endA, endA);
    MKEffectMoveEnd(e, &e->endB, endB);
    MKEffectBaseTangents(e);
}

// Passing 0 for resetTangents keeps the length and base tangents of the old line, which suits a
// caller about to move the other end as well.
void MKSceneEffectSetEndA(MKSceneEffect *e, const float *position, int resetTangents)
{
    MKEffectMoveEnd(e, &e->endA, position);
    if (resetTangents)
        MKEffectBaseTangents(e);
}

void MKSceneEffectSetEndB(MKSceneEffect *e, const float *position, int resetTangents)
{
    MKEffectMoveEnd(e, &e->endB, position);
    if (resetTangents)
        MKEffectBaseTangents(e);
}

// End 0 is A and 1 is B; any other value is ignored. This merely records the model, bone and
// offset, and the position is worked out during an update. A null offset means the model's own
// position.
void MKSceneEffectAttach(MKSceneEffect *e, int end, int on, int model, uint32_t bone, const float *offset)
{
    if (end < 0 || end > 1)
        return;
    const uint32_t flag = end ? MK_EFFECT_ATTACHED_B : MK_EFFECT_ATTACHED_A;
    if (!on) {
        e->flags &= ~flag;
        return;
    }
    e->flags |= flag;
    e->ends[end].model = model;
    e->ends[end].bone = bone;
    e->ends[end].offset = offset ? MKPoint(offset) : Vector4(0, 0, 0, 0);
}

void MKSceneEffectSetParticles(MKSceneEffect *e, int on, int texture)
{
    if (!on) {
        e->flags &= ~MK_EFFECT_PARTICLES;
        return;
    }
    e->particleTexture = texture;
    const Vector4 d = e->endA.Subtract(e->endB);
    const float length = d.Length();
    // Ends in one place have no direction: the spread axes stay 0 rather than dividing by it.
    const Vector4 unit = length > 0.0f ? d.Scale(1.0f / length) : Vector4(0, 0, 0, 0);
    // The helper axis must not be parallel to the line, or the cross product vanishes. Z serves
    // unless the line itself runs along z, in which case X is taken.
    const Vector4 aux = (d.x == 0.0f && d.y == 0.0f) ? Vector4(1, 0, 0, 0) : Vector4(0, 0, 1, 0);
    MKParticleTemplate t = {};
    t.count = MK_EFFECT_SPARKS;
    t.texture = (uint32_t)texture;
    t.blendMode = 1;
    t.flags = MK_EFFECT_SPARK_FLAGS;
    t.lifeMin = 7;
    t.lifeMax = 10;
    // Spark size and speed grow with the effect. At length 200 the sizes run from 3 to 4.5 and the
    // speeds from 0.1 to 0.15.
    t.sizeMin = 0.015f * length;
    t.sizeMax = t.sizeMin * 1.5f;
    t.speedMin = 0.0005f * length;
    t.speedMax = t.speedMin * 1.5f;
    t.spreadYMin = t.spreadZMin = -90.0f;
    t.spreadYMax = t.spreadZMax = 90.0f;
    t.sizeFactorBirth = t.sizeFactorDeath = 1.0f;
    t.startColour = MK_EFFECT_SPARK_START;
    t.endColour = MK_EFFECT_SPARK_END;
    t.scale = 1.0f;
    t.position = e->endB;
    t.axisX = d;
    t.axisY = aux.Cross(unit);
    t.axisZ = unit.Cross(t.axisY);
    // z grows downwards, so the extra term lifts the sparks.
    t.acceleration = e->endB.Subtract(e->endA).Scale(0.002f).Add(Vector4(0, 0, -0.3f, 0));
    t.depthBias = MK_EFFECT_SPARK_DEPTH_BIAS;
    e->particleSystem = MKParticleSystemCreate(&t);
    // The flag is set only for a non-zero handle, so update and release can test the flag alone
    // before using the particle system.
    if (e->particleSystem)
        e->flags |= MK_EFFECT_PARTICLES;
    else
        e->flags &= ~MK_EFFECT_PARTICLES;
}

void MKSceneEffectSetTextureA(MKSceneEffect *e, int on, int texture)
{
    e->flags = on ? e->flags | MK_EFFECT_TEXTURE_A : e->flags & ~MK_EFFECT_TEXTURE_A;
    e->textureA = texture;
}

void MKSceneEffectSetTextureB(MKSceneEffect *e, int on, int texture)
{
    e->flags = on ? e->flags | MK_EFFECT_TEXTURE_B : e->flags & ~MK_EFFECT_TEXTURE_B;
    e->textureB = texture;
}

// The pool-wide update and render skip an effect until this bit is on.
void MKSceneEffectSetFlag2(MKSceneEffect *e, int on)
{
    e->flags = on ? e->flags | MK_EFFECT_ACTIVE : e->flags & ~MK_EFFECT_ACTIVE;
}

// When on, the first point is jittered too; otherwise the strip starts exactly at end A.
void MKSceneEffectSetFlag4(MKSceneEffect *e, int on)
{
    e->flags = on ? e->flags | MK_EFFECT_JITTER_FIRST : e->flags & ~MK_EFFECT_JITTER_FIRST;
}

// Clearing the particle flag along with the handle means a second release does not free the system
// again, so MKSceneEffectClearAll can run over unused slots too.
void MKSceneEffectRelease(MKSceneEffect *e)
{
    if (e->flags & MK_EFFECT_PARTICLES)
        MKParticleSystemFree(e->particleSystem);
    e->flags &= ~(MK_EFFECT_USED | MK_EFFECT_PARTICLES);
    e->particleSystem = 0;
}

void MKSceneEffectClearAll()
{
    for (MKSceneEffect &e : mk_effects)
        MKSceneEffectRelease(&e);
}

// An index out of range gives the zero vector, which a caller cannot tell from a real point at the
// origin.
Vector4 MKSceneEffectGetPoint(const MKSceneEffect *e, int index)
{
    return index >= 0 && index < MK_EFFECT_POINTS ? e->points[index] : Vector4(0, 0, 0, 0);
}

Vector4 MKSceneEffectEndWorldPosition(const MKSceneEffect *e, int end)
{
    const MKSceneEffectEnd &a = e->ends[end ? 1 : 0];
    Vector4 position(0, 0, 0, 0);
    MKModelGetPositionNoResult(a.model, &position);
    MKMatrix turn;
    const MKModel *m = MKModelGetRecord(a.model);
    // Bone numbers start at 1 and 0 means no bone, hence the index minus one and the inclusive
    // upper bound. Without a usable bone matrix the offset turns with the whole model.
    if (m && a.bone && m->bones && m->bones->outputs && a.bone <= (uint32_t)m->bones->nodeCount) {
        turn = m->bones->outputs[a.bone - 1];
        // Clearing the translation leaves a matrix that turns the offset without moving it; the
        // place itself comes from the model position above.
        turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    } else {
        MKModelGetRotationMatrix(a.model, &turn);
    }
    const Vector4 offset = Vector4(a.offset.x, a.offset.y, a.offset.z, 0.0f).Transformed(turn);
    return position.Add(offset);
}

void MKSceneEffectDrawDebug(const MKSceneEffect *e)
{
    // One segment for each gap between neighbouring points plus two for the tangents, at eight
    // floats apiece: 19 + 2 segments for 20 points. Another call to put needs a larger array.
    float points[(MK_EFFECT_POINTS - 1 + 2) * 8];
    int n = 0;
    auto put = [&](const Vector4 &a, const Vector4 &b, uint32_t colour) {
        float c;
        // The colour travels in a float slot of the vertex, so its bits are copied; a numeric
        // conversion would change them.
        std::memcpy(&c, &colour, 4);
        const float segment[8] = {a.x, a.y, a.z, c, b.x, b.y, b.z, c};
        std::memcpy(points + 8 * n++, segment, sizeof segment);
    };
    for (int i = 0; i + 1 < MK_EFFECT_POINTS; i++)
        put(e->points[i], e->points[i + 1], 0x0FFFFFFFu);
    put(e->endA, e->endA.Add(e->tangentA), 0xFF0000FFu);
    put(e->endB, e->endB.Add(e->tangentB), 0xFFFF0000u);
    MKDrawLines(n, points);
}

void MKSceneEffectUpdate(MKSceneEffect *e)
{
    // A positive skip freezes the effect for that many updates. The -1 set by a large jump passes
    // straight through and is put back to 0 further down.
    if (e->skip > 0) {
        e->skip--;
        return;
    }
    const int a = (e->flags & MK_EFFECT_ATTACHED_A) != 0, b = (e->flags & MK_EFFECT_ATTACHED_B) != 0;
    if (b) {
        const Vector4 at = MKSceneEffectEndWorldPosition(e, 1);
        // With both ends attached, B leaves the tangents alone, since A is about to move and
        // rebuilds them once from both new positions.
        MKSceneEffectSetEndB(e, &at.x, !a);
    }
    if (a && b) {
        const Vector4 at = MKSceneEffectEndWorldPosition(e, 0);
        MKSceneEffectSetEndA(e, &at.x, 1);
    }
    // A countdown of 3 gives three drifting updates, and the fourth draws new tangents. The -1
    // from a jump also lands here, so the curve does not keep tangents meant for the old line. At
    // length 100 each tangent component strays up to 50 from the straight line and drifts by up to
    // 5 per update.
    if (e->tangentCountdown < 1) {
        e->tangentCountdown = (int32_t)MKSRand(15);
        e->tangentA = e->baseTangentA.Add(MKRandomVector(e->length / 2.0f));
        e->tangentB = e->baseTangentB.Add(MKRandomVector(e->length / 2.0f));
        e->driftA = MKRandomVector(e->length / 20.0f);
        e->driftB = MKRandomVector(e->length / 20.0f);
    } else {
        e->tangentA = e->tangentA.Add(e->driftA);
        e->tangentB = e->tangentB.Add(e->driftB);
        e->tangentCountdown--;
    }
    e->skip = 0;
    // Drawn here and not while rendering, so repeated renders between two updates look the same.
    // The first value shifts the texture along the strip, and the next two size the flares at A
    // and B.
    for (float &r : e->random)
        r = MKSRandFloat();
    const Vector4 ends[4] = {e->endA, e->tangentA, e->endB, e->tangentB};
    Vector4 control[4];
    MKSBezierFromEffect(ends, control);
    // Each component is pushed by 0 up to this amount, in the positive direction only; at length
    // 80 that is at most 1 unit.
    const float jitter = 0.0125f * e->length;
    for (int i = 0; i < MK_EFFECT_POINTS; i++) {
        MKSBezierPoint(&e->points[i], (float)i / (MK_EFFECT_POINTS - 1), control);
        if (i > 0 || (e->flags & MK_EFFECT_JITTER_FIRST))
            e->points[i] = e->points[i].Add(
                Vector4(MKSRandFloat() * jitter, MKSRandFloat() * jitter, MKSRandFloat() * jitter, 0.0f));
    }
    // The particle module drives the sparks; the effect only carries their emitter along.
    if (e->flags & MK_EFFECT_PARTICLES) {
        // The emitter follows the jittered last point rather than end B itself, so the sparks
        // leave from where the strip is seen to end.
        const Vector4 &last = e->points[MK_EFFECT_POINTS - 1];
        const float at[4] = {last.x, last.y, last.z, 0.0f};
        MKParticleSystemSetEmitter(e->particleSystem, at, nullptr, nullptr, nullptr, nullptr);
    }
}

void MKSceneEffectUpdateAll()
{
    for (MKSceneEffect &e : mk_effects)
        if ((e.flags & (MK_EFFECT_USED | MK_EFFECT_ACTIVE)) == (MK_EFFECT_USED | MK_EFFECT_ACTIVE))
            MKSceneEffectUpdate(&e);
}

// Sets the states MKSceneEffectRender relies on and must run before it. One-to-one blending adds
// the strip to the picture, and depth writes are off so that glowing strips do not hide what is
// drawn after them.
void MKSceneEffectBeginRender()
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return;
    MKSetTransforms(MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ONE);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE2X);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    d->SetTextureStageState(0, GFX_TSS_RESULTARG, GFX_TA_CURRENT);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_WRAP);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_WRAP);
    d->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, 0);
    // The side vector can flip as the camera moves round the line, which reverses the winding, so
    // neither face may be culled.
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
}

// The field order must match the vertex format set in MKSceneEffectBeginRender: position, diffuse
// colour, one texture coordinate pair.
struct MKEffectVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void MKSceneEffectRender(MKSceneEffect *e)
{
    static uint16_t indices[MK_EFFECT_INDEX_LIST];
    static int built;
    if (!g_pD3DDevice || !MKSphereInFrustum(&e->points[10], e->length / 2.0f))
        return;
    // The strip uses its vertices in order, so the index list is simply 0, 1, 2 and so on, filled
    // once and shared by all effects. It must hold at least two entries per point.
    if (!built) {
        for (int i = 0; i < MK_EFFECT_INDEX_LIST; i++)
            indices[i] = (uint16_t)i;
        built = 1;
    }
    // The cross product is at right angles to both the line and the direction to the eye, so the
    // strip turns its flat side to the camera. One side vector serves all the points. At length
    // 100 it reaches 1.25 each way, a strip 2.5 wide. If the eye lies on the line or the ends
    // coincide, the product is zero and the strip collapses to no width instead of dividing by
    // zero.
    const Vector4 across = g_mkCamera.eye.Subtract(e->endA).Cross(e->endB.Subtract(e->endA));
    const float size = across.Length();
    const Vector4 side = size > 0.0f ? across.Scale(0.0125f * e->length / size) : Vector4(0, 0, 0, 0);
    MKEffectVertex v[2 * MK_EFFECT_POINTS];
    for (int i = 0; i < MK_EFFECT_POINTS; i++) {
        // The coordinate runs past 1 along the strip, which depends on the wrap addressing set
        // beforehand.
        const float u = e->random[0] + 0.1f * (float)i;
        const Vector4 a = e->points[i].Add(side), b = e->points[i].Subtract(side);
        v[2 * i] = {a.x, a.y, a.z, e->ribbonColour, u, 0.0f};
        v[2 * i + 1] = {b.x, b.y, b.z, e->ribbonColour, u, 1.0f};
    }
    MKSetTexture(0, e->ribbonTexture);
    MKDrawIndexedPrimitiveUP(GFX_PT_TRIANGLESTRIP, 0, 2 * MK_EFFECT_POINTS, 2 * MK_EFFECT_POINTS - 2, indices,
                             GFX_FMT_INDEX16, v, sizeof(MKEffectVertex));
    if (e->flags & MK_EFFECT_TEXTURE_A) {
        // The flare flickers with each update: at length 100 the half size lies between 2 and 7,
        // and a random value of 0.5 gives 4.5.
        const float half = (0.4f + e->random[1]) * 0.1f * e->length / 2.0f;
        MKDrawBillboardWorld(&e->endA, half, half, e->textureA, e->ribbonColour, 0.0f, 0);
    }
    if (e->flags & MK_EFFECT_TEXTURE_B) {
        const float half = (0.4f + e->random[2]) * 0.1f * e->length / 2.0f;
        MKDrawBillboardWorld(&e->endB, half, half, e->textureB, e->ribbonColour, 0.0f, 0);
    }
}

void MKSceneEffectRenderAll()
{
    for (MKSceneEffect &e : mk_effects)
        if ((e.flags & (MK_EFFECT_USED | MK_EFFECT_ACTIVE)) == (MK_EFFECT_USED | MK_EFFECT_ACTIVE)) {
            // Repeated for each effect, so that any state changed by the flares of one cannot
            // carry over into the strip of the next.
            MKSceneEffectBeginRender();
            MKSceneEffectRender(&e);
        }
}
