/** @file test_texture.cpp The texture table on the recording device: palette cleaning, alpha classes, formats by depth,
 *  generated and stored mip levels, file candidates, reuse, handles and damaged images. */

#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"

namespace {

// Checks how palettised images become device textures, and how the table hands out, shares and
// drops them. Images are built in memory and loaded by name from a temporary folder, as level data
// or as a .p32 block, and the texels, format or flags are then read back through the handle. The
// loading paths differ on purpose in the expected values, for instance in how black is nudged and
// whether a repeated load gives the same handle. Colour depth, size limit and 16-bit formats are
// globals, so TearDown puts them back before the base fixture ends.
class TextureTest : public RenderTest {
protected:
    void TearDown() override
    {
        g_mkDevice.opaque16 = g_mkDevice.alpha1Format16 = g_mkDevice.alpha4Format16 = 0;
        MKTextureSetColourDepth(4);
        MKTextureSetMaxSize(1024, 1024);
        RenderTest::TearDown();
    }
    /** A 4 x 4 .p32 whose texel 0 uses palette entry 1 = rgba and the rest entry 0 (grey). */
    static std::vector<uint8_t> OneColour(const uint8_t rgba[4], int width = 4, int height = 4)
    {
        TexturePalette p = {};
        // Entry 0 is an opaque mid grey, neither the key colour nor black, so whatever special
        // treatment a test sees comes from entry 1 alone.
        for (int k = 0; k < 3; k++)
            p.rgba[k] = 128;
        p.rgba[3] = 255;
        memcpy(p.rgba + 4, rgba, 4);
        std::vector<uint8_t> pixels((size_t)width * height, 0);
        pixels[0] = 1;
        return BuildP32(width, height, p, pixels);
    }
};

TEST_F(TextureTest, PaletteKeyAndBlackInFileLoads)
{
    // Input bytes are in red, green, blue, alpha order, while the expected texel is packed as
    // ARGB: {10, 20, 30, 200} becomes C8 0A 14 1E. The key matches red and blue from 252 and green
    // up to 3, whatever the alpha, so 251 in red is a plain colour.
    struct Case {
        uint8_t rgba[4];
        uint32_t texel;
        int alpha;
    } cases[] = {
        {{255, 0, 255, 255}, 0x00000000u, 1}, // magenta: transparent black
        {{252, 3, 252, 77}, 0x00000000u, 1},  // the key's tolerance
        {{251, 0, 255, 255}, 0xFFFB00FFu, 0}, // just outside it
        {{0, 0, 0, 255}, 0xFF000001u, 0},     // black is nudged off zero in blue
        {{0, 0, 0, 0}, 0x00000000u, 1},       // transparent black stays
        {{10, 20, 30, 200}, 0xC80A141Eu, 1},  // partial alpha
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // Each case needs its own name, since a repeated name would return the texture of the case
        // before.
        std::string name = "t" + std::to_string(n++);
        folder_.Write("textures/" + name + ".p32", OneColour(c.rgba));
        int h = MKTextureLoad(name.c_str(), 0);
        ASSERT_NE(h, 0);
        EXPECT_EQ(Argb(Level(h), 0), c.texel);
        EXPECT_EQ(MKTextureHasAlpha(h), c.alpha);
        EXPECT_EQ(MKTextureGetRecord(h)->flags & MK_TEX_PERMANENT, MK_TEX_PERMANENT);
    }
}

// Opaque black becomes 0xFF010000 on this path, while a .p32 file gives 0xFF000001. The two
// loaders must keep their own nudge.
TEST_F(TextureTest, LevelLoaderNudgesBlackInRed)
{
    TexturePalette p = {};
    p.rgba[3] = 255; // entry 0 opaque black
    std::vector<MmpLevel> levels = {{4, 4, std::vector<uint8_t>(16, 0), &p}};
    std::vector<uint8_t> mmp = BuildMmp(levels);
    int h = MKTextureLoadMMPData(mmp.data(), mmp.size(), 0, "black", 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Argb(Level(h), 0), 0xFF010000u);
}

TEST_F(TextureTest, AlphaClasses)
{
    // Class 1 is opaque, 2 is on or off, 3 is graded. Alpha 4 still counts as fully clear and 252
    // as fully opaque, with 6 and 251 graded between them. The key colour gives class 2 even at
    // alpha 255, because it turns transparent when loaded.
    struct Case {
        uint8_t rgba[4];
        int alphaClass;
    } cases[] = {
        {{1, 2, 3, 4}, 2},   {{1, 2, 3, 5}, 1},       {{1, 2, 3, 6}, 3},       {{1, 2, 3, 251}, 3},
        {{1, 2, 3, 252}, 1}, {{255, 0, 255, 255}, 2}, {{252, 3, 252, 255}, 2}, {{251, 0, 255, 255}, 1},
    };
    for (const Case &c : cases) {
        uint8_t palette[1024] = {};
        memcpy(palette, c.rgba, 4);
        uint8_t pixel = 0;
        EXPECT_EQ(MKPaletteAlphaClass(1, palette, &pixel, 1), c.alphaClass) << (int)c.rgba[3];
    }
    uint8_t palette[1024] = {};
    // With no pixels to look at, the class is 1 even though the zeroed palette has alpha 0
    // throughout.
    EXPECT_EQ(MKPaletteAlphaClass(0, palette, nullptr, 0), 1);
}

TEST_F(TextureTest, SixteenBitDepthPicksTheFormatOfTheAlphaClass)
{
    g_mkDevice.opaque16 = GFX_FMT_R5G6B5;
    g_mkDevice.alpha1Format16 = GFX_FMT_A1R5G5B5;
    g_mkDevice.alpha4Format16 = GFX_FMT_A4R4G4B4;
    ASSERT_EQ(MKTextureSetColourDepth(2), 1);
    // An unsupported depth is refused and leaves the old one in force: the loads below still get
    // their 16-bit formats.
    EXPECT_EQ(MKTextureSetColourDepth(3), 0);
    // One alpha for each class: 252 counts as opaque, 0 needs a single alpha bit and 100 needs
    // four.
    const uint8_t opaque[4] = {9, 9, 9, 252}, keyed[4] = {9, 9, 9, 0}, partial[4] = {9, 9, 9, 100};
    folder_.Write("textures/opaque.p32", OneColour(opaque));
    folder_.Write("textures/keyed.p32", OneColour(keyed));
    folder_.Write("textures/partial.p32", OneColour(partial));
    EXPECT_EQ(MKTextureGetInterface(MKTextureLoad("opaque", 0))->format, (uint32_t)GFX_FMT_R5G6B5);
    EXPECT_EQ(MKTextureGetInterface(MKTextureLoad("keyed", 0))->format, (uint32_t)GFX_FMT_A1R5G5B5);
    EXPECT_EQ(MKTextureGetInterface(MKTextureLoad("partial", 0))->format, (uint32_t)GFX_FMT_A4R4G4B4);

    // The level loader makes a 16 x 16 image 32-bit when palettised textures are asked for.
    ASSERT_EQ(MKTextureSetColourDepth(1), 1);
    TexturePalette p = SamplePalette();
    std::vector<MmpLevel> tiny = {{16, 16, SamplePixels(16, 16), &p}};
    std::vector<uint8_t> mmp = BuildMmp(tiny);
    int h = MKTextureLoadMMPData(mmp.data(), mmp.size(), 0, "tiny", 0);
    ASSERT_NE(MKTextureGetInterface(h), nullptr);
    EXPECT_EQ(MKTextureGetInterface(h)->format, (uint32_t)GFX_FMT_A8R8G8B8);
}

TEST_F(TextureTest, GeneratedMipLevelsAreBlockMeansOfLevelZero)
{
    TexturePalette p = SamplePalette();
    struct Case {
        int width, height;
        // The count runs down to 1 x 1 and a side stops shrinking at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1
        // makes 4 levels.
        uint32_t levels;
    } cases[] = {{4, 4, 3}, {8, 2, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<uint8_t> pixels = SamplePixels(c.width, c.height);
        std::string name = "mip" + std::to_string(c.width);
        folder_.Write("textures/" + name + ".p32", BuildP32(c.width, c.height, p, pixels));
        int h = MKTextureLoad(name.c_str(), MK_TEX_MIPMAPS);
        GfxTexture *t = MKTextureGetInterface(h);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->GetLevelCount(), c.levels);
        for (uint32_t level = 1; level < c.levels; level++) {
            // Each level is compared with means taken straight from level zero, so a chain that
            // averages the previous level would show up where rounding differs.
            std::vector<uint32_t> want = MipMeans(p, pixels, c.width, c.height, (int)level);
            for (size_t i = 0; i < want.size(); i++)
                EXPECT_EQ(Argb(t->levelBytes[level], i), want[i]) << "level " << level << " texel " << i;
        }
    }
    // The mean of a 4 x 4 block is not the mean of 2 x 2 means when they round differently.
    TexturePalette two = {};
    const uint8_t a[4] = {1, 0, 0, 255}, b[4] = {2, 0, 0, 255};
    memcpy(two.rgba, a, 4);
    memcpy(two.rgba + 4, b, 4);
    // Entry 1 sits at texels 1, 5, 14 and 15, so the red sum is 12 * 1 + 4 * 2 = 20.
    std::vector<uint8_t> pixels = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    folder_.Write("textures/round.p32", BuildP32(4, 4, two, pixels));
    GfxTexture *t = MKTextureGetInterface(MKTextureLoad("round", MK_TEX_MIPMAPS));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ((Argb(t->levelBytes[2], 0) >> 16) & 255, 1u); // 20 / 16, where 2 x 2 means give 1 + 1 + 1 + 1
}

TEST_F(TextureTest, MmpLevelCapsAndSizes)
{
    TexturePalette p = SamplePalette();
    // Only the first level carries a palette. The two larger levels are dropped and 512 x 512
    // becomes the only level, so the palette of a dropped level must still be read.
    std::vector<MmpLevel> big = {{2048, 2048, std::vector<uint8_t>(2048 * 2048), &p},
                                 {1024, 1024, std::vector<uint8_t>(1024 * 1024), nullptr},
                                 {512, 512, std::vector<uint8_t>(512 * 512), nullptr}};
    std::vector<uint8_t> bytes = BuildMmp(big);
    int h = MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "big", 0);
    ASSERT_NE(h, 0);
    int w = 0, ht = 0;
    MKTextureGetSize(h, &w, &ht);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(ht, 512);
    EXPECT_EQ(MKTextureGetInterface(h)->GetLevelCount(), 1u);

