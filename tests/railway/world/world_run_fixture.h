/** @file world_run_fixture.h The program's hooks through the engine's main loop over the generated data, with a
 *  test's own update and view hooks around the program's. */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "animation/mk_skin.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "platform/registry/plat_registry.h"
#include "railway/track/track_world_hooks.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "settings/keys/settings_keys.h"

/** A run's temporary folder (lock and settings store), the data set as the working folder, and the hooks. */
struct WorldRun {
    std::filesystem::path folder;
    AppGlobals found{}; ///< the program's record as the run found it

    /**
     * Sets the run up; the test's update and view call AppUpdate and AppRenderView themselves.
     * @param wholeProgram 1 for the HUD, pointer, cameras and reflection as the program has them; 0 leaves them out
     */
    void Start(const char *tag, int (*update)(float), int (*view)(int), uint32_t wholeProgram = 0)
    {
        found = gApp;
        folder = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all); // a runtime folder is the user's alone
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("CMX2_REGISTRY_FILE", (folder / "registry.reg").c_str(), 1);
        AskForTheTestSize();
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        MKAppHooks hooks = {
            ReadSettings,       AppInit,           update, AppPreRender, view, AppRenderOverlay, AppShutdown,
            AppMouseLeftWindow, AppSetMouseOutside};
        MKSetAppHooks(&hooks);
        MKRenderInstall();
        MKSceneLayerInstall();
        MKSkinInstall();
        InstallWorldNeighbours();
        if (wholeProgram) {
            InstallPointerAndPicker();
            InstallUserCameras();
            SetWorldUi(&LocalWorldUi());
        }
    }

    /** The store asks for a 640 x 480 window at low quality, the size the tests read their pictures at: with
     *  no store the program starts at 800 x 600. */
    static void AskForTheTestSize()
    {
        PlatRegistry *store = PlatRegistryOpen(nullptr);
        ASSERT_NE(store, nullptr);
        PlatRegistryCreateKey(store, kSettingsKey);
        PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(SETTING_GRAPH_RES).name, 0);
        PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(SETTING_WINDOWED).name, 1);
        PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(SETTING_GRAPH_QUALITY).name, 0);
        EXPECT_TRUE(PlatRegistrySave(store));
        PlatRegistryClose(store);
    }

    void Stop()
    {
        MKSetAppHooks(nullptr);
        // The run leaves the engine as the program set it; the next test starts from the defaults.
        MKSetShaderMode(0);
        g_mkDevice.stencilOff = 0;
        SetWorldUi(nullptr);
        ResetTrackWorldHooks();
        unsetenv("CMX2_REGISTRY_FILE");
        std::filesystem::remove_all(folder);
        // The program's record outlives its run in one process: a message still showing would show in the next
        // test's first frames and fade over the rest, and the camera in use, the screens' states and the picks
        // asked for would carry over. The next run starts from the record this one found.
        gApp = found;
    }
};
