/** @file mk_render_model.cpp Drawing models.
 *
 * MKRenderModel is the one way a model reaches the screen: cull, choose lights, compute the world
 * matrix, pick the level of detail, then either draw the parts now or hand the model to the
 * deferred list when it is see-through. MKModelDrawParts does the per-part work: material,
 * texture animation, stage textures, bone palettes and the indexed draw. Parts that are
 * see-through in an otherwise opaque model are collected in a mask and deferred together.
 */
#include "engine/render/mk_render_model.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_tick.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_projector.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/render/mk_vshader.h"
#include "platform/d3dx/d3dx_maths.h"

MKRenderStats g_mkRenderStats;
int MKModelCulling = 1;
int g_mkModelLevels = 1;

static const uint32_t kModelFormat = GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1;
static const uint32_t kAllParts = 0xFFFFFFFFu;

void MKRenderStatsClear()
{
    g_mkRenderStats = {};
}

float MKAnimatedValueAt(const MKAnimatedValue *r)
{
    if (!r || r->type <= 0 || r->type > 3)
        return 0.0f;
    // A period of zero would divide by zero: the value then stands still at its start.
    uint32_t period = r->period >= 1.0f ? (uint32_t)r->period : 0;
    uint32_t t = MKGameTick();
    float v;
    if (r->type == 1) {
        v = period ? (float)(t % period) * r->rate : 0.0f;
    } else if (r->type == 2) {
        float u = period ? (float)(t % (2 * period)) * r->rate : 0.0f;
        v = u < 1.0f ? u : 2.0f - u;
    } else {
        float phase = period ? (float)(t % period) * r->rate : 0.0f;
        v = (std::sin(phase * 6.2831855f) + 1.0f) * 0.5f;
    }
    return v * r->scale + r->offset;
}

int MKPartAnimationFrame(const MKModelPart *part, uint32_t tick)
{
    int c = part->frameCount;
    if (c <= 1)
        return 0;
    uint32_t f = tick / (part->ticksPerFrame ? part->ticksPerFrame : 1u);
    if (part->flags & MK_PART_PLAY_ONCE)
        return f < (uint32_t)(c - 1) ? (int)f : c - 1;
    if (part->flags & MK_PART_PING_PONG) {
        uint32_t cycle = 2u * (uint32_t)c - 2u;
        f %= cycle;
        return f >= (uint32_t)c ? (int)(cycle - f) : (int)f;
    }
    return (int)(f % (uint32_t)c);
}

float MKModelGetStamp(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    return m ? (float)m->frameStamp : 0.0f;
}

/** Squared distance from the eye to the model's sphere centre. */
static float MKEyeKey(const MKModel *m)
{
    return g_mkCamera.eye.Subtract(m->position.Add(m->sphere)).LengthSquared();
}

int MKModelDrawDummy(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    return MKDeferEnvMapModel(handle, 0.985f * MKEyeKey(m));
}

static int MKModelInFrustum(int handle, MKModel *m)
{
    float sphere[4], box[4];
    if ((m->flags & MK_MODEL_SKINNED_BOUNDS) && g_mkSkinHooks.bounds(handle, sphere, box)) {
        const Vector4 corners[2] = {Vector4(box[0] - box[2], box[1] - box[3], sphere[2] - sphere[3]),
                                    Vector4(box[0] + box[2], box[1] + box[3], sphere[2] + sphere[3])};
        return MKBoxInFrustum(corners);
    }
    Vector4 s;
    MKModelGetBoundingSphere(handle, &s, 1);
    return MKSphereInFrustum(&s, s.w);
}

static uint32_t MKNodeNameCount(const MKModel *m)
{
    if (!m->nodeNames || m->nodeNameSize < 8)
        return 0;
    uint32_t n;
    std::memcpy(&n, m->nodeNames + 4, 4);
    return n;
}

int MKModelLevelDrawn(int handle)
{
    if (!g_mkModelLevels)
        return handle;
    float eye[3];
    MKGetCameraPosition(eye);
    return MKModelSelectLevel(handle, eye[0], eye[1], eye[2]);
}

/** The model actually drawn for a submitted one: a level of detail takes its lights and alpha. */
static MKModel *MKChooseLevel(int handle, MKModel *m)
{
    MKModel *chosen = MKModelGetRecord(MKModelLevelDrawn(handle));
    if (!chosen || chosen == m)
        return m;
    chosen->lightSet = m->lightSet;
    chosen->alpha = m->alpha;
    return chosen;
}

