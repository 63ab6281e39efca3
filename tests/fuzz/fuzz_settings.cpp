/**
 * @file fuzz_settings.cpp Fuzz target for the settings program's start and OK steps over whatever the store file holds.
 *
 * After the start step every value reads back as a number and the save path is there (the default fits); a
 * second start on the repaired store changes no byte; and what OK writes from the shown values reads back as
 * shown.
 */
#include "platform/registry/plat_registry.h"
#include "settings/settings_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static char store_path[64];

static void RemoveStore()
{
    unlink(store_path);
    unlink((std::string(store_path) + ".bak").c_str()); // the copy a damaged store leaves on its first save
}

static const char *FuzzStorePath()
{
    static bool made;
    if (!made) {
        made = true;
        PlatRegistrySetQuiet(1); // a damaged store is the usual input here: its line would flood the log
        // Every input is saved, each save synced to disk: in memory where there is a memory file system.
        snprintf(store_path, sizeof(store_path), "%s/cmx2-fuzz-settings-XXXXXX",
                 access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        int fd = mkstemp(store_path);
        if (fd >= 0)
            close(fd);
        atexit(RemoveStore);
    }
    return store_path;
}

static std::string ReadAll(const char *path)
{
    std::string bytes;
    FILE *f = fopen(path, "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

/** Runs the start step on the store file; returns 0 when the store cannot be used. */
static int Start(const char *path, SettingsValues &settings)
{
    PlatRegistry *store = PlatRegistryOpen(path);
    if (!store)
        return 0;
    int started = SettingsStart(store, "/fuzz", settings);
    PlatRegistryClose(store);
    return started;
}

static uint32_t ReadBack(const char *path, SettingsValues &settings)
{
    PlatRegistry *store = PlatRegistryOpen(path);
    if (!store)
        __builtin_trap();
    uint32_t missing = SettingsRead(store, settings);
    PlatRegistryClose(store);
    return missing;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = FuzzStorePath();
    FILE *f = fopen(path, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    SettingsValues settings, stored;
    if (!Start(path, settings))
        return 0;
    if (ReadBack(path, stored) != 0)
        __builtin_trap();
    for (uint32_t i = 0; i < kSettingCount; i++)
        if (stored.values[i] != settings.values[i])
            __builtin_trap();
    if (stored.savePath != settings.savePath)
        __builtin_trap();

    const std::string repaired = ReadAll(path);
    if (!Start(path, settings) || ReadAll(path) != repaired)
        __builtin_trap();

    SettingsClampToShown(settings);
    PlatRegistry *store = PlatRegistryOpen(path);
    if (!store)
        __builtin_trap();
    int applied = SettingsApply(store, settings, nullptr);
    PlatRegistryClose(store);
    if (!applied)
        __builtin_trap();
    ReadBack(path, stored);
    for (uint32_t i = 0; i < kSettingCount; i++)
        if (stored.values[i] != settings.values[i])
            __builtin_trap();
    return 0;
}
