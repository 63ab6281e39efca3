/** @file mk_model.cpp The model table: allocation, lookup by name key, clones and release.
 *
 * Records are handed out from a free list of 16-bit handles first, then by raising the count.
 * Loading a name that is already loaded gives a clone: a record of its own that shares the
 * source's buffers and part table. What clones share sits in one reference-counted record, so
 * the source may go before its clones and the last one out releases the buffers.
 *
 * Lookup by name key goes through a hash of chains beside the table, so a load does not walk
 * every record. A record joins the chain of its key when a reader or a copy gives it the key and
 * leaves it when it is freed or handed out again; a lookup still checks each record it meets, so
 * a chain never answers with a record that has changed since it was indexed.
 */
#include "engine/render/mk_model.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model_internal.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/render/mk_texture.h"

#include <cstdio>
#include <cstring>

struct MKModelTable {
    MKModel *records;
    uint16_t *freeList;
    uint16_t *chainHeads; ///< per bucket: first indexed handle, 0 = none
    uint16_t *chainNext;  ///< per record: next handle of its bucket's chain
    uint16_t *chainPrev;  ///< per record: previous handle of its chain, 0 for the first
    uint32_t *indexedKey; ///< per record: the key it is indexed under
    uint8_t *indexed;     ///< per record: 1 while it stands in a chain
    uint32_t bucketMask;
    int count, capacity, freeCount;
    int sharingOff; ///< set: lookup by key always fails
    int (*filter)(int handle);
    void (*loaded)(int handle, const char *name);
    void (*freed)(int handle);
};
static MKModelTable mk_models;

struct MKModelSettings {
    char folder[MK_MODEL_FOLDER_SIZE];
    float baseScale, loadScale;
    Vector4 loadOffset;
    int stats, statsView;
    uint32_t lightGroupsOverride;
};
static MKModelSettings mk_modelSettings = {"models\\room1", 1.0f, 1.0f, Vector4(0, 0, 0, 0), 0, 0, 0};

/* ---- Table ------------------------------------------------------------------------------------ */

int MKModelTableInit(int capacity)
{
    if (capacity < 1 || capacity > 0xFFFF)
        return 0;
    MKModelTableShutdown();
    mk_models.records = static_cast<MKModel *>(XAlloc(sizeof(MKModel) * (size_t)capacity));
    mk_models.freeList = static_cast<uint16_t *>(XAlloc(sizeof(uint16_t) * (size_t)capacity));
    uint32_t buckets = 1;
    while (buckets < 2u * (uint32_t)capacity)
        buckets <<= 1;
    mk_models.bucketMask = buckets - 1;
    mk_models.chainHeads = static_cast<uint16_t *>(XAlloc(sizeof(uint16_t) * buckets));
    mk_models.chainNext = static_cast<uint16_t *>(XAlloc(sizeof(uint16_t) * (size_t)capacity));
    mk_models.chainPrev = static_cast<uint16_t *>(XAlloc(sizeof(uint16_t) * (size_t)capacity));
    mk_models.indexedKey = static_cast<uint32_t *>(XAlloc(sizeof(uint32_t) * (size_t)capacity));
    mk_models.indexed = static_cast<uint8_t *>(XAlloc((size_t)capacity));
    if (!mk_models.records || !mk_models.freeList || !mk_models.chainHeads || !mk_models.chainNext ||
        !mk_models.chainPrev || !mk_models.indexedKey || !mk_models.indexed) {
        MKModelTableShutdown();
        return 0;
    }
    memset(mk_models.chainHeads, 0, sizeof(uint16_t) * buckets);
    memset(mk_models.indexed, 0, (size_t)capacity);
    mk_models.capacity = capacity;
    return 1;
}

