/** @file datagen_table.cpp The table presets presets\baseboard_1.bin to baseboard_6.bin, each one
 *  "POLY_BUILD" section written by the program's own section writer. */
#include <cstdio>

#include "railway/scenery/table_file.h"
#include "railway/track/track_file.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/datagen/table_presets.h"

int DatagenTablePresets(const char *root)
{
    for (int32_t n = 1; n <= kTablePresetCount; n++) {
        BuildTablePreset(n);
        LayoutBufferSink sink;
        if (!SavePolyBuild(sink)) return 0;
        char name[64];
        std::snprintf(name, sizeof name, "presets\\baseboard_%d.bin", n);
        if (!DatagenWriteFile(root, name, sink.bytes)) return 0;
    }
    ClearTablePolygons();
    return 1;
}
