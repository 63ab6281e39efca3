/** @file mk_lights.cpp Lights: which reach a model, the strongest eight of them as the model's
 *  light mask, and loading a mask into the device lights or the vertex-shader constants.
 *
 * The choice is made per model and kept in the model record; a draw only loads it. With vertex
 * shaders a draw can carry two directional and seven point lights; which composed program runs
 * depends on how many point lights the last load put into the constants.
 */
#include "engine/render/mk_lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"

// Array positions count from 0 and double as bit numbers in the 32-bit light masks, while callers
// name lights from 1, so light 3 is entry 2 and mask bit 4.
MKLight g_mkLights[MK_LIGHTS_MAX];
int g_mkLightCount;

static struct {
    uint32_t ambient, fixedAmbient, overrideColour;
    int overrideOn, lighting, updateAlways, reapplyAll, force, solo;
    uint32_t filter, lastMask;
    int shaderDirectional, shaderPoint;
    int listFilter, listCount;
    int list[MK_LIGHTS_MAX];
} mk_lit;

// The defaults that are not zero follow the memset, which would wipe them: solo -1 means no light
// is singled out, and listFilter -1 makes the first MKLightsGetListed with an ordinary filter
// build its list.
void MKLightsReset()
{
    std::memset(g_mkLights, 0, sizeof(g_mkLights));
    g_mkLightCount = 0;
    std::memset(&mk_lit, 0, sizeof(mk_lit));
    mk_lit.reapplyAll = 1;
    mk_lit.force = 1;
    mk_lit.solo = -1;
    mk_lit.filter = 0xFFFFFFFFu;
    mk_lit.listFilter = -1;
}

// Runs the reset during static initialisation. It has to stay below the variables it clears,
// because initialisers in one file run in order of definition.
static const int mk_litStart = (MKLightsReset(), 0);

int MKLightsCount()
{
    return g_mkLightCount < 0 ? 0 : g_mkLightCount > MK_LIGHTS_MAX ? MK_LIGHTS_MAX : g_mkLightCount;
}

static const MKLight *MKLightAt(int light)
{
    return light >= 1 && light <= MKLightsCount() ? &g_mkLights[light - 1] : nullptr;
}

// Tests the sphere as a point against a grown cone: the apex slides back along d by r /
// sin(angle), which moves the sides out by r. With r 1 and angle 30 the shift is 2. The angle is
// in degrees from axis to side, and d must have unit length for t to be a distance.
int MKSphereInCone(const Vector4 &centre, float r, const Vector4 &v, const Vector4 &d, float angle, float length)
{
    float rad = angle * 0.017453292f, s = std::sin(rad), c = std::cos(rad);
    // An angle of 0 has no inside and would divide by zero below.
    if (s <= 0.0f)
        return 0;
    float sOff = r / s;
    Vector4 u = v.Subtract(d.Scale(sOff));
    Vector4 p = centre.Subtract(u);
    float t = MKDot3(d, p);
    Vector4 side = p.Subtract(d.Scale(t));
    // Both sides of the slope test are squared, which saves a root and a tangent. The t limits are
    // measured from the shifted apex, so they let the centre lie up to r behind the real apex or r
    // beyond length.
    return t < length + r + sOff && t >= sOff - r && side.LengthSquared() * c * c < t * t * s * s;
}

