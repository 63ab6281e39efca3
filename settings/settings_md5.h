/** @file settings_md5.h The checksum of the Cmx2 program file shown by the settings dialog.
 *
 * The digest itself is libmd's MD5 (RFC 1321); these functions only feed it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

static constexpr size_t kMd5DigestSize = 16;
extern const char kMainProgramFileName[]; ///< "Cmx2"

/**
 * MD5 of a buffer, fed to the digest in pieces of at most 64 bytes.
 * @param data The bytes; may be null when length is 0.
 * @param length Number of bytes.
 * @param digest Receives the 16 digest bytes.
 */
void MD5Buffer(const void *data, size_t length, uint8_t (&digest)[kMd5DigestSize]);

/**
 * MD5 of a file, streamed: the file is never held whole in memory.
 * @return 1, or 0 when the file cannot be opened or read (digest untouched).
 */
int SettingsHashFile(const char *path, uint8_t (&digest)[kMd5DigestSize]);

/**
 * Finds the Cmx2 program file: beside the settings program's own executable, else in the
 * current folder.
 * @param ownFolder The folder of the running executable; may be empty.
 * @param currentFolder The current folder.
 * @param path Receives the file's path.
 * @return 1 when found, 0 when neither folder holds a regular file of that name.
 */
int SettingsFindProgramFile(const std::string &ownFolder, const std::string &currentFolder, std::string &path);

/**
 * The checksum of the Cmx2 program file of this installation (see SettingsFindProgramFile).
 * @return 1, or 0 when there is no such file or it cannot be read.
 */
int ComputeFileMD5(uint8_t (&digest)[kMd5DigestSize]);
