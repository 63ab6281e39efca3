/** @file seeds_markup.cpp Writes the seed corpus of the mark-up fuzzer: the generated help pages, a word wider than
 *  a page, and tags cut at the segment limit. */
#include <string>

#include "tests/fuzz/seed_file.h"
#include "tools/writers/help_writer.h"

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    int number = 0;
    for (const HelpFile &f : HelpFiles())
        if (!WriteSeedFile(argv[1], ++number, f.text.data(), f.text.size()))
            return 1;
    const std::string seeds[] = {
        "short " + std::string(200, 'W') + " words after it",
        "<JUSTIFY=CENTRE>" + std::string(120, 'x') + "<BR><BR><JUSTIFY=RIGHT>a b<IMAGE=0x10 WIDTH=40 HEIGHT=0>",
        "<" + std::string(300, 'T') + ">tail",
        "<A HREF=\"fuzz.txt\" TARGET=\"page\">again</A> <A HREF=\"none.txt\" TARGET=\"OTHER\"><IMAGE=20></A>",
        "<FONT=\"big yellow\"><COLOUR=0xFF00FF00>green<OVERLINKCOLOUR=0x80FFFFFF>\r\n  \t more",
    };
    for (const std::string &s : seeds)
        if (!WriteSeedFile(argv[1], ++number, s.data(), s.size()))
            return 1;
    return 0;
}
