/** @file settings_model.cpp The table of settings and the texts the dialog shows. */
#include "settings/settings_model.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>

const char kSavePathValueName[] = "szSavePath";
const char kSettingsVersionLine[] = "CMX2 Config App V1.4";
const char kSettingsDialogTitle[] = "CMX2 Configuration";

static constexpr SettingsResolution kResolutions[kResolutionCount] = {
    {640, 480, "640x480"},   {800, 600, "800x600"},   {1024, 768, "1024x768"},  {1280, 960, "1280x960"},
    {1600, 1200, "1600x1200"}, {1280, 800, "1280x800"}, {1680, 1050, "1680x1050"}, {1920, 1200, "1920x1200"},
};

static const SettingInfo kSettings[kSettingCount] = {
    {"dwGraphRes", 1, SETTING_RADIO, nullptr, kResolutionCount,
     {kResolutions[0].label, kResolutions[1].label, kResolutions[2].label, kResolutions[3].label,
      kResolutions[4].label, kResolutions[5].label, kResolutions[6].label, kResolutions[7].label}},
    {"dwWindowed", 0, SETTING_RADIO, nullptr, 2, {"Full Screen", "Desktop Window"}},
    {"dwGraphReflect", 0, SETTING_CHECK, "Reflections", 0, {}},
    {"dwGraphQuality", 1, SETTING_RADIO, nullptr, 3, {"Low", "Medium", "High"}},
    {"dwGamma", 50, SETTING_SLIDER, nullptr, 0, {}},
    {"dwVideo", 0, SETTING_CHECK, "Skip Intro", 0, {}},
    {"dwAutoScroll", 0, SETTING_CHECK, "Auto-scroll", 0, {}},
    {"dwBigControllers", 0, SETTING_CHECK, "Big Controllers", 0, {}},
    {"dwSoundOn", 1, SETTING_CHECK, "Sound On", 0, {}},
    {"dwSteam", 1, SETTING_RADIO, nullptr, 3, {"No Steam", "Dynamic Steam", "Full Steam"}},
    {"dw16Bit", 0, SETTING_CHECK, "16-bit rendering", 0, {}},
    {"dwSoftwareTL", 0, SETTING_CHECK, "Software T+L", 0, {}},
    {"dwCompressedTextures", 0, SETTING_CHECK, "Compressed Textures", 0, {}},
};

const SettingInfo &GetSettingInfo(uint32_t index)
{
    assert(index < kSettingCount);
    return kSettings[index];
}

const SettingsResolution &GetSettingsResolution(uint32_t index)
{
    assert(index < kResolutionCount);
    return kResolutions[index];
}

void SettingsSetDefaults(SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++) settings.values[i] = kSettings[i].defaultValue;
    settings.savePath.clear();
}

uint32_t SettingsShownValue(uint32_t index, uint32_t stored)
{
    const SettingInfo &info = GetSettingInfo(index);
    switch (info.kind) {
    case SETTING_RADIO: return stored < info.choiceCount ? stored : info.defaultValue;
    case SETTING_CHECK: return stored != 0 ? 1 : 0;
    case SETTING_SLIDER: return stored < kGammaMaximum ? stored : kGammaMaximum;
    }
    return info.defaultValue;
}

void SettingsClampToShown(SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++) settings.values[i] = SettingsShownValue(i, settings.values[i]);
}

void SettingsGammaText(uint32_t position, char (&text)[kGammaTextSize])
{
    /* Whole hundredths: printf's %f would take its decimal mark from the locale GTK sets up. */
    uint32_t hundredths = (position < kGammaMaximum ? position : kGammaMaximum) * 2;
    snprintf(text, sizeof(text), "%u.%02u", hundredths / 100, hundredths % 100);
}

void SettingsChecksumLine(const uint8_t *digest, char (&line)[kChecksumLineSize])
{
    if (!digest) {
        snprintf(line, sizeof(line), "Checksum unavailable: no Cmx2 program file");
        return;
    }
    int at = snprintf(line, sizeof(line), "Checksum ");
    for (int i = 0; i < 16; i++) at += snprintf(line + at, sizeof(line) - at, "%2.2x", digest[i]);
}

SavePathCheck SettingsCheckSavePath(const char *path)
{
    if (strpbrk(path, "\r\n")) return SAVE_PATH_LINE_BREAK;
    if (strlen(path) >= kSavePathSize) return SAVE_PATH_TOO_LONG;
    std::error_code error;
    if (!*path || !std::filesystem::is_directory(path, error)) return SAVE_PATH_NOT_A_FOLDER;
    return SAVE_PATH_OK;
}

const char *SettingsSavePathMessage(SavePathCheck check)
{
    switch (check) {
    case SAVE_PATH_TOO_LONG: return "The save path is too long (at most 259 bytes) and was not stored.";
    case SAVE_PATH_LINE_BREAK: return "The save path holds a line break and was not stored.";
    default: return nullptr;
    }
}

int SettingsDefaultSavePath(const char *folder, std::string &path)
{
    path = folder;
    path += "/saves";
    if (path.size() < kSavePathSize) return 1;
    path.clear();
    return 0;
}
