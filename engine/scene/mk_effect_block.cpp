/** @file mk_effect_block.cpp The LLN scene block: one two-point effect with its textures, sparks
 *  and end attachments. Textures are named by TXT blocks earlier in the same scene. */
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_effect.h"
#include "engine/scene/mk_scene.h"

static void MKLlnVector(const uint8_t *data, uint32_t at, float out[4])
{
    for (int c = 0; c < 4; c++)
        out[c] = MKGetF32(data, at + 4 * (size_t)c);
}

/** The texture a name field gives; an empty name is none. */
static int MKLlnTexture(const uint8_t *data, uint32_t at)
{
    const char *name = (const char *)data + at;
    return *name ? MKTextureLoad(name, 0) : 0;
}

uint32_t MKSceneBlockLines(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene)
{
    if (h->dataSize < MK_LLN_SIZE || MKGetU32(data, 0) != MK_LLN_MAGIC) {
        MKPrintf(3, "Line effect %s refused: %u bytes, not a line effect\n", h->name, (unsigned)h->dataSize);
        return 0;
    }
    for (uint32_t at = MK_LLN_RIBBON_TEXTURE; at <= MK_LLN_TEXTURE_B; at += MK_LLN_NAME_SIZE)
        if (!std::memchr(data + at, 0, MK_LLN_NAME_SIZE)) {
            MKPrintf(3, "Line effect %s refused: a texture name has no end\n", h->name);
            return 0;
        }
    MKSceneEffect *e = MKSceneEffectAlloc();
    if (!e) {
        MKPrintf(3, "Line effect %s left out: all %d effects are in use\n", h->name, MK_SCENE_EFFECTS_MAX);
        return 0;
    }
    float a[4], b[4];
    MKLlnVector(data, MK_LLN_END_A, a);
    MKLlnVector(data, MK_LLN_END_B, b);
    const uint32_t on = MKGetU32(data, MK_LLN_SWITCHES);
    MKSceneEffectInit(e, a, b, MKLlnTexture(data, MK_LLN_RIBBON_TEXTURE), MKGetU32(data, MK_LLN_COLOUR));
    MKSceneEffectSetParticles(e, (on & MK_LLN_SPARKS) != 0, MKLlnTexture(data, MK_LLN_SPARK_TEXTURE));
    MKSceneEffectSetTextureA(e, (on & MK_LLN_SHOW_A) != 0, MKLlnTexture(data, MK_LLN_TEXTURE_A));
    MKSceneEffectSetTextureB(e, (on & MK_LLN_SHOW_B) != 0, MKLlnTexture(data, MK_LLN_TEXTURE_B));
    MKSceneEffectSetFlag2(e, 1);
    for (int end = 0; end < 2; end++) {
        const uint32_t at = MK_LLN_ATTACH + (uint32_t)end * MK_LLN_ATTACH_SIZE;
        const uint32_t index = MKGetU32(data, at);
        if (!(on & (end ? MK_LLN_ATTACH_B : MK_LLN_ATTACH_A)))
            continue;
        // An index outside the scene leaves that end where the block put it.
        const int model = MKSceneModelByIndex(scene, index);
        if (!model)
            continue;
        float offset[4];
        MKLlnVector(data, at + 8, offset);
        MKSceneEffectAttach(e, end, 1, model, MKGetU32(data, at + 4), offset);
    }
    return 1;
}
