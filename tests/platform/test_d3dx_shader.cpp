/** @file test_d3dx_shader.cpp The shader assembler: golden tokens for single statements, error texts for bad ones, and
 *  the device's refusal of token streams it cannot run. */
#include "platform/d3dx/d3dx_shader_asm.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>

#include "platform/gfx/gfx_common.h"
#include "platform/gfx/gfx_shader.h"

namespace {

// Without an errors pointer the text is expected to assemble cleanly, and any report fails the
// calling test. A test of a faulty text must therefore pass one.
std::vector<uint32_t> Assemble(const std::string &text, std::string *errors = nullptr)
{
    std::vector<uint32_t> tokens;
    std::string e;
    D3dxAssembleShader(text.data(), text.size(), &tokens, &e);
    if (errors)
        *errors = e;
    else
        EXPECT_EQ(e, "") << text;
    return tokens;
}

// One shader text with the tokens expected of it. The version and end tokens are left out, as the
// test checks those apart.
struct Golden {
    const char *text;
    std::vector<uint32_t> tokens; ///< between the version and the end token
};

class AssemblerGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(AssemblerGolden, StatementGivesItsTokens)
{
    const Golden &g = GetParam();
    std::vector<uint32_t> t = Assemble(g.text);
    // Stops the test here on a shorter result, because front, back and the trimmed copy below need
    // both a version and an end token.
    ASSERT_GE(t.size(), 2u);
    // The upper half of the version token tells vertex from pixel shaders. Letter case is ignored,
    // since one of the texts is written in capitals to show that the assembler accepts them.
    EXPECT_EQ(t.front() >> 16, strncasecmp(g.text, "vs", 2) == 0 ? 0xFFFEu : 0xFFFFu);
    EXPECT_EQ(t.front() & 0xFFFF, 0x0101u);
    EXPECT_EQ(t.back(), 0x0000FFFFu);
    std::vector<uint32_t> body(t.begin() + 1, t.end() - 1);
    EXPECT_EQ(body, g.tokens) << g.text;
}

// In the dp3 line, 0x80050001 is r1 with mask 5, x (1) and z (4). In 0x81C90002 the 1 negates, and
// 0xC9 packs y, z, x, w as two bits each from the bottom: 1, 2, 0, 3. In 0xA0E42021, 0x2000 marks
// the a0.x index, 0x21 is 33 and 0xE4 is the plain xyzw order. A short swizzle repeats its last
// letter, so .xyz becomes 0xA4. In the pixel lines, 0x81170000 carries _x2 (1), _sat (1) and mask
// rgb (7), and a leading + sets 0x40000000 on the opcode.
INSTANTIATE_TEST_SUITE_P(
    Lines, AssemblerGolden,
    ::testing::Values(
        Golden{"vs.1.1 ; \nmov r0, v0\t; copy\n", {0x1, 0x800F0000, 0x90E40000}},
        Golden{"vs.1.1\nm4x4 oPos, v0, c1", {0x14, 0xC00F0000, 0x90E40000, 0xA0E40001}},
        Golden{"vs.1.1\ndp3 r1.xz, -r2.yzxw, c[a0.x + 33]", {0x8, 0x80050001, 0x81C90002, 0xA0E42021}},
        Golden{"vs.1.1\nmov r1, c[ 7 + a0.x ]", {0x1, 0x800F0001, 0xA0E42007}},
        Golden{"vs.1.1\nmov a0.x, r3.y", {0x1, 0xB0010000, 0x80550003}},
        Golden{"vs.1.1\nmov oT1.xy, v2 // coordinates", {0x1, 0xE0030001, 0x90E40002}},
        Golden{"VS.1.1\nMOV oD1.w, R0.RGBA", {0x1, 0xD0080001, 0x80E40000}},
        Golden{"vs.1.1\nmov oFog.x, r0.xyz", {0x1, 0xC0010001, 0x80A40000}},
        Golden{"vs.1.1\ndef c5, 1, 0.5, -2, 0", {0x51, 0xA00F0005, 0x3F800000, 0x3F000000, 0xC0000000, 0}},
        Golden{"vs.1.1\nnop\nm3x2 r0.xy, v1, c10", {0x0, 0x18, 0x80030000, 0x90E40001, 0xA0E4000A}},
        Golden{"ps.1.1\ntex t0\nmul_x2_sat r0.rgb, t0, v0_bx2\n+mov r0.a, 1-t0.a",
               {0x42, 0xB00F0000, 0x5, 0x81170000, 0xB0E40000, 0x94E40000, 0x40000001, 0x80080000, 0xB6FF0000}},
        Golden{"ps.1.1\ntex t0\ncnd r0, r0.a, t0, -v1_bias",
               {0x42, 0xB00F0000, 0x50, 0x800F0000, 0x80FF0000, 0xB0E40000, 0x93E40001}},
        Golden{"ps.1.1\nmul_d2 r1, c7, v0.b", {0x5, 0x8F0F0001, 0xA0E40007, 0x90AA0000}},
        Golden{"ps.1.1\ntexcoord t0\ntex t1\ntexreg2ar t2, t1\ntexkill t3",
               {0x40, 0xB00F0000, 0x42, 0xB00F0001, 0x45, 0xB00F0002, 0xB0E40001, 0x41, 0xB00F0003}},
        Golden{"ps.1.1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2",
               {0x42, 0xB00F0000, 0x47, 0xB00F0001, 0xB4E40000, 0x48, 0xB00F0002, 0xB4E40000}}));

// One faulty text and a part of the report it must give. The part may stop before the quoted
// operand, as the search looks for it anywhere in the report.
struct Fault {
    const char *text;
    const char *error; ///< expected text of the report
};

class AssemblerFault : public ::testing::TestWithParam<Fault> {};

TEST_P(AssemblerFault, IsReportedWithItsLine)
{
    const Fault &f = GetParam();
    std::string errors;
    std::vector<uint32_t> tokens = Assemble(f.text, &errors);
    // No tokens may come back even where the other statements are good, so a caller cannot run
    // half a shader.
    EXPECT_TRUE(tokens.empty());
    EXPECT_NE(errors.find(f.error), std::string::npos) << "got: " << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AssemblerFault,
    ::testing::Values(Fault{"vs.1.1\nfoo r0, r1", "line 2: unknown instruction \"foo\""},
                      Fault{"vs.1.1\n\nmov r12, v0", "line 3: register out of range \"r12\""},
                      Fault{"vs.1.1\nmov r0, x5", "line 2: bad register \"x5\""},
                      Fault{"vs.1.1\nmov r0, v0.xq", "line 2: bad swizzle \"v0.xq\""},
                      Fault{"vs.1.1\nmov r0, v0.xyzwx", "line 2: bad swizzle"},
                      Fault{"vs.1.1\nmov r0.yx, v0", "line 2: bad write mask \"r0.yx\""},
                      Fault{"vs.1.1\nadd r0, v0", "line 2: \"add\" takes 3 operands"},
                      Fault{"vs.1.1\nmov r0, c[a0.x + 96]", "line 2: register out of range"},
                      Fault{"vs.1.1\nmov r0, c[a0.y + 1]", "line 2: bad constant index"},
                      Fault{"vs.1.1\nmov c0, r0", "line 2: register cannot be written \"c0\""},
                      Fault{"vs.1.1\nmov r0, oPos", "line 2: register cannot be read \"oPos\""},
                      Fault{"vs.1.1\nadd a0.x, v0, v1", "line 2: a0 is written by mov"},
                      Fault{"vs.1.1\nlrp r0, v0, v1, v2", "line 2: \"lrp\" is a pixel-shader instruction"},
                      Fault{"vs.1.1\nmul_sat r0, v0, v1", "line 2: bad instruction modifier"},
                      Fault{"vs.1.1\ndef c0, 1, 2, x, 4", "line 2: bad number \"x\""},
                      Fault{"mov r0, v0", "line 1: the first statement must be the version"},
                      Fault{"; nothing\n", "line 1: no version statement"},
                      Fault{"ps.1.1\ntexbem t1, t0", "line 2: texbem is not supported"},
                      Fault{"ps.1.1\ntexbeml t1, t0", "line 2: texbeml is not supported"},
                      Fault{"ps.1.1\nmov r0, t0", "line 2: texture register read before it is written"},
                      Fault{"ps.1.1\nmov r0, v0\ntex t0", "line 3: texture instruction after arithmetic"},
                      Fault{"ps.1.1\ncnd r0, r1.a, v0, v1", "line 2: cnd tests r0.a"},
                      Fault{"ps.1.1\nmov r0.rgb, v0\n+mov r0.rgb, v1", "line 3: co-issue pairs"},
                      Fault{"ps.1.1\nmov r0, v0.xy", "line 2: bad swizzle"},
                      Fault{"ps.1.1\nmov r0.xy, v0", "line 2: bad write mask"},
                      Fault{"ps.1.1\nmov r0, c8", "line 2: register out of range \"c8\""},
                      Fault{"ps.1.1\nm4x4 r0, v0, c0", "line 2: \"m4x4\" is a vertex-shader instruction"},
                      Fault{"ps.1.1\nmov r0, v0_foo", "line 2: bad source modifier"}));

TEST(Assembler, ReportsEveryBadLineAndNoTokens)
{
    // A good statement stands between two bad ones, so the assembler must carry on after the first
    // fault. The whole report is compared: one line for each fault, in the order of the text, each
    // with its own line end.
    std::string errors;
    std::vector<uint32_t> tokens = Assemble("vs.1.1\nfoo\nmov r0, v0\nmov r0, r99\n", &errors);
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(errors, "line 2: unknown instruction \"foo\"\nline 4: register out of range \"r99\"\n");
}

// The device refuses token streams it cannot run, whoever made them.
TEST(ShaderTokens, DeviceRefusesBrokenStreams)
{
    GfxRecordingDevice dev(64, 64);
    const uint32_t decl[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3), GFX_DECL_END};
    // The tokens are the version [0], m4x4 [1], oPos [2], v0 [3], c1 [4], mov [5], oD0 [6], c0 [7]
    // and the end [8]. The changes below rely on these places, so a change to this text must move
    // them too.
    std::vector<uint32_t> good = Assemble("vs.1.1\nm4x4 oPos, v0, c1\nmov oD0, c0");
    uint32_t handle = 0;
    ASSERT_EQ(dev.CreateVertexShader(decl, good.data(), (uint32_t)good.size(), &handle, 0), GFX_OK);
    // The low bit sets shader handles apart from vertex format codes, since both go through
    // SetVertexShader.
    EXPECT_EQ(handle & 1, 1u);

