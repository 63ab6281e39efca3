/** @file test_draw.cpp Transforms, the vertex-shader choice, lines, dynamic meshes, the deferred list, light choice and
 *  model drawing on the recording device. */

#include "engine/core/mk_tick.h"
#include "engine/render/mk_nodeanim.h"
#include "tests/engine/render/draw_fixture.h"
#include "tools/writers/model_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// Extends DrawTest with an in-memory sample model and a light builder. The tests act on engine
// globals (camera, lights, stages, statistics, game tick) and then read what the recording device
// noted. Those records pile up across calls, so a test clears a list right before the step it
// measures, and some later counts are running totals since the last clear.
class DrawUnitTest : public DrawTest {
protected:
    // Builds the sample file as bytes in memory, parses it and returns the model's handle. The
    // bytes are a local that is freed on return, so the callers work with the model after its
    // source is gone.
    int LoadSample(const char *name = "m")
    {
        std::vector<uint8_t> image = BuildNgm(SampleNgm());
        return MKModelParseSplit(image.data(), image.size(), nullptr, name, 0, 0, nullptr, 0, nullptr, 0);
    }
    // Zeroes the record first, so flags start at 0 and a test switches a light off by setting
    // MK_LIGHT_OFF afterwards. The direction is +z and the colour full white whatever the type.
    static MKLight Light(uint16_t type, float x, float y, float z, float range = 100.0f)
    {
        MKLight l = {};
        l.type = type;
        l.range = range;
        l.position[0] = x, l.position[1] = y, l.position[2] = z;
        l.direction[2] = 1.0f;
        l.colour[0] = l.colour[1] = l.colour[2] = l.colour[3] = 1.0f;
        return l;
    }
};

TEST_F(DrawUnitTest, TwoHundredLinesDrawAsFourBatches)
{
    // Each line has two ends and each end four floats, so 200 lines need 1600 floats.
    std::vector<float> points(200 * 2 * 4, 1.0f);
    EXPECT_EQ(MKDrawLines(200, points.data()), 1);
    std::vector<GfxRecordedCall> draws = Of("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 4u);
    // Full batches hold 64 lines and the last takes the rest: 3 x 64 + 8 = 200.
    const uint32_t expected[4] = {64, 64, 64, 8};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(draws[i].a, (uint32_t)GFX_PT_LINELIST);
        EXPECT_EQ(draws[i].b, expected[i]);
        EXPECT_EQ(draws[i].c, 24u);
    }
}

// Null arguments mean different things in the two modes. Fixed function has nothing to send, since
// the device keeps its transforms, while shader mode still uploads the combined matrix, the world
// rows and the eye as constants.
TEST_F(DrawUnitTest, EmptyTransformsSendNothingFixedAndEverythingWithShaders)
{
    keep_->transforms.clear();
    MKSetTransforms(nullptr, nullptr, nullptr);
    EXPECT_TRUE(keep_->transforms.empty());
    // The identity world and the default view are sent, in that order, and the kept projection is
    // not. That makes two records, the second of them the view.
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_KEEP);
    ASSERT_EQ(keep_->transforms.size(), 2u);
    EXPECT_EQ(keep_->transforms[1].m.m[0], g_mkCamera.view.m[0]);

    MKSetShaderMode(1);
    keep_->constants.clear();
    MKSetTransforms(nullptr, nullptr, nullptr);
    // The world is still the identity from the call above, so the combined matrix is just view
    // times projection.
    MKMatrix chain;
    MKMatrixMultiply(&chain, &g_mkCamera.view, &g_mkCamera.projection);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_FLOAT_EQ(keep_->C(1 + r, c), chain.m[c * 4 + r]) << r << "," << c;
    // The world rows start at register 9, so these two are diagonal entries of the identity world.
    EXPECT_EQ(keep_->C(9, 0), 1.0f);
    EXPECT_EQ(keep_->C(11, 2), 1.0f);
    EXPECT_EQ(keep_->C(13, 0), g_mkCamera.eye.x);
    EXPECT_EQ(keep_->C(12, 0), -999.0f);
}

