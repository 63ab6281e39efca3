/** @file test_device.cpp The engine's device layer on the recording device: start-up choices, the render-state stack,
 *  views, vertex-shader de-duplication and the loss and reset order. */

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_main.h"
#include "platform/gfx/gfx_common.h"
#include "platform/window/plat_window.h"
#include "settings/keys/settings_keys.h"

namespace {

// Names of the hooks and callbacks in the order they ran. It is a global because the hooks are
// lambdas without captures, which cannot reach the fixture.
std::vector<std::string> g_order;
// Text of the last message box, empty when none was asked for.
std::string g_message;

// Runs the engine's device layer on a recording system, so each test can read back the calls that
// reached the device. The layer's state is global; SetUp sets the start-up choices and TearDown
// undoes what a test may have left, whatever point it stopped at.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_order.clear();
        g_message.clear();
        // Keeps the text of a start-up failure for the test instead of showing a dialog that would
        // wait for a user.
        g_mkDeviceMessageBox = [](const char *, const char *text) { g_message = text; };
        g_mkDeviceHooks = MKDeviceHooks{};
        MKDisplay.software_vertex_processing = 0;
        g_mkDevice.behaviour = 0x84;
        g_mkDevice.colourDepthIs16 = 0;
        MKSetGraphicsSystem(&system_);
    }
    void TearDown() override
    {
        // A test may stop between a push and its pop, so the stack is brought back to level 0
        // here.
        while (MKRenderStateLevel() > 0)
            MKPopRenderStates();
        MKSetShaderMode(0);
        // This value makes the engine forget the handle it last sent. Shader mode is switched off
        // first, because in that mode handles are only recorded.
        MKSetVertexShader(0xFFFFFFFFu);
        MKClearViews();
        MKSetDeviceCallbacks(nullptr, nullptr, nullptr);
        // Shut-down comes before the system is unset, and system_ itself lives until after
        // TearDown, so the device is released while its maker still exists.
        MKGraphicsShutdown();
        MKSetGraphicsSystem(nullptr);
        MKSSetHashMode(0);
    }
    // Starts the engine on the recording system and returns the device it made; 0 from
    // MKGraphicsInit is success. A fatal ASSERT is not possible in a function that returns a
    // value, so after a failed start the test goes on and must check the pointer where it matters.
    GfxRecordingDevice *Start(int width = 640, int height = 480, int windowed = 1, int depth = 32)
    {
        EXPECT_EQ(MKGraphicsInit(nullptr, width, height, windowed, 0, 0, depth), 0);
        return system_.lastDevice;
    }
    /** Values sent for one render state since the last mark, oldest first. */
    static std::vector<uint32_t> Sent(GfxRecordingDevice *dev, uint32_t state, size_t from)
    {
        std::vector<uint32_t> out;
        // Only calls from the mark on are looked at, so states sent during start-up do not count.
        // In a SetRenderState record a is the state and b the value.
        for (size_t i = from; i < dev->calls.size(); i++)
            if (std::string(dev->calls[i].name) == "SetRenderState" && dev->calls[i].a == state)
                out.push_back(dev->calls[i].b);
        return out;
    }
    GfxRecordingSystem system_;
};

TEST_F(DeviceTest, StartsWindowedWithStencilAndClearsTwice)
{
    // Set to another mode first, so the 6 found below must come from the start-up.
    MKSSetHashMode(0);
    GfxRecordingDevice *dev = Start();
    EXPECT_EQ(MKSGetHashMode(), 6u); // the name keys of every model are made in mode 6
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(system_.lastParams.autoDepthStencilFormat, (uint32_t)GFX_FMT_D24S8);
    EXPECT_EQ(system_.lastBehaviour, 0x84u);
    EXPECT_EQ(MKHasStencil(), 1);
    EXPECT_EQ(dev->Count("Present"), 2);
    EXPECT_EQ(g_mkDevice.compressedFormat, 0u);
    // Nothing has been recorded through the stack yet, so the slot on level 0 holds the unset mark
    // and a pop to this level has nothing to send.
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_LIGHTING), MK_RENDER_STATE_UNSET);
}

