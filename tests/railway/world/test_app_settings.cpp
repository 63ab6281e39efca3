/** @file test_app_settings.cpp Settings read at start-up: the store, the switches and the quality settings. */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_switches.h"
#include "railway/track/world_track.h"
#include "railway/trains/world_trains.h"
#include "railway/world/app_hooks.h"
#include "railway/world/layout_file.h"
#include "railway/world/world.h"
#include "tests/platform/store_fixture.h"
#include "tests/settings/settings_fixture.h"

namespace {

/** What the quality settings told the track and the trains. */
struct Told {
    // 99 and -1 are values no test here expects, so a check on gTold fails if ReadSettings never
    // reaches the track or the trains, instead of passing on a lucky zero.
    uint32_t trackDetail = 99;
    float trackDistance = -1.0f;
    uint32_t steam = 99;
    uint32_t smallControllers = 99;
    float vehicleDistance = -1.0f;
} gTold;

/** Track that keeps what the settings told it. */
class ToldTrack : public NoWorldTrack {
public:
    // The third argument is dropped, so no test here can say anything about it.
    void ApplyQuality(uint32_t d, float dist, uint32_t) override
    {
        gTold.trackDetail = d;
        gTold.trackDistance = dist;
    }
} gToldTrack;

/** Trains that keep what the settings told them. */
class ToldTrains : public NoWorldTrains {
public:
    void ApplySettings(uint32_t steam, uint32_t small, float dist) override
    {
        gTold.steam = steam;
        gTold.smallControllers = small;
        gTold.vehicleDistance = dist;
    }
} gToldTrains;

// Each test writes a store, calls ReadSettings and then checks the globals it filled, along with
// what gTold caught from the two recording objects.
class ReadSettingsTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, so its store is there for as long
        // as anything this class sets up.
        SettingsStoreTest::SetUp();
        AppResetGlobals();
        // gTold outlives a single test, so it goes back to its markers; otherwise the values of an
        // earlier test could satisfy a later one.
        gTold = Told();
        MKSetCommandLine("");
        // ReadSettings writes to this global too: ReadsWhatTheSettingsProgramWrites expects 16, 1
        // and 1 afterwards. Every test therefore starts from the same three values.
        MKDisplay = MKDisplaySettings{32, 0, 0};
        SetWorldTrack(&gToldTrack);
        SetWorldTrains(&gToldTrains);
    }
    void TearDown() override
    {
        SetWorldTrack(nullptr);
        SetWorldTrains(nullptr);
        MKSetCommandLine("");
        // A read can point the layout folder at a test's own folder, which must not carry over to
        // the next test.
        SetLayoutFolder("");
        SettingsStoreTest::TearDown();
    }

    /** Writes the store with the settings key holding the given lines. */
    void WriteKey(const std::string &values) { WriteStore("[" + std::string(kSettingsKey) + "]\n" + values); }
};

// The factor is the picture's shape against 4:3. For index 5, 1280 / 800 is 1.6, and 1.6 / (4 / 3)
// is 1.2; the sizes with factor 1.0 are all 4:3 themselves.
TEST_F(ReadSettingsTest, ResolutionByIndexWithWideScreenFactor)
{
    struct Case {
        uint32_t index;
        float width, height, factor;
    };
    const Case cases[] =
        {
            {0, 640, 480, 1.0f},   {1, 800, 600, 1.0f},  {2, 1024, 768, 1.0f},  {3, 1280, 960, 1.0f},
            {4, 1600, 1200, 1.0f}, {5, 1280, 800, 1.2f}, {6, 1680, 1050, 1.2f}, {7, 1920, 1200, 1.2f},
            {8, 800, 600, 1.0f}, // out of range: the settings program's default
        };
    for (const Case &c : cases) {
        char line[64];
        // The digits after dword: are hexadecimal, padded to eight. A line is 28 characters and
        // the terminator, whatever the index, so it fits the buffer.
        snprintf(line, sizeof(line), "\"dwGraphRes\"=dword:%08x\n", c.index);
        WriteKey(line);
        EXPECT_EQ(ReadSettings(), 1);
        EXPECT_EQ(MKScreenWidth, c.width) << "index " << c.index;
        EXPECT_EQ(MKScreenHeight, c.height) << "index " << c.index;
        EXPECT_FLOAT_EQ(gApp.settings.wideScreenFactor, c.factor) << "index " << c.index;
        EXPECT_FLOAT_EQ(g_mkDevice.aspectScale, c.factor) << "index " << c.index;
    }
    // The scale belongs to the device and TearDown does not put it back, so the test does.
    g_mkDevice.aspectScale = 1.0f;
}

