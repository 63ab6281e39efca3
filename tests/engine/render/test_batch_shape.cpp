// The shapes that batches repeat: a part's triangles read once, one of each face given both ways round, and
// whether those faces close up round a solid, when they alone draw the same picture from outside.

#include <functional>

#include "engine/render/mk_batch.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/mesh_builder.h"

namespace {

class BatchShapeTest : public RenderTest {
protected:
    /** A one-part model of its own name from what build puts into a mesh. */
    int Model(const char *name, const std::function<void(MeshBuilder &)> &build)
    {
        MeshBuilder mesh;
        build(mesh);
        mesh.EndPart("");
        const float pivot[3] = {0, 0, 0};
        const std::vector<uint8_t> image = mesh.Image(pivot);
        return MKModelParseNew(image.data(), image.size(), nullptr, name, 0, 0);
    }
};

const float kLow[3] = {-1.0f, -2.0f, -0.5f}, kHigh[3] = {1.0f, 2.0f, 0.5f};
const float kFarLow[3] = {4.0f, -1.0f, -1.0f}, kFarHigh[3] = {6.0f, 1.0f, 1.0f};
const float kCentre[3] = {0.0f, 0.0f, -0.45f};

TEST_F(BatchShapeTest, FacesGivenBothWaysKeepOneOfEachAndOnlyClosedSolidsTurnOutward)
{
    const struct {
        const char *name;
        std::function<void(MeshBuilder &)> build;
        bool closed;
    } cases[] = {
        {"box", [](MeshBuilder &m) { m.Box(kLow, kHigh); }, true},
        // A wheel: its ring is worked out again for the last side and the caps, differing in the last bits.
        {"wheel", [](MeshBuilder &m) { m.Prism(0, kCentre, 0.45f, 0.7f, 0.84f, 12); }, true},
        // A left-hand wheel runs from its inner face outwards, towards -x: its caps still face out.
        {"left wheel", [](MeshBuilder &m) { m.Prism(0, kCentre, 0.45f, -0.7f, -0.84f, 12); }, true},
        {"two boxes apart", [](MeshBuilder &m) { m.Box(kLow, kHigh), m.Box(kFarLow, kFarHigh); }, true},
        {"box without a bottom", [](MeshBuilder &m) { m.Box(kLow, kHigh, false); }, false},
        {"one face", [](MeshBuilder &m) { m.Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, -1}); }, false},
    };
    for (const auto &c : cases) {
        const int handle = Model(c.name, c.build);
        ASSERT_NE(handle, 0) << c.name;
        MKPartShape shape;
        ASSERT_EQ(MKPartShapeRead(shape, handle, 0), 1) << c.name;
        EXPECT_EQ(MKPartShapeCurrent(shape, handle, 0), 1) << c.name;
        // Every face is given both ways round: one of each pair is kept, to draw without culling.
        ASSERT_EQ(shape.oneWay.size() * 2, shape.triangles.size()) << c.name;
        EXPECT_EQ(shape.closed, c.closed ? 1u : 0u) << c.name << (c.closed ? "" : ": a face seen from behind would go");
        // Every face kept turns the way its normals point, the way the culling keeps it from outside.
        const MKModel *m = MKModelGetRecord(handle);
        const uint8_t *bytes = m->vertexBuffer->bytes.data() + (size_t)shape.firstVertex * m->vertexSize;
        for (size_t i = 0; i < shape.oneWay.size(); i += 3) {
            float p[3][3], n[3];
            for (int k = 0; k < 3; k++) std::memcpy(p[k], bytes + (size_t)shape.oneWay[i + k] * m->vertexSize, 12);
            std::memcpy(n, bytes + (size_t)shape.oneWay[i] * m->vertexSize + 12, 12);
            const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const float along = (u[1] * v[2] - u[2] * v[1]) * n[0] + (u[2] * v[0] - u[0] * v[2]) * n[1] +
                                (u[0] * v[1] - u[1] * v[0]) * n[2];
            EXPECT_GT(along, 0.0f) << c.name << " triangle " << i / 3;
        }
    }
}

TEST_F(BatchShapeTest, APlaceAddedOneWayHoldsOneOfEachPairAndAOneWayPartWhole)
{
    const struct {
        const char *name;
        bool outwardOnly;
        size_t triangles, oneWay; ///< a place's triangles added both ways and one way
    } cases[] = {{"sheet", false, 4, 2}, {"outward box", true, 10, 10}};
    for (const auto &c : cases) {
        const int handle = Model(c.name, [&c](MeshBuilder &m) {
            m.outwardOnly = c.outwardOnly;
            if (c.outwardOnly)
                m.Box(kLow, kHigh, false);
            else
                m.Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, -1});
        });
        MKPartShape shape;
        ASSERT_EQ(MKPartShapeRead(shape, handle, 0), 1) << c.name;
        EXPECT_EQ(MKShapeDrawsOneWay(shape), c.oneWay < c.triangles ? 1 : 0) << c.name;
        for (int oneWay : {0, 1}) {
            MKBatchScratch scratch{};
            // Two places: the second's triangles number its own vertices, after the first's.
            ASSERT_EQ(MKBatchAddShape(scratch, shape, oneWay, handle, MKIdentityMatrix), 1) << c.name;
            ASSERT_EQ(MKBatchAddShape(scratch, shape, oneWay, handle, MKIdentityMatrix), 1) << c.name;
            const size_t each = oneWay ? c.oneWay : c.triangles;
            ASSERT_EQ(scratch.indices.size(), 2 * 3 * each) << c.name << " one way " << oneWay;
            for (size_t i = 0; i < 3 * each; i++)
                EXPECT_EQ(scratch.indices[3 * each + i], scratch.indices[i] + shape.vertexCount) << c.name;
        }
    }
}

TEST_F(BatchShapeTest, AChangedPartIsNoLongerCurrent)
{
    const int handle = Model("box", [](MeshBuilder &m) { m.Box(kLow, kHigh); });
    MKPartShape shape;
    ASSERT_EQ(MKPartShapeRead(shape, handle, 0), 1);
    MKModel *m = MKModelGetRecord(handle);
    m->parts[0].primitiveCount -= 2;
    EXPECT_EQ(MKPartShapeCurrent(shape, handle, 0), 0);
    EXPECT_EQ(MKPartShapeCurrent(shape, handle, 1), 0) << "no such part";
    ASSERT_EQ(MKPartShapeRead(shape, handle, 0), 1);
    EXPECT_EQ(shape.triangles.size(), 22u * 3u);
    EXPECT_TRUE(shape.oneWay.empty()) << "a face has lost its reverse";
    EXPECT_EQ(shape.closed, 0u);
}

TEST_F(BatchShapeTest, AModelWithLevelsIsBatchableOnlyByACallerThatChoosesThem)
{
    const auto box = [](MeshBuilder &m) { m.Box(kLow, kHigh); };
    const int full = Model("full", box), far = Model("far", box);
    MKModelGetRecord(full)->nextLevel = far;
    EXPECT_EQ(MKModelBatchable(full, 0), 0) << "its own draw would draw the far level far off";
    EXPECT_EQ(MKModelBatchable(full, 0, 1), 1);
    EXPECT_EQ(MKModelBatchable(far, 0, 1), 1) << "a lone model";
    MKModelGetRecord(far)->skinType = 1;
    EXPECT_EQ(MKModelBatchable(full, 0, 1), 0) << "every level must be batchable";
    MKModelGetRecord(far)->skinType = 0;
    MKModelGetRecord(far)->nextLevel = full;
    EXPECT_EQ(MKModelBatchable(full, 0, 1), 0) << "a chain that loops";
}

} // namespace
