/** @file gl_gfx.cpp Picture tests of the OpenGL device: what is drawn is read back from the back buffer. */

#include "tests/platform/gfx_gl_fixture.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <functional>

namespace {

const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

TEST_F(GfxGLTest, ClearCoversOnlyTheViewport)
{
    ASSERT_EQ(dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBlue, 1.0f, 0), GFX_OK);
    // Origin (10, 5) and size 20 x 12 cover columns 10 to 29 and rows 5 to 16. The checks below
    // read the two opposite corners and the pixels just outside them.
    GfxViewport vp = {10, 5, 20, 12, 0.0f, 1.0f};
    ASSERT_EQ(dev_->SetViewport(&vp), GFX_OK);
    ASSERT_EQ(dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kRed, 1.0f, 0), GFX_OK);
    EXPECT_TRUE(RgbNear(Pixel(10, 5), kRed));
    EXPECT_TRUE(RgbNear(Pixel(29, 16), kRed));
    EXPECT_TRUE(RgbNear(Pixel(9, 5), kBlue));
    EXPECT_TRUE(RgbNear(Pixel(30, 16), kBlue));
    EXPECT_TRUE(RgbNear(Pixel(10, 4), kBlue));
    EXPECT_TRUE(RgbNear(Pixel(29, 17), kBlue));
    // A clear rectangle is cut to the viewport.
    GfxRect r = {0, 0, 15, 8};
    ASSERT_EQ(dev_->Clear(1, &r, GFX_CLEAR_TARGET, kGreen, 1.0f, 0), GFX_OK);
    // The rectangle ends before column 15 and row 8, so together with the viewport it leaves
    // columns 10 to 14 and rows 5 to 7. Pixel (15, 7) keeps the red of the clear before, and (9,
    // 4) lies in the rectangle but outside the viewport, so it stays blue.
    EXPECT_TRUE(RgbNear(Pixel(14, 7), kGreen));
    EXPECT_TRUE(RgbNear(Pixel(9, 4), kBlue));
    EXPECT_TRUE(RgbNear(Pixel(15, 7), kRed));
}

// The right and bottom edges are exclusive: a quad from (4, 6) to (12, 9) fills columns 4 to 11
// and rows 6 to 8, 24 pixels. The scan takes in a border of two pixels around it, so a picture
// shifted by one pixel in either direction fails.
TEST_F(GfxGLTest, PreTransformedQuadCoversExactlyItsPixels)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBlack, 1.0f, 0);
    Quad(4, 6, 12, 9, kGreen);
    for (uint32_t y = 4; y < 11; y++) {
        for (uint32_t x = 2; x < 14; x++) {
            bool inside = x >= 4 && x < 12 && y >= 6 && y < 9;
            EXPECT_TRUE(RgbNear(Pixel(x, y), inside ? kGreen : kBlack)) << x << "," << y;
        }
    }
}

TEST_F(GfxGLTest, VertexColourBytesAreBlueGreenRedAlpha)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBlack, 1.0f, 0);
    // Red, green and blue differ by more than the tolerance of 1, so swapped channels cannot pass:
    // with red and blue exchanged the pixel would read 0x302010, off by 32 in both.
    Quad(0, 0, 16, 16, 0xFF102030u);
    EXPECT_TRUE(ColourNear(Pixel(8, 8), 0xFF102030u, 1));
}

// Full-screen triangles in clip space with identity transforms.
void DrawTriangle(GfxDevice *dev, bool clockwise, uint32_t colour, float z = 0.5f)
{
    // Top left, top right, bottom left run clockwise as seen on the screen. Swapping the last two
    // corners keeps the same area and turns only the winding round.
    GfxXyzVertex cw[3] = {{-1, 1, z, colour}, {1, 1, z, colour}, {-1, -1, z, colour}};
    GfxXyzVertex ccw[3] = {cw[0], cw[2], cw[1]};
    dev->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
    // A failed ASSERT here leaves only this helper. The calling test goes on and fails again at
    // its pixel checks.
    ASSERT_EQ(dev->DrawPrimitiveUP(GFX_PT_TRIANGLELIST, 1, clockwise ? cw : ccw, sizeof(GfxXyzVertex)), GFX_OK);
}

// Covers the whole target at one depth. With identity transforms z reaches the depth test as
// given, so the depth test below can choose it directly; a caller that has set other transforms
// gets a different area or depth.
void DrawScreen(GfxDevice *dev, uint32_t colour, float z)
{
    GfxXyzVertex v[4] = {{-1, 1, z, colour}, {1, 1, z, colour}, {-1, -1, z, colour}, {1, -1, z, colour}};
    dev->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(GfxXyzVertex)), GFX_OK);
}

// A cull mode names the winding that is thrown away: GFX_CULL_CW drops the clockwise triangle and
// keeps the other, and GFX_CULL_CCW does the reverse. The table pairs each of the three modes with
// both windings.
TEST_F(GfxGLTest, CullModesAgainstBothWindings)
{
    struct Case {
        uint32_t cull;
        bool clockwise;
        bool drawn;
    } cases[] = {
        {GFX_CULL_NONE, true, true}, {GFX_CULL_NONE, false, true}, {GFX_CULL_CW, true, false},
        {GFX_CULL_CW, false, true},  {GFX_CULL_CCW, true, true},   {GFX_CULL_CCW, false, false},
    };
    for (const Case &c : cases) {
        // Depth is cleared along with colour because every case draws at the same depth of 0.5,
        // and the result must not hang on what an earlier case left there.
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        dev_->SetRenderState(GFX_RS_CULLMODE, c.cull);
        DrawTriangle(dev_, c.clockwise, kGreen);
        // The triangle covers the top-left half of the screen.
        EXPECT_TRUE(RgbNear(Pixel(4, 4), c.drawn ? kGreen : kBlack)) << c.cull << " " << c.clockwise;
        // This pixel lies beyond the diagonal from top right to bottom left, so it stays black
        // even when the triangle is drawn. It shows that one triangle was drawn and not the full
        // screen.
        EXPECT_TRUE(RgbNear(Pixel(60, 44), kBlack));
    }
}

