/** @file test_envmap.cpp The cube loader and the environment-map facility on the recording device. */

#include "engine/core/mk_log.h"
#include "engine/render/mk_envmap_internal.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/texture_writer.h"

#include <cstring>

namespace {

// Writes small palettised face files into the fixture's folder, loads them as a cube by six names,
// and checks size, flags and texels straight from the recorded texture's level bytes. A set with
// one faulty face must fail and leave the next free handle where it was. The last test takes the
// environment-map facility through its whole life in order: state reset, create, enable, add a
// model, render, disable, release. That facility keeps its state in a global, so the test resets
// it at both ends.
class CubeTest : public RenderTest {
protected:
    void Face(const std::string &path, int w, int h)
    {
        folder_.Write(path, BuildP32(w, h, SamplePalette(), SamplePixels(w, h)));
    }
    // Reads texel i of a face's top level as one 32-bit word; the factor 4 holds only for
    // four-byte texel formats. Copying the bytes avoids an unaligned read.
    static uint32_t FaceTexel(GfxTexture *t, uint32_t face, size_t i)
    {
        uint32_t v;
        memcpy(&v, &t->levelBytes[t->Slot(face, 0)][i * 4], 4);
        return v;
    }
};

TEST_F(CubeTest, SixFacesFillTheCubeSizedByTheFirst)
{
    // The sixth name has a backslash while its file is written with a forward slash, so the load
    // also depends on separators being converted.
    const char *names[6] = {"px", "nx", "py", "ny", "pz", "faces\\nz"};
    for (int i = 0; i < 5; i++)
        Face(std::string("textures/") + names[i] + ".p32", 8, 8);
    Face("textures/faces/nzXXX000.p32", 8, 8); // found by the padded name only
    int h = MKTextureLoadCube(names);
    ASSERT_NE(h, 0);
    GfxTexture *t = MKTextureGetInterface(h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->faces, 6u);
    EXPECT_EQ(t->width, 8u);
    EXPECT_TRUE(MKTextureGetRecord(h)->flags & MK_TEX_CUBE);
    // Texel (1, 0) of every face is palette entry 1 as an ARGB word.
    for (uint32_t f = 0; f < 6; f++)
        EXPECT_EQ(FaceTexel(t, f, 1), 0xFF01FE00u) << f;
}

TEST_F(CubeTest, AFaultyFaceRefusesTheCubeAndGivesTheHandleBack)
{
    // The refusals below are expected, so the log level is changed for their duration and the old
    // one put back at the end.
    int level = MKSetLogLevel(-2);
    for (const char *n : {"a", "b", "c", "d", "e"})
        Face(std::string("textures/") + n + ".p32", 8, 8);
    Face("textures/wide.p32", 16, 8);
    Face("textures/big.p32", 16, 16);
    struct Case {
        const char *what;
        const char *last;
    } cases[] = {{"not square", "wide"}, {"not face 0's size", "big"}, {"missing", "none"}, {"empty name", ""}};
    for (const Case &c : cases) {
        const char *names[6] = {"a", "b", "c", "d", "e", c.last};
        // Five good faces come before the bad one, so an unchanged next handle shows that the
        // failed cube gave back what it took.
        const int before = MKTexturePeekHandle();
        EXPECT_EQ(MKTextureLoadCube(names), 0) << c.what;
        EXPECT_EQ(MKTexturePeekHandle(), before) << c.what;
    }
    const char *withNull[6] = {"a", nullptr, "c", "d", "e", "a"};
    EXPECT_EQ(MKTextureLoadCube(withNull), 0);
    MKSetLogLevel(level);
}

TEST_F(CubeTest, TheFacilityBuildsItsMapsDiscsAndTextures)
{
    MKEnvMapStateReset();
    ASSERT_EQ(MKEnvMapCreate(), 1);
    GfxTexture *main = MKEnvMapMainTexture();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->faces, 6u);
    EXPECT_EQ(main->width, 64u);
    EXPECT_TRUE(main->usage & GFX_USAGE_RENDERTARGET);
    // Both counts fit 3 * (2^(n + 1) - 1): 9 for n = 1 and 381 for n = 6. A level of 7 gives the
    // count of 6, so the level is capped.
    EXPECT_EQ(MKEnvMapDiscVertexCount(1), 9u);
    EXPECT_EQ(MKEnvMapDiscVertexCount(6), 381u);
    EXPECT_EQ(MKEnvMapDiscVertexCount(7), 381u);
    // Band texel (6, 16) is the bright centre, (4, 14) the dim square, (0, 0) empty.
    GfxTexture *band = g_mkEnvMap.band;
    uint32_t texel;
    // The band is 32 texels wide and addressed row first: row 6, column 16 is texel 208, at byte
    // 832.
    memcpy(&texel, &band->levelBytes[0][(6 * 32 + 16) * 4], 4);
    EXPECT_EQ(texel, 200u * 0x01010101u);
    memcpy(&texel, &band->levelBytes[0][(4 * 32 + 14) * 4], 4);
    EXPECT_EQ(texel, 64u * 0x01010101u);
    // A reflective object in view draws its disc as one indexed strip.
    MKEnvMapEnable();
    int dummy = MKModelCreateDummy(2.0f, 0, 3, 0);
    MKEnvMapAddModel(dummy);
    // Calls are compared as a difference because earlier steps may already have drawn.
    const int before = Calls("DrawIndexedPrimitive");
    EXPECT_EQ(MKEnvMapRenderModels(dummy), 1);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), before + 1);
    EXPECT_EQ(MKEnvMapRender(), 1);
    EXPECT_EQ(MKEnvMapMainMapDone(), 1);
    MKEnvMapDisable();
    MKEnvMapRelease();
    EXPECT_EQ(MKEnvMapMainTexture(), nullptr);
    MKEnvMapStateReset();
}

} // namespace