    std::vector<std::vector<uint32_t>> bad;
    bad.push_back(std::vector<uint32_t>(good.begin(), good.end() - 1));   // no end token
    bad.push_back(std::vector<uint32_t>(good.begin(), good.begin() + 3)); // cut inside an instruction
    bad.push_back(Assemble("ps.1.1\nmov r0, v0"));                        // a pixel shader
    // Each changed stream starts again from the good one, so it holds a single fault and a refusal
    // can have no other cause.
    std::vector<uint32_t> t = good;
    t[2] = 0x800F000C; // writes r12
    bad.push_back(t);
    t = good;
    t[1] = 0x1234; // unknown opcode
    bad.push_back(t);
    t = good;
    t[3] |= GFX_SP_RELATIVE; // relative read of an input
    bad.push_back(t);
    for (size_t i = 0; i < bad.size(); i++)
        EXPECT_EQ(dev.CreateVertexShader(decl, bad[i].data(), (uint32_t)bad[i].size(), &handle, 0), GFX_ERR_INVALIDCALL)
            << "stream " << i;

    // A comment is passed over; one that claims more words than remain is refused.
    std::vector<uint32_t> commented = good;
    // The low half 0xFFFE marks a comment and the high half gives its length, here the 2 words
    // that follow. The next change claims 0x0100 = 256 words where 10 remain.
    commented.insert(commented.begin() + 1, {0x0002FFFEu, 0x41414141u, 0x42424242u});
    EXPECT_EQ(dev.CreateVertexShader(decl, commented.data(), (uint32_t)commented.size(), &handle, 0), GFX_OK);
    commented[1] = 0x0100FFFEu;
    EXPECT_EQ(dev.CreateVertexShader(decl, commented.data(), (uint32_t)commented.size(), &handle, 0),
              GFX_ERR_INVALIDCALL);

