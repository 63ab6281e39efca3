/** @file settings_model.cpp The table of settings and the texts the dialog shows. */
#include "settings/settings_model.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

// Supplies the texts a settings dialog shows and decides which values and save paths are fit to
// store. Defaults and choice counts come from the key table through GetSettingKey and are joined
// to the texts here by index alone. The functions keep nothing between calls and work on the
// record or buffer passed in.
const char kSettingsVersionLine[] = "CMX2 Config App V1.4";
const char kSettingsDialogTitle[] = "CMX2 Configuration";

// Rows must stand in SettingIndex order, or a setting gets another's texts; choices left out are
// null.
static const SettingInfo kSettings[kSettingCount] = {
    {nullptr, {}}, // the resolutions' own labels
    {nullptr, {"Full Screen", "Desktop Window"}},
    {"Reflections", {}},
    {nullptr, {"Low", "Medium", "High"}},
    {nullptr, {}},
    {"Skip Intro", {}},
    {"Auto-scroll", {}},
    {"Big Controllers", {}},
    {"Sound On", {}},
    {nullptr, {"No Steam", "Dynamic Steam", "Full Steam"}},
    {"16-bit rendering", {}},
    {"Software T+L", {}},
    {"Compressed Textures", {}},
};

const SettingInfo &GetSettingInfo(uint32_t index)
{
    assert(index < kSettingCount);
    return kSettings[index];
}

const char *SettingChoiceText(uint32_t index, uint32_t choice)
{
    assert(choice < GetSettingKey(index).choiceCount);
    return index == SETTING_GRAPH_RES ? GetSettingsResolution(choice).label : GetSettingInfo(index).choices[choice];
}

void SettingsSetDefaults(SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++)
        settings.values[i] = GetSettingKey(i).defaultValue;
    settings.savePath.clear();
}

void SettingsClampToShown(SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++)
        settings.values[i] = SettingsShownValue(i, settings.values[i]);
}

void SettingsGammaText(uint32_t position, char (&text)[kGammaTextSize])
{
    /* Whole hundredths: printf's %f would take its decimal mark from the locale GTK sets up. */
    uint32_t hundredths = (position < kGammaMaximum ? position : kGammaMaximum) * 2;
    // Position 3 gives 6 hundredths, and the padded %02u makes that "0.06" rather than "0.6".
    snprintf(text, sizeof(text), "%u.%02u", hundredths / 100, hundredths % 100);
}

void SettingsChecksumLine(const uint8_t *digest, char (&line)[kChecksumLineSize])
{
    if (!digest) {
        snprintf(line, sizeof(line), "Checksum unavailable: no Cmx2 program file");
        return;
    }
    int at = snprintf(line, sizeof(line), "Checksum ");
    // The text ends at 9 + 16 * 2 = 41 characters, so with its terminator it fits the 48 bytes.
    for (int i = 0; i < 16; i++)
        at += snprintf(line + at, sizeof(line) - at, "%2.2x", digest[i]);
}

SavePathCheck SettingsCheckSavePath(const char *path)
{
    // Tested before the length, so a path failing both is reported as a line break.
    if (strpbrk(path, "\r\n"))
        return SAVE_PATH_LINE_BREAK;
    if (strlen(path) >= kSavePathSize)
        return SAVE_PATH_TOO_LONG;
    std::error_code error;
    // The error_code overload returns false on a failed lookup instead of throwing.
    if (!*path || !std::filesystem::is_directory(path, error))
        return SAVE_PATH_NOT_A_FOLDER;
    return SAVE_PATH_OK;
}

const char *SettingsSavePathMessage(SavePathCheck check)
{
    switch (check) {
        case SAVE_PATH_TOO_LONG:
            return "The save path is too long (at most 259 bytes) and was not stored.";
        case SAVE_PATH_LINE_BREAK:
            return "The save path holds a line break and was not stored.";
        // SAVE_PATH_NOT_A_FOLDER lands here too, so null does not mean the path was stored.
        default:
            return nullptr;
    }
}

int SettingsDefaultSavePath(const char *folder, std::string &path)
{
    path = folder;
    path += "/saves";
    // The folder may take at most kSavePathSize - 7 bytes: six go to "/saves" and one to the
    // terminator.
    if (path.size() < kSavePathSize)
        return 1;
    path.clear();
    return 0;
}