// The store holds a quality of 2, but under another key. A reader that matched the value's name
// alone would give quality 2 where 1 is expected.
TEST_F(ReadSettingsTest, WithoutTheKeyTheSettingsProgramsDefaultsHold)
{
    WriteStore("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Someone Else]\n\"dwGraphQuality\"=dword:00000002\n");
    EXPECT_EQ(ReadSettings(), 1);
    // 800 x 600, full screen, medium quality.
    EXPECT_EQ(MKScreenWidth, 800.0f);
    EXPECT_EQ(MKScreenHeight, 600.0f);
    EXPECT_EQ(MKWindowed, 0);
    EXPECT_EQ(gApp.settings.quality, 1u);
    EXPECT_EQ(gApp.settings.reflections, 0u);
    EXPECT_EQ(gApp.settings.gamma, 50u);
    EXPECT_STREQ(gApp.settings.savePath, "");
    // Without a path the layout folder is "saves" below the working folder.
    EXPECT_EQ(LayoutFolder().filename().string(), "saves");
    // Quality 2 tells the track and the trains these same distances, so it is the check on quality
    // itself that tells medium from high.
    EXPECT_EQ(gTold.trackDetail, 1u);
    EXPECT_EQ(gTold.trackDistance, 100.0f);
    EXPECT_EQ(gTold.vehicleDistance, 50.0f);
    EXPECT_EQ(gTold.steam, 1u);
    EXPECT_EQ(gTold.smallControllers, 1u);
}

/** Everything ReadSettings sets that the running program uses. */
struct ReadResult {
    float width, height, factor;
    int windowed, depth, softwareTL, compressed;
    AppSettings settings;
    std::string layoutFolder;
};

// Both resets come before the read, so a setting the store leaves out shows its default and not
// what the previous read left. The values returned must stay in the order of ReadResult's fields:
// the four ints in a row would swap without a complaint from the compiler.
static ReadResult ReadNow()
{
    MKDisplay = MKDisplaySettings{32, 0, 0};
    AppResetGlobals();
    ReadSettings();
    return {MKScreenWidth,
            MKScreenHeight,
            g_mkDevice.aspectScale,
            MKWindowed,
            MKDisplay.colour_depth,
            MKDisplay.software_vertex_processing,
            MKDisplay.compressed_textures,
            gApp.settings,
            LayoutFolder().string()};
}

TEST_F(ReadSettingsTest, TheSettingsProgramsUntouchedOkChangesNothing)
{
    // Started in the working folder, as scripts/settings.sh does, so its save path is the same "saves".
    const std::string working = std::filesystem::current_path().string();
    // Taken before the settings program opens the store, since SettingsApply may write to it.
    const ReadResult before = ReadNow();
    PlatRegistry *store = Open();
    ASSERT_TRUE(store);
    SettingsValues shown;
    ASSERT_EQ(SettingsStart(store, working.c_str(), shown), 1);
    ASSERT_EQ(SettingsApply(store, shown, nullptr), 1);
    PlatRegistryClose(store);
    const ReadResult after = ReadNow();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.factor, before.factor);
    EXPECT_EQ(after.windowed, before.windowed);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(after.softwareTL, before.softwareTL);
    EXPECT_EQ(after.compressed, before.compressed);
    EXPECT_EQ(after.layoutFolder, before.layoutFolder);
    const AppSettings &a = after.settings, &b = before.settings;
    // A failure names its pair by counting from 0 along the rows, so pair 5 is smallControllers.
    // savePath is not compared; what has to agree is the folder it leads to, which layoutFolder
    // covers.
    const uint32_t pairs[][2] = {{a.quality, b.quality},       {a.reflections, b.reflections},
                                 {a.gamma, b.gamma},           {a.skipIntro, b.skipIntro},
                                 {a.autoScroll, b.autoScroll}, {a.smallControllers, b.smallControllers},
                                 {a.soundOn, b.soundOn},       {a.steam, b.steam},
                                 {a.lowDetail, b.lowDetail},   {a.trackDetail, b.trackDetail}};
    for (size_t i = 0; i < sizeof(pairs) / sizeof(pairs[0]); i++)
        EXPECT_EQ(pairs[i][0], pairs[i][1]) << "pair " << i;
    EXPECT_EQ(a.trackDetailDistance, b.trackDetailDistance);
    EXPECT_EQ(a.vehicleDetailDistance, b.vehicleDetailDistance);
    g_mkDevice.aspectScale = 1.0f;
}

