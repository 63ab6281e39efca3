/** @file test_frontend_looks.cpp The shared pictures of the frontend bank as the screens show them: a chosen list
 *  row and a push button in their looks. */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/writers/frontend_writer.h"

namespace {

/** The mean colour of a picture's pixels that are more than half covered. */
Colour MeanColour(const Picture &p)
{
    Colour sum = {0, 0, 0, 0};
    int n = 0;
    for (const Colour &c : p.px)
        if (c.a > 0.5f) {
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
            n++;
        }
    return n ? Colour{sum.r / (float)n, sum.g / (float)n, sum.b / (float)n, 1} : sum;
}

float Distance(Colour a, Colour b)
{
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

TEST(FrontendLooks, TheChosenRowStandsOutFromTheOthersAndFromTheHoveredOne)
{
    // A list row shows (3, 10) when chosen, (3, 6) when not and (3, 7) under the pointer.
    const Colour chosen = MeanColour(FrontendPicture(3, 10)), plain = MeanColour(FrontendPicture(3, 6)),
                 hovered = MeanColour(FrontendPicture(3, 7));
    EXPECT_GT(Distance(chosen, plain), 0.3f);
    EXPECT_GT(Distance(chosen, hovered), 0.3f);
}

} // namespace