TEST_F(DeviceTest, FormatChoiceFromReportedCapabilities)
{
    // clang-format off
    struct Case {
        // In rows that must fail this is also the exact message expected, and the formats after ok
        // are left at zero because they are not checked.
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
    // clang-format on
    for (const Case &c : cases) {
        GfxRecordingSystem system;
        system.modes = c.modes;
        system.textureFormats = c.textures;
        system.depthFormats = c.depths;
        system.backBufferFormats = {GFX_FMT_X8R8G8B8, GFX_FMT_A1R5G5B5, GFX_FMT_R5G6B5};
        // Cleared for each case, so that a format chosen in an earlier one cannot pass. The 32-bit
        // case expects them to be still zero.
        g_mkDevice.opaque16 = g_mkDevice.alpha4Format16 = g_mkDevice.alpha1Format16 = 0;
        GfxPresentParams pp;
        g_message.clear();
        // The three 16-bit formats are for opaque textures, for several bits of alpha and for one
        // bit. When the system reports them all, each use gets its own; when it has only A4R4G4B4,
        // all three uses share it.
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
        // D24S8 carries stencil bits and D16 does not, so the flag must follow the depth format
        // actually found.
        EXPECT_EQ(g_mkDevice.stencil, c.depthFormat == GFX_FMT_D24S8) << c.name;
    }
}

TEST_F(DeviceTest, EveryOfferedResolutionStartsInBothModesOnADisplayThatListsOnlyItsDesktop)
{
    // A 1280 x 1024 display listing its one size, as Xvfb does.
    system_.desktop = GfxDisplayMode{1280, 1024, 60, GFX_FMT_X8R8G8B8};
    // The one size is listed in a 32-bit and a 16-bit format, so neither depth can fail for want
    // of a format, and only the size is being tested.
    system_.modes = {{1280, 1024, 60, GFX_FMT_X8R8G8B8}, {1280, 1024, 60, GFX_FMT_R5G6B5}};
    for (uint32_t r = 0; r < kResolutionCount; r++) {
        const SettingsResolution &size = GetSettingsResolution(r);
        for (int windowed = 0; windowed < 2; windowed++) {
            for (int depth : {32, 16}) {
                const std::string what = std::string(size.label) + (windowed ? " windowed " : " full screen ") +
                                         std::to_string(depth) + "-bit";
                GfxPresentParams pp;
                g_message.clear();
                testing::internal::CaptureStderr();
                ASSERT_EQ(MKChooseFormats(&system_, (int)size.width, (int)size.height, windowed, 0, 0, depth, &pp), 1)
                    << what << ": " << g_message;
                const std::string log = testing::internal::GetCapturedStderr();
                // The back buffer keeps the chosen size; the window shows it scaled.
                EXPECT_EQ(pp.backBufferWidth, size.width) << what;
                EXPECT_EQ(pp.backBufferHeight, size.height) << what;
                const bool listed = size.width == 1280 && size.height == 1024;
                const std::string line = "The display has no " + std::to_string(size.width) + " x " +
                                         std::to_string(size.height) + " mode";
                // The log line is expected only for full screen at a size the display does not
                // list. A window needs no display mode, and 1280 x 1024 is listed.
                EXPECT_EQ(log.find(line) != std::string::npos, !windowed && !listed) << what << ": " << log;
            }
            // A window larger than the desktop opens at the largest size of its shape that fits.
            int w = 0, h = 0;
            // The size is reduced only if one side is too large, and both sides by the same
            // factor: 1680 x 1050 would become 1280 x 800.
            const int shrunk = PlatFitWindow((int)size.width, (int)size.height, 1280, 1024, &w, &h);
            EXPECT_EQ(shrunk, size.width > 1280 || size.height > 1024) << size.label;
            EXPECT_TRUE(w <= 1280 && h <= 1024 && w > 0 && h > 0) << size.label;
            // Whole pixels cannot keep the shape exactly, hence the small tolerance.
            EXPECT_NEAR((double)w / h, (double)size.width / size.height, 0.01) << size.label;
        }
    }
}

TEST_F(DeviceTest, SoftwareProcessingWithoutHardwareLighting)
{
    // Without the transform and lighting capability, start-up replaces the 0x84 set in SetUp by
    // 0x24.
    system_.caps.devCaps = 0;
    Start();
    EXPECT_EQ(system_.lastBehaviour, 0x24u);
}

// A pop goes back one level and sends again every state recorded on that level, whether or not the
// inner level changed it. A state set only on the inner level has no outer value to return to, so
// it keeps its last value on the device.
TEST_F(DeviceTest, NestedPushAndPopResendOuterLevelAndKeepInnerOnlyStates)
{
    GfxRecordingDevice *dev = Start();
    ASSERT_EQ(MKPushRenderStates(), 1);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    ASSERT_EQ(MKPushRenderStates(), 1);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_CW);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    // The pop is judged by the calls after this mark: culling returns from CW to NONE, and
    // lighting is sent again although it never changed.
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
    // Level 0 exists from the start, so one push fewer than the number of levels fills the stack.
    for (int i = 1; i < MK_RENDER_STATE_LEVELS; i++)
        ASSERT_EQ(MKPushRenderStates(), 1);
    EXPECT_EQ(MKPushRenderStates(), 0);
    EXPECT_EQ(MKRenderStateLevel(), MK_RENDER_STATE_LEVELS - 1);
    size_t before = dev->calls.size();
    // 200 is outside the range of states the stack can record, so it is refused before anything
    // reaches the device.
    EXPECT_EQ(MKSetRenderState(200, 1), 0);
    EXPECT_EQ(dev->calls.size(), before);
}

