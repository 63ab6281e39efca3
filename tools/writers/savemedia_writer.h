/** @file savemedia_writer.h Writer of save-media files: a 38-byte header of description, date and time,
 *  then the caller's data. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** What a save file holds. */
struct SaveMediaWriterSpec {
    std::string description; ///< cut to 32 bytes, zero-padded
    int day = 1;             ///< of the month
    int month = 1;
    int year = 2026;
    int hour = 0;
    int minute = 0;
    std::vector<uint8_t> data; ///< the caller's bytes after the header
};

/** @return the file's bytes. */
std::vector<uint8_t> BuildSaveMediaFile(const SaveMediaWriterSpec &spec);
