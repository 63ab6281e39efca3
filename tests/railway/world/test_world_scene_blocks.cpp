/** @file test_world_scene_blocks.cpp The "COL", "SCO" and "PLS" handlers over blocks from the scene writer:
 *  good blocks land in world units, bad ones are refused and leave every table as it was. */
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/mk_log.h"
#include "engine/scene/mk_scene.h"
#include "railway/world/world_scene_blocks.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

namespace {

using Points = std::vector<std::array<float, 3>>;

// Fixture that fixes the load scale, load offset and current room to known values and loads a
// scene of two models, so a test can work out expected world coordinates by hand: file value x 2,
// plus (10, 20, 30), plus the room's floor for outlines.
class WorldSceneBlocks : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        logLevel_ = MKSetLogLevel(-2); // given back as found: the tests run after these log at it
        WorldSceneReset();
        // Coordinates are multiplied by 100 x 0.02 = 2 on the way in; the values are uneven per
        // axis so that a swapped axis shows up in the checks.
        MKSetModelLoadScale(0.02f);
        MKSetModelLoadOffset(10, 20, 30, 0);
        // Makes room 4 the one loading: outlines land in floors[4] and get (1, 2, 3) added, until
        // a test sets another room.
        WorldSceneSetFloor(4, Vector4(1, 2, 3, 0));
        // A scene of two models to hang trees on.
        const std::vector<uint8_t> ngm = BuildNgm(SampleNgm());
        folder_.Write("scenes/pair.msf", BuildScene({{"MDL", "one", ngm}, {"MDL", "two", ngm}}));
        // A failed ASSERT here makes gtest skip the test body, so the tests can use scene_ without
        // checking it; TearDown still runs.
        ASSERT_EQ(MKSceneLoad("scenes\\pair.msf", &scene_), 1);
        ASSERT_EQ(scene_->modelCount, 2);
    }
    void TearDown() override
    {
        WorldSceneReset();
        MKScenesReset();
        // Restored after the resets, so that anything they log is still held to the quiet level.
        MKSetLogLevel(logLevel_);
        RenderTest::TearDown();
    }
    /** Hands block data to a handler the way the loader does: a header with the size and word. */
    uint32_t Run(MKSceneBlockFn fn, std::vector<uint8_t> data, uint32_t word = 0)
    {
        MKSceneBlockHeader h = {};
        // Taken before the padding below: the size covers only the real data, and a handler has to
        // stop there although the buffer goes on.
        h.dataSize = static_cast<uint32_t>(data.size());
        h.word = word;
        std::strcpy(h.name, "fixture");
        data.resize(data.size() + 72); // the loader's buffer runs on into the next header
        return fn(&h, data.data(), scene_);
    }
    // Turns a 1-based model number, as a "COL" header word carries it, into a model handle. It
    // reads scene_ at each call, so it follows a test that loads another scene into scene_.
    int Model(uint32_t number) const { return MKSceneModelByIndex(scene_, number); }

    MKScene *scene_ = nullptr;
    int logLevel_ = 0;
};

/** A root with two leaves below it. */
std::vector<CollisionBoxSpec> ThreeBoxes()
{
    std::vector<CollisionBoxSpec> n = {CollisionBox(0, 0, 0, 2, 2, 2), CollisionBox(-1, 0, 0, 1, 2, 2),
                                       CollisionBox(1, 0, 0, 1, 2, 2)};
    // Links are indices into this same array, so the root at 0 points to nodes 1 and 2.
    n[0].firstChild = 1;
    n[0].secondChild = 2;
    // A marker that shows the field passes through the handler unchanged.
    n[2].spare = 0xABCD;
    return n;
}

