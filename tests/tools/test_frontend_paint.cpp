/** @file test_frontend_paint.cpp Painting the frontend bank's pictures. */
#include <gtest/gtest.h>

#include "tools/writers/frontend_paint.h"

namespace {

/** A triangle covers its own middle and leaves the picture's far corners clear, whichever way its corners run. */
TEST(FrontendPaint, TriangleFillsItsInsideInEitherWinding)
{
    const float corners[2][6] = {{4, 4, 28, 4, 16, 28}, {4, 4, 16, 28, 28, 4}};
    for (const auto &c : corners) {
        Picture p(32, 32);
        Triangle(p, c[0], c[1], c[2], c[3], c[4], c[5], Hex(0xFFFFFF));
        EXPECT_GT(p.px[12 * 32 + 16].a, 0.99f);
        EXPECT_EQ(p.px[31 * 32 + 0].a, 0.0f);
        EXPECT_EQ(p.px[31 * 32 + 31].a, 0.0f);
    }
}

} // namespace
