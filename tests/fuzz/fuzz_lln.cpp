/** @file fuzz_lln.cpp Fuzzes LLN block data: a refused block takes no effect; an accepted one
 *  takes exactly one, whose update, draw and release are then run. */
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/scene/mk_effect.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "tests/fuzz/particle_fuzz.h"

static int MKUsedEffects()
{
    int n = 0;
    for (int i = 0; i < MK_SCENE_EFFECTS_MAX; i++)
        n += (MKSceneEffectGet(i)->flags & MK_EFFECT_USED) != 0;
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    ParticleFuzzBegin();
    std::vector<uint8_t> copy(data, data + size);
    MKScene scene = {};
    MKSceneBlockHeader h{};
    h.dataSize = (uint32_t)size;
    const uint32_t handled = MKSceneBlockLines(&h, copy.data(), &scene);
    if (MKUsedEffects() != (int)handled)
        abort();
    MKSceneEffectUpdateAll();
    MKSceneEffectRenderAll();
    MKParticlesUpdateAll();
    MKParticlesRenderAll();
    MKSceneEffectClearAll();
    for (int k = 1; k <= MK_PARTICLE_SYSTEMS_MAX; k++)
        if (MKParticleSystemGet(k)->live >= 0)
            abort(); // the effect's sparks went with it
    RenderFuzzEnd();
    return 0;
}
