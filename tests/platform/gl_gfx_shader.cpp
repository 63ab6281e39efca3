/** @file gl_gfx_shader.cpp Vertex and pixel shaders on the OpenGL device: each instruction and modifier drawn and read
 *  back against its formula, relative addressing, untransformed stage coordinates, and a shader quad against the same
 *  quad drawn by fixed function. */
#include "tests/platform/gfx_gl_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/d3dx/d3dx_maths.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_shader_tokens.h"

namespace {

// Draws through shaders assembled from text and compares the pixels read back with colours worked
// out on the CPU. The fixture turns text into tokens and tokens into handles, and DrawAndRead
// clears, draws a strip over the target and returns its centre pixel. Two tables pair instruction
// text with an expected Vec4, and their tests draw each row twice, the second time with alpha
// moved into the colour. The other tests compare shaders with fixed function. Constants, textures
// and bound shaders stay set on dev_ between draws, so a row that changes them has to put them
// back.
struct Vec4 {
    float x, y, z, w;
};

uint32_t ToArgb(Vec4 c)
{
    auto b = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return (b(c.w) << 24) | (b(c.x) << 16) | (b(c.y) << 8) | b(c.z);
}

// A text that fails to assemble is a non-fatal failure, printed with the assembler's errors and
// the text; the caller still gets whatever tokens there are and goes on.
std::vector<uint32_t> Assemble(const std::string &text)
{
    std::vector<uint32_t> tokens;
    std::string errors;
    EXPECT_TRUE(D3dxAssembleShader(text.data(), text.size(), &tokens, &errors)) << errors << text;
    return tokens;
}

// Three floats reach v0 with w filled in as 1, so "mov oPos, v0" passes a position on as a
// clip-space point that the divide by w leaves alone.
const uint32_t kPositionDecl[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3), GFX_DECL_END};

class GfxShaderTest : public GfxGLTest {
protected:
    // The size handed over counts 32-bit tokens, not bytes. A custom decl must describe the
    // streams of the later draw; the default fits the three-float vertices of ClipQuad. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    uint32_t VertexShader(const std::string &text, const uint32_t *decl = kPositionDecl)
    {
        std::vector<uint32_t> t = Assemble(text);
        uint32_t handle = 0;
        EXPECT_EQ(dev_->CreateVertexShader(decl, t.data(), (uint32_t)t.size(), &handle, 0), GFX_OK) << text;
        return handle;
    }

    // Works like VertexShader without a declaration. The caller binds the handle and later deletes
    // it; 0 is not a shader but the setting that brings back the stage cascade.
    uint32_t PixelShader(const std::string &text)
    {
        std::vector<uint32_t> t = Assemble(text);
        uint32_t handle = 0;
        EXPECT_EQ(dev_->CreatePixelShader(t.data(), (uint32_t)t.size(), &handle), GFX_OK) << text;
        return handle;
    }

    // Writes one register of four floats, which relies on Vec4 being x, y, z, w with nothing
    // between. A failed ASSERT leaves only this helper, not the test that called it.
    void Constant(uint32_t reg, Vec4 v) { ASSERT_EQ(dev_->SetVertexShaderConstant(reg, &v, 1), GFX_OK); }

    /** The whole target as a strip of positions already in clip space. */
    void ClipQuad()
    {
        // Strip order is top left, top right, bottom left, bottom right. The depth 0.5 lies inside
        // the 0..1 clip range, and 12 below is the stride of three floats.
        float v[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, 12), GFX_OK);
    }

    /** Draws the shader over the whole target and reads the centre. */
    uint32_t DrawAndRead(uint32_t vs)
    {
        // Opaque black shows through when a draw fails or its pixels are killed, so an old picture
        // cannot pass for a new one. The pixel shader and textures are left as the caller set
        // them, and vs stays bound afterwards.
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(dev_->SetVertexShader(vs), GFX_OK);
        ClipQuad();
        return Pixel(kWidth / 2, kHeight / 2);
    }
};

// Registers the vertex-instruction cases read.
const Vec4 kC10 = {0.25f, 0.5f, 0.75f, 1.0f}, kC11 = {0.5f, 0.25f, 0.125f, 2.0f}, kC12 = {0.1f, 0.2f, 0.3f, 0.4f},
           kC13 = {0.0f, -1.5f, 1.4f, 4.0f}, kC14 = {0.5f, 0.25f, 0.0f, 2.0f}, kC15 = {1.25f, -0.25f, 2.5f, 3.75f},
           kC16 = {0.5f, 0, 0, 0}, kC17 = {0, 0.5f, 0, 0}, kC18 = {0, 0, 0.5f, 0}, kC19 = {0.25f, 0.25f, 0.25f, 0.25f};

// One row of the vertex table. The code is spliced between a header and a final move to oD0, so it
// holds neither the version line nor an output, and several instructions are parted by newlines.
struct VsCase {
    const char *name;
    const char *code; ///< leaves its result in r0
    Vec4 want;        ///< before the colour output's clamp
};