TEST_F(GfxGLTest, NearerSurfaceHidesFartherAtBothEndsOfDepthRange)
{
    // Also with the first draw handed to the rasteriser before the second: depth and colour carry across.
    const float pairs[][2] = {{0.01f, 0.02f}, {0.98f, 0.99f}};
    // Each pair holds the nearer depth first, and its two depths are only 0.01 apart. One pair
    // sits by the near end and one by the far end, so a depth range that is squeezed or shifted at
    // either end would show.
    for (const auto &p : pairs) {
        for (int order = 0; order < 4; order++) {
            // Bit 0 of the counter chooses whether the near surface is drawn first, bit 1 whether
            // the first draw is submitted before the second. Order 3, for example, draws near
            // first and submits it.
            const int nearFirst = order & 1, submitted = order >> 1;
            dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
            // The nearer surface is green and the farther one red in both orders, so the expected
            // pixel is the same for all four combinations.
            DrawScreen(dev_, nearFirst ? kGreen : kRed, p[nearFirst ? 0 : 1]);
            if (submitted) {
                ASSERT_EQ(dev_->SubmitDraws(), GFX_OK);
            }
            DrawScreen(dev_, nearFirst ? kRed : kGreen, p[nearFirst ? 1 : 0]);
            EXPECT_TRUE(RgbNear(Pixel(32, 24), kGreen))
                << p[0] << " near first " << nearFirst << " submitted " << submitted;
        }
    }
    // Depth outside 0..1 lies outside the view volume.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    // One surface lies just before the near plane and one just beyond the far plane. If depth were
    // clamped instead of clipped, red would show.
    DrawScreen(dev_, kRed, -0.05f);
    DrawScreen(dev_, kRed, 1.05f);
    EXPECT_TRUE(RgbNear(Pixel(32, 24), kBlack));
}

// With the reference at 0 and a strict comparison, alpha 0 fails and alpha 1 out of 255, the
// smallest step above it, passes. The second quad must also appear at full green, so alpha decides
// only whether the pixel is written and does not weaken its colour.
TEST_F(GfxGLTest, AlphaTestGreaterThanZeroDropsTransparentPixels)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBlack, 1.0f, 0);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    // The alpha operation itself stays at the device's initial value, which has to let this
    // argument through for the quads' alpha to reach the test.
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    dev_->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    dev_->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATER);
    dev_->SetRenderState(GFX_RS_ALPHAREF, 0);
    Quad(0, 0, 16, 16, 0x0000FF00u);
    Quad(16, 0, 32, 16, 0x0100FF00u);
    EXPECT_TRUE(RgbNear(Pixel(8, 8), kBlack));
    EXPECT_TRUE(RgbNear(Pixel(24, 8), kGreen));
}

// The clear leaves alpha 0x40 and the quad carries alpha 0xFF. With alpha masked out the pixel
// takes the quad's green but keeps 0x40. ColourNear is used because RgbNear would force both
// alphas to 0xFF and hide the difference.
TEST_F(GfxGLTest, ColourWriteMaskRgbKeepsAlpha)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0x40000000u, 1.0f, 0);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    dev_->SetRenderState(GFX_RS_COLORWRITEENABLE, GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN | GFX_COLORWRITE_BLUE);
    Quad(0, 0, 16, 16, 0xFF00FF00u);
    EXPECT_TRUE(ColourNear(Pixel(8, 8), 0x4000FF00u));
    // A clear writes every channel whatever the mask.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0x80FF0000u, 1.0f, 0);
    EXPECT_TRUE(ColourNear(Pixel(8, 8), 0x80FF0000u));
}

// One row of the stage test: the operations and arguments for colour and alpha, and the ARGB pixel
// they must give. An argument the operation does not read is written as 0. The name also becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct StageCase {
    const char *name;
    uint32_t colourOp, colourArg1, colourArg2, colourArg0;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t want;
};

// Texel 0x80C06020, diffuse 0xFF4080FF, texture factor 0x40204060.
const StageCase kStageCases[] = {
    {"modulate", GFX_TOP_MODULATE, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, 0, GFX_TOP_SELECTARG1, GFX_TA_TEXTURE, 0,
     0x80303020u},
    {"add", GFX_TOP_ADD, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, 0, GFX_TOP_ADD, GFX_TA_TEXTURE, GFX_TA_TFACTOR, 0xC0FFE0FFu},
    {"selectarg1", GFX_TOP_SELECTARG1, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, 0, GFX_TOP_SELECTARG2, GFX_TA_TEXTURE,
     GFX_TA_DIFFUSE, 0xFFC06020u},
    {"selectarg2", GFX_TOP_SELECTARG2, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, 0, GFX_TOP_MODULATE, GFX_TA_TEXTURE,
     GFX_TA_DIFFUSE, 0x804080FFu},
    {"multiplyadd", GFX_TOP_MULTIPLYADD, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, GFX_TA_TFACTOR, GFX_TOP_SELECTARG1,
     GFX_TA_TFACTOR, 0, 0x40507080u},
    {"blendtexturealpha", GFX_TOP_BLENDTEXTUREALPHA, GFX_TA_DIFFUSE, GFX_TA_TFACTOR, 0, GFX_TOP_SELECTARG1,
     GFX_TA_TEXTURE, 0, 0x803060B0u},
    {"tfactor", GFX_TOP_SELECTARG1, GFX_TA_TFACTOR, 0, 0, GFX_TOP_SELECTARG1, GFX_TA_TFACTOR, 0, 0x40204060u},
    {"complement", GFX_TOP_SELECTARG1, GFX_TA_TEXTURE | GFX_TA_COMPLEMENT, 0, 0, GFX_TOP_SELECTARG1,
     GFX_TA_TEXTURE | GFX_TA_COMPLEMENT, 0, 0x7F3F9FDFu},
    {"alphareplicate", GFX_TOP_SELECTARG1, GFX_TA_TEXTURE | GFX_TA_ALPHAREPLICATE, 0, 0, GFX_TOP_SELECTARG1,
     GFX_TA_DIFFUSE, 0, 0xFF808080u},
};

