/** @file gl_d3dx_texture.cpp Every image-file kind through the utility layer gives the same texels on the OpenGL device
 *  (JPEG within a tolerance). */

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/d3dx/d3dx_texture.h"
#include "tests/platform/gfx_gl_fixture.h"

namespace {

// Callback for the stb writers, which may hand over one image in several pieces, so each piece
// goes on the end of the vector passed as context.
void Append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

TEST_F(GfxGLTest, ImageFileKindsGiveTheSameTexels)
{
    uint8_t rgb[4 * 4 * 3];
    for (int i = 0; i < 16; i++) {
        // Red climbs and green falls by 16 per texel, so no two texels match and a flipped row or
        // swapped channel shows. Texel 5 is (80, 175, 90).
        rgb[i * 3] = (uint8_t)(i * 16);
        rgb[i * 3 + 1] = (uint8_t)(255 - i * 16);
        rgb[i * 3 + 2] = 90;
    }
    std::vector<uint8_t> files[4];
    // The last argument is the row stride in bytes: 4 pixels of 3 bytes make 12.
    stbi_write_png_to_func(Append, &files[0], 4, 4, 3, rgb, 12);
    stbi_write_bmp_to_func(Append, &files[1], 4, 4, 3, rgb);
    stbi_write_tga_to_func(Append, &files[2], 4, 4, 3, rgb);
    stbi_write_jpg_to_func(Append, &files[3], 4, 4, 3, rgb, 100);
    dev_->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    dev_->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    dev_->SetTextureStageState(0, GFX_TSS_MINFILTER, GFX_TEXF_POINT);
    dev_->SetTextureStageState(0, GFX_TSS_MAGFILTER, GFX_TEXF_POINT);
    for (int k = 0; k < 4; k++) {
        GfxTexture *t = nullptr;
        ASSERT_EQ(D3dxCreateTextureFromFileInMemoryEx(dev_, files[k].data(), (uint32_t)files[k].size(), 0, 0, 1, 0,
                                                      GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
                  GFX_OK)
            << k;
        dev_->SetTexture(0, t);
        TexturedQuad(0, 0, 16, 16, 0xFFFFFFFFu);
        for (int i = 0; i < 16; i++) {
            uint32_t want = (uint32_t)rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
            // The 4 x 4 image covers 16 x 16 pixels, so each texel fills a 4 x 4 block and is read
            // at offset 2 inside it. Texel 6 is read at (10, 6). JPEG is lossy even at quality
            // 100, hence 24 instead of 1.
            EXPECT_TRUE(RgbNear(Pixel((uint32_t)(i % 4) * 4 + 2, (uint32_t)(i / 4) * 4 + 2), want, k == 3 ? 24 : 1))
                << "kind " << k << " texel " << i;
        }
        dev_->SetTexture(0, nullptr);
        t->Release();
    }
}

} // namespace
