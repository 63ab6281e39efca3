// The engine's device layer on the recording device: start-up choices, the render-state stack,
// views, vertex-shader de-duplication and the loss and reset order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "platform/gfx/gfx_common.h"

namespace {

std::vector<std::string> g_order;
std::string g_message;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_order.clear();
        g_message.clear();
        g_mkDeviceMessageBox = [](const char *, const char *text) { g_message = text; };
        g_mkDeviceHooks = MKDeviceHooks{};
        g_mkDevice.softwareVertexProcessing = 0;
        g_mkDevice.behaviour = 0x84;
        g_mkDevice.colourDepthIs16 = 0;
        MKSetGraphicsSystem(&system_);
    }
    void TearDown() override
    {
        while (MKRenderStateLevel() > 0)
            MKPopRenderStates();
        MKSetShaderMode(0);
        MKSetVertexShader(0xFFFFFFFFu);
        MKClearViews();
        MKSetDeviceCallbacks(nullptr, nullptr, nullptr);
        MKGraphicsShutdown();
        MKSetGraphicsSystem(nullptr);
    }
    GfxRecordingDevice *Start(int width = 640, int height = 480, int windowed = 1, int depth = 32)
    {
        EXPECT_EQ(MKGraphicsInit(nullptr, width, height, windowed, 0, 0, depth), 0);
        return system_.lastDevice;
    }
    /** Values sent for one render state since the last mark, oldest first. */
    static std::vector<uint32_t> Sent(GfxRecordingDevice *dev, uint32_t state, size_t from)
    {
        std::vector<uint32_t> out;
        for (size_t i = from; i < dev->calls.size(); i++)
            if (std::string(dev->calls[i].name) == "SetRenderState" && dev->calls[i].a == state)
                out.push_back(dev->calls[i].b);
        return out;
    }
    GfxRecordingSystem system_;
};

TEST_F(DeviceTest, StartsWindowedWithStencilAndClearsTwice)
{
    GfxRecordingDevice *dev = Start();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(system_.lastParams.autoDepthStencilFormat, (uint32_t)GFX_FMT_D24S8);
    EXPECT_EQ(system_.lastBehaviour, 0x84u);
    EXPECT_EQ(MKHasStencil(), 1);
    EXPECT_EQ(dev->Count("Present"), 2);
    EXPECT_EQ(g_mkDevice.compressedFormat, 0u);
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_LIGHTING), MK_RENDER_STATE_UNSET);
}

TEST_F(DeviceTest, FormatChoiceFromReportedCapabilities)
{
    struct Case {
        const char *name;
        int depth;
        std::vector<GfxDisplayMode> modes;
        std::vector<uint32_t> textures;
        std::vector<uint32_t> depths;
        int ok;
        uint32_t backBuffer, opaque, alpha4, alpha1, depthFormat;
    } cases[] = {
        {"32-bit mode", 32, {{640, 480, 60, GFX_FMT_X8R8G8B8}}, {GFX_FMT_A8R8G8B8}, {GFX_FMT_D24S8}, 1,
         GFX_FMT_X8R8G8B8, 0, 0, 0, GFX_FMT_D24S8},
        {"no 32-bit mode falls back to 16", 32, {{640, 480, 60, GFX_FMT_R5G6B5}},
         {GFX_FMT_R5G6B5, GFX_FMT_A1R5G5B5, GFX_FMT_A4R4G4B4}, {GFX_FMT_D16}, 1, GFX_FMT_A1R5G5B5,
         GFX_FMT_R5G6B5, GFX_FMT_A4R4G4B4, GFX_FMT_A1R5G5B5, GFX_FMT_D16},
        {"16-bit only A4R4G4B4 textures", 16, {{640, 480, 60, GFX_FMT_X1R5G5B5}}, {GFX_FMT_A4R4G4B4},
         {GFX_FMT_D24S8}, 1, GFX_FMT_A1R5G5B5, GFX_FMT_A4R4G4B4, GFX_FMT_A4R4G4B4, GFX_FMT_A4R4G4B4, GFX_FMT_D24S8},
        {"Failed to open a 16-bit or 32-bit adapter mode", 32, {{800, 600, 60, GFX_FMT_X8R8G8B8}},
         {GFX_FMT_A8R8G8B8}, {GFX_FMT_D24S8}, 0},
        {"Cannot find compatible 16-bit texture format", 16, {{640, 480, 60, GFX_FMT_R5G6B5}}, {GFX_FMT_A8R8G8B8},
         {GFX_FMT_D24S8}, 0},
    };
    for (const Case &c : cases) {
        GfxRecordingSystem system;
        system.modes = c.modes;
        system.textureFormats = c.textures;
        system.depthFormats = c.depths;
        system.backBufferFormats = {GFX_FMT_X8R8G8B8, GFX_FMT_A1R5G5B5, GFX_FMT_R5G6B5};
        g_mkDevice.opaque16 = g_mkDevice.alpha4Format16 = g_mkDevice.alpha1Format16 = 0;
        GfxPresentParams pp;
        g_message.clear();
        ASSERT_EQ(MKChooseFormats(&system, 640, 480, 0, 0, 0, c.depth, &pp), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(g_message, c.name);
            continue;
        }
        EXPECT_EQ(pp.backBufferFormat, c.backBuffer) << c.name;
        EXPECT_EQ(g_mkDevice.opaque16, c.opaque) << c.name;
        EXPECT_EQ(g_mkDevice.alpha4Format16, c.alpha4) << c.name;
        EXPECT_EQ(g_mkDevice.alpha1Format16, c.alpha1) << c.name;
        EXPECT_EQ(pp.autoDepthStencilFormat, c.depthFormat) << c.name;
        EXPECT_EQ(g_mkDevice.stencil, c.depthFormat == GFX_FMT_D24S8) << c.name;
    }
}

