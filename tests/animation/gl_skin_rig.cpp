/** @file gl_skin_rig.cpp The rigged figure drawn through the OpenGL device: standing, with its arms
 *  raised, looking aside and carrying a crate, skinned in software. The pictures are saved for a
 *  look. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/mk_skin.h"
#include "animation/sk_bone.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_vshader.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"
#include "tools/writers/rig_figure_writer.h"

namespace {

constexpr uint32_t kClear = 0x203040;
constexpr float kPi = 3.14159265f;

class RigGL : public GfxGLTest {
protected:
    void SetUp() override
    {
        width_ = 320;
        height_ = 320;
        GfxGLTest::SetUp();
        ResetEngineForNewDevice(dev_, 64);
        // The engine's own hooks: switching shader modes makes the drawer forget its last program.
        MKRenderInstall();
        MKTextureSetColourDepth(4);
        MKModelSetSharing(0);
        MKSetModelPath("models\\room1");
        MKSetModelBaseScale(1.0f);
        MKSetModelLoadScale(1.0f);
        MKSetModelLoadOffset(0, 0, 0, 0);
        MKLightsReset();
        MKSetShaderMode(0);
        ASSERT_EQ(MKVertexShadersCreate(0), 1);
        MKSkinInstall();
        MKSkinSetMaxModels(MK_SKIN_MODELS);
        MKSkinSystemInit();
        g_mkCameraSettings = MKCameraSettings{float(width_) / height_, 1.0f, 3000.0f, 1.0f, 0.9f, 1};
        // Two lights from the front and above, so the boxes' faces read apart.
        g_mkLightCount = 2;
        const float directions[2][3] = {{-0.5f, -0.3f, 0.8f}, {0.6f, 0.7f, 0.3f}};
        const float colours[2][3] = {{0.7f, 0.6f, 0.5f}, {0.25f, 0.3f, 0.4f}};
        for (int i = 0; i < 2; i++) {
            MKLight &l = g_mkLights[i];
            l = {};
            l.type = MK_LIGHT_DIRECTIONAL;
            for (int k = 0; k < 3; k++)
                l.direction[k] = directions[i][k], l.colour[k] = colours[i][k];
            l.colour[3] = 1.0f;
        }
        MKAmbientSetWord(0xFF303030u);
        MKLightsUpdateAlways();
    }
    void TearDown() override
    {
        MKSetShaderMode(0);
        MKVertexShadersRelease();
        MKSkinSystemReset();
        dev_->SetStreamSource(0, nullptr, 0);
        dev_->SetIndices(nullptr, 0);
        for (uint32_t s = 0; s < 8; s++)
            dev_->SetTexture(s, nullptr);
        MKModelTableShutdown();
        MKTexturesReset();
        MKScenesReset();
        MKLightsReset();
        g_pD3DDevice = nullptr;
        MKSSetHashMode(0);
        GfxGLTest::TearDown();
    }
    int Load(const std::string &name, const std::vector<SceneBlock> &blocks)
    {
        folder_.Write("scenes/" + name + ".MSF", BuildScene(blocks));
        MKScene *scene = nullptr;
        if (!MKSceneLoad(("scenes\\" + name + ".msf").c_str(), &scene) || !scene || scene->modelCount < 1)
            return 0;
        return scene->models[0];
    }
    /** The figure playing its own pose (arms raised by raise) from the start. */
    int Figure(float raise)
    {
        const int model = Load("man", RigFigureBlocks("man", 0.0f, raise));
        if (!model)
            return 0;
        const std::vector<uint8_t> bytes = BuildPackedAnimation("pose", false, 1.0f, RigFigureTracks(0.0f, raise));
        uint8_t *image = static_cast<uint8_t *>(XAllocCopy(bytes.data(), bytes.size()));
        const int id = MKSkinAddAnimation(MKSkinGetModelIndex(model),
                                          MKSkinLoadCoreAnimation(image, (uint32_t)bytes.size(), 0));
        return id && MKSkinSwitchAnimation(model, id, 0.0f, 0, 0, 0) && MKSkinUpdateModel(model, 1) ? model : 0;
    }
    /** The models drawn in one shader mode from a three-quarter view in front of the figure. */
    std::vector<uint32_t> Draw(const std::vector<int> &models, int mode)
    {
        MKSetShaderMode(mode);
        const Vector4 eye(320.0f, 190.0f, -190.0f, 1.0f), target(0.0f, 0.0f, -95.0f, 1.0f);
        MKSetCameraLookAt(&eye, &target);
        MKLightsSetupDevice();
        MKSetLighting(1);
        MKLightsForceUpdate();
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u | kClear, 1.0f, 0);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        dev_->BeginScene();
        MKSetNoDefer(1);
        // Culling stays on: the characters' bounds are in the units of their meshes.
        for (int h : models)
            EXPECT_EQ(MKRenderModel(h), 1);
        MKSetNoDefer(0);
        dev_->EndScene();
        return Picture();
    }
    /** Draws the models skinned in software and saves the picture. */
    std::vector<uint32_t> Shot(const std::vector<int> &models, const std::string &name)
    {
        std::vector<uint32_t> picture = Draw(models, 0);
        WritePng(("skin_rig_" + name + ".png").c_str(), picture, width_, height_);
        EXPECT_GT(Drawn(picture), int(width_ * height_ / 50)) << name;
        return picture;
    }
    static int Drawn(const std::vector<uint32_t> &picture)
    {
        int n = 0;
        for (uint32_t p : picture)
            n += (p & 0xFFFFFF) != kClear;
        return n;
    }
    /** Pixels whose colour channels differ by more than tolerance steps. */
    static int Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance = 0)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++) {
            int worst = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
                worst = d > worst ? d : worst;
            }
            n += worst > tolerance;
        }
        return n;
    }

    TempWorkingFolder folder_;
};

