/** @file test_projector.cpp Projector lights on the recording device: which models a cone reaches, the receiver lists
 *  and their limit, the texture matrix, and the draw that empties the lists. */

#include "engine/render/mk_projector.h"
#include "tests/engine/render/draw_fixture.h"
#include "tools/writers/model_samples.h"

#include <cmath>

namespace {

// Runs projector lights against a device that records its calls. Most tests add a projector with
// Downwards, offer it spheres or loaded models, and check the answers and the shared table
// g_mkProjectors; MKProjectorsRender then draws the collected receivers and empties their lists.
// The table and the projection switch are global, so SetUp and TearDown clear the one and set the
// other around each test. The last test needs no projector: it follows the device states through
// save, set-up and restore of the projected mask.
class ProjectorTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        MKProjectorsClear();
        MKProjectorsSetProjection(1);
    }
    void TearDown() override
    {
        MKProjectorsClear();
        MKProjectorsSetProjection(0);
        DrawTest::TearDown();
    }
    int LoadAt(float x, float y, float z)
    {
        std::vector<uint8_t> image = BuildNgm(SampleNgm());
        int h = MKModelParseSplit(image.data(), image.size(), nullptr, "m", 0, 0, nullptr, 0, nullptr, 0);
        MKModel *m = MKModelGetRecord(h);
        // Replacing the sample's own bounds makes reach depend on the position alone. The cached
        // flag is cleared last, so that a sphere worked out from earlier values is not reused.
        m->sphere = Vector4(0, 0, 0, 1.0f); // a unit sphere around the position
        m->pivot = Vector4(0, 0, 0);
        MKModelSetPosition3(h, x, y, z);
        m->flags &= ~MK_MODEL_SPHERE_CACHED;
        return h;
    }
    /** A projector 10 above the origin shining straight down with a 20-degree half angle. */
    static int Downwards()
    {
        // The length is 5, not 1, so the -1 checked in ConeReachesWhatItHolds shows that the
        // direction is normalised.
        const Vector4 down(0, 0, -5);
        return MKProjectorAdd(7, 20.0f, 50.0f, 0, 0, 10, 1, &down);
    }
};

TEST_F(ProjectorTest, ConeReachesWhatItHolds)
{
    int p = Downwards();
    ASSERT_EQ(p, 1);
    EXPECT_FLOAT_EQ(g_mkProjectors[0].direction.z, -1.0f); // stored unit length
    EXPECT_NEAR(g_mkProjectors[0].inverseSin, 1.0f / 0.34202015f, 1e-4f);
    // At depth 10, the sphere at x 9 lies (9 - 3.64) x cos 20 = 5.0 from the cone's side, more
    // than its radius of 1. The last sphere is 55 from the apex, so even its near side, at 54, is
    // past the range of 50.
    struct Case {
        float sphere[4];
        int reached;
    } cases[] = {
        {{0, 0, 0, 1}, 1},   // on the axis
        {{3, 0, 0, 1}, 1},   // inside the cone (tan 20 x 10 = 3.6)
        {{9, 0, 0, 1}, 0},   // well outside it
        {{0, 0, 20, 1}, 0},  // behind the apex
        {{0, 0, -45, 1}, 0}, // beyond the range
    };
    for (const Case &c : cases)
        EXPECT_EQ(MKProjectorReachesPoint(p, c.sphere), c.reached) << c.sphere[0] << " " << c.sphere[2];
    MKProjectorEnable(p, 0);
    EXPECT_EQ(MKProjectorReachesPoint(p, cases[0].sphere), 0);
    MKProjectorEnable(p, 1);
    EXPECT_EQ(MKProjectorReachesPoint(p, cases[0].sphere), 1);
    EXPECT_EQ(MKProjectorReachesPoint(2, cases[0].sphere), 0) << "no such projector";
    // The cone setter takes an eighth of the angle it is given.
    MKProjectorSetCone(p, 8.0f, 50.0f);
    EXPECT_FLOAT_EQ(g_mkProjectors[0].halfAngle, 1.0f);
    // With a half angle of 1 degree the cone's radius at depth 10 is only 0.17, while the sphere
    // at x 3 begins at x 2.
    EXPECT_EQ(MKProjectorReachesPoint(p, cases[1].sphere), 0);
    // Counts from 1 because p already holds a slot.
    for (int i = 1; i < MK_PROJECTORS_MAX; i++)
        EXPECT_NE(Downwards(), 0);
    EXPECT_EQ(Downwards(), 0) << "the table holds sixteen";
}