// The value that marks an empty slot is also a value a caller can pass, a colour for instance. The
// engine logs a warning but still sends it and reports success.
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

// The sixth argument is the value that names a view here and the seventh is its sort key. Keys 5,
// 5, 3, 5 give the order 102, 100, 101, 103: a new view goes behind those with the same key, so
// equal views are drawn in the order they were added.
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
    // A full list refuses any new view, even one whose key of 1 would have put it first, and the
    // views present stay as they are.
    EXPECT_EQ(MKAddView(0, 0, 1, 1, 1, 0, 1, 0), 0);
    EXPECT_EQ(g_mkViews.views[0].viewValue, 102u);
}

TEST_F(DeviceTest, WholeScreenViewAt800x600)
{
    GfxRecordingDevice *dev = Start(800, 600);
    // Set to 1 so that the camera aspect checked below is the plain shape of the view.
    g_mkDevice.aspectScale = 1.0f;
    // Index -1 stands for the whole screen and needs no view in the list. Its virtual rectangle is
    // 640 x 480 whatever the real size.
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
    // Adding a view does not check its render-target slot; the unknown slot 7 is refused only when
    // the view is set.
    MKAddView(0, 0, 10, 10, 1, 0, 5, 7);
    EXPECT_EQ(MKSetView(0), 0);
    // The virtual rectangle keeps fractions of a virtual pixel.
    MKAddView(100, 50, 333, 300, 1.5f, 0, 1, 0);
    // The new view has key 1 and sorts before the one with key 5, so it is now index 0.
    ASSERT_EQ(MKSetView(0), 1);
    // Real pixels are scaled by 640 / 800 and 480 / 600, both 0.8: 100 gives 80, 50 gives 40, 300
    // gives 240, and 333 gives 266.4, which must not be rounded.
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[0], 80);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[1], 40);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[2], 266.4f);
    EXPECT_FLOAT_EQ(g_mkViews.virtualRect[3], 240);
    EXPECT_FLOAT_EQ(g_mkDevice.cameraAspect, 1.5f);
}