TEST_F(WorldSceneBlocks, CollisionTreeIsScaledMovedAndKeptPerModel)
{
    // The header word 2 picks the scene's second model.
    ASSERT_EQ(Run(LoadCollisionChunk, BuildCollisionBlock(ThreeBoxes()), 2), 1u);
    // The tables differ in their base: collisionBlocks is indexed by the handle itself, modelInfo
    // by the handle less one.
    const int h = Model(2);
    const CollisionNode *tree = GetCollisionBlock(h);
    ASSERT_NE(tree, nullptr);
    // A reference to the live tables, not a snapshot: the node count read through it below goes
    // from 3 to 1 when the tree is replaced.
    const WorldSceneData &d = GetWorldSceneData();
    EXPECT_EQ(d.collisionBlocks[h], tree);
    EXPECT_EQ(d.modelInfo[h - 1].collision, tree);
    EXPECT_EQ(d.modelInfo[h - 1].collisionNodes, 3u);
    EXPECT_EQ(GetCollisionBlock(Model(1)), nullptr);
    // Scale 100 x 0.02 = 2, then the load offset on the centre only.
    EXPECT_FLOAT_EQ(tree[1].centre[0], -2 + 10);
    EXPECT_FLOAT_EQ(tree[1].centre[1], 20);
    EXPECT_FLOAT_EQ(tree[1].centre[2], 30);
    // The half axes are scaled but not moved: sizes 1, 2, 2 become 2, 4, 4.
    EXPECT_FLOAT_EQ(tree[2].axisA[0], 2);
    EXPECT_FLOAT_EQ(tree[2].axisB[1], 4);
    EXPECT_FLOAT_EQ(tree[2].axisC[2], 4);
    // The root's sizes (2, 2, 2) have a diagonal of sqrt(12), doubled by the scale.
    EXPECT_FLOAT_EQ(tree[0].length, 2 * std::sqrt(12.0f));
    EXPECT_EQ(tree[0].firstChild, 1u);
    EXPECT_EQ(tree[0].secondChild, 2u);
    EXPECT_EQ(tree[2].spare, 0xABCDu);

    // A second block for the same model replaces the first (the sanitizer build sees the old one freed).
    ASSERT_EQ(Run(LoadCollisionChunk, BuildCollisionBlock({CollisionBox(5, 0, 0, 1, 1, 1)}), 2), 1u);
    // Fetched again, since tree still points at the block that was replaced. The new centre is 5 x
    // 2 + 10 = 20.
    ASSERT_NE(GetCollisionBlock(h), nullptr);
    EXPECT_FLOAT_EQ(GetCollisionBlock(h)[0].centre[0], 20);
    EXPECT_EQ(d.modelInfo[h - 1].collisionNodes, 1u);

    // A tree can be dropped in two ways, both by handle: here with the model's extra data, and
    // below by clearing the info entry, tried on model 1 with a new tree.
    ReleaseModelExtra(h);
    EXPECT_EQ(GetCollisionBlock(h), nullptr);
    EXPECT_EQ(d.modelInfo[h - 1].collision, nullptr);
    ASSERT_EQ(Run(LoadCollisionChunk, BuildCollisionBlock(ThreeBoxes()), 1), 1u);
    ClearModelInfoEntry(Model(1));
    EXPECT_EQ(GetCollisionBlock(Model(1)), nullptr);
}

TEST_F(WorldSceneBlocks, CollisionTreeGoesToTheSceneModelItNumbersWhereverItsHandleCameFrom)
{
    // A freed handle is handed out again first: the next scene's models are not numbered on from its first one.
    MKModelFree(Model(1));
    const std::vector<uint8_t> ngm = BuildNgm(SampleNgm());
    folder_.Write("scenes/later.msf", BuildScene({{"MDL", "three", ngm}, {"MDL", "four", ngm}}));
    // Keeps the earlier scene reachable; the load below overwrites scene_, and Model() then
    // answers for the later scene.
    MKScene *first = scene_;
    ASSERT_EQ(MKSceneLoad("scenes\\later.msf", &scene_), 1);
    // Precondition of the test: with consecutive handles, a handler that added the number to the
    // first handle would pass as well.
    ASSERT_NE(Model(2), Model(1) + 1) << "the fixture gives the later scene a gap";
    ASSERT_EQ(Run(LoadCollisionChunk, BuildCollisionBlock(ThreeBoxes()), 2), 1u);
    EXPECT_NE(GetCollisionBlock(Model(2)), nullptr);
    EXPECT_EQ(GetCollisionBlock(MKSceneModelByIndex(first, 2)), nullptr) << "the earlier scene's model keeps none";
    // A copy of a model gets a tree of its own, equal to its source's.
    const int copy = MKModelCopy(Model(2), 0);
    ASSERT_EQ(CopyCollisionBlock(Model(2), copy), 1);
    ASSERT_NE(GetCollisionBlock(copy), nullptr);
    EXPECT_NE(GetCollisionBlock(copy), GetCollisionBlock(Model(2)));
    EXPECT_EQ(std::memcmp(GetCollisionBlock(copy), GetCollisionBlock(Model(2)), 3 * sizeof(CollisionNode)), 0);
    // The copy still holds the three-node tree from above, so this call has to remove it, and it
    // still reports 1.
    EXPECT_EQ(CopyCollisionBlock(Model(1), copy), 1);
    EXPECT_EQ(GetCollisionBlock(copy), nullptr) << "copying a model without a tree leaves none";
}
TEST_F(WorldSceneBlocks, TreeOfANodeAnimatedModelIsPassedOver)
{
    // Set before the block arrives, because the handler looks at the flag when it runs. The result
    // is 1, not the 0 of a refused block, yet no tree is stored.
    MKModelGetRecord(Model(1))->flags |= MK_MODEL_NODE_ANIMATING;
    EXPECT_EQ(Run(LoadCollisionChunk, BuildCollisionBlock(ThreeBoxes()), 1), 1u);
    EXPECT_EQ(GetCollisionBlock(Model(1)), nullptr);
}