/** World matrix (with the skinned character's when asked), projector receivers, level of detail,
 *  then either deferral (returns 1: nothing more to do) or the transforms for an immediate draw. */
static int MKPlaceModel(int handle, MKModel *m, int skinned, MKMatrix *world, MKModel **chosen)
{
    MKModelComputeMatrix(m, world);
    if (skinned && m->nodeNames) {
        g_mkSkinHooks.catchUp(handle);
        g_mkSkinHooks.worldMatrix(handle, world);
    }
    if (!MKGetProjectorMode(nullptr))
        MKProjectorAddReceiver(handle, world);
    *chosen = MKChooseLevel(handle, m);
    if (m->alpha != 1.0f && !MKGetNoDefer()) {
        MKDeferModel(*chosen, 0x7FFFFFFFu, MKEyeKey(m), world, 0);
        return 1;
    }
    MKSetTransforms(world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    return 0;
}

/** Counts a submitted model and runs the frustum and occluder tests; 1 when it is to be drawn. */
static inline int MKModelPassesCull(int handle, MKModel *m)
{
    g_mkRenderStats.submitted++;
    if (MKModelCulling) {
        if (!MKModelInFrustum(handle, m)) {
            g_mkRenderStats.culled++;
            return 0;
        }
        if (g_mkRenderHooks.occluderTestModel(handle, 0)) {
            g_mkRenderStats.occluded++;
            return 0;
        }
    }
    g_mkRenderStats.drawn++;
    if (!(m->flags & MK_MODEL_LIGHTS_FIXED))
        MKModelUpdateLights(handle, MK_LIGHTS_PER_MODEL);
    return 1;
}

int MKModelPassesDrawCull(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || (m->flags & MK_MODEL_LINKED))
        return 0;
    return MKModelPassesCull(handle, m);
}

int MKRenderModel(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    if (m->flags & MK_MODEL_LINKED)
        return 1;
    if (!MKModelPassesCull(handle, m))
        return 1;
    if (m->flags & MK_MODEL_DUMMY)
        return MKModelDrawDummy(handle);
    if (m->followed) {
        m->flags &= ~MK_MODEL_MATRIX_CACHED;
        float s[4] = {};
        g_mkSkinHooks.boundingSphere(m->followed, s);
        m->position = Vector4(s[0], s[1], 0.045f, s[3]);
    }
    MKMatrix world;
    MKModel *chosen = nullptr;
    if (MKPlaceModel(handle, m, 1, &world, &chosen))
        return 1;
    if (MKNodeNameCount(m) >= 1)
        MKSetEyeConstant(&world, 0.0f);
    MKSetVertexShader(chosen->vertexFormat);
    int result = MKModelDrawParts(chosen, 0, kAllParts);
    for (int i = 0; i < m->attachedCount && i < MK_MODEL_ATTACH_MAX; i++) {
        MKModel *child = MKModelGetRecord(m->attached[i]);
        if (child)
            MKModelDrawParts(child, 0, kAllParts);
    }
    g_mkRenderHooks.flaresRender(handle);
    return result;
}

/* ---- One model at many places ----
 *
 * Furniture, scenery and track put one model down hundreds of times a frame. Drawn whole at each
 * place, a model of two parts switches texture and material on every draw, and a software
 * rasteriser copies its whole fragment state (tens of kilobytes) for each switch: the state changes,
 * not the triangles, then cost most of the frame. Drawn part by part over all the places, the
 * state changes once per part. The first round over the places does what MKRenderModel does before
 * the parts (counters, culling, lights, world matrix, projector receivers, flares) and keeps the
 * matrix and light set of each place for the rounds of the other parts. Only a model for which the
 * two orders draw the same thing goes part by part; any other is drawn whole at each place.
 */

/** What the first round learnt of one place. */
struct MKPlacedDraw {
    MKMatrix world;    ///< its world matrix
    uint32_t lightSet; ///< the lights chosen for it
    int drawn;         ///< 0 when culled
};
static MKPlacedDraw mk_placed[MK_PLACEMENTS_MAX];

static int MKPartSeeThrough(const MKModel *m, const MKModelPart *part);

int MKModelPartsDrawAlone(const MKModel *m, int immediate, int ownLevel)
{
    if (m->flags & (MK_MODEL_LINKED | MK_MODEL_DUMMY))
        return 0;
    if (m->followed || m->nodeNames || m->skinType != 0 || m->attachedCount > 0 || !m->parts || m->partCount < 1 ||
        m->partCount > 32 || (g_mkModelLevels && m->nextLevel && !ownLevel))
        return 0;
    if (immediate)
        return 1;
    if (m->alpha != 1.0f)
        return 0;
    for (int i = 0; i < m->partCount; i++)
        if (MKPartSeeThrough(m, &m->parts[i]))
            return 0;
    return 1;
}