// Draws two triangles at three places in both modes. Fixed function does it in one draw through
// the stream frequency, shader mode in one draw per matrix, and either way the stream frequency
// and the world transform must be back as they were afterwards.
TEST_F(DrawUnitTest, InstancesDrawInOneDrawOrWithShadersOneDrawEach)
{
    GfxVertexBuffer *vertices = nullptr, *instances = nullptr;
    GfxIndexBuffer *indices = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * 24, 0, GFX_FVF_XYZ | GFX_FVF_NORMAL, GFX_POOL_MANAGED, &vertices), GFX_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &indices), GFX_OK);
    ASSERT_EQ(dev_->CreateVertexBuffer(3 * GFX_INSTANCE_MATRIX_BYTES, 0, 0, GFX_POOL_MANAGED, &instances), GFX_OK);
    for (int i = 0; i < 3; i++) {
        MKMatrix placed = MKIdentityMatrix;
        // The copies stand at x = 10, 20 and 30.
        placed.m[12] = 10.0f * (float)(i + 1);
        std::memcpy(&instances->bytes[(size_t)i * GFX_INSTANCE_MATRIX_BYTES], placed.m, sizeof placed.m);
    }
    MKSetStreamSource(vertices, 24);
    dev_->SetIndices(indices, 0);
    MKSetVertexShader(GFX_FVF_XYZ | GFX_FVF_NORMAL);
    MKMatrix before = MKIdentityMatrix;
    // An x of 5 matches none of the instances, so reading 5 after the draw shows that the world
    // was put back and not left at the last copy.
    before.m[12] = 5.0f;
    for (int shaders : {0, 1}) {
        MKSetShaderMode(shaders);
        MKSetTransforms(&before, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
        // Cleared after the transforms are set, so the counts below cover only the instanced draw.
        dev_->calls.clear();
        keep_->constants.clear();
        EXPECT_EQ(MKDrawIndexedInstances(GFX_PT_TRIANGLELIST, 0, 4, 0, 2, instances, 3), GFX_OK) << shaders;
        EXPECT_EQ(Of("DrawIndexedPrimitive").size(), shaders ? 3u : 1u) << shaders;
        uint32_t frequency = 0;
        dev_->GetStreamSourceFreq(0, &frequency);
        EXPECT_EQ(frequency, 1u) << "later draws are plain again";
        EXPECT_EQ(MKGetCurrentWorld()->m[12], 5.0f) << "the world transform is the caller's again";
        if (shaders) {
            EXPECT_EQ(keep_->C(9, 3), 5.0f) << "the world rows sent last are the caller's";
            EXPECT_TRUE(Of("SetStreamSourceFreq").empty()) << "the shaders place their vertices themselves";
        }
    }
    MKSetShaderMode(0);
    EXPECT_EQ(MKDrawIndexedInstances(GFX_PT_TRIANGLELIST, 0, 4, 0, 2, instances, 4), GFX_ERR_INVALIDCALL)
        << "more instances than matrices";
    // The buffers are unbound before the test drops its references, so the device is not left with
    // them as its current stream and indices.
    MKSetStreamSource(nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    // The casts give the three pointers one common type, without which the braced list has no
    // element type to deduce.
    for (GfxObject *o : {(GfxObject *)vertices, (GfxObject *)indices, (GfxObject *)instances})
        o->Release();
}

// Sets up one directional and three point lights, then checks which shader each mix of vertex
// format, stage numbers and vertex kind selects. The slots that end in + 3 match the three point
// lights; a position-only format gets slot 2 with no such share.
TEST_F(DrawUnitTest, ShaderChoiceFollowsFormatStagesAndPointLights)
{
    // The shaders must exist before the table's slots can be turned into handles.
    MKVertexShadersCreate(0);
    MKSetShaderMode(1);
    MKSetLighting(1);
    g_mkLightCount = 4;
    g_mkLights[0] = Light(MK_LIGHT_DIRECTIONAL, 0, 0, 0);
    for (int i = 1; i < 4; i++)
        g_mkLights[i] = Light(MK_LIGHT_POINT, (float)i, 0, 0, 50.0f);
    EXPECT_EQ(MKLightsApplyMask(0xF), 4);
    // Point light constants: position, -3 / range; colour with w 3.
    EXPECT_FLOAT_EQ(keep_->C(19, 3), -3.0f / 50.0f);
    EXPECT_EQ(keep_->C(20, 3), 3.0f);
    // The directional light was given direction z = 1, and the constant holds the reverse of it.
    EXPECT_EQ(keep_->C(15, 2), -1.0f);

    struct Case {
        uint32_t format;
        int base, env, second, kind;
        int slot; ///< -1: the format itself
    } cases[] = {
        {GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1, 0, -1, -1, 0, 11 + 3},
        {GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1, 0, 1, -1, 2, 11 + 64 + 8 + 3},
        {GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1, 0, 1, 2, 1, 11 + 32 + 16 + 3},
        {GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1, -1, 0, -1, 0, 11 + 24 + 3},
        {GFX_FVF_XYZ, 0, -1, -1, 0, 2},
        {GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE | GFX_FVF_TEX1, 0, -1, -1, 0, -1},
        {GFX_FVF_XYZ | GFX_FVF_DIFFUSE, 0, -1, -1, 0, -1},
    };
    // Neighbouring cases resolve to different shaders, so the rule that an unchanged choice is not
    // sent again cannot swallow the one call each case expects. Keep that in mind when adding or
    // reordering rows.
    for (const Case &c : cases) {
        MKSetVertexShader(c.format);
        g_mkStages.base = c.base, g_mkStages.env = c.env, g_mkStages.second = c.second;
        g_mkStages.currentType = 0;
        g_mkVertexKind = c.kind;
        dev_->calls.clear();
        MKSelectVertexShader();
        std::vector<GfxRecordedCall> sets = Of("SetVertexShader");
        ASSERT_EQ(sets.size(), 1u);
        // One device call takes either a shader handle or a plain vertex format, so slot -1
        // expects the format itself to be passed through.
        EXPECT_EQ(sets[0].a, c.slot < 0 ? c.format : MKVertexShaderHandle(c.slot)) << c.slot;
        EXPECT_EQ(Of("SetPixelShader").size(), 1u);
        // An unchanged choice is not sent again.
        dev_->calls.clear();
        MKSelectVertexShader();
        EXPECT_EQ(Of("SetVertexShader").size(), 0u);
    }
}

// Ranks lights for one model, then applies a mask by both routes. Light numbers passed to
// MKLightInfluence start at 1 while array indices and mask bits start at 0, so light 4 is
// g_mkLights[3].
TEST_F(DrawUnitTest, LightChoiceAndFixedFunctionMask)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    // The model needs a light group to be lit at all; with 0, further down, nothing is chosen.
    m->lightGroups = 1;
    MKModelSetPosition3(h, 0, 0, 0);
    g_mkLightCount = 40; // more than a mask can name: clamped
    EXPECT_EQ(MKLightsCount(), 32);
    g_mkLightCount = 12;
    for (int i = 0; i < 10; i++)
        g_mkLights[i] = Light(MK_LIGHT_DIRECTIONAL, 0, 0, 0);
    g_mkLights[3].flags = MK_LIGHT_OFF;
    g_mkLights[10] = Light(MK_LIGHT_POINT, 5000, 0, 0, 10.0f); // out of reach
    g_mkLights[11] = Light(MK_LIGHT_POINT, 0, 0, 0, 1000.0f);
    // Light 4 is switched off and light 11 stands 5000 away with a range of 10, so neither has
    // influence. Light 12 sits on the model and scores above 200, yet still below the directional
    // lights' 255.
    EXPECT_EQ(MKLightInfluence(4, h), 0);
    EXPECT_EQ(MKLightInfluence(11, h), 0);
    EXPECT_GT(MKLightInfluence(12, h), 200);
    uint32_t chosen = 0, rest = 0;
    MKLightsChooseForModel(h, 0, &chosen, &rest);
    // Nine directional lights at 255, higher numbers first: lights 10, 9, 8, 7, 6, 5, 3, 2 win.
    EXPECT_EQ(chosen, 0x3F6u);
    // The rest are the usable lights that did not fit in the eight: bit 0 is light 1, the
    // directional light that lost the tie, and bit 11 is light 12, the point light. Lights 4 and
    // 11 are in neither mask.
    EXPECT_EQ(rest, 0x801u);
    m->lightGroups = 0;
    // The second result may be null when the caller does not want the leftovers.
    MKLightsChooseForModel(h, 0, &chosen, nullptr);
    EXPECT_EQ(chosen, 0u);

    MKSetLighting(1);
    keep_->enables.clear();
    EXPECT_EQ(MKLightsApplyMask(0x5), 8);
    // One enable call goes out per light in the list: ten offs and two ons for mask 0x5, whose
    // bits are 0 and 2. With the offs first, lights from the old and the new choice are not on
    // together.
    ASSERT_EQ(keep_->enables.size(), 12u);
    // Offs first, then ons.
    EXPECT_EQ(keep_->enables[0], std::make_pair(1u, 0));
    EXPECT_EQ(keep_->enables[10], std::make_pair(0u, 1));
    EXPECT_EQ(keep_->enables[11], std::make_pair(2u, 1));
    MKSetLighting(0);
    MKSetShaderMode(1);
    keep_->constants.clear();
    // With lighting off in shader mode the mask is not followed light by light; a fixed set of
    // four constants is sent instead.
    EXPECT_EQ(MKLightsApplyMask(0x5), 1);
    EXPECT_EQ(keep_->constants.size(), 4u);
    EXPECT_EQ(keep_->C(16, 0), 0.0f);
}

