/** @file settings_model.h The settings that corvellconfig edits and Cmx2 reads at start-up.
 *
 * Thirteen numbers and the save path. Their names, defaults and ranges are the key table both
 * programs read (settings_keys.h); this adds how the dialog shows them. The dialog only shows
 * a SettingsValues record and hands the user's edits back, so everything here runs without a
 * display.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/keys/settings_keys.h"

static constexpr uint32_t kMaxSettingChoices = 8; ///< buttons of the largest radio group
static constexpr size_t kChecksumLineSize = 48;
static constexpr size_t kGammaTextSize = 8;

extern const char kSettingsVersionLine[]; ///< the version line under the controls
extern const char kSettingsDialogTitle[]; ///< the dialog's caption

/** How the dialog shows one value; its name, default and range are its SettingKey. */
struct SettingInfo {
    const char *label;                       ///< check box text; null for the other kinds
    const char *choices[kMaxSettingChoices]; ///< radio button texts in the order of their numbers
};

/** Everything the dialog shows and OK writes. */
struct SettingsValues {
    uint32_t values[kSettingCount]; ///< indexed by SettingIndex
    std::string savePath;           ///< folder for layout files; stored only when it fits kSavePathSize
};

/** @return how the dialog shows a value; index must be below kSettingCount. */
const SettingInfo &GetSettingInfo(uint32_t index);

/** @return the text of a radio value's button; choice must be below the value's choiceCount. */
const char *SettingChoiceText(uint32_t index, uint32_t choice);

/** Sets every value to its default and empties the save path. */
void SettingsSetDefaults(SettingsValues &settings);

/** Applies SettingsShownValue to every value of the record. */
void SettingsClampToShown(SettingsValues &settings);

/**
 * Writes the gamma text for a slider position: position x 0.02 with two decimals, "0.00" to
 * "2.00", always with a point whatever the user's locale.
 */
void SettingsGammaText(uint32_t position, char (&text)[kGammaTextSize]);

/**
 * Writes the checksum line: "Checksum " and the 16 digest bytes in lower-case hex, or a line
 * saying the checksum is unavailable when digest is null.
 */
void SettingsChecksumLine(const uint8_t *digest, char (&line)[kChecksumLineSize]);

/** What becomes of a save path when OK is pressed. */
enum SavePathCheck {
    SAVE_PATH_OK,           ///< an existing folder: stored
    SAVE_PATH_NOT_A_FOLDER, ///< names no existing folder: the stored path stays
    SAVE_PATH_TOO_LONG,     ///< does not fit the kSavePathSize bytes Cmx2 reads: refused
    SAVE_PATH_LINE_BREAK,   ///< holds a line break, which the store cannot carry: refused
};

/** @return whether a path can be stored; only SAVE_PATH_OK can. */
SavePathCheck SettingsCheckSavePath(const char *path);

/** @return the text the dialog shows for a refused path, or null when there is nothing to say. */
const char *SettingsSavePathMessage(SavePathCheck check);

/**
 * Forms the default save path: the folder followed by "/saves".
 * @return 1, or 0 when the result would not fit kSavePathSize with its terminator (path is then emptied).
 */
int SettingsDefaultSavePath(const char *folder, std::string &path);
