/** @file terrain_masks.cpp The footprint masks and the cap grid.
 *
 * The caps keep the drawn ground down: at the table edge and beside track laid on the table top the
 * ground ramps up from 0 by four units a cell, over a tunnel it stays high enough to roof the track,
 * and in front of a portal it lies flat. Raised track (a viaduct) only lowers a ceiling on the
 * vertices under it, applied after every cap; the stored heights are never cut, so dragging a viaduct
 * across a hill leaves the hill as it was once the viaduct moves on.
 */
#include "railway/scenery/terrain/terrain_masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_piece_key.h"
#include "railway/track/track_route.h"

TerrainMasks gTerrainMasks;

static constexpr int32_t kRampReach = 8;
static constexpr int32_t kFootprintMargin = 2; ///< track points this near the border are ignored

int32_t TerrainRampKernel(int32_t dx, int32_t dy)
{
    int32_t d = static_cast<int32_t>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    return std::min(d, kRampReach) * 256;
}

static int32_t OnGrid(int32_t i, int32_t j)
{
    return i >= 0 && i < kTerrainCells && j >= 0 && j < kTerrainCells;
}

/** @return 1 with the cell of a track point that lies far enough inside the grid. */
static int32_t TrackCell(const Vector4 &p, int32_t &ci, int32_t &cj)
{
    float fx = p.x * 0.25f + 128.0f, fy = p.y * 0.25f + 128.0f;
    if (!(fx >= kFootprintMargin && fx < kTerrainCells - kFootprintMargin && fy >= kFootprintMargin &&
          fy < kTerrainCells - kFootprintMargin))
        return 0;
    ci = static_cast<int32_t>(fx);
    cj = static_cast<int32_t>(fy);
    return 1;
}

/** Lowers a row of 2 x kRampReach caps to a row of the ramp kernel, a fixed length the compiler makes one vector step.
 */
static inline void RampRow(int16_t *__restrict row, const int16_t *__restrict kernel)
{
    for (int32_t k = 0; k < 2 * kRampReach; k++)
        row[k] = row[k] < kernel[k] ? row[k] : kernel[k];
}

int32_t TerrainFootprintHeight(int32_t i, int32_t j)
{
    int32_t h = TerrainWord(i, j).height;
    return std::min<int32_t>(h, gTerrainMasks.ceiling[i * kTerrainCells + j]);
}

/**
 * What a piece leaves on the grid, measured once from its routes and kept until the piece changes:
 * the cells within two of a sample at or below the table top, the cells under raised samples with
 * the lowest ceiling each, and the samples of route 0 level with the table top that a tunnel may
 * cover. Sampling every route a unit at a time is the costly part of the masks; a drag changes one
 * piece and leaves the others' footprints as they were.
 */
struct TunnelSample {
    Vector4 position, forward, side;
    int32_t ci, cj;
};
struct PieceFootprint {
    std::vector<int32_t> ground;                     ///< cells, each once
    std::vector<std::pair<int32_t, int16_t>> raised; ///< cells and their lowest ceiling, each cell once
    std::vector<TunnelSample> level;                 ///< route 0 samples a tunnel may cover
    TerrainCellRect cells;                           ///< round the ground and raised cells
    int32_t covered;                                 ///< the last whole build found tunnel cover over it
    int32_t points;                                  ///< points or a crossing: its neighbours' tunnels depend on it
};
static PieceFootprint sFootprints[kTrackPieceRecords];
static TrackPieceKeys sFootprintKeys;
static uint32_t sFootprintCount;             ///< records the footprints describe
static int32_t sMasksCurrent;                ///< the masks hold every footprint as kept
static int32_t sMasksCovered;                ///< some track lies under tunnel cover
static uint32_t sMasksTableBuild;            ///< the table's area-tree build the masks were made over
static uint64_t sMasksHeights;               ///< a hash of the heights they were made over
static std::vector<uint32_t> sChangedPieces; ///< records whose footprints the last update measured again
static int32_t sChangedWereDelicate;         ///< one of them was covered, raised or points before it changed

static const TerrainCellRect kNoCells = {kTerrainCells, kTerrainCells, 0, 0};

static void GrowByCell(TerrainCellRect &r, int32_t k)
{
    int32_t i = k / kTerrainCells, j = k % kTerrainCells;
    r.i0 = std::min(r.i0, i), r.j0 = std::min(r.j0, j);
    r.i1 = std::max(r.i1, i + 1), r.j1 = std::max(r.j1, j + 1);
}

