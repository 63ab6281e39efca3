/** @file gl_text.cpp Text, sprites and flares on the OpenGL device, read back by pixel: glyph quads scale with the back
 *  buffer and are cut by their clip rectangle; the generated fonts, a sprite and a flare load from one written scene
 *  and draw into a picture kept beside the test results. */

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_billboard.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class TextGLTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        StartEngineTables(dev_, 16);
        MKSetModelBaseScale(1.0f);
        MKSetModelLoadScale(1.0f);
        MKMaterialReset();
        MKSetVertexShader(0xFFFFFFFFu); // each test has a new device: send the format again
        MKInvalidateTransformCache(1, 1, 1);
        MKFontSetCount(0);
        MKFontInstall();
        MKTextInstall();
        MKBillboardInstall();
        MKSpriteInstall();
        MKFlareSetCount(0);
        MKSetMaxDeferredItems(16);
        MKSetScreen(width_, height_);
        dev_->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        dev_->SetRenderState(GFX_RS_ZENABLE, 0);
    }
    void TearDown() override
    {
        MKFontReleaseBuffers();
        MKFontSetCount(0);
        MKScenesReset();
        StopEngineTables();
        GfxGLTest::TearDown();
    }
    static void MKSetScreen(uint32_t width, uint32_t height)
    {
        g_mkDevice.screenWidth = (int)width;
        g_mkDevice.screenHeight = (int)height;
    }
    /** A font whose every glyph is a 200 x 200 virtual-unit square, risen by its height, on a white page. */
    static int SquareFont()
    {
        std::vector<FontWriterGlyph> glyphs(223);
        for (FontWriterGlyph &g : glyphs) {
            g.width = g.height = 1.0f;
            g.advance = g.height16 = g.rise = 200;
        }
        std::vector<uint8_t> image = BuildFmp(2, 1, 200, glyphs);
        const uint32_t pages[1] = {0};
        int font = MKFontParse(image.data(), (uint32_t)image.size(), pages);
        MKFontCreateBuffers();
        return font;
    }
    static MKTextDesc Desc(const char *text, int font, float x, float y)
    {
        MKTextDesc d{};
        d.string = text;
        d.font = font;
        d.x = x;
        d.y = y;
        d.colour = 0xFFFFFFFFu;
        d.flags = MK_TEXT_FONT;
        return d;
    }
    int White(uint32_t x, uint32_t y) { return (Pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu; }
    int Black(uint32_t x, uint32_t y) { return (Pixel(x, y) & 0xFFFFFFu) == 0u; }
};

TEST_F(TextGLTest, GlyphQuadsScaleWithTheBackBuffer)
{
    const int font = SquareFont();
    ASSERT_GE(font, 1);
    // The glyph covers virtual x 100..300, y 100..300: a tenth of that in pixels at 64 x 48, and a
    // twentieth when the text is laid out for a 32 x 24 screen.
    struct Case {
        uint32_t width, height;
        uint32_t inside[2][2], outside[2][2];
    } cases[] = {
        {64, 48, {{11, 11}, {28, 28}}, {{8, 20}, {20, 32}}},
        {32, 24, {{6, 6}, {14, 14}}, {{16, 10}, {10, 16}}},
    };
    for (const Case &c : cases) {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
        MKSetScreen(c.width, c.height);
        MKTextDesc d = Desc("A", font, 100, 300);
        ASSERT_EQ(MKTextDraw(&d), 1);
        for (const auto &p : c.inside)
            EXPECT_TRUE(White(p[0], p[1])) << c.width << ": " << p[0] << "," << p[1];
        for (const auto &p : c.outside)
            EXPECT_TRUE(Black(p[0], p[1])) << c.width << ": " << p[0] << "," << p[1];
    }
}

TEST_F(TextGLTest, HalfClippedGlyphDrawsOnlyInsideTheClip)
{
    const int font = SquareFont();
    MKTextDesc d = Desc("A", font, 100, 300);
    d.flags |= MK_TEXT_CLIP;
    d.clipX = 200; // the right half of the glyph
    d.clipY = 0;
    d.clipWidth = 400;
    d.clipHeight = 400;
    MKTextDraw(&d);
    EXPECT_TRUE(Black(15, 20));
    EXPECT_TRUE(Black(19, 20));
    EXPECT_TRUE(White(21, 20));
    EXPECT_TRUE(White(29, 20));
    EXPECT_TRUE(Black(31, 20));
}

