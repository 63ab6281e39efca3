/** @file mk_shadow.cpp Shadow proxies and stencil shadow volumes.
 *
 * Proxies are kept as the bytes a scene gave us, so that the volume builder reads the same
 * records a proxy file holds. Because those bytes come from outside, a block is checked whole
 * before it is stored: the header, the fixed record sizes, every array against the block length
 * and every point, face and bone number against its count. After that the builder indexes
 * without checks. Bone bindings are handles of the skinned character; they live in a side table
 * next to the block rather than in the block's 32-bit bone slot, and so do the points' bone
 * numbers, which the point move clears in the block.
 *
 * A volume is the silhouette of a proxy seen from one light, pushed away from the light (the
 * side mesh), closed by the faces towards the light (the cap mesh). The stencil pass counts
 * volume faces in depth-fail order: back faces that fail the depth test count up, front faces
 * count down, so a pixel behind an odd surface of a closed volume ends non-zero whether or not
 * the camera sits inside it. The darkening pass then blends the shadow colour wherever the count
 * is non-zero.
 */
#include "engine/render/mk_shadow.h"
#include "engine/render/mk_texture.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_skin_hooks.h"
#include "platform/gfx/gfx_device.h"

/* ---- Proxy table ---- */

struct MKShadowProxy {
    // The three pointers are owned by the record and released together by MKProxyRelease. A null
    // block marks a free slot, and both bone arrays stay null for a proxy without bones.
    uint8_t *block;
    uint32_t size;
    int32_t *bones;       ///< bone handle per bone entry
    uint16_t *pointBones; ///< bone number per point, as the block gave it
};

// Handle h lives in entry h - 1, so 0 can stand for no proxy.
static MKShadowProxy mk_proxies[MK_SHADOW_PROXIES_MAX];
// The highest handle given out. Freeing a proxy does not lower it, so new handles keep rising
// until the table's end is reached.
static int mk_proxyHighest;

// Byte offsets into the block, worked out afresh from the header whenever they are needed. The
// four arrays follow one another without gaps: points, faces, edges, bones.
struct MKProxyLayout {
    uint32_t points, pointCount, faceCount, edgeCount, boneCount;
    uint32_t faces, edges, bones; ///< offsets of the arrays
};

// Adds and multiplies in 32 bits, so it may run only on a block whose header and total length
// MKShadowProxyValid has already accepted.
static void MKProxyReadLayout(const uint8_t *b, MKProxyLayout *l)
{
    l->points = MKGetU32(b, 0x04);
    l->pointCount = MKGetU32(b, 0x10);
    l->faceCount = MKGetU32(b, 0x18);
    l->edgeCount = MKGetU32(b, 0x20);
    uint32_t boneWord = MKGetU32(b, 0x4C);
    // The word holds a mark in its upper half and the count in its lower half: the mark with
    // 0x0014 below it means 20 bones. Without the mark the low bits mean nothing and the proxy
    // counts as rigid.
    l->boneCount = (boneWord & 0xFFFF0000u) == MK_SHADOW_BONE_MAGIC ? boneWord & 0xFFFF : 0;
    l->faces = l->points + l->pointCount * MK_SHADOW_POINT_SIZE;
    l->edges = l->faces + l->faceCount * MK_SHADOW_FACE_SIZE;
    l->bones = l->edges + l->edgeCount * MK_SHADOW_EDGE_SIZE;
}

// Goes from the cheapest test to the dearest, and each step relies on the one before: header
// length, record sizes, total length, then every number stored in the records. It changes nothing
// in the block.
int MKShadowProxyValid(const uint8_t *b, uint32_t size)
{
    if (!b || size < MK_SHADOW_PROXY_HEADER)
        return 0;
    if (MKGetU32(b, 0x14) != MK_SHADOW_POINT_SIZE || MKGetU32(b, 0x1C) != MK_SHADOW_FACE_SIZE ||
        MKGetU32(b, 0x24) != MK_SHADOW_EDGE_SIZE)
        return 0;
    // Held in 64 bits because a huge count times a record size would wrap in 32 bits and could
    // pass the length test with a small sum.
    uint64_t points = MKGetU32(b, 0x04), p = MKGetU32(b, 0x10), f = MKGetU32(b, 0x18), e = MKGetU32(b, 0x20);
    uint32_t boneWord = MKGetU32(b, 0x4C);
    uint64_t bones = (boneWord & 0xFFFF0000u) == MK_SHADOW_BONE_MAGIC ? boneWord & 0xFFFF : 0;
    // The points may not overlap the header and must start on a multiple of four bytes.
    if (points < MK_SHADOW_PROXY_HEADER || (points & 3))
        return 0;
    uint64_t end = points + p * MK_SHADOW_POINT_SIZE + f * MK_SHADOW_FACE_SIZE + e * MK_SHADOW_EDGE_SIZE +
                   bones * MK_SHADOW_BONE_SIZE;
    if (end > size)
        return 0;
    // The 32-bit offsets cannot wrap from here on, since the end of the last array was just shown
    // to lie within size.
    MKProxyLayout l;
    MKProxyReadLayout(b, &l);
    // The bone number of a point is checked only when there are bones; a rigid proxy never uses
    // that word.
    for (uint32_t i = 0; bones && i < l.pointCount; i++)
        if (MKGetU32(b, l.points + i * MK_SHADOW_POINT_SIZE + 12) >= bones)
            return 0;
    // A face record starts with four plane floats, 16 bytes, and its three point numbers follow at
    // 16, 20 and 24.
    for (uint32_t i = 0; i < l.faceCount; i++)
        for (int k = 0; k < 3; k++)
            if (MKGetU32(b, l.faces + i * MK_SHADOW_FACE_SIZE + 16 + 4 * k) >= l.pointCount)
                return 0;
    // The low 24 bits of each end are the point number. The top byte is masked off because it can
    // carry marks, such as the one MKShadowCapLoops sets in bit 24.
    for (uint32_t i = 0; i < l.edgeCount; i++) {
        const uint32_t at = l.edges + i * MK_SHADOW_EDGE_SIZE;
        if ((MKGetU32(b, at) & 0xFFFFFF) >= l.pointCount || (MKGetU32(b, at + 4) & 0xFFFFFF) >= l.pointCount)
            return 0;
        // Each edge names the two faces that share it. MK_SHADOW_OPEN_EDGE in place of a number
        // means there is no face on that side, so it is let through before the range test.
        for (int k = 0; k < 2; k++) {
            uint32_t face = MKGetU32(b, at + 8 + 4 * k);
            if (face != MK_SHADOW_OPEN_EDGE && face >= l.faceCount)
                return 0;
        }
    }
    return 1;
}

