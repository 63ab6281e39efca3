/** @file particle_fuzz.h Set-up shared by the particle and effect fuzz targets: the renderer's
 *  recording device, the particle table and a camera looking at the origin. */
#pragma once

#include "engine/render/mk_camera.h"
#include "engine/scene/mk_particle.h"
#include "tests/fuzz/render_fuzz.h"

/** Call at the start of each input. */
inline void ParticleFuzzBegin()
{
    RenderFuzzBegin();
    static int ready = [] {
        MKParticlesInit();
        Vector4 eye(0, -20, 0), target(0, 0, 0), up(0, 0, -1);
        MKSetCamera(&eye, &target, &up);
        return 1;
    }();
    (void)ready;
}
