/** @file settings_md5.cpp Feeding libmd's MD5 from a buffer or a file. */
#include "settings/settings_md5.h"

#include "platform/files/files.h"

#include <md5.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

// Finds the Cmx2 program file and computes its MD5. ComputeFileMD5 works out the two folders to
// search, SettingsFindProgramFile takes the first that holds the file, and SettingsHashFile reads
// it in chunks. A failure on the way returns 0 with the digest unwritten, so the result must be
// tested before the digest is used.
const char kMainProgramFileName[] = "Cmx2";

static constexpr size_t kHashChunkSize = 64 * 1024;

void MD5Buffer(const void *data, size_t length, uint8_t (&digest)[kMd5DigestSize])
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    MD5_CTX context;
    MD5Init(&context);
    for (size_t at = 0; at < length; at += MD5_BLOCK_LENGTH) {
        // The last piece may be short: 150 bytes go in as 64, 64 and 22.
        size_t piece = length - at < MD5_BLOCK_LENGTH ? length - at : MD5_BLOCK_LENGTH;
        MD5Update(&context, bytes + at, piece);
    }
    MD5Final(digest, &context);
}

int SettingsHashFile(const char *path, uint8_t (&digest)[kMd5DigestSize])
{
    FILE *file = FilesOpenPath(path, "rb");
    if (!file)
        return 0;
    std::vector<uint8_t> chunk(kHashChunkSize);
    MD5_CTX context;
    MD5Init(&context);
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), file)) > 0)
        MD5Update(&context, chunk.data(), got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before fclose.
    bool good = !ferror(file);
    fclose(file);
    if (!good)
        return 0;
    MD5Final(digest, &context);
    return 1;
}

int SettingsFindProgramFile(const std::string &ownFolder, const std::string &currentFolder, std::string &path)
{
    for (const std::string *folder : {&ownFolder, &currentFolder}) {
        if (folder->empty())
            continue;
        std::filesystem::path candidate = std::filesystem::path(*folder) / kMainProgramFileName;
        std::error_code error;
        // With an error code given, a folder that cannot be examined counts as not holding the
        // file instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error)) {
            path = candidate.string();
            return 1;
        }
    }
    return 0;
}

int ComputeFileMD5(uint8_t (&digest)[kMd5DigestSize])
{
    std::error_code error;
    std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string ownFolder = error ? std::string() : own.parent_path().string();
    std::string currentFolder = std::filesystem::current_path(error).string();
    std::string path;
    // By now error tells only of current_path; the outcome of read_symlink went into ownFolder.
    if (!SettingsFindProgramFile(ownFolder, error ? std::string() : currentFolder, path))
        return 0;
    return SettingsHashFile(path.c_str(), digest);
}
