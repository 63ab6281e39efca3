/** @file fuzz_registry.cpp Fuzz target for the settings-store reader. Whatever the file holds, reading it must not
 *  crash, and what the store saves must read back to the same store: saving twice gives the same bytes. */
#include "platform/registry/plat_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static std::string store_path;

static void RemoveStore()
{
    unlink(store_path.c_str());
    unlink((store_path + ".bak").c_str());
}

/** Every input is saved twice, each save synced to disk: in memory, where the machine has a
 *  memory file system, that costs nothing. */
static std::string FuzzStorePath()
{
    if (store_path.empty()) {
        PlatRegistrySetQuiet(1); // a damaged store is the usual input here: its line would flood the log
        char pattern[64];
        snprintf(pattern, sizeof(pattern), "%s/cmx2-fuzz-registry-XXXXXX",
                 access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        store_path = pattern;
        atexit(RemoveStore);
    }
    return store_path;
}

static std::string ReadAll(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

static int SaveAgain(const std::string &path)
{
    PlatRegistry *registry = PlatRegistryOpen(path.c_str());
    if (!registry)
        return 0;
    int saved = PlatRegistrySave(registry);
    PlatRegistryClose(registry);
    return saved;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = FuzzStorePath();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    PlatRegistry *registry = PlatRegistryOpen(path.c_str());
    if (!registry)
        return 0;
    uint32_t dword;
    char text[260];
    PlatRegistryReadDword(registry, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00",
                          "dwGraphRes", &dword);
    PlatRegistryReadString(registry, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00",
                           "szSavePath", text, sizeof(text));
    int saved = PlatRegistrySave(registry);
    PlatRegistryClose(registry);
    if (!saved)
        return 0;

    const std::string first = ReadAll(path);
    if (!SaveAgain(path))
        abort();
    if (ReadAll(path) != first)
        abort();
    return 0;
}