// Gives the expected w of m3x4, whose fourth row is c19: 0.25 * (0.25 + 0.5 + 0.75) = 0.375.
float Dot3(Vec4 a, Vec4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Dot4(Vec4 a, Vec4 b)
{
    return Dot3(a, b) + a.w * b.w;
}

// Some rows traced: lit on (0.5, 0.25, 0, 2) gives z = 0.25 squared = 0.0625. expp of -1.5 gives
// 2^-2 = 0.25, the fraction 0.5, then 2^-1.5 = 0.35355. logp of 4 gives exponent 2, mantissa 1 and
// log 2, each times 0.2. For relative reads 1.4 becomes 1, so 1 + 11 is c12, and -1.5 must become
// -1, since 13 - 1 is c12 too. The out-of-range rows reach 4 + 93 = 97 and -1 + 0. Rows with a
// partial write mask first fill r0 from c12, whose untouched components must survive.
const VsCase kVsCases[] = {
    {"mov", "mov r0, c10", kC10},
    {"add", "add r0, c10, c12", {0.35f, 0.7f, 1.05f, 1.4f}},
    {"sub", "sub r0, c10, c12", {0.15f, 0.3f, 0.45f, 0.6f}},
    {"negated source", "add r0, c10, -c12", {0.15f, 0.3f, 0.45f, 0.6f}},
    {"mul", "mul r0, c10, c11", {0.125f, 0.125f, 0.09375f, 2.0f}},
    {"mad", "mad r0, c10, c11, c12", {0.225f, 0.325f, 0.39375f, 2.4f}},
    {"dp3", "dp3 r0, c10, c12", {0.35f, 0.35f, 0.35f, 0.35f}},
    {"dp4", "dp4 r0, c10, c12", {0.75f, 0.75f, 0.75f, 0.75f}},
    {"min", "min r0, c10, c11", {0.25f, 0.25f, 0.125f, 1.0f}},
    {"max", "max r0, c10, c11", {0.5f, 0.5f, 0.75f, 2.0f}},
    {"slt", "slt r0, c10, c11", {1, 0, 0, 1}},
    {"sge", "sge r0, c10, c11", {0, 1, 1, 0}},
    {"rcp", "rcp r0, c11.w", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rcp of the last component", "rcp r0, c11", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rcp of zero is huge", "rcp r1, c13.x\nmul r0, r1, c12", {1, 1, 1, 1}},
    {"rsq of |x|", "rsq r0, -c13.w", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rsq of zero is huge", "rsq r1, c13.x\nmul r0, r1, c12", {1, 1, 1, 1}},
    {"exp", "exp r0, -c11.w", {0.25f, 0.25f, 0.25f, 0.25f}},
    {"expp", "expp r0, c13.y", {0.25f, 0.5f, 0.35355f, 1.0f}},
    {"log", "log r1, c13.w\nmul r0, r1, c12.x", {0.2f, 0.2f, 0.2f, 0.2f}},
    {"logp", "logp r1, c13.w\nmul r0, r1, c12.y", {0.4f, 0.2f, 0.4f, 0.2f}},
    {"lit", "lit r0, c14", {1.0f, 0.5f, 0.0625f, 1.0f}},
    {"dst", "dst r0, c10, c11", {1.0f, 0.125f, 0.75f, 2.0f}},
    {"frc", "frc r0, c15", {0.25f, 0.75f, 0.5f, 0.75f}},
    {"m4x4", "m4x4 r0, c10, c16", {0.125f, 0.25f, 0.375f, Dot4(kC10, kC19)}},
    {"m4x3", "mov r0, c12\nm4x3 r0.xyz, c10, c16", {0.125f, 0.25f, 0.375f, 0.4f}},
    {"m3x4", "m3x4 r0, c10, c16", {0.125f, 0.25f, 0.375f, Dot3(kC10, kC19)}},
    {"m3x3", "mov r0, c12\nm3x3 r0.xyz, c10, c16", {0.125f, 0.25f, 0.375f, 0.4f}},
    {"m3x2", "mov r0, c12\nm3x2 r0.xy, c10, c16", {0.125f, 0.25f, 0.3f, 0.4f}},
    {"swizzle", "mov r0, c10.wzyx", {1.0f, 0.75f, 0.5f, 0.25f}},
    {"write mask", "mov r0, c12\nmov r0.yw, c10", {0.1f, 0.5f, 0.3f, 1.0f}},
    {"relative read, a0 rounded to nearest", "mov a0.x, c13.z\nmov r0, c[a0.x + 11]", kC12},
    {"relative read, negative a0", "mov a0.x, c13.y\nmov r0, c[a0.x + 13]", kC12},
    {"relative read past c95 gives zeros", "mov r0, c10\nmov a0.x, c13.w\nmov r0, c[a0.x + 93]", {0, 0, 0, 0}},
    {"relative read before c0 gives zeros", "mov r0, c10\nmov a0.x, c13.y\nmov r0, c[a0.x + 0]", {0, 0, 0, 0}},
    {"def stands in for the device's constant",
     "def c20, 0.125, 0.25, 0.375, 0.5\nmov r0, c20",
     {0.125f, 0.25f, 0.375f, 0.5f}},
    {"relative read of a def",
     "def c21, 0.5, 0.25, 0.125, 1\nmov a0.x, c13.z\nmov r0, c[a0.x + 20]",
     {0.5f, 0.25f, 0.125f, 1}},
};

// Results wanted outside 0..1 are seen only after the output clamp, which is why rows with huge or
// doubled values scale them down by a constant such as c12 first.
TEST_F(GfxShaderTest, VertexInstructionsMatchTheirFormulas)
{
    // The array order is the register order: element i goes to c(10 + i), so kC16 to kC19 form the
    // four matrix rows that the m-instructions read from c16 on.
    const Vec4 constants[] = {kC10, kC11, kC12, kC13, kC14, kC15, kC16, kC17, kC18, kC19};
    for (uint32_t i = 0; i < 10; i++)
        Constant(10 + i, constants[i]);
    Constant(20, {0.9f, 0.9f, 0.9f, 0.9f}); // what the defs of two cases replace
    Constant(21, {0.9f, 0.9f, 0.9f, 0.9f});
    for (const VsCase &c : kVsCases) {
        // The position is written first so that a row has only r0 to fill. In the def rows the def
        // therefore follows an instruction in the text.
        std::string head = std::string("vs.1.1\nmov oPos, v0\n") + c.code + "\n";
        uint32_t colour = VertexShader(head + "mov oD0, r0\n");
        // Spreads r0.w over the colour so that the fourth component is checked through red, green
        // and blue: for m4x4, 0.625 reads as 159 in all three.
        uint32_t alpha = VertexShader(head + "mov oD0, r0.w\n");
        Vec4 w = c.want;
        EXPECT_TRUE(RgbNear(DrawAndRead(colour), ToArgb(w), 2)) << c.name;
        EXPECT_TRUE(RgbNear(DrawAndRead(alpha), ToArgb({w.w, w.w, w.w, 1}), 2)) << c.name << " (w)";
        // Both shaders go before the next row makes its own, so the table's length does not add to
        // the handles held.
        dev_->DeleteVertexShader(colour);
        dev_->DeleteVertexShader(alpha);
    }
}

// The pixel cases: colours from the vertex shader and two textures, formulas over 0..1 inputs.
const Vec4 kD0 = {0.75f, 0.5f, 0.25f, 0.6f}, kD1 = {0.25f, 0.5f, 1.0f, 0.2f}, kP0 = {1, 1, 1, 1},
           kP1 = {0.25f, 0.25f, 0.25f, 0.25f}, kP2 = {0.5f, 0.5f, 0.5f, 0.4f};
const uint32_t kTexel0 = 0xC04020C0u; // stage 0: one texel, a = 0.75, r = 0.25, g = 0.125, b = 0.75

// Bytes over 255 rather than the rounded fractions: red 64 / 255 is about 0.251, not 0.25. The
// texm3x2 set-up divides by this value, so it has to be the one the sampler gives.
Vec4 T0()
{
    return {64 / 255.0f, 32 / 255.0f, 192 / 255.0f, 192 / 255.0f};
}

// One row of the pixel table. Unlike the vertex rows, the code needs no output move, because a
// ps.1.1 shader's r0 is its result.
struct PsCase {
    const char *name;
    const char *code; ///< after "ps.1.1"; leaves its result in r0
    Vec4 want;
};

// Applies f to each component, alpha included. Formulas with one input pass the same colour twice
// and ignore the second argument. f is a plain function pointer, so the lambdas cannot capture; a
// constant such as c1 comes in as an argument or is folded into the formula.
Vec4 Map(Vec4 a, Vec4 b, float (*f)(float, float))
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

// Some rows traced: lrp's blue is 0.5 * 0.25 + 0.5 * 1 = 0.625. _x4 multiplies v1 by 0.25 and by
// 4, giving v1 back. In the range row 0.75 * 4 = 3 is held at 1, then times 0.25 gives 0.25. In
// the second co-issue row the alpha half must see the old r0.b, 1, and give 0.25; the newly
// written blue would give 0.0625. texreg2ar looks up (a, r) = (0.75, 0.25), which is texel (1, 0),
// green.
const PsCase kPsCases[] = {
    {"mov", "mov r0, v0", kD0},
    {"add", "add r0, v0, v1", Map(kD0, kD1, [](float a, float b) { return a + b; })},
    {"sub", "sub r0, v0, v1", Map(kD0, kD1, [](float a, float b) { return a - b; })},
    {"mul", "mul r0, v0, v1", Map(kD0, kD1, [](float a, float b) { return a * b; })},
    {"mad", "mad r0, v0, v1, c1",
     Map(Map(kD0, kD1, [](float a, float b) { return a * b; }), kP1, [](float a, float b) { return a + b; })},
    {"dp3 of a signed colour", "dp3 r0, v0_bx2, v0", {0.25f, 0.25f, 0.25f, 0.25f}}, // (0.5, 0, -0.5) . v0
    {"lrp", "lrp r0, c2, v0, v1", {0.5f, 0.5f, 0.625f, 0.4f * 0.6f + 0.6f * 0.2f}},
    {"cnd takes the first when r0.a > 0.5", "mov r0, c2\nmov r0.a, v0\ncnd r0, r0.a, v0, v1", kD0},
    {"cnd takes the second otherwise", "mov r0, c2\ncnd r0, r0.a, v0, v1", kD1},
    {"_bias", "mov r0, v0_bias", Map(kD0, kD0, [](float a, float) { return a - 0.5f; })},
    {"1 - x", "mov r0, 1-v0", Map(kD0, kD0, [](float a, float) { return 1.0f - a; })},
    {"negation", "add r0, -v1, v0", Map(kD0, kD1, [](float a, float b) { return a - b; })},
    {"_x2", "mul_x2 r0, v0, c0", Map(kD0, kD0, [](float a, float) { return 2 * a; })},
    {"_x4", "mul_x4 r0, v1, c1", Map(kD1, kD1, [](float a, float) { return a; })},
    {"_d2", "mul_d2 r0, v0, c0", Map(kD0, kD0, [](float a, float) { return a / 2; })},
    {"values stay within -1..1", "mul_x4 r1, v0, c0\nmul r0, r1, c1", {0.25f, 0.25f, 0.25f, 0.25f}},
    {"_sat", "add_sat r1, v0, v0\nmul r0, r1, c2", {0.5f, 0.5f, 0.25f, 0.4f}},
    {"def", "def c3, 0.5, 0.25, 0.125, 1\nmov r0, c3", {0.5f, 0.25f, 0.125f, 1}},
    {"alpha replicate", "mov r0, v0.a", {0.6f, 0.6f, 0.6f, 0.6f}},
    {"blue replicate", "mov r0, v1.b", {1, 1, 1, 1}},
    {"co-issue", "mov r0.rgb, v0\n+mov r0.a, v1", {kD0.x, kD0.y, kD0.z, kD1.w}},
    {"co-issue reads before either writes",
     "mov r0, v1\nmov r0.rgb, v0\n+mul r0.a, r0.b, c1",
     {kD0.x, kD0.y, kD0.z, 0.25f}},
    {"tex", "tex t0\nmov r0, t0", T0()},
    {"texcoord clamps to 0..1", "texcoord t1\nmov r0, t1", {0.2f, 0.4f, 1.0f, 1.0f}},
    {"texreg2ar", "tex t0\ntexreg2ar t1, t0\nmov r0, t1", {0, 1, 0, 1}},
    {"texreg2gb", "tex t0\ntexreg2gb t1, t0\nmov r0, t1", {1, 0, 0, 1}}, // (0.125, 0.75): texel (0, 1)
    {"texm3x2", "tex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", {0, 0, 1, 1}},
    // Stage 3 has no texture and reads white; these show the three-row forms run at all.
    {"texm3x3tex", "tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0_bx2\ntexm3x3tex t3, t0\nmov r0, t3", {1, 1, 1, 1}},
    {"texm3x3spec", "tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c1\nmov r0, t3", {1, 1, 1, 1}},
    {"texm3x3vspec", "tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3", {1, 1, 1, 1}},
};

TEST_F(GfxShaderTest, PixelInstructionsAndModifiersMatchTheirFormulas)
{
    // Stage textures: stage 0 one texel; stages 1 and 2 two by two, texel (1, 0) green at stage 1
    // and blue at stage 2, (0, 1) red at stage 1.
    GfxTexture *t0 = MakeTexture(1, 1, GFX_FMT_A8R8G8B8, &kTexel0);
    // Texels run row by row, (0, 0), (1, 0), (0, 1), (1, 1). Four different colours let a lookup
    // with swapped or wrong coordinates show at once.
    const uint32_t quad1[4] = {0xFF000000u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    // Only texel (1, 0) is blue, so the texm3x2 row passes only when u falls in the right half and
    // v in the upper half.
    const uint32_t quad2[4] = {0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    GfxTexture *t1 = MakeTexture(2, 2, GFX_FMT_A8R8G8B8, quad1);
    GfxTexture *t2 = MakeTexture(2, 2, GFX_FMT_A8R8G8B8, quad2);
    dev_->SetTexture(0, t0);
    dev_->SetTexture(1, t1);
    dev_->SetTexture(2, t2);
    // Colours and coordinates come from constants, so every vertex carries the same values,
    // interpolation changes nothing and the centre pixel stands for the whole quad.
    uint32_t vs = VertexShader("vs.1.1\nmov oPos, v0\nmov oD0, c20\nmov oD1, c21\nmov oT0, c22\nmov oT1, c23\n"
                               "mov oT2, c24\n");
    Constant(20, kD0);
    Constant(21, kD1);
    // The centre of stage 0's single texel.
    Constant(22, {0.5f, 0.5f, 0, 1});
    // texcoord reads (0.2, 0.4, 1.5); texm3x2 forms u = (0.75, 0, 0) . t0 ... from the texel's rgb.
    Constant(23, {0.2f, 0.4f, 1.5f, 1});
    // Stage 2's coordinates are zero except where the texm3x2 row replaces them.
    Constant(24, {0, 0, 0, 1});
    // These fill c0, c1 and c2, which the rows use as one, a quarter and a half; c2's alpha of 0.4
    // lies below cnd's threshold of 0.5, while v0's 0.6 lies above it.
    Vec4 pc[3] = {kP0, kP1, kP2};
    ASSERT_EQ(dev_->SetPixelShaderConstant(0, pc, 3), GFX_OK);
    dev_->SetVertexShader(vs);
    for (const PsCase &c : kPsCases) {
        std::string code = std::string("ps.1.1\n") + c.code + "\n";
        Vec4 w = c.want;
        // A prefix test: rfind from position 0 matches only at the start of the name, so the
        // texm3x3 rows keep the ordinary coordinates.
        if (std::string(c.name).rfind("texm3x2", 0) == 0) {
            // u = oT1 . t0.rgb and v = oT2 . t0.rgb pick the texel of stage 2.
            Constant(23, {0.75f / T0().x, 0, 0, 1});
            // Dividing by the texel's red cancels it in the dot product, so v is 0.25 and, from
            // the line above, u is 0.75: texel (1, 0) of stage 2, the blue one.
            Constant(24, {0.25f / T0().x, 0, 0, 1});
        }
        // Read the result and, through a second shader, its alpha; a negative result reads as 0.
        uint32_t colour = PixelShader(code);
        // The added line runs after the row's last instruction and overwrites r0 with its own
        // alpha, so the row's code needs no second version.
        uint32_t alpha = PixelShader(code + "mov r0, r0.a\n");
        dev_->SetPixelShader(colour);
        EXPECT_TRUE(RgbNear(DrawAndRead(vs), ToArgb(w), 2)) << c.name;
        dev_->SetPixelShader(alpha);
        EXPECT_TRUE(RgbNear(DrawAndRead(vs), ToArgb({w.w, w.w, w.w, 1}), 2)) << c.name << " (alpha)";
        // Unbinds before the deletes, so that neither handle is still the current shader when it
        // goes.
        dev_->SetPixelShader(0);
        dev_->DeletePixelShader(colour);
        dev_->DeletePixelShader(alpha);
        // Puts back the coordinates for every row, though only texm3x2 changed them; the texcoord
        // row depends on these exact values.
        Constant(23, {0.2f, 0.4f, 1.5f, 1});
        Constant(24, {0, 0, 0, 1});
    }
    // texkill drops the pixels whose coordinates go below zero.
    Constant(23, {-0.1f, 0.5f, 0.5f, 1});
    // One negative coordinate is enough: x = -0.1 with y and z positive has to drop the pixel. As
    // the coordinate is the same everywhere, the whole quad vanishes and the centre keeps the
    // black of the clear.
    uint32_t kill = PixelShader("ps.1.1\ntexkill t1\nmov r0, v0\n");
    dev_->SetPixelShader(kill);
    EXPECT_TRUE(RgbNear(DrawAndRead(vs), 0xFF000000u, 2));
    // With x turned positive the same shader must let v0 through, which shows that the black
    // before came from the kill and not from a failed draw.
    Constant(23, {0.1f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(RgbNear(DrawAndRead(vs), ToArgb(kD0), 2));
    dev_->SetPixelShader(0);
    // The stages are emptied before the test gives up its own references, so no later test draws
    // with these textures.
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
    dev_->SetTexture(2, nullptr);
    t0->Release();
    t1->Release();
    t2->Release();
}

// With a vertex shader, stage i reads oTi as written: the coordinate index (0 for every stage here)
// and the texture matrix belong to fixed function.
TEST_F(GfxShaderTest, StageOneReadsOT1Untransformed)
{
    // Red, green, blue and white at (0, 0), (1, 0), (0, 1) and (1, 1), so the colour read back
    // names the texel that was sampled.
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    GfxTexture *t = MakeTexture(2, 2, GFX_FMT_A8R8G8B8, texels);
    dev_->SetTexture(1, t);
    // Stage 0 passes the diffuse colour on and stage 1 then selects its texture alone, so the
    // pixel is exactly the texel stage 1 found, whatever the diffuse is.
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_DIFFUSE);
    dev_->SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(1, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    dev_->SetTextureStageState(1, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(1, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    // In fixed function this makes stage 1 use coordinate set 0. If it were followed behind the
    // shader, stage 1 would read oT0 and show red.
    dev_->SetTextureStageState(1, GFX_TSS_TEXCOORDINDEX, 0);
    dev_->SetTextureStageState(1, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
    // The shift sits in the third row because a two-component coordinate is multiplied as (u, v,
    // 1): 0.25 + 0.5 = 0.75.
    GfxMatrix shift = {{1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1}};
    dev_->SetTransform(GFX_TS_TEXTURE0 + 1, &shift);
    uint32_t vs = VertexShader("vs.1.1\nmov oPos, v0\nmov oT0, c30\nmov oT1, c31\n");
    Constant(30, {0.25f, 0.25f, 0, 1}); // texel (0, 0): red
    Constant(31, {0.75f, 0.75f, 0, 1}); // texel (1, 1): white
    EXPECT_TRUE(RgbNear(DrawAndRead(vs), 0xFFFFFFFFu, 2));
    // Only v differs from u now, so a swap of the two would read texel (1, 0), green, instead of
    // blue.
    Constant(31, {0.25f, 0.75f, 0, 1}); // texel (0, 1): blue
    EXPECT_TRUE(RgbNear(DrawAndRead(vs), 0xFF0000FFu, 2));
    // The same stage in fixed function still follows the index and the matrix.
    dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_TEX1);
    struct {
        float x, y, z, u, v;
    } q[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 0, 0}, {-1, -1, 0.5f, 0, 0}, {1, -1, 0.5f, 0, 0}};
    // All four corners share one coordinate, so the centre samples the same point as the corners.
    for (auto &v : q)
        v.u = v.v = 0.25f; // + 0.5 from the matrix: texel (1, 1)
    // There is no clear before this draw: the target still holds the blue of the last shader draw,
    // so the white must come from this quad.
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, q, sizeof(q[0])), GFX_OK);
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFFFFFFFFu, 2));
    dev_->SetTexture(1, nullptr);
    t->Release();
}

// A pixel shader also runs behind fixed-function vertex processing, pre-transformed or not, and
// setting it back to 0 returns to the stage cascade.
TEST_F(GfxShaderTest, PixelShaderBehindFixedFunctionVertices)
{
    // Three different channel values, each half the one before, so swapped channels show and
    // halving stays easy to read.
    const uint32_t texel = 0xFF804020u;
    GfxTexture *t = MakeTexture(1, 1, GFX_FMT_A8R8G8B8, &texel);
    dev_->SetTexture(0, t);
    // The _x2 tells the shader from the default cascade, which multiplies the same two inputs
    // without doubling.
    uint32_t ps = PixelShader("ps.1.1\ntex t0\nmul_x2 r0, t0, v0\n");
    dev_->SetPixelShader(ps);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // A diffuse of 0x80 is about 0.502, and doubled it is about 1, so the texel should come back
    // almost unchanged.
    TexturedQuad(0, 0, kWidth, kHeight, 0xFF808080u);
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF804020u, 3));
    struct {
        float x, y, z;
        uint32_t colour;
        float u, v;
    } q[4] = {{-1, 1, 0.5f, 0xFF404040u, 0, 0},
              {1, 1, 0.5f, 0xFF404040u, 1, 0},
              {-1, -1, 0.5f, 0xFF404040u, 0, 1},
              {1, -1, 0.5f, 0xFF404040u, 1, 1}};
    // Now the vertices go through the transforms, and the pixel shader stays bound across the
    // change of vertex format.
    dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE | GFX_FVF_TEX1);
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, q, sizeof(q[0])), GFX_OK);
    // Diffuse 0x40 doubled is about 0.5, so each channel is half the texel: 0x80 gives 0x40.
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF402010u, 3));
    dev_->SetPixelShader(0); // the default stage 0 modulates texture and diffuse
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, q, sizeof(q[0])), GFX_OK);
    // The same vertices without the doubling give a quarter of the texel: 128 * 64 / 255 is about
    // 32, or 0x20. A shader left active would still show 0x40.
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF201008u, 3));
    dev_->SetTexture(0, nullptr);
    t->Release();
}

