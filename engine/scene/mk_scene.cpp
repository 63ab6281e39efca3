/** @file mk_scene.cpp The scene loader, its block registry and the scene records.
 *
 * A scene file is read front to back with one read per block: the block's data together with
 * the header of the block after it. Nothing seeks, so a scene can come out of a data archive
 * as easily as from a loose file. Each block goes to the handler registered for its tag; the
 * handlers create models, textures, fonts and the rest in the engine's tables, which allocate
 * in order, so a scene remembers only the first handle and the count of each kind, plus the
 * model and texture lists in block order (LOD levels hang off their base model instead).
 *
 * Every length in the file is checked against what is left of it before anything is
 * allocated or read. A bad file is refused and gives back its record and everything its blocks
 * made (the tables are cut back to their counts at the start of the load), so a refused scene
 * leaves nothing that no scene owns; what it shared with earlier scenes stays. Bytes after the
 * END block that do not make a whole block end the read there, as a file with trailing padding
 * is still a good scene.
 */
#include "engine/scene/mk_scene.h"
#include "engine/core/mk_modules.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_profile.h"
#include "engine/core/mk_sound.h"
#include "engine/core/mk_tick.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_occluder.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_billboard.h"
#include "engine/scene/mk_effect.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "engine/scene/mk_text_debug.h"

static MKSceneBlockHandler mk_registry[MK_SCENE_TAGS_MAX + 1]; // entries 1..count
static int mk_registryCount;
static MKScene mk_scenes[MK_SCENES_MAX];
static int mk_sceneCount;
static uint32_t mk_loadNumber;
static void (*mk_progressHook)(MKScene *scene);
static MKScene *mk_progressScene;

static int MKNoFont(const uint8_t *, uint32_t, const char *)
{
    return 0;
}
static int MKNoFlare(int, const uint8_t *, uint32_t)
{
    return 0;
}
int (*g_mkSceneFontCreate)(const uint8_t *data, uint32_t size, const char *name) = MKNoFont;
int (*g_mkSceneFlareAdd)(int model, const uint8_t *data, uint32_t size) = MKNoFlare;

/* ---- Registry ---- */

int MKSceneRegisterBlock(uint32_t tag, MKSceneBlockFn handler, int replace)
{
    for (int i = 1; i <= mk_registryCount; i++) {
        if (mk_registry[i].tag != tag)
            continue;
        if (!replace)
            return 0;
        mk_registry[i].handler = handler;
        return i;
    }
    if (mk_registryCount >= MK_SCENE_TAGS_MAX) {
        MKPrintf(3, "Scene block registry full, tag %x refused\n", (unsigned)tag);
        return 0;
    }
    mk_registry[++mk_registryCount] = {tag, 0, handler};
    return mk_registryCount;
}

const MKSceneBlockHandler *MKSceneGetHandler(int number)
{
    return number >= 1 && number <= mk_registryCount ? &mk_registry[number] : nullptr;
}

static void MKSceneRegisterStandard()
{
    static const struct {
        char tag[4];
        MKSceneBlockFn fn;
    } kStandard[] = {
        {"MDL", MKSceneBlockModel},     {"XBS", MKSceneBlockXbs},     {"CSF", MKSceneBlockSkeleton},
        {"MCA", MKSceneBlockAnimation}, {"LOD", MKSceneBlockModel},   {"TXT", MKSceneBlockTexture},
        {"PTL", MKSceneBlockParticles}, {"STR", MKSceneBlockStrings}, {"DID", MKSceneBlockData},
        {"FNT", MKSceneBlockFont},      {"FLR", MKSceneBlockFlare},   {"MSP", MKSceneBlockShadowProxy},
        {"SND", MKSceneBlockSound},     {"END", MKSceneBlockEnd},
    };
    for (const auto &s : kStandard)
        MKSceneRegisterBlock(MKSceneTag(s.tag), s.fn, 0);
    // Occluder entries are always the engine's own; the lines handler only when missing.
    MKSceneRegisterBlock(MKSceneTag("OCC"), MKSceneBlockOcc, 1);
    MKSceneRegisterBlock(MKSceneTag("LLN"), MKSceneBlockLines, 0);
}

/* ---- Records ---- */