static int MKModelDrawsByPart(const MKModel *m)
{
    return MKModelPartsDrawAlone(m, MKGetNoDefer());
}

static void MKModelPlace(int handle, const MKModelPlacement *place)
{
    MKModelSetPositionAbs(handle, &place->position);
    MKModelSetRotation3(handle, place->rotation[0], place->rotation[1], place->rotation[2]);
}

/** The first round over up to MK_PLACEMENTS_MAX places: everything MKRenderModel does before the parts. */
static void MKPlaceRound(int handle, MKModel *m, const MKModelPlacement *places, int count)
{
    for (int i = 0; i < count; i++) {
        MKPlacedDraw &d = mk_placed[i];
        MKModelPlace(handle, &places[i]);
        d.drawn = MKModelPassesCull(handle, m);
        if (!d.drawn)
            continue;
        MKModelComputeMatrix(m, &d.world);
        if (!MKGetProjectorMode(nullptr))
            MKProjectorAddReceiver(handle, &d.world);
        d.lightSet = m->lightSet;
        g_mkRenderHooks.flaresRender(handle);
    }
}

int MKRenderModelPlacements(int handle, const MKModelPlacement *places, int count)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || count < 0 || (count > 0 && !places))
        return 0;
    if (!MKModelDrawsByPart(m)) {
        for (int i = 0; i < count; i++) {
            MKModelPlace(handle, &places[i]);
            MKRenderModel(handle);
        }
        return 1;
    }
    for (int first = 0; first < count; first += MK_PLACEMENTS_MAX) {
        const int n = count - first < MK_PLACEMENTS_MAX ? count - first : MK_PLACEMENTS_MAX;
        MKPlaceRound(handle, m, places + first, n);
        for (int part = 0; part < m->partCount; part++)
            for (int i = 0; i < n; i++) {
                const MKPlacedDraw &d = mk_placed[i];
                if (!d.drawn)
                    continue;
                m->lightSet = d.lightSet;
                MKSetTransforms(&d.world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
                MKSetVertexShader(m->vertexFormat);
                MKModelDrawParts(m, 0, 1u << part);
            }
    }
    return 1;
}

int MKRenderModelSimple(int handle, uint32_t partMask)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    if (MKModelCulling && !MKModelInFrustum(handle, m))
        return 1;
    MKMatrix world;
    MKModel *chosen = nullptr;
    if (MKPlaceModel(handle, m, 0, &world, &chosen))
        return 1;
    MKSetVertexShader(kModelFormat);
    int result = MKModelDrawParts(chosen, 0, partMask);
    g_mkRenderHooks.flaresRender(handle);
    return result;
}

int MKRenderModelReflected(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    MKModel *chosen = MKChooseLevel(handle, m);
    const MKMatrix *world = MKGetCurrentWorld();
    if (m->alpha != 1.0f && !MKGetNoDefer())
        return MKDeferModel(chosen, 0x7FFFFFFFu, MKEyeKey(m), world, 0);
    MKSetVertexShader(kModelFormat);
    return MKModelDrawParts(chosen, 0, kAllParts);
}

/** A model placed in view space: deferred with the view-space flag when see-through, else drawn now
 *  under the identity view. */
static void MKDrawInViewSpace(MKModel *m, const MKMatrix *world)
{
    if (m->alpha != 1.0f && !MKGetNoDefer()) {
        MKDeferModel(m, 0x7FFFFFFFu, MKEyeKey(m), world, 1);
        return;
    }
    int culling = MKModelCulling;
    MKModelCulling = 0;
    MKSetTransforms(world, MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kModelFormat);
    MKModelDrawParts(m, 0, kAllParts);
    MKModelCulling = culling;
}