static void GrowByRect(TerrainCellRect &r, const TerrainCellRect &other)
{
    if (other.i0 >= other.i1 || other.j0 >= other.j1)
        return;
    r.i0 = std::min(r.i0, other.i0), r.j0 = std::min(r.j0, other.j0);
    r.i1 = std::max(r.i1, other.i1), r.j1 = std::max(r.j1, other.j1);
}

static int32_t Inside(const TerrainCellRect &r, int32_t k)
{
    int32_t i = k / kTerrainCells, j = k % kTerrainCells;
    return i >= r.i0 && i < r.i1 && j >= r.j0 && j < r.j1;
}

static int32_t Meet(const TerrainCellRect &a, const TerrainCellRect &b)
{
    return a.i0 < b.i1 && b.i0 < a.i1 && a.j0 < b.j1 && b.j0 < a.j1;
}

/** Samples a piece's routes a unit apart and keeps what its footprint is made of. */
static void MeasureFootprint(const TrackPiece &piece, PieceFootprint &out)
{
    out.ground.clear();
    out.raised.clear();
    out.level.clear();
    out.covered = 0;
    out.points = piece.routeCount >= 3;
    for (uint32_t r = 0; r < 4; r += 2) {
        if (r == 2 && piece.routeCount != 4)
            break;
        const TrackRoute &route = piece.routes[r];
        for (float t = 0.0f; t < route.length; t += 1.0f) {
            Vector4 pos, frame[3];
            EvaluateRoute(route, t, pos, frame);
            int32_t ci, cj;
            if (!TrackCell(pos, ci, cj))
                continue;
            if (r == 0 && pos.z > -0.1f && pos.z < 0.1f)
                out.level.push_back(TunnelSample{pos, frame[0], frame[1], ci, cj});
            int16_t ceiling = pos.z < 0.0f ? static_cast<int16_t>(std::min(-pos.z * 64.0f, 32767.0f)) : 0;
            for (int32_t di = -2; di <= 2; di++)
                for (int32_t dj = -2; dj <= 2; dj++) {
                    int32_t k = (ci + di) * kTerrainCells + cj + dj;
                    if (pos.z >= 0.0f) {
                        out.ground.push_back(k);
                        continue;
                    }
                    auto same = [k](const std::pair<int32_t, int16_t> &c) { return c.first == k; };
                    auto found = std::find_if(out.raised.begin(), out.raised.end(), same);
                    if (found == out.raised.end())
                        out.raised.emplace_back(k, ceiling);
                    else
                        found->second = std::min(found->second, ceiling);
                }
        }
    }
    std::sort(out.ground.begin(), out.ground.end());
    out.ground.erase(std::unique(out.ground.begin(), out.ground.end()), out.ground.end());
    out.cells = kNoCells;
    for (int32_t k : out.ground)
        GrowByCell(out.cells, k);
    for (const auto &cell : out.raised)
        GrowByCell(out.cells, cell.first);
}

/** Measures again the footprints of the records whose pieces changed. @return round the cells they left and took */
static TerrainCellRect UpdateFootprints()
{
    TerrainCellRect changed = kNoCells;
    sChangedPieces.clear();
    sChangedWereDelicate = 0;
    auto note = [](const PieceFootprint &f) { sChangedWereDelicate |= f.covered | f.points | !f.raised.empty(); };
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        if (!TrackPieceKeyChanged(sFootprintKeys, p))
            continue;
        sChangedPieces.push_back(p);
        note(sFootprints[p]);
        GrowByRect(changed, sFootprints[p].cells);
        MeasureFootprint(gTrackLayout.pieces[p], sFootprints[p]);
        GrowByRect(changed, sFootprints[p].cells);
    }
    for (uint32_t p = gTrackLayout.pieceCount; p < sFootprintCount; p++) {
        note(sFootprints[p]);
        GrowByRect(changed, sFootprints[p].cells);
        sFootprints[p] = PieceFootprint{};
        sFootprints[p].cells = kNoCells;
        ForgetTrackPieceKey(sFootprintKeys, p);
    }
    sFootprintCount = gTrackLayout.pieceCount;
    return changed;
}

/** Marks the footprints of every piece whose cells meet the rectangle, within it. */
static void StampFootprints(const TerrainCellRect &within, int32_t whole)
{
    TerrainMasks &m = gTerrainMasks;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        const PieceFootprint &f = sFootprints[p];
        if (!whole && !Meet(f.cells, within))
            continue;
        for (int32_t k : f.ground)
            if (whole || Inside(within, k))
                m.groundTrack[k] = 1;
        for (const auto &[k, ceiling] : f.raised)
            if (whole || Inside(within, k))
                m.ceiling[k] = std::min(m.ceiling[k], ceiling);
    }
}