// Walks a dynamic mesh through lock, unlock, draw and release. Its buffers are used in turn:
// unlocking moves next on by one and wraps at bufferCount, here 0, 1, 0.
TEST_F(DrawUnitTest, DynamicMeshes)
{
    MKMesh mesh = {};
    void *v = nullptr;
    uint16_t *ix = nullptr;
    EXPECT_EQ(MKLockMesh(&mesh, &v, &ix), 0); // no vertices
    mesh.maxVertices = 30;
    mesh.vertexSize = 12;
    mesh.indexCount = 60;
    mesh.type = GFX_PT_TRIANGLELIST;
    mesh.format = GFX_FVF_XYZ;
    mesh.bufferCount = 2;
    ASSERT_EQ(MKLockMesh(&mesh, &v, &ix), 1);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(MKUnlockMesh(&mesh), 1);
    EXPECT_EQ(mesh.next, 1u);
    ASSERT_EQ(MKLockMesh(&mesh, &v, &ix), 1);
    MKUnlockMesh(&mesh);
    EXPECT_EQ(mesh.next, 0u);
    // Two locks on two buffers make two creations in total, so coming round again reuses what is
    // there.
    EXPECT_EQ(Of("CreateVertexBuffer").size(), 2u);
    dev_->calls.clear();
    EXPECT_EQ(MKRenderMesh(&mesh, 0, 7), 1);
    std::vector<GfxRecordedCall> draws = Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].c, 7u);
    // With no count and no default count the draw is empty but succeeds.
    EXPECT_EQ(MKRenderMesh(&mesh, 0, 0), 1);
    // Still one from the draw before: the empty draw succeeds without reaching the device.
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 1u);
    MKMesh none = {};
    EXPECT_EQ(MKRenderMesh(&none, 0, 1), 0);
    MKReleaseMesh(&mesh);
    EXPECT_EQ(mesh.vertexBuffers[0], nullptr);
}