void MKRenderModelVariant(int handle, int x, int y, int size, float yaw, float pitch, float roll)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || size == 0)
        return; // no preview size: nothing sensible to scale to
    int culling = MKModelCulling;
    MKModelCulling = 0;
    float w = g_mkViews.virtualRect[2] > 0 ? g_mkViews.virtualRect[2] : 640.0f;
    float h = g_mkViews.virtualRect[3] > 0 ? g_mkViews.virtualRect[3] : 480.0f;
    float sx = ((float)x / (w * 0.5f) - 1.0f) / g_mkCamera.projection.m[0];
    float sy = ((h - (float)y) / (h * 0.5f) - 1.0f) / g_mkCamera.projection.m[5];
    float d = 2.0f * std::tan(g_mkCameraSettings.fov) * w * m->sphere.w / (float)size;
    const float deg = 0.017453292f;
    D3dxMatrix yawPitchRoll;
    D3dxMatrixRotationYawPitchRoll(&yawPitchRoll, yaw * deg, pitch * deg - std::atan(sy), roll * deg);
    MKMatrix rotation, toCentre, move, a, world;
    std::memcpy(rotation.m, yawPitchRoll.m, sizeof(rotation.m));
    // Turned about the middle of its bounding sphere, not its pivot (a building's stands on the ground), so that
    // the whole model shows within the size asked for.
    MKMatrixTranslation(&toCentre, -m->sphere.x, -m->sphere.y, -m->sphere.z);
    MKMatrixTranslation(&move, sx * d, sy * d, d);
    MKMatrixMultiply(&a, &toCentre, &rotation);
    MKMatrixMultiply(&world, &a, &move);
    MKModelCulling = culling;
    MKDrawInViewSpace(m, &world);
}

int MKRenderModelViewSpace(int handle, const Vector4 *position, float yaw, float pitch, float roll, int mirror)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || !position)
        return 0;
    const float deg = 0.017453292f;
    D3dxMatrix yawPitchRoll;
    D3dxMatrixRotationYawPitchRoll(&yawPitchRoll, yaw * deg, pitch * deg, roll * deg);
    MKMatrix rotation, toPivot, move, a, world;
    std::memcpy(rotation.m, yawPitchRoll.m, sizeof(rotation.m));
    if (mirror)
        for (int c = 0; c < 3; c++) {
            rotation.m[4 + c] = -rotation.m[4 + c];
            rotation.m[8 + c] = -rotation.m[8 + c];
        }
    MKMatrixTranslation(&toPivot, -m->pivot.x, -m->pivot.y, -m->pivot.z);
    MKMatrixTranslation(&move, position->x, position->y, position->z);
    MKMatrixMultiply(&a, &toPivot, &rotation);
    MKMatrixMultiply(&world, &a, &move);
    MKDrawInViewSpace(m, &world);
    return 1;
}

int MKRenderModelWire(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || (MKModelCulling && !MKModelInFrustum(handle, m)))
        return 1;
    MKSetRenderState(GFX_RS_FILLMODE, GFX_FILL_WIREFRAME);
    int culling = MKModelCulling;
    MKModelCulling = 0;
    MKRenderModel(handle);
    MKModelCulling = culling;
    MKSetRenderState(GFX_RS_FILLMODE, GFX_FILL_SOLID);
    return 1;
}

