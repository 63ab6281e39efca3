/** @file test_d3dx_texture.cpp Image files and surfaces through the utility layer on the recording device: each file
 *  kind, conversion to 16-bit formats and V8U8, the colour key, box-filtered levels, damaged data. */

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx_texture.h"
#include "platform/gfx/gfx_common.h"

namespace {

// Write callback for the stb image writers, with the vector as its context. It adds to the end,
// because a writer may hand over one file in several pieces.
void Append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

// Gives each test a fresh recording device and an opaque 8 x 4 picture, in which the colour of a
// texel tells its place.
class D3dxTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev_ = new GfxRecordingDevice(64, 64);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++) {
                // Red rises by 32 a column and green by 64 a row. The largest values, 7 * 32 = 224
                // and 3 * 64 = 192, still fit a byte.
                uint8_t *p = rgba_ + (y * 8 + x) * 4;
                p[0] = (uint8_t)(x * 32);
                p[1] = (uint8_t)(y * 64);
                p[2] = 200;
                p[3] = 255;
            }
    }
    void TearDown() override { dev_->Release(); }
    // Reads texel i counted from the start of the level, row after row, at four bytes each, so it
    // suits 32-bit formats alone. The memcpy avoids an unaligned read from the byte array.
    static uint32_t Texel(GfxTexture *t, uint32_t level, size_t i)
    {
        uint32_t v;
        memcpy(&v, &t->levelBytes[level][i * 4], 4);
        return v;
    }
    // Loads a file at its own size and returns null when the layer refuses it. The caller releases
    // the texture. info_ changes on success alone, so after a refusal it still describes the file
    // before. Asking for 0 levels gives the full chain.
    GfxTexture *Load(const std::vector<uint8_t> &file, uint32_t format = GFX_FMT_A8R8G8B8, uint32_t levels = 1,
                     uint32_t key = 0)
    {
        GfxTexture *t = nullptr;
        D3dxImageInfo info;
        if (D3dxCreateTextureFromFileInMemoryEx(dev_, file.data(), (uint32_t)file.size(), 0, 0, levels, 0, format,
                                                GFX_POOL_MANAGED, D3DX_FILTER_DEFAULT, D3DX_FILTER_DEFAULT, key, &info,
                                                nullptr, &t) != GFX_OK)
            return nullptr;
        info_ = info;
        return t;
    }
    GfxRecordingDevice *dev_ = nullptr;
    uint8_t rgba_[8 * 4 * 4];
    D3dxImageInfo info_ = {};
};

TEST_F(D3dxTextureTest, EachLosslessFileKindGivesTheSameTexels)
{
    std::vector<uint8_t> png, bmp, tga;
    stbi_write_png_to_func(Append, &png, 8, 4, 4, rgba_, 32);
    stbi_write_bmp_to_func(Append, &bmp, 8, 4, 4, rgba_);
    stbi_write_tga_to_func(Append, &tga, 8, 4, 4, rgba_);
    // The kinds stand in the same order as the files in the loop below, which steps through both
    // together.
    const uint32_t kinds[3] = {D3DX_IFF_PNG, D3DX_IFF_BMP, D3DX_IFF_TGA};
    int n = 0;
    for (const std::vector<uint8_t> *file : {&png, &bmp, &tga}) {
        GfxTexture *t = Load(*file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(info_.fileFormat, kinds[n++]);
        EXPECT_EQ(t->width, 8u);
        EXPECT_EQ(t->height, 4u);
        for (int i = 0; i < 32; i++) {
            const uint8_t *p = rgba_ + i * 4;
            // The picture is stored as R, G, B, A bytes, while the texel holds alpha in its top
            // byte, then red, green and blue.
            EXPECT_EQ(Texel(t, 0, (size_t)i), 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]) << i;
        }
        t->Release();
    }
}

