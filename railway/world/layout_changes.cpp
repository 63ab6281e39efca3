/** @file layout_changes.cpp Whether the open layout changed since it was loaded, saved or made.
 *
 * Nothing counts edits as they happen: the track, the table, the terrain and the scenery each have many ways to
 * change, and a counter missed in one of them would lose work silently. Instead the layout is digested as a save
 * would write it, and the digest kept when it is loaded, saved or made is compared with the digest of the layout
 * when a question asks. Only what the user builds counts: the track, the table, the ground, the scenery, the room
 * and the stock put on the track. Running the railway and looking at it change nothing the user would call an
 * edit, so they are left out, though a save keeps them: where the trains stand and how fast they go, which pieces
 * they hold, how the points are set, which rakes running trains have coupled or split (the stock is digested as
 * how many vehicles of each kind stand on the track, whichever rake holds them and whichever way they face), and
 * the cameras, moved by their pads or carried by a train. The ground is digested by its heights and paint (not by
 * which points the mesh last used). The digest costs what a save costs less its disk: it runs only when marked or
 * asked, never each frame.
 */
#include "railway/world/layout_changes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_hash.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/track/track_file.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/layout_file.h"

namespace {

/** A sink that folds the bytes it is given into a 64-bit FNV-1a hash. */
class DigestSink : public LayoutSink {
public:
    uint64_t digest = MK_FNV1A64_BASIS;

    uint32_t Write(const uint8_t *data, size_t size) override
    {
        digest = MKFnv1a64(digest, data, size);
        return 1;
    }
    void Word(int64_t value) { Write(reinterpret_cast<const uint8_t *>(&value), sizeof value); }
};

/** The ground by what sculpting and painting change: heights, materials and which points were painted (not which
 *  points the mesh last used, which a rebuild of the same ground changes). */
void DigestTerrain(DigestSink &sink)
{
    for (const TerrainVertexWord &word : gTerrainGrid.v) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(word.height), static_cast<uint8_t>(word.height >> 8),
                                  word.material, static_cast<uint8_t>(word.flags & kTerrainFlagPainted)};
        sink.Write(bytes, sizeof bytes);
    }
}

/** The stock on the track by what building trains changes: how many vehicles of each kind stand there, in the
 *  kinds' order, whichever rake holds them and whichever way they face. */
void DigestStock(DigestSink &sink)
{
    std::vector<std::string> kinds;
    for (const Rake &rake : gRakes.rakes) {
        if (!rake.inUse)
            continue;
        for (uint32_t i = 0; i < rake.vehicleCount && i < kMaxRakeVehicles; i++)
            if (const StockKind *kind = rake.vehicles[i].kind)
                kinds.emplace_back(kind->id, strnlen(kind->id, kStockIdSize));
    }
    std::sort(kinds.begin(), kinds.end());
    sink.Word(static_cast<int64_t>(kinds.size()));
    for (const std::string &kind : kinds) {
        sink.Write(reinterpret_cast<const uint8_t *>(kind.data()), kind.size());
        sink.Word(0); // the end of a kind's id
    }
}

uint64_t sMarked = 0;

} // namespace

uint64_t LayoutEditDigest()
{
    DigestSink sink;
    SaveTrackEdits(sink);
    const LayoutSection *sections = GetLayoutSections();
    for (uint32_t id : {LAYOUT_SCENERY, LAYOUT_TABLE, LAYOUT_ROOM})
        sections[id].write(sink);
    DigestTerrain(sink);
    DigestStock(sink);
    return sink.digest;
}

void LayoutMarkUnchanged()
{
    sMarked = LayoutEditDigest();
}

bool LayoutChangedSinceSave()
{
    return LayoutEditDigest() != sMarked;
}
