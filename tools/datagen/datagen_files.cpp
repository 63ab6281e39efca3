/** @file datagen_files.cpp Writing generated files below the data folder without undoing the user's work.
 *
 * The run command starts the generator before every start of the program, so a write must cost
 * nothing when nothing changed and must never replace what the user made. Data files are
 * compared first and written only when their bytes differ. A sample (a layout under "saves",
 * which the user may load, change and save again under its own name) is written only when it
 * is missing or still byte for byte a version this generator wrote earlier: those versions are
 * known by their SHA-256 checksums in kSampleVersions. Every write goes to a temporary file
 * that takes the real name only once it is whole.
 */
#include "tools/datagen/datagen.h"

#include "platform/files/files.h"

#include <sha2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

/**
 * Every sample this generator has written, by data name and SHA-256 of its bytes. When a change
 * to the generator changes a sample, add the new version's line here (the unit test
 * Datagen.EverySampleItWritesIsAKnownVersion prints it): folders that still hold an earlier,
 * untouched version then get the new one, and a sample the user changed is kept.
 */
static const DatagenSampleVersion kSampleVersions[] = {
    {"saves\\demo loop.bin", "973b43d88dc36e60eba819998877760ce75780d122c35e94ada3e86ab2e86e03"},
    {"saves\\demo loop.bin", "af6da63fc92f8dc78838b729e49d8655421fe6378a681b2a7e1f5ae13ed7787a"},
    {"saves\\demo loop.bin", "f663a19796a1f0d56e37d2f88ffe38e32cf729199d1ad8482a67ee3ec26e1a74"},
    {"saves\\demo loop.bin", "b19f5118be03a9f3cb489a60e94078028f232153a7c68565cc3f71b3fb8fcd4e"},
};
static const size_t kSampleVersionCount = sizeof(kSampleVersions) / sizeof(kSampleVersions[0]);

/** Files earlier versions wrote that none writes now: the steam locomotive once had the straight's code. */
static const char *const kRetiredFiles[] = {"scenes\\trains\\Q1001.msf", "help\\Q1001.txt"};
static const size_t kRetiredFileCount = sizeof(kRetiredFiles) / sizeof(kRetiredFiles[0]);

/** Samples live under this folder of the data names. */
static const char kSampleFolder[] = "saves\\";

const DatagenSampleVersion *DatagenKnownSamples(size_t *count)
{
    *count = kSampleVersionCount;
    return kSampleVersions;
}

int DatagenIsSample(const char *data_name)
{
    return strncmp(data_name, kSampleFolder, sizeof(kSampleFolder) - 1) == 0;
}

std::string DatagenChecksum(const void *bytes, size_t size)
{
    char text[SHA256_DIGEST_STRING_LENGTH];
    SHA256Data(static_cast<const uint8_t *>(bytes), size, text);
    return text;
}

/** @return the path of a data name below root ("a\\b.bin" is root/a/b.bin) */
static std::filesystem::path DataPath(const char *root, const char *data_name)
{
    std::string relative(data_name);
    for (char &c : relative)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(root) / relative;
}

/** Reads a whole file; 0 when there is none to read (or the name is not a regular file, which is never waited on). */
static int ReadWhole(const std::filesystem::path &path, std::string &bytes)
{
    FILE *file = FilesOpenPath(path.c_str(), "rb");
    if (!file)
        return 0;
    bytes.clear();
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    int good = !ferror(file);
    fclose(file);
    return good;
}

/** Writes the bytes under a temporary name no one can foresee and renames it into place; 1 on success. */
static int ReplaceFile(const std::filesystem::path &path, const void *bytes, size_t size)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    int reason = 0;
    FILE *file = FilesOpenPath(path.c_str(), "wb", &reason);
    if (!file) {
        fprintf(stderr, "cmx2_datagen: cannot write %s: %s\n", path.c_str(), FilesReasonText(reason));
        return 0;
    }
    if (fwrite(bytes, 1, size, file) != size) {
        FilesDiscard(file);
        fprintf(stderr, "cmx2_datagen: failed writing %s\n", path.c_str());
        return 0;
    }
    reason = FilesCommit(file);
    if (reason != 0) {
        fprintf(stderr, "cmx2_datagen: failed writing %s: %s\n", path.c_str(), FilesReasonText(reason));
        return 0;
    }
    return 1;
}

/** @return 1 when a sample's bytes are one of the listed versions of that data name */
static int IsKnownVersion(const char *data_name, const std::string &bytes, const DatagenSampleVersion *versions,
                          size_t count)
{
    const std::string checksum = DatagenChecksum(bytes.data(), bytes.size());
    for (size_t i = 0; i < count; i++)
        if (strcmp(versions[i].dataName, data_name) == 0 && checksum == versions[i].sha256)
            return 1;
    return 0;
}

int DatagenWriteFileAgainst(const char *root, const char *data_name, const void *bytes, size_t size,
                            const DatagenSampleVersion *versions, size_t count)
{
    const std::filesystem::path path = DataPath(root, data_name);
    std::string existing;
    if (!ReadWhole(path, existing))
        return ReplaceFile(path, bytes, size);
    if (existing.size() == size && memcmp(existing.data(), bytes, size) == 0)
        return 1;
    if (DatagenIsSample(data_name) && !IsKnownVersion(data_name, existing, versions, count)) {
        printf("cmx2_datagen: kept %s: it was changed after the generator wrote it\n", path.c_str());
        return 1;
    }
    return ReplaceFile(path, bytes, size);
}

int DatagenRemoveRetired(const char *root)
{
    for (size_t i = 0; i < kRetiredFileCount; i++) {
        std::error_code error;
        std::filesystem::remove(DataPath(root, kRetiredFiles[i]), error);
        if (error) {
            fprintf(stderr, "cmx2_datagen: cannot remove %s\n", kRetiredFiles[i]);
            return 0;
        }
    }
    return 1;
}

int DatagenWriteFile(const char *root, const char *data_name, const void *bytes, size_t size)
{
    return DatagenWriteFileAgainst(root, data_name, bytes, size, kSampleVersions, kSampleVersionCount);
}

int DatagenWriteFile(const char *root, const char *data_name, const std::vector<uint8_t> &bytes)
{
    return DatagenWriteFile(root, data_name, bytes.data(), bytes.size());
}