void MarkTrackFootprint()
{
    UpdateFootprints();
    StampFootprints(kNoCells, 1);
}

/** @return 1 when a piece may pass through a tunnel: it and both neighbours are plain track. */
static int32_t PlainTrack(const TrackPiece &piece)
{
    if (piece.routeCount >= 3)
        return 0;
    for (int32_t e = 0; e < 2; e++) {
        int32_t n = piece.connections[e].piece;
        if (n >= 0 && static_cast<uint32_t>(n) < gTrackLayout.pieceCount && gTrackLayout.pieces[n].routeCount >= 3)
            return 0;
    }
    return 1;
}

/** Samples a 12 x 12 square around a track point; every sampled cell must lie under a high hill. */
static int32_t SampleTunnelCover(const Vector4 &pos, const Vector4 frame[3], int32_t cells[49][2])
{
    int32_t n = 0;
    for (int32_t a = -6; a <= 6; a += 2)
        for (int32_t b = -6; b <= 6; b += 2) {
            float x = pos.x + a * frame[0].x + b * frame[1].x, y = pos.y + a * frame[0].y + b * frame[1].y;
            float fx = x * 0.25f + 128.0f, fy = y * 0.25f + 128.0f;
            if (!(fx >= 0.0f && fx < kTerrainCells && fy >= 0.0f && fy < kTerrainCells))
                return 0;
            int32_t i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
            if (TerrainFootprintHeight(i, j) < kTunnelCoverHeight)
                return 0;
            cells[n][0] = i, cells[n][1] = j;
            n++;
        }
    return 1;
}

/** @return 1 when some vertex stands high enough to roof a tunnel: without one no track is covered. */
static int32_t AnyTunnelHigh()
{
    for (int32_t k = 0; k < kTerrainGridWords; k++)
        if (gTerrainGrid.v[k].height >= kTunnelCoverHeight)
            return 1;
    return 0;
}

/** @return 1 when a sample lies under a hill high enough to roof it, with the cells its cover takes. */
static int32_t SampleCovered(const TunnelSample &sample, int32_t cells[49][2])
{
    for (int32_t di = -2; di <= 2; di++)
        for (int32_t dj = -2; dj <= 2; dj++)
            if (TerrainFootprintHeight(sample.ci + di, sample.cj + dj) < kTunnelCoverHeight)
                return 0;
    const Vector4 frame[3] = {sample.forward, sample.side, Vector4(0, 0, 0, 0)};
    return SampleTunnelCover(sample.position, frame, cells);
}

/** @return a hash of the grid's heights. */
static uint64_t HeightHash()
{
    return TerrainGridHash(0xFFFFu);
}

void MarkTunnelCover()
{
    TerrainMasks &m = gTerrainMasks;
    if (!AnyTunnelHigh())
        return;
    UpdateFootprints();
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        if (!PlainTrack(gTrackLayout.pieces[p]))
            continue;
        for (const TunnelSample &sample : sFootprints[p].level) {
            int32_t cells[49][2];
            if (!SampleCovered(sample, cells))
                continue;
            sFootprints[p].covered = 1;
            for (const auto &cell : cells)
                for (int32_t di = -1; di <= 1; di++)
                    for (int32_t dj = -1; dj <= 1; dj++) {
                        int32_t i = cell[0] + di, j = cell[1] + dj;
                        if (!OnGrid(i, j))
                            continue;
                        uint16_t &count = m.tunnelCover[i * kTerrainCells + j];
                        if (count < 65535)
                            count++;
                    }
        }
    }
}

/** @return 1 when a cell is a ramp source: near the table, with its cap at 0 before the ramps (track on the ground, or
 * off the table). */
static inline int32_t RampSource(int32_t k)
{
    return gTerrainTableMasks.near[k] && (gTerrainMasks.groundTrack[k] || gTerrainTableMasks.cover[k] == 0);
}

/**
 * Lowers the caps of the cells in target by the ramp of every source on a rim that reaches them.
 * A source whose neighbours are all sources adds nothing: a neighbour one step nearer any cell it
 * reaches reaches that cell too, no farther off. Skipping them leaves only the rims.
 */