// Joins the window and device fixture with one table row as parameter. Each row runs as a test of
// its own with a fresh device, so stage states cannot leak from one operation into the next.
class GfxStageTest : public GfxGLTest, public ::testing::WithParamInterface<StageCase> {};

// The wanted values come from the operation's formula per channel, with 255 standing for 1. For
// modulate, red is 0xC0 x 0x40 / 0xFF = 0x30. For add, red is 0xC0 + 0x40, which passes 0xFF and
// is held there. For multiplyadd, argument 0 is added to the product of the other two: 0x20 + 0x30
// = 0x50. For blendtexturealpha, the texel's alpha of about one half mixes 0x40 and 0x20 to 0x30.
TEST_P(GfxStageTest, OperationMatchesItsFormula)
{
    const StageCase &c = GetParam();
    const uint32_t texel = 0x80C06020u;
    // The texture is a single texel, so each pixel of the quad has the same texture input and one
    // pixel is enough to judge the operation.
    GfxTexture *t = MakeTexture(1, 1, GFX_FMT_A8R8G8B8, &texel);
    dev_->SetTexture(0, t);
    dev_->SetRenderState(GFX_RS_TEXTUREFACTOR, 0x40204060u);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, c.colourOp);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, c.colourArg1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG2, c.colourArg2);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG0, c.colourArg0);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAOP, c.alphaOp);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG1, c.alphaArg1);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG2, c.alphaArg2);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
    TexturedQuad(0, 0, 16, 16, 0xFF4080FFu);
    EXPECT_TRUE(ColourNear(Pixel(8, 8), c.want));
    // The stage is emptied before the test gives up its own reference, so no texture of this test
    // is still bound when the fixture closes the device.
    dev_->SetTexture(0, nullptr);
    t->Release();
}

// The generator lambda names each test after its row, so a failure reports the operation and not
// just a row number.
INSTANTIATE_TEST_SUITE_P(Operations, GfxStageTest, ::testing::ValuesIn(kStageCases),
                         [](const ::testing::TestParamInfo<StageCase> &info) { return std::string(info.param.name); });

// Stage 0 puts the texel into the temporary register, stage 1 puts the vertex colour into the
// current result, and stage 2 multiplies the two. The colour is therefore the 0x303020 of a plain
// modulate. If stage 1 overwrote the stored texel, stage 2 would multiply the wrong inputs.
TEST_F(GfxGLTest, TemporaryRegisterCarriesAStageResultPastTheNext)
{
    const uint32_t texel = 0x80C06020u;
    GfxTexture *t = MakeTexture(1, 1, GFX_FMT_A8R8G8B8, &texel);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    dev_->SetTextureStageState(0, GFX_TSS_RESULTARG, GFX_TA_TEMP);
    dev_->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(1, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    dev_->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(1, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    dev_->SetTextureStageState(2, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    dev_->SetTextureStageState(2, GFX_TSS_COLORARG1, GFX_TA_TEMP);
    dev_->SetTextureStageState(2, GFX_TSS_COLORARG2, GFX_TA_CURRENT);
    dev_->SetTextureStageState(2, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    // Stage 1 made the current alpha the vertex's 0xFF, so the wanted alpha is 0xFF and not the
    // texel's 0x80.
    dev_->SetTextureStageState(2, GFX_TSS_ALPHAARG1, GFX_TA_CURRENT);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
    TexturedQuad(0, 0, 16, 16, 0xFF4080FFu);
    EXPECT_TRUE(ColourNear(Pixel(8, 8), 0xFF303020u));
    dev_->SetTexture(0, nullptr);
    t->Release();
}

// Narrow channels are stretched to the full 8 bits, so the largest value becomes 0xFF. In 0x8F08
// as A4R4G4B4 the digits 8, F, 0 and 8 are doubled to 88, FF, 00 and 88. The single alpha bit
// gives 0 or 0xFF, and the unused bit of X1R5G5B5 reads as opaque even though it is 0 in the
// texel.
TEST_F(GfxGLTest, SixteenBitTexelsAreWidenedOnUpload)
{
    struct Case {
        uint32_t format;
        uint16_t texel;
        uint32_t want;
    } cases[] = {
        {GFX_FMT_R5G6B5, 0xF800, 0xFFFF0000u},   {GFX_FMT_X1R5G5B5, 0x03E0, 0xFF00FF00u},
        {GFX_FMT_A1R5G5B5, 0x001F, 0x000000FFu}, {GFX_FMT_A1R5G5B5, 0x801F, 0xFF0000FFu},
        {GFX_FMT_A4R4G4B4, 0x8F08, 0x88FF0088u},
    };
    for (const Case &c : cases) {
        GfxTexture *t = MakeTexture(1, 1, c.format, &c.texel);
        dev_->SetTexture(0, t);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0, 1.0f, 0);
        // White vertices leave the texel unchanged when it is multiplied by the vertex colour, so
        // no stage state has to be set here.
        TexturedQuad(0, 0, 16, 16, 0xFFFFFFFFu);
        // Alpha is compared too, because it is the only difference between the two A1R5G5B5 cases.
        EXPECT_TRUE(ColourNear(Pixel(8, 8), c.want)) << c.format;
        dev_->SetTexture(0, nullptr);
        t->Release();
    }
}

// OpenGL counts rows from the bottom while this device counts them from the top, so a picture
// drawn into a texture could come back upside down. Two different halves make that visible, first
// when the texture is read as the target and again when it is drawn as a texture.
TEST_F(GfxGLTest, RenderTargetTextureIsDrawnBackTheRightWayUp)
{
    GfxTexture *rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, GFX_USAGE_RENDERTARGET, GFX_FMT_A8R8G8B8, GFX_POOL_DEFAULT, &rt), GFX_OK);
    GfxSurface *surface = nullptr, *back = nullptr, *depth = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &surface), GFX_OK);
    // The back buffer and its depth surface are fetched before the switch, as they are needed to
    // switch back. Both come with a reference that is released at the end of the test.
    dev_->GetRenderTarget(&back);
    dev_->GetDepthStencilSurface(&depth);
    ASSERT_EQ(dev_->SetRenderTarget(surface, nullptr), GFX_OK);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kRed, 1.0f, 0);
    Quad(0, 0, 16, 8, kGreen); // the top half
    // ReadPixels follows the current render target, so this reads the texture and not the back
    // buffer.
    EXPECT_TRUE(RgbNear(Pixel(4, 2), kGreen));
    // The target goes back before the texture is sampled. In OpenGL, reading a texture while
    // drawing into it gives undefined results.
    ASSERT_EQ(dev_->SetRenderTarget(back, depth), GFX_OK);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBlack, 1.0f, 0);
    dev_->SetTexture(0, rt);
    TexturedQuad(0, 0, 32, 32, 0xFFFFFFFFu);
    // The 16 x 16 texture is drawn at twice its size: row 4 on the screen shows texture row 2, in
    // the green half, and row 28 shows row 14, in the red half. A flipped picture would swap the
    // two colours.
    EXPECT_TRUE(RgbNear(Pixel(8, 4), kGreen));
    EXPECT_TRUE(RgbNear(Pixel(8, 28), kRed));
    dev_->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    depth->Release();
    rt->Release();
}