static void MKSceneClear(MKScene *s, int number)
{
    memset(s, 0, sizeof *s);
    for (MKSceneFolder &f : s->folders) {
        f.textureIndex = -1;
        f.modelIndex = -1;
    }
    s->handle = number + 1;
}

static MKScene *MKSceneTake()
{
    for (int i = mk_sceneCount - 1; i >= 0; i--) {
        if (mk_scenes[i].flags & 1) {
            MKSceneClear(&mk_scenes[i], i);
            return &mk_scenes[i];
        }
    }
    if (mk_sceneCount >= MK_SCENES_MAX)
        return nullptr;
    MKSceneClear(&mk_scenes[mk_sceneCount], mk_sceneCount);
    return &mk_scenes[mk_sceneCount++];
}

/** The scene loaded last of those still in use. */
static MKScene *MKSceneLatest()
{
    MKScene *best = nullptr;
    for (int i = 0; i < mk_sceneCount; i++) {
        MKScene *s = &mk_scenes[i];
        if (!(s->flags & 1) && (!best || s->loadNumber > best->loadNumber))
            best = s;
    }
    return best;
}

static MKScene *MKSceneResolve(MKScene *scene)
{
    return scene ? scene : MKSceneLatest();
}

int MKSceneFree(MKScene *scene)
{
    scene = MKSceneResolve(scene);
    if (!scene || (scene->flags & 1))
        return 0;
    for (int i = 0; i < scene->stringCount; i++)
        XFree(scene->strings[i]);
    for (int i = 0; i < scene->dataCount; i++)
        XFree(scene->data[i]);
    for (int i = scene->bankCount - 1; i >= 0; i--)
        MKSoundBankFree(scene->bankHandles[i]);
    XFree(scene->models);
    XFree(scene->textures);
    int handle = scene->handle;
    memset(scene, 0, sizeof *scene);
    scene->handle = handle;
    scene->flags = 1;
    return 1;
}

int MKSceneFreeLast()
{
    MKSceneFree(MKSceneLatest());
    while (mk_sceneCount > 0 && (mk_scenes[mk_sceneCount - 1].flags & 1))
        mk_sceneCount--;
    return mk_sceneCount;
}

int MKSceneCount()
{
    return mk_sceneCount;
}

void MKScenesReset()
{
    for (int i = 0; i < mk_sceneCount; i++)
        MKSceneFree(&mk_scenes[i]);
    mk_sceneCount = 0;
    mk_registryCount = 0;
    mk_progressHook = nullptr;
}

void MKSceneSetProgressHook(void (*hook)(MKScene *scene))
{
    mk_progressHook = hook;
}

static void MKSceneProgress(const char *, uint32_t bytes)
{
    if (mk_progressScene) {
        mk_progressScene->bytesRead += bytes;
        if (mk_progressHook)
            mk_progressHook(mk_progressScene);
    }
}

/* ---- Getters ---- */

/** The entry of list (count entries) at folder's first index + index, or the whole list for
 *  folder 0. */
static int MKSceneListEntry(const MKScene *s, const int32_t *list, int count, int folder, int index, int first,
                            int folderCount)
{
    if (!s || !list || folder < 0 || folder >= MK_SCENE_FOLDERS_MAX || index < 0)
        return 0;
    if (folder == 0)
        return index < count ? list[index] : 0;
    if (first < 0 || index >= folderCount || first + index >= count)
        return 0;
    return list[first + index];
}

int MKSceneGetModel(const MKScene *s, int folder, int index)
{
    if (!s || folder < 0 || folder >= MK_SCENE_FOLDERS_MAX)
        return 0;
    const MKSceneFolder &f = s->folders[folder];
    return MKSceneListEntry(s, s->models, s->modelCount, folder, index, f.modelIndex, f.modelCount);
}

int MKSceneGetTexture(const MKScene *s, int folder, int index)
{
    if (!s || folder < 0 || folder >= MK_SCENE_FOLDERS_MAX)
        return 0;
    const MKSceneFolder &f = s->folders[folder];
    return MKSceneListEntry(s, s->textures, s->textureCount, folder, index, f.textureIndex, f.textureCount);
}