// Returns 0 for a light that does not reach the model, otherwise a rank for sorting: 255 for
// lights without a position test, 1 for a spot that hits, and 1 to 255 for a point light by
// distance.
int MKLightInfluence(int light, int model)
{
    const MKLight *l = MKLightAt(light);
    MKModel *m = MKModelGetRecord(model);
    if (!l || !m || (l->flags & MK_LIGHT_OFF))
        return 0;
    // A light with no groups set belongs to all of them; a model without any group bit still gets
    // no light.
    uint32_t groups = l->groups ? l->groups : 0xFFFFFFFFu;
    if (!(groups & m->lightGroups))
        return 0;
    if (l->type != MK_LIGHT_POINT && l->type != MK_LIGHT_SPOT)
        return 255;
    Vector4 sphere;
    MKModelGetBoundingSphere(model, &sphere, 1);
    Vector4 position(l->position[0], l->position[1], l->position[2]);
    if (l->type == MK_LIGHT_SPOT) {
        Vector4 axis(l->direction[0], l->direction[1], l->direction[2]);
        return MKSphereInCone(sphere, sphere.w, position, axis, l->outer, l->range);
    }
    MKMatrix world;
    MKModelComputeMatrix(m, &world);
    Vector4 offset = position.Subtract(sphere);
    const float half[3] = {(m->box2.x - m->box1.x) * 0.5f, (m->box2.y - m->box1.y) * 0.5f,
                           (m->box2.z - m->box1.z) * 0.5f};
    // Sums the squared distance from the light to the model's turned box, taken as centred on the
    // bounding sphere. An offset of 5 along an axis with half size 2 adds 9, which a range of 3
    // still just reaches.
    float excess = 0.0f;
    for (int a = 0; a < 3; a++) {
        Vector4 axis(world.m[a * 4], world.m[a * 4 + 1], world.m[a * 4 + 2]);
        float length = axis.Length();
        if (length > 0.0f)
            axis = axis.Scale(1.0f / length);
        float e = std::fabs(MKDot3(axis, offset)) - std::fabs(half[a]);
        if (e > 0.0f)
            excess += e * e;
    }
    if (l->range * l->range < excess)
        return 0;
    float reach = sphere.w + l->range;
    // Falls with the square of the distance: sphere radius 2 and range 8 make a reach of 10, so a
    // light 5 away scores 255 - 63 = 192.
    int strength = reach > 0.0f ? 255 - (int)(255.0f * offset.LengthSquared() / (reach * reach)) : 1;
    // The box test has already passed, so the result must not drop to 0, which callers read as out
    // of reach.
    return strength < 1 ? 1 : strength;
}

// Packs influence and array position into one number, so a plain descending sort ranks the lights:
// influence 192 at position 3 becomes 49155, and its low byte gives the position back. Equal
// influences favour the higher position. Either output pointer may be null.
int MKLightsChooseForModel(int model, int, uint32_t *chosen, uint32_t *rest)
{
    uint32_t entries[MK_LIGHTS_MAX];
    int n = 0;
    for (int i = 1; i <= MKLightsCount(); i++) {
        int influence = MKLightInfluence(i, model);
        if (influence)
            entries[n++] = (uint32_t)influence * 256u + (uint32_t)(i - 1);
    }
    std::sort(entries, entries + n, [](uint32_t a, uint32_t b) { return a > b; });
    uint32_t pick = 0, others = 0;
    for (int k = 0; k < n; k++) {
        uint32_t bit = 1u << (entries[k] & 0xFF);
        (k < MK_LIGHTS_PER_MODEL ? pick : others) |= bit;
    }
    if (chosen)
        *chosen = pick;
    if (rest)
        *rest = others;
    return 1;
}

// Recomputes the stored mask only when the model's position differs from the last one used, unless
// updateAlways is set. A light that moves, or a model that turns on the spot, does not trigger it.
int MKModelUpdateLights(int model, int)
{
    MKModel *m = MKModelGetRecord(model);
    if (!m)
        return 0;
    if (m->flags & MK_MODEL_UNLIT) {
        m->lightSet = 0;
        return 0;
    }
    const float position[3] = {m->position.x, m->position.y, m->position.z};
    if (!mk_lit.updateAlways && MKVector3Equal(position, m->lastLit))
        return 0;
    std::memcpy(m->lastLit, position, sizeof(position));
    MKLightsChooseForModel(model, 0, &m->lightSet, nullptr);
    return 0;
}

int MKModelApplyLights(int model)
{
    MKModel *m = MKModelGetRecord(model);
    return m ? MKLightsApplyMask(m->lightSet) : 0;
}

// Takes the first lights that qualify in array order, not the strongest. Only point lights are
// tested for distance, and groups are ignored.
uint32_t MKLightsMaskForPoint(float x, float y, float z, float radius)
{
    uint32_t mask = 0;
    int counted = 0;
    for (int i = 0; i < MKLightsCount() && counted < MK_LIGHTS_PER_MODEL; i++) {
        const MKLight &l = g_mkLights[i];
        if (l.flags & MK_LIGHT_OFF)
            continue;
        if (l.type == MK_LIGHT_POINT) {
            float dx = x - l.position[0], dy = y - l.position[1], dz = z - l.position[2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > radius + l.range)
                continue;
        }
        mask |= 1u << i;
        counted++;
    }
    return mask;
}