TEST_F(DeviceTest, SoftwareProcessingWithoutHardwareLighting)
{
    system_.caps.devCaps = 0;
    Start();
    EXPECT_EQ(system_.lastBehaviour, 0x24u);
}

TEST_F(DeviceTest, NestedPushAndPopResendOuterLevelAndKeepInnerOnlyStates)
{
    GfxRecordingDevice *dev = Start();
    ASSERT_EQ(MKPushRenderStates(), 1);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    ASSERT_EQ(MKPushRenderStates(), 1);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_CW);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    size_t mark = dev->calls.size();
    ASSERT_EQ(MKPopRenderStates(), 1);
    EXPECT_EQ(Sent(dev, GFX_RS_CULLMODE, mark), std::vector<uint32_t>{GFX_CULL_NONE});
    EXPECT_EQ(Sent(dev, GFX_RS_LIGHTING, mark), std::vector<uint32_t>{0});
    EXPECT_TRUE(Sent(dev, GFX_RS_ZWRITEENABLE, mark).empty());
    uint32_t z = 1;
    dev->GetRenderState(GFX_RS_ZWRITEENABLE, &z);
    EXPECT_EQ(z, 0u); // set only inside: it stays
    mark = dev->calls.size();
    ASSERT_EQ(MKPopRenderStates(), 1);
    EXPECT_TRUE(Sent(dev, GFX_RS_CULLMODE, mark).empty()); // level 0 recorded nothing
}

TEST_F(DeviceTest, StackRefusesPopAtBottomPushPastTopAndStatesOutOfRange)
{
    GfxRecordingDevice *dev = Start();
    EXPECT_EQ(MKPopRenderStates(), 0);
    EXPECT_EQ(MKRenderStateLevel(), 0);
    for (int i = 1; i < MK_RENDER_STATE_LEVELS; i++)
        ASSERT_EQ(MKPushRenderStates(), 1);
    EXPECT_EQ(MKPushRenderStates(), 0);
    EXPECT_EQ(MKRenderStateLevel(), MK_RENDER_STATE_LEVELS - 1);
    size_t before = dev->calls.size();
    EXPECT_EQ(MKSetRenderState(200, 1), 0);
    EXPECT_EQ(dev->calls.size(), before);
}

TEST_F(DeviceTest, UnsetMarkWarnsAndIsStillSet)
{
    GfxRecordingDevice *dev = Start();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSetRenderState(GFX_RS_FOGCOLOR, MK_RENDER_STATE_UNSET), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("WARNING - setting render state to magic value"), std::string::npos);
    uint32_t v = 0;
    dev->GetRenderState(GFX_RS_FOGCOLOR, &v);
    EXPECT_EQ(v, MK_RENDER_STATE_UNSET);
}

TEST_F(DeviceTest, ViewsOrderedByKeyEqualKeysFirstStaysFirst)
{
    Start();
    ASSERT_EQ(MKAddView(0, 0, 10, 10, 1, 100, 5, 0), 1);
    ASSERT_EQ(MKAddView(0, 0, 10, 10, 1, 101, 5, 0), 1);
    ASSERT_EQ(MKAddView(0, 0, 10, 10, 1, 102, 3, 0), 1);
    ASSERT_EQ(MKAddView(0, 0, 10, 10, 1, 103, 5, 0), 1);
    const uint32_t want[4] = {102, 100, 101, 103};
    ASSERT_EQ(g_mkViews.count, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g_mkViews.views[i].viewValue, want[i]);
    for (int i = 4; i < MK_MAX_VIEWS; i++)
        ASSERT_EQ(MKAddView(0, 0, 1, 1, 1, 0, 9, 0), 1);
    EXPECT_EQ(MKAddView(0, 0, 1, 1, 1, 0, 1, 0), 0);
    EXPECT_EQ(g_mkViews.views[0].viewValue, 102u);
}