// Resets the record after freeing, which makes the slot free again and leaves no stale pointer for
// a second release to find.
static void MKProxyRelease(MKShadowProxy *p)
{
    XFree(p->block);
    XFree(p->bones);
    XFree(p->pointBones);
    *p = MKShadowProxy{};
}

/** The handle the next add takes, 0 when none is free; the handle 64 is never given. */
static int MKProxyChooseHandle()
{
    // Fresh handles come first, so a freed handle is not given out again until the top of the
    // table is reached. Only then are gaps searched from the bottom.
    if (mk_proxyHighest + 1 < MK_SHADOW_PROXIES_MAX)
        return mk_proxyHighest + 1;
    for (int slot = 0; slot < MK_SHADOW_PROXIES_MAX - 1; slot++)
        if (!mk_proxies[slot].block)
            return slot + 1;
    return 0;
}

// Only looks: until an add takes the handle, repeated calls give the same answer.
int MKShadowProxyNextHandle()
{
    return MKProxyChooseHandle();
}

// Takes ownership of the block in every case: it is stored on success and freed on each failure,
// so the caller must not touch or free it after a return of 0.
int MKShadowProxyAdd(uint8_t *block, uint32_t size)
{
    if (!MKShadowProxyValid(block, size)) {
        MKPrintf(3, "Shadow proxy refused: its counts or offsets do not fit its %u bytes\n", (unsigned)size);
        XFree(block);
        return 0;
    }
    int handle = MKProxyChooseHandle();
    if (!handle) {
        MKPrintf(3, "Shadow proxy table full\n");
        XFree(block);
        return 0;
    }
    // The block has passed MKShadowProxyValid by now, which is what permits reading the layout
    // unchecked.
    MKProxyLayout l;
    MKProxyReadLayout(block, &l);
    // The block goes into the local record at once, so MKProxyRelease frees it too if a bone array
    // cannot be allocated.
    MKShadowProxy p{block, size, nullptr, nullptr};
    if (l.boneCount) {
        p.bones = (int32_t *)XAlloc(sizeof(int32_t) * l.boneCount);
        // Room for at least one entry, so that a proxy with bones but no points does not ask for
        // zero bytes.
        p.pointBones = (uint16_t *)XAlloc(sizeof(uint16_t) * (l.pointCount ? l.pointCount : 1));
        if (!p.bones || !p.pointBones) {
            MKProxyRelease(&p);
            return 0;
        }
        // Bindings start at 0 and stay so until MKShadowProxyBindBones fills them.
        memset(p.bones, 0, sizeof(int32_t) * l.boneCount);
    }
    // Points are scaled first and then shifted. With a load scale of 1 and an offset of 5 on x, a
    // stored x of 2 becomes 2 * 100 + 5 = 205. Both values are read now, so later changes do not
    // affect this proxy.
    const float s = MKGetModelLoadScale() * 100.0f;
    const Vector4 &o = *MKGetModelLoadOffset();
    for (uint32_t i = 0; i < l.pointCount; i++) {
        const size_t at = l.points + (size_t)i * MK_SHADOW_POINT_SIZE;
        // The bone number must be saved before the word is cleared below. It fits 16 bits because
        // the bone count is at most 0xFFFF and the number was checked to be smaller.
        if (p.pointBones)
            p.pointBones[i] = (uint16_t)MKGetU32(block, at + 12);
        MKPutF32(block, at, MKGetF32(block, at) * s + o.x);
        MKPutF32(block, at + 4, MKGetF32(block, at + 4) * s + o.y);
        MKPutF32(block, at + 8, MKGetF32(block, at + 8) * s + o.z);
        MKPutU32(block, at + 12, 0);
    }
    if (handle > mk_proxyHighest)
        mk_proxyHighest = handle;
    mk_proxies[handle - 1] = p;
    return handle;
}

// A size of 0 from the read means there is no block to store; otherwise the block passes to
// MKShadowProxyAdd, which keeps or frees it.
int MKShadowProxyLoad(const char *fileName)
{
    void *block = nullptr;
    uint32_t size = XAllocAndReadQuiet(fileName, &block);
    return size ? MKShadowProxyAdd(static_cast<uint8_t *>(block), size) : 0;
}

// Takes a slot counted from 0, unlike the handles used elsewhere. A number out of range is ignored
// and the result is still 1.
int MKShadowProxyFree(int slot)
{
    if (slot >= 0 && slot < MK_SHADOW_PROXIES_MAX)
        MKProxyRelease(&mk_proxies[slot]);
    return 1;
}

// Handle 0 becomes slot -1, which MKShadowProxyFree ignores.
void MKShadowProxyFreeHandle(int handle)
{
    MKShadowProxyFree(handle - 1);
}

