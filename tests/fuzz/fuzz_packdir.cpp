/** @file fuzz_packdir.cpp Fuzzes the packed data and patch file reader and the reads of entries.
 *  Input: u32 length of the data file, the data file, then the patch file (none when empty). */
#include "engine/core/mk_files.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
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
    // A folder that is already set means an earlier input did the set-up.
    if (!fuzz_folder.empty())
        return;
    fuzz_folder = FuzzWorkingFolder("packdir");
    if (fuzz_folder.empty())
        abort();
    MKSetLogLevel(0);
    if (!freopen("/dev/null", "w", stdout))
        return;
}

// Replaces the named file in the working folder; null data removes it instead, so that a patch
// file from an earlier input cannot be paired with this one's data file.
static void WriteFile(const char *name, const uint8_t *data, size_t size)
{
    std::string path = fuzz_folder + "/" + name;
    if (!data) {
        remove(path.c_str());
        return;
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetUpOnce();
    if (size < 4)
        return 0;
    uint32_t data_length;
    memcpy(&data_length, data, 4);
    size_t rest = size - 4;
    // A length beyond the input is cut to what is there: 10 input bytes claiming 100 give a 6-byte
    // data file and no patch.
    if (data_length > rest)
        data_length = (uint32_t)rest;
    WriteFile("pack.dat", data + 4, data_length);
    size_t patch_length = rest - data_length;
    // An empty remainder is passed as null, which deletes pack.pat rather than leaving an empty
    // one.
    WriteFile("pack.pat", patch_length ? data + 4 + data_length : 0, patch_length);

    MKSSetHashMode(6);
    if (MKSFileOpenDataFile("pack.dat") && MKSFilePackedMode() != MKS_PACKED_NONE) {
        for (const char *name : {"a", "b", "scenes\\track.msf"}) {
            uint32_t length = MKSFileOpen(name);
            if (!length)
                continue;
            // Sized to the length the open reported; both reads below write into it.
            std::vector<uint8_t> buffer(length);
            MKSFileRead(buffer.data(), 0);
            MKSFileSeek(1, 2);
            MKSFileRead(buffer.data(), length);
            MKSFileAtEnd();
            MKSFileClose();
        }
    }
    // Runs even when the open failed or found no packed mode, so each input ends with the same
    // clean-up.
    MKSFileCloseDataFile();
    MKSMainBlockReset();
    return 0;
}
