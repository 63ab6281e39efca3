/** @file trains_test.h The test fixture of the trains tests: fresh rakes, track and catalogue; nothing left behind. */
#pragma once

#include <gtest/gtest.h>

#include "tests/railway/trains/trains_fixture.h"

constexpr float kStraightLength = 16.75f; ///< length of a straight

/** Starts from no rakes, no track and the fixture catalogue; ends checking that every vehicle copy was freed. */
class TrainsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTrains(); }
    void TearDown() override
    {
        ClearAllRakes();
        EXPECT_EQ(LiveStockKindCopies(), 0u);
        ResetTrainsHooks();
    }
};