// The engine remembers the last handle and sends one only when it differs. The value 0xFFFFFFFF
// clears that memory without a call to the device, so the same handle is sent again afterwards.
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
    // A handle the device does not have yet, so only shader mode can be the reason that it is not
    // sent.
    MKSetVertexShader(0x142);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 2);
    uint32_t index = 9;
    dev->GetTextureStageState(2, GFX_TSS_TEXCOORDINDEX, &index);
    // Each stage takes its own coordinate set again, so stage 2 reads back 2.
    EXPECT_EQ(index, 2u);
    // The call returns the mode it replaces: 0 when it was switched on above, 1 here.
    EXPECT_EQ(MKSetShaderMode(0), 1);
}

TEST_F(DeviceTest, ANewDeviceIsSentTheVertexFormatTheDeviceBeforeItHad)
{
    Start();
    MKSetVertexShader(0x142);
    // The remembered handle must not outlive the device. Otherwise the second device would never
    // get 0x142, because the engine would take it as already sent.
    MKGraphicsShutdown();
    GfxRecordingDevice *dev = Start();
    ASSERT_NE(dev, nullptr);
    const int before = dev->Count("SetVertexShader");
    MKSetVertexShader(0x142);
    EXPECT_EQ(dev->Count("SetVertexShader"), before + 1) << "the format went to the device it was first sent to only";
}

// MKCheckDevice returns 0 when a frame may be drawn and 1 when it must be skipped. It releases the
// modules' buffers once before the first reset attempt, repeats the reset on later frames until it
// succeeds, and rebuilds only then.
TEST_F(DeviceTest, LostThenResetSkipsFramesAndRebuildsInOrder)
{
    GfxRecordingDevice *dev = Start();
    g_mkDeviceHooks.fontReleaseBuffers = [] { g_order.push_back("font release"); };
    g_mkDeviceHooks.particleBuffersRelease = [] { g_order.push_back("particle release"); };
    g_mkDeviceHooks.vertexShadersRelease = [] { g_order.push_back("shader release"); };
    g_mkDeviceHooks.fontCreateBuffers = [] { g_order.push_back("font create"); };
    g_mkDeviceHooks.particleBuffersCreate = [] { g_order.push_back("particle create"); };
    g_mkDeviceHooks.vertexShadersCreate = [](int) { g_order.push_back("shader create"); };
    MKSetDeviceCallbacks(
        [] {
            g_order.push_back("lost");
            return 1;
        },
        [] {
            g_order.push_back("restored");
            return 1;
        },
        nullptr);
    EXPECT_EQ(MKCheckDevice(), 0);
    // Stage 1 is a lost device that cannot be reset yet. Frames are skipped, and nothing is
    // released or called back during the wait.
    dev->SimulateLoss(1);
    EXPECT_EQ(MKCheckDevice(), 1);
    EXPECT_EQ(MKCheckDevice(), 1);
    EXPECT_TRUE(g_order.empty());
    // At stage 2 the device is ready for a reset, so the next check releases the buffers and tries
    // one.
    dev->SimulateLoss(2);
    dev->FailNextResets(1);
    EXPECT_EQ(MKCheckDevice(), 1); // reset refused: try again next frame
    EXPECT_EQ(g_mkDevice.live, 0);
    EXPECT_EQ(MKCheckDevice(), 1); // reset done: this frame is skipped too
    EXPECT_EQ(MKCheckDevice(), 0);
    // Each release is listed once although two resets were tried: the second attempt must know
    // that the buffers are gone. The vertex shaders go after the lost callback and come back after
    // the restored one.
    const std::vector<std::string> want = {"font release", "particle release", "lost",     "shader release",
                                           "font create",  "particle create",  "restored", "shader create"};
    EXPECT_EQ(g_order, want);
    EXPECT_EQ(g_mkDevice.live, 1);
    // One reset was refused and one succeeded.
    EXPECT_EQ(dev->Count("Reset"), 2);
}

