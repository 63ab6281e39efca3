/** @file gl_far_level.h The check that a model's far level takes over unseen: drawn from just beyond its switch
 *  distance, low and high, the picture with levels on is the full model's but for a pixel or two. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "tests/platform/gfx_gl_fixture.h"

/** @return the most differing pixels that touch one another (across a corner too) in two pictures width wide */
inline uint32_t LargestDifferingSpot(const std::vector<uint32_t> &first, const std::vector<uint32_t> &second,
                                     uint32_t width, int tolerance = 24)
{
    const size_t count = std::min(first.size(), second.size());
    std::vector<uint8_t> left(count);
    for (size_t i = 0; i < count; i++)
        left[i] = !RgbNear(first[i], second[i], tolerance);
    uint32_t largest = 0;
    std::vector<size_t> open;
    for (size_t seed = 0; seed < count; seed++) {
        if (!left[seed])
            continue;
        uint32_t spot = 0;
        left[seed] = 0;
        open.push_back(seed);
        while (!open.empty()) {
            const size_t at = open.back();
            open.pop_back();
            spot++;
            const long x = (long)(at % width), y = (long)(at / width);
            for (long dy = -1; dy <= 1; dy++)
                for (long dx = -1; dx <= 1; dx++) {
                    const long nx = x + dx, ny = y + dy;
                    const size_t next = (size_t)ny * width + (size_t)nx;
                    if (nx >= 0 && nx < (long)width && ny >= 0 && next < count && left[next]) {
                        left[next] = 0;
                        open.push_back(next);
                    }
                }
        }
        largest = std::max(largest, spot);
    }
    return largest;
}

/**
 * Looks at centre from distance away, the eye turned heading radians round from the -y side towards -x and
 * elevation radians up, and draws with draw (a cleared frame as a picture) twice: with levels on, which must draw
 * fewer triangles, and with levels off; the pictures, width pixels wide, may differ but for a pixel or two. Appends
 * both to pictures, levels on first.
 */
template <typename Draw>
void ExpectFarLevelUnseenFrom(GfxDevice *dev, Vector4 centre, float distance, float heading, float elevation,
                              uint32_t background, uint32_t width, const std::string &view, Draw draw,
                              std::vector<std::vector<uint32_t>> &pictures)
{
    centre.w = 1.0f;
    const float across = std::cos(elevation);
    Vector4 eye = centre.Add(
        Vector4(-across * std::sin(heading), -across * std::cos(heading), -std::sin(elevation), 0.0f).Scale(distance));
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
    // What the far form changes covers a pixel or two; an edge pixel or two may round the other way. A part it
    // leaves out (a chimney) is one spot, and lights two whole pixels at most.
    EXPECT_LE(c.differing, 4u) << view << " of " << c.covered << " pixels";
    EXPECT_LE(LargestDifferingSpot(pictures.back(), pictures[pictures.size() - 2], width), 2u) << view;
}

/** @return the distance 2 % beyond the switch of a model's far level (the first's unless further says which of
 *  the chain) */
inline float BeyondFarSwitch(const MKModel *m, int further)
{
    const MKModel *level = m;
    for (int k = 0; k < further && level && level->nextLevel; k++)
        level = MKModelGetRecord(level->nextLevel);
    return 1.02f * std::sqrt(level->levelDistance);
}

/**
 * Looks at a model's centre from 2 % beyond a far level's switch distance (the first's unless further says which
 * of the chain), from 11 and from 52 degrees up, as ExpectFarLevelUnseenFrom does. @return the picture with levels
 * on and the full one of each view, low first, width pixels wide
 */
template <typename Draw>
std::vector<std::vector<uint32_t>> ExpectFarLevelUnseen(GfxDevice *dev, int model, uint32_t background, uint32_t width,
                                                        const std::string &name, Draw draw, int further = 1)
{
    const MKModel *m = MKModelGetRecord(model);
    std::vector<std::vector<uint32_t>> pictures;
    for (float elevation : {0.2f, 0.9f})
        ExpectFarLevelUnseenFrom(dev, m->position.Add(m->sphere), BeyondFarSwitch(m, further), 0.6435f, elevation,
                                 background, width, name + (elevation < 0.5f ? "_low" : "_high"), draw, pictures);
    return pictures;
}