// Matches on the model number in the block's header at 0x08, the word MKShadowProxyBindBones
// writes. Until a proxy is bound, that word is whatever the block came with.
void MKShadowProxyFreeOwned(int model)
{
    for (MKShadowProxy &p : mk_proxies)
        if (p.block && MKGetI32(p.block, 0x08) == model)
            MKProxyRelease(&p);
}

// When several proxies carry the same identifier, the one with the lowest handle wins.
int MKShadowProxyFind(uint32_t identifier)
{
    for (int i = 0; i < MK_SHADOW_PROXIES_MAX; i++)
        if (mk_proxies[i].block && MKGetU32(mk_proxies[i].block, 0x30) == identifier)
            return i + 1;
    return 0;
}

// The common gate from handle to record: null for a number out of range and for a slot that is
// empty, so callers need only one test.
static MKShadowProxy *MKProxyGet(int handle)
{
    if (handle < 1 || handle > MK_SHADOW_PROXIES_MAX || !mk_proxies[handle - 1].block)
        return nullptr;
    return &mk_proxies[handle - 1];
}

// Makes the model the proxy's owner and looks up each bone by name. Without node names in the
// model, the old bindings stay. The owner and the caster flag are set for rigid proxies too, and
// binding again simply overwrites.
int MKShadowProxyBindBones(int handle, int model)
{
    MKShadowProxy *p = MKProxyGet(handle);
    MKModel *m = MKModelGetRecord(model);
    if (!p || !m)
        return 0;
    MKPutU32(p->block, 0x08, (uint32_t)model);
    MKProxyLayout l;
    MKProxyReadLayout(p->block, &l);
    if (l.boneCount && m->nodeNames) {
        for (uint32_t i = 0; i < l.boneCount; i++) {
            // The name may fill all 124 bytes of its field with no terminator, so it is copied and
            // ended here before it is used as a string.
            char name[125];
            memcpy(name, p->block + l.bones + (size_t)i * MK_SHADOW_BONE_SIZE, 124);
            name[124] = 0;
            p->bones[i] = g_mkSkinHooks.boneByName(model, name);
        }
    }
    m->flags |= MK_SHADOW_CASTER_FLAG;
    return 1;
}

void MKShadowCastEnable(int model)
{
    if (MKModel *m = MKModelGetRecord(model))
        m->flags |= MK_SHADOW_CASTER_FLAG;
}

// Gives the highest handle used, not the number of live proxies: after adding three and freeing
// the second it is still 3.
int MKShadowProxyCount()
{
    return mk_proxyHighest;
}

// Sets where MKProxyChooseHandle goes on from: after a count of 5 the next handle is 6. Values
// outside the table are ignored, and no proxy is freed.
void MKShadowProxySetCount(int count)
{
    if (count >= 0 && count < MK_SHADOW_PROXIES_MAX)
        mk_proxyHighest = count;
}

// The pointer is into the stored block, with points already scaled and shifted and their bone
// words cleared. It is good only until the proxy is freed.
const uint8_t *MKShadowProxyData(int handle, uint32_t *size)
{
    MKShadowProxy *p = MKProxyGet(handle);
    if (size)
        *size = p ? p->size : 0;
    return p ? p->block : nullptr;
}

// Entries count from 0. The result 0 covers a bad handle, a rigid proxy, an entry out of range and
// a bone not yet bound.
int MKShadowProxyBone(int handle, int entry)
{
    MKShadowProxy *p = MKProxyGet(handle);
    if (!p || !p->bones)
        return 0;
    MKProxyLayout l;
    MKProxyReadLayout(p->block, &l);
    return entry >= 0 && (uint32_t)entry < l.boneCount ? p->bones[entry] : 0;
}

/* ---- Volumes ---- */

struct MKShadowVolume {
    // The model that owned the proxy at the last build; drawing and the visibility test go by this
    // number, not by the proxy.
    int32_t model;
    uint32_t state; ///< bit 0: building failed
    // The newer of the model's and the light's stamps at the last build, against which later
    // stamps are compared.
    float stamp;
    Vector4 lightPosition, lightDirection;
    // The light's position in model space, kept as a translation.
    MKMatrix lightMatrix;
    Vector4 sphere;
    MKMesh side, cap;
    uint32_t sideVertices, capVertices;
    int built;
};

// Entry 0 is never used, so volume number 0 can mean none.
static MKShadowVolume mk_volumes[MK_SHADOW_VOLUMES_MAX + 1]; // 1..count
static int mk_volumeCount;
// The volume number for each proxy and light, both counted from 0 here. Anything below 1 means no
// volume yet, which holds for the zeros at start as well as the -1 that a reset writes.
static int16_t mk_volumePairs[MK_SHADOW_PROXIES_MAX][MK_SHADOW_LIGHTS_MAX];
// An x of 1e23 is the sign for no position set; the builder treats any x from 1e22 up as a
// directional light.
static Vector4 mk_shadowLight(1e23f, 1e23f, 1e23f, 0.0f);
static float mk_shadowRange = 1e6f;
static uint32_t mk_shadowColour;
static int mk_capping = 1, mk_zFail = 1, mk_volumeTest = 1;

/** Side and cap meshes hold 12-byte positions as triangle lists. */
static const uint32_t MK_VOLUME_VERTICES = 6 * 4096;

// The format, the 12-byte vertex size and MKPut3's three floats must agree; a change to one needs
// the others changed too.
static void MKVolumeInitMeshes(MKShadowVolume *v)
{
    for (MKMesh *m : {&v->side, &v->cap}) {
        *m = MKMesh{};
        m->type = GFX_PT_TRIANGLELIST;
        m->maxVertices = MK_VOLUME_VERTICES;
        m->format = GFX_FVF_XYZ;
        m->vertexSize = 12;
        m->bufferCount = 1;
    }
}