void MKModelTableShutdown()
{
    for (int h = 1; h <= mk_models.count; h++)
        MKModelFree(h);
    XFree(mk_models.records);
    XFree(mk_models.freeList);
    XFree(mk_models.chainHeads);
    XFree(mk_models.chainNext);
    XFree(mk_models.chainPrev);
    XFree(mk_models.indexedKey);
    XFree(mk_models.indexed);
    mk_models.records = nullptr;
    mk_models.freeList = nullptr;
    mk_models.chainHeads = mk_models.chainNext = mk_models.chainPrev = nullptr;
    mk_models.indexedKey = nullptr;
    mk_models.indexed = nullptr;
    mk_models.count = mk_models.capacity = mk_models.freeCount = 0;
}

int MKModelTableReady()
{
    return mk_models.records != nullptr;
}

static uint16_t &MKChainHead(uint32_t key)
{
    // Keys are string hashes: folding the high half in spreads keys that differ only there.
    return mk_models.chainHeads[(key ^ key >> 16) & mk_models.bucketMask];
}

/** Takes a record out of the chain it stands in, if any. Chains are linked both ways: every copy of a model
 *  shares its key, so a chain can be as long as a layout has vehicles. */
static void MKModelUnindex(int handle)
{
    if (!mk_models.indexed || !mk_models.indexed[handle - 1])
        return;
    const uint16_t next = mk_models.chainNext[handle - 1], prev = mk_models.chainPrev[handle - 1];
    if (prev)
        mk_models.chainNext[prev - 1] = next;
    else
        MKChainHead(mk_models.indexedKey[handle - 1]) = next;
    if (next)
        mk_models.chainPrev[next - 1] = prev;
    mk_models.indexed[handle - 1] = 0;
}

void MKModelIndexKey(int handle)
{
    if (handle < 1 || handle > mk_models.count || !mk_models.indexed)
        return;
    MKModelUnindex(handle);
    const uint32_t key = mk_models.records[handle - 1].nameKey;
    uint16_t &head = MKChainHead(key);
    mk_models.chainNext[handle - 1] = head;
    mk_models.chainPrev[handle - 1] = 0;
    if (head)
        mk_models.chainPrev[head - 1] = (uint16_t)handle;
    head = (uint16_t)handle;
    mk_models.indexedKey[handle - 1] = key;
    mk_models.indexed[handle - 1] = 1;
}

int MKModelAlloc()
{
    if (!mk_models.records)
        return 0;
    int h;
    if (mk_models.freeCount > 0) {
        h = mk_models.freeList[--mk_models.freeCount];
    } else if (mk_models.count < mk_models.capacity) {
        h = ++mk_models.count;
    } else {
        MKPrintf(3, "too many models! %d\n", mk_models.count);
        return 0;
    }
    MKModelUnindex(h);
    mk_models.records[h - 1].flags = 0;
    return h;
}

int MKModelFind(uint32_t key)
{
    if (mk_models.sharingOff || !mk_models.chainHeads)
        return 0;
    // The lowest handle wins, as a walk of the table from the start would find it.
    int found = 0;
    for (int h = MKChainHead(key); h; h = mk_models.chainNext[h - 1]) {
        const MKModel &m = mk_models.records[h - 1];
        if (h <= mk_models.count && mk_models.indexedKey[h - 1] == key && !(m.flags & MK_MODEL_FREE) &&
            m.nameKey == key && (!found || h < found))
            found = h;
    }
    return found;
}

MKModel *MKModelGetRecord(int handle)
{
    if (handle < 1 || handle > mk_models.count)
        return nullptr;
    return &mk_models.records[handle - 1];
}

int MKModelIsValid(int handle)
{
    return handle >= 1 && handle <= mk_models.count;
}

int MKModelCount()
{
    return mk_models.count;
}

void MKModelTableTruncate(int base)
{
    if (base < 0 || base > mk_models.count)
        return;
    for (int h = base + 1; h <= mk_models.count; h++) {
        MKModelUnindex(h);
        mk_models.records[h - 1] = MKModel{};
    }
    int kept = 0;
    for (int i = 0; i < mk_models.freeCount; i++)
        if (mk_models.freeList[i] <= base)
            mk_models.freeList[kept++] = mk_models.freeList[i];
    mk_models.freeCount = kept;
    mk_models.count = base;
}

