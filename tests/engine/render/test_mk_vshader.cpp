/** @file test_mk_vshader.cpp The engine's vertex-shader programs: every one assembles and is taken by the device, the
 *  table of created shaders, the register contract of the composed programs, and the choice of a slot. */
#include "engine/render/mk_vshader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/render/mk_material.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_common.h"

namespace {

// Checks the vertex programs as text, as tokens and as device objects. Program text is generated,
// assembled and offered to a recording device, and counting fragments in the composed programs
// shows which constant and output registers each variant uses. The table tests swap the global
// device pointer for a local recording device and restore it before that device goes out of scope.
// The slot tests need no device: they fill a pick structure and compare the chosen slot with the
// numbering the composed programs follow. Overlapping matches are counted here, because each
// search resumes one character on.
int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

std::string Program(int program)
{
    char text[MK_VSHADER_TEXT_MAX];
    const uint32_t *decl = nullptr;
    int length = MKVertexShaderProgramText(program, text, &decl);
    EXPECT_GT(length, 0) << program;
    EXPECT_NE(decl, nullptr);
    // An EXPECT does not stop the function, so a failed program has to be turned into an empty
    // string here; a negative length cast to size_t would be huge.
    return std::string(text, (size_t)(length > 0 ? length : 0));
}

TEST(VertexShaderPrograms, AllAssembleAndTheDeviceTakesThem)
{
    GfxRecordingDevice dev(64, 64);
    for (int p = 0; p < MK_VSHADER_PROGRAMS; p++) {
        char text[MK_VSHADER_TEXT_MAX];
        const uint32_t *decl = nullptr;
        int length = MKVertexShaderProgramText(p, text, &decl);
        ASSERT_GT(length, 0);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(std::string(text).rfind("vs.1.1 ; \n", 0), 0u);
        std::vector<uint32_t> tokens;
        std::string errors;
        ASSERT_TRUE(D3dxAssembleShader(text, (size_t)length, &tokens, &errors)) << p << "\n" << errors << text;
        uint32_t handle = 0;
        EXPECT_EQ(dev.CreateVertexShader(decl, tokens.data(), (uint32_t)tokens.size(), &handle, 0), GFX_OK) << p;
    }
    char text[MK_VSHADER_TEXT_MAX];
    EXPECT_EQ(MKVertexShaderProgramText(MK_VSHADER_PROGRAMS, text, nullptr), 0);
    // Composed codes run from 0 to 95, being 3 vertex kinds times 4 layouts times 8 light counts,
    // so 96 and -1 are the nearest values outside.
    EXPECT_EQ(MKVertexShaderCompose(96, text, nullptr), 0);
    EXPECT_EQ(MKVertexShaderCompose(-1, text, nullptr), 0);
}

TEST(VertexShaderPrograms, ComposedProgramsFollowTheRegisterContract)
{
    for (int code = 0; code < 96; code++) {
        // Undoes code = 32 * kind + 8 * layout + lights. Code 45, for example, is kind 1, layout 1
        // and 5 lights.
        int kind = code / 32, layout = (code / 8) % 4, lights = code % 8;
        std::string s = Program(MK_VSHADER_FIXED + code);
        EXPECT_EQ(Count(s, "rsq r1.w"), lights) << code; // one block per point light
        // The address register is loaded once per bone: not at all for an unskinned vertex, once
        // for one bone and four times for four.
        EXPECT_EQ(Count(s, "mov a0.x"), kind == 0 ? 0 : kind == 1 ? 1 : 4) << code;
        EXPECT_EQ(Count(s, "mov oD0.xyz, r0.xyz\t; store colour\n"), 1);
        EXPECT_EQ(Count(s, "c16") + Count(s, "c18"), 2) << code;
        // The highest point-light register read is the last light's colour.
        int top = 0;
        // Each point light takes two registers starting at c19, so the last one read is 18 + 2 *
        // lights: c24 for 3 lights and c32 for 7. The character after the number is part of the
        // search so that only a whole register name counts.
        for (int r = 19; r <= 32; r++)
            if (Count(s, "c" + std::to_string(r) + ",") + Count(s, "c" + std::to_string(r) + ".") +
                Count(s, "c" + std::to_string(r) + "\n"))
                top = r;
        EXPECT_EQ(top, lights ? 18 + 2 * lights : 0) << code;
        bool chrome = layout != 0;
        EXPECT_EQ(Count(s, "c13"), chrome ? 1 : 0) << code;
        EXPECT_EQ(Count(s, "oT0"), 1) << code;
        EXPECT_EQ(Count(s, "add oT0.xy, r7.xy, c8.xy"), layout == 3 ? 1 : 0) << code;
        EXPECT_EQ(Count(s, "add oT1.xy, r7.xy, c8.xy"), layout == 1 ? 1 : 0) << code;
        EXPECT_EQ(Count(s, "add oT2.xy, r7.xy, c8.xy"), layout == 2 ? 1 : 0) << code;
        EXPECT_EQ(Count(s, "c6."), layout == 2 ? 2 : 0) << code;
    }
    // Four bones, chrome only, seven point lights.
    std::string last = Program(106);
    EXPECT_NE(last.find("c32"), std::string::npos);
    EXPECT_NE(last.find("add oT0.xy, r7.xy, c8.xy"), std::string::npos);
}

TEST(VertexShaderPrograms, CreateFillsTheTableAndReleaseEmptiesIt)
{
    GfxRecordingDevice dev(64, 64);
    GfxDevice *saved = g_pD3DDevice;
    g_pD3DDevice = &dev;
    EXPECT_EQ(MKVertexShadersCreate(1), 1);
    EXPECT_EQ(dev.Count("CreateVertexShader"), MK_VSHADER_PROGRAMS);
    std::set<uint32_t> handles;
    for (int slot = 0; slot < MK_VSHADER_SLOTS; slot++) {
        uint32_t h = MKVertexShaderHandle(slot);
        if (slot < MK_VSHADER_PROGRAMS) {
            // Created handles are odd, which keeps them apart from vertex format codes such as
            // 0x112 that go through the same device call.
            EXPECT_EQ(h & 1, 1u) << slot;
            handles.insert(h);
        } else {
            EXPECT_EQ(h, 0u);
        }
    }
    // A set drops duplicates, so the full size proves that no two programs share a handle.
    EXPECT_EQ(handles.size(), (size_t)MK_VSHADER_PROGRAMS);
    for (const GfxRecordedCall &c : dev.calls) {
        if (std::string(c.name) == "CreateVertexShader") {
            // The argument 1 given at creation asks for software vertex processing, and the usage
            // value of each recorded call must carry it.
            EXPECT_EQ(c.b, (uint32_t)GFX_USAGE_SOFTWAREPROCESSING);
        }
    }
    MKVertexShadersRelease();
    EXPECT_EQ(dev.Count("DeleteVertexShader"), MK_VSHADER_PROGRAMS);
    EXPECT_EQ(MKVertexShaderHandle(0), 0u);
    // The first handle was kept from before the release; the device refusing it shows that the
    // shader was really deleted and not just dropped from the table.
    EXPECT_EQ(dev.SetVertexShader(*handles.begin()), GFX_ERR_INVALIDCALL);
    MKVertexShadersRelease(); // nothing left to delete
    EXPECT_EQ(dev.Count("DeleteVertexShader"), MK_VSHADER_PROGRAMS);
    g_pD3DDevice = saved;
}

// A format no program reads draws by fixed function rather than with whatever program came last.
TEST(VertexShaderPick, FormatsAndSpecialPasses)
{
    MKVertexShaderPick p = {};
    // Slot 4 is matched by comparing the format with this handle, so format 9 below picks slot 4
    // only because of this value.
    p.slot4Handle = 9;
    struct {
        uint32_t format;
        int want;
    } formats[] = {
        {0x144, MK_VSHADER_PICK_FORMAT}, {0x002, 2},  {0x142, 1}, {0x1D2, 0}, {9, 4}, {0x102, MK_VSHADER_PICK_FORMAT},
        {0x252, MK_VSHADER_PICK_FORMAT}, {0x112, 11}, {0x212, 11}};
    for (const auto &f : formats) {
        p.format = f.format;
        EXPECT_EQ(MKVertexShaderPickSlot(&p), f.want) << std::hex << f.format;
    }
    p.format = 0x112;
    p.slot4Handle = 0; // an empty slot 4 matches nothing
    // A projected pass comes before the composed choice and has one program per vertex kind, slots
    // 7 to 9.
    p.projected = 1;
    for (int k = 0; k < 3; k++) {
        p.vertexKind = k;
        EXPECT_EQ(MKVertexShaderPickSlot(&p), 7 + k);
    }
    p.projected = 0;
    p.vertexKind = 1;
    p.envStageUsed = 1;
    p.mappingType = MK_MAP_MASKED_ENV;
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 10);
    p.mappingType = MK_MAP_ENV_ONLY;
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 5);
    p.mappingType = MK_MAP_ENV;
    // The plain environment type picks slot 6 with the second stage also in use.
    p.secondStageUsed = 1;
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 6);
    p.envStageUsed = 0;
    p.mappingType = MK_MAP_MASKED_ENV; // mapping types pick their programs only with the environment stage in use
    // 11 + 32 is vertex kind 1 with layout 0 and no lights; the second stage on its own does not
    // change the layout.
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 11 + 32);
}