TEST_F(WorldSceneBlocks, SceneOriginMovesTheLoadOffsetAndIsCopied)
{
    std::vector<uint8_t> data = BuildSceneOriginBlock({{9, 9, 9}, {1.5f, -2, 0.25f}}, 1);
    // Calls the handler directly because Run works on its own copy of the data, which the test
    // could not overwrite afterwards.
    MKSceneBlockHeader h = {};
    h.dataSize = static_cast<uint32_t>(data.size());
    ASSERT_EQ(SetSceneOrigin(&h, data.data(), scene_), 1u);
    std::fill(data.begin(), data.end(), 0xFF); // the loader frees the block data next
    const Vector4 *o = MKGetModelLoadOffset();
    // Element 1 is chosen and negated: 1.5 x 100 x 2 = 300 gives -300. The fixture's offset of 10
    // is replaced, not added to.
    EXPECT_FLOAT_EQ(o->x, -300);
    EXPECT_FLOAT_EQ(o->y, 400);
    EXPECT_FLOAT_EQ(o->z, -50);
    EXPECT_FLOAT_EQ(GetWorldSceneData().sceneOrigin.x, 1.5f);
    EXPECT_EQ(GetWorldSceneData().hasSceneOrigin, 1u);
}

TEST_F(WorldSceneBlocks, FloorOutlineLandsInWorldUnitsAndKeepsSixtyFourPoints)
{
    // The 2 puts two words to skip ahead of the point count, so the handler has to step over them
    // to find it.
    ASSERT_EQ(Run(LoadFloorOutline, BuildFloorOutlineBlock({{0, 0, 1}, {100, 0, 1}, {100, 50, 1}}, 2)), 1u);
    const FloorOutline &f = GetWorldSceneData().floors[4];
    ASSERT_EQ(f.count, 3u);
    // Scale, load offset and room floor add up: 100 x 2 + 10 + 1 = 211.
    EXPECT_FLOAT_EQ(f.points[2].x, 200 + 10 + 1);
    EXPECT_FLOAT_EQ(f.points[2].y, 100 + 20 + 2);
    EXPECT_FLOAT_EQ(f.points[2].z, 2 + 30 + 3);
    uint32_t w;
    // Compares the raw bits of w, which hold a pattern and not a number to be read as a float.
    std::memcpy(&w, &f.points[0].w, 4);
    EXPECT_EQ(w, 0xFF000000u);

    Points many;
    for (int i = 0; i < 65; i++)
        many.push_back({static_cast<float>(i), 0, 0});
    // The 65th point is dropped without refusing the block, and the new outline replaces the three
    // points instead of following them.
    ASSERT_EQ(Run(LoadFloorOutline, BuildFloorOutlineBlock(many)), 1u);
    EXPECT_EQ(f.count, 64u);
    EXPECT_FLOAT_EQ(f.points[63].x, 126 + 10 + 1);

    // Rooms keep their own outlines.
    WorldSceneSetFloor(0, Vector4(0, 50, 0, 0));
    ASSERT_EQ(Run(LoadFloorOutline, BuildFloorOutlineBlock({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})), 1u);
    EXPECT_EQ(GetWorldSceneData().floors[0].count, 4u);
    EXPECT_FLOAT_EQ(GetWorldSceneData().floors[0].points[2].y, 2 + 20 + 50);
    EXPECT_EQ(f.count, 64u);
}

