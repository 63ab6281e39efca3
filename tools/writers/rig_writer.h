/** @file rig_writer.h Writer of the rig text that a stock scene's "DAT" block holds. */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/** One bogie group of a rig. */
struct RigWriterGroup {
    uint32_t bogieId;               ///< id word of the bogie model; 0 writes a line without a number (no bogie)
    std::vector<uint32_t> wheelIds; ///< id words of the wheel models
    uint32_t wheelCentred;          ///< 1: the group sits at the centre of its wheels
};

/** What a rig says, and how its text is laid out. */
struct RigWriterSpec {
    std::vector<uint32_t> bodyIds;      ///< id words of the body parts
    std::vector<RigWriterGroup> groups; ///< the bogie groups
    std::vector<std::pair<int, int>>
        motion;                ///< motion lines: kind (1 coupling rod, 2 connecting rod, 3 follower), body-node number
    uint32_t countShifted = 0; ///< 1: a word line stands before the group count
    uint32_t comments = 0;     ///< 1: a comment line after every line
    uint32_t carriageReturns = 0; ///< 1: lines end with CR LF
    uint32_t lastLineFeed = 1;    ///< 0: the last line has no line feed
};

/** @return the rig text. */
std::string BuildRigText(const RigWriterSpec &spec);
