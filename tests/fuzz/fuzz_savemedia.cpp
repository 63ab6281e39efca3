/** @file fuzz_savemedia.cpp Fuzzes the save-file reader: the bytes are read, written back and read again
 *  (equal bytes), then stored as a save slot that a load reads through the state machine.
 *  Input: one save file. */
#include "engine/core/mk_log.h"
#include "engine/core/mk_savemedia.h"
#include "engine/core/mk_tick.h"
#include "platform/files/files.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

static std::string fuzz_folder;

static void SetUpOnce()
{
    if (!fuzz_folder.empty())
        return;
    fuzz_folder = FuzzWorkingFolder("savemedia");
    if (fuzz_folder.empty())
        abort();
    std::filesystem::create_directories(fuzz_folder + "/Saves/fz000");
    MKSetLogLevel(0);
}

/** Reads bytes, writes them back; returns the written bytes (empty when refused). */
static std::vector<uint8_t> RoundTrip(const uint8_t *data, size_t size)
{
    MKSaveMediaHeader header;
    size_t offset = 0, length = 0;
    if (!MKSaveMediaParse(data, size, &header, &offset, &length))
        return {};
    if (offset + length != size)
        abort();
    std::vector<uint8_t> out(MK_SAVE_MEDIA_HEADER_SIZE + length);
    MKSaveMediaHeaderStore(&header, out.data());
    if (length)
        memcpy(out.data() + MK_SAVE_MEDIA_HEADER_SIZE, data + offset, length);
    return out;
}

static void RunToIdle()
{
    for (int i = 0; i < 50 && MKSSaveMediaGetState() != 0; i++) {
        MKSSaveMediaSystemUpdate();
        MKSetGameTick(MKGameTick() + 11);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetUpOnce();
    std::vector<uint8_t> first = RoundTrip(data, size);
    if (!first.empty()) {
        if (first != std::vector<uint8_t>(data, data + size))
            abort();
        if (RoundTrip(first.data(), first.size()) != first)
            abort();
    }

    FILE *f = fopen((fuzz_folder + "/Saves/fz000/fz.dat").c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    std::vector<uint8_t> buffer(size + 1);
    MKSSaveMediaSystemInitialise(0, 0, 0, 0, "fuzz", "", 640, 480, 0);
    if (MKSSaveMediaLoad("fz000.dat", buffer.data(), (uint32_t)buffer.size(), 1)) {
        RunToIdle();
        if (MKSSaveMediaGetResult() == 2 && MKSSaveMediaGetDataSize() + MK_SAVE_MEDIA_HEADER_SIZE != size)
            abort();
    }
    MKSSaveMediaShutdown();
    return 0;
}
