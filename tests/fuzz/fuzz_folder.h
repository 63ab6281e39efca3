/** @file fuzz_folder.h A temporary working folder for fuzz targets that read files, removed at exit. */
#pragma once

#include "platform/files/files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

/** Makes the folder /tmp/cmx2-fuzz-<stem>-XXXXXX at the first call, makes it the working folder and has it
 *  removed at exit. Returns its path (empty when it could not be made). */
inline const std::string &FuzzWorkingFolder(const char *stem)
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = std::string("/tmp/cmx2-fuzz-") + stem + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return folder;
        folder = pattern;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        FilesSetWorkingFolder(folder.c_str());
    }
    return folder;
}