// Returns the number of point lights plus one with shaders, 1 with lighting off, and 8 for the
// fixed pipeline.
int MKLightsApplyMask(uint32_t mask)
{
    if (!mk_lit.lighting) {
        if (g_mkShaderMode && g_pD3DDevice) {
            const float zero[4] = {0, 0, 0, 0};
            // Register 16 holds the first directional light's colour in the layout below, so this
            // blacks it out.
            g_pD3DDevice->SetVertexShaderConstant(16, zero, 1);
        }
        return 1;
    }
    if (g_mkShaderMode) {
        // Each light takes two registers, starting at 15: directional lights fill 15 to 18 and
        // point lights follow from 19, so the second point light starts at 21. Zeroed slots leave
        // an absent directional light black.
        float c[4 * (4 + 2 * MK_SHADER_POINT_MAX)] = {};
        int directional = 0, point = 0;
        for (int i = 0; i < MKLightsCount(); i++) {
            if (!(mask & (1u << i)))
                continue;
            const MKLight &l = g_mkLights[i];
            // When more lights are set than there are slots, the lower positions win. Spot lights
            // match neither branch and are left out.
            if (l.type == MK_LIGHT_DIRECTIONAL && directional < MK_SHADER_DIRECTIONAL_MAX) {
                float *pair = c + directional * 8;
                pair[0] = -l.direction[0];
                pair[1] = -l.direction[1];
                pair[2] = -l.direction[2];
                pair[3] = 0.0f;
                MKColourToGrey(pair + 4, l.colour);
                directional++;
            } else if (l.type == MK_LIGHT_POINT && point < MK_SHADER_POINT_MAX) {
                float *pair = c + 16 + point * 8;
                pair[0] = l.position[0];
                pair[1] = l.position[1];
                pair[2] = l.position[2];
                // A light of no range reaches nothing rather than dividing by zero.
                pair[3] = l.range > 0.0f ? -3.0f / l.range : -1e30f;
                MKColourToGrey(pair + 4, l.colour);
                // Must come after MKColourToGrey, which writes four floats and would overwrite
                // this one.
                pair[7] = 3.0f;
                point++;
            }
        }
        // Sends just the slots in use: three point lights make 10 registers, 15 to 24. Later
        // registers keep their old contents.
        if (g_pD3DDevice)
            g_pD3DDevice->SetVertexShaderConstant(15, c, (uint32_t)(4 + 2 * point));
        mk_lit.shaderDirectional = directional;
        mk_lit.shaderPoint = point;
        return point + 1;
    }
    uint32_t m = mask & mk_lit.filter;
    // Without a flag set, only differing bits count: going from mask 3 to 6 gives 5, so position 0
    // goes off and position 2 on.
    uint32_t changed = (mk_lit.reapplyAll || mk_lit.force) ? 0xFFFFFFFFu : m ^ mk_lit.lastMask;
    int count = MKLightsCount();
    if (g_pD3DDevice) {
        // Switching off before switching on avoids passing the device's limit on active lights
        // midway through a change.
        for (int i = 0; i < count; i++)
            if ((changed >> i & 1) && !(m >> i & 1))
                g_pD3DDevice->LightEnable((uint32_t)i, 0);
        for (int i = 0; i < count; i++)
            if ((changed >> i & 1) && (m >> i & 1))
                g_pD3DDevice->LightEnable((uint32_t)i, 1);
    }
    mk_lit.lastMask = m;
    mk_lit.force = 0;
    return 8;
}

int MKLightsShaderPointCount()
{
    return mk_lit.shaderPoint;
}

int MKLightsShaderDirectionalCount()
{
    return mk_lit.shaderDirectional;
}

int MKSetLighting(int on)
{
    mk_lit.lighting = on;
    if (!g_mkShaderMode)
        MKSetRenderState(GFX_RS_LIGHTING, on ? 1u : 0u);
    return 1;
}

