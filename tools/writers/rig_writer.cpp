/** @file rig_writer.cpp Writes rig text: counts in decimal, model ids in hexadecimal, one value a line. */
#include "tools/writers/rig_writer.h"

#include <cstdio>

/** Adds one line, with the line ending and note lines the writer's settings ask for. */
static void AddLine(std::string &text, const RigWriterSpec &spec, const std::string &line)
{
    text += line;
    text += spec.carriageReturns ? "\r\n" : "\n";
    // The leading # marks where a note starts; BuildRigText searches for it when it drops the
    // final note.
    if (spec.comments)
        text += spec.carriageReturns ? "# rig note\r\n" : "# rig note\n";
}

// Eight uppercase digits padded with zeros, so 0x1A2B gives 00001A2B; the buffer has room for the
// terminator.
static std::string Hex(uint32_t id)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", id);
    return buffer;
}

std::string BuildRigText(const RigWriterSpec &spec)
{
    std::string text;
    AddLine(text, spec, std::to_string(spec.bodyIds.size()) + " body nodes");
    for (uint32_t id : spec.bodyIds)
        AddLine(text, spec, Hex(id));
    if (spec.countShifted)
        AddLine(text, spec, "bogies");
    AddLine(text, spec, std::to_string(spec.groups.size()) + " bogie groups");
    for (const RigWriterGroup &group : spec.groups) {
        // A group without a bogie still gets a line here, so its wheel count stays in the same
        // place.
        AddLine(text, spec, group.bogieId != 0 ? Hex(group.bogieId) : "none");
        AddLine(text, spec, std::to_string(group.wheelIds.size()));
        AddLine(text, spec, std::to_string(group.wheelCentred));
        for (uint32_t id : group.wheelIds)
            AddLine(text, spec, Hex(id));
    }
    for (const auto &line : spec.motion)
        AddLine(text, spec, std::to_string(line.first) + " " + std::to_string(line.second));
    // The values hold no #, so the last one found starts the final note. Cutting there and then
    // stripping CR and LF leaves the text ending on its last value; without notes only the line
    // ending goes.
    if (!spec.lastLineFeed) {
        size_t cut = text.size();
        if (spec.comments)
            cut = text.rfind('#');
        text.resize(cut);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    return text;
}
