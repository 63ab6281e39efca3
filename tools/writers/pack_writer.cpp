/** @file pack_writer.cpp Writer of packed data files and their patch files. */
#include "tools/writers/pack_writer.h"

#include "engine/core/mk_hash.h"

#include <algorithm>
#include <cstdio>

// Packs named byte blocks into one buffer and can save it to disk. BuildPackFile hashes the names,
// picks the directory order, then fills each directory entry just before appending its data.
// PutU32 only overwrites, so the directory's room must exist before the first call.
static void PutU32(std::vector<uint8_t> &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}

std::vector<uint8_t> BuildPackFile(const std::vector<PackWriterEntry> &entries, int sorted)
{
    std::vector<size_t> order(entries.size());
    std::vector<uint32_t> hashes(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        order[i] = i;
        hashes[i] = MKSHash(entries[i].name.c_str());
    }
    // A stable sort keeps entries with equal hashes in the order given.
    if (sorted)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hashes[a] < hashes[b]; });
    size_t directory_end = 4 + 12 * entries.size();
    std::vector<uint8_t> out(directory_end);
    PutU32(out, 0, (uint32_t)entries.size());
    for (size_t k = 0; k < order.size(); k++) {
        const PackWriterEntry &e = entries[order[k]];
        size_t at = 4 + 12 * k;
        PutU32(out, at, hashes[order[k]]);
        // The offset is the buffer's size before the data is appended, so this must precede the
        // insert. With two entries the first offset is 28.
        PutU32(out, at + 4, (uint32_t)out.size());
        PutU32(out, at + 8, (uint32_t)e.data.size());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

int WritePackFile(const char *path, const std::vector<PackWriterEntry> &entries, int sorted)
{
    std::vector<uint8_t> bytes = BuildPackFile(entries, sorted);
    FILE *f = fopen(path, "wb");
    if (!f)
        return 0;
    size_t written = fwrite(bytes.data(), 1, bytes.size(), f);
    int closed = fclose(f) == 0;
    // Closing can fail while flushing, so it counts too.
    return written == bytes.size() && closed;
}

std::string PackPatchName(const std::string &data_name)
{
    size_t component = data_name.find_last_of("\\/");
    // Searching after the last separator ignores dots in folders: "a.b\c.d.e" gives "a.b\c.pat".
    size_t dot = data_name.find('.', component == std::string::npos ? 0 : component + 1);
    return data_name.substr(0, dot) + ".pat";
}