TEST_F(ReadSettingsTest, QualitySetsTheDetailSettings)
{
    WriteKey("\"dwGraphQuality\"=dword:00000000\n");
    ReadSettings();
    EXPECT_EQ(gApp.settings.lowDetail, 1u);
    EXPECT_EQ(gTold.trackDetail, 0u);
    EXPECT_EQ(gTold.trackDistance, 0.0f);
    EXPECT_EQ(gTold.vehicleDistance, 0.0f);

    // Nothing is reset between the two reads. The first leaves lowDetail at 1, so the second must
    // clear it and not merely set it when quality is low.
    WriteKey("\"dwGraphQuality\"=dword:00000002\n");
    ReadSettings();
    EXPECT_EQ(gApp.settings.quality, 2u);
    EXPECT_EQ(gApp.settings.lowDetail, 0u);
    EXPECT_EQ(gTold.trackDetail, 1u);
    EXPECT_EQ(gTold.trackDistance, 100.0f);
    EXPECT_EQ(gTold.vehicleDistance, 50.0f);
}

TEST_F(ReadSettingsTest, LargeControllersFromSwitchAndStore)
{
    struct Case {
        const char *commandLine;
        const char *value; // dwBigControllers line, or null
        // The opposite of the stored value: dwBigControllers 1 gives 0 here.
        uint32_t small;
    };
    const Case cases[] = {
        {"", nullptr, 1},
        {"-lc", nullptr, 0},
        {"", "\"dwBigControllers\"=dword:00000001\n", 0},
        // The store is read after the switch and sets the flag again.
        {"-lc", "\"dwBigControllers\"=dword:00000000\n", 1},
    };
    // The cases share one set of globals. The third leaves smallControllers at 0, so the last
    // passes only if the read really brings it back to 1.
    for (const Case &c : cases) {
        MKSetCommandLine(c.commandLine);
        // Without a controllers line the key still exists and holds an unrelated value, so the
        // case tests a missing value and not a missing key.
        WriteKey(c.value ? c.value : "\"dwGamma\"=dword:00000010\n");
        ReadSettings();
        EXPECT_EQ(gApp.settings.smallControllers, c.small) << c.commandLine << " " << (c.value ? c.value : "");
        EXPECT_EQ(gTold.smallControllers, c.small);
    }
}

// The path is 301 characters with its slash. It is refused whole, not cut to fit: a shortened path
// would name some other folder.
TEST_F(ReadSettingsTest, ALongSavePathIsNotTaken)
{
    std::string longPath(300, 'a');
    WriteKey("\"szSavePath\"=\"/" + longPath + "\"\n");
    ReadSettings();
    EXPECT_STREQ(gApp.settings.savePath, "");
    EXPECT_EQ(LayoutFolder().filename().string(), "saves");
}

