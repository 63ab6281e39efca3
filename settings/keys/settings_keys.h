/** @file settings_keys.h The start-up settings as both programs read them: names, defaults, limits.
 *
 * corvellconfig writes these values and Cmx2 reads them at start-up. Both take their names,
 * defaults and screen sizes from this one table, so a value the settings program shows
 * untouched is the value Cmx2 runs with. Nothing here needs a display or the settings
 * program's dialog.
 */
#pragma once

#include <cstddef>
#include <cstdint>

/** How a value is kept: what numbers it takes. */
enum SettingKind : uint8_t {
    SETTING_RADIO,  ///< one of choiceCount numbers from 0
    SETTING_CHECK,  ///< 0 or 1
    SETTING_SLIDER, ///< 0 to kGammaMaximum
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

/** The graphics quality's choices. */
enum GraphQuality : uint32_t {
    GRAPH_QUALITY_LOW, ///< one light, no track or vehicle detail, unlit track
    GRAPH_QUALITY_MEDIUM,
    GRAPH_QUALITY_HIGH, ///< points drawn from their whole models
};

static constexpr uint32_t kSettingCount = SETTING_COUNT;
static constexpr uint32_t kGammaMaximum = 100; ///< slider end; shown as 2.00
static constexpr size_t kSavePathSize = 260;   ///< save path with its terminator, as Cmx2 reads it
static constexpr uint32_t kResolutionCount = 8;
static constexpr uint32_t kWidescreenFirst = 5; ///< the resolutions from here on are wide

extern const char kSettingsKey[];       ///< the store key holding every value
extern const char kSavePathValueName[]; ///< "szSavePath"

/** One value of the table. */
struct SettingKey {
    const char *name;      ///< the value's name in the store
    uint32_t defaultValue; ///< taken when the value is missing or out of its range
    SettingKind kind;      ///< what numbers it takes
    uint32_t choiceCount;  ///< numbers a radio value takes; 0 for the other kinds
};

/** One screen size of the resolution choice. */
struct SettingsResolution {
    uint32_t width;         ///< pixels across
    uint32_t height;        ///< pixels down
    const char *label;      ///< the settings program's text for it
    float wideScreenFactor; ///< widening of the camera's view: 1.0 for 4:3, more for wide shapes
};

/** @return the table entry of a value; index must be below kSettingCount. */
const SettingKey &GetSettingKey(uint32_t index);

/** @return the screen size of a resolution number; index must be below kResolutionCount. */
const SettingsResolution &GetSettingsResolution(uint32_t index);

/**
 * Brings a stored number into the value's range, as both programs take it: a radio number
 * outside its choices becomes the default, a set check box becomes 1, a gamma above the
 * slider's end becomes the end.
 * @param index The value's SettingIndex.
 * @param stored The number as the store holds it.
 * @return the number the settings program shows and Cmx2 runs with.
 */
uint32_t SettingsShownValue(uint32_t index, uint32_t stored);