int MKRenderModelShells(int handle, float level)
{
    MKModel *m = MKModelGetRecord(handle);
    uint32_t shell = MKVertexShaderHandle(4);
    if (!m || !g_mkShaderMode || !g_pD3DDevice || shell == 0xFFFFFFFFu || !shell)
        return 0;
    MKMatrix world;
    MKModelComputeMatrix(m, &world);
    MKSetTransforms(&world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(shell);
    // Each shell sits a little further out along the normals and shows a little fainter.
    float weight = level * 0.032258064f;
    for (int pass = 0; pass < MK_SHELL_PASSES; pass++) {
        float scale = 1.02f + 0.02f * (float)pass;
        const float push[4] = {scale, scale, scale, scale}, colour[4] = {weight, weight, weight, weight};
        g_pD3DDevice->SetVertexShaderConstant(19, push, 1);
        g_pD3DDevice->SetVertexShaderConstant(20, colour, 1);
        MKModelDrawParts(m, -1, kAllParts);
        weight *= 0.9f;
    }
    return 1;
}

int MKRenderScene()
{
    const uint32_t kMask = 0xC810000u;
    for (int h = 1; h <= MKModelCount(); h++) {
        MKModel *m = MKModelGetRecord(h);
        if (m && (m->flags & kMask) == MK_MODEL_SCENE_PASS)
            MKRenderModel(h);
    }
    if (MKGetScenePassHook())
        MKGetScenePassHook()();
    MKRenderDeferredItems();
    g_mkRenderHooks.shadowVolumesRender();
    if (MKModelCount() > 0) {
        for (int h = 1; h <= MKModelCount(); h++) {
            MKModel *m = MKModelGetRecord(h);
            if (m && (m->flags & kMask) == (MK_MODEL_SCENE_PASS | MK_MODEL_SHADOW_CASTER))
                MKRenderModel(h);
        }
        MKRenderDeferredItems();
    }
    return 1;
}

/* ---- Bones ---- */

static MKMatrix mk_boneScratch[MK_BONES_MAX];

static void MKWriteBoneConstants(int count)
{
    for (int i = 0; i < count; i++) {
        MKMatrix t;
        MKMatrixTranspose(&t, &mk_boneScratch[i]);
        if (g_pD3DDevice)
            g_pD3DDevice->SetVertexShaderConstant(33 + 3 * (uint32_t)i, t.m, 3);
    }
}

/** Bone lists longer than the constants can hold are cut, and said so. */
static int MKBoneCountChecked(const MKModel *m, int count)
{
    if (count > MK_BONES_MAX) {
        MKPrintf(3, "Model %x: %d bones, only %d fit the constants\n", m->nameKey, count, MK_BONES_MAX);
        return MK_BONES_MAX;
    }
    return count < 0 ? 0 : count;
}

static void MKBlendStreamSetup(MKModel *m)
{
    if ((m->skinType != 1 && m->skinType != 2) || !m->skinBuffer || !m->bones || !m->bones->outputs)
        return;
    if (g_pD3DDevice)
        g_pD3DDevice->SetStreamSource(1, m->skinBuffer, 24);
    g_mkVertexKind = m->skinType;
    int count = MKBoneCountChecked(m, m->bones->nodeCount);
    for (int i = 0; i < count; i++)
        mk_boneScratch[i] = m->bones->outputs[i];
    if (g_mkShaderMode)
        MKWriteBoneConstants(count);
}

/** Fills the scratch table with the bones a part's palette names; returns how many. */
static int MKPaletteBones(MKModel *m, const MKModelPart *part)
{
    int count = MKBoneCountChecked(m,
                                   part->paletteCount > MK_PART_PALETTE_MAX ? MK_PART_PALETTE_MAX : part->paletteCount);
    int bones[MK_PART_PALETTE_MAX] = {};
    uint32_t names = MKNodeNameCount(m);
    for (int i = 0; i < count; i++) {
        bones[i] = part->palette[i];
        if ((uint32_t)bones[i] >= names && names) {
            MKPrintf(3, "Model %x: palette bone %d outside its %u names\n", m->nameKey, bones[i], names);
            bones[i] = 0;
        }
    }
    for (int i = 0; i < count; i++)
        mk_boneScratch[i] = MKIdentityMatrix;
    g_mkSkinHooks.boneMatrices(m, count, bones, mk_boneScratch);
    const Vector4 &s = m->boneScale, &o = m->boneOffset;
    for (int i = 0; i < count; i++) {
        MKMatrix &b = mk_boneScratch[i];
        if (s.x != 0 || s.y != 0 || s.z != 0) {
            const float f[3] = {s.x != 0 ? s.x : 1.0f, s.y != 0 ? s.y : 1.0f, s.z != 0 ? s.z : 1.0f};
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++)
                    b.m[r * 4 + c] *= f[r];
        }
        if (o.x != 0 || o.y != 0 || o.z != 0)
            for (int c = 0; c < 3; c++)
                b.m[12 + c] += o.x * b.m[c] + o.y * b.m[4 + c] + o.z * b.m[8 + c];
    }
    return count;
}

static void MKPaletteUpload(MKModel *m, const MKModelPart *part)
{
    if (m->skinBuffer && g_pD3DDevice)
        g_pD3DDevice->SetStreamSource(1, m->skinBuffer, 24);
    g_mkVertexKind = 2;
    MKWriteBoneConstants(MKPaletteBones(m, part));
}

/** One skinned vertex from its source copy and blend record. */
static void MKSkinVertex(const MKModel *m, int vertex, const uint8_t *blend, int boneCount, float *out)
{
    const float *src = (const float *)(m->vertexCopy + (size_t)vertex * 32);
    const uint8_t *rec = blend + (size_t)vertex * 24;
    float p[3] = {}, n[3] = {};
    for (int k = 0; k < 4; k++) {
        uint16_t reference;
        float weight;
        std::memcpy(&reference, rec + 2 * k, 2);
        std::memcpy(&weight, rec + 8 + 4 * k, 4);
        int bone = reference >= 33 ? (reference - 33) / 3 : -1;
        if (weight <= 0.0f || bone < 0 || bone >= boneCount)
            continue;
        const float *b = mk_boneScratch[bone].m;
        for (int c = 0; c < 3; c++) {
            p[c] += weight * (src[0] * b[c] + src[1] * b[4 + c] + src[2] * b[8 + c] + b[12 + c]);
            n[c] += weight * (src[3] * b[c] + src[4] * b[4 + c] + src[5] * b[8 + c]);
        }
    }
    float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float r = l > 0.0f ? 1.0f / l : 0.0f;
    const float v[8] = {p[0], p[1], p[2], n[0] * r, n[1] * r, n[2] * r, src[6], src[7]};
    std::memcpy(out, v, sizeof(v));
}