TEST_F(GfxGLTest, DiscardedDynamicBufferDrawsWithBaseVertex)
{
    GfxVertexBuffer *vb = nullptr;
    GfxIndexBuffer *ib = nullptr;
    const uint32_t fvf = GFX_FVF_XYZ | GFX_FVF_DIFFUSE;
    ASSERT_EQ(dev_->CreateVertexBuffer(8 * sizeof(GfxXyzVertex), GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, fvf,
                                       GFX_POOL_DEFAULT, &vb),
              GFX_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer(6 * 2, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &ib), GFX_OK);
    // Refills the whole buffer, since a discarding lock gives no claim to the old contents.
    // Vertices 0 to 3 form a red left half and 4 to 7 a right half in the given colour. A failed
    // ASSERT leaves only the lambda, not the test.
    auto fill = [&](uint32_t rightColour) {
        uint8_t *p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, GFX_LOCK_DISCARD), GFX_OK);
        GfxXyzVertex v[8] = {{-1, 1, 0.5f, kRed},        {0, 1, 0.5f, kRed},        {-1, -1, 0.5f, kRed},
                             {0, -1, 0.5f, kRed},        {0, 1, 0.5f, rightColour}, {1, 1, 0.5f, rightColour},
                             {0, -1, 0.5f, rightColour}, {1, -1, 0.5f, rightColour}};
        memcpy(p, v, sizeof(v));
        ASSERT_EQ(vb->Unlock(), GFX_OK);
    };
    uint8_t *p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), GFX_OK);
    // Two clockwise triangles over four corners. The indices name 0 to 3 only; which half they
    // reach depends on the base vertex.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    memcpy(p, idx, sizeof(idx));
    ASSERT_EQ(ib->Unlock(), GFX_OK);
    dev_->SetVertexShader(fvf);
    dev_->SetStreamSource(0, vb, sizeof(GfxXyzVertex));
    // The base vertex 4 is added to each index, so indices 0 to 3 fetch vertices 4 to 7, the right
    // half.
    dev_->SetIndices(ib, 4);
    // The second round discards and refills a buffer that has already been drawn from, so blue
    // appears only if the draw takes the new contents.
    for (uint32_t colour : {kGreen, kBlue}) {
        fill(colour);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(48, 24), colour));
        // If the base vertex were ignored, the red left half would be drawn here.
        EXPECT_TRUE(RgbNear(Pixel(16, 24), kBlack));
    }
    // A draw reaching past the buffer is refused.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 8, 0, 2), GFX_ERR_INVALIDCALL);
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(GfxGLTest, PresentScalesTheWholePictureIntoALargerWindow)
{
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kRed, 1.0f, 0);
    // Together with the blue half below and the red left by the clear, this gives each region its
    // own colour: green top left, red bottom left, blue on the right. A flipped, mirrored or
    // unscaled picture then puts a wrong colour at one of the checks.
    Quad(0, 0, kWidth / 2, kHeight / 2, kGreen); // top-left quarter
    Quad(kWidth / 2, 0, kWidth, kHeight, kBlue); // right half
    // The fixture's window is hidden, and the X server can only hand out the contents of a window
    // that is shown.
    SDL_ShowWindow(window_);
    SDL_SetWindowSize(window_, kWidth * 2, kHeight * 2);
    // The window system takes its time on a busy machine: waited for, up to a limit far beyond an idle one's.
    int w = 0, h = 0;
    // The unsigned difference stays right even if the tick counter wraps. The loop watches the
    // width only, and the assertion after it turns a timeout into a failure.
    for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < 5000 && w != (int)kWidth * 2;) {
        SDL_PumpEvents();
        SDL_Delay(5);
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    ASSERT_EQ(w, (int)kWidth * 2);
    // The window system hands OpenGL the resized drawable at the first swap after the resize, so
    // the picture is whole from the next frame on, as it is in the running program.
    ASSERT_EQ(dev_->Present(), GFX_OK);
    ASSERT_EQ(dev_->Present(), GFX_OK);
    // Read what the window shows through the X server.
    SDL_SysWMinfo info;
    // SDL wants its version filled in before the query, to know which layout of the structure the
    // caller was built with.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // The library is opened at run time, so the test needs no link to it. Only the two functions
    // looked up below come through dlsym; XGetPixel and XDestroyImage are macros that call through
    // pointers kept in the image.
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(x11, nullptr);
    auto getImage = (XImage * (*)(Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int))
        dlsym(x11, "XGetImage");
    auto sync = (int (*)(Display *, Bool))dlsym(x11, "XSync");
    ASSERT_TRUE(getImage && sync);
    // Waits until the server has dealt with the requests sent so far, so that the image is taken
    // after them. False leaves queued events for SDL.
    sync(info.info.x11.display, False);
    XImage *image = getImage(info.info.x11.display, info.info.x11.window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes,
                             ZPixmap);
    ASSERT_NE(image, nullptr);
    // Takes the pixel value as red, green and blue from the high byte down. The server's unused
    // top byte is filled, so that failure messages show a full colour.
    auto windowPixel = [&](int x, int y) { return (uint32_t)XGetPixel(image, x, y) | 0xFF000000u; };
    EXPECT_TRUE(RgbNear(windowPixel(4, 4), kGreen));
    EXPECT_TRUE(RgbNear(windowPixel(4, h - 5), kRed));
    EXPECT_TRUE(RgbNear(windowPixel(w - 5, 4), kBlue));
    EXPECT_TRUE(RgbNear(windowPixel(w - 5, h - 5), kBlue));
    // At double size the green quarter ends at (64, 48), so (60, 44) is just inside it. Had the
    // picture been copied unscaled to the top left, this pixel would be blue.
    EXPECT_TRUE(RgbNear(windowPixel(w / 2 - 4, h / 2 - 4), kGreen));
    // The image is destroyed before the library is closed, because its destroy function lives in
    // that library.
    XDestroyImage(image);
    dlclose(x11);
}

