/** @file mk_scene_blocks.cpp The engine's own block handlers. Each gets the decoded header, the
 *  block data (dataSize bytes, which it may change in place) and the scene being loaded. */
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_sound.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_occluder.h"
#include "engine/render/mk_shadow.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"

/** Folder bookkeeping and the list entry for a new model (kind 0) or texture (kind 1). */
static void MKSceneAddObject(MKScene *s, const MKSceneBlockHeader *h, int kind, int handle)
{
    int32_t *list = kind ? s->textures : s->models;
    int32_t &count = kind ? s->textureCount : s->modelCount;
    uint32_t &first = kind ? s->firstTexture : s->firstModel;
    // A full list leaves the object created but unrecorded: neither the folder nor the
    // first-handle field learns of it, and the callers still report success.
    if (count >= MK_SCENE_LIST_MAX) {
        MKPrintf(3, "Scene list full, %s left out\n", h->name);
        return;
    }
    // Folder 0 means the object belongs to no folder. An id of 32 or more is only logged, and the
    // object still joins the scene-wide list below.
    if (s->sceneFlags & MK_SCENE_FOLDERS) {
        if (h->folder >= MK_SCENE_FOLDERS_MAX) {
            MKPrintf(3, "Folder ID not valid %d\n", (int)h->folder);
        } else if (h->folder) {
            MKSceneFolder &f = s->folders[h->folder];
            int32_t &index = kind ? f.textureIndex : f.modelIndex;
            uint32_t &firstHandle = kind ? f.firstTexture : f.firstModel;
            // This must run before the append below, while count is still the position the new
            // object will take. With 5 models listed, the first model of folder 3 gets modelIndex
            // 5 and modelCount 1.
            if (index == -1)
                index = count;
            if (!firstHandle)
                firstHandle = (uint32_t)handle;
            (kind ? f.textureCount : f.modelCount)++;
        }
    }
    list[count++] = handle;
    if (!first)
        first = (uint32_t)handle;
}

static int MKSceneModelImage(const MKSceneBlockHeader *h, uint8_t *data)
{
    // A key of 0 makes the model table hash the name.
    int m = MKModelParseSplit(data, h->dataSize, nullptr, h->name, h->modelFlags, h->id, nullptr, 0, nullptr, 0);
    // The mark can only be set after parsing, because the record is reached through the handle
    // that parsing returns.
    if (m && (h->modelFlags & MK_SCENE_MODEL_MARK))
        MKModelGetRecord(m)->flags |= 0x10000000u;
    return m;
}

// Handles both plain models and levels of detail. A plain model enters the scene list, while a
// level is chained behind the model that the block's word names, so that model has to come earlier
// in the file.
uint32_t MKSceneBlockModel(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (h->modelFlags & MK_SCENE_MODEL_SKIP)
        return 0;
    const int lod = h->tag == MKSceneTag("LOD");
    int base = 0;
    if (lod) {
        base = MKSceneModelByIndex(s, h->word);
        // The 24 bytes cover the switch distance, a float stored at offset 20 and read once the
        // level has been linked.
        if (!base || h->dataSize < 24) {
            MKPrintf(3, "Level of detail %s refused: model %u is not in the scene\n", h->name, (unsigned)h->word);
            return 0;
        }
    }
    int m = MKSceneModelImage(h, data);
    if (!m)
        return 0;
    MKModel *model = MKModelGetRecord(m);
    // The new record must end its own chain, since the tail search and every later append stop at
    // a zero nextLevel.
    model->nextLevel = 0;
    // Only plain models are listed. A level of detail takes no list slot, so it does not shift the
    // 1-based model numbers that other blocks of the scene use.
    if (!lod) {
        MKSceneAddObject(s, h, 0, m);
        return 1;
    }
    MKModel *tail = MKModelGetRecord(base);
    // Walks to the last level so that levels keep their file order. The guard ends the walk after
    // 1024 steps should the chain loop back on itself.
    for (int guard = 0; tail && tail->nextLevel && guard < 1024; guard++)
        tail = MKModelGetRecord(tail->nextLevel);
    // Linking a record to itself would make the chain endless, so that case is refused.
    if (!tail || tail == model)
        return 0;
    tail->nextLevel = m;
    // The distance is scaled like the geometry and then stored squared: 20 in the file with a load
    // scale of 0.5 gives 10, stored as 100.
    float distance = MKGetF32(data, 20) * MKGetModelLoadScale();
    model->levelDistance = distance * distance;
    return 1;
}