/** Rebuilds the drawn vertices from the source copy when there are no vertex shaders. */
static void MKSkinSoftware(MKModel *m)
{
    if (!m->vertexBuffer || !m->skinBuffer || !m->indexBuffer || !m->vertexCopy || m->vertexSize != 32)
        return;
    uint8_t *vertices = nullptr, *blend = nullptr, *indices = nullptr;
    MKLockDevice();
    int ok = m->vertexBuffer->Lock(0, 0, &vertices, 0) == GFX_OK;
    MKUnlockDevice();
    MKLockDevice();
    ok = (m->skinBuffer->Lock(0, 0, &blend, 0) == GFX_OK) && ok;
    MKUnlockDevice();
    MKLockDevice();
    ok = (m->indexBuffer->Lock(0, 0, &indices, 0) == GFX_OK) && ok;
    MKUnlockDevice();
    uint32_t vertexCount = m->vertexBuffer->length / 32;
    if (ok && m->skinBuffer->length / 24 < vertexCount)
        vertexCount = m->skinBuffer->length / 24;
    if (ok && m->skinType == 3) {
        uint32_t indexCount = m->indexBuffer->length / 2;
        for (int i = 0; i < m->partCount; i++) {
            const MKModelPart *part = &m->parts[i];
            int bones = MKPaletteBones(m, part);
            int first = MKPartFirstIndex(part), base = MKPartFirstVertex(part);
            int64_t count = MKPartIndexCount(part);
            for (int k = 0; k < count; k++) {
                if (first + k < 0 || (uint32_t)(first + k) >= indexCount)
                    break;
                uint16_t index;
                std::memcpy(&index, indices + 2 * (size_t)(first + k), 2);
                int vertex = base + index;
                if (vertex >= 0 && (uint32_t)vertex < vertexCount)
                    MKSkinVertex(m, vertex, blend, bones, (float *)(vertices + (size_t)vertex * 32));
            }
        }
    } else if (ok && m->bones && m->bones->outputs) {
        int bones = MKBoneCountChecked(m, m->bones->nodeCount);
        for (int i = 0; i < bones; i++)
            mk_boneScratch[i] = m->bones->outputs[i];
        for (uint32_t v = 0; v < vertexCount; v++)
            MKSkinVertex(m, (int)v, blend, bones, (float *)(vertices + (size_t)v * 32));
    }
    if (ok && m->shared)
        m->shared->posedInPlace = 1;
    GfxBuffer *buffers[3] = {m->vertexBuffer, m->skinBuffer, m->indexBuffer};
    for (GfxBuffer *b : buffers) {
        MKLockDevice();
        b->Unlock();
        MKUnlockDevice();
    }
}

/** Vertex shaders skin the loaded vertices: a pose the software pass left in the drawn buffer (a
 *  pass drawn without shaders, such as the cube maps') is replaced by the source copy first, or
 *  the bones would be applied twice. */
static void MKSkinRestoreSource(MKModel *m)
{
    if (!m->shared || !m->shared->posedInPlace || !m->vertexBuffer || !m->vertexCopy || m->vertexSize != 32)
        return;
    uint8_t *vertices = nullptr;
    MKLockDevice();
    if (m->vertexBuffer->Lock(0, 0, &vertices, 0) == GFX_OK) {
        std::memcpy(vertices, m->vertexCopy, m->vertexBuffer->length);
        m->vertexBuffer->Unlock();
        m->shared->posedInPlace = 0;
    }
    MKUnlockDevice();
}

/* ---- Parts ---- */

/** The world matrices every part draw is repeated at, while set (MKSetPartInstances). */
static struct {
    GfxVertexBuffer *buffer;
    uint32_t count;
} mk_partInstances;

void MKSetPartInstances(GfxVertexBuffer *instances, uint32_t count)
{
    mk_partInstances.buffer = count ? instances : nullptr;
    mk_partInstances.count = instances ? count : 0;
}

