/** @file layout_changes.cpp Whether the open layout changed since it was loaded, saved or made.
 *
 * Nothing counts edits as they happen: the track, the table, the terrain, the scenery and the cameras each have
 * many ways to change, and a counter missed in one of them would lose work silently. Instead the layout is
 * digested as a save would write it, and the digest kept when it is loaded, saved or made is compared with the
 * digest of the layout when a question asks. What changes while nobody edits is left out: the ground is digested
 * by its heights and paint (not by which points the mesh last used), a train by its slot and its vehicles (not
 * where it stands or how fast it goes), a camera that follows or watches a train by what it follows (not the eye
 * the train carries along). Positions are rounded to a hundredth, so that a camera easing the last fraction
 * towards where it was asked to be changes nothing. The digest costs what a save costs less its disk: it runs
 * only when marked or asked, never each frame.
 */
#include "railway/world/layout_changes.h"

#include <cmath>
#include <cstring>

#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/world/layout_file.h"

namespace {

/** A sink that folds the bytes it is given into a 64-bit FNV-1a hash. */
class DigestSink : public LayoutSink {
public:
    uint64_t digest = 0xCBF29CE484222325ull; ///< FNV-1a's offset basis

    uint32_t Write(const uint8_t *data, size_t size) override
    {
        for (size_t i = 0; i < size; i++)
            digest = (digest ^ data[i]) * 0x100000001B3ull;
        return 1;
    }
    void Word(int64_t value) { Write(reinterpret_cast<const uint8_t *>(&value), sizeof value); }
    void Position(float value) { Word(std::isfinite(value) ? std::llround(static_cast<double>(value) * 100) : 0); }
    void Vector(const Vector4 &v)
    {
        Position(v.x);
        Position(v.y);
        Position(v.z);
    }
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

/** The trains by what an edit changes: which slots hold a train, and its vehicles in order. */
void DigestTrains(DigestSink &sink)
{
    for (uint32_t slot = 0; slot < kMaxRakes; slot++) {
        const Rake &rake = gRakes.rakes[slot];
        if (!rake.inUse)
            continue;
        sink.Word(slot);
        sink.Word(rake.vehicleCount);
        for (uint32_t i = 0; i < rake.vehicleCount && i < kMaxRakeVehicles; i++) {
            const RakeVehicle &vehicle = rake.vehicles[i];
            if (vehicle.kind)
                sink.Write(reinterpret_cast<const uint8_t *>(vehicle.kind->id),
                           strnlen(vehicle.kind->id, kStockIdSize));
            sink.Word(vehicle.reversed);
        }
    }
}

/** The cameras as the user set them: a free or overhead camera by where it was asked to be and how it turns, a
 *  camera on a train by the vehicle and its place beside it. */
void DigestCameras(DigestSink &sink)
{
    LayoutCameras cameras = {};
    GetLayoutWorldHooks().readCameras(cameras);
    for (const LayoutCamera &camera : cameras.cameras) {
        sink.Word(camera.mode);
        if (camera.mode == 2 || camera.mode == 3) {
            sink.Word(camera.rake);
            sink.Word(camera.vehicle);
            sink.Vector(camera.followOffset);
            if (camera.mode == 3)
                sink.Vector(camera.requested);
            continue;
        }
        sink.Vector(camera.requested);
        sink.Vector(camera.forward);
        sink.Vector(camera.up);
        sink.Vector(camera.overhead);
    }
}

uint64_t sMarked = 0;

} // namespace

uint64_t LayoutEditDigest()
{
    DigestSink sink;
    const LayoutSection *sections = GetLayoutSections();
    for (uint32_t id : {LAYOUT_TRACK, LAYOUT_SCENERY, LAYOUT_TABLE, LAYOUT_ROOM})
        sections[id].write(sink);
    DigestTerrain(sink);
    DigestTrains(sink);
    DigestCameras(sink);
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
