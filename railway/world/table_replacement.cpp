/** @file table_replacement.cpp What a new table would leave off it, counted, named and removed.
 *
 * The table's footprint rule is asked about the new outlines while the old table still stands (TableFootprintOf),
 * so the count and the removal see exactly what a placement on the new table would: a piece whose ballast, or an
 * item whose box, reaches further off the new top than ballast may overhang. A train counts as off when it stands
 * on a piece that is off: it goes with that piece.
 */
#include "railway/world/table_replacement.h"

#include <cstdio>
#include <string>
#include <vector>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/table/table_footprint.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_footprint.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/world_trains.h"

namespace {

/** What lies off the table: the pieces and items by index, the trains as a mask of rakes. */
struct OffTable {
    std::vector<uint32_t> pieces;
    std::vector<uint32_t> scenery;
    uint32_t trains = 0;
};

OffTable FindOffTable(const TablePolygon *outlines, int32_t count)
{
    OffTable off;
    const TableFootprintOf table(outlines, count);
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        if (!PieceFitsTable(gTrackLayout.pieces[p])) {
            off.pieces.push_back(p);
            off.trains |= gTrackLayout.pieces[p].occupancyMask;
        }
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if (!gRakes.rakes[r].inUse)
            off.trains &= ~(1u << r);
    for (uint32_t i = 0; i < GetScenicInstanceCount(); i++)
        if (!ScenicInstanceFitsTable(i))
            off.scenery.push_back(i);
    return off;
}

OffTableCount Counted(const OffTable &off)
{
    OffTableCount n;
    n.pieces = static_cast<uint32_t>(off.pieces.size());
    n.scenery = static_cast<uint32_t>(off.scenery.size());
    for (uint32_t r = 0; r < kMaxRakes; r++)
        n.trains += (off.trains >> r) & 1u;
    return n;
}

/** "1 train", "3 trains". */
std::string Many(uint32_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

OffTableCount CountOffTable(const TablePolygon *outlines, int32_t count)
{
    return Counted(FindOffTable(outlines, count));
}

OffTableCount RemoveOffTable(const TablePolygon *outlines, int32_t count)
{
    const OffTable off = FindOffTable(outlines, count);
    WorldTrains &trains = GetWorldTrains();
    for (uint32_t r = 0; r < kMaxRakes; r++)
        if ((off.trains >> r) & 1u) {
            trains.RemoveRake(r);
            trains.FreeRakeStock(r);
        }
    if (!off.pieces.empty()) {
        TrackSelection &selection = gTrackLayout.selection;
        ClearSelectionFlags();
        for (uint32_t p : off.pieces) {
            selection.flags[p] = 1;
            selection.list[selection.count++] = p;
        }
        DeleteSelection();
    }
    for (auto i = off.scenery.rbegin(); i != off.scenery.rend(); ++i)
        DeleteScenicInstance(*i);
    return Counted(off);
}

void FormatOffTableQuestion(const OffTableCount &off, const char *table, char *text, size_t size)
{
    std::vector<std::string> parts;
    if (off.pieces)
        parts.push_back(Many(off.pieces, "piece of track", "pieces of track"));
    if (off.trains)
        parts.push_back(Many(off.trains, "train", "trains"));
    if (off.scenery)
        parts.push_back(Many(off.scenery, "scenery item", "scenery items"));
    std::string list;
    for (size_t k = 0; k < parts.size(); k++)
        list += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    const bool one = parts.size() == 1 && off.pieces + off.trains + off.scenery == 1;
    std::snprintf(text, size, "%s %s off %s: remove %s?", list.c_str(), one ? "lies" : "lie", table,
                  one ? "it" : "them");
}
