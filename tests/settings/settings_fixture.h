/** @file settings_fixture.h A temporary settings store, and a set of settings unlike the defaults.
 *
 * Any reader of the store can be checked against what corvellconfig writes: SettingsApply
 * writes kChosenSettings (with a save path made by the fixture) into the store, and the reader's
 * results are compared with the same record, the settings table and the resolution table.
 */
#pragma once

#include "platform/registry/plat_registry.h"
#include "settings/settings_model.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/** Every value away from its default; resolution 5 is the widescreen 1280 x 800. */
inline SettingsValues ChosenSettings(const std::string &savePath)
{
    SettingsValues chosen;
    chosen.values[SETTING_GRAPH_RES] = 5;
    chosen.values[SETTING_WINDOWED] = 1;
    chosen.values[SETTING_GRAPH_REFLECT] = 1;
    chosen.values[SETTING_GRAPH_QUALITY] = 2;
    chosen.values[SETTING_GAMMA] = 100;
    chosen.values[SETTING_VIDEO] = 1;
    chosen.values[SETTING_AUTO_SCROLL] = 1;
    chosen.values[SETTING_BIG_CONTROLLERS] = 1;
    chosen.values[SETTING_SOUND_ON] = 0;
    chosen.values[SETTING_STEAM] = 2;
    chosen.values[SETTING_16_BIT] = 1;
    chosen.values[SETTING_SOFTWARE_TL] = 1;
    chosen.values[SETTING_COMPRESSED_TEXTURES] = 1;
    chosen.savePath = savePath;
    return chosen;
}

/** A fresh folder holding the store file "registry.reg", which CMX2_REGISTRY_FILE names while
 *  the test runs; the folder goes with everything in it afterwards. */
class SettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path folder; ///< the test's own folder
    std::string storePath;        ///< the store file in it

    void SetUp() override
    {
        char pattern[] = "/tmp/cmx2-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        storePath = (folder / "registry.reg").string();
        setenv("CMX2_REGISTRY_FILE", storePath.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("CMX2_REGISTRY_FILE");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    /** Makes a folder below the test's folder and returns its path. */
    std::string MakeFolder(const std::string &relative) const
    {
        std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }

    /** Writes the store file as it stands. */
    void WriteStore(const std::string &text) const { std::ofstream(storePath, std::ios::binary) << text; }

    /** @return the store file's bytes. */
    std::string ReadStore() const
    {
        std::ifstream in(storePath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /** Opens the store from its file, failing the test when it cannot. */
    PlatRegistry *Open() const
    {
        PlatRegistry *store = PlatRegistryOpen(storePath.c_str());
        EXPECT_NE(store, nullptr);
        return store;
    }

    /** Reads the settings back from the file, without the start step's repair. */
    uint32_t ReadBack(SettingsValues &settings) const
    {
        PlatRegistry *store = Open();
        uint32_t missing = store ? SettingsRead(store, settings) : ~0u;
        PlatRegistryClose(store);
        return missing;
    }
};
