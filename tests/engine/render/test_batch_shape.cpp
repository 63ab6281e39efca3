/** @file test_batch_shape.cpp The shapes that batches repeat: a part's triangles read once, one of each face given both
 *  ways round, and whether those faces close up round a solid, when they alone draw the same picture from outside. */

#include <cstring>
#include <functional>
#include <string>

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
        {"one face",
         [](MeshBuilder &m) {
             m.Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, -1});
         },
         false},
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
            for (int k = 0; k < 3; k++)
                std::memcpy(p[k], bytes + (size_t)shape.oneWay[i + k] * m->vertexSize, 12);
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
        size_t triangles, oneWay; ///< a place's triangles added whole and as one-way faces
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

TEST_F(BatchShapeTest, APlacedSolidAddsOnlyTheFacesThatMayFaceTheEye)
{
    // A box given both ways round and one of outward faces only are both solids; a box without its bottom is none.
    // Placed turned a quarter about z, stretched, mirrored and moved, it adds from each eye the sides that face it:
    // the faces whose planes the eye lies in front of, found in the box's own frame through the place's inverse.
    const int both = Model("solid box", [](MeshBuilder &m) { m.Box(kLow, kHigh); });
    const int single = Model("outward solid box", [](MeshBuilder &m) {
        m.outwardOnly = true;
        m.Box(kLow, kHigh);
    });
    const int open = Model("open box", [](MeshBuilder &m) { m.Box(kLow, kHigh, false); });
    MKMatrix turn = MKIdentityMatrix, stretch = MKIdentityMatrix, mirror = MKIdentityMatrix;
    turn.m[0] = turn.m[5] = 0.0f, turn.m[1] = 1.0f, turn.m[4] = -1.0f; // x goes to y, y to -x
    stretch.m[10] = 3.0f;
    mirror.m[0] = -1.0f;
    const struct {
        const char *name;
        MKMatrix world;
        Vector4 eye;
        uint32_t sides; ///< of the box's six
    } cases[] = {
        {"straight ahead of a side", MKIdentityMatrix, Vector4(10.0f, 0.0f, 0.0f, 1.0f), 1},
        {"off a corner", MKIdentityMatrix, Vector4(10.0f, 10.0f, 10.0f, 1.0f), 3},
        {"off an edge", MKIdentityMatrix, Vector4(0.0f, -10.0f, -10.0f, 1.0f), 2},
        // Its +x side now faces +y, and its -y side +x: an eye at +x, just off the axis, sees that side alone.
        {"turned", turn, Vector4(10.0f, 0.5f, 0.0f, 1.0f), 1},
        // Stretched three times in z, its top lies at 1.5: an eye at z 1.2 lies under it, and sees only its +x side.
        {"stretched", stretch, Vector4(10.0f, 0.0f, 1.2f, 1.0f), 1},
        {"stretched, eye above", stretch, Vector4(10.0f, 0.0f, 1.8f, 1.0f), 2},
        {"mirrored", mirror, Vector4(-10.0f, 0.0f, 0.0f, 1.0f), 1},
        {"moved", MKIdentityMatrix, Vector4(110.0f, 0.0f, 0.0f, 1.0f), 1},
    };
    for (int handle : {both, single}) {
        MKPartShape shape;
        ASSERT_EQ(MKPartShapeRead(shape, handle, 0), 1);
        ASSERT_EQ(shape.solid, 1u);
        for (const auto &c : cases) {
            MKMatrix world = c.world;
            if (std::string(c.name) == "moved")
                world.m[12] = 100.0f;
            MKBatchScratch scratch{};
            ASSERT_EQ(MKBatchAddShapePlace(scratch, shape, handle, world), 1);
            ASSERT_EQ(MKBatchAddShapePlace(scratch, shape, handle, world), 1);
            // The second place's faces number its own vertices.
            EXPECT_EQ(MKBatchAddFacingFaces(scratch, shape, 0, world, c.eye), 2 * c.sides) << c.name;
            EXPECT_EQ(MKBatchAddFacingFaces(scratch, shape, shape.vertexCount, world, c.eye), 2 * c.sides) << c.name;
            ASSERT_EQ(scratch.indices.size(), 12u * c.sides) << c.name;
            // Each face added lies on the eye's side of its plane, in world space.
            const uint8_t *bytes = scratch.vertices.data();
            const uint32_t stride = (uint32_t)(scratch.vertices.size() / scratch.vertexCount);
            for (size_t i = 0; i < scratch.indices.size(); i += 3) {
                float p[3][3];
                for (int k = 0; k < 3; k++)
                    std::memcpy(p[k], bytes + (size_t)scratch.indices[i + k] * stride, 12);
                const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                const float toEye = n[0] * (c.eye.x - p[0][0]) + n[1] * (c.eye.y - p[0][1]) +
                                    n[2] * (c.eye.z - p[0][2]);
                // A mirrored place turns its faces' corners the other way round.
                EXPECT_GT(c.world.m[0] < 0.0f ? -toEye : toEye, 0.0f) << c.name << " face " << i / 3;
            }
        }
    }
    MKPartShape shape;
    ASSERT_EQ(MKPartShapeRead(shape, open, 0), 1);
    EXPECT_EQ(shape.solid, 0u);
    MKBatchScratch scratch{};
    EXPECT_EQ(MKBatchAddFacingFaces(scratch, shape, 0, MKIdentityMatrix, cases[0].eye), 0u) << "not a solid";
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
