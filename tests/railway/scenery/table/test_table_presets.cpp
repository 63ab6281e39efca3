/** @file test_table_presets.cpp The generated presets: each loads through the file layer and stands on
 *  its legs, and saves back to its own bytes. */
#include <gtest/gtest.h>

#include <vector>

#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_masks.h"
#include "railway/track/track_file.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tools/datagen/table_presets.h"

namespace {

TEST(TablePresets, EachLoadsAndStandsOnItsLegs)
{
    ResetTableOutlines();
    TempWorkingFolder folder;
    std::vector<std::vector<uint8_t>> written(kTablePresetCount + 1);
    for (int32_t n = 1; n <= kTablePresetCount; n++) {
        BuildTablePreset(n);
        LayoutBufferSink sink;
        ASSERT_EQ(SavePolyBuild(sink), 1u);
        written[n] = sink.bytes;
        folder.Write("presets/baseboard_" + std::to_string(n) + ".bin", sink.bytes);
    }
    // The board, the L (five outer corners and a side), the oval's frame, the twin boards (eight corners and
    // three sides), the rounded board and the frame round its well (four corners and four sides).
    const int32_t legs[kTablePresetCount + 1] = {0, 4, 7, 8, 11, 4, 8};
    for (int32_t n = 1; n <= kTablePresetCount; n++) {
        ResetTableOutlines();
        ASSERT_EQ(LoadTablePreset(n), 1u) << n;
        EXPECT_GT(TablePolygonCount(), 0) << n;
        BuildTableGeometry();
        TerrainBuildTableMasks();
        PlaceTableLegs();
        EXPECT_GT(gTableMesh.triangleCount, 0) << n;
        EXPECT_EQ(gTableLegs.count, legs[n]) << "preset " << n;
        int32_t active = 0;
        for (int32_t k = 0; k < gTableLegs.count; k++)
            active += gTableLegs.legs[k].active;
        EXPECT_GE(active, 4) << n;
        LayoutBufferSink sink;
        SavePolyBuild(sink);
        EXPECT_EQ(sink.bytes, written[n]) << n;
    }
}

} // namespace
