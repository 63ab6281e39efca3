/** @file datagen_help.cpp The help screen's pages, "help\\Nav.txt" and one file per screen. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/help_writer.h"

int DatagenHelp(const char *root)
{
    for (const HelpFile &f : HelpFiles())
        if (!DatagenWriteFile(root, f.name, f.text.data(), f.text.size()))
            return 0;
    return 1;
}
