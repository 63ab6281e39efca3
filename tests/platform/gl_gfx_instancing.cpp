/** @file gl_gfx_instancing.cpp Instanced draws on the OpenGL device: one draw of a mesh at many world matrices gives
 *  the picture of one draw per matrix, lit and unlit, textured, counts as one draw, and leaves the world transform to
 *  the draws after it. So does one draw of a mesh's copies whose vertices name their world matrix in the palette
 *  (indexed vertex blending). Pictures are written as gl_gfx_<instancing|palette>_<lit|unlit>.png beside the test
 *  results. */

#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct TexturedLitVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr uint32_t kLitFormat = GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1;
constexpr uint32_t kInstances = 7;
constexpr uint32_t kBackground = 0xFF203040u;

/** A row-vector world matrix: turned about z by a, then about x by b, scaled by s, moved to (x, y, z). */
GfxMatrix Placement(float a, float b, float s, float x, float y, float z)
{
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    GfxMatrix m = {};
    const float rows[3][3] = {{ca, sa * cb, sa * sb}, {-sa, ca * cb, ca * sb}, {0, -sb, cb}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m.m[r * 4 + c] = s * rows[r][c];
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    m.m[15] = 1;
    return m;
}

class GfxInstancingTest : public GfxGLTest {
protected:
    void SetUp() override
    {
        width_ = 160;
        height_ = 120;
        GfxGLTest::SetUp();
        if (HasFatalFailure())
            return;
        MakeCube();
        for (uint32_t i = 0; i < kInstances; i++)
            placements_[i] = Placement(0.7f * (float)i, 0.4f + 0.3f * (float)i, i == 3 ? 1.6f : 1.0f,
                                       -6.0f + 2.0f * (float)i, (i % 3 == 0) ? -1.5f : 1.5f, 12.0f + (float)(i % 4));
        ASSERT_EQ(dev_->CreateVertexBuffer(kInstances * GFX_INSTANCE_MATRIX_BYTES, GFX_USAGE_WRITEONLY, 0,
                                           GFX_POOL_MANAGED, &instances_),
                  GFX_OK);
        uint8_t *bytes = nullptr;
        ASSERT_EQ(instances_->Lock(0, 0, &bytes, 0), GFX_OK);
        std::memcpy(bytes, placements_, sizeof placements_);
        instances_->Unlock();
        const uint32_t texels[4] = {0xFFE0C020u, 0xFF2060E0u, 0xFF2060E0u, 0xFFE0C020u};
        texture_ = MakeTexture(2, 2, GFX_FMT_A8R8G8B8, texels);
        SetCamera();
    }
    void TearDown() override
    {
        for (GfxObject *o :
             {(GfxObject *)vertices_, (GfxObject *)indices_, (GfxObject *)instances_, (GfxObject *)texture_})
            if (o)
                o->Release();
        GfxGLTest::TearDown();
    }
    /** A unit cube of 24 vertices, each face its own normal and the texture once across it. */
    void MakeCube()
    {
        TexturedLitVertex v[24];
        uint16_t index[36];
        for (int face = 0; face < 6; face++) {
            const int axis = face / 2;
            const float side = face % 2 ? 1.0f : -1.0f;
            for (int corner = 0; corner < 4; corner++) {
                float p[3], n[3] = {0, 0, 0};
                const float a = corner & 1 ? 1.0f : -1.0f, b = corner & 2 ? 1.0f : -1.0f;
                p[axis] = side;
                p[(axis + 1) % 3] = a;
                p[(axis + 2) % 3] = b;
                n[axis] = side;
                v[face * 4 + corner] = {p[0], p[1], p[2], n[0], n[1], n[2], (a + 1) / 2, (b + 1) / 2};
            }
            const uint16_t base = (uint16_t)(face * 4);
            const uint16_t tri[6] = {0, 1, 3, 0, 3, 2};
            for (int k = 0; k < 6; k++)
                index[face * 6 + k] = (uint16_t)(base + tri[k]);
        }
        ASSERT_EQ(dev_->CreateVertexBuffer(sizeof v, GFX_USAGE_WRITEONLY, kLitFormat, GFX_POOL_MANAGED, &vertices_),
                  GFX_OK);
        ASSERT_EQ(
            dev_->CreateIndexBuffer(sizeof index, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &indices_),
            GFX_OK);
        Fill(vertices_, v, sizeof v);
        Fill(indices_, index, sizeof index);
    }
    /** Copies length bytes into a buffer. */
    static void Fill(GfxBuffer *buffer, const void *from, size_t length)
    {
        uint8_t *bytes = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), GFX_OK);
        std::memcpy(bytes, from, length);
        buffer->Unlock();
    }
    /** Looking down +z from the origin through a 60-degree lens, depth 0..w from 1 to 100. */
    void SetCamera()
    {
        GfxMatrix identity = {}, projection = {};
        identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
        const float ys = 1.0f / std::tan(0.5236f), xs = ys * (float)height_ / (float)width_, q = 100.0f / 99.0f;
        projection.m[0] = xs;
        projection.m[5] = ys;
        projection.m[10] = q;
        projection.m[11] = 1;
        projection.m[14] = -q;
        dev_->SetTransform(GFX_TS_VIEW, &identity);
        dev_->SetTransform(GFX_TS_PROJECTION, &projection);
    }
    /** The cube's states: depth on, the texture modulated by the lit (or plain white) colour. */
    void SetLooks(bool lit)
    {
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
        dev_->SetRenderState(GFX_RS_LIGHTING, lit ? 1 : 0);
        dev_->SetRenderState(GFX_RS_AMBIENT, 0xFF303030u);
        GfxMaterial material = {};
        material.diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
        material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        dev_->SetMaterial(&material);
        GfxLight light = {};
        light.type = GFX_LIGHT_DIRECTIONAL;
        light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.direction = {0.4f, -0.6f, 0.7f};
        dev_->SetLight(0, &light);
        dev_->LightEnable(0, 1);
        dev_->SetTexture(0, texture_);
        dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
        dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
        dev_->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
        dev_->SetVertexShader(kLitFormat);
        dev_->SetStreamSource(0, vertices_, sizeof(TexturedLitVertex));
        dev_->SetIndices(indices_, 0);
    }
    void Begin()
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, kBackground, 1.0f, 0);
        dev_->BeginScene();
    }
    GfxResult DrawCube() { return dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 24, 0, 12); }
    /** The last cube once more at its own place, drawn plainly after whatever came before. */
    void DrawLastPlainly()
    {
        dev_->SetTransform(GFX_TS_WORLD, &placements_[kInstances - 1]);
        EXPECT_EQ(DrawCube(), GFX_OK);
    }
    GfxResult DrawInstanced()
    {
        dev_->SetStreamSource(1, instances_, GFX_INSTANCE_MATRIX_BYTES);
        EXPECT_EQ(dev_->SetStreamSourceFreq(0, GFX_STREAMSOURCE_INDEXEDDATA | kInstances), GFX_OK);
        EXPECT_EQ(dev_->SetStreamSourceFreq(1, GFX_STREAMSOURCE_INSTANCEDATA | 1u), GFX_OK);
        const GfxResult result = DrawCube();
        dev_->SetStreamSourceFreq(0, 1);
        dev_->SetStreamSourceFreq(1, 1);
        dev_->SetStreamSource(1, nullptr, 0);
        return result;
    }

    /** The cubes drawn one by one at their placements, then the last once more: the picture to match. */
    std::vector<uint32_t> PlainPicture()
    {
        Begin();
        for (const GfxMatrix &m : placements_) {
            dev_->SetTransform(GFX_TS_WORLD, &m);
            EXPECT_EQ(DrawCube(), GFX_OK);
        }
        DrawLastPlainly();
        dev_->EndScene();
        return Picture();
    }
    /**
     * Draws the cubes at their placements in one draw by draw, under a world transform they must not go through,
     * and then the last cube plainly, which must; the picture must be the plain one to the bit.
     */
    template <typename Draw>
    void ExpectOneDrawGivesThePlainPicture(bool lit, const char *name, Draw draw)
    {
        SetLooks(lit);
        const std::vector<uint32_t> plain = PlainPicture();
        const GfxMatrix aside = Placement(1.0f, 1.0f, 3.0f, 0, 0, 40);
        dev_->SetTransform(GFX_TS_WORLD, &aside);
        Begin();
        const GfxCounters before = dev_->counters;
        ASSERT_EQ(draw(), GFX_OK);
        const GfxCounters drawn = GfxCountersSince(before, dev_->counters);
        DrawLastPlainly();
        dev_->EndScene();
        const std::vector<uint32_t> one = Picture();
        WritePng((std::string("gl_gfx_") + name + (lit ? "_lit.png" : "_unlit.png")).c_str(), one, width_, height_);
        EXPECT_EQ(drawn.draws, 1u);
        EXPECT_EQ(drawn.primitives, 12u * kInstances);
        const PictureComparison c = ComparePictures(plain, one, kBackground, 0);
        EXPECT_GT(c.covered, width_ * height_ / 16) << "the cubes show, lit " << lit;
        EXPECT_EQ(c.differing, 0u) << "lit " << lit;
    }

    GfxVertexBuffer *vertices_ = nullptr, *instances_ = nullptr;
    GfxIndexBuffer *indices_ = nullptr;
    GfxTexture *texture_ = nullptr;
    GfxMatrix placements_[kInstances];
};