// Vertices of one of the formats the railway draws with, packed field by field: position, then
// normal (0, 0, -1, towards the eye), diffuse colour and one texture pair when the format has them.
std::vector<uint8_t> PackQuad(uint32_t fvf, uint32_t colour)
{
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    std::vector<uint8_t> out;
    // Fields are appended as raw bytes, so there is no padding between them and the stride is the
    // plain sum of the fields present.
    auto put = [&](const void *p, size_t n) { out.insert(out.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
    for (const auto &c : corners) {
        // The texture pair is (0, 0) at every corner, which is enough because the test's texture
        // is one texel.
        const float pos[3] = {c[0], c[1], 0.5f}, normal[3] = {0, 0, -1}, uv[2] = {0, 0};
        put(pos, sizeof(pos));
        if (fvf & GFX_FVF_NORMAL)
            put(normal, sizeof(normal));
        if (fvf & GFX_FVF_DIFFUSE)
            put(&colour, 4);
        if (fvf & GFX_FVF_TEX1)
            put(uv, sizeof(uv));
    }
    return out;
}

// Draws each format twice, once from a discarded vertex buffer with indices and once straight from
// memory, and expects the same pixel. With the light falling straight onto the normals, its factor
// is 1, so the result is the diffuse colour times the grey texel: white gives 0x808080 and blue
// gives 0x000080.
TEST_F(GfxGLTest, RailwayVertexFormatsDrawFromDiscardedBuffersAndUserMemory)
{
    const uint32_t texel = 0xFF808080u;
    GfxTexture *t = MakeTexture(1, 1, GFX_FMT_A8R8G8B8, &texel);
    dev_->SetTexture(0, t);
    GfxLight light = {};
    light.type = GFX_LIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    dev_->SetLight(0, &light);
    dev_->LightEnable(0, 1);
    GfxMaterial white = {};
    white.diffuse = {1, 1, 1, 1};
    dev_->SetMaterial(&white);
    // The third row has the white material set as well. Blue comes out only if the vertex colour
    // takes the material's place when the format carries one.
    const struct {
        uint32_t fvf, stride, lighting, want;
    } cases[] = {
        {0x112, 32, 1, 0xFF808080u}, // lit white material x texel
        {0x142, 24, 0, 0xFF000080u}, // blue vertex colour x texel
        {0x152, 36, 1, 0xFF000080u}, // lit, the vertex colour is the diffuse material
    };
    GfxVertexBuffer *vb = nullptr;
    GfxIndexBuffer *ib = nullptr;
    // Sized for the largest stride of 36 bytes and created with format 0, because the same buffer
    // holds a different vertex format in each case.
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * 36, GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, 0, GFX_POOL_DEFAULT, &vb),
              GFX_OK);
    ASSERT_EQ(
        dev_->CreateIndexBuffer(12, GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_DEFAULT, &ib),
        GFX_OK);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    uint8_t *p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, GFX_LOCK_DISCARD), GFX_OK);
    memcpy(p, idx, sizeof(idx));
    ASSERT_EQ(ib->Unlock(), GFX_OK);
    for (const auto &c : cases) {
        std::vector<uint8_t> quad = PackQuad(c.fvf, 0xFF0000FFu);
        // Guards the table against PackQuad: 12 bytes of position, 12 of normal, 4 of colour and 8
        // of texture pair add up to 32, 24 and 36 for the three formats.
        ASSERT_EQ(quad.size(), 4u * c.stride);
        dev_->SetRenderState(GFX_RS_LIGHTING, c.lighting);
        dev_->SetVertexShader(c.fvf);
        ASSERT_EQ(vb->Lock(0, (uint32_t)quad.size(), &p, GFX_LOCK_DISCARD), GFX_OK);
        memcpy(p, quad.data(), quad.size());
        ASSERT_EQ(vb->Unlock(), GFX_OK);
        // Buffer and indices are bound again for each case. The stride changes, and nothing then
        // depends on what the draw from user memory left bound.
        dev_->SetStreamSource(0, vb, c.stride);
        dev_->SetIndices(ib, 0);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(32, 24), c.want)) << std::hex << c.fvf << " indexed";
        // Cleared again, so the second check cannot pass on the pixel left by the indexed draw.
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, quad.data(), c.stride), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(32, 24), c.want)) << std::hex << c.fvf << " from user memory";
    }
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    dev_->SetTexture(0, nullptr);
    vb->Release();
    ib->Release();
    t->Release();
}