int MKModelGetPartCount(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    return m ? m->partCount : 0;
}

void MKModelSetSharing(int off)
{
    mk_models.sharingOff = off;
}

int MKModelGetSharing()
{
    return mk_models.sharingOff;
}

void MKSetModelLoadedHook(void (*hook)(int, const char *))
{
    mk_models.loaded = hook;
}

void MKSetModelFreedHook(void (*hook)(int))
{
    mk_models.freed = hook;
}

void MKModelAnnounceLoaded(int handle, const char *name)
{
    if (mk_models.loaded)
        mk_models.loaded(handle, name);
}

/** Frees a part table's animation records and frame lists. */
static void MKFreePartExtras(MKModelPart *parts, int count)
{
    for (int i = 0; i < count; i++) {
        XFree(parts[i].uAnim);
        XFree(parts[i].vAnim);
        XFree(parts[i].frames);
        parts[i].uAnim = parts[i].vAnim = nullptr;
        parts[i].frames = nullptr;
    }
}

/** Drops one holder of the shared record; the last one releases what it holds. */
static void MKSharedRelease(MKModelShared *s)
{
    if (!s || --s->refs > 0)
        return;
    if (s->vertexBuffer)
        s->vertexBuffer->Release();
    if (s->indexBuffer)
        s->indexBuffer->Release();
    if (s->skinBuffer)
        s->skinBuffer->Release();
    XFree(s->vertexCopy);
    if (s->parts)
        MKFreePartExtras(s->parts, s->partCount);
    XFree(s->parts);
    XFree(s->bones);
    XFree(s);
}

int MKModelReleaseBuffers(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    if (!(m->flags & MK_MODEL_DUMMY)) {
        if (m->flags & MK_MODEL_OWN_PARTS)
            XFree(m->parts);
        MKSharedRelease(m->shared);
        m->shared = nullptr;
        m->parts = nullptr;
        m->vertexBuffer = nullptr;
        m->indexBuffer = nullptr;
        m->skinBuffer = nullptr;
        m->vertexCopy = nullptr;
    }
    if (mk_models.freed)
        mk_models.freed(handle);
    // Each model's bone block holds only its header and output matrices; the areas are shared.
    XFree(m->bones);
    m->bones = nullptr;
    XFree(m->nodeNames);
    m->nodeNames = nullptr;
    m->nodeNameSize = 0;
    return 1;
}

int MKModelFree(int handle)
{
    if (handle < 1 || handle > mk_models.count)
        return 0;
    MKModel *m = &mk_models.records[handle - 1];
    if (m->flags & MK_MODEL_FREE)
        return 1;
    if (!(m->flags & MK_MODEL_CLONE) && m->parts) {
        for (int i = 0; i < m->partCount; i++) {
            MKTextureFree(m->parts[i].texture);
            MKTextureFree(m->parts[i].chromeTexture);
            MKTextureFree(m->parts[i].bumpTexture);
        }
    }
    MKModelReleaseBuffers(handle);
    if (m->flags & MK_MODEL_DUMMY)
        g_mkRenderHooks.envMapRemoveModel(handle);
    MKModelUnindex(handle);
    m->flags = MK_MODEL_FREE;
    if (mk_models.freeCount < mk_models.capacity)
        mk_models.freeList[mk_models.freeCount++] = (uint16_t)handle;
    return 1;
}

int MKModelAddToScenePass(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    if (mk_models.filter && !mk_models.filter(handle))
        return 0;
    m->flags |= MK_MODEL_SCENE_PASS;
    return 1;
}

void MKSetScenePassFilter(int (*filter)(int))
{
    mk_models.filter = filter;
}

void MKClearScenePassFilter()
{
    mk_models.filter = nullptr;
}