// The list runs from the largest key to the smallest, with flagged models ahead of the rest. The
// expected order is first, a at 80, b at 50, a at 50, then the environment-map item at 20.
TEST_F(DrawUnitTest, DeferredOrder)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    MKSetMaxDeferredItems(4096);
    MKMatrix world = MKIdentityMatrix;
    // The list keeps pointers to these local copies, as the check against &b shows, so they must
    // outlive it until MKRenderDeferredItems empties it. They also share the original's buffers
    // and must not be released as models.
    MKModel a = *m, b = *m, first = *m;
    a.attachedCount = b.attachedCount = first.attachedCount = 0;
    first.flags |= MK_MODEL_DEFERRED_FIRST;
    MKDeferModel(&a, 1, 50.0f, &world, 0);
    MKDeferModel(&b, 1, 50.0f, &world, 0);
    MKDeferModel(&a, 1, 80.0f, &world, 0);
    // At distance 10 this would sort last; the flag replaces its key so that it leads.
    MKDeferModel(&first, 1, 10.0f, &world, 0);
    MKDeferEnvMapModel(h, 20.0f);
    const MKDeferredItem *it = MKDeferredHead();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->key, MK_DEFER_FIRST_KEY);
    it = it->next;
    EXPECT_EQ(it->key, 80.0f);
    it = it->next;
    EXPECT_EQ(it->model, &b); // equal keys: the newer first
    EXPECT_EQ(it->next->model, &a);
    EXPECT_EQ(it->next->next->type, (uint32_t)MK_DEFER_ENVMAP);
    // Filling the table: the 4097th is lost.
    for (int i = MKDeferredCount(); i < 4096; i++)
        MKDeferEnvMapModel(h, 1.0f);
    EXPECT_EQ(MKDeferredCount(), 4096);
    // A key this large would sort ahead of the ordinary items, so the unchanged count and head
    // show that a full table drops the newcomer rather than an old entry.
    MKDeferEnvMapModel(h, 1e9f);
    EXPECT_EQ(MKDeferredCount(), 4096);
    EXPECT_EQ(MKDeferredHead()->key, MK_DEFER_FIRST_KEY);
    // A full table is kept; the next view starts empty.
    EXPECT_EQ(MKSetMaxDeferredItems(16), 0);
    // Drawing the list also empties it, and only then is the new capacity accepted; with items
    // waiting the same call answered 0.
    MKRenderDeferredItems();
    EXPECT_EQ(MKDeferredCount(), 0);
    EXPECT_EQ(MKDeferredHead(), nullptr);
    EXPECT_EQ(MKSetMaxDeferredItems(16), 1);
    EXPECT_EQ(MKDeferredCapacity(), 16);
}