// Position and normal, in the order the vertex format lays them out. There is no colour, so lit
// results come from the material and the light alone.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// Two small quads facing the eye, one around (-0.5, 0) and one around (0.5, 0), in one draw.
void DrawLitQuads(GfxDevice *dev)
{
    std::vector<LitVertex> v;
    // On the 64 x 48 target, x = -0.5 falls on column 16 and x = 0.5 on column 48, both in row 24,
    // which is where the tests read. Each quad is about six pixels wide, so the middle column 32
    // stays empty unless a transform moves a quad there.
    for (float cx : {-0.5f, 0.5f}) {
        const LitVertex q[4] = {{cx - 0.1f, 0.1f, 0.5f, 0, 0, -1},
                                {cx + 0.1f, 0.1f, 0.5f, 0, 0, -1},
                                {cx - 0.1f, -0.1f, 0.5f, 0, 0, -1},
                                {cx + 0.1f, -0.1f, 0.5f, 0, 0, -1}};
        for (int i : {0, 1, 2, 2, 1, 3})
            v.push_back(q[i]);
    }
    dev->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_NORMAL);
    ASSERT_EQ(dev->DrawPrimitiveUP(GFX_PT_TRIANGLELIST, 4, v.data(), sizeof(LitVertex)), GFX_OK);
}

// Lighting is worked out at the corners and blended across the quad. At the left corners the
// cosine is 0.5 / 0.52 = 0.96, which gives 0xF5; lighting each pixel would give 0xFF at the
// centre. On the right the cosines 0.48 and 0.41 average 0.45, which gives 0x72.
TEST_F(GfxGLTest, LightHasNoEffectBeyondItsRange)
{
    GfxMaterial white = {};
    white.diffuse = {1, 1, 1, 1};
    dev_->SetMaterial(&white);
    // The fixture switches lighting off for the other tests, so a lit test has to switch it on.
    dev_->SetRenderState(GFX_RS_LIGHTING, 1);
    const struct {
        const char *name;
        uint32_t type;
        float range;
        uint32_t left, right;
    } cases[] = {
        // The light sits half a unit in front of the left quad: 0.52 from its corners, 1.03 to
        // 1.21 from the right quad's.
        {"point, range 0.8", GFX_LIGHT_POINT, 0.8f, 0xF5F5F5u, 0x000000u},
        {"point, range 10", GFX_LIGHT_POINT, 10.0f, 0xF5F5F5u, 0x727272u},
        {"directional ignores range", GFX_LIGHT_DIRECTIONAL, 0.0f, 0xFFFFFFu, 0xFFFFFFu},
    };
    for (const auto &c : cases) {
        GfxLight light = {};
        light.type = c.type;
        light.diffuse = {1, 1, 1, 1};
        light.position = {-0.5f, 0, 0};
        light.direction = {0, 0, 1};
        // The range 0.8 falls between the distances of the two quads, so it cuts off the right one
        // only. The directional case has range 0 and must still light both fully.
        light.range = c.range;
        // The constant term alone makes the attenuation 1 at any distance, so what is left to
        // differ is the angle and the range.
        light.attenuation0 = 1;
        dev_->SetLight(0, &light);
        dev_->LightEnable(0, 1);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        DrawLitQuads(dev_);
        EXPECT_TRUE(RgbNear(Pixel(16, 24), c.left, 4)) << c.name;
        EXPECT_TRUE(RgbNear(Pixel(48, 24), c.right, 4)) << c.name;
    }
}

TEST_F(GfxGLTest, StatesSentAgainUnchangedKeepTheirEffectAndEveryChangeTakesHold)
{
    // The engine sends the camera, the material and every light's switch again with each model;
    // the device does work only for changes, so each step here changes or repeats one of them and
    // the next draw must show exactly the state the device was last given.
    GfxMaterial white = {};
    white.diffuse = {1, 1, 1, 1};
    GfxMaterial half = white;
    half.diffuse = {0.5f, 0.5f, 0.5f, 1};
    GfxLight light = {};
    light.type = GFX_LIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    GfxLight red = light;
    red.diffuse = {1, 0, 0, 1};
    GfxMatrix identity = {}, shifted = {};
    // The matrix is a flat array of 16, and steps of 5 hit its diagonal: 0, 5, 10 and 15.
    for (int i = 0; i < 4; i++)
        identity.m[i * 5] = shifted.m[i * 5] = 1.0f;
    shifted.m[12] = 0.5f; // the left quad moves to the middle
    dev_->SetRenderState(GFX_RS_LIGHTING, 1);
    dev_->SetMaterial(&white);
    dev_->SetLight(0, &light);
    // The steps build on each other, so their order matters: each one starts from the state the
    // earlier ones left. The red light stays on from its step, for example, so the half material
    // gives 0x80 in red only.
    const struct {
        const char *name;
        std::function<void()> step;
        uint32_t left, middle;
    } steps[] = {
        {"light on", [&] { dev_->LightEnable(0, 1); }, 0xFFFFFFu, 0x000000u},
        {"all sent again",
         [&] {
             dev_->SetLight(0, &light);
             dev_->LightEnable(0, 1);
             dev_->SetMaterial(&white);
             dev_->SetTransform(GFX_TS_VIEW, &identity);
             dev_->SetTransform(GFX_TS_PROJECTION, &identity);
             dev_->SetTransform(GFX_TS_WORLD, &identity);
         },
         0xFFFFFFu, 0x000000u},
        {"light off", [&] { dev_->LightEnable(0, 0); }, 0x000000u, 0x000000u},
        {"off sent again", [&] { dev_->LightEnable(0, 0); }, 0x000000u, 0x000000u},
        {"light on again", [&] { dev_->LightEnable(0, 1); }, 0xFFFFFFu, 0x000000u},
        {"red light", [&] { dev_->SetLight(0, &red); }, 0xFF0000u, 0x000000u},
        {"half material", [&] { dev_->SetMaterial(&half); }, 0x800000u, 0x000000u},
        {"view moved", [&] { dev_->SetTransform(GFX_TS_VIEW, &shifted); }, 0x000000u, 0x800000u},
        {"view sent again", [&] { dev_->SetTransform(GFX_TS_VIEW, &shifted); }, 0x000000u, 0x800000u},
        {"view back, world moved",
         [&] {
             // Two changes that cancel out: the total shift stays 0.5 and the picture must not
             // change. If only one of them took hold, the quad would be at column 16 or 48 and the
             // middle would be black.
             dev_->SetTransform(GFX_TS_VIEW, &identity);
             dev_->SetTransform(GFX_TS_WORLD, &shifted);
         },
         0x000000u, 0x800000u},
        {"world back", [&] { dev_->SetTransform(GFX_TS_WORLD, &identity); }, 0x800000u, 0x000000u},
    };
    // The two columns tell where the left quad is, and so which transform is in force, while their
    // colour tells the light and material.
    for (const auto &s : steps) {
        s.step();
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        DrawLitQuads(dev_);
        EXPECT_TRUE(RgbNear(Pixel(16, 24), s.left, 4)) << s.name << std::hex << " left " << Pixel(16, 24);
        EXPECT_TRUE(RgbNear(Pixel(32, 24), s.middle, 4)) << s.name << std::hex << " middle " << Pixel(32, 24);
    }
}