int MKModelReplaceTexture(int handle, uint32_t textureKey, int newTexture, int release)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || !m->parts)
        return 0;
    int changed = 0;
    for (int i = 0; i < m->partCount; i++) {
        int old = m->parts[i].texture;
        if (old && MKTextureGetKey(old) == textureKey) {
            if (release && changed == 0)
                MKTextureFree(old);
            m->parts[i].texture = newTexture;
            changed++;
        }
    }
    return changed;
}

int MKModelCopy(int source, uint32_t flags)
{
    MKModel *src = MKModelGetRecord(source);
    if (!src)
        return 0;
    int h = MKModelAlloc();
    if (!h)
        return 0;
    src = MKModelGetRecord(source);
    MKModel *m = MKModelGetRecord(h);
    *m = *src;
    m->flags = (src->flags | MK_MODEL_CLONE) & ~(MK_MODEL_OWN_PARTS | MK_MODEL_FREE);
    if (m->shared)
        m->shared->refs++;
    // A table the copy does not own must outlive the source: copies of an own table are copied.
    if (((flags & 1) || (src->flags & MK_MODEL_OWN_PARTS)) && src->parts && src->partCount > 0) {
        size_t bytes = sizeof(MKModelPart) * (size_t)src->partCount;
        m->parts = static_cast<MKModelPart *>(XAllocCopy(src->parts, bytes));
        m->flags |= MK_MODEL_OWN_PARTS;
    } else if (m->shared) {
        m->parts = m->shared->parts;
    }
    if (src->bones) {
        size_t bytes = sizeof(MKBoneList) + sizeof(MKMatrix) * (size_t)src->bones->nodeCount;
        MKBoneList *b = static_cast<MKBoneList *>(XAlloc(bytes));
        *b = *src->bones;
        b->outputs = reinterpret_cast<MKMatrix *>(b + 1);
        for (int i = 0; i < b->nodeCount; i++)
            b->outputs[i] = MKIdentityMatrix;
        m->bones = b;
    }
    if (src->nodeNames) {
        m->nodeNames = static_cast<uint8_t *>(XAllocCopy(src->nodeNames, src->nodeNameSize));
        if (m->nodeNames && m->nodeNames[0] | m->nodeNames[1] | m->nodeNames[2] | m->nodeNames[3])
            g_mkSkinHooks.clone(source, h);
    }
    MKModelIndexKey(h);
    MKModelAddToScenePass(h);
    return h;
}

/* ---- Load settings ---------------------------------------------------------------------------- */

void MKSetModelPath(const char *folder)
{
    snprintf(mk_modelSettings.folder, sizeof(mk_modelSettings.folder), "%s", folder ? folder : "");
    size_t n = strlen(mk_modelSettings.folder);
    if (n && mk_modelSettings.folder[n - 1] == '\\')
        mk_modelSettings.folder[n - 1] = 0;
}

const char *MKGetModelPath()
{
    return mk_modelSettings.folder;
}

void MKSetModelBaseScale(float value)
{
    mk_modelSettings.baseScale = value;
}
void MKSetModelLoadScale(float factor)
{
    mk_modelSettings.loadScale = mk_modelSettings.baseScale * factor;
}
void MKSetModelLoadOffset(float x, float y, float z, float w)
{
    mk_modelSettings.loadOffset = Vector4(x, y, z, w);
}
float MKGetModelLoadScale()
{
    return mk_modelSettings.loadScale;
}
const Vector4 *MKGetModelLoadOffset()
{
    return &mk_modelSettings.loadOffset;
}

void MKSetModelStats(int on)
{
    mk_modelSettings.stats = on;
    if (!on)
        mk_modelSettings.statsView = 0;
}

int MKGetModelStats()
{
    return mk_modelSettings.stats;
}

void MKSetModelStatsView(int on)
{
    mk_modelSettings.statsView = mk_modelSettings.stats ? on : 0;
}

