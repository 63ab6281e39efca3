/** @file fuzz_lst.cpp Fuzzes list-file loading, the checks against a list and pattern matching.
 *  Input: list text; its first line also serves as a name and its second as a pattern. */
#include "engine/core/mk_filelist.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0;
    (void)quiet;
    std::string text((const char *)data, size);
    MKSLstCountNames(text.c_str());
    size_t first_break = text.find('\n');
    std::string name = text.substr(0, first_break);
    std::string pattern = first_break == std::string::npos ? "" : text.substr(first_break + 1);
    pattern = pattern.substr(0, pattern.find('\n'));
    MKSLstMatch(name.c_str(), pattern.c_str());
    MKSLstMatch(pattern.c_str(), name.c_str());

    if (MKSLoadLSTText(text.data(), (uint32_t)text.size(), "fuzz.lst")) {
        MKSCheckLSTFileForFName(name.c_str());
        MKSCheckLSTFileForFName("scenes\\track.msf");
        MKSUnloadLSTFile();
    }
    return 0;
}