int MKSceneFindTexture(const MKScene *s, int folder, uint32_t value)
{
    if (!s || folder < 1 || folder >= MK_SCENE_FOLDERS_MAX)
        return 0;
    for (int i = 0; i < s->folders[folder].textureCount; i++) {
        int h = MKSceneGetTexture(s, folder, i);
        MKTexture *t = h ? MKTextureGetRecord(h) : nullptr;
        if (t && t->user == value)
            return h;
    }
    return 0;
}

int MKSceneGetFont(const MKScene *s, int n)
{
    return s && n >= 0 && n < s->fontCount ? s->fonts[n] : 0;
}

int MKSceneGetSoundBank(const MKScene *s, int n)
{
    return s && n >= 0 && n < s->bankCount ? (int)s->firstBank + n : 0;
}

int MKSceneFindSoundBank(const MKScene *s, uint32_t id)
{
    for (int i = 0; s && i < s->bankCount; i++)
        if (s->bankIds[i] == id)
            return s->bankHandles[i];
    return 0;
}

int MKSceneGetParticleSystem(const MKScene *s, int n)
{
    return s && n >= 0 && n < s->particleCount ? (int)s->firstParticles + n : 0;
}

int MKSceneFindModel(const MKScene *s, uint32_t key)
{
    for (int i = 0; s && s->models && i < s->modelCount; i++) {
        MKModel *m = MKModelGetRecord(s->models[i]);
        if (m && m->nameKey == key)
            return s->models[i];
    }
    return 0;
}

int MKSceneModelByIndex(const MKScene *s, uint32_t index)
{
    if (!s || !s->models || index < 1 || index > (uint32_t)s->modelCount)
        return 0;
    return s->models[index - 1];
}

const char *MKSceneGetString(MKScene *scene, int table, int index)
{
    static char missing[16];
    MKScene *s = MKSceneResolve(scene);
    if (s && table >= 1 && table <= s->stringCount && index >= 0) {
        const uint8_t *t = s->strings[table - 1];
        int32_t last = MKGetI32(t, 12);
        if (index <= last) {
            int32_t offset = MKGetI32(t, 20 + 4 * (size_t)index);
            if (offset != -1)
                return (const char *)t + 24 + 4 * (size_t)last + offset;
        }
    }
    snprintf(missing, sizeof missing, "@%d", index);
    return missing;
}

/* ---- Names ---- */

int MKSceneBlockNameDecode(uint8_t *name, int length, uint8_t before)
{
    if (length <= 0 || (uint8_t)(name[0] ^ MK_SCENE_NAME_KEY) == 0) {
        if (length > 0)
            name[0] = 0;
        return 1;
    }
    name[0] ^= MK_SCENE_NAME_KEY;
    uint8_t previous = before;
    for (int i = 0; i < length; i++) {
        int last = i + 1 >= length || name[i + 1] == 0;
        name[i] = (uint8_t)((name[i] & 0x7F) ^ previous);
        previous = name[i];
        if (last)
            break;
    }
    name[length - 1] = 0; // a name that fills the field still ends
    return 1;
}

static void MKSceneDecodeHeader(const uint8_t *p, MKSceneBlockHeader *h)
{
    h->marker = MKGetU32(p, 0);
    h->tag = MKGetU32(p, 4);
    h->total = MKGetU32(p, 8);
    h->dataSize = MKGetU32(p, 12);
    h->word = MKGetU32(p, 16);
    h->spare = MKGetU32(p, 20);
    h->user = MKGetU16(p, 24);
    h->folder = MKGetU16(p, 26);
    h->flags = MKGetU32(p, 28);
    uint8_t name[32];
    memcpy(name, p + 32, 32);
    MKSceneBlockNameDecode(name, 32, p[31]);
    memcpy(h->name, name, 32);
    h->id = MKGetU32(p, 64);
    h->modelFlags = MKGetU32(p, 68);
}

/* ---- Loading ---- */

static int32_t *mk_workModels, *mk_workTextures;

static void MKSceneLoadEnd()
{
    MKTextureSetSceneOnly(0);
    MKSFileSetCallback(MKS_FILE_CALLBACK_READ, nullptr);
    MKSFileSetReadChunk(0);
    mk_progressScene = nullptr;
}