// Vertex inputs of every declaration type, from two streams, in buffers and indexed.
TEST_F(GfxShaderTest, DeclarationTypesAndStreamOne)
{
    // 12 + 4 + 4 bytes make a stride of 20 with no padding. Member order matters, since the
    // declaration gives types in sequence and no offsets.
    struct Stream0 {
        float x, y, z;
        uint32_t colour; // D3DCOLOR: bytes B, G, R, A
        int16_t s[2];
    } v0[4] = {{-1, 1, 0.5f, 0x80402010u, {3, -2}},
               {1, 1, 0.5f, 0x80402010u, {3, -2}},
               {-1, -1, 0.5f, 0x80402010u, {3, -2}},
               {1, -1, 0.5f, 0x80402010u, {3, -2}}};
    // 4 + 8 + 4 bytes make a stride of 16, again without padding, so the elements lie end to end
    // as the declaration reads them.
    struct Stream1 {
        uint8_t b[4];
        int16_t s[4];
        float f;
    } v1[4];
    // Every vertex gets the same values, so the centre pixel equals any corner and the wanted
    // colours need no interpolation.
    for (auto &v : v1)
        v = Stream1{{2, 4, 8, 16}, {-4, 8, 12, 16}, 0.125f};
    // Within a stream each element starts where the one before ended, so the order follows the
    // struct members, while the register numbers may jump: v5 comes before v2. GfxDeclStream(1)
    // starts again at offset 0 of the second buffer.
    const uint32_t decl[] = {GfxDeclStream(0),
                             GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                             GfxDeclRegister(5, GFX_DECLTYPE_D3DCOLOR),
                             GfxDeclRegister(2, GFX_DECLTYPE_SHORT2),
                             GfxDeclStream(1),
                             GfxDeclRegister(3, GFX_DECLTYPE_UBYTE4),
                             GfxDeclRegister(4, GFX_DECLTYPE_SHORT4),
                             GfxDeclRegister(7, GFX_DECLTYPE_FLOAT1),
                             GFX_DECL_END};
    GfxVertexBuffer *b0 = nullptr, *b1 = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(sizeof(v0), 0, 0, GFX_POOL_MANAGED, &b0), GFX_OK);
    ASSERT_EQ(dev_->CreateVertexBuffer(sizeof(v1), 0, 0, GFX_POOL_MANAGED, &b1), GFX_OK);
    uint8_t *p;
    // Offset and size of 0 lock the whole buffer.
    b0->Lock(0, 0, &p, 0);
    std::memcpy(p, v0, sizeof(v0));
    b0->Unlock();
    b1->Lock(0, 0, &p, 0);
    std::memcpy(p, v1, sizeof(v1));
    b1->Unlock();
    GfxIndexBuffer *ib = nullptr;
    // Twelve bytes hold six 16-bit indices.
    ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &ib), GFX_OK);
    // The strip's two triangles written as a list. The second starts 2, 1 so that both wind the
    // same way and neither is culled where the other is drawn.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();
    dev_->SetStreamSource(0, b0, sizeof(Stream0));
    dev_->SetStreamSource(1, b1, sizeof(Stream1));
    dev_->SetIndices(ib, 0);
    // UBYTE4 and SHORT inputs arrive as whole numbers, not as fractions of their range, so they
    // are scaled into the colour range: byte 16 reads as 16 and becomes 16 / 64 = 0.25.
    Constant(40, {1 / 64.0f, 1 / 64.0f, 1 / 64.0f, 1 / 64.0f});
    Constant(41, {0.25f, 0.25f, 0.25f, 0.25f});
    // In the SHORT2 row, 3 * 0.25 + 0.25 = 1 and -2 * 0.25 + 0.25 = -0.25, which clamps to 0; the
    // filled-in z = 0 and w = 1 give 0.25 and 0.5. In the SHORT4 row, -4 + 0.25 stays negative, so
    // its red reads 0.
    struct Case {
        const char *code;
        Vec4 want;
    } cases[] = {
        {"mov oD0, v5", {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f}},
        {"mul r0, v3, c40\nmov oD0, r0", {2 / 64.0f, 4 / 64.0f, 8 / 64.0f, 16 / 64.0f}},
        {"mad r0, v2, c41, c41\nmov oD0, r0", {1.0f, -0.25f, 0.25f, 0.5f}}, // SHORT2 reads (3, -2, 0, 1)
        {"add r0, v4, c41.x\nmul r0, r0, c40\nmov oD0, r0", {-3.75f / 64, 8.25f / 64, 12.25f / 64, 16.25f / 64}},
        {"mov oD0, v7", {0.125f, 0, 0, 1}}, // FLOAT1 reads (x, 0, 0, 1)
        {"mov oD0, v9", {0, 0, 0, 1}},      // an input no element names
    };
    for (const Case &c : cases) {
        uint32_t vs = VertexShader(std::string("vs.1.1\nmov oPos, v0\n") + c.code + "\n", decl);
        dev_->SetVertexShader(vs);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        // Vertices 0 to 3 are declared as the range in use, and two triangles are read from index
        // 0.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), ToArgb(c.want), 2)) << c.code;
        // A second clear, so that the plain strip has to produce the colour itself instead of
        // inheriting the indexed draw's.
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLESTRIP, 0, 2), GFX_OK);
        EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), ToArgb(c.want), 2)) << c.code;
        dev_->DeleteVertexShader(vs);
    }
    // A draw that would read past either stream is refused; so is a missing stream 1.
    uint32_t vs = VertexShader("vs.1.1\nmov oPos, v0\nmov oD0, v3\n", decl);
    dev_->SetVertexShader(vs);
    // Two strip triangles from vertex 1 need vertices 1 to 4, but the buffers end at 3.
    EXPECT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLESTRIP, 1, 2), GFX_ERR_INVALIDCALL);
    // The indices themselves stay within 0 to 3; the declared range of five vertices is what
    // reaches past the buffers.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 5, 0, 2), GFX_ERR_INVALIDCALL);
    // v3 comes from stream 1, so with that stream gone the same strip that drew in the loop has to
    // be refused.
    dev_->SetStreamSource(1, nullptr, 0);
    EXPECT_EQ(dev_->DrawPrimitive(GFX_PT_TRIANGLESTRIP, 0, 2), GFX_ERR_INVALIDCALL);
    // Fixed-function drawing afterwards is unharmed by the shader's arrays.
    dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE);
    // Stream 0 and the indices are unbound before the buffers are released below; stream 1 already
    // is.
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    GfxXyzVertex q[4] = {
        {-1, 1, 0.5f, 0xFF00FF00u}, {1, 1, 0.5f, 0xFF00FF00u}, {-1, -1, 0.5f, 0xFF00FF00u}, {1, -1, 0.5f, 0xFF00FF00u}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, q, sizeof(q[0])), GFX_OK);
    // Green differs from anything the shader cases left on the target, so it can only come from
    // this last quad.
    EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF00FF00u, 2));
    b0->Release();
    b1->Release();
    ib->Release();
}