/** The bytes of a generated data file. */
static std::vector<uint8_t> DataFile(const std::string &relative)
{
    std::ifstream in(std::string(CMX2_DATA_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** A soft round glow in a 16-entry palette: the flare's texture. */
static std::vector<uint8_t> GlowTexture()
{
    TexturePalette palette = {};
    for (int i = 0; i < 16; i++) {
        palette.rgba[i * 4] = 255;
        palette.rgba[i * 4 + 1] = (uint8_t)(160 + i * 6);
        palette.rgba[i * 4 + 2] = (uint8_t)(40 + i * 10);
        palette.rgba[i * 4 + 3] = (uint8_t)(i * 17);
    }
    std::vector<uint8_t> pixels(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const float r = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
            pixels[(size_t)(y * 32 + x)] = (uint8_t)(r >= 1 ? 0 : (int)(15.99f * (1 - r)));
        }
    return BuildP32(32, 32, palette, pixels);
}

class TextSceneGLTest : public TextGLTest {
protected:
    TextSceneGLTest()
    {
        width_ = 640;
        height_ = 480;
    }
    TempWorkingFolder folder_;
};

TEST_F(TextSceneGLTest, GeneratedFontsSpritesAndAFlareFromAWrittenScene)
{
    // The three generated fonts with their pages, a sprite texture, and a model carrying an additive
    // flare (the viewing-angle rule has its own unit test).
    std::vector<SceneBlock> blocks;
    const struct {
        const char *name;
        int pages;
    } fonts[] = {{"yellow000", 3}, {"smallwhite000", 2}, {"gray000", 2}};
    for (const auto &f : fonts) {
        std::string page = f.name;
        for (int p = 0; p < f.pages; p++, page.back()++) {
            blocks.push_back({"TXT", page, DataFile("textures/fonts/" + page + ".p32")});
            ASSERT_FALSE(blocks.back().data.empty()) << page;
        }
        blocks.push_back({"FNT", f.name, DataFile(std::string("textures/fonts/") + f.name + ".FMP")});
    }
    blocks.push_back({"TXT", "glow", GlowTexture()});
    blocks.push_back({"MDL", "lamp", BuildNgm(SampleNgm())});
    const float at[3] = {0, 0, 0}, facing[4] = {0, 0, 1, 0};
    SceneBlock flare{"FLR", "lamp", BuildFlareBlock(at, facing, 3.0f, 0xFFFFFFFFu, 2, 0, 0.0f, SceneNameKey("glow"))};
    flare.word = 1;
    blocks.push_back(flare);
    folder_.Write("scenes/hud.MSF", BuildScene(blocks));
    MKScene *scene = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\hud.msf", &scene), 1);
    ASSERT_EQ(scene->fontCount, 3);
    MKFontCreateBuffers();

    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    // The flare sits at the centre of the model's bounding sphere: the eye looks at it from ten units back.
    const int lamp = MKSceneGetModel(scene, 0, 0);
    MKModelSetPosition3(lamp, 0, 0, 0);
    const MKModel *record = MKModelGetRecord(lamp);
    ASSERT_NE(record, nullptr);
    MKMatrix world;
    MKModelGetMatrix(lamp, &world);
    Vector4 centre{record->sphere.x, record->sphere.y, record->sphere.z, 1.0f}, target;
    MKTransformCoord(&target, &world, &centre);
    Vector4 eye{target.x, target.y, target.z - 10.0f, 1.0f};
    MKSetCameraLookAt(&eye, &target);
    MKFlaresRender(lamp);
    MKRenderDeferredItems();
    const uint32_t flareCentre = Pixel(320, 240);
    // A sprite in the glow texture, and a line of text in each font.
    const int glow = MKSceneGetTexture(scene, 0, 7); // after the seven font pages
    MKDrawSpriteSimple(520, 40, 80, 80, 0, glow, 0xFFFFFFFFu, 0);
    const char *lines[] = {"Yellow: Track Laying 1234", "Small white: Train Manager", "Gray: Landscape"};
    for (int i = 0; i < 3; i++) {
        MKTextDesc d = Desc(lines[i], MKSceneGetFont(scene, i), 40, 80 + 50 * i);
        EXPECT_EQ(MKTextDraw(&d), 1);
    }
    std::vector<uint32_t> picture = Picture();
    WritePng("scene_text_sprites_flare.png", picture, width_, height_);

    EXPECT_GT(flareCentre & 0xFF0000u, 0x800000u) << "the flare brightens the middle of the picture";
    EXPECT_GT(Pixel(560, 80) & 0xFF0000u, 0xA00000u) << "the sprite's glow";
    // Each text line changes some pixels of its row from the background.
    for (int i = 0; i < 3; i++) {
        int changed = 0;
        for (uint32_t y = (uint32_t)(50 + 50 * i); y < (uint32_t)(85 + 50 * i); y++)
            for (uint32_t x = 40; x < 400; x++)
                changed += (picture[y * width_ + x] & 0xFFFFFFu) != 0x203040u;
        EXPECT_GT(changed, 200) << lines[i];
    }
}

} // namespace