/** What the engine's tables held when a load began, so that a refused load can give back what it made. */
struct MKSceneLoadMark {
    MKPermanentBase tables;
    int occluders;
    int skins;
    uint32_t effects;                               ///< bit i: effect i was in use
    std::bitset<MK_PARTICLE_SYSTEMS_MAX> particles; ///< bit i: particle system i + 1 was in use
    std::vector<int> freeModels;                    ///< model handles free then, which the load may hand out again
};

static MKSceneLoadMark MKSceneMarkTables()
{
    MKSceneLoadMark mark = {MKTableCounts(), MKOccluderCount(), g_mkSkinHooks.recordCount(), 0, {}, {}};
    for (int i = 0; i < MK_SCENE_EFFECTS_MAX; i++)
        if (MKSceneEffectGet(i)->flags & MK_EFFECT_USED)
            mark.effects |= 1u << i;
    for (int h = 1; h <= MK_PARTICLE_SYSTEMS_MAX; h++)
        mark.particles[(size_t)h - 1] = MKParticleSystemLive(h) != 0;
    for (int h = 1; h <= mark.tables.models; h++)
        if (MKModelGetRecord(h)->flags & MK_MODEL_FREE)
            mark.freeModels.push_back(h);
    return mark;
}

/** Cuts every table a scene's blocks add to back to the mark. */
static void MKSceneFreeToMark(const MKSceneLoadMark &mark)
{
    for (int i = 0; i < MK_SCENE_EFFECTS_MAX; i++)
        if ((MKSceneEffectGet(i)->flags & MK_EFFECT_USED) && !(mark.effects & (1u << i)))
            MKSceneEffectRelease(MKSceneEffectGet(i));
    // A load's systems fill the first free records, wherever earlier frees left them, so they are told by
    // the mark rather than by the scene's first handle and its count.
    for (int h = 1; h <= MK_PARTICLE_SYSTEMS_MAX; h++)
        if (!mark.particles[(size_t)h - 1] && MKParticleSystemLive(h))
            MKParticleSystemFree(h);
    for (int index = g_mkSkinHooks.recordCount(); index > mark.skins; index--)
        g_mkSkinHooks.freeRecord(index);
    MKOccludersTruncate(mark.occluders);
    // Models freed by earlier scenes leave holes that this load may have filled below the counts.
    for (int h : mark.freeModels)
        if (!(MKModelGetRecord(h)->flags & MK_MODEL_FREE))
            MKModelFree(h);
    MKFreeToCounts(mark.tables);
}

/** Gives back a record whose load failed: what its blocks made, its copies, banks and work lists. */
static int MKSceneLoadFailed(MKScene *s, int fileOpen, const MKSceneLoadMark &mark)
{
    if (fileOpen)
        MKSFileClose();
    MKSceneLoadEnd();
    MKSceneFreeToMark(mark);
    s->models = nullptr;
    s->textures = nullptr;
    XFree(mk_workModels);
    XFree(mk_workTextures);
    mk_workModels = mk_workTextures = nullptr;
    MKSceneFree(s);
    while (mk_sceneCount > 0 && (mk_scenes[mk_sceneCount - 1].flags & 1))
        mk_sceneCount--;
    return 0;
}

/** Reads and drops count bytes (padding and ignored header bytes) without seeking. */
static int MKSceneSkip(uint32_t count)
{
    uint8_t scratch[1024];
    while (count) {
        uint32_t n = count < sizeof scratch ? count : (uint32_t)sizeof scratch;
        if (MKSFileRead(scratch, n) != n)
            return 0;
        count -= n;
    }
    return 1;
}

/** 1 when the bytes at a block position start a whole block of the left bytes; else says why in why. */
static int MKSceneBlockWhole(const uint8_t *header, const MKSceneBlockHeader &h, uint32_t left, char *why, size_t size)
{
    if (memcmp(header, "BLK", 4) != 0) {
        snprintf(why, size, "Block marker not found");
        return 0;
    }
    if (h.dataSize > left || h.total < h.dataSize + MK_SCENE_BLOCK_HEADER || h.total > left) {
        snprintf(why, size, "Block sizes refused (%u, %u)", (unsigned)h.total, (unsigned)h.dataSize);
        return 0;
    }
    return 1;
}