void MKShadowSetSwitches(int capping, int zFail, int volumeTest)
{
    mk_capping = capping;
    mk_zFail = zFail;
    mk_volumeTest = volumeTest;
}

// A null position brings back the directional marker, and a range of 0 brings back the far
// distance of 1e6. The range is how far the builder pushes points from the light.
int MKShadowLightSet(const Vector4 *position, float range)
{
    mk_shadowLight = position ? *position : Vector4(1e23f, 1e23f, 1e23f, 0.0f);
    mk_shadowRange = range != 0.0f ? range : 1e6f;
    return 1;
}

// Numbers rise by one until the table is full, then 0 is returned. The record is wiped first, so a
// failure bit or stamp from an earlier use of the slot does not carry over.
int MKShadowVolumeNew()
{
    if (mk_volumeCount >= MK_SHADOW_VOLUMES_MAX)
        return 0;
    MKShadowVolume *v = &mk_volumes[++mk_volumeCount];
    *v = MKShadowVolume{};
    MKVolumeInitMeshes(v);
    return mk_volumeCount;
}

void MKShadowVolumesReset()
{
    // Filling with 0xFF bytes makes every 16-bit entry -1, so the next build of each pair takes a
    // new volume.
    memset(mk_volumePairs, 0xFF, sizeof mk_volumePairs);
    mk_volumeCount = 0;
}

int MKShadowVolumesRelease()
{
    for (int i = 1; i <= mk_volumeCount; i++) {
        MKReleaseMesh(&mk_volumes[i].side);
        MKReleaseMesh(&mk_volumes[i].cap);
    }
    return 1;
}

// Goes through the whole table and not just up to the count, because MKShadowVolumesReset may have
// set the count to 0 while later entries still held meshes.
void MKShadowVolumesClear()
{
    for (int i = 1; i <= MK_SHADOW_VOLUMES_MAX; i++) {
        MKReleaseMesh(&mk_volumes[i].side);
        MKReleaseMesh(&mk_volumes[i].cap);
    }
    MKShadowVolumesReset();
}

int MKShadowVolumeCount()
{
    return mk_volumeCount;
}

static MKShadowVolume *MKVolumeGet(int volume)
{
    return volume >= 1 && volume <= mk_volumeCount ? &mk_volumes[volume] : nullptr;
}

// The two outputs are written only on success; on a return of 0 they keep their old values.
int MKShadowVolumeVertexCounts(int volume, uint32_t *side, uint32_t *cap)
{
    MKShadowVolume *v = MKVolumeGet(volume);
    if (!v)
        return 0;
    *side = v->sideVertices;
    *cap = v->capVertices;
    return 1;
}

uint32_t MKShadowVolumeGetUserKey(int volume)
{
    MKShadowVolume *v = MKVolumeGet(volume);
    MKModel *m = v ? MKModelGetRecord(v->model) : nullptr;
    return m ? m->userKey : 0;
}

// Decides whether the shadow can reach the view, not whether the model is in it. With the test
// switched off, or no bounding sphere to be had, the answer is 1 so that no shadow is lost.
int MKShadowVolumeVisible(int volume)
{
    MKShadowVolume *v = MKVolumeGet(volume);
    if (!v)
        return 0;
    if (!mk_volumeTest)
        return 1;
    Vector4 sphere;
    if (!MKModelGetBoundingSphere(v->model, &sphere, 1))
        return 1;
    const Vector4 centre(sphere.x, sphere.y, sphere.z);
    uint32_t outside = MKClassifySphere(&centre, sphere.w);
    for (int i = 0; i < 6; i++) {
        // Only planes the sphere lies outside matter. If the light travels against such a plane's
        // normal, the shadow moves further out on that side and cannot come into view; otherwise
        // it may still fall inside.
        if (!(outside & (1u << i)))
            continue;
        const Vector4 &n = g_mkCamera.planeNormals[i];
        if (v->lightDirection.x * n.x + v->lightDirection.y * n.y + v->lightDirection.z * n.z < 0.0f)
            return 0;
    }
    return 1;
}

/** Puts the proxy's points into model space for this frame: as stored, or moved by their bones. */
static void MKVolumePoints(const MKShadowProxy *p, const MKProxyLayout &l, const MKModel *m, Vector4 *out)
{
    for (uint32_t i = 0; i < l.pointCount; i++) {
        const size_t at = l.points + (size_t)i * MK_SHADOW_POINT_SIZE;
        Vector4 point(MKGetF32(p->block, at), MKGetF32(p->block, at + 4), MKGetF32(p->block, at + 8));
        // The bone transform comes first, then the model's scale and offset per axis. A scale of 0
        // counts as 1: a moved x of 4 with offset 1 gives 5 at scale 0, and 3 at scale 0.5.
        if (l.boneCount && p->bones) {
            Vector4 moved;
            g_mkSkinHooks.transformByBone(&moved, &point, p->bones[p->pointBones[i]], 0);
            const float sx = m->boneScale.x != 0.0f ? m->boneScale.x : 1.0f;
            const float sy = m->boneScale.y != 0.0f ? m->boneScale.y : 1.0f;
            const float sz = m->boneScale.z != 0.0f ? m->boneScale.z : 1.0f;
            point = Vector4(moved.x * sx + m->boneOffset.x, moved.y * sy + m->boneOffset.y,
                            moved.z * sz + m->boneOffset.z);
        }
        out[i] = point;
    }
}