// A lit quad under a perspective camera, by fixed function and by the equivalent vertex shader:
// the pictures agree, and depth from either hides the other where it is nearer.
TEST_F(GfxShaderTest, LitQuadMatchesFixedFunction)
{
    // Six floats, which is both the layout of XYZ | NORMAL in fixed function and that of v0 and v1
    // in the declaration, so the two paths draw from one array.
    struct Vertex {
        float x, y, z, nx, ny, nz;
    };
    D3dxMatrix world, view, projection, wvp, wv;
    // World is a pure rotation, so its upper 3x3 also turns normals correctly and keeps their
    // length; a scale would call for the inverse transpose in the shader.
    D3dxMatrixRotationYawPitchRoll(&world, 0.4f, 0.3f, 0.1f);
    D3dxVector3 eye = {0, 1, -4}, at = {0, 0, 0}, up = {0, 1, 0};
    D3dxMatrixLookAtLH(&view, &eye, &at, &up);
    D3dxMatrixPerspectiveFovLH(&projection, 0.9f, (float)kWidth / kHeight, 1.0f, 100.0f);
    // Vectors are rows here, so the matrices apply from left to right: world, then view, then
    // projection.
    D3dxMatrixMultiply(&wv, &world, &view);
    D3dxMatrixMultiply(&wvp, &wv, &projection);
    // A bent strip so that the normals differ across it.
    Vertex v[6] = {{-1.5f, 1, 0, -0.3f, 0, -1}, {-1.5f, -1, 0, -0.3f, 0, -1}, {0, 1, -0.5f, 0, 0, -1},
                   {0, -1, -0.5f, 0, 0, -1},    {1.5f, 1, 0, 0.6f, 0.2f, -1}, {1.5f, -1, 0, 0.6f, 0.2f, -1}};
    for (Vertex &p : v) {
        // The shader takes the dot product without normalising, so the normals have to be of unit
        // length beforehand: (0.6, 0.2, -1) is divided by about 1.183.
        float l = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        p.nx /= l, p.ny /= l, p.nz /= l;
    }
    // Already of unit length within rounding (0.09 + 0.16 + 0.75 = 1). The shader uses it as it
    // stands, so another direction must be normalised too.
    const float lightDir[3] = {0.3f, -0.4f, 0.866f}; // the way the light shines
    const Vec4 diffuse = {0.9f, 0.7f, 0.5f, 1}, ambient = {0.1f, 0.15f, 0.2f, 1};

    // Sets every state it needs on each call, because shader() turns lighting off in between. With
    // the global ambient at 0, the ambient colour goes in as the material's emissive, so the
    // result is ambient + diffuse * max(0, n . l), the sum that the shader's mad forms.
    auto fixed = [&]() {
        dev_->SetTransform(GFX_TS_WORLD, reinterpret_cast<GfxMatrix *>(&world));
        dev_->SetTransform(GFX_TS_VIEW, reinterpret_cast<GfxMatrix *>(&view));
        dev_->SetTransform(GFX_TS_PROJECTION, reinterpret_cast<GfxMatrix *>(&projection));
        GfxLight light = {};
        light.type = GFX_LIGHT_DIRECTIONAL;
        light.diffuse = {diffuse.x, diffuse.y, diffuse.z, 1};
        light.direction = {lightDir[0], lightDir[1], lightDir[2]};
        dev_->SetLight(0, &light);
        dev_->LightEnable(0, 1);
        GfxMaterial m = {};
        m.diffuse = {1, 1, 1, 1};
        m.ambient = {1, 1, 1, 1};
        m.emissive = {ambient.x, ambient.y, ambient.z, 1};
        dev_->SetMaterial(&m);
        dev_->SetRenderState(GFX_RS_LIGHTING, 1);
        dev_->SetRenderState(GFX_RS_AMBIENT, 0);
        dev_->SetVertexShader(GFX_FVF_XYZ | GFX_FVF_NORMAL);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 4, v, sizeof(Vertex)), GFX_OK);
    };
    const uint32_t decl[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                             GfxDeclRegister(1, GFX_DECLTYPE_FLOAT3), GFX_DECL_END};
    // Registers: c1 to c4 hold the full transform, c9 to c11 the world rotation, c14 the ambient,
    // c15 the direction towards the light and c16 the diffuse. c0.x is the zero that stops faces
    // turned away from subtracting light, and c0.w is the opaque alpha.
    uint32_t vs = VertexShader("vs.1.1\n"
                               "m4x4 oPos, v0, c1\n"
                               "m3x3 r2.xyz, v1, c9\n"
                               "dp3 r1.x, r2, c15\n"
                               "max r1.x, r1.x, c0.x\n"
                               "mad oD0.xyz, c16, r1.x, c14\n"
                               "mov oD0.w, c0.w\n",
                               decl);
    // m4x4 takes a dot product with each register, so each register must hold a column of the
    // row-vector matrix. Hence the transpose: the x translation m[12] goes to t.m[3], which is
    // c1.w. The vertex shader must exist before this runs, since it is captured by reference.
    auto shader = [&]() {
        D3dxMatrix t;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                t.m[r * 4 + c] = wvp.m[c * 4 + r];
        dev_->SetVertexShaderConstant(1, t.m, 4);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                t.m[r * 4 + c] = world.m[c * 4 + r];
        // Three registers are enough, as m3x3 reads only the first three components of three rows.
        dev_->SetVertexShaderConstant(9, t.m, 3);
        Constant(0, {0, 2, 0.5f, 1});
        Constant(14, ambient);
        // Negated, because the dot product wants the way to the light, while lightDir is the way
        // it shines.
        Constant(15, {-lightDir[0], -lightDir[1], -lightDir[2], 0});
        Constant(16, diffuse);
        dev_->SetRenderState(GFX_RS_LIGHTING, 0);
        dev_->SetVertexShader(vs);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 4, v, sizeof(Vertex)), GFX_OK);
    };
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    // a keeps the fixed-function picture and b the shader's; a is used again by the depth check
    // below.
    std::vector<uint32_t> a(kWidth * kHeight), b(kWidth * kHeight);
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    fixed();
    ASSERT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, a.data()), GFX_OK);
    // Depth is cleared as well, so the second picture is not tested against the depth the first
    // one left.
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    shader();
    ASSERT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, b.data()), GFX_OK);
    int covered = 0, differ = 0;
    for (size_t i = 0; i < a.size(); i++) {
        // The ambient term lights every covered pixel, so anything that is not black belongs to
        // the quad.
        covered += (a[i] & 0xFFFFFF) != 0;
        differ += !RgbNear(a[i], b[i], 3);
    }
    // The two bounds make the comparison mean something: two empty pictures would agree too, and a
    // quad that filled the target would show no edges.
    EXPECT_GT(covered, (int)a.size() / 4);
    EXPECT_LT(covered, (int)a.size());
    EXPECT_LE(differ, 8) << "pixels that differ (edges may round either way)";
    // Depth: the shader's depth agrees with fixed function's, so the same quad moved a little
    // nearer covers the fixed-function picture and moved a little farther stays behind it.
    uint32_t green = VertexShader("vs.1.1\nm4x4 oPos, v0, c1\nmov oD0, c[a0.x + 14]\n", decl);
    // Takes the place of the ambient in c14. The green shader reads it as c[a0.x + 14] without
    // writing a0, so it relies on a0 starting at 0. shader() is not called after this, as it would
    // put the ambient back.
    Constant(14, {0, 1, 0, 1});
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    const float shifts[2] = {-0.05f, 0.05f};
    for (float shift : shifts) {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        // Lays down colour and depth afresh for each shift, so that the second is not tested
        // against the green quad of the first.
        fixed();
        D3dxMatrix moved = world, mv, mvp, t;
        // m[14] is the translation along world z. The camera stands at z = -4 looking towards the
        // origin, so -0.05 brings the quad nearer and +0.05 takes it away.
        moved.m[14] += shift;
        D3dxMatrixMultiply(&mv, &moved, &view);
        D3dxMatrixMultiply(&mvp, &mv, &projection);
        // The moved matrix needs the same transpose as in shader(), and only c1 to c4 change,
        // since green uses no normals.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                t.m[r * 4 + c] = mvp.m[c * 4 + r];
        dev_->SetVertexShaderConstant(1, t.m, 4);
        dev_->SetRenderState(GFX_RS_LIGHTING, 0);
        dev_->SetVertexShader(green);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 4, v, sizeof(Vertex)), GFX_OK);
        // Nearer, green must win; farther, the depth test must keep the fixed-function colour,
        // taken from the middle of the first picture at row kHeight / 2, column kWidth / 2.
        uint32_t want = shift < 0 ? 0xFF00FF00u : a[(kHeight / 2) * kWidth + kWidth / 2];
        EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), want, 3)) << shift;
    }
}

} // namespace
