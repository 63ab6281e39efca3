/** @file test_text.cpp Text on the recording device: quads read back from the text vertex buffer. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_modules.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_text.h"
#include "engine/scene/mk_text_debug.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/font_writer.h"

#include <cstring>

namespace {

// Strings are drawn through MKTextDraw, and the vertices it wrote are read back as quads, so
// positions and colours can be checked without a picture. The fixture parses two sample fonts into
// an emptied table, which gives the version 2 font handle 1 and the version 0 font handle 2, and
// then creates the vertex buffers. Desc supplies a descriptor at (10, 100), Draw runs it, and
// LastQuads reads the buffer of the latest draw, so it must be called before anything else is
// drawn. Expected positions are worked out from Advance.
struct Quad {
    float left, top, right, bottom;
    uint32_t colour;
};

class TextTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_mkDevice.screenWidth = 640;
        g_mkDevice.screenHeight = 480;
        MKFontSetCount(0);
        std::vector<uint8_t> v2 = SampleFmp(2), v0 = SampleFmp(0);
        const uint32_t pages[1] = {0};
        ASSERT_EQ(MKFontParse(v2.data(), (uint32_t)v2.size(), pages), 1);
        ASSERT_EQ(MKFontParse(v0.data(), (uint32_t)v0.size(), pages), 2);
        MKFontCreateBuffers();
    }
    void TearDown() override
    {
        // The buffers are released before the base fixture tears down, in the reverse order of
        // setup.
        MKFontReleaseBuffers();
        MKFontSetCount(0);
        RenderTest::TearDown();
    }
    MKTextDesc Desc(const char *text, uint32_t flags = 0)
    {
        MKTextDesc d{};
        d.string = text;
        d.x = 10;
        d.y = 100;
        d.flags = flags;
        return d;
    }
    /** Draws and reads back the quads written. */
    std::vector<Quad> Draw(MKTextDesc &d, int *result = nullptr)
    {
        int r = MKTextDraw(&d);
        if (result)
            *result = r;
        return LastQuads();
    }
    /** The quads the last draw wrote, read back. */
    std::vector<Quad> LastQuads()
    {
        int n = 0;
        GfxVertexBuffer *vb = MKTextLastBuffer(&n);
        std::vector<Quad> quads;
        uint8_t *p = nullptr;
        // With no buffer, or when the lock fails, the result is empty and there is nothing to
        // unlock.
        if (!vb || vb->Lock(0, 0, &p, GFX_LOCK_READONLY) != GFX_OK)
            return quads;
        for (int i = 0; i < n; i++) {
            // A quad takes four vertices. The first holds the left and top edges, the fourth the
            // right and bottom ones, and the colour is 16 bytes into a vertex.
            const uint8_t *q = p + (size_t)i * 4 * MK_TEXT_VERTEX_SIZE;
            Quad out;
            memcpy(&out.left, q, 4);
            memcpy(&out.top, q + 4, 4);
            memcpy(&out.right, q + MK_TEXT_VERTEX_SIZE * 3, 4);
            memcpy(&out.bottom, q + MK_TEXT_VERTEX_SIZE * 3 + 4, 4);
            memcpy(&out.colour, q + 16, 4);
            quads.push_back(out);
        }
        vb->Unlock();
        return quads;
    }
    // The character widths expected of the sample fonts, from 10 to 34. 'A' is 65 and 65 % 7 = 2,
    // which gives 18; '1' is 49 and divides evenly, which gives 10.
    static int Advance(int code) { return 10 + (code % 7) * 4; }
};

TEST_F(TextTest, KerningMovesThePenUnlessSwitchedOff)
{
    MKTextDesc d = Desc("AV");
    // Both letters are 18 wide and the pair is pulled together by 3, so the text measures 33 and
    // the second quad starts at 10 + 18 - 3 = 25.
    EXPECT_EQ(MKTextWidth(&d), Advance('A') + Advance('V') - 3);
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[1].left, 10 + Advance('A') - 3);
    d.flags = MK_TEXT_NO_KERNING;
    EXPECT_EQ(MKTextWidth(&d), Advance('A') + Advance('V'));
    // Accented letters kern as their base letters.
    MKTextDesc folded = Desc("\xC1V");
    EXPECT_EQ(MKTextWidth(&folded), Advance(0xC1) + Advance('V') - 3);
    // A version 0 font has no kerning.
    MKTextDesc old = Desc("AV", MK_TEXT_FONT);
    old.font = 2;
    EXPECT_EQ(MKTextWidth(&old), Advance('A') + Advance('V'));
}