/** One bad block: which handler, its data and header word. */
struct BadBlock {
    const char *what;
    MKSceneBlockFn handler;
    // A function, so each block is built only when its case runs.
    std::function<std::vector<uint8_t>()> data;
    uint32_t word;
};

TEST_F(WorldSceneBlocks, BadBlocksAreRefusedAndChangeNothing)
{
    // Writes a false count over data that still holds three nodes. A node takes 64 bytes, so
    // 0x04000001 of them come to 2^32 + 64, which 32-bit arithmetic would cut to 64 and accept.
    auto withCount = [](uint32_t count) { return [count] { return BuildCollisionBlock(ThreeBoxes(), count); }; };
    // Relinks one node of a good tree. The refused links name the node itself, a lower index or
    // one past the last node, 2. The inner lambda captures by value because the parameters are
    // gone once the outer one returns.
    auto linked = [](uint32_t node, uint32_t first, uint32_t second) {
        return [=] {
            std::vector<CollisionBoxSpec> n = ThreeBoxes();
            n[node].firstChild = first;
            n[node].secondChild = second;
            return BuildCollisionBlock(n);
        };
    };
    // Run takes the header size from the shortened vector, so the handler is told of the cut.
    auto cut = [](std::vector<uint8_t> v, size_t size) {
        v.resize(size);
        return v;
    };
    const Points square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const BadBlock cases[] = {
        {"one node more than the data holds", LoadCollisionChunk, withCount(4), 1},
        {"no nodes", LoadCollisionChunk, withCount(0), 1},
        {"a count that overflows the size", LoadCollisionChunk, withCount(0x04000001u), 1},
        {"a count of 2^32 - 1", LoadCollisionChunk, withCount(0xFFFFFFFFu), 1},
        {"last node cut short", LoadCollisionChunk,
         [&] { return cut(BuildCollisionBlock(ThreeBoxes()), 4 + 64 * 3 - 1); }, 1},
        {"no count", LoadCollisionChunk, [&] { return cut(BuildCollisionBlock(ThreeBoxes()), 3); }, 1},
        {"model number 0", LoadCollisionChunk, withCount(3), 0},
        {"model number past the scene", LoadCollisionChunk, withCount(3), 3},
        {"model number 2^32 - 1", LoadCollisionChunk, withCount(3), 0xFFFFFFFFu},
        {"a node naming itself second", LoadCollisionChunk, linked(1, 0, 1), 1},
        {"a cycle between two leaves", LoadCollisionChunk, linked(2, 1, 0), 1},
        {"a node naming itself first", LoadCollisionChunk, linked(2, 2, 0), 1},
        {"a child past the last node", LoadCollisionChunk, linked(0, 1, 3), 1},
        {"a child at 2^32 - 1", LoadCollisionChunk, linked(0, 0xFFFFFFFFu, 2), 1},
        {"origin block cut short", SetSceneOrigin, [&] { return cut(BuildSceneOriginBlock({}, 0), 20); }, 0},
        {"origin element past the data", SetSceneOrigin,
         [] {
             return BuildSceneOriginBlock({{1, 2, 3}}, 1);
         },
         0},
        {"origin element half inside", SetSceneOrigin,
         [&] {
             return cut(BuildSceneOriginBlock({{1, 2, 3}}, 0), 32);
         },
         0},
        {"origin stride x index past 2^32", SetSceneOrigin,
         [] {
             std::vector<uint8_t> d = BuildSceneOriginBlock({{1, 2, 3}}, 0x10000);
             d[8] = 0, d[9] = 0, d[10] = 1; // stride 0x10000: 32-bit arithmetic would land on 0
             return d;
         },
         0},
        {"outline count past the data", LoadFloorOutline, [&] { return BuildFloorOutlineBlock(square, 0, 5); }, 0},
        {"outline count of 2^32 - 1", LoadFloorOutline, [&] { return BuildFloorOutlineBlock(square, 0, 0xFFFFFFFFu); },
         0},
        {"skipped words past the data", LoadFloorOutline,
         [&] {
             std::vector<uint8_t> d = BuildFloorOutlineBlock(square);
             // These bytes hold the number of words to skip. At four bytes each, 2^32 - 1 of them
             // wrap to -4 in 32 bits, so the position has to be worked out in a wider type.
             d[4] = d[5] = d[6] = d[7] = 0xFF;
             return d;
         },
         0},
        {"outline with no count", LoadFloorOutline, [&] { return cut(BuildFloorOutlineBlock(square, 1), 10); }, 0},
        {"outline of four bytes", LoadFloorOutline, [&] { return cut(BuildFloorOutlineBlock(square), 4); }, 0},
        {"last point cut short", LoadFloorOutline, [&] { return cut(BuildFloorOutlineBlock(square), 12 + 48 - 1); }, 0},
    };
    // A good outline and origin first: the refused blocks must leave them alone.
    ASSERT_EQ(Run(LoadFloorOutline, BuildFloorOutlineBlock({{0, 0, 0}, {7, 0, 0}, {7, 7, 0}})), 1u);
    // A copy, unlike the references elsewhere, so it can be compared byte for byte after each
    // case.
    const FloorOutline before = GetWorldSceneData().floors[4];
    for (const BadBlock &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.handler, c.data(), c.word), 0u);
        for (int model = 1; model <= 2; model++)
            EXPECT_EQ(GetCollisionBlock(Model(model)), nullptr);
        EXPECT_EQ(std::memcmp(&GetWorldSceneData().floors[4], &before, sizeof before), 0);
        EXPECT_FLOAT_EQ(MKGetModelLoadOffset()->x, 10);
        EXPECT_EQ(GetWorldSceneData().hasSceneOrigin, 0u);
    }
    // An origin element of fewer than three floats leaves the offset alone but is not an error.
    EXPECT_EQ(Run(SetSceneOrigin, BuildSceneOriginBlock({{1, 2, 3}}, 0, 2)), 1u);
    EXPECT_FLOAT_EQ(MKGetModelLoadOffset()->x, 10);
    // With no room loading an outline has nowhere to go.
    WorldSceneSetFloor(3 + 5, Vector4());
    EXPECT_EQ(Run(LoadFloorOutline, BuildFloorOutlineBlock(square)), 0u);
}