    std::vector<MmpLevel> lone = {{1024, 1024, std::vector<uint8_t>(1024 * 1024), &p}};
    bytes = BuildMmp(lone);
    int count = MKTextureCount();
    // When the only level is too large there is nothing to fall back on. The load fails, and the
    // texture count shows that no handle was used up.
    EXPECT_EQ(MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "lone", 0), 0);
    EXPECT_EQ(MKTextureCount(), count); // nothing taken

    // A child level of the wrong size, a child palette that replaces the first, short data.
    std::vector<MmpLevel> wrong = {{4, 4, SamplePixels(4, 4), &p}, {2, 1, SamplePixels(2, 1), nullptr}};
    bytes = BuildMmp(wrong);
    EXPECT_EQ(MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "wrong", 0), 0);
    TexturePalette other = {};
    other.rgba[3] = 255;
    other.rgba[0] = 7;
    // Both levels use entry 0, and level zero comes out with the red 7 of the second palette.
    // Texels can therefore not be fixed until the later palettes are known.
    std::vector<MmpLevel> second = {{2, 2, std::vector<uint8_t>(4, 0), &p}, {1, 1, {0}, &other}};
    bytes = BuildMmp(second);
    h = MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "second", 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Argb(Level(h), 0), 0xFF070000u);
    // The cuts take off the last byte, or leave just 20 or 7 bytes, so both the pixel data and the
    // leading fields are checked for length.
    for (size_t cut : {bytes.size() - 1, (size_t)20, (size_t)7}) {
        EXPECT_EQ(MKTextureLoadMMPData(bytes.data(), cut, 0, "short", 0), 0) << cut;
    }
    bytes[0] = 0;
    EXPECT_EQ(MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "magic", 0), 0);
}

