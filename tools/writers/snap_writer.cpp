/** @file snap_writer.cpp Writer of the snap-point text of a scenic scene's "DAT" block. */
#include "tools/writers/snap_writer.h"

#include <cstdio>

// Gathers the heading, count and points as bare lines, then joins them, so line endings and
// comments depend only on a line's place in the list.
std::string BuildSnapText(const SnapWriterSpec &spec)
{
    std::vector<std::string> lines;
    lines.push_back("SNAP_DATA");
    int count = spec.countOverride >= 0 ? spec.countOverride : static_cast<int>(spec.points.size());
    lines.push_back(std::to_string(count));
    for (const SnapWriterPoint &p : spec.points) {
        char line[128];
        // Nine significant digits restore a float exactly; four such numbers fit well within the
        // buffer.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g", p.x, p.y, p.dx, p.dy);
        lines.push_back(line);
    }
    std::string text;
    const char *end = spec.carriageReturns ? "\r\n" : "\n";
    for (size_t k = 0; k < lines.size(); k++) {
        text += lines[k];
        if (k + 1 < lines.size() || spec.lastLineFeed)
            text += end;
        // Numbering starts at 1 with the heading, and the last line gets no comment.
        if (spec.comments && k + 1 < lines.size())
            text += std::string("# snap line ") + std::to_string(k + 1) + end;
    }
    return text;
}