TEST_F(TextTest, FixedDigitsAreCentredInTheWidestDigit)
{
    MKTextDesc d = Desc("18", MK_TEXT_FIXED_DIGITS);
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 2u);
    const int widest = Advance('0'); // '0' % 7 == 6
    // '1' is 10 wide in a cell of 34, so 24 is left over and the digit starts 12 into its cell, at
    // 22. '8' is just as narrow and starts at 10 + 34 + 12 = 56.
    int diff = widest - Advance('1');
    EXPECT_FLOAT_EQ(q[0].left, 10 + (diff - diff / 2));
    EXPECT_FLOAT_EQ(q[1].left, 10 + widest + (widest - Advance('8')) - (widest - Advance('8')) / 2);
    EXPECT_EQ(MKTextWidth(&d), 2 * widest);
}

TEST_F(TextTest, FitShrinksAndAlignCentres)
{
    MKTextDesc d = Desc("AAAA", MK_TEXT_FIT | MK_TEXT_ALIGN | MK_TEXT_NO_KERNING);
    int width = 4 * Advance('A');
    // Four letters of 18 measure 72 and are allowed 36, so they have to shrink to half.
    d.maxWidth = width / 2.0f;
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[3].right - q[0].left, width / 2.0f, 1.0f);
    EXPECT_EQ(d.xSize, 0); // the descriptor is restored
    EXPECT_EQ(d.flags, MK_TEXT_FIT | MK_TEXT_ALIGN | MK_TEXT_NO_KERNING);
    MKTextDesc c = Desc("AA", MK_TEXT_FIT | MK_TEXT_ALIGN | MK_TEXT_NO_KERNING);
    c.maxWidth = 200;
    c.alignment = 1;
    q = Draw(c);
    // Text that already fits keeps its size: 36 of 200 leaves 164, and centring puts the first
    // letter at 10 + 82 = 92. The shift must not remain in the descriptor's x.
    EXPECT_FLOAT_EQ(q[0].left, 10 + (200 - 2 * Advance('A')) / 2.0f);
    EXPECT_FLOAT_EQ(c.x, 10);
}

TEST_F(TextTest, InlineColourCommands)
{
    // The command byte is written in octal because an octal escape ends after three digits. A
    // hexadecimal one would take in letters such as 'c' and 'B' that follow it.
    MKTextDesc d = Desc("A\007c:255,0,0,0,0,\007B\007r\007C\007c:999,5,0,0,0,\007D", MK_TEXT_COLOUR);
    d.colour = 0xFF00FF00u;
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].colour, 0xFF00FF00u);
    EXPECT_EQ(q[1].colour, 0xFFFF0000u);
    // The r command goes back to the colour that the descriptor asked for.
    EXPECT_EQ(q[2].colour, 0xFF00FF00u);
    EXPECT_EQ(q[3].colour, 0xFFFF0500u); // clamped to 255
    MKTextDesc open = Desc("A\007cB");
    EXPECT_EQ(Draw(open).size(), 1u); // a command without its end ends the string
}

TEST_F(TextTest, BadgeDrawsADigitOverTheDisc)
{
    // One badge character makes two quads, the disc with glyph 128 and then the digit. The flag
    // turns the digit white and leaves the disc in the text colour.
    MKTextDesc d = Desc("\x81", MK_TEXT_COLOUR | MK_TEXT_WHITE_BADGE);
    d.colour = 0xFF102030u;
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].colour, 0xFF102030u);
    EXPECT_EQ(q[1].colour, 0xFFFFFFFFu);
    // The disc is 18 wide and '2' is 14, so the digit sits 2 further in.
    float inset = (Advance(128) - Advance('2')) / 2.0f;
    EXPECT_FLOAT_EQ(q[1].left - q[0].left, inset);
}