TEST_F(D3dxTextureTest, EmptyDataChunksOfAPngAreSkipped)
{
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, 8, 4, 4, rgba_, 32);
    // An empty IDAT chunk (length, type, CRC) right after the header chunk.
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13 and CRC 4.
    // The empty chunk therefore goes in at byte 33, ahead of the real data.
    png.insert(png.begin() + 8 + 25, empty, empty + 12);
    GfxTexture *t = Load(png);
    ASSERT_NE(t, nullptr);
    // Texel 9 is column 1 of row 1, so red is 32 and green 64.
    EXPECT_EQ(Texel(t, 0, 9), 0xFF000000u | 32u << 16 | 64u << 8 | 200u);
    t->Release();
    std::string path = CMX2_TESTS_DIR "/fuzz/regressions/d3dx/png-empty-first-data";
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> found(4096);
    found.resize(fread(found.data(), 1, found.size(), f));
    fclose(f);
    t = Load(found);
    // Either answer passes for this file: it is enough that the load comes back, with or without a
    // texture.
    if (t)
        t->Release();
}

TEST_F(D3dxTextureTest, JpegIsCloseAndLevelsAreBoxMeans)
{
    uint8_t rgb[8 * 4 * 3];
    // JPEG holds no alpha, so the fourth byte of each texel is dropped.
    for (int i = 0; i < 32; i++)
        memcpy(rgb + i * 3, rgba_ + i * 4, 3);
    std::vector<uint8_t> jpg;
    stbi_write_jpg_to_func(Append, &jpg, 8, 4, 3, rgb, 100);
    GfxTexture *t = Load(jpg, GFX_FMT_A8R8G8B8, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info_.fileFormat, (uint32_t)D3DX_IFF_JPG);
    for (int i = 0; i < 32; i++) {
        uint32_t c = Texel(t, 0, (size_t)i);
        EXPECT_NEAR((int)((c >> 16) & 255), rgba_[i * 4], 24) << i;
        EXPECT_NEAR((int)((c >> 8) & 255), rgba_[i * 4 + 1], 24) << i;
    }
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(t->GetLevelCount(), 4u);
    // Level 1 texel 0 is the mean of the 2 x 2 block of level 0.
    uint32_t sum = 0;
    for (size_t i : {(size_t)0, (size_t)1, (size_t)8, (size_t)9})
        sum += (Texel(t, 0, i) >> 16) & 255;
    // The mean is taken from the decoded level 0 and not from the source picture, so JPEG loss
    // does not matter. The division rounds down, and the filter must do the same.
    EXPECT_EQ((Texel(t, 1, 0) >> 16) & 255, sum / 4);
    t->Release();
}

TEST_F(D3dxTextureTest, SixteenBitV8U8AndTheColourKey)
{
    std::vector<uint8_t> png;
    // Makes the first texel magenta, the colour of the key 0xFFFF00FF passed below.
    rgba_[0] = 255, rgba_[1] = 0, rgba_[2] = 255;
    stbi_write_png_to_func(Append, &png, 8, 4, 4, rgba_, 32);
    GfxTexture *t = Load(png, GFX_FMT_A4R4G4B4, 1, 0xFFFF00FFu);
    ASSERT_NE(t, nullptr);
    uint16_t v;
    memcpy(&v, t->levelBytes[0].data(), 2);
    EXPECT_EQ(v, 0); // keyed: transparent black
    memcpy(&v, t->levelBytes[0].data() + 2, 2);
    // Each channel keeps its top four bits: 32 becomes 2 and 200 becomes 12, so the texel is
    // 0xF20C.
    EXPECT_EQ(v, 0xF000 | (32 >> 4) << 8 | 0 | (200 >> 4)); // x = 1: red 32, green 0, blue 200
    t->Release();
    t = Load(png, GFX_FMT_V8U8);
    ASSERT_NE(t, nullptr);
    // V8U8 takes two bytes a texel, so byte 2 is the low byte of texel 1. Its red of 32 becomes
    // the signed value -96, stored as 160.
    EXPECT_EQ(t->levelBytes[0][2], (uint8_t)(32 - 128));
    t->Release();
}