// Takes one model through the paths of MKRenderModel in turn: drawn at once, culled, deferred,
// forced to draw, skipped as linked, and a dummy. The statistics are not cleared until the linked
// step, so the earlier counts add up.
TEST_F(DrawUnitTest, RenderModelCountsCullsDefersAndDraws)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    MKModelSetPosition3(h, 0, 500, 0);
    dev_->calls.clear();
    EXPECT_EQ(MKRenderModel(h), 1);
    EXPECT_EQ(g_mkRenderStats.drawn, 1u);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 2u);
    // Behind the camera: culled, counted, nothing drawn; the simple form answers 1 too.
    MKModelSetPosition3(h, 0, -5000, 0);
    dev_->calls.clear();
    EXPECT_EQ(MKRenderModel(h), 1);
    EXPECT_EQ(MKRenderModelSimple(h, 0xFFFFFFFFu), 1);
    // Two calls were culled but the count is 1, so only one of the two forms adds to the
    // statistics.
    EXPECT_EQ(g_mkRenderStats.culled, 1u);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 0u);
    // A see-through model goes to the list, and is drawn from it with depth writes off.
    MKModelSetPosition3(h, 0, 500, 0);
    m->alpha = 0.5f;
    EXPECT_EQ(MKRenderModel(h), 1);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 0u);
    EXPECT_EQ(MKDeferredCount(), 1);
    MKRenderDeferredItems();
    // The calls were last cleared before the culled draws, so the step from 0 to 2 comes from the
    // deferred list alone, one draw for each of the model's two parts.
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 2u);
    // With the no-defer flag it is drawn at once.
    MKSetNoDefer(1);
    dev_->calls.clear();
    MKRenderModel(h);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), 2u);
    EXPECT_EQ(MKDeferredCount(), 0);
    // The flag is global and would change how the steps below are drawn.
    MKSetNoDefer(0);
    // Linked models are their parent's to draw; dummies go to the list.
    m->flags |= MK_MODEL_LINKED;
    MKRenderStatsClear();
    EXPECT_EQ(MKRenderModel(h), 1);
    // A linked model is turned away before it is even counted as submitted.
    EXPECT_EQ(g_mkRenderStats.submitted, 0u);
    m->flags &= ~MK_MODEL_LINKED;
    int dummy = MKModelCreateDummy(1.0f, 0, 0, 0);
    MKModelSetPosition3(dummy, 0, 100, 0);
    MKRenderModel(dummy);
    ASSERT_NE(MKDeferredHead(), nullptr);
    EXPECT_EQ(MKDeferredHead()->type, (uint32_t)MK_DEFER_ENVMAP);
    // The key is a scaled squared distance: the dummy is 100 away, and 0.985 x 100 x 100 = 9850.
    EXPECT_NEAR(MKDeferredHead()->key, 0.985f * 10000.0f, 1.0f);
}

TEST_F(DrawUnitTest, WithoutACharacterLayerASkinnedModelIsDrawnAsModelled)
{
    // A model linked to a character that no installed layer holds: culled by its own sphere, placed by
    // its own matrix, posed by identity bones, copied and animated without one.
    NgmModel named = SampleNgm();
    named.nodeNames = {"root", "arm"};
    std::vector<uint8_t> image = BuildNgm(named);
    int h = MKModelParseSplit(image.data(), image.size(), nullptr, "figure", 0, 0, nullptr, 0, nullptr, 0);
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->skinType, 3);
    m->nodeNames[0] = 1;
    MKModelSetPosition3(h, 0, 500, 0);
    Vector4 sphere;
    MKModelGetBoundingSphere(h, &sphere, 1);
    // The last argument asks for the sphere in world space, so its centre is the model's own
    // centre moved by the position's 500.
    EXPECT_EQ(sphere.y, 500.0f + m->sphere.y);
    dev_->calls.clear();
    EXPECT_EQ(MKRenderModel(h), 1);
    EXPECT_EQ(g_mkRenderStats.drawn, 1u);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), (size_t)m->partCount);
    ASSERT_NE(m->vertexCopy, nullptr);
    const auto &drawn = m->vertexBuffer->bytes;
    // Identity bones move nothing, so the skinned vertices written for the draw must equal the
    // untouched copy byte for byte.
    EXPECT_EQ(std::memcmp(drawn.data(), m->vertexCopy, drawn.size()), 0);
    const int copy = MKModelCopy(h, 0);
    EXPECT_NE(copy, 0);
    EXPECT_EQ(MKAnimateAll(1), 1);
    MKModelSetPosition3(copy, 0, 500, 0);
    EXPECT_EQ(MKRenderModel(copy), 1);
}

// Bit i of the mask stands for part i: mask 2 draws the second part alone, 3 draws both and 0
// draws none.
TEST_F(DrawUnitTest, PartMaskSelectsPartsByBit)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    // MKModelDrawParts is called directly here, without MKRenderModel around it, so the test sets
    // the transforms itself.
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    for (uint32_t mask : {1u, 2u, 3u, 0u}) {
        dev_->calls.clear();
        MKModelDrawParts(m, 0, mask);
        EXPECT_EQ(Of("DrawIndexedPrimitive").size(), (size_t)__builtin_popcount(mask)) << mask;
    }
    dev_->calls.clear();
    MKModelDrawParts(m, 0, 2u);
    std::vector<GfxRecordedCall> draws = Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, (uint32_t)((m->parts[1].flags & MK_PART_STRIP) ? GFX_PT_TRIANGLESTRIP : GFX_PT_TRIANGLELIST));
}