int MKSceneLoad(const char *name, MKScene **out)
{
    size_t length = name ? strlen(name) : 0;
    if (length < 4 || length >= MK_SCENE_NAME_SIZE) {
        MKPrintf(3, "Scene name refused: %s\n", name ? name : "(null)");
        return 0;
    }
    MKScene *s = MKSceneTake();
    if (!s) {
        MKPrintf(3, "No free scene record for %s\n", name);
        return 0;
    }
    s->loadNumber = ++mk_loadNumber;
    if (out)
        *out = s;
    const MKSceneLoadMark mark = MKSceneMarkTables();
    mk_workModels = (int32_t *)XAlloc(sizeof(int32_t) * MK_SCENE_LIST_MAX);
    mk_workTextures = (int32_t *)XAlloc(sizeof(int32_t) * MK_SCENE_LIST_MAX);
    if (!mk_workModels || !mk_workTextures)
        return MKSceneLoadFailed(s, 0, mark);
    s->models = mk_workModels;
    s->textures = mk_workTextures;
    char path[256];
    snprintf(path, sizeof path, "%s", name);
    MKPrintf(5, "loading scene %s\n", path);
    MKTextureSetSceneOnly(1);
    MKProfileCounterDefine(11, "ProfLoadFile", -1);
    MKProfileCounterDefine(12, "ProfProcessFile", -1);
    MKProfileCounterDefine(1, "ProfCreateTexture", -1);
    MKProfileCounterDefine(2, "ProfSetTexture", -1);
    MKProfileCounterDefine(3, "ProfConvBump", -1);
    MKSceneRegisterStandard();

    if (!strstr(path, ".ngf") && !strstr(path, ".NGF"))
        memcpy(path + length - 4, ".MSF", 4);
    uint32_t fileSize = MKSFileOpen(path);
    if (!fileSize) {
        MKPrintf(3, "Scene file not found: %s\n", path);
        return MKSceneLoadFailed(s, 0, mark);
    }
    s->fileSize = fileSize;
    if (mk_progressHook) {
        mk_progressScene = s;
        MKSFileSetCallback(MKS_FILE_CALLBACK_READ, MKSceneProgress);
        MKSFileSetReadChunk(65536);
    }
    uint8_t fileHeader[MK_SCENE_FILE_HEADER];
    if (MKSFileRead(fileHeader, sizeof fileHeader) != sizeof fileHeader || memcmp(fileHeader, "MSF", 4) != 0) {
        MKPrintf(3, "Header marker not found @%lx\n", 0ul);
        return MKSceneLoadFailed(s, 1, mark);
    }
    uint32_t headerSize = MKGetU32(fileHeader, 4);
    uint32_t first = MKGetU32(fileHeader, 16);
    if (headerSize < MK_SCENE_FILE_HEADER || headerSize > MK_SCENE_FILE_HEADER_MAX || first != headerSize ||
        headerSize > fileSize) {
        MKPrintf(3, "Scene header size %u refused in %s\n", (unsigned)headerSize, path);
        return MKSceneLoadFailed(s, 1, mark);
    }
    uint8_t current[MK_SCENE_BLOCK_HEADER];
    memset(current, 0, sizeof current);
    if (!MKSceneSkip(headerSize - MK_SCENE_FILE_HEADER))
        MKPrintf(0, "Error!!!!!!\n");
    if (MKSFileRead(current, sizeof current) != sizeof current)
        MKPrintf(0, "Error!!!!!!\n");
    MKSFileSetCallback(MKS_FILE_CALLBACK_READ, nullptr);
    MKSFileSetReadChunk(0);
    s->bytesRead = fileSize;
    for (int i = 1; i <= mk_registryCount; i++)
        mk_registry[i].loadTime = 0;
    s->sceneFlags = MKGetU32(fileHeader, 12);

    uint32_t position = first;
    int ended = 0; // an END block was read: what follows must be whole blocks or is ignored
    while (position < fileSize) {
        MKSceneBlockHeader h;
        MKSceneDecodeHeader(current, &h);
        char why[64];
        if (!MKSceneBlockWhole(current, h, fileSize - position, why, sizeof why)) {
            if (ended) {
                MKPrintf(3, "Scene %s: the %u bytes after END @%lx are not a block (%s); the read ends there\n", path,
                         (unsigned)(fileSize - position), (unsigned long)position, why);
                break;
            }
            MKPrintf(3, "%s @%lx \n", why, (unsigned long)position);
            return MKSceneLoadFailed(s, 1, mark);
        }
        if (!MKSceneSkip(h.total - h.dataSize - MK_SCENE_BLOCK_HEADER)) {
            MKPrintf(3, "Block padding runs past the end @%lx\n", (unsigned long)position);
            return MKSceneLoadFailed(s, 1, mark);
        }
        uint32_t bytes = h.dataSize + MK_SCENE_BLOCK_HEADER;
        uint8_t *block = (uint8_t *)XAlloc(bytes);
        if (!block) {
            MKPrintf(3, "Unable to allocate %d bytes for scene %s [%d] [%d / %d]\n", (int)bytes, path,
                     (int)MKSGetErrorWord(), (int)position, (int)fileSize);
            return MKSceneLoadFailed(s, 1, mark);
        }
        memset(block, 0, bytes);
        // The last block's read runs past the end; the missing next header stays zero.
        uint32_t got = MKSFileRead(block, bytes);
        if (got < h.dataSize) {
            XFree(block);
            MKPrintf(3, "Block data runs past the end @%lx\n", (unsigned long)position);
            return MKSceneLoadFailed(s, 1, mark);
        }
        s->blocksSeen++;
        ended |= h.tag == MKSceneTag("END");
        const MKSceneBlockHandler *entry = nullptr;
        for (int i = 1; i <= mk_registryCount && !entry; i++)
            if (mk_registry[i].tag == h.tag)
                entry = &mk_registry[i];
        if (entry) {
            uint32_t start = MKGameTick();
            entry->handler(&h, block, s);
            mk_registry[entry - mk_registry].loadTime += MKGameTick() - start;
            s->blocksHandled++;
        } else {
            MKPrintf(5, "Could not load block at %lu, type = %lu [%x '%c%c%c']\n", (unsigned long)position,
                     (unsigned long)h.tag, (unsigned)h.tag, (char)(h.tag & 0x7F), (char)((h.tag >> 8) & 0x7F),
                     (char)((h.tag >> 16) & 0x7F));
        }
        s->bytesProcessed += h.total;
        if (mk_progressHook)
            mk_progressHook(s);
        position += h.total;
        memcpy(current, block + h.dataSize, MK_SCENE_BLOCK_HEADER);
        XFree(block);
    }
    if (mk_progressHook) {
        s->bytesProcessed = fileSize;
        mk_progressHook(s);
    }
    for (int index : {11, 12, 1, 2, 3})
        if (MKProfileCounter *c = MKProfileGetCounter(index))
            c->in_use = 0;
    memcpy(s->fileName, path, length + 1); // length < 64 was checked on entry
    MKSFileClose();
    s->models = (int32_t *)XAlloc(sizeof(int32_t) * (s->modelCount ? s->modelCount : 1));
    s->textures = (int32_t *)XAlloc(sizeof(int32_t) * (s->textureCount ? s->textureCount : 1));
    if (s->models)
        memcpy(s->models, mk_workModels, sizeof(int32_t) * s->modelCount);
    if (s->textures)
        memcpy(s->textures, mk_workTextures, sizeof(int32_t) * s->textureCount);
    XFree(mk_workModels);
    XFree(mk_workTextures);
    mk_workModels = mk_workTextures = nullptr;
    MKSceneLoadEnd();
    if (!s->models || !s->textures) {
        MKSceneFreeToMark(mark);
        MKSceneFree(s);
        return 0;
    }
    return 1;
}

static void MKSceneFreeLastHook()
{
    MKSceneFreeLast();
}

void MKSceneInstall()
{
    g_mkRenderHooks.sceneCount = MKSceneCount;
    g_mkRenderHooks.sceneFreeLast = MKSceneFreeLastHook;
}

void MKSceneLayerInstall()
{
    MKSceneInstall();
    MKFontInstall();
    MKTextInstall();
    MKSpriteInstall();
    MKBillboardInstall();
    MKTextDebugInstall();
    MKParticlesInstall();
    MKSaveMediaScreensInstall();
    g_mkOccluderRibbon = MKDrawRibbon;
}