// Position, normal, then the two colours in the order the vertex format wants them, diffuse before
// specular.
struct TwoColourVertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse, specular;
};

TEST_F(GfxGLTest, SpecularVertexColourFeedsTheMaterialColoursThatAskForIt)
{
    // Vertex diffuse red, vertex specular green; the material is black; one white light straight on.
    GfxMaterial black = {};
    // With a black material, any colour in the picture must have come from a vertex colour or a
    // source that points to one.
    dev_->SetMaterial(&black);
    GfxLight light = {};
    light.type = GFX_LIGHT_DIRECTIONAL;
    light.diffuse = light.specular = {1, 1, 1, 1};
    light.direction = {0, 0, 1};
    dev_->SetLight(0, &light);
    dev_->LightEnable(0, 1);
    dev_->SetRenderState(GFX_RS_LIGHTING, 1);
    const uint32_t M = GFX_MCS_MATERIAL, C1 = GFX_MCS_COLOR1, C2 = GFX_MCS_COLOR2;
    // Colour 1 is the vertex's red and colour 2 its green. In the ambient case, 0x404040 of
    // ambient light on green adds 0x004000 to the red diffuse, which gives 0xFF4000. The last row
    // adds red diffuse and green specular to yellow.
    const struct {
        const char *name;
        uint32_t diffuse, ambient, specular, emissive, ambientLight, specularOn;
        uint32_t want;
    } cases[] = {
        {"diffuse from colour 1", C1, M, M, M, 0, 0, 0xFF0000u},
        {"diffuse from colour 2", C2, M, M, M, 0, 0, 0x00FF00u},
        {"ambient from colour 2 beside diffuse from colour 1", C1, C2, M, M, 0x404040u, 0, 0xFF4000u},
        {"emissive from colour 2", M, M, M, C2, 0, 0, 0x00FF00u},
        {"specular from colour 2", M, M, C2, M, 0, 1, 0x00FF00u},
        {"the device's own sources", C1, M, C2, M, 0, 1, 0xFFFF00u},
    };
    for (const auto &c : cases) {
        // All four sources are set for each case, because the device keeps the ones from the case
        // before.
        dev_->SetRenderState(GFX_RS_DIFFUSEMATERIALSOURCE, c.diffuse);
        dev_->SetRenderState(GFX_RS_AMBIENTMATERIALSOURCE, c.ambient);
        dev_->SetRenderState(GFX_RS_SPECULARMATERIALSOURCE, c.specular);
        dev_->SetRenderState(GFX_RS_EMISSIVEMATERIALSOURCE, c.emissive);
        dev_->SetRenderState(GFX_RS_AMBIENT, c.ambientLight);
        dev_->SetRenderState(GFX_RS_SPECULARENABLE, c.specularOn);
        TwoColourVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, kRed, kGreen},
                                {1, 1, 0.5f, 0, 0, -1, kRed, kGreen},
                                {-1, -1, 0.5f, 0, 0, -1, kRed, kGreen},
                                {1, -1, 0.5f, 0, 0, -1, kRed, kGreen}};
        dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_DIFFUSE | GFX_FVF_SPECULAR);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(TwoColourVertex)), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(32, 24), c.want)) << c.name;
    }
}

} // namespace