/** 1 when face f of the proxy faces the light at l (model space). */
static int MKFaceLit(const uint8_t *b, const MKProxyLayout &lay, uint32_t f, const Vector4 *points,
                     const Vector4 &light, int skinned)
{
    const size_t at = lay.faces + (size_t)f * MK_SHADOW_FACE_SIZE;
    float a, bb, c, d;
    // Bones move the points away from the stored plane, so a skinned face gets a new one from the
    // cross product of two of its sides. A rigid face uses the plane held in its record.
    if (skinned) {
        const Vector4 &p0 = points[MKGetU32(b, at + 16)], &p1 = points[MKGetU32(b, at + 20)],
                      &p2 = points[MKGetU32(b, at + 24)];
        const float ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
        const float vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
        a = uy * vz - uz * vy;
        bb = uz * vx - ux * vz;
        c = ux * vy - uy * vx;
        d = -(a * p0.x + bb * p0.y + c * p0.z);
    } else {
        a = MKGetF32(b, at);
        bb = MKGetF32(b, at + 4);
        c = MKGetF32(b, at + 8);
        d = MKGetF32(b, at + 12);
    }
    // The sign alone decides, so the plane need not be of unit length. A light exactly in the
    // plane, or a face with no area, gives 0 and counts as unlit.
    return a * light.x + bb * light.y + c * light.z + d * light.w > 0.0f;
}

// Moves the caller's write pointer on by three floats, so successive calls lay out vertices one
// after another.
static void MKPut3(float *&out, const Vector4 &p)
{
    *out++ = p.x;
    *out++ = p.y;
    *out++ = p.z;
}

/** A point pushed away from the light to the far distance. */
static Vector4 MKExtrude(const Vector4 &p, const Vector4 &light, float length)
{
    float dx = p.x - light.x, dy = p.y - light.y, dz = p.z - light.z;
    // With w at 0 the light is a direction and every point moves the same way; otherwise each
    // moves along its own line from the light. The builder sets w to 1 and so uses the second
    // form.
    if (light.w == 0.0f) {
        dx = -light.x;
        dy = -light.y;
        dz = -light.z;
    }
    const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A point that coincides with the light has no direction to go in and stays put, which also
    // avoids a division by zero.
    if (n <= 0.0f)
        return p;
    return Vector4(p.x + dx / n * length, p.y + dy / n * length, p.z + dz / n * length);
}

