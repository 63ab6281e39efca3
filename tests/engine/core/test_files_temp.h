/** @file test_files_temp.h A temporary working folder for file tests, removed afterwards. */
#pragma once

#include "platform/files/files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

/** Makes a fresh folder, makes it the working folder, and removes it with everything in it. */
struct TempWorkingFolder {
    std::string path; ///< the folder

    TempWorkingFolder()
    {
        char pattern[] = "/tmp/cmx2-files-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
        FilesSetWorkingFolder(path.c_str());
    }
    ~TempWorkingFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    /** Writes bytes to a path below the folder (host spelling), making its folders. */
    void Write(const std::string &relative, const std::vector<uint8_t> &bytes) const
    {
        std::filesystem::path full = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(full.parent_path());
        FILE *f = fopen(full.c_str(), "wb");
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    void WriteText(const std::string &relative, const std::string &text) const
    {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    /** Returns the bytes of a file below the folder (empty when missing). */
    std::string Read(const std::string &relative) const
    {
        std::string text;
        FILE *f = fopen((path + "/" + relative).c_str(), "rb");
        if (!f)
            return text;
        int c;
        while ((c = fgetc(f)) != EOF)
            text += (char)c;
        fclose(f);
        return text;
    }
};
