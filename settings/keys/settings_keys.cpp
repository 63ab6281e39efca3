/** @file settings_keys.cpp The table of start-up settings both programs read. */
#include "settings/keys/settings_keys.h"

#include <cassert>

// Holds the fixed tables of start-up settings and screen sizes, and brings stored numbers into the
// range their entry allows. Rows are picked by position, so those of kSettings must stay in
// SettingIndex order and the wide sizes in kResolutions must start at kWidescreenFirst.
// SettingsShownValue reads an entry's kind through GetSettingKey and takes the range rule from it.
const char kSettingsKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00";
const char kSavePathValueName[] = "szSavePath";

// 1280 x 800 and 1920 x 1200 are 16:10 and 1680 x 1050 close to it: one widening serves all three.
static constexpr SettingsResolution kResolutions[kResolutionCount] = {
    {640, 480, "640x480", 1.0f},     {800, 600, "800x600", 1.0f},     {1024, 768, "1024x768", 1.0f},
    {1280, 960, "1280x960", 1.0f},   {1600, 1200, "1600x1200", 1.0f}, {1280, 800, "1280x800", 1.2f},
    {1680, 1050, "1680x1050", 1.2f}, {1920, 1200, "1920x1200", 1.2f},
};

// The first run's choices: 800 x 600, full screen, medium quality.
static constexpr SettingKey kSettings[kSettingCount] = {
    {"dwGraphRes", 1, SETTING_RADIO, kResolutionCount},
    {"dwWindowed", 0, SETTING_RADIO, 2},
    {"dwGraphReflect", 0, SETTING_CHECK, 0},
    {"dwGraphQuality", 1, SETTING_RADIO, 3},
    {"dwGamma", 50, SETTING_SLIDER, 0},
    {"dwVideo", 0, SETTING_CHECK, 0},
    {"dwAutoScroll", 0, SETTING_CHECK, 0},
    {"dwBigControllers", 0, SETTING_CHECK, 0},
    {"dwSoundOn", 1, SETTING_CHECK, 0},
    {"dwSteam", 1, SETTING_RADIO, 3},
    {"dw16Bit", 0, SETTING_CHECK, 0},
    {"dwSoftwareTL", 0, SETTING_CHECK, 0},
    {"dwCompressedTextures", 0, SETTING_CHECK, 0},
};

const SettingKey &GetSettingKey(uint32_t index)
{
    assert(index < kSettingCount);
    return kSettings[index];
}

const SettingsResolution &GetSettingsResolution(uint32_t index)
{
    assert(index < kResolutionCount);
    return kResolutions[index];
}

uint32_t SettingsShownValue(uint32_t index, uint32_t stored)
{
    const SettingKey &key = GetSettingKey(index);
    switch (key.kind) {
        case SETTING_RADIO:
            // Numbers run from 0, so choiceCount itself is already out: with eight resolutions 7
            // stays 7, while 8 becomes the default 1, 800 x 600.
            return stored < key.choiceCount ? stored : key.defaultValue;
        case SETTING_CHECK:
            return stored != 0 ? 1 : 0;
        case SETTING_SLIDER:
            // Too large a gamma goes to the nearest end, not to the default: 250 gives 100, not
            // 50.
            return stored < kGammaMaximum ? stored : kGammaMaximum;
    }
    // Reached only when kind holds none of the three enumerators.
    return key.defaultValue;
}