TEST_F(ReadSettingsTest, ReadsWhatTheSettingsProgramWrites)
{
    std::string saves = MakeFolder("layouts");
    SettingsValues chosen = ChosenSettings(saves);
    PlatRegistry *store = Open();
    ASSERT_TRUE(store);
    ASSERT_EQ(SettingsApply(store, chosen, nullptr), 1);
    PlatRegistryClose(store);

    ASSERT_EQ(ReadSettings(), 1);
    // The expected size is looked up by the chosen index in the settings program's own table, so
    // this checks that both programs agree on what an index means.
    const SettingsResolution &r = GetSettingsResolution(chosen.values[SETTING_GRAPH_RES]);
    EXPECT_EQ(MKScreenWidth, (float)r.width);
    EXPECT_EQ(MKScreenHeight, (float)r.height);
    EXPECT_FLOAT_EQ(gApp.settings.wideScreenFactor, 1.2f);
    EXPECT_EQ(MKWindowed, 1);
    EXPECT_EQ(gApp.settings.reflections, 1u);
    EXPECT_EQ(gApp.settings.quality, 2u);
    EXPECT_EQ(gApp.settings.gamma, 100u);
    EXPECT_EQ(gApp.settings.skipIntro, 1u);
    EXPECT_EQ(gApp.settings.autoScroll, 1u);
    EXPECT_EQ(gApp.settings.smallControllers, 0u);
    EXPECT_EQ(gApp.settings.soundOn, 0u);
    EXPECT_EQ(gApp.settings.steam, 2u);
    // SetUp left 32, 0 and 0 here, so all three checks need the stored values to have arrived.
    EXPECT_EQ(MKDisplay.colour_depth, 16);
    EXPECT_EQ(MKDisplay.software_vertex_processing, 1);
    EXPECT_EQ(MKDisplay.compressed_textures, 1);
    EXPECT_EQ(std::string(gApp.settings.savePath), saves);
    EXPECT_EQ(LayoutFolder().string(), saves);
    // This test ends with a scale of 1.2 and a windowed display, and TearDown restores neither.
    g_mkDevice.aspectScale = 1.0f;
    MKWindowed = 0;
}

// A store over the size limit is not read: the program starts with the settings program's defaults, tells why once
// the world shows, and leaves the file as it was (it never writes the store).
TEST_F(ReadSettingsTest, AStoreOverTheLimitGivesTheDefaultsAndStaysAsItWas)
{
    WriteOversizedStore(storePath);
    const uint64_t before = BytesReadSoFar();
    EXPECT_EQ(ReadSettings(), 1);
    // The counter runs on from earlier reads, so only the difference counts. 65536 bytes is the 64
    // KiB limit, far below the 2 GiB file.
    EXPECT_LT(BytesReadSoFar() - before, 65536u) << "the store was read";
    EXPECT_EQ(MKScreenWidth, 800.0f);
    EXPECT_EQ(MKScreenHeight, 600.0f);
    EXPECT_EQ(MKWindowed, 0);
    EXPECT_EQ(gApp.settings.quality, 1u);
    EXPECT_STREQ(SettingsNotReadText(),
                 "SETTINGS NOT READ: File too large (over 64 KiB)\nDefault settings used; the file is kept");
    // 2 << 30 is 2147483648, one more than a 32-bit int holds, hence the unsigned long long.
    EXPECT_EQ(std::filesystem::file_size(storePath), 2ull << 30);

    WriteKey("\"dwGraphRes\"=dword:00000000\n");
    ReadSettings();
    EXPECT_STREQ(SettingsNotReadText(), "") << "a store read again leaves nothing to tell";
}

// The settings among thousands of other values are found in a few times the time a store of that size with no
// value takes.
TEST_F(ReadSettingsTest, AManyValuedStoreReadsInTimeWithItsSize)
{
    // Both values differ from the defaults of 800 wide and full screen, so the checks at the end
    // show they were found among the rest.
    const std::string many = ManyValuedStore(kSettingsKey,
                                             "\"dwGraphRes\"=dword:00000000\n\"dwWindowed\"=dword:00000001\n");
    ExpectReadInLinearTime([&](const std::string &text) { WriteStore(text); }, [] { ReadSettings(); }, many);
    EXPECT_EQ(MKScreenWidth, 640.0f);
    EXPECT_EQ(MKWindowed, 1);
    MKWindowed = 0;
}

} // namespace