int MKGetLighting()
{
    return mk_lit.lighting;
}

int MKLightsSetupDevice()
{
    if (g_mkShaderMode)
        return 1;
    // A fixed ambient of 0 means none is set, so a fixed black needs a nonzero top byte.
    uint32_t ambient = mk_lit.fixedAmbient ? mk_lit.fixedAmbient : mk_lit.ambient;
    MKSetRenderState(GFX_RS_AMBIENT, ambient | 0xFF000000u);
    mk_lit.lighting = 1;
    MKSetRenderState(GFX_RS_LIGHTING, 1);
    int count = MKLightsCount();
    for (int i = 0; g_pD3DDevice && i < count; i++) {
        const MKLight &l = g_mkLights[i];
        GfxLight d = {};
        // Direct3D numbers its light types from 1, the stored types from 0.
        d.type = (uint32_t)l.type + 1;
        float colour[4];
        MKColourToGrey(colour, l.colour);
        d.diffuse = {colour[0], colour[1], colour[2], 1.0f};
        d.ambient = {0, 0, 0, 1};
        d.position = {l.position[0], l.position[1], l.position[2]};
        d.direction = {l.direction[0], l.direction[1], l.direction[2]};
        // The device cuts a light off at its range, yet with these attenuation terms about 1 /
        // 3.45 of the light is left at l.range, so the cut is pushed further out.
        d.range = l.range + 100.0f;
        d.falloff = 1.0f;
        d.attenuation0 = 0.05f;
        // A light of no range gets no distance terms rather than infinite ones.
        d.attenuation1 = l.range > 0.0f ? 0.4f / l.range : 0.0f;
        d.attenuation2 = l.range > 0.0f ? 3.0f / (l.range * l.range) : 0.0f;
        d.theta = l.inner * 0.017453292f;
        d.phi = l.outer * 0.017453292f;
        g_pD3DDevice->SetLight((uint32_t)i, &d);
    }
    MKLightsDisableAll();
    if (g_pD3DDevice) {
        GfxMaterial white = {};
        white.diffuse = white.ambient = {1, 1, 1, 1};
        g_pD3DDevice->SetMaterial(&white);
    }
    // Solo is an array position, not a light number: 2 gives filter 4. It is used up here, so the
    // next setup lifts the filter unless it is set again.
    mk_lit.filter = mk_lit.solo >= 0 && mk_lit.solo < MK_LIGHTS_MAX ? 1u << mk_lit.solo : 0xFFFFFFFFu;
    mk_lit.solo = -1;
    return 1;
}

int MKSetMaterialAmbient()
{
    float colour[4] = {1, 1, 1, 1};
    if (mk_lit.lighting) {
        const float *tint = MKGetMaterialTint();
        // A tint of pure black counts as no tint and falls back to the scene ambient.
        if (tint[0] == 0.0f && tint[1] == 0.0f && tint[2] == 0.0f) {
            uint32_t a = mk_lit.fixedAmbient ? mk_lit.fixedAmbient : mk_lit.ambient;
            const float raw[4] = {(float)(a >> 16 & 0xFF) / 255.0f, (float)(a >> 8 & 0xFF) / 255.0f,
                                  (float)(a & 0xFF) / 255.0f, 1.0f};
            MKColourToGrey(colour, raw);
        } else {
            colour[0] = tint[0];
            colour[1] = tint[1];
            colour[2] = tint[2];
        }
    }
    if (!g_pD3DDevice)
        return 1;
    if (g_mkShaderMode) {
        g_pD3DDevice->SetVertexShaderConstant(14, colour, 1);
        return 1;
    }
    // The ambient colour arrives once, as emissive light: a material ambient of 1 would add the
    // device's ambient state on top and light fixed-function pictures twice as much as shaded ones.
    GfxMaterial m = {};
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {0, 0, 0, 1};
    m.emissive = {colour[0], colour[1], colour[2], 1.0f};
    g_pD3DDevice->SetMaterial(&m);
    return 1;
}

uint32_t MKAmbientGet()
{
    return mk_lit.ambient & 0xFFFFFFu;
}