// Returns 0 only when there is no stencil, the light or proxy is bad, or the volume table is full.
// Any other early exit still returns the volume's number, so a number does not prove that the
// meshes were rebuilt in this call.
int MKShadowVolumeBuild(int proxy, int light)
{
    if (!g_mkDevice.stencil || light < 1 || light > MK_SHADOW_LIGHTS_MAX)
        return 0;
    MKShadowProxy *p = MKProxyGet(proxy);
    if (!p)
        return 0;
    int number = mk_volumePairs[proxy - 1][light - 1];
    if (number < 1 || number > mk_volumeCount) {
        number = MKShadowVolumeNew();
        if (!number)
            return 0;
        mk_volumePairs[proxy - 1][light - 1] = (int16_t)number;
    }
    MKShadowVolume *v = &mk_volumes[number];
    v->model = MKGetI32(p->block, 0x08);
    MKModel *m = MKModelGetRecord(v->model);
    // A volume whose mesh could not be locked once is not tried again while its failure bit
    // stands.
    if (!m || (v->state & 1))
        return number;
    MKProxyLayout l;
    MKProxyReadLayout(p->block, &l);
    const float modelStamp = MKModelGetStamp(v->model);
    uint32_t lightFrame = 0;
    MKLightGetParam(light, 6, &lightFrame);
    const float lightStamp = (float)lightFrame;
    // A rigid proxy keeps its meshes while neither stamp is newer than the last build. One with
    // bones goes on every time, since its pose can change without either stamp moving.
    if (!l.boneCount && v->built && modelStamp <= v->stamp && lightStamp <= v->stamp)
        return number;
    // The light: the shadow light's position, or a directional light's direction.
    v->lightPosition = mk_shadowLight;
    const float dl = std::sqrt(mk_shadowLight.x * mk_shadowLight.x + mk_shadowLight.y * mk_shadowLight.y +
                               mk_shadowLight.z * mk_shadowLight.z);
    // Must be set before MKShadowVolumeVisible is called below, which reads it. It points from the
    // light's position towards the origin, with +z as the fallback for a light at the origin.
    v->lightDirection = dl > 0.0f ? Vector4(-mk_shadowLight.x / dl, -mk_shadowLight.y / dl, -mk_shadowLight.z / dl)
                                  : Vector4(0, 0, 1);
    v->built = 1;
    v->stamp = modelStamp > lightStamp ? modelStamp : lightStamp;
    if (!MKShadowVolumeVisible(number))
        return number;
    MKMatrix world, inverse;
    MKModelGetMatrix(v->model, &world);
    // The light is brought into model space once, instead of every point being taken to world
    // space; the points, planes and extrusion then all work in that one space.
    MKSMatrixInverse(&world, &inverse, MK_INVERSE_AUTO);
    Vector4 light4 = mk_shadowLight;
    const int directional = mk_shadowLight.x >= 1e22f;
    // A directional light is stood in for by a point very far up the world's z axis, so one set of
    // formulas serves both kinds.
    if (directional)
        light4 = Vector4(0, 0, 1e6f, 1.0f);
    else
        light4.w = 1.0f;
    Vector4 local;
    MKTransformPoint4(&local, &inverse, &light4);
    local.w = 1.0f;
    MKMatrixTranslation(&v->lightMatrix, local.x, local.y, local.z);

    // At least one element is asked for in each array, so that an empty proxy is not mistaken for
    // a failed allocation.
    Vector4 *points = (Vector4 *)XAlloc(sizeof(Vector4) * (l.pointCount ? l.pointCount : 1));
    uint8_t *lit = (uint8_t *)XAlloc(l.faceCount ? l.faceCount : 1);
    if (!points || !lit) {
        XFree(points);
        XFree(lit);
        return number;
    }
    MKVolumePoints(p, l, m, points);
    // Each face is judged once here and the answers serve both the edges and the caps, so the two
    // meshes agree on which faces are lit.
    for (uint32_t f = 0; f < l.faceCount; f++)
        lit[f] = (uint8_t)MKFaceLit(p->block, l, f, points, local, l.boneCount != 0);
    const float length = mk_shadowRange;

    void *vertices = nullptr;
    uint16_t *indices = nullptr;
    uint32_t sideCount = 0;
    if (MKLockMesh(&v->side, &vertices, &indices)) {
        float *out = (float *)vertices;
        // Each silhouette edge takes six vertices, so the mesh has room for 4096 edges. Testing
        // before the write keeps the pointer inside the locked buffer, and edges past that are
        // left out.
        for (uint32_t e = 0; e < l.edgeCount && sideCount + 6 <= MK_VOLUME_VERTICES; e++) {
            const size_t at = l.edges + (size_t)e * MK_SHADOW_EDGE_SIZE;
            const uint32_t f0 = MKGetU32(p->block, at + 8), f1 = MKGetU32(p->block, at + 12);
            const int lit0 = f0 != MK_SHADOW_OPEN_EDGE && lit[f0];
            const int lit1 = f1 != MK_SHADOW_OPEN_EDGE && lit[f1];
            const int open = f0 == MK_SHADOW_OPEN_EDGE || f1 == MK_SHADOW_OPEN_EDGE;
            // Two lit or two unlit neighbours mean the edge is inside the outline and gives no
            // wall. An open edge goes on, since a lit face on its one side makes it part of the
            // outline.
            if (lit0 == lit1 && !open)
                continue;
            // Wind the quad so that it faces out of the volume: the edge as its lit face sees it.
            uint32_t a = MKGetU32(p->block, at) & 0xFFFFFF, b = MKGetU32(p->block, at + 4) & 0xFFFFFF;
            if (!lit0) {
                uint32_t t = a;
                a = b;
                b = t;
            }
            if (open && !lit0 && !lit1)
                continue;
            // Four corners make two triangles: near a, far a, near b, then near b, far a, far b.
            // Keeping this order keeps both facing the same way.
            const Vector4 pa = points[a], pb = points[b];
            const Vector4 ea = MKExtrude(pa, local, length), eb = MKExtrude(pb, local, length);
            MKPut3(out, pa);
            MKPut3(out, ea);
            MKPut3(out, pb);
            MKPut3(out, pb);
            MKPut3(out, ea);
            MKPut3(out, eb);
            sideCount += 6;
        }
        MKUnlockMesh(&v->side);
    } else {
        MKPrintf(3, "ERROR: Could not build shadow volume for proxy %d\n", proxy);
        v->state |= 1;
    }
    v->sideVertices = sideCount;
    // Three vertices to a triangle: one edge gives 6 vertices and so 2 primitives.
    v->side.primitiveCount = sideCount / 3;

    uint32_t capCount = 0;
    // With capping off, or after the side mesh failed, the cap count ends at 0 and MKVolumeDraw
    // skips the cap.
    if (mk_capping && !(v->state & 1)) {
        if (MKLockMesh(&v->cap, &vertices, &indices)) {
            float *out = (float *)vertices;
            // Each lit face takes six vertices, three near and three far, so at most 4096 faces
            // are capped.
            for (uint32_t f = 0; f < l.faceCount && capCount + 6 <= MK_VOLUME_VERTICES; f++) {
                if (!lit[f])
                    continue;
                const size_t at = l.faces + (size_t)f * MK_SHADOW_FACE_SIZE;
                const Vector4 &p0 = points[MKGetU32(p->block, at + 16)], &p1 = points[MKGetU32(p->block, at + 20)],
                              &p2 = points[MKGetU32(p->block, at + 24)];
                // Near cap as the face stands, far cap reversed at the extruded distance.
                MKPut3(out, p0);
                MKPut3(out, p1);
                MKPut3(out, p2);
                MKPut3(out, MKExtrude(p0, local, length));
                MKPut3(out, MKExtrude(p2, local, length));
                MKPut3(out, MKExtrude(p1, local, length));
                capCount += 6;
            }
            MKUnlockMesh(&v->cap);
        } else {
            MKPrintf(3, "ERROR: Could not cap shadow volume for proxy %d\n", proxy);
            v->state |= 1;
        }
    }
    v->capVertices = capCount;
    v->cap.primitiveCount = capCount / 3;
    // The work arrays live for this call only; the meshes hold their own copies of the positions.
    XFree(points);
    XFree(lit);
    return number;
}

static void MKVolumeDraw(MKShadowVolume *v)
{
    if (v->sideVertices)
        MKRenderMesh(&v->side, 0, v->sideVertices / 3);
    if (v->capVertices)
        MKRenderMesh(&v->cap, 0, v->capVertices / 3);
}