TEST_F(DeviceTest, WholeScreenViewAt800x600)
{
    GfxRecordingDevice *dev = Start(800, 600);
    g_mkDevice.aspectScale = 1.0f;
    ASSERT_EQ(MKSetView(-1), 1);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[0], 0);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[2], 640);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[3], 480);
    EXPECT_FLOAT_EQ(g_mkDevice.cameraAspect, 4.0f / 3.0f);
    GfxViewport vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.width, 800u);
    EXPECT_EQ(vp.height, 600u);
    // An index past the count and an unknown render-target slot are refused.
    EXPECT_EQ(MKSetView(0), 0);
    MKAddView(0, 0, 10, 10, 1, 0, 5, 7);
    EXPECT_EQ(MKSetView(0), 0);
}

TEST_F(DeviceTest, VertexShaderSentOnceAndMinusOneForgets)
{
    GfxRecordingDevice *dev = Start();
    int before = dev->Count("SetVertexShader");
    MKSetVertexShader(0x112);
    MKSetVertexShader(0x112);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 1);
    MKSetVertexShader(0xFFFFFFFFu);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 1);
    MKSetVertexShader(0x112);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 2);
    // Shader mode only records the handle, and switching on resets the coordinate indices.
    EXPECT_EQ(MKSetShaderMode(1), 0);
    MKSetVertexShader(0x142);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 2);
    uint32_t index = 9;
    dev->GetTextureStageState(2, GFX_TSS_TEXCOORDINDEX, &index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(MKSetShaderMode(0), 1);
}

TEST_F(DeviceTest, LostThenResetSkipsFramesAndRebuildsInOrder)
{
    GfxRecordingDevice *dev = Start();
    g_mkDeviceHooks.fontReleaseBuffers = [] { g_order.push_back("font release"); };
    g_mkDeviceHooks.particleBuffersRelease = [] { g_order.push_back("particle release"); };
    g_mkDeviceHooks.vertexShadersRelease = [] { g_order.push_back("shader release"); };
    g_mkDeviceHooks.fontCreateBuffers = [] { g_order.push_back("font create"); };
    g_mkDeviceHooks.particleBuffersCreate = [] { g_order.push_back("particle create"); };
    g_mkDeviceHooks.vertexShadersCreate = [](int) { g_order.push_back("shader create"); };
    MKSetDeviceCallbacks([] { g_order.push_back("lost"); return 1; },
                         [] { g_order.push_back("restored"); return 1; }, nullptr);
    EXPECT_EQ(MKCheckDevice(), 0);
    dev->SimulateLoss(1);
    EXPECT_EQ(MKCheckDevice(), 1);
    EXPECT_EQ(MKCheckDevice(), 1);
    EXPECT_TRUE(g_order.empty());
    dev->SimulateLoss(2);
    dev->FailNextResets(1);
    EXPECT_EQ(MKCheckDevice(), 1); // reset refused: try again next frame
    EXPECT_EQ(g_mkDevice.live, 0);
    EXPECT_EQ(MKCheckDevice(), 1); // reset done: this frame is skipped too
    EXPECT_EQ(MKCheckDevice(), 0);
    const std::vector<std::string> want = {"font release", "particle release", "lost",          "shader release",
                                           "font create",  "particle create",  "restored",      "shader create"};
    EXPECT_EQ(g_order, want);
    EXPECT_EQ(g_mkDevice.live, 1);
    EXPECT_EQ(dev->Count("Reset"), 2);
}

TEST_F(DeviceTest, RenderTargetSlotsAndFailures)
{
    Start();
    int slot = MKRenderTargetCreate(64, 64, 1, 0);
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(MKRenderTargetBegin(slot, 0x123456), 1);
    EXPECT_FLOAT_EQ(g_mkDevice.screenWidth, 64);
    EXPECT_EQ(MKRenderTargetEnd(slot), 1);
    EXPECT_FLOAT_EQ(g_mkDevice.screenWidth, 640);
    for (int i = 2; i <= MK_MAX_RENDER_TARGETS; i++)
        ASSERT_EQ(MKRenderTargetCreate(8, 8, 0, 0), i);
    EXPECT_EQ(MKRenderTargetCreate(8, 8, 0, 0), 0);
    EXPECT_EQ(MKRenderTargetSelect(MK_MAX_RENDER_TARGETS + 1), 0);
    MKRenderTargetsShutdown();
    // A colour texture that cannot be made gives 0.
    EXPECT_EQ(MKRenderTargetCreate(0, 0, 0, 0), 0);
}

} // namespace