    // The shader code passed with these is the good one, so the declaration alone causes the
    // refusal. Shorter rows are filled up with zeros after their end token.
    const uint32_t badDecls[][4] = {
        {GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3), GFX_DECL_END},                        // no stream
        {GfxDeclStream(2), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3), GFX_DECL_END},      // stream 2
        {GfxDeclStream(0), GfxDeclRegister(0, 9), GFX_DECL_END},                        // unknown type
        {GfxDeclStream(0), GfxDeclRegister(0, 0), GfxDeclRegister(0, 1), GFX_DECL_END}, // v0 twice
    };
    for (const auto &d : badDecls)
        EXPECT_EQ(dev.CreateVertexShader(d, good.data(), (uint32_t)good.size(), &handle, 0), GFX_ERR_INVALIDCALL);
}

TEST(ShaderTokens, HandlesAndFormatsShareSetVertexShader)
{
    GfxRecordingDevice dev(64, 64);
    // The declaration feeds v0 from stream 0 and v3 and v4 from stream 1. The shader reads v0
    // alone, so registers declared but not read must be accepted.
    const uint32_t decl[] = {GfxDeclStream(0),
                             GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                             GfxDeclStream(1),
                             GfxDeclRegister(3, GFX_DECLTYPE_SHORT4),
                             GfxDeclRegister(4, GFX_DECLTYPE_FLOAT4),
                             GFX_DECL_END};
    std::vector<uint32_t> code = Assemble("vs.1.1\nm4x4 oPos, v0, c1");
    uint32_t a = 0, b = 0;
    ASSERT_EQ(dev.CreateVertexShader(decl, code.data(), (uint32_t)code.size(), &a, 0), GFX_OK);
    // The same declaration and code made twice must give two handles, so that deleting one leaves
    // the other usable, as the end of this part shows.
    ASSERT_EQ(dev.CreateVertexShader(decl, code.data(), (uint32_t)code.size(), &b, 0), GFX_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(dev.SetVertexShader(b), GFX_OK);
    uint32_t got = 0;
    dev.GetVertexShader(&got);
    EXPECT_EQ(got, b);
    EXPECT_EQ(dev.SetVertexShader(b + 2), GFX_ERR_INVALIDCALL); // odd, never made
    EXPECT_EQ(dev.SetVertexShader(GFX_FVF_XYZ | GFX_FVF_DIFFUSE), GFX_OK);
    // The format code has just taken the place of b, so b is set again. Otherwise the check after
    // the deletion would not show that deleting the current shader clears it to 0.
    EXPECT_EQ(dev.SetVertexShader(b), GFX_OK);
    EXPECT_EQ(dev.DeleteVertexShader(b), GFX_OK);
    dev.GetVertexShader(&got);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(dev.DeleteVertexShader(b), GFX_ERR_INVALIDCALL);
    EXPECT_EQ(dev.SetVertexShader(a), GFX_OK);
    // Streams 0 and 1 are the ones the declarations here may use, and 2 is refused in both places.
    // A null buffer on a stream in range is accepted.
    EXPECT_EQ(dev.SetStreamSource(2, nullptr, 0), GFX_ERR_INVALIDCALL);
    EXPECT_EQ(dev.SetStreamSource(1, nullptr, 24), GFX_OK);

    std::vector<uint32_t> ps = Assemble("ps.1.1\ntex t0\nmov r0, t0");
    uint32_t p = 0;
    ASSERT_EQ(dev.CreatePixelShader(ps.data(), (uint32_t)ps.size(), &p), GFX_OK);
    EXPECT_EQ(dev.SetPixelShader(p), GFX_OK);
    EXPECT_EQ(dev.SetPixelShader(p + 1), GFX_ERR_INVALIDCALL);
    // Room for two constants of four floats each, the largest count passed below.
    float k[8] = {};
    EXPECT_EQ(dev.SetPixelShaderConstant(7, k, 1), GFX_OK);
    // Two constants from 7 would reach register 8, one past the last pixel constant.
    EXPECT_EQ(dev.SetPixelShaderConstant(7, k, 2), GFX_ERR_INVALIDCALL);
    EXPECT_EQ(dev.SetVertexShaderConstant(95, k, 1), GFX_OK);
    // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, so a range check on the plain sum would let this
    // through.
    EXPECT_EQ(dev.SetVertexShaderConstant(0xFFFFFFFFu, k, 2), GFX_ERR_INVALIDCALL);
    // Deleting the current pixel shader clears it as well, so the handle read back is 0.
    EXPECT_EQ(dev.DeletePixelShader(p), GFX_OK);
    dev.GetPixelShader(&got);
    EXPECT_EQ(got, 0u);
}

} // namespace