TEST_F(ProjectorTest, ReceiversJoinReachingProjectorsUpToTheLimit)
{
    int near = LoadAt(0, 0, 0), far = LoadAt(40, 0, 0);
    MKMatrix world = MKIdentityMatrix;
    EXPECT_EQ(MKProjectorAddReceiver(near, &world), 0) << "no projector yet";
    int p = Downwards();
    EXPECT_EQ(MKProjectorAddReceiver(near, &world), 1);
    EXPECT_EQ(MKProjectorAddReceiver(far, &world), 0);
    MKProjectorsSetProjection(0);
    EXPECT_EQ(MKProjectorAddReceiver(near, &world), 0) << "projection switched off";
    MKProjectorsSetProjection(1);
    // A model may join the same list repeatedly: with the call above these make 41 requests, and
    // the count stops at the limit.
    for (int i = 0; i < 40; i++)
        MKProjectorAddReceiver(near, &world);
    // Projector numbers start at 1 and 0 means failure, so the table index is the number less one.
    EXPECT_EQ(g_mkProjectors[p - 1].receiverCount, MK_PROJECTOR_RECEIVERS_MAX);
    MKProjectorsResetReceivers();
    EXPECT_EQ(g_mkProjectors[p - 1].receiverCount, 0);
}

TEST_F(ProjectorTest, TextureMatrixCentresTheAxis)
{
    int p = Downwards();
    MKMatrix m;
    ASSERT_EQ(MKProjectorTextureMatrix(p, &m), 1);
    // The matrix starts from camera space: a point on the projector's axis lands in the middle of
    // the texture, a point on the cone's edge on the texture's edge.
    const float edge = 8.0f * std::tan(20.0f * 0.017453292f);
    // The points lie at z 2, which is 8 below the apex, where the cone's radius is 8 x tan 20 =
    // 2.91.
    struct Case {
        float x, u;
    } cases[] = {{0.0f, 0.5f}, {edge, 1.0f}, {-edge, 0.0f}};
    for (const Case &c : cases) {
        Vector4 worldPoint(c.x, 0, 2, 1), camera, t;
        MKTransformCoord(&camera, &g_mkCamera.view, &worldPoint);
        // The matrix's translation takes full effect only with w at 1.
        camera.w = 1.0f;
        MKTransformPoint4(&t, &m, &camera);
        // The matrix is projective, so x and y are texture coordinates only after the division by
        // w.
        t = t.Scale(1.0f / t.w);
        // Only the distance from the middle is compared, so a mirrored texture passes too: the
        // point at +edge may land on 0 or 1.
        EXPECT_NEAR(std::fabs(t.x - 0.5f), std::fabs(c.u - 0.5f), 1e-3f) << c.x;
        EXPECT_NEAR(t.y, 0.5f, 1e-3f) << c.x;
    }
}