TEST_F(DeviceTest, RenderTargetSlotsAndFailures)
{
    Start();
    int slot = MKRenderTargetCreate(64, 64, 1, 0);
    // Slots count from 1, so that 0 can mean failure.
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(MKRenderTargetBegin(slot, 0x123456), 1);
    // While a target is in use the screen size is that of the target, so code that measures by the
    // screen fits it. Ending the target puts back 640.
    EXPECT_FLOAT_EQ(g_mkDevice.screenWidth, 64);
    EXPECT_EQ(MKRenderTargetEnd(slot), 1);
    EXPECT_FLOAT_EQ(g_mkDevice.screenWidth, 640);
    for (int i = 2; i <= MK_MAX_RENDER_TARGETS; i++)
        ASSERT_EQ(MKRenderTargetCreate(8, 8, 0, 0), i);
    EXPECT_EQ(MKRenderTargetCreate(8, 8, 0, 0), 0);
    EXPECT_EQ(MKRenderTargetSelect(MK_MAX_RENDER_TARGETS + 1), 0);
    // Empties all slots, so the failure below comes from the texture of size 0 and not from a full
    // table.
    MKRenderTargetsShutdown();
    // A colour texture that cannot be made gives 0.
    EXPECT_EQ(MKRenderTargetCreate(0, 0, 0, 0), 0);
}

TEST_F(DeviceTest, SoftwareProcessingAskedForByTheDisplaySettings)
{
    // The recording system still reports hardware lighting here, so the 0x24 below comes from the
    // setting alone.
    MKDisplay.software_vertex_processing = 1;
    Start();
    MKDisplay.software_vertex_processing = 0;
    EXPECT_EQ(system_.lastBehaviour, 0x24u);
}

/** The calls of a frame from a mark on: "Clear(flags)", "SetViewport(x,width)", "Begin", "End". */
static std::string FrameCalls(GfxRecordingDevice *dev, size_t from)
{
    std::string out;
    // Only clears, viewports, scenes and presents are put in the text. Render states and other
    // calls may change without breaking a test that compares the order of a frame.
    for (size_t i = from; i < dev->calls.size(); i++) {
        const GfxRecordedCall &c = dev->calls[i];
        std::string name = c.name;
        if (name == "Clear")
            out += "Clear(" + std::to_string(c.a) + ");";
        else if (name == "SetViewport")
            out += "SetViewport(" + std::to_string(c.a) + "," + std::to_string(c.c) + ");";
        else if (name == "BeginScene" || name == "EndScene" || name == "Present")
            out += name + ";";
    }
    return out;
}

TEST_F(DeviceTest, FrameOnTheDeviceClearsEachViewAndDrawsAlphaTestedWithoutAlphaWrites)
{
    GfxRecordingDevice *dev = Start(800, 600);
    MKSetAppHooks(nullptr);
    MKSetFrameDevice(nullptr);
    MKNoPacing = 1;
    // Asks for a frame that does not clear the colour first. The first Clear in the expected text
    // has only depth and stencil for this reason.
    MKClearTarget = 0;
    // The two views are the left and the right half of the screen. Their keys are equal, so they
    // are drawn in this order.
    MKAddView(0, 0, 400, 600, 1.0f, 1, 5, 0);
    MKAddView(400, 0, 400, 600, 1.0f, 2, 5, 0);
    size_t mark = dev->calls.size();
    EXPECT_EQ(MKMainLoopFrame(), 0);
    MKNoPacing = 0;
    MKClearTarget = 1;
    const std::string zs = std::to_string(GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL);
    const std::string all = std::to_string(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL);
    // The frame presents first, so what it shows is the frame drawn before it. Then the whole
    // screen is cleared, the left view draws, the right view is cleared with colour and draws, and
    // a last scene runs on the whole screen.
    EXPECT_EQ(FrameCalls(dev, mark), "Present;SetViewport(0,800);Clear(" + zs +
                                         ");SetViewport(0,400);BeginScene;"
                                         "EndScene;SetViewport(400,400);Clear(" +
                                         all +
                                         ");BeginScene;EndScene;"
                                         "SetViewport(0,800);BeginScene;EndScene;");
    // The draw states are kept on level 0, so every pop puts them back.
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_ALPHAFUNC), (uint32_t)GFX_CMP_GREATER);
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_ALPHAREF), 0u);
    // 7 is the red, green and blue bits without the alpha bit, so drawing leaves the alpha in the
    // target unchanged.
    EXPECT_EQ(MKRenderStateSlot(0, GFX_RS_COLORWRITEENABLE), 7u);
}

