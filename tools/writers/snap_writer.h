/** @file snap_writer.h Writer of the snap-point text that a scenic scene's "DAT" block holds. */
#pragma once

#include <string>
#include <vector>

/** One snap point: where it is on the item and which way it faces, both in the item's own plane. */
struct SnapWriterPoint {
    float x, y;   ///< position
    float dx, dy; ///< direction
};

/** What a snap block says, and how its text is laid out. */
struct SnapWriterSpec {
    std::vector<SnapWriterPoint> points; ///< the snap points
    int countOverride = -1;              ///< written in place of the number of points when 0 or more
    bool comments = false;               ///< a comment line after every line
    bool carriageReturns = false;        ///< lines end with CR LF
    bool lastLineFeed = true;            ///< false: the last line has no line feed
};

/** @return the block's text; numbers are written so that they read back exactly. */
std::string BuildSnapText(const SnapWriterSpec &spec);
