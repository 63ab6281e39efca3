/** @file bench_run_folder.h The folder of its own that a benchmark runs the program in.
 *
 * The program takes its single-instance lock in the runtime folder, and trusts only one that is its user's alone:
 * a folder made with mode 0700 under a name no one can foresee. So two benchmarks started together each hold their
 * own lock and both run, where a folder that others could enter would send both to the one lock folder the user
 * shares, and the second copy would end. Its message boxes only write to standard error: nobody is there to press
 * OK, and a box would hold the benchmark until someone did.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

/**
 * Makes the folder in the temporary folder, named tag and six random characters, and makes it the runtime folder
 * and the home of the settings store ("registry.reg") of every run of the program in this process.
 * @return the folder, or an empty path when it could not be made
 */
inline std::filesystem::path BenchRunFolder(const char *tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::filesystem::path folder = pattern;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("CMX2_REGISTRY_FILE", (folder / "registry.reg").c_str(), 1);
    setenv("CMX2_NO_MESSAGE_BOXES", "1", 1);
    return folder;
}
