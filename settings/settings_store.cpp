/** @file settings_store.cpp Reading, repairing and writing the settings in the store. */
#include "settings/settings_store.h"

#include "platform/registry/plat_registry.h"

#include <strings.h>

#include <cstdio>

PlatRegistry *SettingsOpenStore(char *path, size_t size)
{
    if (!PlatRegistryDefaultPath(path, size)) {
        snprintf(path, size, "(path too long)");
        return nullptr;
    }
    return PlatRegistryOpen(path);
}

uint32_t SettingsRead(const PlatRegistry *store, SettingsValues &settings)
{
    SettingsSetDefaults(settings);
    uint32_t missing = 0;
    for (uint32_t i = 0; i < kSettingCount; i++) {
        const char *name = GetSettingKey(i).name;
        if (PlatRegistryValueType(store, kSettingsKey, name) != PLAT_REG_DWORD ||
            !PlatRegistryReadDword(store, kSettingsKey, name, &settings.values[i]))
            missing |= 1u << i;
    }
    char path[kSavePathSize];
    if (PlatRegistryReadString(store, kSettingsKey, kSavePathValueName, path, sizeof(path)))
        settings.savePath = path;
    else
        missing |= 1u << kSettingCount;
    return missing;
}

void SettingsRepair(PlatRegistry *store, const char *folder, SettingsValues &settings)
{
    uint32_t missing = SettingsRead(store, settings);
    PlatRegistryCreateKey(store, kSettingsKey);
    for (uint32_t i = 0; i < kSettingCount; i++)
        if (missing & (1u << i))
            PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(i).name, settings.values[i]);
    if (missing & (1u << kSettingCount)) {
        /* A folder too long for the path is left unstored rather than cut: a cut path would
         * name some other folder. The dialog then shows an empty path. */
        if (SettingsDefaultSavePath(folder, settings.savePath) &&
            !PlatRegistryWriteString(store, kSettingsKey, kSavePathValueName, settings.savePath.c_str()))
            settings.savePath.clear();
    }
}

/** @return true for the settings key and the values of it that the settings read */
static bool SettingsKnown(const char *key, const char *name)
{
    if (strcasecmp(key, kSettingsKey) != 0)
        return false;
    if (name == nullptr || strcasecmp(name, kSavePathValueName) == 0)
        return true;
    for (uint32_t i = 0; i < kSettingCount; i++)
        if (strcasecmp(name, GetSettingKey(i).name) == 0)
            return true;
    return false;
}

/** Saves the store, first dropping what the settings do not use when it would not fit otherwise. */
static int SettingsSave(PlatRegistry *store, std::vector<std::string> *dropped)
{
    std::vector<std::string> names;
    PlatRegistryFit(store, SettingsKnown, &names); // a store that still does not fit is refused by the save
    if (dropped)
        dropped->insert(dropped->end(), names.begin(), names.end());
    return PlatRegistrySave(store);
}

int SettingsStart(PlatRegistry *store, const char *folder, SettingsValues &settings, std::vector<std::string> *dropped)
{
    SettingsRepair(store, folder, settings);
    return SettingsSave(store, dropped);
}

int SettingsApply(PlatRegistry *store, const SettingsValues &settings, SavePathCheck *pathCheck,
                  std::vector<std::string> *dropped)
{
    for (uint32_t i = 0; i < kSettingCount; i++)
        PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(i).name, SettingsShownValue(i, settings.values[i]));
    SavePathCheck check = SettingsCheckSavePath(settings.savePath.c_str());
    if (check == SAVE_PATH_OK)
        PlatRegistryWriteString(store, kSettingsKey, kSavePathValueName, settings.savePath.c_str());
    if (pathCheck)
        *pathCheck = check;
    return SettingsSave(store, dropped);
}

std::string SettingsDroppedMessage(const char *path, const std::vector<std::string> &dropped)
{
    static constexpr size_t kNamesShown = 5;
    std::string text = std::string("The settings store ") + path + " would have grown over " +
                       std::to_string(kPlatRegistryLargestFile / 1024) + " KiB with the settings, so " +
                       std::to_string(dropped.size()) + (dropped.size() == 1 ? " entry" : " entries") +
                       " they do not use " + (dropped.size() == 1 ? "was" : "were") + " left out of it: ";
    for (size_t i = 0; i < dropped.size() && i < kNamesShown; i++)
        text += (i > 0 ? ", " : "") + dropped[i];
    if (dropped.size() > kNamesShown)
        text += " and " + std::to_string(dropped.size() - kNamesShown) + " more";
    return text + ".";
}
