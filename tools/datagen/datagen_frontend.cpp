/** @file datagen_frontend.cpp The frontend scene, the screens' texture bank. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/frontend_writer.h"

int DatagenFrontend(const char *root)
{
    return DatagenWriteFile(root, "scenes\\frontend.msf", BuildFrontendScene());
}
