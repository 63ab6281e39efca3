/** @file settings_store.h The settings in the store that Cmx2 reads at start-up.
 *
 * Two steps change the store, each ending in one atomic save: the start step repairs what is
 * missing before the dialog shows (and stands even when the user then cancels), and the OK
 * step writes what the dialog shows. The reading side alone changes nothing, so a test of
 * another reader of the store can compare against it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_model.h"

struct PlatRegistry;

/**
 * Opens the store at its usual place (CMX2_REGISTRY_FILE when set).
 * @param path Receives the store's path, for messages.
 * @param size Size of path.
 * @return the store, or null when it cannot be read.
 */
PlatRegistry *SettingsOpenStore(char *path, size_t size);

/**
 * Reads the settings as they stand, writing nothing.
 * @param store The store.
 * @param settings Receives every value, its default where the store holds no number, and the
 *        save path, empty when there is none.
 * @return a bit (1 << SettingIndex) for each value missing or not a number, and bit
 *         kSettingCount when there is no save path that fits.
 */
uint32_t SettingsRead(const PlatRegistry *store, SettingsValues &settings);

/**
 * The start step's repair in the store alone: reads the settings, writes the default of every value missing or
 * not a number and, when there is no save path, the folder followed by "/saves" (only when that fits), and saves
 * nothing.
 * @param store The store.
 * @param folder The current folder.
 * @param settings Receives the settings as they stand after the repair.
 */
void SettingsRepair(PlatRegistry *store, const char *folder, SettingsValues &settings);

/**
 * The start step: reads the settings, writes the default of every value missing or not a
 * number and, when there is no save path, the folder followed by "/saves" (only when that fits),
 * then saves the store.
 *
 * Both steps save any store that could be read: when the settings would take it over the size a store may have,
 * what the settings do not use (other values and keys) is dropped until it fits, the last in the file first.
 * @param store The store.
 * @param folder The current folder.
 * @param settings Receives the settings as stored after the repair.
 * @param dropped Receives the name of each value ("KEY\NAME") and key dropped; may be null.
 * @return 1, or 0 when the store could not be saved.
 */
int SettingsStart(PlatRegistry *store, const char *folder, SettingsValues &settings,
                  std::vector<std::string> *dropped = nullptr);

/**
 * The OK step: writes all values as shown (see SettingsShownValue) in table order, then the
 * save path when it names an existing folder and fits, then saves the store, dropping what the settings do not
 * use when it would not fit otherwise (see SettingsStart).
 * @param store The store.
 * @param settings The settings the dialog shows.
 * @param pathCheck Receives what became of the save path; may be null.
 * @param dropped Receives the name of each value ("KEY\NAME") and key dropped; may be null.
 * @return 1, or 0 when the store could not be saved.
 */
int SettingsApply(PlatRegistry *store, const SettingsValues &settings, SavePathCheck *pathCheck,
                  std::vector<std::string> *dropped = nullptr);

/**
 * What the program says when a save dropped part of the store: its path and the first names dropped.
 * @param path The store's path.
 * @param dropped The names SettingsStart or SettingsApply gave; not empty.
 */
std::string SettingsDroppedMessage(const char *path, const std::vector<std::string> &dropped);