// Only counts in the stencil buffer and leaves the picture as it was. Stencil testing is still on
// at return; MKShadowDarken turns it off when the counts are used.
int MKShadowVolumeRender(int volume)
{
    MKShadowVolume *v = MKVolumeGet(volume);
    GfxDevice *d = g_pD3DDevice;
    if (!g_mkDevice.stencil || !v || !d)
        return 0;
    MKMatrix world;
    // The skin hook has first say in the world matrix; the model's own matrix is used when the
    // hook gives none.
    if (!g_mkSkinHooks.worldMatrix(v->model, &world))
        MKModelGetMatrix(v->model, &world);
    MKSetTransforms(&world, (const MKMatrix *)1, (const MKMatrix *)1);
    // A volume must not write depth, or it would alter the depth tests of volumes and passes that
    // follow.
    d->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
    d->SetRenderState(GFX_RS_STENCILENABLE, 1);
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_SHADEMODE, GFX_SHADE_FLAT);
    d->SetRenderState(GFX_RS_STENCILFUNC, GFX_CMP_ALWAYS);
    d->SetRenderState(GFX_RS_STENCILREF, 1);
    d->SetRenderState(GFX_RS_STENCILMASK, 0xFFFFFFFFu);
    d->SetRenderState(GFX_RS_STENCILWRITEMASK, 0xFFFFFFFFu);
    d->SetRenderState(GFX_RS_COLORWRITEENABLE, 0);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    // Zero times the source plus one times the target leaves every pixel unchanged, in addition to
    // colour writes being off.
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ZERO);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ONE);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    for (uint32_t s = 0; s < 4; s++)
        MKSetTextureInterface(s, nullptr, 0);
    // The depth-fail method counts where the depth test fails, the other method where it passes.
    // The opposite operation is set to keep, so an old setting cannot add to the count.
    const uint32_t counting = mk_zFail ? GFX_RS_STENCILZFAIL : GFX_RS_STENCILPASS;
    const uint32_t keeping = mk_zFail ? GFX_RS_STENCILPASS : GFX_RS_STENCILZFAIL;
    d->SetRenderState(keeping, GFX_STENCILOP_KEEP);
    d->SetRenderState(GFX_RS_STENCILFAIL, GFX_STENCILOP_KEEP);
    // A mirrored view turns every triangle's winding over, so the cull modes of the two passes are
    // exchanged.
    const int mirrored = g_mkCamera.mirror != 0;
    d->SetRenderState(GFX_RS_CULLMODE, mirrored ? GFX_CULL_CW : GFX_CULL_CCW);
    d->SetRenderState(counting, GFX_STENCILOP_INCR);
    // The same triangles are drawn twice with opposite cull modes, counting up and then down, so
    // walls entered and left cancel out.
    MKVolumeDraw(v);
    d->SetRenderState(GFX_RS_CULLMODE, mirrored ? GFX_CULL_CCW : GFX_CULL_CW);
    d->SetRenderState(counting, GFX_STENCILOP_DECR);
    MKVolumeDraw(v);
    MKShadowColourWritesOn();
    return 1;
}

int MKShadowColourWritesOn()
{
    if (g_pD3DDevice)
        g_pD3DDevice->SetRenderState(GFX_RS_COLORWRITEENABLE, 7);
    return 1;
}

// Covers the whole picture, or a shadow map's quad when map is above 0, and lets the stencil test
// pick the pixels.
int MKShadowDarken(int map)
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return 0;
    // The texture factor carries the colour and strength here, so the old value is read first and
    // put back at the end.
    uint32_t savedFactor = 0;
    d->GetRenderState(GFX_RS_TEXTUREFACTOR, &savedFactor);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TFACTOR);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TFACTOR);
    d->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    for (uint32_t s = 0; s < 4; s++)
        MKSetTextureInterface(s, nullptr, 0);
    // The low byte of the effective ambient becomes the blend strength in the top byte. A value of
    // 0x404040 gives alpha 64, so over a black shadow colour a channel of 200 falls to about 150.
    d->SetRenderState(GFX_RS_TEXTUREFACTOR, (mk_shadowColour & 0x00FFFFFFu) | (MKAmbientGetEffective() & 0xFFu) << 24);
    MKSetTransforms((const MKMatrix *)2, (const MKMatrix *)2, (const MKMatrix *)2);
    d->SetRenderState(GFX_RS_STENCILENABLE, 1);
    d->SetRenderState(GFX_RS_STENCILREF, 1);
    // The quad must reach every pixel whatever lies in front of it, so depth testing is off until
    // it is drawn.
    d->SetRenderState(GFX_RS_ZENABLE, 0);
    d->SetRenderState(GFX_RS_COLORWRITEENABLE, 15);
    d->SetRenderState(GFX_RS_STENCILFUNC, mk_zFail ? GFX_CMP_LESS : GFX_CMP_LESSEQUAL);
    d->SetRenderState(GFX_RS_STENCILPASS, GFX_STENCILOP_KEEP);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    if (map <= 0) {
        static const float quad[12] = {-1, -1, 1, -1, 1, 1, 1, -1, 1, 1, 1, 1};
        d->SetVertexShader(GFX_FVF_XYZ);
        MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, quad, 12);
    } else {
        MKShadowMapDrawQuad(map);
    }
    d->SetRenderState(GFX_RS_ZENABLE, 1);
    d->SetRenderState(GFX_RS_STENCILENABLE, 0);
    d->SetRenderState(GFX_RS_TEXTUREFACTOR, savedFactor);
    return 1;
}