// Keeps the top byte, which MKAmbientGetEffective reads separately. Components wrap at 256.
uint32_t MKAmbientSet(int red, int green, int blue)
{
    uint32_t rgb = ((uint32_t)red & 0xFF) << 16 | ((uint32_t)green & 0xFF) << 8 | ((uint32_t)blue & 0xFF);
    mk_lit.ambient = (mk_lit.ambient & 0xFF000000u) | rgb;
    return rgb;
}

void MKAmbientSetWord(uint32_t argb)
{
    mk_lit.ambient = argb;
}
uint32_t MKAmbientGetWord()
{
    return mk_lit.ambient;
}
void MKAmbientSetFixed(uint32_t colour)
{
    mk_lit.fixedAmbient = colour;
}

void MKAmbientOverride(int on, uint32_t colour)
{
    mk_lit.overrideOn = on;
    mk_lit.overrideColour = colour;
}

uint32_t MKAmbientGetEffective()
{
    return mk_lit.overrideOn ? mk_lit.overrideColour : mk_lit.ambient >> 24;
}

void MKLightsUpdateAlways()
{
    mk_lit.updateAlways = 1;
}
void MKLightsUpdateOnMove()
{
    mk_lit.updateAlways = 0;
}
int MKLightsGetUpdateAlways()
{
    return mk_lit.updateAlways;
}
// Lasts until the next fixed-pipeline MKLightsApplyMask, and does not recompute any model's mask.
void MKLightsForceUpdate()
{
    mk_lit.force = 1;
}
void MKLightsSetSolo(int light)
{
    mk_lit.solo = light;
}

void MKLightsDisableAll()
{
    for (int i = 0; g_pD3DDevice && i < MKLightsCount(); i++)
        g_pD3DDevice->LightEnable((uint32_t)i, 0);
}

void MKLightSetFrame(int light)
{
    if (light >= 1 && light <= MKLightsCount())
        g_mkLights[light - 1].frame = MKFrame.frame_number;
}

// An unknown light or code leaves out untouched and still returns 1. Codes 1 to 3 write 16 bytes,
// the others 4.
int MKLightGetParam(int light, int what, void *out)
{
    const MKLight *l = MKLightAt(light);
    if (!l)
        return 1;
    switch (what) {
        case 1:
            std::memcpy(out, l->position, 16);
            break;
        case 2:
            std::memcpy(out, l->direction, 16);
            break;
        case 3:
            std::memcpy(out, l->colour, 16);
            break;
        case 4:
            std::memcpy(out, &l->range, 4);
            break;
        case 5:
            *(int *)out = l->type;
            break;
        case 6:
            std::memcpy(out, &l->frame, 4);
            break;
        default:
            break;
    }
    return 1;
}

// Each filter bit narrows the list: 0 keeps all lights, and 3 keeps type 0 lights that have the
// shadow flag.
int MKLightsBuildList(int filter)
{
    mk_lit.listFilter = filter;
    mk_lit.listCount = 0;
    for (int i = 0; i < MKLightsCount(); i++) {
        const MKLight &l = g_mkLights[i];
        if (((filter & 1) && !(l.flags & MK_LIGHT_SHADOW)) || ((filter & 2) && l.type != 0) ||
            ((filter & 4) && l.type != 1) || ((filter & 8) && l.type != 2))
            continue;
        mk_lit.list[mk_lit.listCount++] = i + 1;
    }
    return mk_lit.listCount;
}

// The list is rebuilt only when the filter changes, so after editing lights call
// MKLightsBuildList. A result of 0 means no such entry, since light numbers start at 1.
int MKLightsGetListed(int filter, int n)
{
    if (filter != mk_lit.listFilter)
        MKLightsBuildList(filter);
    return n >= 0 && n < mk_lit.listCount ? mk_lit.list[n] : 0;
}

void MKColourToGrey(float *out, const float *colour)
{
    // The local copy lets out and colour be the same array.
    float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (MKTextureGetGreyscale()) {
        float grey = (c[0] + c[1] + c[2]) * 0.33333334f;
        c[0] = c[1] = c[2] = grey;
    }
    std::memcpy(out, c, sizeof(c));
}

int MKVector3Equal(const float *a, const float *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