uint32_t MKSceneBlockXbs(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (h->modelFlags & MK_SCENE_MODEL_SKIP)
        return 0;
    int m;
    // The size test comes first because the two reads reach up to byte 12. Data with the magic at
    // 4 and zero at 8 takes the same path as an MDL block; other data goes to the mesh converter.
    if (h->dataSize >= 12 && MKGetU32(data, 4) == MK_NEW_STYLE_MAGIC && MKGetU32(data, 8) == 0)
        m = MKSceneModelImage(h, data);
    else
        m = MKModelFromMeshData(data, h->dataSize, h->name);
    if (!m)
        return 0;
    // The word names the skeleton of the model's character; without a character layer it is ignored.
    if (h->word)
        g_mkSkinHooks.bindModel(m, h->word, h->name);
    MKSceneAddObject(s, h, 0, m);
    return 1;
}

uint32_t MKSceneBlockSkeleton(const MKSceneBlockHeader *h, uint8_t *data, MKScene *)
{
    // The scene record keeps no trace of the skeleton; the hook's result becomes the block's
    // result.
    return (uint32_t)g_mkSkinHooks.createFromBlock(data, h->dataSize, h->name);
}

uint32_t MKSceneBlockAnimation(const MKSceneBlockHeader *h, uint8_t *data, MKScene *)
{
    return (uint32_t)g_mkSkinHooks.animationFromBlock(data, h->dataSize, h->word, h->name);
}

uint32_t MKSceneBlockTexture(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    // The tests run from the highest mode down, so the stronger bit wins: flags 0x900 contain both
    // 0x800 and 0x100 and give mode 2.
    int mode = (h->flags & 0x2200) ? 3 : (h->flags & 0x800) ? 2 : (h->flags & 0x100) ? 1 : 0;
    int t;
    if (h->flags & 0x2)
        t = MKTextureLoadMMPData(data, h->dataSize, 0, h->name, mode);
    else if (h->flags & 0x60000)
        t = MKTextureLoadDataStub(data, h->dataSize, 0, h->name);
    else
        t = MKTextureLoadP32Data(data, h->dataSize, 0, h->name, mode);
    if (t)
        MKTextureSetUserValue(t, h->user);
    // A texture that failed to load is still listed, with handle 0, so later textures keep their
    // positions. The first-texture field stays 0 until a real handle arrives.
    MKSceneAddObject(s, h, 1, t);
    return 1;
}

uint32_t MKSceneBlockShadowProxy(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (h->dataSize < MK_SHADOW_PROXY_HEADER) {
        MKPrintf(3, "Shadow proxy %s refused: %u bytes\n", h->name, (unsigned)h->dataSize);
        return 0;
    }
    uint8_t *copy = (uint8_t *)XAllocCopy(data, h->dataSize);
    if (!copy)
        return 0;
    // The id and owner are written into the private copy, so the block data stays as loaded.
    MKPutU32(copy, 0x30, h->id);
    // A word of 0 names no owner, and the value stored at offset 8 is then left as it is.
    if (h->word) {
        int owner = MKSceneModelByIndex(s, h->word);
        if (!owner) {
            MKPrintf(3, "Shadow proxy %s refused: model %u is not in the scene\n", h->name, (unsigned)h->word);
            XFree(copy);
            return 0;
        }
        MKPutU32(copy, 0x08, (uint32_t)owner);
    }
    int handle = MKShadowProxyAdd(copy, h->dataSize); // frees the copy when it refuses
    if (!handle)
        return 0;
    if (!s->firstShadowProxy)
        s->firstShadowProxy = (uint32_t)handle;
    s->shadowProxyCount++;
    return 1;
}

