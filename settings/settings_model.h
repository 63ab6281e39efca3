/** @file settings_model.h The settings that corvellconfig edits and Cmx2 reads at start-up.
 *
 * Thirteen numbers and the save path. The table below is the one description of them: the
 * value's name in the store, its default, and how the dialog edits it. The dialog only shows
 * a SettingsValues record and hands the user's edits back, so everything here runs without a
 * display.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** How the dialog edits a value. */
enum SettingKind : uint8_t {
    SETTING_RADIO,  ///< a group of radio buttons; the number is the index of the chosen one
    SETTING_CHECK,  ///< a check box; 0 or 1
    SETTING_SLIDER, ///< a horizontal scale from 0 to kGammaMaximum
};

/** The values, in the order they are read and written. */
enum SettingIndex : uint32_t {
    SETTING_GRAPH_RES,
    SETTING_WINDOWED,
    SETTING_GRAPH_REFLECT,
    SETTING_GRAPH_QUALITY,
    SETTING_GAMMA,
    SETTING_VIDEO,
    SETTING_AUTO_SCROLL,
    SETTING_BIG_CONTROLLERS,
    SETTING_SOUND_ON,
    SETTING_STEAM,
    SETTING_16_BIT,
    SETTING_SOFTWARE_TL,
    SETTING_COMPRESSED_TEXTURES,
    SETTING_COUNT
};

static constexpr uint32_t kSettingCount = SETTING_COUNT;
static constexpr uint32_t kMaxSettingChoices = 8;   ///< buttons of the largest radio group
static constexpr uint32_t kGammaMaximum = 100;      ///< slider end; shown as 2.00
static constexpr size_t kSavePathSize = 260;        ///< save path with its terminator, as Cmx2 reads it
static constexpr uint32_t kResolutionCount = 8;
static constexpr uint32_t kWidescreenFirst = 5;     ///< the resolutions from here on are shown under "Widescreen"
static constexpr size_t kChecksumLineSize = 48;
static constexpr size_t kGammaTextSize = 8;

extern const char kSavePathValueName[];             ///< "szSavePath"
extern const char kSettingsVersionLine[];           ///< the version line under the controls
extern const char kSettingsDialogTitle[];           ///< the dialog's caption

/** One value of the table. */
struct SettingInfo {
    const char *name;                           ///< the value's name in the store
    uint32_t defaultValue;                      ///< written when the value is missing or not a number
    SettingKind kind;                           ///< how the dialog edits it
    const char *label;                          ///< check box text; null for the other kinds
    uint32_t choiceCount;                       ///< radio buttons; 0 for the other kinds
    const char *choices[kMaxSettingChoices];    ///< radio button texts in the order of their numbers
};

/** One screen size of the resolution group. */
struct SettingsResolution {
    uint32_t width;    ///< pixels across
    uint32_t height;   ///< pixels down
    const char *label; ///< the radio button's text
};

/** Everything the dialog shows and OK writes. */
struct SettingsValues {
    uint32_t values[kSettingCount];  ///< indexed by SettingIndex
    std::string savePath;            ///< folder for layout files; stored only when it fits kSavePathSize
};

/** @return the table entry of a value; index must be below kSettingCount. */
const SettingInfo &GetSettingInfo(uint32_t index);

/** @return the screen size of a resolution number; index must be below kResolutionCount. */
const SettingsResolution &GetSettingsResolution(uint32_t index);

/** Sets every value to its default and empties the save path. */
void SettingsSetDefaults(SettingsValues &settings);

/**
 * Brings a stored number into what its control can show: a radio number outside its group
 * becomes the group's default, a set check box becomes 1, a gamma above the slider's end
 * becomes the end. What OK writes is what is shown.
 * @param index The value's SettingIndex.
 * @param stored The number as the store holds it.
 * @return the number the control shows.
 */
uint32_t SettingsShownValue(uint32_t index, uint32_t stored);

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
    SAVE_PATH_OK,            ///< an existing folder: stored
    SAVE_PATH_NOT_A_FOLDER,  ///< names no existing folder: the stored path stays
    SAVE_PATH_TOO_LONG,      ///< does not fit the kSavePathSize bytes Cmx2 reads: refused
    SAVE_PATH_LINE_BREAK,    ///< holds a line break, which the store cannot carry: refused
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
