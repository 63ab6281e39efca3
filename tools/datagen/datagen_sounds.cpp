/** @file datagen_sounds.cpp Generator step: the two sound banks. */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/sound_writer.h"

int DatagenWriteSounds(const char *root)
{
    return DatagenWriteFile(root, "sounds\\world.mhw", SoundSynthWorldBank()) &&
           DatagenWriteFile(root, "sounds\\menu.mhw", SoundSynthMenuBank());
}