uint32_t MKSceneBlockOcc(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (h->dataSize < MK_OCCLUDER_ENTRY_SIZE) {
        MKPrintf(3, "Occluder %s refused: %u bytes\n", h->name, (unsigned)h->dataSize);
        return 0;
    }
    // The entry's model and parent are numbers within this scene; the table wants handles.
    uint32_t model = MKGetU32(data, 0x334), parent = MKGetU32(data, 0x330);
    // Zero means no model. Other numbers are replaced by handles in the block data itself, before
    // the entry is passed on.
    if (model) {
        int handle = MKSceneModelByIndex(s, model);
        if (!handle) {
            MKPrintf(3, "Occluder %s refused: model %u is not in the scene\n", h->name, (unsigned)model);
            return 0;
        }
        MKPutU32(data, 0x334, (uint32_t)handle);
    }
    if (parent) {
        // Parents count from the scene's first occluder, so one must already exist. With
        // firstOccluder 40, parent 3 becomes 42. The upper limit keeps the sum within a positive
        // 32-bit integer.
        if (!s->firstOccluder || parent > 0x7FFFFFFFu - s->firstOccluder) {
            MKPrintf(3, "Occluder %s refused: parent %u is not in the scene\n", h->name, (unsigned)parent);
            return 0;
        }
        MKPutU32(data, 0x330, s->firstOccluder + parent - 1);
    }
    int number = MKOccluderAdd(data, h->dataSize);
    if (!number)
        return 0;
    if (!s->firstOccluder)
        s->firstOccluder = (uint32_t)number;
    return 1;
}

/** Checks a string table: the offsets fit, every string ends inside the data. */
static int MKSceneStringsValid(const uint8_t *d, uint32_t size)
{
    if (size < 24)
        return 0;
    // The field holds the last index, not the count: a value of 2 means three offsets at 20, 24
    // and 28, with the strings starting at 32.
    int32_t last = MKGetI32(d, 12);
    // The sum is made in 64 bits so that a huge index cannot wrap round and pass the test.
    if (last < 0 || (uint64_t)24 + 4ull * (uint32_t)last > size)
        return 0;
    uint32_t start = 24 + 4 * (uint32_t)last;
    for (int32_t i = 0; i <= last; i++) {
        int32_t offset = MKGetI32(d, 20 + 4 * (size_t)i);
        if (offset == -1)
            continue;
        // Offsets are relative to the end of the offset table. The search for a zero byte
        // guarantees that loops over a string, such as the one replacing '~', stop inside the
        // data.
        if (offset < 0 || (uint32_t)offset >= size - start || !memchr(d + start + offset, 0, size - start - offset))
            return 0;
    }
    return 1;
}

