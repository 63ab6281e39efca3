/** @file seeds_lst.cpp Writes the seed corpus of the list-file fuzzer into the folder given. */
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    const char *seeds[] = {
        "scenes\\track.msf\nscenes\\*.msf\n",
        "# a list\r\n!skip\r\n\r\nscenics\\tree.msf\r\nscenics\\???.msf\r\n*.p32\r\n",
        "models\\loco01.ngm\n.\\models\\*\\*.ngm\nsounds\\world.mhw\n",
        "a?c\nabc\n",
    };
    int number = 0;
    for (const char *seed : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(++number);
        FILE *f = fopen(path.c_str(), "wb");
        if (!f)
            return 1;
        fputs(seed, f);
        fclose(f);
    }
    return 0;
}
