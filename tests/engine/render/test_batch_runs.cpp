/** @file test_batch_runs.cpp Runs of a batch's members drawn nearest first, each split round the members left out of
 *  the frame. */

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mk_batch.h"

namespace {

/** A stretch drawn: whose run, its first triangle and how many. */
struct Stretch {
    uint32_t owner, first, triangles;
    // EXPECT_EQ on two vectors of stretches needs this comparison.
    bool operator==(const Stretch &o) const { return owner == o.owner && first == o.first && triangles == o.triangles; }
};

// Collects what MKDrawMemberRuns hands to its callback, in the order of the calls. The runs are
// taken by value, so the caller's list stays as it was.
std::vector<Stretch> Drawn(std::vector<MKMemberRun> runs, uint32_t *total = nullptr)
{
    std::vector<Stretch> out;
    const uint32_t triangles = MKDrawMemberRuns(runs, [&](const MKMemberRun &run, uint32_t first, uint32_t count) {
        out.push_back(Stretch{run.owner, first, count});
    });
    if (total)
        *total = triangles;
    return out;
}

// Five members of 10, 0, 20, 5 and 15 triangles: the second draws nothing.
const uint32_t kStarts[] = {0, 10, 10, 30, 35, 50};

// A run covers members first up to but not including end, and kStarts turns members into
// triangles. Leaving out member 2 of 0 to 4 gives triangles 0 to 10 and 30 to 50. With 0 and 2
// left out, only the empty member 1 lies between them, so no stretch comes from there.
TEST(BatchRuns, MembersLeftOutSplitTheirRunAndNothingEmptyIsDrawn)
{
    const struct {
        const char *name;
        uint32_t first, end;
        std::vector<uint32_t> leftOut;
        std::vector<Stretch> expected;
    } cases[] = {
        {"whole", 0, 5, {}, {{0, 0, 50}}},
        {"one in the middle", 0, 5, {2}, {{0, 0, 10}, {0, 30, 20}}},
        {"the first and the last", 0, 5, {0, 4}, {{0, 10, 25}}},
        {"two side by side", 0, 5, {2, 3}, {{0, 0, 10}, {0, 35, 15}}},
        {"beside an empty member", 0, 5, {0, 2}, {{0, 30, 20}}},
        {"outside the run", 1, 4, {0, 4}, {{0, 10, 25}}},
        {"every member", 0, 5, {0, 1, 2, 3, 4}, {}},
    };
    for (const auto &c : cases) {
        // The run only points into the case's own list, which outlives the call.
        const MKMemberRun run{0, kStarts, c.leftOut.data(), (uint32_t)c.leftOut.size(), c.first, c.end, 1.0f};
        uint32_t total = 0;
        EXPECT_EQ(Drawn({run}, &total), c.expected) << c.name;
        uint32_t sum = 0;
        for (const Stretch &s : c.expected)
            sum += s.triangles;
        // The returned total must equal the triangles of the stretches drawn, and 0 when every
        // member is left out.
        EXPECT_EQ(total, sum) << c.name;
    }
}

// The distances are 30, 10, 30 and 0, so owner 3 comes first and then owner 1. Owners 0 and 2 tie
// at 30 and must keep the order they were given in.
TEST(BatchRuns, NearestFirstAndAsNearKeepTheirOrder)
{
    const std::vector<MKMemberRun> runs = {
        {0, kStarts, nullptr, 0, 0, 1, 30.0f},
        {1, kStarts, nullptr, 0, 2, 3, 10.0f},
        {2, kStarts, nullptr, 0, 3, 4, 30.0f},
        {3, kStarts, nullptr, 0, 4, 5, 0.0f},
    };
    const std::vector<Stretch> expected = {{3, 35, 15}, {1, 10, 20}, {0, 0, 10}, {2, 30, 5}};
    EXPECT_EQ(Drawn(runs), expected);
}

} // namespace
