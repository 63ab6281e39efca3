/** @file mk_scene.h Scene files: a header and a chain of tagged blocks, each handed to the handler
 *  registered for its tag, and the records that remember what each scene's blocks created. */
#pragma once

#include <cstdint>

#include "engine/scene/mk_scene_format.h"

constexpr int MK_SCENE_TAGS_MAX = 32;
constexpr int MK_SCENES_MAX = 128;
constexpr int MK_SCENE_LIST_MAX = 1024; ///< models, and textures, per scene
constexpr int MK_SCENE_STRINGS_MAX = 8;
constexpr int MK_SCENE_FOLDERS_MAX = 32; ///< ids 1 to 31 are usable
constexpr int MK_SCENE_DATA_MAX = 64;
constexpr int MK_SCENE_FONTS_MAX = 16;
constexpr int MK_SCENE_BANKS_MAX = 16;
constexpr int MK_SCENE_NAME_SIZE = 64;

/** One block header, decoded field by field; the name is already restored. */
struct MKSceneBlockHeader {
    uint32_t marker;
    uint32_t tag;
    uint32_t total; ///< 72 + padding + data
    uint32_t dataSize;
    uint32_t word; ///< 1-based model index of this scene, or a name key
    uint32_t spare;
    uint16_t user; ///< texture user value
    uint16_t folder;
    uint32_t flags;
    char name[32];
    uint32_t id; ///< name key, bank id, proxy id or particle-system id
    uint32_t modelFlags;
};

/** Objects of one numbered folder of a scene. */
struct MKSceneFolder {
    uint32_t firstTexture;
    int32_t textureIndex; ///< first index in the texture list, -1 = none yet
    int32_t textureCount;
    uint32_t firstModel;
    int32_t modelIndex;
    int32_t modelCount;
};

struct MKScene {
    int32_t handle;
    uint32_t firstModel;
    int32_t modelCount;
    uint32_t firstTexture;
    int32_t textureCount;
    uint32_t firstOccluder, spare1;
    uint32_t fileSize, bytesRead, bytesProcessed;
    int32_t blocksSeen, blocksHandled;
    uint32_t sceneFlags;
    uint32_t spare2;
    int32_t stringCount;
    uint8_t *strings[MK_SCENE_STRINGS_MAX];
    uint32_t stringSize[MK_SCENE_STRINGS_MAX];   ///< bytes of each copy
    MKSceneFolder folders[MK_SCENE_FOLDERS_MAX]; ///< entry 0 unused
    uint8_t *data[MK_SCENE_DATA_MAX];
    uint32_t dataSize[MK_SCENE_DATA_MAX];
    int32_t dataCount;
    int32_t fonts[MK_SCENE_FONTS_MAX];
    int32_t fontCount;
    char fileName[MK_SCENE_NAME_SIZE];
    uint32_t firstShadowProxy;
    int32_t shadowProxyCount;
    uint32_t firstBank;
    int32_t bankCount;
    uint32_t bankIds[MK_SCENE_BANKS_MAX];
    int32_t bankHandles[MK_SCENE_BANKS_MAX];
    uint32_t firstParticles;
    int32_t particleCount;
    int32_t *models;
    int32_t *textures;
    uint32_t flags;      ///< bit 0 = record free
    uint32_t loadNumber; ///< rises with every load; the latest load in use is freed first
};

typedef uint32_t (*MKSceneBlockFn)(const MKSceneBlockHeader *header, uint8_t *data, MKScene *scene);

struct MKSceneBlockHandler {
    uint32_t tag;
    uint32_t loadTime; ///< game ticks spent in the handler during the current load
    MKSceneBlockFn handler;
};

int MKSceneLoad(const char *name, MKScene **out);
int MKSceneRegisterBlock(uint32_t tag, MKSceneBlockFn handler, int replace);
int MKSceneFree(MKScene *scene);
int MKSceneFreeLast();
int MKSceneCount();
/** Frees every record and empties the registry (shut-down and tests). */
void MKScenesReset();
const MKSceneBlockHandler *MKSceneGetHandler(int number);
/** Points the renderer's scene hooks (count, free-last) at the scene table. */
void MKSceneInstall();

const char *MKSceneGetString(MKScene *scene, int table, int index);
int MKSceneGetModel(const MKScene *scene, int folder, int index);
int MKSceneGetTexture(const MKScene *scene, int folder, int index);
int MKSceneFindTexture(const MKScene *scene, int folder, uint32_t value);
int MKSceneGetFont(const MKScene *scene, int n);
int MKSceneGetSoundBank(const MKScene *scene, int n);
int MKSceneFindSoundBank(const MKScene *scene, uint32_t id);
int MKSceneGetParticleSystem(const MKScene *scene, int n);
int MKSceneFindModel(const MKScene *scene, uint32_t key);
/** Resolves a 1-based model index stored in a block; 0 when out of range. */
int MKSceneModelByIndex(const MKScene *scene, uint32_t index);
int MKSceneBlockNameDecode(uint8_t *name, int length, uint8_t before);
void MKSceneSetProgressHook(void (*hook)(MKScene *scene));
/** Fonts that a scene's FNT blocks create; filled by the font module. */
extern int (*g_mkSceneFontCreate)(const uint8_t *data, uint32_t size, const char *name);
/** Flares that FLR blocks add; filled by the flare module. */
extern int (*g_mkSceneFlareAdd)(int model, const uint8_t *data, uint32_t size);

uint32_t MKSceneBlockModel(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockXbs(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockSkeleton(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockAnimation(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockTexture(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockParticles(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockStrings(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockData(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockFont(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockFlare(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockShadowProxy(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockSound(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockEnd(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockOcc(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);
uint32_t MKSceneBlockLines(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene);

/** Connects the whole scene layer: scene, font, text-buffer and sprite hooks. */
void MKSceneLayerInstall();
