/** @file seeds_settings.cpp Writes the seed corpus of the settings fuzz target: a complete store as the settings
 *  program writes it, one with values of the wrong type and out of range, and an empty one. */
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
    WriteSeed(folder, "complete.reg",
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]\n"
              "\"dwGraphRes\"=dword:00000005\n\"dwWindowed\"=dword:00000001\n\"dwGraphReflect\"=dword:00000000\n"
              "\"dwGraphQuality\"=dword:00000002\n\"dwGamma\"=dword:00000032\n\"dwVideo\"=dword:00000000\n"
              "\"dwAutoScroll\"=dword:00000000\n\"dwBigControllers\"=dword:00000001\n\"dwSoundOn\"=dword:00000001\n"
              "\"dwSteam\"=dword:00000001\n\"dw16Bit\"=dword:00000000\n\"dwSoftwareTL\"=dword:00000000\n"
              "\"dwCompressedTextures\"=dword:00000000\n\"szSavePath\"=\"/home/user/layouts\"\n");
    WriteSeed(folder, "broken.reg",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00]\n"
              "\"dwGraphRes\"=dword:00000009\n\"dwSteam\"=\"2\"\n\"dwGamma\"=hex:01,02\n"
              "\"DWGRAPHQUALITY\"=dword:ffffffff\n\"szSavePath\"=dword:00000001\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"dwSoundOn\"=dword:00000000\n");
    WriteSeed(folder, "empty.reg", "");
    return 0;
}
