/** @file test_settings_model.cpp The settings table and the texts the dialog shows. */
#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the settings table against the text functions that go with it: resolution choices,
// defaults, the gamma readout and the checksum line. The first two tests walk the table by index,
// so a row added there is covered with no change here, while the last two compare fixed inputs
// with expected text. No test leaves anything behind that another one needs.
TEST(SettingsModel, ResolutionTableMatchesItsRadioGroup)
{
    ASSERT_EQ(GetSettingKey(SETTING_GRAPH_RES).choiceCount, kResolutionCount);
    for (uint32_t i = 0; i < kResolutionCount; i++) {
        const SettingsResolution &r = GetSettingsResolution(i);
        EXPECT_EQ(std::string(SettingChoiceText(SETTING_GRAPH_RES, i)),
                  std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    EXPECT_STREQ(GetSettingsResolution(5).label, "1280x800");
    EXPECT_EQ(GetSettingsResolution(5).width, 1280u);
    EXPECT_EQ(GetSettingsResolution(5).height, 800u);
    EXPECT_EQ(GetSettingsResolution(1).width, 800u); // the first run's 800 x 600
}

TEST(SettingsModel, EveryDefaultIsShownAsItIs)
{
    for (uint32_t i = 0; i < kSettingCount; i++) {
        const SettingKey &key = GetSettingKey(i);
        // A default has to come back unchanged, or the dialog would show something other than what
        // the first run stores.
        EXPECT_EQ(SettingsShownValue(i, key.defaultValue), key.defaultValue) << key.name;
        EXPECT_EQ(key.kind == SETTING_CHECK, GetSettingInfo(i).label != nullptr) << key.name;
        EXPECT_EQ(key.kind == SETTING_RADIO, key.choiceCount > 0) << key.name;
        for (uint32_t c = 0; c < key.choiceCount; c++)
            EXPECT_NE(SettingChoiceText(i, c), nullptr) << key.name;
    }
}

TEST(SettingsModel, GammaTextRunsFromZeroToTwo)
{
    struct Case {
        uint32_t position;
        const char *text;
    } cases[] = {{0, "0.00"}, {1, "0.02"}, {50, "1.00"}, {99, "1.98"}, {100, "2.00"}, {4000000000u, "2.00"}};
    // The text is the position divided by 50, so 99 gives 1.98; a position above 100 reads as 100.
    for (const Case &c : cases) {
        char text[kGammaTextSize];
        SettingsGammaText(c.position, text);
        EXPECT_STREQ(text, c.text) << c.position;
    }
}

TEST(SettingsModel, ChecksumLineShowsTheDigestOrSaysThereIsNone)
{
    uint8_t digest[16];
    // The cast wraps the last byte: 15 * 17 + 10 = 265 becomes 0x09, the end of the expected line.
    for (int i = 0; i < 16; i++)
        digest[i] = (uint8_t)(i * 17 + 10);
    char line[kChecksumLineSize];
    SettingsChecksumLine(digest, line);
    EXPECT_STREQ(line, "Checksum 0a1b2c3d4e5f708192a3b4c5d6e7f809");
    SettingsChecksumLine(nullptr, line);
    EXPECT_EQ(strstr(line, "00000000"), nullptr) << line;
    EXPECT_NE(strstr(line, "unavailable"), nullptr) << line;
}

} // namespace