TEST(VertexShaderPick, ComposedSlotIs11Plus32kPlus8mPlusL)
{
    MKVertexShaderPick p = {};
    p.format = 0x212;
    // Stage use (base, second, environment) and the texture layout it gives.
    struct {
        // The environment stage decides the layout. Without it the layout is 0; with it, the
        // layout is 1 beside the base, 2 beside base and second, and 3 alone.
        int base, second, env, layout;
    } uses[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 1}, {1, 1, 1, 2}, {0, 0, 1, 3}};
    for (int k = 0; k < 3; k++)
        for (const auto &u : uses)
            for (int lights = 0; lights < 8; lights++) {
                p.vertexKind = k;
                p.baseStageUsed = u.base;
                p.secondStageUsed = u.second;
                p.envStageUsed = u.env;
                p.pointLights = lights;
                // For kind 2, environment only and 5 lights this is 11 + 64 + 24 + 5 = 104.
                EXPECT_EQ(MKVertexShaderPickSlot(&p), 11 + 32 * k + 8 * u.layout + lights);
            }
    // Out-of-range kinds and light counts stay inside the table.
    p.vertexKind = 7;
    p.pointLights = 12;
    // Kind 7 is held at 2 and 12 lights at 7, while the loop has left the environment-only layout
    // 3 in place: slot 106, the last one. The negative values further down are held at 0 and give
    // 35.
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 11 + 64 + 24 + 7);
    p.vertexKind = -1;
    p.pointLights = -3;
    EXPECT_EQ(MKVertexShaderPickSlot(&p), 11 + 24);
}

} // namespace
