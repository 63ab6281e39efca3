/** @file sk_fixtures.h Small skeletons and animations shared by the animation tests. */
#pragma once

#include "tools/writers/sk_writer.h"

#include <cmath>
#include <string>
#include <vector>

/** A chain of n bones "b0".."b(n-1)", each one unit along x from its parent. */
inline std::vector<SkWriterBone> SkChain(int n)
{
    std::vector<SkWriterBone> bones(n);
    for (int i = 0; i < n; i++) {
        bones[i].name = "b" + std::to_string(i);
        bones[i].parent = i - 1;
        bones[i].translation[0] = i ? 1.0f : 0.0f;
    }
    SkWriterLinkChildren(bones);
    return bones;
}

/** A key at time t with translation (x, y, z) and a turn of angle radians about z. */
inline SkWriterKey SkKey(float t, float x, float y, float z, float angle = 0.0f)
{
    SkWriterKey k;
    k.time = t;
    k.translation[0] = x;
    k.translation[1] = y;
    k.translation[2] = z;
    k.rotation[2] = std::sin(angle * 0.5f);
    k.rotation[3] = std::cos(angle * 0.5f);
    return k;
}

/** A track of a type for a bone with keys. */
inline SkWriterTrack SkTrackOf(uint32_t type, uint32_t bone, std::vector<SkWriterKey> keys, uint32_t mode = 0)
{
    SkWriterTrack t;
    t.type = type;
    t.bone = bone;
    t.mode = mode;
    t.keys = std::move(keys);
    return t;
}
