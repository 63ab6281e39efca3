/** @file test_nodeanim.cpp Node animation on a hand-built bone list, the per-frame animation step, and the environment
 *  map lists. */

#include <cstring>

#include "engine/core/mk_frame.h"
#include "engine/core/mk_modules.h"
#include "engine/render/mk_envmap_internal.h"
#include "engine/render/mk_nodeanim.h"
#include "tests/engine/render/render_fixture.h"

namespace {

// Checks node animation and the environment map lists without loading a model file. Build puts a
// one-node bone list on a dummy model; the tests start a track with MKNodeAnimSetFrame, advance it
// with MKNodeAnimUpdate or MKAnimateAll, and read the pose back through X, the x translation of
// the node's output matrix. As x runs from 0 to 100 between the keys, it tells which key time was
// posed: 50 means 15. The last test uses no fixture and resets the shared lists before and after
// its work.
class NodeAnimTest : public RenderTest {
protected:
    /** A model with one node keyed at 10 (x 0) and 20 (x 100), and tracks of the given steps. */
    int Build(const std::vector<MKBoneStep> &steps, const std::vector<MKBoneTrack> &tracks)
    {
        const int nodes = 1, keys = 2;
        // Everything lives in one block: header, nodes, output matrices, tracks, steps, keys. The
        // pointers set below walk it in that order, so a new array needs both its size here and
        // its place in the chain.
        size_t bytes = sizeof(MKBoneList) + nodes * (sizeof(MKBoneNode) + sizeof(MKMatrix)) +
                       tracks.size() * sizeof(MKBoneTrack) + steps.size() * sizeof(MKBoneStep) +
                       keys * sizeof(MKBoneKey);
        auto *b = static_cast<MKBoneList *>(XAlloc(bytes));
        memset(b, 0, bytes);
        // Each unit of update time adds 64 to the accumulated time and a step length counts 256,
        // so a step of length 1 lasts four units: 4 x 64 = 256.
        b->rate = 64;
        b->nodeCount = nodes;
        b->trackCount = (int32_t)tracks.size();
        b->stepCount = (int32_t)steps.size();
        b->keyCount = keys;
        b->nodes = reinterpret_cast<MKBoneNode *>(b + 1);
        b->outputs = reinterpret_cast<MKMatrix *>(b->nodes + nodes);
        b->tracks = reinterpret_cast<MKBoneTrack *>(b->outputs + nodes);
        b->steps = reinterpret_cast<MKBoneStep *>(b->tracks + tracks.size());
        b->keys = reinterpret_cast<MKBoneKey *>(b->steps + steps.size());
        b->root = MKIdentityMatrix;
        b->nodes[0].parent = -1;
        b->nodes[0].firstKey = 0;
        b->nodes[0].keyCount = keys;
        b->nodes[0].matrix = MKIdentityMatrix;
        b->outputs[0] = MKIdentityMatrix;
        for (size_t i = 0; i < tracks.size(); i++)
            b->tracks[i] = tracks[i];
        for (size_t i = 0; i < steps.size(); i++)
            b->steps[i] = steps[i];
        b->keys[0] = MKBoneKey{10, {0, 0, 0}, {1, 0, 0, 0}};
        b->keys[1] = MKBoneKey{20, {100, 0, 0}, {1, 0, 0, 0}};
        int h = MKModelCreateDummy(1.0f, 0, 0, 0);
        MKModelGetRecord(h)->bones = b;
        return h;
    }
    static float X(int model) { return MKModelGetRecord(model)->bones->outputs[0].m[12]; }
};

TEST_F(NodeAnimTest, KeysAreSampledBetweenAndBeyondTheirTimes)
{
    int m = Build({{10, 1}}, {{1, 0, 0}});
    // Halfway between the keys gives half the distance, 5 / 10 x 100 = 50; times outside the keys
    // hold the nearest key's position.
    struct Case {
        int32_t t;
        float x;
    } cases[] = {{15, 50.0f}, {5, 0.0f}, {10, 0.0f}, {20, 100.0f}, {25, 100.0f}};
    for (const Case &c : cases) {
        float p[3];
        MKQuat q;
        MKNodeAnimSample(m, 0, c.t, p, &q);
        EXPECT_FLOAT_EQ(p[0], c.x) << c.t;
        EXPECT_FLOAT_EQ(q.w, 1.0f) << c.t;
    }
}

TEST_F(NodeAnimTest, StepsAdvanceByTheAccumulatedTimeAndTheLastStepEndsTheTrack)
{
    // Track 1: a key step at 15, a zero step, a long step, a key step at 20.
    int m = Build({{15, 1}, {12, 0}, {11, 2}, {20, 1}}, {{4, 0, 0}, {1, 3, 0}});
    // Track numbers start at 1 and the result is the step count, or 0 for a refusal. The refused
    // track 3 leaves track 2 current.
    EXPECT_EQ(MKNodeAnimSetFrame(m, 2), 1);
    EXPECT_EQ(MKNodeAnimSetFrame(m, 3), 0);
    EXPECT_EQ(MKNodeAnimGetTrack(m), 2);
    EXPECT_EQ(MKNodeAnimSetFrame(m, 1), 4);
    MKModel *r = MKModelGetRecord(m);
    MKNodeAnimUpdate(m, 4); // 256: past step 0 and the zero step, into the long step
    // The pose comes from the step that was current when the update began: key time 15 gives 50,
    // while step 2, reached in the same call, would give 10.
    EXPECT_FLOAT_EQ(X(m), 50.0f);
    EXPECT_EQ(r->bones->currentStep, 2);
    MKNodeAnimUpdate(m, 8); // 512 more: past the long step onto the last
    EXPECT_EQ(r->bones->currentStep, 3);
    EXPECT_TRUE(r->flags & MK_MODEL_NODE_ANIMATING);
    MKNodeAnimUpdate(m, 4); // poses 20, then ends
    EXPECT_FLOAT_EQ(X(m), 100.0f);
    EXPECT_FALSE(r->flags & MK_MODEL_NODE_ANIMATING);
    EXPECT_EQ(MKNodeAnimGetTrack(m), 0);
    EXPECT_EQ(r->bones->currentTrack, 1);
}

TEST_F(NodeAnimTest, RangesAreCheckedWhenATrackStarts)
{
    int m = Build({{15, 1}}, {{1, 5, 0}, {9, 0, 0}});
    EXPECT_EQ(MKNodeAnimSetFrame(m, 1), 0);            // first step past the list
    EXPECT_EQ(MKNodeAnimTrackLength(m, 2), 1);         // count cut to the list
    // Track 2 has a usable step, so the refusal below comes from the node's key range: 3 keys from
    // index 0 with only 2 in the list.
    MKModelGetRecord(m)->bones->nodes[0].keyCount = 3; // keys past the list
    EXPECT_EQ(MKNodeAnimSetFrame(m, 2), 0);
    EXPECT_EQ(MKNodeAnimGetTrack(m), 0);
}

TEST_F(NodeAnimTest, TheAnimationStepPlaysModelsButNotAttachedOnes)
{
    int m = Build({{15, 1}}, {{1, 0, 0}});
    int attached = Build({{15, 1}}, {{1, 0, 0}});
    MKNodeAnimSetFrame(m, 1);
    MKNodeAnimSetFrame(attached, 1);
    MKModelGetRecord(attached)->flags |= MK_MODEL_LINKED;
    EXPECT_EQ(MKAnimateAll(1), 1);
    EXPECT_FLOAT_EQ(X(m), 50.0f);
    // Still the identity that Build wrote; a pose at 15 would have given 50.
    EXPECT_FLOAT_EQ(X(attached), 0.0f);
    MKNodeAnimInstall();
    EXPECT_NE(g_mkModuleHooks.animateAll, nullptr);
    g_mkModuleHooks.animateAll = nullptr;
}

TEST(EnvMapLists, CapacitiesAndRemoval)
{
    MKEnvMapStateReset();
    for (int i = 1; i <= 24; i++)
        ASSERT_EQ(MKEnvMapAddModel(i), 1);
    EXPECT_EQ(MKEnvMapAddModel(25), 0);
    for (int i = 1; i <= 16; i++)
        ASSERT_EQ(MKEnvMapAddEnvironmentModel(i), 1);
    EXPECT_EQ(MKEnvMapAddEnvironmentModel(17), 0);
    // More colours than the table takes: index 8 keeps its value, while index 9 is refused.
    uint32_t colours[12];
    for (int i = 0; i < 12; i++)
        colours[i] = 0xFF000000u + (uint32_t)i;
    MKEnvMapSetColours(12, colours);
    EXPECT_EQ(MKEnvMapGetColour(8), 0xFF000008u);
    EXPECT_EQ(MKEnvMapSetColour(9, 1), 0);
    MKEnvMapReset();
    EXPECT_EQ(MKEnvMapReflectiveCount(), 0);
    EXPECT_EQ(MKEnvMapEnvironmentCount(), 0);
    // Removing the first of three moves the third into its place; an unlisted model changes nothing.
    MKEnvMapAddModel(5);
    MKEnvMapAddModel(6);
    MKEnvMapAddModel(7);
    MKEnvMapRemoveModel(99);
    EXPECT_EQ(MKEnvMapReflectiveCount(), 3);
    MKEnvMapRemoveModel(5);
    EXPECT_EQ(MKEnvMapReflectiveCount(), 2);
    EXPECT_EQ(MKEnvMapReflective(0), 7);
    EXPECT_EQ(MKEnvMapReflective(1), 6);
    // Half of 255 is 127.5, cut to 127 (0x7F) in each grey byte. Scaling a colour halves its three
    // low bytes the same way, FF to 7F, 80 to 40 and 40 to 20, and keeps the top byte 0x80.
    MKEnvMapSetFade(0.5f);
    EXPECT_EQ(MKEnvMapGreyWord(), 0x007F7F7Fu);
    EXPECT_EQ(MKEnvMapScaleColour(0x80FF8040u), 0x807F4020u);
    EXPECT_EQ(MKEnvMapDiscVertices(1), 9u);
    EXPECT_EQ(MKEnvMapDiscVertices(6), 381u);
    MKEnvMapStateReset();
}

} // namespace