// The counters are what the drawing benchmarks report: a repeated draw that changes nothing must cost one draw and
// nothing else, and each kind of change must show in its own counter.
TEST_F(GfxGLTest, CountersChargeOnlyTheWorkADrawCauses)
{
    GfxVertexBuffer *vb = nullptr;
    const uint32_t fvf = GFX_FVF_XYZ | GFX_FVF_DIFFUSE;
    ASSERT_EQ(dev_->CreateVertexBuffer(3 * sizeof(GfxXyzVertex), GFX_USAGE_WRITEONLY, fvf, GFX_POOL_MANAGED, &vb),
              GFX_OK);
    uint8_t *p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), GFX_OK);
    const GfxXyzVertex v[3] = {{-1, -1, 0.5f, kRed}, {1, -1, 0.5f, kRed}, {0, 1, 0.5f, kRed}};
    memcpy(p, v, sizeof(v));
    // Taken between the writing and the Unlock, so the difference shows that the upload is charged
    // to the Unlock.
    GfxCounters before = dev_->counters;
    ASSERT_EQ(vb->Unlock(), GFX_OK);
    EXPECT_EQ(GfxCountersSince(before, dev_->counters).uploads, 1u);

    dev_->SetVertexShader(fvf);
    dev_->SetStreamSource(0, vb, sizeof(GfxXyzVertex));
    // This first draw pays for the one-time work, such as choosing the program. The count starts
    // after it, so that only the repeated draw is measured.
    ASSERT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLELIST, 0, 1), GFX_OK);
    before = dev_->counters;
    GfxMatrix identity = {};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    dev_->SetTransform(GFX_TS_WORLD, &identity); // the values they already have
    dev_->SetTransform(GFX_TS_TEXTURE0, &identity);
    // The fixture's SetUp already chose this cull mode, so setting it again must count as no
    // change.
    dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    ASSERT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLELIST, 0, 1), GFX_OK);
    GfxCounters again = GfxCountersSince(before, dev_->counters);
    EXPECT_EQ(again.draws, 1u);
    // Only draws may rise. The other counters are added up, so one check covers them.
    EXPECT_EQ(again.programs + again.textures + again.uploads + again.userDraws + again.transforms + again.states, 0u);

    before = dev_->counters;
    // Three states get new values here, the factor, the argument and the operation, which makes
    // the 3 expected below. The moved world matrix is the single transform, and drawing from
    // memory is the single user draw.
    dev_->SetRenderState(GFX_RS_TEXTUREFACTOR, 0xFF00FF00u);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TFACTOR);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    identity.m[12] = 0.25f;
    dev_->SetTransform(GFX_TS_WORLD, &identity);
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLELIST, 1, v, sizeof(GfxXyzVertex)), GFX_OK);
    GfxCounters changed = GfxCountersSince(before, dev_->counters);
    EXPECT_EQ(changed.draws, 1u);
    EXPECT_EQ(changed.userDraws, 1u);
    EXPECT_EQ(changed.states, 3u);
    EXPECT_EQ(changed.transforms, 1u);
    EXPECT_EQ(changed.programs, 1u); // a new stage cascade is a new program
    vb->Release();
}

// The frame benchmark's floor brings as many vertices as the program's frame: a draw counts each vertex its indices
// name once, whatever the index size and wherever its indices start, and nothing while counting is off.
TEST_F(GfxGLTest, VerticesCountEachVertexADrawNamesOnce)
{
    const uint32_t fvf = GFX_FVF_XYZ | GFX_FVF_DIFFUSE;
    const GfxXyzVertex v[4] = {{-1, -1, 0.5f, kRed}, {1, -1, 0.5f, kRed}, {-1, 1, 0.5f, kRed}, {1, 1, 0.5f, kRed}};
    GfxVertexBuffer *vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(sizeof(v), GFX_USAGE_WRITEONLY, fvf, GFX_POOL_MANAGED, &vb), GFX_OK);
    uint8_t *p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), GFX_OK);
    memcpy(p, v, sizeof(v));
    ASSERT_EQ(vb->Unlock(), GFX_OK);
    // A quad's two triangles, then a triangle over three of its corners again.
    const uint16_t shortIndices[9] = {0, 1, 2, 1, 3, 2, 3, 2, 1};
    const uint32_t longIndices[9] = {0, 1, 2, 1, 3, 2, 3, 2, 1};
    dev_->SetVertexShader(fvf);
    dev_->SetStreamSource(0, vb, sizeof(GfxXyzVertex));
    for (const uint32_t format : {GFX_FMT_INDEX16, GFX_FMT_INDEX32}) {
        // Nine indices take 18 bytes in the short format and 36 in the long one.
        const uint32_t bytes = format == GFX_FMT_INDEX16 ? sizeof(shortIndices) : sizeof(longIndices);
        GfxIndexBuffer *ib = nullptr;
        ASSERT_EQ(dev_->CreateIndexBuffer(bytes, GFX_USAGE_WRITEONLY, format, GFX_POOL_MANAGED, &ib), GFX_OK);
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), GFX_OK);
        memcpy(p, format == GFX_FMT_INDEX16 ? (const void *)shortIndices : (const void *)longIndices, bytes);
        ASSERT_EQ(ib->Unlock(), GFX_OK);
        dev_->SetIndices(ib, 0);
        // Switched on in each round, because the round before ended with counting off.
        dev_->countVertices = true;
        GfxCounters before = dev_->counters;
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
        EXPECT_EQ(GfxCountersSince(before, dev_->counters).vertices, 4u) << "the quad, index format " << format;
        before = dev_->counters;
        // The call still declares a range of 4 vertices, but 3 are expected: the count follows the
        // indices read from position 3 on, not the declared range.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 3, 2), GFX_OK);
        EXPECT_EQ(GfxCountersSince(before, dev_->counters).vertices, 3u) << "from the fourth index, format " << format;
        before = dev_->counters;
        // Without indices, a strip of two triangles runs over vertices 0 to 3, so each counts once
        // even though the triangles share an edge.
        ASSERT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLESTRIP, 0, 2), GFX_OK);
        EXPECT_EQ(GfxCountersSince(before, dev_->counters).vertices, 4u) << "an array draw's run";
        dev_->countVertices = false;
        before = dev_->counters;
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 0, 3), GFX_OK);
        EXPECT_EQ(GfxCountersSince(before, dev_->counters).vertices, 0u) << "counting off";
        // The index buffer is unbound before it is released, as the next round makes a new one in
        // the other format.
        dev_->SetIndices(nullptr, 0);
        ib->Release();
    }
    vb->Release();
}