TEST_F(DeviceTest, ClearScreenDepthCheckAndReferenceCount)
{
    GfxRecordingDevice *dev = Start();
    size_t mark = dev->calls.size();
    EXPECT_EQ(MKClearScreen(), 1);
    // One call must clear colour, depth and stencil together.
    ASSERT_EQ(dev->calls.size(), mark + 1);
    EXPECT_EQ(dev->calls[mark].a, (uint32_t)(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL));
    EXPECT_EQ(dev->calls[mark].b, 0u);
    EXPECT_EQ(MKHasMultisample(), 0);

    // Changed after the start, so that the checks below meet a system that offers D16 and no other
    // depth format.
    system_.depthFormats = {GFX_FMT_D16};
    // The value 0xFFFFFFFF is accepted although the system does not list it; a real format, as in
    // the lines below, must be one that is offered.
    EXPECT_EQ(MKCheckDepthFormat(0xFFFFFFFFu, GFX_FMT_X8R8G8B8, GFX_FMT_X8R8G8B8), 1);
    EXPECT_EQ(MKCheckDepthFormat(GFX_FMT_D16, GFX_FMT_X8R8G8B8, GFX_FMT_X8R8G8B8), 1);
    EXPECT_EQ(MKCheckDepthFormat(GFX_FMT_D24S8, GFX_FMT_X8R8G8B8, GFX_FMT_X8R8G8B8), 0);

    // The engine holds the only reference after a start, and asking for the count must not change
    // it.
    EXPECT_EQ(MKDeviceRefCount(), 1u);
    dev->AddRef();
    EXPECT_EQ(MKDeviceRefCount(), 2u);
    // Given back before TearDown, where a reference still held would be reported as a leak.
    dev->Release();
}

