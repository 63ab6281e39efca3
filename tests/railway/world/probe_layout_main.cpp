/** @file probe_layout_main.cpp probe_layout FILE: reads a saved layout file as a load does, without a window or
 *  the data set, and prints what the end-to-end scripts check, one record a line:
 *    pieces N
 *    piece I TYPE X Y TURN FLEXIBLE BEND RADIUS
 *                                          (TURN in degrees; BEND: how far a flexible piece's inner control
 *                                           points stand off the chord between its ends, else 0; RADIUS: the
 *                                           radius of its tightest bend, at most 9999, else 0)
 *    rakes N
 *    rake I VEHICLES X Y                     (X Y: where its first vehicle's first bogie stands)
 *    scenics N
 *    scenic I ID X Y Z TURN
 *    outlines N
 *    outline I POINTS CLOSED CURVED X0 Y0 X1 Y1 ...
 *    terrain RAISED LOWERED PAINTED        (vertices above and below the commonest height, painted vertices)
 *  A file the load would refuse prints "refused" and ends with status 1. */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "engine/core/mk_log.h"
#include "railway/scenery/table/table_file.h"
#include "railway/trains/rake_file.h"
#include "railway/world/layout_file.h"

namespace {

/** @return what the section's parser staged, null when the file lacks it */
template <typename T>
const T *Staged(const LayoutStage &stage, LayoutSectionId id)
{
    const LayoutStaged *s = stage.sections[id].get();
    return s ? &static_cast<const LayoutStagedValue<T> *>(s)->value : nullptr;
}

float Degrees(const Vector4 &forward)
{
    return std::atan2(forward.y, forward.x) * 180.0f / 3.14159265f;
}

/** The greater distance of the two inner control points from the line through the ends, in the plane. */
float Bend(const TrackPiece &piece)
{
    if (!piece.flexible)
        return 0;
    const Vector4 *p = piece.curve.controlPoints;
    const float cx = p[3].x - p[0].x, cy = p[3].y - p[0].y, length = std::sqrt(cx * cx + cy * cy);
    if (length <= 0)
        return 0;
    float most = 0;
    for (int i = 1; i <= 2; i++)
        most = std::fmax(most, std::fabs(((p[i].x - p[0].x) * cy - (p[i].y - p[0].y) * cx) / length));
    return most;
}

/** The radius of a flexible piece's tightest bend, its curve rebuilt as the load rebuilds it; at most 9999. */
float TightestBend(const TrackPiece &piece)
{
    if (!piece.flexible)
        return 0;
    FlexCurve curve;
    curve.Assign(piece.curve);
    curve.Rebuild();
    return std::fmin(curve.TightestRadius(), 9999.0f);
}

void PrintTrack(const TrackStage *track)
{
    printf("pieces %u\n", track ? track->kept : 0u);
    for (uint32_t i = 0; track && i < track->kept; i++) {
        const TrackPiece &p = track->pieces[i];
        printf("piece %u %u %.2f %.2f %.1f %u %.2f %.1f\n", i, p.type, p.position.x, p.position.y, Degrees(p.forward),
               p.flexible, Bend(p), TightestBend(p));
    }
}

void PrintTerrain(const TerrainStage *terrain)
{
    if (!terrain)
        return;
    std::map<int, int> heights;
    for (const TerrainVertexWord &w : terrain->v)
        heights[w.height]++;
    int common = 0, most = -1;
    for (const auto &[h, n] : heights)
        if (n > most)
            common = h, most = n;
    int raised = 0, lowered = 0, painted = 0;
    for (const TerrainVertexWord &w : terrain->v) {
        raised += w.height > common;
        lowered += w.height < common;
        painted += (w.flags & kTerrainFlagPainted) != 0;
    }
    printf("terrain %d %d %d\n", raised, lowered, painted);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: probe_layout FILE\n");
        return 2;
    }
    MKSetLogLevel(0);
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LayoutStage stage;
    if (bytes.empty() || !LayoutParse(bytes.data(), bytes.size(), stage)) {
        printf("refused\n");
        return 1;
    }
    PrintTrack(Staged<TrackStage>(stage, LAYOUT_TRACK));
    const RakeStage *rakes = Staged<RakeStage>(stage, LAYOUT_TRAINS);
    printf("rakes %u\n", rakes ? rakes->rakeCount : 0u);
    for (uint32_t i = 0; rakes && i < rakes->rakeCount; i++) {
        const Rake &rake = rakes->rakes[i].rake;
        const Vector4 &at = rake.vehicles[0].bogies[0].position;
        printf("rake %u %u %.2f %.2f\n", i, rake.vehicleCount, at.x, at.y);
    }
    const ScenicStage *scenics = Staged<ScenicStage>(stage, LAYOUT_SCENERY);
    printf("scenics %u\n", scenics ? scenics->count : 0u);
    for (uint32_t i = 0; scenics && i < scenics->count; i++) {
        const StagedScenic &s = scenics->items[i];
        printf("scenic %u %s %.2f %.2f %.2f %.1f\n", i, s.id, s.position.x, s.position.y, s.position.z, s.rotation);
    }
    const PolyBuildStage *table = Staged<PolyBuildStage>(stage, LAYOUT_TABLE);
    printf("outlines %d\n", table ? table->count : 0);
    for (int32_t i = 0; table && i < table->count; i++) {
        const TablePolygon &o = table->outlines[i];
        int curved = 0;
        for (int32_t k = 0; k < o.count; k++)
            curved += o.IsCurvedEdge(k) ? 1 : 0;
        printf("outline %d %d %d %d", i, o.count, o.closed, curved);
        for (int32_t k = 0; k < o.count; k++)
            printf(" %.1f %.1f", o.points[k].x, o.points[k].y);
        printf("\n");
    }
    PrintTerrain(Staged<TerrainStage>(stage, LAYOUT_TERRAIN));
    return 0;
}