TEST_F(GfxInstancingTest, OneInstancedDrawGivesThePictureOfADrawPerMatrix)
{
    for (bool lit : {true, false})
        ExpectOneDrawGivesThePlainPicture(lit, "instancing", [this] { return DrawInstanced(); });
}

TEST_F(GfxInstancingTest, InstancesNeedTheirMatricesAndTheFixedFunctionPipeline)
{
    SetLooks(false);
    Begin();
    // Stream 0 counting instances without stream 1 stepping through them, and too few records for the count.
    dev_->SetStreamSourceFreq(0, GFX_STREAMSOURCE_INDEXEDDATA | 2u);
    EXPECT_EQ(DrawCube(), GFX_ERR_INVALIDCALL);
    dev_->SetStreamSource(1, instances_, GFX_INSTANCE_MATRIX_BYTES);
    dev_->SetStreamSourceFreq(1, GFX_STREAMSOURCE_INSTANCEDATA | 1u);
    dev_->SetStreamSourceFreq(0, GFX_STREAMSOURCE_INDEXEDDATA | (kInstances + 1));
    EXPECT_EQ(DrawCube(), GFX_ERR_INVALIDCALL);
    // Pre-transformed vertices have no world to be placed in.
    dev_->SetStreamSourceFreq(0, GFX_STREAMSOURCE_INDEXEDDATA | 2u);
    dev_->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE);
    EXPECT_EQ(DrawCube(), GFX_ERR_INVALIDCALL);
    dev_->SetStreamSourceFreq(0, 1);
    dev_->SetStreamSourceFreq(1, 1);
    dev_->SetStreamSource(1, nullptr, 0);
    dev_->EndScene();
    for (uint32_t p : Picture())
        ASSERT_EQ(p | 0xFF000000u, kBackground) << "a refused draw draws nothing";
}

