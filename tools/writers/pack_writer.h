/** @file pack_writer.h Writer of packed data files and their patch files. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One file to pack: its name (hashed with MKSHash in the current mode) and its bytes. */
struct PackWriterEntry {
    std::string name;          ///< data name, e.g. "scenes\track.msf"
    std::vector<uint8_t> data; ///< contents
};

/** Returns the bytes of a packed file holding entries: a u32 count, 12-byte directory entries
 *  (hash, offset, size) and the data. With sorted set the directory is in rising hash order,
 *  otherwise in the order given. */
std::vector<uint8_t> BuildPackFile(const std::vector<PackWriterEntry> &entries, int sorted);

/** Writes BuildPackFile's bytes to a path of the host; returns 1 on success. */
int WritePackFile(const char *path, const std::vector<PackWriterEntry> &entries, int sorted);

/** Returns the name of the patch file that goes with a data file's name. */
std::string PackPatchName(const std::string &data_name);