TEST_F(RigGL, FigurePosedLookingAndCarrying)
{
    const int rest = Figure(0.0f);
    ASSERT_NE(rest, 0);
    const std::vector<uint32_t> standing = Shot({rest}, "standing");
    MKScenesReset();
    MKSkinSystemReset();

    // Arms raised forward: the hands move, so the picture changes.
    const int man = Figure(kPi / 2);
    ASSERT_NE(man, 0);
    float hand[4], shoulder[4];
    ASSERT_EQ(MKSkinGetNamedBoneWorld(man, "BodyGenerator01:RightHand", hand), 1);
    ASSERT_EQ(MKSkinGetNamedBoneWorld(man, "BodyGenerator01:RightShoulder", shoulder), 1);
    EXPECT_NEAR(hand[0] - shoulder[0], 50.0f, 1e-2f) << "the arm points forward, 50 engine units";
    EXPECT_NEAR(hand[2], shoulder[2], 1e-2f) << "level with the shoulder";
    const std::vector<uint32_t> raised = Shot({man}, "arms_raised");
    EXPECT_GT(Differing(standing, raised), int(width_ * height_ / 100));

    // Looking towards a point at the figure's left: the head and the nose turn.
    float head[4];
    ASSERT_EQ(MKSkinGetNamedBoneWorld(man, "BodyGenerator01:Head", head), 1);
    const float target[4] = {head[0] + 100.0f, head[1] + 200.0f, head[2], 1.0f};
    MKSkinSetLookTarget(man, target);
    MKSkinSetLookEnabled(man, 1);
    for (int i = 0; i < 20; i++)
        MKSkinUpdateModel(man, 1);
    const std::vector<uint32_t> looking = Shot({man}, "looking");
    EXPECT_GT(Differing(raised, looking), 20);

    // A crate carried in the right hand.
    const int crate = Load("crate", RigCrateBlocks("crate"));
    ASSERT_NE(crate, 0);
    ASSERT_EQ(MKModelSetReference(crate, man), 1);
    ASSERT_TRUE(MKSkinSwitchAnimation(crate, 1, 0.0f, 40, 0, 2));
    MKSkinUpdateModel(man, 1);
    MKSkinUpdateModel(crate, 1);
    const std::vector<uint32_t> carrying = Shot({man, crate}, "carrying");
    EXPECT_GT(Differing(looking, carrying), int(width_ * height_ / 200));
}

TEST_F(RigGL, VertexShadersSkinLikeTheSoftware)
{
    for (float raise : {0.0f, kPi / 2}) {
        const int man = Figure(raise);
        ASSERT_NE(man, 0);
        // Shaders on the loaded vertices, in software, then shaders again after the software pass
        // rewrote the drawn vertices: three pictures of one pose.
        const std::vector<uint32_t> shaded = Draw({man}, 1);
        const std::vector<uint32_t> software = Draw({man}, 0);
        const std::vector<uint32_t> again = Draw({man}, 1);
        EXPECT_GT(Drawn(software), int(width_ * height_ / 50)) << raise;
        // The lighting is the device's in one picture and the shader's in the other: channels may
        // round one or two steps apart.
        EXPECT_EQ(Differing(software, shaded, 3), 0) << raise;
        EXPECT_EQ(Differing(software, again, 3), 0) << raise;
        MKScenesReset();
        MKSkinSystemReset();
    }
}

} // namespace