int MKDrawPart(const MKModelPart *part)
{
    MKSelectVertexShader();
    if (!g_pD3DDevice)
        return 1;
    uint32_t vertices = (uint32_t)MKPartVertexCount(part), start = (uint32_t)MKPartFirstIndex(part);
    const uint32_t type = (part->flags & MK_PART_STRIP) ? GFX_PT_TRIANGLESTRIP : GFX_PT_TRIANGLELIST;
    const uint32_t primitives = (uint32_t)part->primitiveCount - (type == GFX_PT_TRIANGLESTRIP ? 2u : 0u);
    if (mk_partInstances.buffer) {
        MKDrawIndexedInstances(type, 0, vertices, start, primitives, mk_partInstances.buffer, mk_partInstances.count);
        return 1;
    }
    if (part->flags & MK_PART_STRIP)
        g_pD3DDevice->DrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, vertices, start,
                                           (uint32_t)part->primitiveCount - 2);
    else
        g_pD3DDevice->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, vertices, start, (uint32_t)part->primitiveCount);
    return 1;
}

static int MKPartSeeThrough(const MKModel *m, const MKModelPart *part)
{
    int t = part->mappingType;
    return (m->flags & MK_MODEL_WRITES_ALPHA) || t == MK_MAP_ENV_ONLY || t == MK_MAP_BUMP_INTO_ENV ||
           t == MK_MAP_ADDITIVE_TEXTURE || t == MK_MAP_BLENDED_ENV || MKTextureHasAlpha(part->texture);
}

/** Textures bound earlier in one MKModelDrawParts call. */
struct MKBoundStages {
    int env = -1, envTexture = -1, second = -1, secondTexture = -1;
};

static void MKBindEnv(const MKModelPart *part, MKBoundStages *bound)
{
    if (g_mkStages.env < 0)
        return;
    int texture = part->chromeTexture ? part->chromeTexture : MKGetDefaultEnvTexture();
    if (bound->env == g_mkStages.env && bound->envTexture == texture)
        return;
    MKSetTexture(g_mkStages.env, texture);
    bound->env = g_mkStages.env;
    bound->envTexture = texture;
}

static void MKPartMaterial(const MKModelPart *part, MKBoundStages *bound)
{
    int texture = part->texture;
    uint32_t slot4 = MKVertexShaderHandle(4);
    int mapping = slot4 && MKGetCurrentVertexShader() == slot4 ? MK_MAP_ADDITIVE_TEXTURE : part->mappingType;
    if (part->frameCount > 1) {
        int f = MKPartAnimationFrame(part, MKGameTick());
        texture = part->frames ? part->frames[f] : texture + f;
    }
    uint32_t colour = MKPartColour(part);
    MKSetMaterialTint((float)(colour >> 16) / 255.0f, (float)(colour >> 8 & 255) / 255.0f,
                      (float)(colour & 255) / 255.0f);
    MKSetMaterialAmbient();
    MKSetMaterialStates(mapping, part->chromeParam, (int)(part->flags & MK_PART_DOUBLE_SIDED));
    if (g_mkStages.base >= 0) {
        MKSetTextureTransform(g_mkStages.base, part->transform1[0], part->transform1[1],
                              MKAnimatedValueAt(part->uAnim) + part->transform1[2],
                              MKAnimatedValueAt(part->vAnim) + part->transform1[3]);
        MKSetTexture(g_mkStages.base, texture);
    }
    MKBindEnv(part, bound);
    if (g_mkStages.second >= 0) {
        int second = part->bumpTexture ? part->bumpTexture : MKNextDetailTexture();
        MKSetTextureTransform(g_mkStages.second, part->transform2[0], part->transform2[1],
                              MKAnimatedValueAt(part->uAnim) + part->transform2[2],
                              MKAnimatedValueAt(part->vAnim) + part->transform2[3]);
        if (bound->second != g_mkStages.second || bound->secondTexture != second) {
            MKSetTexture(g_mkStages.second, second);
            bound->second = g_mkStages.second;
            bound->secondTexture = second;
        }
    }
    if (g_mkStages.third >= 0) {
        MKSetTextureTransform(g_mkStages.third, 1.0f, 1.0f, 0.0f, 0.0f);
        MKSetTexture(g_mkStages.third, part->lightMapTexture);
    }
    const MKTexture *record = MKTextureGetRecord(texture);
    MKSetMipBias(record ? record->mipBias : 0.0f);
}