TEST_F(D3dxTextureTest, SurfacesFromMemoryScaleIntoTheirRectangle)
{
    GfxTexture *t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(2, 2, 1, 0, GFX_FMT_A8R8G8B8, GFX_POOL_MANAGED, &t), GFX_OK);
    GfxSurface *s = nullptr;
    t->GetSurfaceLevel(0, &s);
    std::vector<uint32_t> src(16);
    for (int i = 0; i < 16; i++)
        src[(size_t)i] = 0xFF000000u | (uint32_t)(i * 10) << 16;
    GfxRect whole = {0, 0, 4, 4};
    ASSERT_EQ(D3dxLoadSurfaceFromMemory(s, nullptr, nullptr, src.data(), GFX_FMT_A8R8G8B8, 16, nullptr, &whole,
                                        D3DX_FILTER_BOX, 0),
              GFX_OK);
    // Halving 4 x 4 to 2 x 2 averages source texels 0, 1, 4 and 5, whose reds give 100 / 4 = 25.
    EXPECT_EQ((Texel(t, 0, 0) >> 16) & 255, (0u + 10 + 40 + 50) / 4);
    // The destination rectangle reaches past the 2 x 2 surface and must be refused, not clipped.
    GfxRect outside = {0, 0, 3, 3};
    EXPECT_NE(D3dxLoadSurfaceFromMemory(s, nullptr, &outside, src.data(), GFX_FMT_A8R8G8B8, 16, nullptr, &whole,
                                        D3DX_FILTER_BOX, 0),
              GFX_OK);
    // The surface from GetSurfaceLevel holds a reference of its own, so it is released apart from
    // the texture.
    s->Release();
    t->Release();
}

TEST_F(D3dxTextureTest, DamagedFilesAreRefused)
{
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, 8, 4, 4, rgba_, 32);
    // Thirty bytes end inside the header chunk, which runs to byte 33.
    std::vector<uint8_t> cut(png.begin(), png.begin() + 30), noise = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const std::vector<uint8_t> *bad : {&cut, &noise}) {
        EXPECT_EQ(Load(*bad), nullptr);
    }
    // The file itself is good here, and the palette format is what gets refused.
    EXPECT_EQ(Load(png, GFX_FMT_P8), nullptr);
    // A JPEG whose second AC table is written as a second first one: its colour scans decode with a table no
    // segment defined.
    uint8_t rgb[8 * 4 * 3] = {};
    std::vector<uint8_t> jpg;
    stbi_write_jpg_to_func(Append, &jpg, 8, 4, 3, rgb, 90);
    // The untouched file must load first, so that the refusal further down can be put down to the
    // one changed byte.
    GfxTexture *good = Load(jpg);
    ASSERT_NE(good, nullptr);
    good->Release();
    size_t table = 0;
    for (size_t at = 0; at + 1 < jpg.size() && !table; at++)
        if (jpg[at] == 0xFF && jpg[at + 1] == 0xC4)
            table = at + 4;
    for (int t = 0; t < 3 && table; t++) { // past DC 0, AC 0 and DC 1 to AC 1
        size_t symbols = 0;
        for (int i = 1; i <= 16; i++)
            symbols += jpg[table + i];
        // A table is one byte of class and number, 16 counts and then its symbols, so the next one
        // starts 17 + symbols further on.
        table += 17 + symbols;
    }
    // The high digit 1 means AC and the low digit is the table number. This makes sure the walk
    // ended on AC 1 before the byte is changed to AC 0.
    ASSERT_EQ(jpg.at(table), 0x11);
    jpg[table] = 0x10;
    EXPECT_EQ(Load(jpg), nullptr);
    // JPEGs whose Huffman tables claim more than 256 symbols (one behind fill bytes), JPEGs whose scan runs
    // out of data or whose DC values leave the range of int, a few run-length bytes that claim an image wider
    // than any texture, and PNGs whose data chunk claims a gigabyte it does not hold.
    for (const char *name :
         {"jpeg-huffman-counts", "jpeg-fill-before-start", "jpeg-scan-runs-out", "jpeg-dc-overflow",
          "jpeg-undefined-ac-table", "tga-rle-wider-than-2048", "png-chunk-past-the-end", "png-chunk-past-the-end-2"}) {
        std::string path = std::string(CMX2_TESTS_DIR "/fuzz/regressions/d3dx/") + name;
        FILE *f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        std::vector<uint8_t> jpeg(4096);
        jpeg.resize(fread(jpeg.data(), 1, jpeg.size(), f));
        fclose(f);
        EXPECT_EQ(Load(jpeg), nullptr) << name;
    }
    EXPECT_EQ(D3dxFilterTexture(nullptr, nullptr, 0, D3DX_FILTER_BOX), GFX_ERR_INVALIDCALL);
}

} // namespace
