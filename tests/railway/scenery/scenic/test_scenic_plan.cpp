/** @file test_scenic_plan.cpp The plan view's footprints of placed items. */
#include <gtest/gtest.h>

#include <cmath>

#include "railway/scenery/scenic/scenic_plan.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"

namespace {

class ScenicPlanTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpScenicFixture(); }
    void TearDown() override { ResetScenicServices(); }
};

/** A footprint is the model's box where the model is drawn: turned about the pivot, the pivot on the position, at
 *  every turn and for a pivot off the box's middle. The index's world box is the same ground seen square. */
TEST_F(ScenicPlanTest, FootprintIsTheTurnedBoxTheIndexBoundsToo)
{
    const struct Case {
        uint32_t kind;
        float rotation;
    } cases[] = {{0, 0}, {0, 90}, {2, 0}, {2, 90}, {2, 180}, {2, 33}, {1, 270}};
    for (const Case &c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " turned " + std::to_string(c.rotation));
        const Vector4 at(40, -25, -3);
        const int32_t id = PlaceFixtureItem(c.kind, at);
        ASSERT_GE(id, 0);
        ScenicInstance item = GetScenicState().instances[id];
        item.rotation = c.rotation;
        ScenicIndexSetEntry(item.model, static_cast<uint32_t>(id), item.position, static_cast<int32_t>(c.rotation));
        Vector4 corners[4];
        ScenicFootprint(item, corners);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const Vector4 &p : corners) {
            minX = std::fmin(minX, p.x), minY = std::fmin(minY, p.y);
            maxX = std::fmax(maxX, p.x), maxY = std::fmax(maxY, p.y);
            EXPECT_EQ(p.z, item.position.z); // on the item's ground
        }
        const ScenicIndexEntry &entry = GetScenicIndex().entries[id];
        EXPECT_NEAR(minX, entry.boxMin.x, 1e-3f);
        EXPECT_NEAR(minY, entry.boxMin.y, 1e-3f);
        EXPECT_NEAR(maxX, entry.boxMax.x, 1e-3f);
        EXPECT_NEAR(maxY, entry.boxMax.y, 1e-3f);
        // Round the box: opposite sides equal and square to each other.
        const Vector4 a = corners[1].Subtract(corners[0]), b = corners[2].Subtract(corners[1]);
        EXPECT_NEAR(a.x * b.x + a.y * b.y, 0.0f, 1e-3f);
        EXPECT_NEAR(corners[2].Subtract(corners[3]).LengthSquared(), a.LengthSquared(), 1e-2f);
    }
}

} // namespace
