/** @file gl_main_startup.cpp The process from entry to exit with a real window: the hooks in start-up and shut-down
 *  order, the window's size and mode, the exit status, and a second instance ending at once while the first runs. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "platform/system/plat_system.h"
#include "platform/window/plat_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string steps;
int frames_left;
int settings_result;
int width_at_init, height_at_init;

int ReadSettingsHook()
{
    steps += "ReadSettings;";
    return settings_result;
}
int InitHook()
{
    steps += "AppInit;";
    PlatWindowClientSize(&width_at_init, &height_at_init);
    return 1;
}
bool start_another; // the next update starts another copy, as a second run of the program would
int another_status = -1;
int UpdateHook(float)
{
    steps += "AppUpdate;";
    if (start_another) {
        start_another = false;
        another_status = MKWinMain("-marrik -win");
    }
    return --frames_left > 0;
}
int ViewHook(int)
{
    steps += "AppRenderView;";
    return 1;
}
int ShutdownHook()
{
    steps += "AppShutdown;";
    return 1;
}

int FailingInit(int, int, int, int)
{
    steps += "device;";
    return -1;
}
int NoSkip()
{
    return 0;
}
int Done()
{
    return 1;
}
int DoneClear(int, uint32_t)
{
    return 1;
}
void Release()
{
    steps += "release;";
}

class Startup : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("cmx2_startup_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all); // a runtime folder is the user's alone
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        steps.clear();
        frames_left = 3;
        settings_result = 1;
        MKAppHooks hooks = {};
        hooks.ReadSettings = ReadSettingsHook;
        hooks.AppInit = InitHook;
        hooks.AppUpdate = UpdateHook;
        hooks.AppRenderView = ViewHook;
        hooks.AppShutdown = ShutdownHook;
        MKSetAppHooks(&hooks);
    }
    void TearDown() override
    {
        MKSetAppHooks(nullptr);
        MKSetFrameDevice(nullptr);
        std::filesystem::remove_all(folder);
    }
};

TEST_F(Startup, RunsTheHooksInOrderAndASecondInstanceEndsAtOnce)
{
    start_another = true;
    another_status = -1;
    static std::string said; // what the second copy put in its message box, which also writes it to stderr
    said.clear();
    g_mkDeviceMessageBox = [](const char *, const char *text) { said += text; };
    EXPECT_EQ(MKWinMain("-marrik -win"), 0);
    g_mkDeviceMessageBox = PlatMessageBox;
    EXPECT_EQ(steps, "ReadSettings;AppInit;AppUpdate;AppRenderView;AppUpdate;AppRenderView;AppUpdate;AppShutdown;");
    EXPECT_EQ(MKWindowed, 1);
    EXPECT_EQ(width_at_init, 640);
    EXPECT_EQ(height_at_init, 480);
    EXPECT_EQ(PlatWindowHandle(), nullptr); // closed at exit

    // The copy started while the first ran read no settings, said why it ended in a message box (a copy started
    // from a desktop menu has no standard error to be read), and reported a failure.
    EXPECT_EQ(another_status, 1);
    EXPECT_NE(said.find("already running"), std::string::npos) << said;

    // The lock goes with the shut-down: the process can start the program again (the benchmarks do).
    steps.clear();
    frames_left = 3;
    EXPECT_EQ(MKWinMain("-marrik -win"), 0);
    EXPECT_EQ(steps, "ReadSettings;AppInit;AppUpdate;AppRenderView;AppUpdate;AppRenderView;AppUpdate;AppShutdown;");
}

TEST_F(Startup, SettingsRefusalEndsBeforeTheWindow)
{
    settings_result = 0;
    EXPECT_EQ(MKWinMain(""), 0);
    EXPECT_EQ(steps, "ReadSettings;");
    EXPECT_EQ(MKWindowed, 0); // "win" without "marrik" was never looked at, and is not enough
}

TEST_F(Startup, DeviceFailureShutsDownAndReportsFailure)
{
    static const MKFrameDevice device = {FailingInit, NoSkip, Done, DoneClear, Done, Done, Release};
    MKSetFrameDevice(&device);
    EXPECT_EQ(MKWinMain("-win"), 1);
    EXPECT_EQ(steps, "ReadSettings;device;AppShutdown;release;");
    EXPECT_EQ(MKWindowed, 0); // -win alone gives no desktop window
}

} // namespace
