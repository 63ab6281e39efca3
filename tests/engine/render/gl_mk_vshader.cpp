/** @file gl_mk_vshader.cpp The engine's vertex-shader programs on the OpenGL device: every one compiles, links and
 *  draws; the composed lighting matches its formula; skinned vertices land where their bones put them. */
#include "tests/platform/gfx_gl_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/mk_vshader.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_shader.h"

namespace {

class VertexShaderProgramsGL : public GfxGLTest {
protected:
    uint32_t Create(int program)
    {
        char text[MK_VSHADER_TEXT_MAX];
        const uint32_t *decl = nullptr;
        int length = MKVertexShaderProgramText(program, text, &decl);
        std::vector<uint32_t> tokens;
        std::string errors;
        EXPECT_TRUE(D3dxAssembleShader(text, (size_t)length, &tokens, &errors)) << errors;
        uint32_t handle = 0;
        EXPECT_EQ(dev_->CreateVertexShader(decl, tokens.data(), (uint32_t)tokens.size(), &handle, 0), GFX_OK);
        GfxParseDeclaration(decl, &decl_);
        return handle;
    }

    void Constant(uint32_t reg, float x, float y, float z, float w)
    {
        float v[4] = {x, y, z, w};
        ASSERT_EQ(dev_->SetVertexShaderConstant(reg, v, 1), GFX_OK);
    }

    void IdentityTransforms()
    {
        for (uint32_t r = 0; r < 4; r++)
            Constant(1 + r, r == 0, r == 1, r == 2, r == 3);
        for (uint32_t r = 0; r < 3; r++)
            Constant(9 + r, r == 0, r == 1, r == 2, 0);
        Constant(0, 0, 2, 0.5f, 1);
    }

    GfxVertexDeclaration decl_ = {};
};

// Rigid vertex: position, normal, texture coordinates.
struct Rigid {
    float x, y, z, nx, ny, nz, u, v;
};

// Skinned second stream: bone registers and weights.
struct Blend {
    int16_t bone[4];
    float weight[4];
};

TEST_F(VertexShaderProgramsGL, EveryProgramCompilesLinksAndDraws)
{
    // Vertex bytes enough for the widest declaration, and a blend stream naming bone registers.
    uint8_t vertices[4][48] = {};
    GfxVertexBuffer *blend = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(Blend), 0, 0, GFX_POOL_MANAGED, &blend), GFX_OK);
    uint8_t *p;
    blend->Lock(0, 0, &p, 0);
    for (int i = 0; i < 4; i++) {
        Blend b = {{33, 36, 39, 42}, {1, 0, 0, 0}};
        std::memcpy(p + i * sizeof(Blend), &b, sizeof(b));
    }
    blend->Unlock();
    for (int program = 0; program < MK_VSHADER_PROGRAMS; program++) {
        uint32_t vs = Create(program);
        ASSERT_EQ(dev_->SetVertexShader(vs), GFX_OK);
        dev_->SetStreamSource(1, blend, sizeof(Blend));
        EXPECT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, vertices, decl_.streamBytes[0]), GFX_OK)
            << "program " << program;
        dev_->SetVertexShader(GFX_FVF_XYZ);
        dev_->DeleteVertexShader(vs);
    }
    dev_->SetStreamSource(1, nullptr, 0);
    blend->Release();
}