TEST_F(DrawUnitTest, AnimationFrames)
{
    MKModelPart part = {};
    part.frameCount = 4;
    part.ticksPerFrame = 1;
    // With four frames, looping repeats after 4 ticks and playing once holds frame 3. Ping-pong
    // turns without showing either end twice, so it repeats after 2 x 3 = 6 ticks: tick 5 gives
    // frame 1 and tick 6 gives frame 0.
    const int loop[] = {0, 1, 2, 3, 0, 1}, once[] = {0, 1, 2, 3, 3, 3}, pingPong[] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (uint32_t t = 0; t < 6; t++)
        EXPECT_EQ(MKPartAnimationFrame(&part, t), loop[t]);
    part.flags = MK_PART_PLAY_ONCE;
    for (uint32_t t = 0; t < 6; t++)
        EXPECT_EQ(MKPartAnimationFrame(&part, t), once[t]);
    part.flags = MK_PART_PING_PONG;
    for (uint32_t t = 0; t < 8; t++)
        EXPECT_EQ(MKPartAnimationFrame(&part, t), pingPong[t]);
    // The ping-pong flag is still set, so tick 5 must give 1 as in its table.
    part.ticksPerFrame = 0; // taken as one tick
    EXPECT_EQ(MKPartAnimationFrame(&part, 5), 1);
}

// A record holds the type, the period in ticks, one over the period, a scale and an offset. The
// value depends on the global game tick, which each check sets first.
TEST_F(DrawUnitTest, AnimatedValues)
{
    // A triangle of period 50 rises from 0 to 1 over 50 ticks and falls back over the next 50.
    MKAnimatedValue tri = {2, 50.0f, 0.02f, 1.0f, 0.0f};
    struct Case {
        uint32_t tick;
        float value;
    } triangle[] = {{0, 0.0f}, {25, 0.5f}, {49, 0.98f}, {50, 1.0f}, {75, 0.5f}, {99, 0.02f}, {100, 0.0f}, {125, 0.5f}};
    for (const Case &c : triangle) {
        MKSetGameTick(c.tick);
        EXPECT_NEAR(MKAnimatedValueAt(&tri), c.value, 1e-4f) << "tick " << c.tick;
    }
    // Scale and offset apply to every type; no record and type 0 give 0, unscaled.
    MKAnimatedValue saw = {1, 50.0f, 0.02f, 2.0f, 0.5f};
    MKSetGameTick(75);
    // Tick 75 is one and a half periods, so the sawtooth stands at 0.5; scale 2 and offset 0.5
    // make it 1.5.
    EXPECT_NEAR(MKAnimatedValueAt(&saw), 0.5f * 2.0f + 0.5f, 1e-4f);
    MKAnimatedValue sine = {3, 40.0f, 0.025f, 1.0f, 0.0f};
    MKSetGameTick(10); // a quarter turn
    EXPECT_NEAR(MKAnimatedValueAt(&sine), 1.0f, 1e-4f);
    MKAnimatedValue none = {0, 50.0f, 0.02f, 2.0f, 0.5f};
    EXPECT_EQ(MKAnimatedValueAt(&none), 0.0f);
    EXPECT_EQ(MKAnimatedValueAt(nullptr), 0.0f);
    // A zero period stands still at the start instead of dividing by zero.
    MKAnimatedValue still = {2, 0.0f, 0.0f, 1.0f, 0.25f};
    EXPECT_EQ(MKAnimatedValueAt(&still), 0.25f);
    // The tick is global, so it is put back to 0 for whatever runs next.
    MKSetGameTick(0);
}

TEST_F(DrawUnitTest, DebugCircleFacesTheCameraAndWireBoxHasTwelveEdges)
{
    const Vector4 centre(1, 50, 2);
    EXPECT_EQ(MKDrawDebugCircle(&centre, 3.0f, 0xFF00FF00u), 1);
    // Points come in pairs, one pair per line, so 64 points are 32 separate segments; the end of
    // the last must meet the start of the first.
    ASSERT_EQ(keep_->linePoints.size(), 64u);
    for (const Vector4 &p : keep_->linePoints) {
        Vector4 d = p.Subtract(centre);
        EXPECT_NEAR(d.Length(), 3.0f, 1e-4f);
        EXPECT_NEAR(MKDot3(d, g_mkCamera.forward), 0.0f, 1e-4f) << "in the plane facing the camera";
    }
    EXPECT_NEAR(keep_->linePoints[63].Subtract(keep_->linePoints[0]).Length(), 0.0f, 1e-4f) << "closed";

    keep_->linePoints.clear();
    const Vector4 low(-1, 10, -2), high(1, 12, 2);
    EXPECT_EQ(MKDrawWireBox(&low, &high, 0xFFFFFFFFu), 1);
    // Twelve edges with two ends each.
    ASSERT_EQ(keep_->linePoints.size(), 24u);
    for (size_t i = 0; i < 24; i += 2) {
        Vector4 d = keep_->linePoints[i + 1].Subtract(keep_->linePoints[i]);
        // Counts the axes on which the two ends differ: an edge gives 1, a face diagonal would
        // give 2 and a point 0.
        int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(axes, 1) << "each edge runs along one axis";
        for (const Vector4 &p : {keep_->linePoints[i], keep_->linePoints[i + 1]})
            EXPECT_TRUE((p.x == low.x || p.x == high.x) && (p.y == low.y || p.y == high.y) &&
                        (p.z == low.z || p.z == high.z));
    }
}