// Any other result, success included, logs nothing. Callers can therefore pass every result
// without testing it first.
TEST_F(DeviceTest, ResultTextsOnlyForTheThreeKnownFailures)
{
    const struct {
        GfxResult result;
        const char *text;
    } cases[] = {{GFX_E_OUTOFMEMORY, "Out of memory\n"},
                 {GFX_ERR_OUTOFVIDEOMEMORY, "Out of video memory\n"},
                 {GFX_ERR_INVALIDCALL, "Invalid call\n"},
                 {GFX_ERR_NOTAVAILABLE, ""},
                 {GFX_OK, ""}};
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        MKLogD3DResult(c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

TEST_F(DeviceTest, ShutdownReleasesModuleBuffersOnceAndReportsHeldReferences)
{
    GfxRecordingDevice *dev = Start();
    g_mkDeviceHooks.fontReleaseBuffers = [] { g_order.push_back("font"); };
    g_mkDeviceHooks.particleBuffersRelease = [] { g_order.push_back("particle"); };
    g_mkDeviceHooks.vertexShadersRelease = [] { g_order.push_back("shader"); };
    g_mkDeviceHooks.shadowVolumesRelease = [] { g_order.push_back("shadow"); };
    dev->AddRef(); // a reference someone forgot to give back
    testing::internal::CaptureStderr();
    MKGraphicsShutdown();
    std::string log = testing::internal::GetCapturedStderr();
    // The count is what remains after the engine has given up its own reference, so 1 is the one
    // added above.
    EXPECT_NE(log.find("g_pD3DDevice has non-zero reference count 1"), std::string::npos);
    EXPECT_EQ(g_order, (std::vector<std::string>{"font", "particle", "shader", "shadow"}));
    // Gives back the extra reference, the last one to this device.
    dev->Release();

    // A device lost at shut-down has released its buffers already.
    dev = Start();
    // Loss, then a refused reset: the buffers are released but not rebuilt, which is the state
    // both following parts start from.
    dev->SimulateLoss(2);
    dev->FailNextResets(1);
    MKCheckDevice();
    g_order.clear();
    // A forced reset then only rebuilds what the failed one released.
    g_mkDeviceHooks.fontCreateBuffers = [] { g_order.push_back("font create"); };
    // Only one create hook is set, so one entry is right. A release name in the list would mean
    // that buffers were freed twice.
    MKResetDevice();
    EXPECT_EQ(g_order, (std::vector<std::string>{"font create"}));
    // The forced reset rebuilt the buffers, so the device is lost again to reach shut-down with
    // them released.
    dev->SimulateLoss(2);
    dev->FailNextResets(1);
    MKCheckDevice();
    g_order.clear();
    MKGraphicsShutdown();
    // None of the four release hooks may run here, for their buffers went with the refused reset.
    EXPECT_EQ(g_order, (std::vector<std::string>{}));
}

// Adds a second adapter and two unusable modes to the recording system. The base SetUp must run
// first, and TearDown empties the global adapter list before the base one runs, because choosing
// formats reads that list for the refresh rate.
class AdapterTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        system_.adapters.resize(2);
        // The identifiers must differ, since the tests expect a different checksum for each
        // adapter.
        system_.adapters[0].deviceIdentifier[0] = 1;
        system_.adapters[1].deviceIdentifier[0] = 2;
        system_.modes.push_back({1024, 768, 75, GFX_FMT_R8G8B8}); // 24 bits: not allowed
        system_.modes.push_back({1024, 768, 75, GFX_FMT_D16});    // not a colour format
    }
    void TearDown() override
    {
        g_mkAdapters.count = 0;
        g_mkAdapters.modeCount = 0;
        DeviceTest::TearDown();
    }
};

// The kinds are tried from best to worst: hardware with lighting, plain hardware, reference,
// software. A kind counts only if it is both wanted and present, so the last row, which wants
// software where there is only hardware, gives 0.
TEST_F(AdapterTest, ClassifiesByTheBestWantedKindOfDevice)
{
    const struct {
        std::vector<uint32_t> types;
        uint32_t devCaps, wanted, classBit;
    } cases[] = {
        {{GFX_DEVTYPE_HAL}, GFX_DEVCAPS_HWTRANSFORMANDLIGHT, 0xF0, MK_ADAPTER_HARDWARE_TL},
        {{GFX_DEVTYPE_HAL}, 0, 0xF0, MK_ADAPTER_HARDWARE},
        {{GFX_DEVTYPE_HAL, GFX_DEVTYPE_REF}, 0, MK_ADAPTER_REFERENCE, MK_ADAPTER_REFERENCE}, // hardware not asked
        {{GFX_DEVTYPE_SW, GFX_DEVTYPE_REF}, 0, 0xF0, MK_ADAPTER_REFERENCE},                  // no hardware
        {{GFX_DEVTYPE_SW}, 0, 0xF0, MK_ADAPTER_SOFTWARE},                                    // reference failed
        {{GFX_DEVTYPE_HAL}, 0, MK_ADAPTER_SOFTWARE, 0},
    };
    for (const auto &c : cases) {
        system_.deviceTypes = c.types;
        system_.caps.devCaps = c.devCaps;
        MKAdapter record = {};
        EXPECT_EQ(MKClassifyAdapter(&system_, 1, c.wanted, &record), c.classBit) << c.wanted;
        // The adapter number is filled in for each row, including the one where no kind fits.
        EXPECT_EQ(record.adapter, 1u);
    }
}