// Composed rigid programs with 0, 1 and 2 point lights over a flat quad facing the lights. The
// point light sits on the quad's axis, so its four corners are lit alike and the centre shows the
// per-vertex colour.
TEST_F(VertexShaderProgramsGL, ComposedLightingMatchesItsFormula)
{
    Rigid quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                     {1, 1, 0.5f, 0, 0, -1, 1, 0},
                     {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                     {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    IdentityTransforms();
    const float ambient[3] = {0.1f, 0.05f, 0.0f}, dirColour[3] = {0.2f, 0.3f, 0.1f},
                pointColour[3] = {0.5f, 0.25f, 0.6f};
    Constant(14, ambient[0], ambient[1], ambient[2], 1);
    Constant(15, 0, 0, -1, 0); // towards the light, along the normal
    Constant(16, dirColour[0], dirColour[1], dirColour[2], 1);
    Constant(17, 0, 0, 1, 0); // the second directional light is behind
    Constant(18, 1, 1, 1, 1);
    const float range = 2.5f;
    Constant(19, 0, 0, -0.5f, -3.0f / range); // one unit in front of the quad
    Constant(20, pointColour[0], pointColour[1], pointColour[2], 3.0f);
    Constant(21, 0, 0, -0.5f, -3.0f / 0.5f); // out of reach: its factor clamps to 0
    Constant(22, 1, 1, 1, 3.0f);
    float d = std::sqrt(3.0f);
    float point = (1.0f / d) * std::fmin(std::fmax(3.0f - 3.0f * d / range, 0.0f), 1.0f);
    for (int lights = 0; lights < 3; lights++) {
        uint32_t vs = Create(MK_VSHADER_FIXED + lights);
        dev_->SetVertexShader(vs);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, quad, sizeof(Rigid)), GFX_OK);
        float k = lights ? point : 0.0f;
        uint32_t want = 0xFF000000u;
        for (int c = 0; c < 3; c++) {
            float v = ambient[c] + dirColour[c] + k * pointColour[c];
            want |= (uint32_t)std::lround(std::fmin(v, 1.0f) * 255) << (16 - 8 * c);
        }
        EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), want, 2)) << lights << " point lights";
        dev_->DeleteVertexShader(vs);
    }
}

// One-bone and four-bone programs move a small quad by the bones' translations, blended by weight.
TEST_F(VertexShaderProgramsGL, SkinnedVerticesFollowTheirBones)
{
    const float h = 0.1f;
    Rigid quad[4] = {{-h, h, 0.5f, 0, 0, -1, 0, 0},
                     {h, h, 0.5f, 0, 0, -1, 0, 0},
                     {-h, -h, 0.5f, 0, 0, -1, 0, 0},
                     {h, -h, 0.5f, 0, 0, -1, 0, 0}};
    IdentityTransforms();
    Constant(14, 1, 1, 1, 1);
    Constant(16, 0, 0, 0, 0);
    Constant(18, 0, 0, 0, 0);
    const float moves[4][2] = {{0.8f, 0}, {0, 0.8f}, {-0.4f, 0}, {0, 0}};
    for (uint32_t b = 0; b < 4; b++) {
        // Bone b at registers 33 + 3b: the transposed rows of a translation.
        Constant(33 + 3 * b, 1, 0, 0, moves[b][0]);
        Constant(34 + 3 * b, 0, 1, 0, moves[b][1]);
        Constant(35 + 3 * b, 0, 0, 1, 0);
    }
    Blend blend[4];
    for (Blend &b : blend)
        b = Blend{{33, 36, 39, 42}, {0.5f, 0.25f, 0.25f, 0}};
    GfxVertexBuffer *stream1 = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(sizeof(blend), 0, 0, GFX_POOL_MANAGED, &stream1), GFX_OK);
    uint8_t *p;
    stream1->Lock(0, 0, &p, 0);
    std::memcpy(p, blend, sizeof(blend));
    stream1->Unlock();
    struct {
        int kind;
        float x, y; // where the quad's centre lands in clip space
    } cases[] = {{1, 0.8f, 0}, {2, 0.5f * 0.8f - 0.25f * 0.4f, 0.25f * 0.8f}};
    for (const auto &c : cases) {
        uint32_t vs = Create(MK_VSHADER_FIXED + 32 * c.kind);
        dev_->SetVertexShader(vs);
        dev_->SetStreamSource(1, stream1, sizeof(Blend));
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(dev_->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, quad, sizeof(Rigid)), GFX_OK);
        uint32_t px = (uint32_t)((c.x + 1) * 0.5f * kWidth), py = (uint32_t)((1 - c.y) * 0.5f * kHeight);
        EXPECT_TRUE(RgbNear(Pixel(px, py), 0xFFFFFFFFu, 2)) << "kind " << c.kind;
        EXPECT_TRUE(RgbNear(Pixel(kWidth / 2, kHeight / 2), 0xFF000000u, 2)) << "kind " << c.kind;
        dev_->DeleteVertexShader(vs);
    }
    dev_->SetStreamSource(1, nullptr, 0);
    stream1->Release();
}

} // namespace
