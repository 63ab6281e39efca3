/** @file seeds_registry.cpp Writes the seed corpus of the settings-store fuzz target: a store as the settings program
 *  writes it, and one with the unusual forms the reader keeps. */
#include <cstdio>
#include <string>

static void WriteSeed(const std::string &folder, const char *name, const char *text)
{
    std::string path = folder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fputs(text, f);
    fclose(f);
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    WriteSeed(folder, "settings.reg",
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]\n"
              "\"dwGraphRes\"=dword:00000001\n"
              "\"dwWindowed\"=dword:00000001\n"
              "\"dwQuality\"=dword:00000000\n"
              "\"szSavePath\"=\"C:\\\\saves\\\\my \\\"layouts\\\"\"\n");
    WriteSeed(folder, "mixed.reg",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "@=\"default\"\n"
              "\"bin\"=hex:01,02,03\n"
              "; a comment\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
              "\"n\"=dword:ffffffff\r\n");
    return 0;
}