uint32_t MKSceneBlockStrings(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (s->stringCount >= MK_SCENE_STRINGS_MAX) {
        MKPrintf(3, "String table %s refused: the scene holds %d\n", h->name, MK_SCENE_STRINGS_MAX);
        return 0;
    }
    // Zero offsets after the first non-zero one mean "no string"; mark them before checking.
    uint8_t *copy = (uint8_t *)XAllocCopy(data, h->dataSize);
    if (!copy)
        return 0;
    if (h->dataSize >= 24) {
        int32_t last = MKGetI32(copy, 12);
        int seen = 0;
        // The index count has not been checked yet, so the loop also stops where the next offset
        // would end beyond the block.
        for (int32_t i = 0; i <= last && 24 + 4 * (uint64_t)i <= h->dataSize; i++) {
            uint8_t *o = copy + 20 + 4 * (size_t)i;
            int32_t offset = MKGetI32(o, 0);
            // Leading zeros stay, since 0 is a valid offset for the first string. Offsets 0, 5, 0,
            // 9 become 0, 5, -1, 9.
            if (offset == 0 && seen)
                memset(o, 0xFF, 4);
            else if (offset != 0 && offset != -1)
                seen = 1;
        }
    }
    if (!MKSceneStringsValid(copy, h->dataSize)) {
        MKPrintf(3, "String table %s refused: an offset runs past its data\n", h->name);
        XFree(copy);
        return 0;
    }
    int32_t last = MKGetI32(copy, 12);
    uint8_t *start = copy + 24 + 4 * (size_t)last;
    for (int32_t i = 0; i <= last; i++) {
        int32_t offset = MKGetI32(copy, 20 + 4 * (size_t)i);
        if (offset == -1)
            continue;
        // One character replaces another, so lengths and offsets stay valid.
        for (uint8_t *c = start + offset; *c; c++)
            if (*c == '~')
                *c = '%';
    }
    s->stringSize[s->stringCount] = h->dataSize;
    s->strings[s->stringCount++] = copy;
    return 1;
}

uint32_t MKSceneBlockData(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (s->dataCount >= MK_SCENE_DATA_MAX || h->dataSize < 8) {
        MKPrintf(3, "Data block %s refused\n", h->name);
        return 0;
    }
    uint32_t size = MKGetU32(data, 4);
    // The stated size may only shorten the copy: 4000 stated in a block of 100 bytes copies 100.
    // The copy starts at byte 0, so it includes the size field.
    if (size > h->dataSize)
        size = h->dataSize;
    // An empty block still gets a one-byte allocation, while its recorded size stays 0.
    uint8_t *copy = (uint8_t *)XAllocCopy(data, size ? size : 1);
    if (!copy)
        return 0;
    s->dataSize[s->dataCount] = size;
    s->data[s->dataCount++] = copy;
    return 1;
}

uint32_t MKSceneBlockFont(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    // Checked before the font is created, so no font is made that the scene has no slot to
    // remember.
    if (s->fontCount >= MK_SCENE_FONTS_MAX) {
        MKPrintf(3, "Font %s refused: the scene holds %d\n", h->name, MK_SCENE_FONTS_MAX);
        return 0;
    }
    int font = g_mkSceneFontCreate(data, h->dataSize, h->name);
    if (!font)
        return 0;
    s->fonts[s->fontCount++] = font;
    return 1;
}

uint32_t MKSceneBlockFlare(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    // The model must have been listed by an earlier block of the same scene.
    int model = MKSceneModelByIndex(s, h->word);
    if (!model) {
        MKPrintf(3, "Flare %s refused: model %u is not in the scene\n", h->name, (unsigned)h->word);
        return 0;
    }
    return (uint32_t)g_mkSceneFlareAdd(model, data, h->dataSize);
}

uint32_t MKSceneBlockSound(const MKSceneBlockHeader *h, uint8_t *data, MKScene *s)
{
    if (s->bankCount >= MK_SCENE_BANKS_MAX) {
        MKPrintf(3, "Sound bank %s refused: the scene holds %d\n", h->name, MK_SCENE_BANKS_MAX);
        return 1;
    }
    int bank = MKSoundBankParse(data, h->dataSize, h->flags & 1);
    if (bank > 0) {
        s->bankIds[s->bankCount] = h->id;
        s->bankHandles[s->bankCount] = bank;
        if (!s->firstBank)
            s->firstBank = (uint32_t)bank;
        s->bankCount++;
    }
    // Returns 1 even when the bank is refused or fails to parse; only a positive handle is
    // recorded.
    return 1;
}

uint32_t MKSceneBlockEnd(const MKSceneBlockHeader *, uint8_t *, MKScene *)
{
    return 1;
}