TEST_F(TextTest, StaggerModes)
{
    // The expected values fit a delay of 10 per place, taken from 100. Mode 1 counts from the
    // front, so index 3 gives 70; mode 2 counts from the middle, where indexes 0 and 5 are 3 and 2
    // places away. Mode 3 counts from the end, so index 0 waits 5 places, and mode 4 delays the
    // middle most. Index 20 in mode 1 would give -100 and is held at 0.
    struct Case {
        int mode, index, expected;
    } cases[] = {{0, 3, 100}, {1, 3, 70}, {2, 0, 70}, {2, 5, 80}, {3, 0, 50}, {4, 4, 80}, {4, 5, 90}, {1, 20, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(MKTextAlignOffset(c.mode, 100, 40, c.index, 6), c.expected) << c.mode << " " << c.index;
}

TEST_F(TextTest, QuadsAreCappedAndBoundsHold)
{
    // Two pages: even codes (B, badge 128) on page 0, odd ones (A) on page 1.
    std::vector<FontWriterGlyph> glyphs(223);
    for (int i = 0; i < 223; i++) {
        glyphs[i].advance = 1;
        glyphs[i].height16 = glyphs[i].rise = 2;
        // Glyph 0 is character 33, so adding 33 gives the character code, whose lowest bit picks
        // the page.
        glyphs[i].page = (uint16_t)((i + 33) & 1);
    }
    std::vector<uint8_t> image = BuildFmp(2, 2, 4, glyphs);
    const uint32_t pages[2] = {0, 0};
    ASSERT_EQ(MKFontParse(image.data(), (uint32_t)image.size(), pages), 3);
    std::string many;
    for (int i = 0; i < 150; i++)
        many += "AB";
    MKTextDesc d = Desc(many.c_str(), MK_TEXT_FONT);
    d.font = 3;
    // The 300 letters are split into 150 for each page, which is below the 171 one page can take,
    // so it is the total of 256 that stops them.
    EXPECT_EQ(Draw(d).size(), 256u);
    // One page alone stops at what its strip can index.
    std::string one(200, 'A');
    d.string = one.c_str();
    EXPECT_EQ(Draw(d).size(), 171u);
    // Badge digits count: 60 badges make 120 quads on page 0, leaving 136 for page 1.
    std::string badges = std::string(60, '\x80') + std::string(200, 'A');
    d.string = badges.c_str();
    EXPECT_EQ(Draw(d).size(), 256u);
    MKTextDesc low = Desc("A");
    // The lower limit is a fixed 576, inclusive, and not the screen height of 480 set by the
    // fixture.
    low.y = 576;
    EXPECT_EQ(Draw(low).size(), 1u);
    low.y = 577;
    EXPECT_EQ(Draw(low).size(), 0u);
    MKTextDesc bad = Desc("A", MK_TEXT_FONT);
    bad.font = 9;
    EXPECT_EQ(MKTextDraw(&bad), 1);
}

TEST_F(TextTest, ReversedSizeEffectReportsItsEnd)
{
    MKTextEffect e{};
    e.duration = 40;
    e.stagger = 3;
    e.flags = 4;
    e.x = e.y = 2;
    MKTextDesc d = Desc("ABC", MK_TEXT_SIZE_EFFECT);
    d.sizeEffect = &e;
    int result = -1;
    // Stagger 3 counts from the end, so 'A' waits for two places of 10 and finishes at 40 + 20 =
    // 60. The draw reports 1 while the effect runs, as at 59, and 0 from 60 on.
    d.time = 40 + 10 * 2 - 1; // the first character finishes last
    Draw(d, &result);
    EXPECT_EQ(result, 1);
    d.time = 40 + 10 * 2;
    Draw(d, &result);
    EXPECT_EQ(result, 0);
    e.duration = 0; // no division by zero
    Draw(d, &result);
}

TEST_F(TextTest, TextAtAWorldPointShrinksWithDistance)
{
    Vector4 eye{0, 0, -10, 1}, target{0, 0, 0, 1};
    MKSetCameraLookAt(&eye, &target);
    // Seen from the eye at z = -10, the points are 10 and 20 in front, 10 behind and at distance
    // 0. The last two can't be projected, so their draws return 0.
    const float near[3] = {0, 0, 0}, far[3] = {0, 0, 10}, behind[3] = {0, 0, -20}, atEye[3] = {0, 0, -10};
    ASSERT_EQ(MKTextDraw3D(near, "A", 0xFFFFFFFFu, 1, 1.0f), 1);
    std::vector<Quad> a = LastQuads();
    ASSERT_EQ(a.size(), 1u);
    // The pen starts in the middle of the back buffer, at size 1.0 in pixels.
    MKTextDesc pen = Desc("A", MK_TEXT_FONT | MK_TEXT_XSIZE | MK_TEXT_YSIZE | MK_TEXT_PIXELS);
    pen.font = 1;
    pen.x = 320;
    pen.y = 240;
    pen.xSize = pen.ySize = 256;
    std::vector<Quad> expected = Draw(pen);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_FLOAT_EQ(a[0].left, expected[0].left);
    EXPECT_FLOAT_EQ(a[0].top, expected[0].top);
    EXPECT_FLOAT_EQ(a[0].right, expected[0].right);
    ASSERT_EQ(MKTextDraw3D(far, "A", 0xFFFFFFFFu, 1, 1.0f), 1);
    std::vector<Quad> b = LastQuads();
    ASSERT_EQ(b.size(), 1u);
    // Size 256 (1.0) at distance 10, 128 + 1280 / 20 = 192 at distance 20.
    EXPECT_NEAR((b[0].right - b[0].left) / (a[0].right - a[0].left), 0.75f, 1e-3f);
    EXPECT_EQ(MKTextDraw3D(behind, "A", 0xFFFFFFFFu, 1, 1.0f), 0);
    EXPECT_EQ(MKTextDraw3D(atEye, "A", 0xFFFFFFFFu, 1, 1.0f), 0);
}

TEST_F(TextTest, StatisticsLinesThroughTheFrameHook)
{
    g_mkRenderStats = {7, 3, 2, 2};
    MKFrameReset();
    char line[160];
    MKTextFormatStatistics(line, (int)sizeof line);
    // Only the first 17 characters are compared, up to the bracket that opens the next group. The
    // four numbers in them are the statistics set above.
    EXPECT_EQ(std::strncmp(line, "1.0 (7/3/2 : 2) (", 17), 0) << line;
    MKTextDebugInstall();
    ASSERT_EQ(g_mkModuleHooks.overlayStatistics, &MKTextDrawStatistics);
    int before = Calls("DrawIndexedPrimitive");
    MKShowStatistics = 1;
    g_mkModuleHooks.overlayStatistics();
    // The switch goes off again before the next hook call, so that the frame rate line is counted
    // alone and adds a single draw.
    MKShowStatistics = 0;
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), before + 5); // four black shadows, then white
    MKShowFrameRate = 1;
    g_mkModuleHooks.overlayStatistics();
    MKShowFrameRate = 0;
    EXPECT_EQ(Calls("DrawIndexedPrimitive"), before + 6);
    // The hook is global and would otherwise still be set for the tests that follow.
    g_mkModuleHooks.overlayStatistics = nullptr;
}