// Follows edges end to start and marks each one visited in bit 24 of its first word; it logs the
// chain and builds no geometry. The marks stay in the caller's array, so a second call finds
// nothing to do.
int MKShadowCapLoops(int edgeCount, uint8_t *edges, const uint8_t *)
{
    if (!edges || edgeCount <= 0)
        return 1;
    int saved = MKSetLogLevel(7);
    const uint32_t mark = 1u << 24;
    // Every round marks at least its starting edge, so the loop ends after at most edgeCount
    // rounds.
    for (;;) {
        int start = -1;
        for (int i = 0; i < edgeCount; i++)
            if (!(MKGetU32(edges, (size_t)i * MK_SHADOW_EDGE_SIZE) & mark)) {
                start = i;
                break;
            }
        if (start < 0)
            break;
        size_t at = (size_t)start * MK_SHADOW_EDGE_SIZE;
        uint32_t first = MKGetU32(edges, at) & 0xFFFFFF;
        uint32_t end = MKGetU32(edges, at + 4) & 0xFFFFFF;
        MKPutU32(edges, at, MKGetU32(edges, at) | mark);
        MKPrintf(7, "%d capped (%d,%d) \n", start, (int)first, (int)end);
        // For edges (1,2), (2,3), (3,1) the start sets first to 1 and end to 2; the second edge
        // moves end to 3 and the third to 1, which closes the loop. The guard bounds the walk, and
        // a chain with no next edge just stops.
        for (int guard = 0; end != first && guard < edgeCount; guard++) {
            int next = -1;
            for (int i = 0; i < edgeCount; i++) {
                size_t a = (size_t)i * MK_SHADOW_EDGE_SIZE;
                uint32_t w = MKGetU32(edges, a);
                if (!(w & mark) && (w & 0xFFFFFF) == end) {
                    next = i;
                    break;
                }
            }
            if (next < 0)
                break;
            size_t a = (size_t)next * MK_SHADOW_EDGE_SIZE;
            MKPutU32(edges, a, MKGetU32(edges, a) | mark);
            end = MKGetU32(edges, a + 4) & 0xFFFFFF;
            MKPrintf(7, "%d capped (%d,%d) \n", next, (int)(MKGetU32(edges, a) & 0xFFFFFF), (int)end);
        }
    }
    // Puts back the log level that was raised for the messages above.
    MKSetLogLevel(saved);
    return 1;
}

// Returns proxies, volumes, light, range and switches to their starting state, so every handle and
// volume number held elsewhere is void afterwards.
void MKShadowReset()
{
    for (MKShadowProxy &p : mk_proxies)
        MKProxyRelease(&p);
    mk_proxyHighest = 0;
    MKShadowVolumesClear();
    mk_shadowLight = Vector4(1e23f, 1e23f, 1e23f, 0.0f);
    mk_shadowRange = 1e6f;
    mk_capping = mk_zFail = mk_volumeTest = 1;
}

/* ---- The scene pass's soft shadows ---- */

int MKShadowSoftPass()
{
    int light = 0;
    for (int i = 0; i < MKLightsCount() && !light; i++)
        if (g_mkLights[i].flags & MK_LIGHT_SHADOW)
            light = i + 1;
    if (!light)
        return 0;
    // The light's record is moved in place during the passes, so a full copy is kept and written
    // back at the end.
    MKLight saved = g_mkLights[light - 1];
    static const float kJitter[5][2] = {{0, 0}, {0.01f, 0.01f}, {-0.01f, -0.01f}, {0.01f, -0.01f}, {-0.01f, 0.01f}};
    const uint32_t ambient = MKAmbientGet();
    int drawn = 0;
    for (int proxy = 1; proxy <= MK_SHADOW_PROXIES_MAX; proxy++) {
        MKShadowProxy *p = MKProxyGet(proxy);
        MKModel *m = p ? MKModelGetRecord(MKGetI32(p->block, 0x08)) : nullptr;
        if (!m || (m->flags & MK_MODEL_HIDDEN))
            continue;
        for (int pass = 0; pass < 5; pass++) {
            MKLight &l = g_mkLights[light - 1];
            l.position[0] = saved.position[0] + kJitter[pass][0];
            l.position[1] = saved.position[1] + kJitter[pass][1];
            // The z shift is the negative sum of the other two: pass 1 moves x and y by 0.01 and z
            // by -0.02, while pass 3 moves x by 0.01, y by -0.01 and z not at all.
            l.position[2] = saved.position[2] - (kJitter[pass][0] + kJitter[pass][1]);
            const Vector4 at(l.position[0], l.position[1], l.position[2], 1.0f);
            MKShadowLightSet(&at, l.range);
            // The ambient word is raised by one in each of its low three bytes for the first pass
            // only, while MKShadowDarken reads the ambient, and is put back before the second
            // pass.
            if (pass == 0)
                MKAmbientSetWord(ambient + 0x010101u);
            const int volume = MKShadowVolumeBuild(proxy, light);
            if (volume && MKShadowVolumeRender(volume)) {
                drawn = 1;
                // The first pass is darkened at once, for each proxy. The other passes only add to
                // the stencil and are darkened together by the single call after the loop.
                if (pass == 0)
                    MKShadowDarken(0);
            }
            if (pass == 0)
                MKAmbientSetWord(ambient);
        }
    }
    g_mkLights[light - 1] = saved;
    if (drawn)
        MKShadowDarken(0);
    return drawn;
}

// The hook returns nothing, so the wrapper drops the result that tells whether a shadow was drawn.
static void MKShadowSoftPassHook()
{
    MKShadowSoftPass();
}

/* ---- Hooks ---- */

static void MKShadowProxyFreeHook(int handle)
{
    MKShadowProxyFreeHandle(handle);
}

static int MKShadowProxyCountHook()
{
    return MKShadowProxyCount();
}

static void MKShadowVolumesReleaseHook()
{
    MKShadowVolumesRelease();
}

static void MKShadowMapSetTextureHook(int map, int stage)
{
    MKShadowMapSetTexture(map, stage);
}

// Connects this module to the renderer and the device code, which reach it only through these
// pointers and need not link to it by name. Calling it again sets the same values.
void MKShadowInstall()
{
    g_mkRenderHooks.shadowProxyFree = MKShadowProxyFreeHook;
    g_mkRenderHooks.shadowProxyCount = MKShadowProxyCountHook;
    g_mkRenderHooks.setShadowProxyCount = MKShadowProxySetCount;
    g_mkRenderHooks.shadowMapSetTexture = MKShadowMapSetTextureHook;
    g_mkRenderHooks.shadowVolumesRender = MKShadowSoftPassHook;
    g_mkDeviceHooks.shadowVolumesRelease = MKShadowVolumesReleaseHook;
}