TEST_F(WorldSceneBlocks, RoomSceneThroughTheLoaderPutsOutlineAndTreesUnderTheOrigin)
{
    // Registers the handlers with the loader, so the blocks below reach them through MKSceneLoad
    // and not through Run.
    WorldSceneBlocksInstall();
    // Clears the fixture's offset, so what the checks see comes from the scene's own origin.
    MKSetModelLoadOffset(0, 0, 0, 0);
    WorldSceneSetFloor(0, Vector4(0, 50, 0, 0));
    SceneBlock model{"MDL", "crate", BuildNgm(SampleNgm())};
    SceneBlock tree{"COL", "crate", BuildCollisionBlock({CollisionBox(100, 100, 0, 1, 1, 1)})};
    // The tree belongs to model 1 of its own scene.
    tree.word = 1;
    // The order matters: the origin sets the load offset that the outline and tree are placed
    // with, and the model has to exist before the tree that names it.
    const std::vector<SceneBlock> blocks = {
        {"SCO", "origin", BuildSceneOriginBlock({{1, 1, 0}}, 0)},
        {"PLS", "floor", BuildFloorOutlineBlock({{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}})},
        model,
        tree,
    };
    folder_.Write("scenes/garage.msf", BuildScene(blocks));
    MKScene *room = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\garage.msf", &room), 1);
    const FloorOutline &f = GetWorldSceneData().floors[0];
    ASSERT_EQ(f.count, 4u);
    // Authored about (100, 100), the origin's (1, 1): the outline runs from -200 to 200 around the origin, 50 further
    // in y.
    EXPECT_FLOAT_EQ(f.points[0].x, -200);
    // 0 x 2 - 200 + 50 = -150: the room's floor is added after the origin's offset.
    EXPECT_FLOAT_EQ(f.points[0].y, -150);
    EXPECT_FLOAT_EQ(f.points[2].x, 200);
    const CollisionNode *t = GetCollisionBlock(MKSceneModelByIndex(room, 1));
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t[0].centre[0], 0);
    // 100 x 2 - 200 = 0: the tree takes the origin's offset but not the room's 50, which goes to
    // outlines only.
    EXPECT_FLOAT_EQ(t[0].centre[1], 0);
}

} // namespace
