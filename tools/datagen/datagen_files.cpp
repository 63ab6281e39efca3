/** @file datagen_files.cpp Writing generated files below the data folder. */
#include "tools/datagen/datagen.h"

#include <cstdio>
#include <filesystem>
#include <string>

int DatagenWriteFile(const char *root, const char *data_name, const void *bytes, size_t size)
{
    std::string relative(data_name);
    for (char &c : relative)
        if (c == '\\')
            c = '/';
    std::filesystem::path path = std::filesystem::path(root) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "cmx2_datagen: cannot write %s\n", path.c_str());
        return 0;
    }
    int ok = fwrite(bytes, 1, size, file) == size;
    ok = (fclose(file) == 0) && ok;
    if (!ok)
        fprintf(stderr, "cmx2_datagen: failed writing %s\n", path.c_str());
    return ok;
}

int DatagenWriteFile(const char *root, const char *data_name, const std::vector<uint8_t> &bytes)
{
    return DatagenWriteFile(root, data_name, bytes.data(), bytes.size());
}