TEST_F(DrawUnitTest, ShellPassDrawsEightFainterShellsWithShadersOnly)
{
    int h = LoadSample();
    ASSERT_NE(h, 0);
    EXPECT_EQ(MKRenderModelShells(h, 31.0f), 0) << "no shells by fixed function";
    MKSetShaderMode(1);
    ASSERT_EQ(MKVertexShadersCreate(0), 1);
    dev_->calls.clear();
    keep_->constants.clear();
    EXPECT_EQ(MKRenderModelShells(h, 31.0f), 1);
    // The last pass leaves its constants behind: scale 1.16, weight 31 / 31 x 0.9^7.
    EXPECT_NEAR(keep_->C(19, 0), 1.16f, 1e-5f);
    // The passes fade by 0.9 each, so the eighth has been scaled seven times: about 0.478.
    EXPECT_NEAR(keep_->C(20, 0), std::pow(0.9f, 7.0f), 1e-4f);
    const MKModel *m = MKModelGetRecord(h);
    int drawable = 0;
    // Parts with too few primitives are skipped in every shell, so only the others count towards
    // the expected draws.
    for (int i = 0; i < m->partCount; i++)
        drawable += !MKPartTooFewPrimitives(&m->parts[i]);
    EXPECT_EQ(Of("DrawIndexedPrimitive").size(), (size_t)(MK_SHELL_PASSES * drawable));
    // Other shaders may be set during the pass as well, so the test asks only that slot 4 turns up
    // among them.
    bool slot4 = false;
    for (const GfxRecordedCall &c : Of("SetVertexShader"))
        slot4 |= c.a == MKVertexShaderHandle(4);
    EXPECT_TRUE(slot4);
}

// The placement is already relative to the camera, so the view must be the identity. The pivot is
// taken off the position: (5, 6, 70) - (1, 2, 3) = (4, 4, 67). Mirroring flips the pivot's y and
// z, so they are added instead: 6 + 2 = 8 and 70 + 3 = 73.
TEST_F(DrawUnitTest, ViewSpacePlacementsDrawUnderTheIdentityView)
{
    int h = LoadSample();
    ASSERT_NE(h, 0);
    MKModel *m = MKModelGetRecord(h);
    m->pivot = Vector4(1, 2, 3);
    const Vector4 at(5, 6, 70);
    struct Case {
        int mirror;
        float x, y, z, m5;
    } cases[] = {{0, 4, 4, 67, 1}, {1, 4, 8, 73, -1}};
    for (const Case &c : cases) {
        keep_->transforms.clear();
        ASSERT_EQ(MKRenderModelViewSpace(h, &at, 0, 0, 0, c.mirror), 1);
        // These point into the recorded list and stay valid only while nothing more is recorded.
        // The loop runs to the end, so they finish on the last world and view sent.
        const GfxMatrix *world = nullptr, *view = nullptr;
        for (const KeepingDevice::Transform &t : keep_->transforms) {
            if (t.type == GFX_TS_WORLD)
                world = &t.m;
            if (t.type == GFX_TS_VIEW)
                view = &t.m;
        }
        ASSERT_TRUE(world && view);
        EXPECT_FLOAT_EQ(world->m[12], c.x);
        EXPECT_FLOAT_EQ(world->m[13], c.y);
        EXPECT_FLOAT_EQ(world->m[14], c.z);
        EXPECT_FLOAT_EQ(world->m[5], c.m5);
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(view->m[i], MKIdentityMatrix.m[i]);
    }
    EXPECT_GT(Of("DrawIndexedPrimitive").size(), 0u);
}

} // namespace

namespace {

/** Notes, at each indexed draw, the part (its first index), the world translation and the lights on. */
class SigningDevice : public KeepingDevice {
public:
    struct Draw {
        uint32_t startIndex;
        float x, y, z;
        uint32_t lights;
        // Orders draws field by field so that two lists can be sorted and compared whatever order
        // they were made in. The floats are compared exactly, so both ways of drawing must reach
        // the very same translation.
        bool operator<(const Draw &o) const
        {
            return std::tie(startIndex, x, y, z, lights) < std::tie(o.startIndex, o.x, o.y, o.z, o.lights);
        }
        bool operator==(const Draw &o) const { return !(*this < o) && !(o < *this); }
    };
    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount) override
    {
        // The state is read back from the device at the moment of the draw, so the record shows
        // what the draw really used and not what the caller meant to set.
        GfxMatrix world;
        GetTransform(GFX_TS_WORLD, &world);
        uint32_t lights = 0;
        for (uint32_t i = 0; i < 8; i++) {
            int on = 0;
            // A light whose state cannot be read counts as off.
            if (GetLightEnable(i, &on) == GFX_OK && on)
                lights |= 1u << i;
        }
        draws.push_back(Draw{startIndex, world.m[12], world.m[13], world.m[14], lights});
        return KeepingDevice::DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    }
    std::vector<Draw> draws;
};