/** A palette vertex: the cube's position, its palette index bytes, then the rest of the cube's vertex. */
struct PaletteVertex {
    float x, y, z;
    uint8_t index[4];
    float nx, ny, nz, u, v;
};
constexpr uint32_t kPaletteFormat = GFX_FVF_XYZB1 | GFX_FVF_LASTBETA_UBYTE4 | GFX_FVF_NORMAL | GFX_FVF_TEX1;

TEST_F(GfxInstancingTest, OnePaletteDrawOfCopiesGivesThePictureOfADrawPerMatrix)
{
    // The cube copied once for each placement, each copy's vertices naming the palette matrix 1 + its number.
    TexturedLitVertex cube[24];
    uint16_t cubeIndex[36];
    std::memcpy(cube, vertices_->bytes.data(), sizeof cube);
    std::memcpy(cubeIndex, indices_->bytes.data(), sizeof cubeIndex);
    std::vector<PaletteVertex> copies;
    std::vector<uint16_t> index;
    for (uint32_t i = 0; i < kInstances; i++) {
        for (const TexturedLitVertex &c : cube)
            copies.push_back({c.x, c.y, c.z, {(uint8_t)(1 + i), 0, 0, 0}, c.nx, c.ny, c.nz, c.u, c.v});
        for (uint16_t k : cubeIndex)
            index.push_back((uint16_t)(k + 24 * i));
    }
    GfxVertexBuffer *vb = nullptr;
    GfxIndexBuffer *ib = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer((uint32_t)(copies.size() * sizeof(PaletteVertex)), GFX_USAGE_WRITEONLY,
                                       kPaletteFormat, GFX_POOL_MANAGED, &vb),
              GFX_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer((uint32_t)(index.size() * 2), GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16,
                                      GFX_POOL_MANAGED, &ib),
              GFX_OK);
    Fill(vb, copies.data(), copies.size() * sizeof(PaletteVertex));
    Fill(ib, index.data(), index.size() * 2);
    for (bool lit : {true, false})
        ExpectOneDrawGivesThePlainPicture(lit, "palette", [&] {
            for (uint32_t i = 0; i < kInstances; i++)
                dev_->SetTransform(GFX_TS_WORLD + 1 + i, &placements_[i]);
            dev_->SetRenderState(GFX_RS_INDEXEDVERTEXBLENDENABLE, 1);
            dev_->SetVertexShader(kPaletteFormat);
            dev_->SetStreamSource(0, vb, sizeof(PaletteVertex));
            dev_->SetIndices(ib, 0);
            const GfxResult result = dev_->DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, 24 * kInstances, 0,
                                                                12 * kInstances);
            dev_->SetRenderState(GFX_RS_INDEXEDVERTEXBLENDENABLE, 0);
            dev_->SetVertexShader(kLitFormat);
            dev_->SetStreamSource(0, vertices_, sizeof(TexturedLitVertex));
            dev_->SetIndices(indices_, 0);
            return result;
        });
    vb->Release();
    ib->Release();
}

} // namespace
