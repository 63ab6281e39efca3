/** @file gl_scenic.cpp Placed scenic items drawn through the OpenGL device from scene files written for the test:
 *  the cut-out pass keeps texels of alpha 251 and drops those of alpha 250, and the selected item's pulse changes
 *  its red from one frame to the next. Pictures are written as gl_scenic_<name>.png beside the test results. */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/scene/mk_scene_format.h"
#include "platform/files/files.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "tests/engine/render/gl_scene_fixture.h"
#include "tests/platform/test_png.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

/** A 32 x 32 white texture whose left and right halves have the two alphas given. */
std::vector<uint8_t> HalvesTexture(uint8_t leftAlpha, uint8_t rightAlpha)
{
    TexturePalette palette = {};
    const uint8_t alphas[2] = {leftAlpha, rightAlpha};
    for (int i = 0; i < 2; i++) {
        palette.rgba[i * 4] = palette.rgba[i * 4 + 1] = palette.rgba[i * 4 + 2] = 255;
        palette.rgba[i * 4 + 3] = alphas[i];
    }
    std::vector<uint8_t> pixels(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            pixels[(size_t)(y * 32 + x)] = x < 16 ? 0 : 1;
    return BuildP32(32, 32, palette, pixels);
}

/** A scenic scene: one flat square 10 units across lying 1 unit above the ground, with the texture given. */
std::vector<uint8_t> SquareScene(const std::string &id, const std::vector<uint8_t> &texture)
{
    MeshBuilder mesh;
    mesh.Face({{-5, -5, -1}, {5, -5, -1}, {5, 5, -1}, {-5, 5, -1}}, {0, 0, -1});
    mesh.EndPart((id + "_skin").c_str());
    const float origin[3] = {0, 0, 0};
    SceneBlock model{"MDL", id + "_model", mesh.Image(origin)};
    model.folder = 1;
    SceneBlock picture{"TXT", id + "_picture", texture};
    picture.folder = 1;
    return BuildScene({{"STR", "strings", BuildStringTable({id + ".msf", id, id, "", "1", "0"})},
                       {"TXT", id + "_skin", texture},
                       picture,
                       model},
                      MK_SCENE_FOLDERS);
}

uint32_t Placing()
{
    return 1;
}

int R(uint32_t p)
{
    return (int)(p >> 16 & 255);
}
bool Lit(uint32_t p)
{
    return (p & 0xFFFFFFu) != 0;
}

class ScenicGL : public SceneGLTest {
protected:
    ScenicGL() : SceneGLTest(160, 120, 64) {}
    void SetUp() override
    {
        SceneGLTest::SetUp();
        MKLightsReset();
        folder_ = std::filesystem::temp_directory_path() / ("cmx2_gl_scenic_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "scenics");
        // Both trees are drawn in the cut-out pass; the house is a plain item.
        Write("TREE01", SquareScene("TREE01", HalvesTexture(250, 251)));
        Write("TREE02", SquareScene("TREE02", HalvesTexture(251, 250)));
        Write("HOUSE01", SquareScene("HOUSE01", HalvesTexture(255, 255)));
        FilesSetWorkingFolder(folder_.string().c_str());
        ResetScenicServices();
        InstallScenicEngineServices();
        GetScenicServices().placingFurniture = Placing;
        InitScenics();
        ASSERT_EQ(LoadScenicCatalogue(), 3u);
        // Straight down on the ground's origin from 30 units up.
        const Vector4 eye(0, 0, -30), target(0, 0, 0), up(0, -1, 0);
        MKSetCamera(&eye, &target, &up);
    }
    void TearDown() override
    {
        InitScenics();
        ResetScenicServices();
        std::filesystem::remove_all(folder_);
        SceneGLTest::TearDown();
    }
    void Write(const std::string &id, const std::vector<uint8_t> &bytes)
    {
        std::ofstream out(folder_ / "scenics" / (id + ".msf"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    }
    /** Replaces the placed items with one item of a kind at the origin and draws it. */
    std::vector<uint32_t> DrawOne(const char *id, bool selected = false)
    {
        ClearScenicInstances();
        SelectScenicKind((uint32_t)FindScenicKindById(id));
        EXPECT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), 0);
        SelectScenicInstance(selected ? 0 : -1);
        return Draw();
    }
    std::vector<uint32_t> Draw(uint32_t background = 0xFF000000u)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, background, 1.0f, 0);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
        const uint32_t ids[1] = {0};
        DrawScenicList(ids, 1);
        return Picture();
    }
    /** The columns holding lit pixels: first and last, -1 when none. */
    void LitColumns(const std::vector<uint32_t> &picture, int &first, int &last, int &count)
    {
        first = last = -1;
        count = 0;
        for (int y = 0; y < (int)height_; y++)
            for (int x = 0; x < (int)width_; x++)
                if (Lit(picture[(size_t)y * width_ + x])) {
                    first = first < 0 ? x : std::min(first, x);
                    last = std::max(last, x);
                    count++;
                }
    }

    std::filesystem::path folder_;
};

