/** @file test_gfx.cpp The vertex-format decoder and the recording device's state shadow. */

#include <gtest/gtest.h>

#include "platform/gfx/gfx_common.h"

namespace {

// -1 marks a part the format lacks. The parts are packed one after another, so each offset is the
// sum of the sizes before it: 0x112 has 12 bytes of position, the normal at 12, the pair at 24 and
// 8 bytes more, 32 in all.
TEST(GfxVertexFormat, OffsetsAndStrideOfEachFormat)
{
    const struct {
        uint32_t fvf;
        uint32_t stride;
        int blendWeights, normal, diffuse, specular, texCount, tex0, tex0Size;
    } cases[] = {
        {0x112, 32, 0, 12, -1, -1, 1, 24, 2},                         // position, normal, one pair
        {0x142, 24, 0, -1, 12, -1, 1, 16, 2},                         // position, diffuse, one pair
        {0x044, 20, 0, -1, 16, -1, 0, 0, 0},                          // pre-transformed, diffuse
        {0x152, 36, 0, 12, 24, -1, 1, 28, 2},                         // position, normal, diffuse, pair
        {GFX_FVF_XYZB1 | GFX_FVF_NORMAL, 28, 1, 16, -1, -1, 0, 0, 0}, // one blend weight
        {GFX_FVF_XYZB5 | GFX_FVF_NORMAL, 44, 5, 32, -1, -1, 0, 0, 0}, // five blend weights
        {GFX_FVF_XYZ | GFX_FVF_SPECULAR | GFX_FVF_TEX2 | GfxTexCoordSize1(0) | GfxTexCoordSize4(1), 36, 0, -1, -1, 12,
         2, 16, 1},
    };
    for (const auto &c : cases) {
        GfxVertexLayout l;
        ASSERT_EQ(GfxDecodeVertexFormat(c.fvf, &l), 1) << std::hex << c.fvf;
        EXPECT_EQ(l.stride, c.stride) << std::hex << c.fvf;
        EXPECT_EQ(l.blendWeights, c.blendWeights) << std::hex << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << std::hex << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << std::hex << c.fvf;
        EXPECT_EQ(l.specular, c.specular) << std::hex << c.fvf;
        ASSERT_EQ(l.texCount, c.texCount) << std::hex << c.fvf;
        // Rows without texture coordinates hold 0 as filler, so their first set is not compared.
        // Sizes count floats: in the last row one float at 16 and four at 20 end at the stride of
        // 36.
        if (c.texCount) {
            EXPECT_EQ(l.texOffset[0], c.tex0) << std::hex << c.fvf;
            EXPECT_EQ(l.texSize[0], c.tex0Size) << std::hex << c.fvf;
        }
    }
    GfxVertexLayout l;
    EXPECT_EQ(GfxDecodeVertexFormat(GFX_FVF_DIFFUSE, &l), 0); // no position
}

} // namespace