TEST_F(ProjectorTest, RenderDrawsEachReceiverAndEmptiesTheLists)
{
    int h = LoadAt(0, 0, 0);
    int p = Downwards();
    MKMatrix world = MKIdentityMatrix;
    world.m[12] = 0.25f;
    MKProjectorAddReceiver(h, &world);
    MKProjectorAddReceiver(h, &world);
    // Emptying both logs leaves only the render's own calls to be counted and searched below.
    dev_->calls.clear();
    keep_->transforms.clear();
    // A lambda without captures can still write to a static local. Since a static is initialised
    // only once, the assignment below clears it again if the test is repeated in one process.
    static int called;
    called = 0;
    g_mkProjectorDrawn = [](int projector) { called = projector; };
    EXPECT_EQ(MKProjectorsRender(), 1);
    g_mkProjectorDrawn = nullptr;
    EXPECT_EQ(called, p);
    int drawn = (int)Of("DrawIndexedPrimitive").size();
    EXPECT_EQ(drawn, 2 * MKModelGetRecord(h)->partCount) << "every part of both receivers";
    bool placed = false;
    for (const KeepingDevice::Transform &t : keep_->transforms)
        placed |= t.type == GFX_TS_WORLD && t.m.m[12] == 0.25f;
    EXPECT_TRUE(placed) << "each receiver is drawn under its own matrix";
    EXPECT_EQ(g_mkProjectors[p - 1].receiverCount, 0);
    EXPECT_EQ(MKGetProjectorMode(nullptr), 0) << "projected-texture mode is left off";
}

TEST_F(ProjectorTest, ProjectedMaskStatesComeBackAsTheyWere)
{
    dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(GFX_RS_ALPHAREF, 0x40);
    dev_->SetRenderState(GFX_RS_COLORWRITEENABLE, 0xF);
    dev_->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, 1);
    dev_->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
    GfxMatrix before = {};
    // A scale of 2 without translation differs from the projection below in both m[0] and m[12],
    // so the final checks can tell which matrix is set.
    before.m[0] = before.m[5] = 2.0f;
    dev_->SetTransform(GFX_TS_TEXTURE0, &before);
    EXPECT_EQ(MKProjectedMaskRestore(), 0) << "nothing saved yet";
    ASSERT_EQ(MKProjectedMaskSave(), 1);
    MKMatrix projection = MKIdentityMatrix;
    projection.m[12] = 0.5f;
    // The set-up overwrites the saved states. With colour writes off and the stencil pass
    // operation set to increment, the mask is meant for the stencil buffer and not for the
    // picture.
    ASSERT_EQ(MKProjectedMaskSetUp(0, &projection), 1);
    uint32_t v = 0;
    dev_->GetRenderState(GFX_RS_COLORWRITEENABLE, &v);
    EXPECT_EQ(v, 0u) << "no colour written";
    dev_->GetRenderState(GFX_RS_ALPHAFUNC, &v);
    EXPECT_EQ(v, (uint32_t)GFX_CMP_EQUAL);
    dev_->GetRenderState(GFX_RS_STENCILPASS, &v);
    EXPECT_EQ(v, (uint32_t)GFX_STENCILOP_INCR);
    dev_->GetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, &v);
    EXPECT_EQ(v, (uint32_t)(GFX_TTFF_COUNT4 | GFX_TTFF_PROJECTED));
    GfxMatrix now;
    dev_->GetTransform(GFX_TS_TEXTURE0, &now);
    EXPECT_EQ(now.m[12], 0.5f);
    ASSERT_EQ(MKProjectedMaskRestore(), 1);
    struct Case {
        uint32_t state, value;
    } states[] = {{GFX_RS_ALPHABLENDENABLE, 1}, {GFX_RS_ALPHAREF, 0x40}, {GFX_RS_COLORWRITEENABLE, 0xF}};
    for (const Case &c : states) {
        dev_->GetRenderState(c.state, &v);
        EXPECT_EQ(v, c.value) << c.state;
    }
    dev_->GetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 1u);
    dev_->GetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, &v);
    EXPECT_EQ(v, (uint32_t)GFX_TTFF_COUNT2);
    dev_->GetTransform(GFX_TS_TEXTURE0, &now);
    EXPECT_EQ(now.m[0], 2.0f);
    EXPECT_EQ(now.m[12], 0.0f);
}

} // namespace