TEST_F(ScenicGL, TheCutOutPassDrawsTexelsAboveAlpha250Only)
{
    // Each tree's half of alpha 251 is drawn and its half of alpha 250 is not: the two pictures are the two
    // halves of one square, side by side.
    const std::vector<uint32_t> rightHalf = DrawOne("TREE01"), leftHalf = DrawOne("TREE02");
    WritePng("gl_scenic_right_half.png", rightHalf, width_, height_);
    WritePng("gl_scenic_left_half.png", leftHalf, width_, height_);
    int rFirst, rLast, rCount, lFirst, lLast, lCount;
    LitColumns(rightHalf, rFirst, rLast, rCount);
    LitColumns(leftHalf, lFirst, lLast, lCount);
    ASSERT_GT(rCount, 200) << "the square shows";
    ASSERT_GT(lCount, 200);
    EXPECT_NEAR(rCount, lCount, rCount / 10);
    // Side by side, not overlapping (which side is which depends on the view's handedness).
    EXPECT_TRUE(lLast <= rFirst || rLast <= lFirst) << "the alpha-250 halves are not drawn";
    const int rWidth = rLast - rFirst + 1, lWidth = lLast - lFirst + 1;
    EXPECT_GT(rWidth, 10);
    EXPECT_NEAR(rWidth, lWidth, 2);
    EXPECT_NEAR(std::max(rLast, lLast) - std::min(rFirst, lFirst) + 1, rWidth + lWidth, 2) << "the halves meet";
}

TEST_F(ScenicGL, TheSelectedItemPulsesInRed)
{
    const std::vector<uint32_t> plain = DrawOne("HOUSE01");
    const uint32_t centre = (height_ / 2) * width_ + width_ / 2;
    const std::vector<uint32_t> first = DrawOne("HOUSE01", true), second = Draw(), third = Draw();
    WritePng("gl_scenic_pulse.png", first, width_, height_);
    // The pulse's phase moves on every frame: the red of one frame differs from the next and from the unselected
    // item's.
    EXPECT_NE(R(first[centre]), R(second[centre]));
    EXPECT_NE(R(second[centre]), R(third[centre]));
    EXPECT_NE(R(first[centre]), R(plain[centre]));
}

TEST_F(ScenicGL, APlacedTreeShowsTheBackgroundThroughItsCutOut)
{
    // From the side and a little above, over a blue background: the crown's gaps and the quads' corners show
    // the blue, and no texel round the foliage is black.
    // The generated young ash as the program ships it, beside the test's own kinds.
    std::filesystem::copy_file(std::filesystem::path(CMX2_DATA_DIR) / "scenics" / "TREE03.msf",
                               folder_ / "scenics" / "TREE03.msf");
    InitScenics();
    ASSERT_EQ(LoadScenicCatalogue(), 4u);
    const Vector4 eye(0, -40, -8), target(0, 0, -4), up(0, 0, -1);
    MKSetCamera(&eye, &target, &up);
    ClearScenicInstances();
    SelectScenicKind((uint32_t)FindScenicKindById("TREE03"));
    ASSERT_EQ(PlaceScenicInstance(Vector4(0, 0, 0)), 0);
    SelectScenicInstance(-1);
    const uint32_t blue = 0xFF2040C0u;
    // The world's default states take stage 0's alpha from the vertex colour.
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG2);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    dev_->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    const std::vector<uint32_t> picture = Draw(blue);
    WritePng("gl_scenic_tree.png", picture, width_, height_);
    int leaves = 0, black = 0, background = 0;
    for (uint32_t p : picture) {
        const int r = R(p), g = (int)(p >> 8 & 255), b = (int)(p & 255);
        if ((p & 0xFFFFFFu) == (blue & 0xFFFFFFu))
            background++;
        else if (g > r && g > b)
            leaves++;
        else if (r + g + b < 40)
            black++;
    }
    EXPECT_GT(leaves, 100) << "the crown shows";
    EXPECT_GT(background, (int)(width_ * height_) / 2) << "the background shows round the tree";
    EXPECT_EQ(black, 0) << "black texels round the foliage";
}

} // namespace
