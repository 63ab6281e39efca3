/** @file gl_far_level.h The check that a model's far level takes over unseen: drawn from just beyond its switch
 *  distance, low and high, the picture with levels on is the full model's but for a pixel or two. */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "tests/platform/gfx_gl_fixture.h"

/**
 * Looks at a model's centre from 2 % beyond a far level's switch distance (the first's unless further says which
 * of the chain), from 11 and from 52 degrees up, and draws it both ways with draw (a cleared frame as a picture):
 * with levels on, which must draw fewer triangles, and with levels off. @return the picture with levels on and the
 * full one of each view, low first
 */
template <typename Draw>
std::vector<std::vector<uint32_t>> ExpectFarLevelUnseen(GfxDevice *dev, int model, uint32_t background,
                                                        const std::string &name, Draw draw, int further = 1)
{
    const MKModel *m = MKModelGetRecord(model);
    const MKModel *level = m;
    for (int k = 0; k < further && level && level->nextLevel; k++) level = MKModelGetRecord(level->nextLevel);
    const float distance = 1.02f * std::sqrt(level->levelDistance);
    Vector4 centre = m->position.Add(m->sphere);
    centre.w = 1.0f;
    std::vector<std::vector<uint32_t>> pictures;
    for (float elevation : {0.2f, 0.9f}) {
        const std::string view = name + (elevation < 0.5f ? "_low" : "_high");
        Vector4 eye = centre.Add(
            Vector4(-std::cos(elevation) * 0.6f, -std::cos(elevation) * 0.8f, -std::sin(elevation), 0.0f).Scale(distance));
        eye.w = 1.0f;
        MKSetCameraLookAt(&eye, &centre);
        const GfxCounters first = dev->counters;
        pictures.push_back(draw());
        const GfxCounters between = dev->counters;
        g_mkModelLevels = 0;
        pictures.push_back(draw());
        g_mkModelLevels = 1;
        EXPECT_LT(GfxCountersSince(first, between).primitives, GfxCountersSince(between, dev->counters).primitives)
            << view << ": the far level is drawn";
        const PictureComparison c = ComparePictures(pictures.back(), pictures[pictures.size() - 2], background);
        EXPECT_GT(c.covered, 0u) << view << ": the model shows";
        // What the far form changes covers a pixel or two; an edge pixel or two may round the other way.
        EXPECT_LE(c.differing, 4u) << view << " of " << c.covered << " pixels";
    }
    return pictures;
}