int MKModelDrawParts(MKModel *m, int materialSwitch, uint32_t partMask)
{
    if (!m)
        return 0;
    MKModel *parent = (m->flags & MK_MODEL_LINKED) ? MKModelGetRecord(m->link) : nullptr;
    MKLightsApplyMask(parent ? parent->lightSet : m->lightSet);
    int mirrored = m->mirrored || (parent && parent->mirrored);
    if (mirrored)
        MKSetCullOverride(1);
    MKSetStreamSource(m->vertexBuffer, m->vertexSize);
    MKBlendStreamSetup(m);
    int allowDefer = partMask == kAllParts && !MKGetNoDefer();
    MKSetTextureFactorAlpha(parent ? parent->alpha : m->alpha);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, (m->flags & MK_MODEL_NO_DEPTH_WRITE) ? 0u : 1u);
    if (!g_mkShaderMode && m->skinType != 0)
        MKSkinSoftware(m);
    else if (m->skinType != 0)
        MKSkinRestoreSource(m);
    MKDetailCursorReset();
    MKBoundStages bound;
    uint32_t deferred = 0;
    for (int i = 0; m->parts && i < m->partCount; i++) {
        const MKModelPart *part = &m->parts[i];
        if (m->skinType == 3 && g_mkShaderMode)
            MKPaletteUpload(m, part);
        int selected = i < 32 ? (int)(partMask >> i & 1) : partMask == kAllParts;
        if (!selected || part->primitiveCount < 1)
            continue;
        if (g_pD3DDevice)
            g_pD3DDevice->SetRenderState(GFX_RS_SPECULARENABLE, part->paletteCount != 0);
        if (materialSwitch != -1) {
            if (allowDefer && i < 32 && MKPartSeeThrough(m, part)) {
                deferred |= 1u << i;
                continue;
            }
            MKPartMaterial(part, &bound);
        }
        MKSetFactorForMapping(part->mappingType);
        MKApplyRenderStates();
        if (MKPartVertexCount(part) == 0 || MKPartTooFewPrimitives(part)) {
            MKPrintf(3, "Broken model (zero vertices or too few indices [model:%x part:%d of %d verts:%d tris:%d])\n",
                     m->nameKey, i, m->partCount, MKPartVertexCount(part), part->primitiveCount);
            continue;
        }
        if (g_pD3DDevice) {
            g_pD3DDevice->SetIndices(m->indexBuffer, (uint32_t)MKPartFirstVertex(part));
            g_pD3DDevice->SetRenderState(GFX_RS_COLORWRITEENABLE, (m->flags & MK_MODEL_WRITES_ALPHA) ? 0xFu : 0x7u);
        }
        MKDrawPart(part);
        if (part->mappingType == MK_MAP_ENV_OVER_ALPHA && !MKGetChromeDisabled() && materialSwitch != -1) {
            MKSetMaterialStates(MK_MAP_ENV_ONLY, part->chromeParam, (int)(part->flags & MK_PART_DOUBLE_SIDED));
            MKBindEnv(part, &bound);
            MKDrawPart(part);
            g_mkStages.base = 0;
            g_mkStages.env = -1;
        }
    }
    if (!MKGetProjectorMode(nullptr) && deferred)
        MKDeferModel(m, deferred, MKEyeKey(m), MKGetCurrentWorld(), 0);
    if (m->flags & MK_MODEL_NO_DEPTH_WRITE)
        MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    if (mirrored)
        MKSetCullOverride(0);
    return 1;
}

/* ---- A part drawn from copies of its triangles ----
 *
 * The track keeps the parts of its points models in its own buffers, placed in world space and
 * merged over many pieces. Such a draw wants the part's material and states exactly as the
 * model's own draw sets them, and nothing else of that draw. */

int MKModelDrawsPartByPart(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    return m && MKModelDrawsByPart(m) ? 1 : 0;
}

int MKModelPreparePart(int handle, int part)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || !MKModelDrawsByPart(m) || part < 0 || part >= m->partCount)
        return 0;
    const MKModelPart *p = &m->parts[part];
    MKSetTextureFactorAlpha(m->alpha);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, (m->flags & MK_MODEL_NO_DEPTH_WRITE) ? 0u : 1u);
    MKDetailCursorReset();
    MKBoundStages bound;
    if (g_pD3DDevice)
        g_pD3DDevice->SetRenderState(GFX_RS_SPECULARENABLE, p->paletteCount != 0);
    MKPartMaterial(p, &bound);
    MKSetFactorForMapping(p->mappingType);
    MKApplyRenderStates();
    if (g_pD3DDevice)
        g_pD3DDevice->SetRenderState(GFX_RS_COLORWRITEENABLE, (m->flags & MK_MODEL_WRITES_ALPHA) ? 0xFu : 0x7u);
    return 1;
}