TEST_F(AdapterTest, ListsAdaptersWithUsableModesAndFindsAMode)
{
    system_.caps.caps2 = 0; // cannot render in a window
    ASSERT_EQ(MKEnumAdapters(MK_ADAPTER_HARDWARE_TL | MK_ADAPTER_HARDWARE), 2);
    EXPECT_EQ(g_mkAdapters.adapters[0].modeCount, 4u); // the 24-bit and depth modes are left out
    // The modes of all adapters share one array. The first adapter has entries 0 to 3, so those of
    // the second start at 4.
    EXPECT_EQ(g_mkAdapters.adapters[1].firstMode, 4u);
    EXPECT_NE(g_mkAdapters.adapters[0].checksum, g_mkAdapters.adapters[1].checksum);
    EXPECT_EQ(g_mkAdapters.adapters[0].checksum, MKAdapterChecksum(0, &system_.adapters[0]));

    uint32_t w, h, bits, refresh;
    // The mode index counts within the adapter, so 3 is the last of four and 4 is refused, as is
    // adapter 2 of a list of two.
    ASSERT_EQ(MKGetAdapterMode(1, 3, &w, &h, &bits, &refresh), 1);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(MKGetAdapterMode(1, 4, &w, &h, &bits, &refresh), 0);
    EXPECT_EQ(MKGetAdapterMode(2, 0, &w, &h, &bits, &refresh), 0);

    int adapter = -1;
    // The fields are width, height, bits and windowed. The second request fails because of the
    // missing window capability, the third because 24-bit modes were left out of the list.
    MKScreenModeRequest full = {800, 600, 16, 0}, windowed = {800, 600, 16, 1}, missing = {800, 600, 24, 0};
    EXPECT_EQ(MKFindAdapterWithMode(&adapter, 3, &full), 1);
    EXPECT_EQ(adapter, 0);
    EXPECT_EQ(MKCurrentAdapterChecksum(), g_mkAdapters.adapters[0].checksum);
    EXPECT_EQ(MKFindAdapterWithMode(&adapter, 3, &windowed), 0);
    EXPECT_EQ(MKFindAdapterWithMode(&adapter, 3, &missing), 0);
    // A failed search leaves the caller's variable as it was, here at the 0 found before.
    EXPECT_EQ(adapter, 0);

    // Software wanted besides hardware: each adapter is listed a second time for it.
    system_.deviceTypes = {GFX_DEVTYPE_HAL, GFX_DEVTYPE_SW};
    ASSERT_EQ(MKEnumAdapters(MK_ADAPTER_HARDWARE_TL | MK_ADAPTER_SOFTWARE), 4);
    EXPECT_EQ(g_mkAdapters.adapters[2].classBit, MK_ADAPTER_SOFTWARE);
    // Two adapters listed for two kinds make four records. Each keeps its own copy of the four
    // modes, and the software records come after those for hardware.
    EXPECT_EQ(g_mkAdapters.modeCount, 16u);
}

// The refresh rate is chosen in three ways: the driver's own, given as 0, while no adapters are
// listed; the desktop's 60 once they are; and a rate the caller asks for, such as 85, ahead of the
// desktop's.
TEST_F(AdapterTest, FullScreenTakesTheListedRateAtTheDesktopRate)
{
    GfxPresentParams pp;
    system_.desktop.refreshRate = 60;
    ASSERT_EQ(MKChooseFormats(&system_, 640, 480, 0, 0, 0, 32, &pp), 1);
    EXPECT_EQ(pp.fullScreenRefreshRate, 0u); // empty list: the driver's rate
    MKEnumAdapters(MK_ADAPTER_HARDWARE_TL);
    ASSERT_EQ(MKChooseFormats(&system_, 640, 480, 0, 0, 0, 32, &pp), 1);
    EXPECT_EQ(pp.fullScreenRefreshRate, 60u);
    ASSERT_EQ(MKChooseFormats(&system_, 640, 480, 0, 0, 85, 32, &pp), 1);
    EXPECT_EQ(pp.fullScreenRefreshRate, 85u);
}

} // namespace
