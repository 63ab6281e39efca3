/** @file test_settings_store.cpp The settings in the store: the first run's repair, what OK writes and what it refuses.
 *  */
#include "tests/platform/store_fixture.h"
#include "tests/settings/settings_fixture.h"

#include <string>
#include <vector>

namespace {

const char *const kHeader = "Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]\n";

TEST_F(SettingsStoreTest, FirstRunWritesEveryDefaultAndThePathBeforeTheDialog)
{
    std::string cwd = MakeFolder("cwd");
    PlatRegistry *store = Open();
    SettingsValues settings;
    ASSERT_TRUE(SettingsStart(store, cwd.c_str(), settings));
    PlatRegistryClose(store);

    // The repair is on disk already, so it stands when the dialog is then cancelled.
    SettingsValues stored;
    EXPECT_EQ(ReadBack(stored), 0u);
    for (uint32_t i = 0; i < kSettingCount; i++) {
        EXPECT_EQ(stored.values[i], GetSettingKey(i).defaultValue) << GetSettingKey(i).name;
        EXPECT_EQ(settings.values[i], stored.values[i]);
    }
    EXPECT_EQ(stored.savePath, cwd + "/saves");
    EXPECT_EQ(settings.savePath, stored.savePath);

    // Values go in table order, the path last, all under the one key.
    std::string text = ReadStore();
    size_t at = text.find(kHeader);
    ASSERT_NE(at, std::string::npos) << text;
    for (uint32_t i = 0; i < kSettingCount; i++) {
        size_t next = text.find(std::string("\"") + GetSettingKey(i).name + "\"=dword:", at);
        ASSERT_NE(next, std::string::npos) << GetSettingKey(i).name;
        at = next;
    }
    EXPECT_NE(text.find("\"szSavePath\"=", at), std::string::npos);
}

TEST_F(SettingsStoreTest, RepairReplacesWhatIsNotANumberAndKeepsTheRest)
{
    WriteStore(std::string(kHeader) + "\"dwGraphRes\"=dword:00000006\n"
                                      "\"dwSteam\"=\"2\"\n"
                                      "\"dwGamma\"=hex:01,02\n"
                                      "\"dwSoundOn\"=dword:00000000\n"
                                      "\"szSavePath\"=\"/kept/path\"\n");
    PlatRegistry *store = Open();
    SettingsValues settings;
    EXPECT_EQ(SettingsRead(store, settings),
              ~((1u << SETTING_GRAPH_RES) | (1u << SETTING_SOUND_ON) | (1u << kSettingCount)) &
                  ((2u << kSettingCount) - 1));
    ASSERT_TRUE(SettingsStart(store, "/elsewhere", settings));
    PlatRegistryClose(store);

    SettingsValues stored;
    EXPECT_EQ(ReadBack(stored), 0u);
    EXPECT_EQ(stored.values[SETTING_GRAPH_RES], 6u);
    EXPECT_EQ(stored.values[SETTING_SOUND_ON], 0u);
    EXPECT_EQ(stored.values[SETTING_STEAM], 1u);
    EXPECT_EQ(stored.values[SETTING_GAMMA], 50u);
    EXPECT_EQ(stored.savePath, "/kept/path");
}

TEST_F(SettingsStoreTest, OkWritesEveryValueAndAnExistingFolder)
{
    std::string layouts = MakeFolder("my layouts");
    PlatRegistry *store = Open();
    SettingsValues settings;
    ASSERT_TRUE(SettingsStart(store, folder.c_str(), settings));
    SettingsValues chosen = ChosenSettings(layouts);
    SavePathCheck check = SAVE_PATH_NOT_A_FOLDER;
    ASSERT_TRUE(SettingsApply(store, chosen, &check));
    EXPECT_EQ(check, SAVE_PATH_OK);
    PlatRegistryClose(store);

    SettingsValues stored;
    EXPECT_EQ(ReadBack(stored), 0u);
    for (uint32_t i = 0; i < kSettingCount; i++)
        EXPECT_EQ(stored.values[i], chosen.values[i]) << GetSettingKey(i).name;
    EXPECT_EQ(stored.savePath, layouts);
}

// A path OK cannot store leaves the stored one as it was, while every number is still written.
TEST_F(SettingsStoreTest, OkKeepsTheStoredPathWhenTheNewOneCannotBeStored)
{
    std::string deep = folder.string();
    while (deep.size() < kSavePathSize + 20)
        deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    std::string broken = MakeFolder("two\nlines");
    struct Case {
        std::string path;
        SavePathCheck check;
    } cases[] = {
        {(folder / "missing").string(), SAVE_PATH_NOT_A_FOLDER},
        {storePath, SAVE_PATH_NOT_A_FOLDER}, // a file, not a folder
        {"", SAVE_PATH_NOT_A_FOLDER},
        {deep, SAVE_PATH_TOO_LONG},
        {broken, SAVE_PATH_LINE_BREAK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        WriteStore(std::string(kHeader) + "\"szSavePath\"=\"/old/path\"\n");
        PlatRegistry *store = Open();
        SavePathCheck check = SAVE_PATH_OK;
        ASSERT_TRUE(SettingsApply(store, ChosenSettings(c.path), &check));
        PlatRegistryClose(store);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(SettingsSavePathMessage(check) != nullptr, c.check != SAVE_PATH_NOT_A_FOLDER);

        SettingsValues stored;
        EXPECT_EQ(ReadBack(stored), 0u);
        EXPECT_EQ(stored.values[SETTING_GRAPH_RES], 5u);
        EXPECT_EQ(stored.values[SETTING_STEAM], 2u);
        EXPECT_EQ(stored.savePath, "/old/path");
    }
}

// The default path fits the 259 bytes Cmx2 reads, or is not written at all (never cut short).
TEST_F(SettingsStoreTest, DefaultPathIsWrittenOnlyWhenItFits)
{
    const size_t longest = kSavePathSize - 1 - strlen("/saves");
    for (size_t length : {longest, longest + 1, (size_t)4000}) {
        SCOPED_TRACE(length);
        std::filesystem::remove(storePath);
        std::string cwd = "/" + std::string(length - 1, 'c');
        PlatRegistry *store = Open();
        SettingsValues settings;
        ASSERT_TRUE(SettingsStart(store, cwd.c_str(), settings));
        PlatRegistryClose(store);
        SettingsValues stored;
        uint32_t missing = ReadBack(stored);
        if (length == longest) {
            EXPECT_EQ(missing, 0u);
            EXPECT_EQ(stored.savePath, cwd + "/saves");
            EXPECT_EQ(stored.savePath.size(), kSavePathSize - 1);
        } else {
            EXPECT_EQ(missing, 1u << kSettingCount); // the numbers are there, the path is not
            EXPECT_EQ(settings.savePath, "");
        }
    }
}

// What the store holds outside a control's range is shown as the control can show it, and OK
// writes what was shown.
TEST_F(SettingsStoreTest, OutOfRangeNumbersAreShownAndWrittenInRange)
{
    WriteStore(std::string(kHeader) + "\"dwGraphRes\"=dword:00000008\n"
                                      "\"dwWindowed\"=dword:00000002\n"
                                      "\"dwGraphReflect\"=dword:00000007\n"
                                      "\"dwGraphQuality\"=dword:ffffffff\n"
                                      "\"dwGamma\"=dword:00000065\n"
                                      "\"dwSteam\"=dword:00000003\n");
    PlatRegistry *store = Open();
    SettingsValues settings;
    ASSERT_TRUE(SettingsStart(store, folder.c_str(), settings));
    EXPECT_EQ(settings.values[SETTING_GRAPH_RES], 8u); // the store is not changed before OK
    SettingsClampToShown(settings);
    ASSERT_TRUE(SettingsApply(store, settings, nullptr));
    PlatRegistryClose(store);

    SettingsValues stored;
    ReadBack(stored);
    EXPECT_EQ(stored.values[SETTING_GRAPH_RES], 1u);
    EXPECT_EQ(stored.values[SETTING_WINDOWED], 0u);
    EXPECT_EQ(stored.values[SETTING_GRAPH_REFLECT], 1u);
    EXPECT_EQ(stored.values[SETTING_GRAPH_QUALITY], 1u);
    EXPECT_EQ(stored.values[SETTING_GAMMA], 100u);
    EXPECT_EQ(stored.values[SETTING_STEAM], 1u);
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenFailsBothSteps)
{
    // The store's folder turns into a file once the store is read, so no file can be made
    // there, whoever runs the test.
    std::string place = MakeFolder("place");
    PlatRegistry *store = PlatRegistryOpen((place + "/registry.reg").c_str());
    ASSERT_NE(store, nullptr);
    std::filesystem::remove(place);
    std::ofstream(place) << "a file";
    SettingsValues settings;
    EXPECT_FALSE(SettingsStart(store, folder.c_str(), settings));
    EXPECT_FALSE(SettingsApply(store, ChosenSettings(folder.string()), nullptr));
    PlatRegistryClose(store);
}

TEST_F(SettingsStoreTest, TheStoreIsFoundThroughTheEnvironment)
{
    char path[4096];
    PlatRegistry *store = SettingsOpenStore(path, sizeof(path));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(std::string(path), storePath);
    SettingsValues settings;
    ASSERT_TRUE(SettingsStart(store, folder.c_str(), settings));
    PlatRegistryClose(store);
    EXPECT_TRUE(std::filesystem::exists(storePath));
}

// A store over the size limit is refused unread; the store that may replace it starts with the defaults and writes
// nothing before OK, so the file stays as it was until the user says otherwise.
TEST_F(SettingsStoreTest, AStoreOverTheLimitIsRefusedAndReplacedOnlyByOk)
{
    WriteOversizedStore(storePath);
    char path[4096];
    PlatRegistrySetQuiet(1);
    EXPECT_EQ(SettingsOpenStore(path, sizeof(path)), nullptr);
    PlatRegistrySetQuiet(0);
    EXPECT_TRUE(PlatRegistryTooLarge());

    PlatRegistry *store = PlatRegistryOpenEmpty(path);
    ASSERT_NE(store, nullptr);
    SettingsValues settings;
    SettingsRepair(store, "/cwd", settings);
    for (uint32_t i = 0; i < kSettingCount; i++)
        EXPECT_EQ(settings.values[i], GetSettingKey(i).defaultValue) << GetSettingKey(i).name;
    EXPECT_EQ(settings.savePath, "/cwd/saves");
    EXPECT_EQ(std::filesystem::file_size(storePath), 2ull << 30) << "written before OK";

    ASSERT_TRUE(SettingsApply(store, ChosenSettings(folder.string()), nullptr));
    PlatRegistryClose(store);
    SettingsValues stored;
    EXPECT_EQ(ReadBack(stored), 0u);
    EXPECT_EQ(stored.values[SETTING_GRAPH_RES], 5u);
    EXPECT_FALSE(std::filesystem::exists(storePath + ".bak")) << "no copy of what was too large to read";
}

// A store of just the size a store may have, full of another program's values, is read; the settings the start
// step adds would take it over, so that many of the other values go, the last first, and both steps save it.
TEST_F(SettingsStoreTest, AStoreAtTheLimitIsSavedWithoutWhatTheSettingsDoNotUse)
{
    std::string text = std::string(kStoreHeader) + "\n[Other\\Program]\n";
    int count = 0;
    for (;; count++) {
        const std::string line = "\"n" + std::to_string(count) + "\"=\"" + std::string(40, 'v') + "\"\n";
        if (text.size() + line.size() + 64 > kPlatRegistryLargestFile)
            break;
        text += line;
    }
    const size_t room = kPlatRegistryLargestFile - text.size() - std::string("\"last\"=\"\"\n").size();
    text += "\"last\"=\"" + std::string(room, 'w') + "\"\n";
    ASSERT_EQ(text.size(), kPlatRegistryLargestFile);
    WriteStore(text);

    PlatRegistry *store = Open();
    ASSERT_NE(store, nullptr);
    SettingsValues settings;
    std::vector<std::string> dropped;
    ASSERT_TRUE(SettingsStart(store, folder.c_str(), settings, &dropped));
    ASSERT_GE(dropped.size(), 2u);
    EXPECT_EQ(dropped[0], "Other\\Program\\last");
    EXPECT_EQ(dropped[1], "Other\\Program\\n" + std::to_string(count - 1));
    const std::string said = SettingsDroppedMessage(storePath.c_str(), dropped);
    EXPECT_NE(said.find(storePath), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(dropped.size()) + " entries"), std::string::npos) << said;
    EXPECT_NE(said.find("Other\\Program\\last"), std::string::npos) << said;

    std::vector<std::string> again;
    ASSERT_TRUE(SettingsApply(store, ChosenSettings(folder.string()), nullptr, &again));
    PlatRegistryClose(store);
    EXPECT_LE(ReadStore().size(), kPlatRegistryLargestFile);
    SettingsValues stored;
    EXPECT_EQ(ReadBack(stored), 0u);
    EXPECT_EQ(stored.values[SETTING_GRAPH_RES], 5u);
    store = Open();
    EXPECT_EQ(PlatRegistryValueType(store, "Other\\Program", "n0"), PLAT_REG_SZ) << "only what had to go went";
    EXPECT_EQ(PlatRegistryValueType(store, "Other\\Program", "last"), PLAT_REG_NONE);
    PlatRegistryClose(store);
}

// The start step finds the settings among thousands of other values in a few times the time a store of that size
// with no value takes.
TEST_F(SettingsStoreTest, AManyValuedStoreReadsInTimeWithItsSize)
{
    const std::string many = ManyValuedStore(kSettingsKey, "\"dwSteam\"=dword:00000002\n");
    SettingsValues settings;
    ExpectReadInLinearTime([&](const std::string &text) { WriteStore(text); },
                           [&] {
                               char path[4096];
                               PlatRegistry *store = SettingsOpenStore(path, sizeof(path));
                               SettingsRepair(store, "/cwd", settings);
                               PlatRegistryClose(store);
                           },
                           many);
    EXPECT_EQ(settings.values[SETTING_STEAM], 2u);
}

} // namespace