TEST_F(TextTest, EffectNamesAreCutToEightCharacters)
{
    const char *names[MK_TEXT_EFFECT_NAMES] = {"Fade", nullptr, "Wobbling_long_name"};
    MKTextSetEffectNames(names);
    EXPECT_STREQ(MKTextGetEffectName(0), "Fade");
    EXPECT_STREQ(MKTextGetEffectName(2), "Wobbling");
    // The number of names is the first index out of range, and it gives an empty string, not a
    // null pointer.
    EXPECT_STREQ(MKTextGetEffectName(MK_TEXT_EFFECT_NAMES), "");
    // A null table is ignored and the names set earlier stay.
    MKTextSetEffectNames(nullptr);
    EXPECT_STREQ(MKTextGetEffectName(0), "Fade");
}

TEST_F(TextTest, ClippedGlyphIsCutWithItsTexture)
{
    MKTextDesc d = Desc("A", MK_TEXT_CLIP);
    // The clip area starts halfway through the 18-wide letter, at 10 + 9 = 19. Its other sides are
    // well clear of the text, so only the left edge is cut.
    d.clipX = 10 + Advance('A') / 2.0f;
    d.clipY = 0;
    d.clipWidth = 300;
    d.clipHeight = 300;
    std::vector<Quad> q = Draw(d);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].left, d.clipX);
}

} // namespace
