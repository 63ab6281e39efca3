/** @file sk_seeds.h Seed material shared by the animation fuzz targets' seed writers. */
#pragma once

#include "animation/sk_skeleton.h"
#include "engine/core/mk_hash.h"
#include "tests/animation/sk_fixtures.h"
#include "tests/animation/sk_memory_stream.h"

#include <cstdio>
#include <string>
#include <vector>

/** Writes bytes as seed n in folder; returns 1 on success. */
inline int SkWriteSeed(const char *folder, int n, const std::vector<uint8_t> &bytes)
{
    std::string path = std::string(folder) + "/seed" + std::to_string(n);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    return fclose(f) == 0;
}

/** Skeleton files: a chain, a tree with several roots and long names, one bone. */
inline std::vector<std::vector<uint8_t>> SkSeedSkeletonFiles()
{
    std::vector<SkWriterBone> tree = SkChain(6);
    tree[3].parent = 1;
    tree[4].parent = -1;
    tree[5].parent = 4;
    tree[2].name = std::string(46, 'a');
    tree[1].rotation[2] = 0.6f;
    tree[1].rotation[3] = 0.8f;
    SkWriterLinkChildren(tree);
    return {BuildSkeletonFile(SkChain(3)), BuildSkeletonFile(tree, 899), BuildSkeletonFile(SkChain(1), 699)};
}

/** Every track type with a few keys, bound by name key to the chain's bones. */
inline std::vector<SkWriterTrack> SkSeedTracks()
{
    std::vector<SkWriterKey> keys = {SkKey(0, 1, 2, 3), SkKey(0.4f, 2, 2, 3, 0.5f), SkKey(1, 3, 1, 3, 1)};
    SkWriterTrack t4 = SkTrackOf(4, MKSHash("b1"), keys, 1);
    t4.base[2] = 3;
    t4.range = 4;
    t4.timeScale = 2;
    SkWriterTrack t5 = SkTrackOf(5, MKSHash("b2"), keys, 3);
    t5.translation[0] = 1;
    return {SkTrackOf(2, MKSHash("BodyGenerator01:Hips"), keys, 2), t4, t5, SkTrackOf(6, MKSHash("b0"), keys)};
}