// Runs the same fixture on a SigningDevice, to compare drawing a model place by place with drawing
// it part by part.
class PlacementsTest : public DrawUnitTest {
protected:
    void SetUp() override
    {
        DrawUnitTest::SetUp();
        // The base SetUp has to run first, as it makes the device released here. The fixture's
        // pointers and the engine's global must then all name the new device, or draws and checks
        // would go to different objects. What the base sent to the first device is not sent again.
        keep_->Release();
        sign_ = new SigningDevice();
        keep_ = sign_;
        dev_ = sign_;
        g_pD3DDevice = dev_;
    }
    /** The draws of one model put at each place by MKRenderModel, then by MKRenderModelPlacements. */
    std::pair<std::vector<SigningDevice::Draw>, std::vector<SigningDevice::Draw>>
    BothWays(int h, const MKModelPlacement *places, int count)
    {
        sign_->draws.clear();
        for (int i = 0; i < count; i++) {
            MKModelSetPositionAbs(h, &places[i].position);
            MKModelSetRotation3(h, places[i].rotation[0], places[i].rotation[1], places[i].rotation[2]);
            MKRenderModel(h);
        }
        // Copied before the list is cleared for the second way of drawing.
        std::vector<SigningDevice::Draw> whole = sign_->draws;
        sign_->draws.clear();
        EXPECT_EQ(MKRenderModelPlacements(h, places, count), 1);
        return {whole, sign_->draws};
    }
    SigningDevice *sign_ = nullptr;
};

TEST_F(PlacementsTest, PlacementsDrawWhatWholeDrawsDrawPartByPart)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    ASSERT_EQ(m->partCount, 2);
    // A point light that reaches the first place only, so each place has its own lights.
    m->lightGroups = 1;
    g_mkLightCount = 1;
    g_mkLights[0] = Light(MK_LIGHT_POINT, -150, 800, 0, 20.0f);
    MKSetLighting(1);
    // Three of the four places are in view, so the two parts give 3 x 2 = 6 draws either way.
    const MKModelPlacement places[4] = {{Vector4(-150, 800, 0), {0, 0, 30}},
                                        {Vector4(0, 800, 0), {0, 0, 0}},
                                        {Vector4(0, -5000, 0), {0, 0, 0}}, // behind the camera
                                        {Vector4(150, 820, 0), {0, 0, 90}}};
    MKRenderStatsClear();
    auto [whole, parted] = BothWays(h, places, 4);
    ASSERT_EQ(whole.size(), 6u);
    // Both ways count alike: four submitted and one culled in each, so 8 and 2 together.
    EXPECT_EQ(g_mkRenderStats.submitted, 8u);
    EXPECT_EQ(g_mkRenderStats.culled, 2u);
    EXPECT_NE(whole[0].lights, whole[2].lights) << "the light reaches one place only";
    // The same draws, part by part: each part over every place before the next part.
    ASSERT_EQ(parted.size(), 6u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(parted[i].startIndex, parted[0].startIndex) << i;
        EXPECT_EQ(parted[3 + i].startIndex, parted[3].startIndex) << i;
    }
    EXPECT_NE(parted[0].startIndex, parted[3].startIndex);
    // The whole draws run place by place and the others part by part, so both lists are sorted
    // before they are compared.
    std::sort(whole.begin(), whole.end());
    std::sort(parted.begin(), parted.end());
    EXPECT_EQ(whole, parted);
}

TEST_F(PlacementsTest, ModelsTheDeferredListWouldSplitAreDrawnWholeAtEachPlace)
{
    int h = LoadSample();
    MKModel *m = MKModelGetRecord(h);
    const MKModelPlacement places[2] = {{Vector4(-40, 500, 0), {0, 0, 0}}, {Vector4(40, 500, 0), {0, 0, 0}}};
    // See-through: each place goes to the deferred list whole, nothing is drawn now.
    m->alpha = 0.5f;
    auto [whole, parted] = BothWays(h, places, 2);
    EXPECT_TRUE(whole.empty());
    EXPECT_TRUE(parted.empty());
    // Two places, each deferred once by either way.
    EXPECT_EQ(MKDeferredCount(), 4);
    // With the no-defer flag the same model goes part by part like any other.
    MKSetNoDefer(1);
    std::tie(whole, parted) = BothWays(h, places, 2);
    ASSERT_EQ(parted.size(), 4u);
    EXPECT_EQ(parted[0].startIndex, parted[1].startIndex);
    MKSetNoDefer(0);
    // No places, or a model handle of 0, is refused with 0.
    EXPECT_EQ(MKRenderModelPlacements(h, nullptr, 2), 0);
    EXPECT_EQ(MKRenderModelPlacements(0, places, 2), 0);
}

} // namespace
