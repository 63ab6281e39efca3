/** @file sk_fuzz_check.h The save and read-back check shared by the skeleton fuzz targets. */
#pragma once

#include "animation/sk_skeleton.h"
#include "tests/animation/sk_memory_stream.h"

#include <cstdlib>

/** Saves skeleton, reads the bytes back into the empty back and saves that again; aborts unless
 *  the read succeeds and both saves are the same bytes. */
inline void SkCheckSavedSkeleton(const SkCoreSkeleton &skeleton, SkCoreSkeleton &back)
{
    SkMemoryWriteStream first;
    if (!skeleton.Save(first))
        abort();
    SkMemoryReadStream again(first.data);
    if (!back.ReadFromStream(again))
        abort();
    SkMemoryWriteStream second;
    back.Save(second);
    if (second.data != first.data)
        abort();
}
