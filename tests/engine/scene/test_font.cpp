/** @file test_font.cpp Font images from the font writer: the three versions, refusals, FNT blocks. */
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

namespace {

// Feeds font images to the parser from memory, from files and from FNT blocks in a scene, and
// checks the resulting table entries. An accepted image takes one entry and gives a handle other
// than 0; a refused one gives 0 and leaves the table as it was. The font table is global, so each
// test starts and ends with a count of 0, on which the expected counts and the first handle of 1
// depend.
class FontTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        MKFontSetCount(0);
        MKFontInstall();
    }
    void TearDown() override
    {
        MKScenesReset();
        MKFontSetCount(0);
        RenderTest::TearDown();
    }
};

TEST_F(FontTest, ThreeVersionsParse)
{
    const uint32_t pages[4] = {5, 6, 7, 8};
    for (int version : {0, 1, 2}) {
        int font = MKFontParse(SampleFmp(version).data(), (uint32_t)SampleFmp(version).size(), pages);
        ASSERT_NE(font, 0) << version;
        const MKFont *f = MKFontGet(font);
        EXPECT_EQ(f->version, (uint32_t)version);
        EXPECT_EQ(f->pageCount, 1u);
        EXPECT_EQ(MKFontGetHeight(font), 24);
        EXPECT_EQ(f->pages[0], 5u);
        // '!' + 13 = '.', the first code with the largest advance (13 % 7 == 6 ... code 41 ')').
        EXPECT_EQ(f->glyphs['A' - 33].advance, 10 + ('A' % 7) * 4);
        // This is a glyph index, not a width. '0' is code 48 and 48 % 7 = 6, the largest
        // remainder, so the widest digit is '0' itself at index 15.
        EXPECT_EQ(f->widestDigit, 15 + (6 - '0' % 7 + 7) % 7);
        EXPECT_EQ(f->glyphs[f->widestGlyph].advance, 34);
        // Indices 15 to 24 are the digits, which are kept out of the widest glyph because they
        // have a field of their own.
        EXPECT_FALSE(f->widestGlyph >= 15 && f->widestGlyph < 25);
        if (version == 2) {
            ASSERT_EQ(f->glyphs['A' - 33].pairCount, 1);
            EXPECT_EQ(f->glyphs['A' - 33].pairs[0], 'V');
            // The second byte of a pair is a signed adjustment, so without the cast -3 would read
            // as 253.
            EXPECT_EQ((int8_t)f->glyphs['A' - 33].pairs[1], -3);
        } else {
            EXPECT_EQ(f->pairCount, 0u);
        }
    }
    EXPECT_EQ(MKFontCount(), 3);
}

TEST_F(FontTest, BadImagesAreRefused)
{
    std::vector<uint8_t> fivePages = SampleFmp(2);
    fivePages[2] = 5;
    std::vector<uint8_t> shortImage = SampleFmp(1);
    shortImage.resize(shortImage.size() - 1);
    std::vector<uint8_t> badPage = SampleFmp(0);
    // The sample has one page, so page number 4 in a glyph points past it.
    badPage[4 + 22] = 4;
    // 223 glyphs cover the codes 33 to 255. Fourteen of them with 200 pairs each make 2800 pairs
    // in all.
    std::vector<FontWriterGlyph> glyphs(223);
    for (int i = 0; i < 14; i++)
        glyphs[i].kerning.assign(200, {'A', 1});
    std::vector<uint8_t> tooManyPairs = BuildFmp(2, 1, 20, glyphs);
    std::vector<uint8_t> pairsPastEnd = SampleFmp(2);
    pairsPastEnd.resize(pairsPastEnd.size() - 1);
    for (const auto &image : {fivePages, shortImage, badPage, tooManyPairs, pairsPastEnd, std::vector<uint8_t>{1}})
        EXPECT_EQ(MKFontParse(image.data(), (uint32_t)image.size(), nullptr), 0);
    EXPECT_EQ(MKFontCount(), 0);
}

TEST_F(FontTest, RefusedFontFilesLoadNoPage)
{
    // The page must exist and be loadable, or an unchanged texture count would prove nothing about
    // the refusal.
    folder_.Write("textures/fonts/bad000.p32", BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4)));
    std::vector<FontWriterGlyph> glyphs(223);
    for (int i = 0; i < 14; i++)
        glyphs[i].kerning.assign(200, {'A', 1});
    std::vector<uint8_t> pairsPastEnd = SampleFmp(2), shortOld = SampleFmp(0);
    pairsPastEnd.resize(pairsPastEnd.size() - 1);
    shortOld.resize(shortOld.size() / 2);
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
    } cases[] = {{"kerning pairs past the end", pairsPastEnd},
                 {"too many kerning pairs", BuildFmp(2, 1, 20, glyphs)},
                 {"a version-0 font cut short", shortOld}};
    for (const Case &c : cases) {
        folder_.Write("textures/fonts/bad000.FMP", c.image);
        // Taken before each load, so a page loaded for a font that is then refused shows up as a
        // difference.
        const int textures = MKTextureCount();
        EXPECT_EQ(MKFontLoad("fonts\\bad000.fmp"), 0) << c.what;
        EXPECT_EQ(MKTextureCount(), textures) << c.what;
        EXPECT_EQ(MKFontCount(), 0) << c.what;
    }
}

TEST_F(FontTest, FontFilesAndSceneBlocksFindTheirPages)
{
    std::vector<uint8_t> page = BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4));
    folder_.Write("textures/fonts/test000.p32", page);
    folder_.Write("textures/fonts/test000.FMP", SampleFmp(2));
    int font = MKFontLoad("fonts\\test000.fmp");
    // The table is empty at this point, so the first font gets handle 1.
    ASSERT_EQ(font, 1);
    EXPECT_NE(MKFontGet(font)->pages[0], 0u);
    EXPECT_EQ(MKFontLoad("fonts\\none000.fmp"), 0);

    MKScene *s = nullptr;
    // The texture stands before the font of the same name, since a font block looks only among
    // pages already loaded in its scene.
    folder_.Write(
        "scenes/fonts.MSF",
        BuildScene({{"TXT", "hud000", page}, {"FNT", "hud000", SampleFmp(2)}, {"FNT", "nopage000", SampleFmp(0)}}));
    ASSERT_EQ(MKSceneLoad("scenes\\fonts.msf", &s), 1);
    // The font without a page is still accepted and counted; only its page handle is 0.
    ASSERT_EQ(s->fontCount, 2);
    EXPECT_EQ(MKFontGet(MKSceneGetFont(s, 0))->pages[0], (uint32_t)MKSceneGetTexture(s, 0, 0));
    // A page not loaded earlier in the scene is not searched for in files.
    EXPECT_EQ(MKFontGet(MKSceneGetFont(s, 1))->pages[0], 0u);
    EXPECT_EQ(MKSceneGetFont(s, 2), 0);
}

} // namespace