TEST_F(TextureTest, BumpImagesBecomeV8U8)
{
    // Two bytes per texel and no palette: the 8 bytes of a 2 x 2 image must arrive unchanged.
    std::vector<MmpLevel> bump = {{2, 2, {1, 2, 3, 4, 5, 6, 7, 8}, nullptr}};
    std::vector<uint8_t> bytes = BuildMmp(bump);
    int h = MKTextureLoadMMPData(bytes.data(), bytes.size(), 0, "bump", 2);
    ASSERT_NE(h, 0);
    EXPECT_EQ(MKTextureGetInterface(h)->format, (uint32_t)GFX_FMT_V8U8);
    EXPECT_EQ(Level(h), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(MKTextureGetRecord(h)->flags & MK_TEX_BUMP);

    // A .p32 bump file: red differences around each texel, wrapping at the edges.
    TexturePalette p = {};
    for (int i = 0; i < 4; i++)
        p.rgba[i * 4] = (uint8_t)(i * 10), p.rgba[i * 4 + 3] = 255;
    folder_.Write("textures/hills.p32", BuildP32(2, 2, p, {0, 1, 2, 3}));
    h = MKTextureLoad("hills", MK_TEX_BUMP);
    ASSERT_NE(h, 0);
    const std::vector<uint8_t> &texels = Level(h);
    // In an image two texels wide, wrapping makes the left and right neighbours the same texel,
    // here red 10. Above and below are both entry 2, red 20, so both differences are 0.
    EXPECT_EQ(texels[0], (uint8_t)(10 - 10)); // left and right neighbour are both entry 1
    EXPECT_EQ(texels[1], (uint8_t)(20 - 20));
}

TEST_F(TextureTest, LastCandidatePadsTheNameToFiveCharacters)
{
    TexturePalette p = SamplePalette();
    // The last file name tried adds X letters to a short name and then 000. A bare sky gets three
    // of them, sky inside a folder gets two, and sunset is long enough to get none.
    const char *cases[][2] = {{"sky", "textures/skyXXX000.p32"},
                              {"maps\\sky", "textures/maps/skyXX000.p32"},
                              {"sunset", "textures/sunset000.p32"}};
    for (auto &c : cases) {
        folder_.Write(c[1], BuildP32(2, 2, p, SamplePixels(2, 2)));
        EXPECT_NE(MKTextureLoad(c[0], 0), 0) << c[0];
    }
    // A name with no matching file and a null name both give handle 0 rather than a substitute
    // texture.
    EXPECT_EQ(MKTextureLoad("nothing", 0), 0);
    EXPECT_EQ(MKTextureLoad("", 0), 0);
    EXPECT_EQ(MKTextureLoad(nullptr, 0), 0);
}

TEST_F(TextureTest, ModelFolderAndMmpTwinComeFirst)
{
    TexturePalette p = SamplePalette();
    folder_.Write("models/room1/textures/wall.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    // The .mmp is 4 x 4 and the .p32 of the same name 2 x 2, so the width alone tells which file
    // was taken.
    std::vector<MmpLevel> levels = {{4, 4, SamplePixels(4, 4), &p}};
    folder_.Write("models/room1/textures/wall.mmp", BuildMmp(levels));
    int h = MKTextureLoad("wall", 0);
    int w = 0;
    MKTextureGetSize(h, &w, nullptr);
    EXPECT_EQ(w, 4);
}

TEST_F(TextureTest, ReuseByKeyAndBumpBit)
{
    TexturePalette p = SamplePalette();
    folder_.Write("textures/brick.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    int a = MKTextureLoad("brick", 0);
    // The key ignores case and the mipmap flag takes no part in the match, so this returns the
    // first texture as it was loaded. Only the bump bit makes a separate entry, because its texels
    // hold differences and not colours.
    EXPECT_EQ(MKTextureLoad("BRICK", MK_TEX_MIPMAPS), a);
    int bump = MKTextureLoad("brick", MK_TEX_BUMP);
    EXPECT_NE(bump, a);
    EXPECT_EQ(MKTextureLoad("brick", MK_TEX_BUMP), bump);
    EXPECT_EQ(MKTextureFindByKey(MKSHash("brick"), MK_TEX_BUMP), bump);
    EXPECT_EQ(MKTextureGetKey(a), MKSHash("brick"));
}

// Handles start at 1 and 0 reports a full table, both when peeking and when allocating. A reset
// starts the numbering again.
TEST_F(TextureTest, HandlesRunOutAtTheTableSize)
{
    for (int i = 1; i <= MK_MAX_TEXTURES; i++)
        ASSERT_EQ(MKTextureAllocHandle(), i);
    EXPECT_EQ(MKTexturePeekHandle(), 0);
    EXPECT_EQ(MKTextureAllocHandle(), 0);
    MKTexturesReset();
    EXPECT_EQ(MKTextureAllocHandle(), 1);
}

TEST_F(TextureTest, StageCacheFiltersBindsAndIgnoresBadHandles)
{
    TexturePalette p = SamplePalette();
    folder_.Write("textures/a.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    int h = MKTextureLoad("a", 0);
    MKSetTexture(0, h);
    GfxTexture *bound = nullptr;
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, MKTextureGetInterface(h));
    // GetTexture adds a reference for the caller, which has to be given back or the texture would
    // outlive the table. The test for null keeps a failed check above from turning into a crash.
    if (bound)
        bound->Release();
    dev_->SetTexture(0, nullptr); // behind the cache's back
    MKSetTexture(0, h);
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr); // cached: not sent again
    // Without this reset the cache would still hold h for stage 0, and the later bind of h would
    // be filtered out like the one before.
    MKTextureStageReset();
    MKSetTexture(0, h + 1); // above the count: ignored
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    MKSetTexture(0, h);
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, MKTextureGetInterface(h));
    if (bound)
        bound->Release();
    MKSetTexture(0, 0);
}

TEST_F(TextureTest, DamagedP32ImagesAreRefused)
{
    TexturePalette p = SamplePalette();
    std::vector<uint8_t> good = BuildP32(4, 4, p, SamplePixels(4, 4));
    // Four kinds of damage: a width of 3, which is no power of two, a negative width, one missing
    // pixel, and a cut at 1000 bytes, which ends inside the 1024 bytes of the palette.
    std::vector<uint8_t> odd = BuildP32(3, 4, p, SamplePixels(3, 4));
    std::vector<uint8_t> negative = good;
    // The low byte stays 4, so the 16-bit width reads 0xFF04, which is -252 when signed.
    negative[5] = 0xFF; // width -252
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> header(good.begin(), good.begin() + 1000);
    int count = MKTextureCount();
    for (const std::vector<uint8_t> *bad : {&odd, &negative, &cut, &header}) {
        EXPECT_EQ(MKTextureLoadP32Bytes(bad->data(), bad->size(), "bad.p32", "bad", 0), 0);
        // A refused image must not use up a handle, or repeated failures would fill the table.
        EXPECT_EQ(MKTextureCount(), count);
    }
    EXPECT_EQ(MKTextureLoadP32Data(cut.data(), cut.size(), 0, "cut", 0), 0);
    EXPECT_EQ(MKTextureLoadP32Data(header.data(), header.size(), 0, "header", 0), 0);
    // The undamaged image loads through the same call, so the refusals above come from the damage.
    EXPECT_NE(MKTextureLoadP32Bytes(good.data(), good.size(), "good.p32", "good", 0), 0);
}

TEST_F(TextureTest, BlockImagesKeepTheirOnlyLevelAndShareByKey)
{
    TexturePalette p = SamplePalette();
    // At 2048 wide this is larger than the 1024 limit that TearDown restores, yet a block image
    // must keep its full size.
    std::vector<uint8_t> wide = BuildP32(2048, 1024, p, std::vector<uint8_t>(2048 * 1024, 3));
    int h = MKTextureLoadP32Data(wide.data(), wide.size(), 0, "wide", 0);
    int w = 0, ht = 0;
    MKTextureGetSize(h, &w, &ht);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(ht, 1024);
    int copy = MKTextureLoadP32Data(wide.data(), wide.size(), 0, "wide", 0);
    // Unlike loading by name, a second load under the same key gives a new handle, but both
    // handles point to one device texture. The copy is flagged persistent.
    EXPECT_NE(copy, h);
    EXPECT_EQ(MKTextureGetInterface(copy), MKTextureGetInterface(h));
    EXPECT_TRUE(MKTextureGetRecord(copy)->flags & MK_TEX_PERSISTENT);
}

TEST_F(TextureTest, RegisteredTexturesAndSetters)
{
    GfxTexture *t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 4, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &t), GFX_OK);
    int h = MKTextureRegister(t);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(MKTextureGetRecord(h)->flags, MK_TEX_PERMANENT);
    // The second argument is the bits to set and the third the bits to clear, so only the render
    // target bit remains.
    MKTextureSetFlags(h, MK_TEX_RENDER_TARGET, MK_TEX_PERMANENT);
    EXPECT_EQ(MKTextureGetRecord(h)->flags, MK_TEX_RENDER_TARGET);
    // The setter returns the value it replaced, and 0 for a handle that isn't in use.
    EXPECT_EQ(MKTextureSetUserValue(h, 5), 0u);
    EXPECT_EQ(MKTextureSetUserValue(h, 6), 5u);
    EXPECT_EQ(MKTextureSetUserValue(h + 1, 6), 0u);
    EXPECT_EQ(MKIsPowerOfTwo(0), 0);
    // Negative sizes must fail as well, since image headers store signed sizes.
    EXPECT_EQ(MKIsPowerOfTwo(-4), 0);
    EXPECT_EQ(MKIsPowerOfTwo(1), 1);
    EXPECT_EQ(MKIsPowerOfTwo(6), 0);
    MKTextureMarkDestroyed(h);
    // Marking clears the key and makes the handle invalid, so the entry can no longer be matched
    // by name.
    EXPECT_EQ(MKTextureGetKey(h), 0u);
    EXPECT_EQ(MKTextureIsValid(h), 0);
    t->Release();
}

} // namespace

