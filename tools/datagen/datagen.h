/** @file datagen.h The default data set: one writer step per kind of data, run in table order. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** One version of a sample file that the generator wrote. */
struct DatagenSampleVersion {
    const char *dataName;  ///< the sample's data name, "saves\\demo loop.bin"
    const char *sha256;    ///< the SHA-256 of that version's bytes, lower-case hex
};

/** Writes bytes to a data name below root ("models\\arrow\\arrow000.ngm" is written as
 *  root/models/arrow/arrow000.ngm), making the folders on the way, unless the file already holds
 *  those bytes. A sample the user may have changed (a layout under "saves") is replaced only when
 *  it is a version this generator wrote earlier. Returns 1 on success, also when a file was kept. */
int DatagenWriteFile(const char *root, const char *data_name, const void *bytes, size_t size);

/** The same for a byte vector. */
int DatagenWriteFile(const char *root, const char *data_name, const std::vector<uint8_t> &bytes);

/** One step of the generator: writes its files below root, returns 1 on success. */
struct DatagenStep {
    const char *name;                     ///< shown in the generator's log
    int (*write)(const char *root);       ///< the step itself
};


/** DatagenWriteFile with a given list of earlier sample versions in place of the generator's own. */
int DatagenWriteFileAgainst(const char *root, const char *data_name, const void *bytes, size_t size,
                            const DatagenSampleVersion *versions, size_t count);

/** @return whether a data name is a sample the user may change */
int DatagenIsSample(const char *data_name);

/** @return the generator's list of earlier sample versions; count receives its length */
const DatagenSampleVersion *DatagenKnownSamples(size_t *count);

/** @return the SHA-256 of bytes in lower-case hex */
std::string DatagenChecksum(const void *bytes, size_t size);
