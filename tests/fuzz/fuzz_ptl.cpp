/** @file fuzz_ptl.cpp Fuzzes PTL block data: the handler either refuses the block with nothing
 *  made or makes systems that stay inside the table; every system made is then updated and drawn
 *  on the recording device, so whatever the templates hold goes through the arithmetic. */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "tests/fuzz/particle_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ParticleFuzzBegin();
    std::vector<uint8_t> copy(data, data + size);
    MKScene scene = {};
    MKSceneBlockHeader h{};
    h.dataSize = (uint32_t)size;
    h.word = size ? data[0] & 3 : 0;
    if (MKSceneBlockParticles(&h, copy.data(), &scene) != 1)
        abort();
    if (scene.particleCount < 0 || (scene.particleCount && (int)scene.firstParticles > MK_PARTICLE_SYSTEMS_MAX))
        abort();
    for (int i = 0; i < 3; i++) {
        MKParticlesUpdateAll();
        for (int k = 1; k <= MK_PARTICLE_SYSTEMS_MAX; k++)
            MKParticleSystemUpdate(k, nullptr, nullptr, nullptr, nullptr, nullptr);
        MKParticlesRenderAll();
    }
    for (int k = 1; k <= MK_PARTICLE_SYSTEMS_MAX; k++) {
        const MKParticleSystem *s = MKParticleSystemGet(k);
        if (s->live > s->maximum || (s->live >= 0 && s->maximum > MK_PARTICLES_PER_SYSTEM_MAX))
            abort();
        MKParticleSystemFree(k);
    }
    RenderFuzzEnd();
    return 0;
}