static void ApplyRamps(const TerrainCellRect &target)
{
    static uint8_t source[kTerrainMaskCells];
    static int16_t kernelTable[2 * kRampReach][2 * kRampReach];
    static int32_t kernelReady = 0;
    if (!kernelReady) {
        for (int32_t dx = -kRampReach; dx < kRampReach; dx++)
            for (int32_t dy = -kRampReach; dy < kRampReach; dy++)
                kernelTable[dx + kRampReach][dy + kRampReach] = static_cast<int16_t>(TerrainRampKernel(dx, dy));
        kernelReady = 1;
    }
    TerrainMasks &m = gTerrainMasks;
    /* A source at i reaches cells i - reach to i + reach - 1; its rim test reads one cell further. */
    const int32_t si0 = std::max(0, target.i0 - kRampReach + 1), si1 = std::min(kTerrainCells, target.i1 + kRampReach);
    const int32_t sj0 = std::max(0, target.j0 - kRampReach + 1), sj1 = std::min(kTerrainCells, target.j1 + kRampReach);
    for (int32_t i = std::max(0, si0 - 1); i < std::min(kTerrainCells, si1 + 1); i++)
        for (int32_t j = std::max(0, sj0 - 1); j < std::min(kTerrainCells, sj1 + 1); j++)
            source[i * kTerrainCells + j] = static_cast<uint8_t>(RampSource(i * kTerrainCells + j));
    const int32_t whole = target.j0 == 0 && target.j1 == kTerrainCells;
    for (int32_t i = si0; i < si1; i++)
        for (int32_t j = sj0; j < sj1; j++) {
            int32_t k = i * kTerrainCells + j;
            if (!source[k])
                continue;
            int32_t rim = 0;
            for (int32_t di = -1; di <= 1 && !rim; di++)
                for (int32_t dj = -1; dj <= 1 && !rim; dj++)
                    if (OnGrid(i + di, j + dj) && !source[(i + di) * kTerrainCells + j + dj])
                        rim = 1;
            if (!rim)
                continue;
            int32_t dx0 = std::max({-kRampReach, -i, target.i0 - i}),
                    dx1 = std::min({kRampReach, kTerrainCells - i, target.i1 - i});
            int32_t dy0 = std::max({-kRampReach, -j, target.j0 - j}),
                    dy1 = std::min({kRampReach, kTerrainCells - j, target.j1 - j});
            for (int32_t dx = dx0; dx < dx1; dx++) {
                int16_t *row = &m.cap[(i + dx) * kTerrainCells + j];
                const int16_t *kernel = kernelTable[dx + kRampReach] + kRampReach;
                if (whole && dy0 == -kRampReach && dy1 == kRampReach)
                    RampRow(row - kRampReach, kernel - kRampReach); // the whole row: one vector step
                else
                    for (int32_t dy = dy0; dy < dy1; dy++)
                        row[dy] = std::min(row[dy], kernel[dy]);
            }
        }
}

/** The last rules of a cap: high over tunnel cover, 0 on a portal's apron, below raised track. */
static inline void FinishCap(int32_t k)
{
    TerrainMasks &m = gTerrainMasks;
    if (m.tunnelCover[k] != 0 && m.groundTrack[k] == 0 && m.cap[k] < kTunnelHillCap)
        m.cap[k] = kTunnelHillCap;
    if (m.apron[k] == kApronCell)
        m.cap[k] = 0;
    m.cap[k] = std::min(m.cap[k], m.ceiling[k]); // raised track: the ground stays below it
}

/** @return 1 when a ground cell stands next to tunnel cover: the mouth of a tunnel. */
static int32_t MouthAt(int32_t i, int32_t j)
{
    const TerrainMasks &m = gTerrainMasks;
    if (i >= kTerrainCells - 1 || j >= kTerrainCells - 1 || !m.groundTrack[i * kTerrainCells + j])
        return 0;
    for (int32_t di = -1; di <= 1; di++)
        for (int32_t dj = -1; dj <= 1; dj++)
            if (OnGrid(i + di, j + dj) && m.tunnelCover[(i + di) * kTerrainCells + j + dj] != 0)
                return 1;
    return 0;
}

void TerrainBuildMasks()
{
    TerrainMasks &m = gTerrainMasks;
    std::memset(m.apron, 0, sizeof m.apron);
    std::memset(m.tunnelCover, 0, sizeof m.tunnelCover);
    std::memset(m.groundTrack, 0, sizeof m.groundTrack);
    std::memset(m.mouth, 0, sizeof m.mouth);
    for (int16_t &c : m.ceiling)
        c = kTerrainNoCeiling;
    GetTerrainServices().tunnelClearItems();
    for (int32_t k = 0; k < kTerrainMaskCells; k++)
        m.cap[k] = static_cast<int16_t>(gTerrainTableMasks.cover[k]);
    MarkTrackFootprint();
    MarkTunnelCover();
    for (int32_t k = 0; k < kTerrainMaskCells; k++) {
        if (m.tunnelCover[k] != 0)
            m.groundTrack[k] = 0;
        if (m.groundTrack[k] != 0 && m.tunnelCover[k] == 0)
            m.cap[k] = 0;
    }
    for (int32_t i = 0; i < kTerrainCells - 1; i++)
        for (int32_t j = 0; j < kTerrainCells - 1; j++)
            if (MouthAt(i, j))
                m.mouth[i * kTerrainCells + j] = 1;
    GetTerrainServices().tunnelPlaceItems();
    ApplyRamps(TerrainCellRect{0, 0, kTerrainCells, kTerrainCells});
    for (int32_t k = 0; k < kTerrainMaskCells; k++)
        FinishCap(k);
    sMasksCurrent = 1;
    sMasksCovered = 0;
    for (int32_t k = 0; k < kTerrainMaskCells && !sMasksCovered; k++)
        sMasksCovered = m.tunnelCover[k] != 0;
    sMasksTableBuild = gTableTreeBuilds;
    sMasksHeights = HeightHash();
}