namespace {

TEST_F(TextureTest, DeviceLayerRegistersRenderTargetsThroughItsHooks)
{
    // The hook table is global and the install call overwrites it, so the old table is kept and
    // put back at the end.
    MKDeviceHooks saved = g_mkDeviceHooks;
    MKRenderInstall();
    GfxTexture *t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, GFX_POOL_DEFAULT, &t), GFX_OK);
    int h = g_mkDeviceHooks.textureRegister(t);
    ASSERT_NE(h, 0);
    g_mkDeviceHooks.textureSetFlags(h, MK_TEX_RENDER_TARGET);
    // The hook adds its bits without clearing any, so the permanent flag from registering is still
    // there.
    EXPECT_EQ(MKTextureGetRecord(h)->flags, MK_TEX_PERMANENT | MK_TEX_RENDER_TARGET);
    EXPECT_EQ(MKTextureGetInterface(h), t);
    g_mkDeviceHooks = saved;
    t->Release();
}

} // namespace

namespace {

/** A registered texture is released once by the table and once by its maker, never twice by either. */
TEST_F(TextureTest, RegisteredTextureKeepsItsMakersReference)
{
    GfxTexture *t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, GFX_POOL_DEFAULT, &t), GFX_OK);
    ASSERT_NE(MKTextureRegister(t), 0);
    MKTexturesReset();
    // Release returns the references that are left. The maker holds one and registering adds
    // another; the reset drops the table's own, so this last release must reach 0.
    EXPECT_EQ(t->Release(), 0u);
}

} // namespace
