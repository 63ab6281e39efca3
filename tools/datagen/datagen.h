/** @file datagen.h The default data set: one writer step per kind of data, run in table order. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Writes bytes to a data name below root ("models\\arrow\\arrow000.ngm" is written as
 *  root/models/arrow/arrow000.ngm), making the folders on the way; returns 1 on success. */
int DatagenWriteFile(const char *root, const char *data_name, const void *bytes, size_t size);

/** The same for a byte vector. */
int DatagenWriteFile(const char *root, const char *data_name, const std::vector<uint8_t> &bytes);

/** One step of the generator: writes its files below root, returns 1 on success. */
struct DatagenStep {
    const char *name;                     ///< shown in the generator's log
    int (*write)(const char *root);       ///< the step itself
};

