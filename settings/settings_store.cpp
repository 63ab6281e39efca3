/** @file settings_store.cpp Reading, repairing and writing the settings in the store. */
#include "settings/settings_store.h"

#include "platform/registry/plat_registry.h"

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

int SettingsStart(PlatRegistry *store, const char *folder, SettingsValues &settings)
{
    SettingsRepair(store, folder, settings);
    return PlatRegistrySave(store);
}

int SettingsApply(PlatRegistry *store, const SettingsValues &settings, SavePathCheck *pathCheck)
{
    for (uint32_t i = 0; i < kSettingCount; i++)
        PlatRegistryWriteDword(store, kSettingsKey, GetSettingKey(i).name, SettingsShownValue(i, settings.values[i]));
    SavePathCheck check = SettingsCheckSavePath(settings.savePath.c_str());
    if (check == SAVE_PATH_OK)
        PlatRegistryWriteString(store, kSettingsKey, kSavePathValueName, settings.savePath.c_str());
    if (pathCheck)
        *pathCheck = check;
    return PlatRegistrySave(store);
}