/**
 * @return 1 when the changed pieces may alter tunnel cover, and the masks must be built whole: one was
 * or is now covered, raised over the ground (its ceiling lowers the hills others are tested against),
 * or points or a crossing next to covered track (whether a piece counts as plain track reads its
 * neighbours).
 */
static int32_t ChangesTouchTunnels()
{
    if (!AnyTunnelHigh())
        return 0;
    if (sChangedWereDelicate)
        return 1;
    for (uint32_t p : sChangedPieces) {
        const PieceFootprint &f = sFootprints[p];
        if (!f.raised.empty() || (f.points && sMasksCovered))
            return 1;
        if (!PlainTrack(gTrackLayout.pieces[p]))
            continue;
        int32_t cells[49][2];
        for (const TunnelSample &sample : f.level)
            if (SampleCovered(sample, cells))
                return 1;
    }
    return 0;
}

int32_t TerrainUpdateMasksForTrack(TerrainCellRect &region)
{
    region = kNoCells;
    /* Only over masks without tunnel cover, the table and the heights they were made over: a piece's
     * cover then depends on that piece alone, and no changed piece gains any. */
    if (!sMasksCurrent || sMasksTableBuild != gTableTreeBuilds || HeightHash() != sMasksHeights)
        return 0;
    const TerrainCellRect changed = UpdateFootprints();
    if (ChangesTouchTunnels())
        return 0;
    if (changed.i0 >= changed.i1)
        return 1;
    /* A cap depends on the ramp sources within its kernel's reach, and a source on whether its
     * neighbours are sources: the caps a changed cell can alter lie within reach and one more. */
    const int32_t reach = kRampReach + 2;
    region = TerrainCellRect{std::max(0, changed.i0 - reach), std::max(0, changed.j0 - reach),
                             std::min(kTerrainCells, changed.i1 + reach), std::min(kTerrainCells, changed.j1 + reach)};
    if ((region.i1 - region.i0) * (region.j1 - region.j0) > kTerrainMaskCells / 4)
        return 0;
    TerrainMasks &m = gTerrainMasks;
    for (int32_t i = changed.i0; i < changed.i1; i++)
        for (int32_t j = changed.j0; j < changed.j1; j++) {
            m.groundTrack[i * kTerrainCells + j] = 0;
            m.ceiling[i * kTerrainCells + j] = kTerrainNoCeiling;
        }
    StampFootprints(changed, 0);
    for (int32_t i = changed.i0; i < changed.i1; i++)
        for (int32_t j = changed.j0; j < changed.j1; j++)
            if (m.tunnelCover[i * kTerrainCells + j] != 0)
                m.groundTrack[i * kTerrainCells + j] = 0;
    /* The portals stand where track meets cover: a changed mouth moves them, and all is built again. */
    for (int32_t i = std::max(0, changed.i0 - 1); i < std::min(kTerrainCells, changed.i1 + 1); i++)
        for (int32_t j = std::max(0, changed.j0 - 1); j < std::min(kTerrainCells, changed.j1 + 1); j++)
            if (MouthAt(i, j) != m.mouth[i * kTerrainCells + j])
                return 0;
    for (int32_t i = region.i0; i < region.i1; i++)
        for (int32_t j = region.j0; j < region.j1; j++) {
            int32_t k = i * kTerrainCells + j;
            m.cap[k] = m.groundTrack[k] && m.tunnelCover[k] == 0 ? 0
                                                                 : static_cast<int16_t>(gTerrainTableMasks.cover[k]);
        }
    ApplyRamps(region);
    for (int32_t i = region.i0; i < region.i1; i++)
        for (int32_t j = region.j0; j < region.j1; j++)
            FinishCap(i * kTerrainCells + j);
    return 1;
}

void TerrainForgetMasks()
{
    sMasksCurrent = 0;
}
