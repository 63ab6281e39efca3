/** @file datagen_main.cpp cmx2_datagen FOLDER: writes the complete default data set below FOLDER.
 *  Every step is deterministic, so two runs give byte-identical files. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"

#include <cstdio>

int DatagenDemoLayout(const char *root);

/** The steps in the order they run; each kind of data adds its own. */
static const DatagenStep kDatagenSteps[] = {
    {"arrow model", DatagenArrow},
    {"track scene", DatagenTrack},
    {"terrain scenes", DatagenTerrain},
    {"sounds", DatagenWriteSounds},
    {"table presets", DatagenTablePresets},
    {"table texture", DatagenTableTexture},
    {"demo layout", DatagenDemoLayout},
    {"fonts", DatagenFonts},
    {"rolling stock", DatagenStock},
    {"stock help pages", DatagenStockHelp},
    {"splash picture", DatagenSplash},
    {"room scenes", DatagenRooms},
    {"steam", DatagenSteam},
    {"scenics", DatagenScenics},
    {"frontend scene", DatagenFrontend},
    {"print header", DatagenPrintHeader},
    {"character scene", DatagenFigure},
    {"help pages", DatagenHelp},
    {"retired files", DatagenRemoveRetired},
    {nullptr, nullptr},
};
static const int kDatagenStepCount = (int)(sizeof(kDatagenSteps) / sizeof(kDatagenSteps[0])) - 1;

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cmx2_datagen FOLDER\n");
        return 2;
    }
    for (int i = 0; i < kDatagenStepCount; i++) {
        if (!kDatagenSteps[i].write(argv[1])) {
            fprintf(stderr, "cmx2_datagen: step \"%s\" failed\n", kDatagenSteps[i].name);
            return 1;
        }
    }
    return 0;
}
