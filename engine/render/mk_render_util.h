/** @file mk_render_util.h Small helpers the renderer's loaders share. */
#pragma once

#include <cstddef>
#include <cstdint>

/** Reads a data file whole into a new XAlloc block without logging a missing file; returns its
 *  size and the block, or 0 and null. */
uint32_t MKReadWholeFile(const char *name, void **out_block);