int MKGetModelStatsView()
{
    return mk_modelSettings.statsView;
}
void MKSetModelLightGroupsOverride(uint32_t value)
{
    mk_modelSettings.lightGroupsOverride = value;
}
uint32_t MKGetModelLightGroupsOverride()
{
    return mk_modelSettings.lightGroupsOverride;
}

void MKSetWireframe(int on)
{
    if (g_pD3DDevice)
        g_pD3DDevice->SetRenderState(GFX_RS_FILLMODE, on ? GFX_FILL_WIREFRAME : GFX_FILL_SOLID);
}

int MKModelGetErrorText(int handle, char *text)
{
    if (text)
        strcpy(text, "No error");
    return 0;
}

/* ---- Vertex layout ---------------------------------------------------------------------------- */

uint32_t MKModelFvf(uint32_t f)
{
    uint32_t code = GFX_FVF_XYZ | GFX_FVF_NORMAL;
    if (f & MK_VF_TEX1)
        code = (f & MK_VF_EXTRA) ? 0x80212u : 0x112u;
    else if (f & MK_VF_TEX2)
        code = (f & MK_VF_EXTRA) ? 0x200312u : 0x212u;
    if (f & MK_VF_SKIN)
        code |= 0x0Cu;
    return code;
}

uint32_t MKModelVertexSize(uint32_t f)
{
    return 24 + ((f & MK_VF_TEX1) ? 8 : 0) + ((f & MK_VF_TEX2) ? 16 : 0) + ((f & MK_VF_EXTRA) ? 16 : 0) +
           ((f & MK_VF_SKIN) ? 24 : 0);
}

uint32_t MKModelDrawFvf(const MKModel *model)
{
    uint32_t f = model->vertexFlags;
    if (!f)
        return model->vertexFormat;
    uint32_t sets = ((f & MK_VF_TEX1) ? 1 : 0) + ((f & MK_VF_TEX2) ? 2 : 0);
    uint32_t code = GFX_FVF_XYZ | GFX_FVF_NORMAL;
    if (f & MK_VF_EXTRA) {
        code |= GfxTexCoordSize4((int)sets);
        sets++;
    }
    return code | (sets << GFX_FVF_TEXCOUNT_SHIFT);
}

static uint8_t *MKPutFloats(uint8_t *cursor, const float *values, int count)
{
    memcpy(cursor, values, sizeof(float) * (size_t)count);
    return cursor + sizeof(float) * (size_t)count;
}

uint8_t *MKVertexPutPosition(uint8_t *c, uint32_t f, const float *xyz)
{
    return f & MK_VF_POSITION ? MKPutFloats(c, xyz, 3) : c;
}
uint8_t *MKVertexPutNormal(uint8_t *c, uint32_t f, const float *xyz)
{
    return f & MK_VF_NORMAL ? MKPutFloats(c, xyz, 3) : c;
}

uint8_t *MKVertexPutUv(uint8_t *c, uint32_t f, float u, float v)
{
    const float uv[2] = {u, v};
    return f & MK_VF_TEX1 ? MKPutFloats(c, uv, 2) : c;
}

uint8_t *MKVertexPutUv2(uint8_t *c, uint32_t f, const float *uvuv)
{
    return f & MK_VF_TEX2 ? MKPutFloats(c, uvuv, 4) : c;
}
uint8_t *MKVertexPutFloat4(uint8_t *c, uint32_t f, const float *values)
{
    return f & MK_VF_EXTRA ? MKPutFloats(c, values, 4) : c;
}

uint8_t *MKVertexPutSkin(uint8_t *c, uint32_t f, const uint16_t *registers, const float *weights)
{
    for (int i = 0; i < 4; i++) {
        uint16_t r = weights[i] == 0.0f ? 0 : registers[i];
        memcpy(c + i * 2, &r, 2);
    }
    memcpy(c + 8, weights, 16);
    return c + 24;
}
