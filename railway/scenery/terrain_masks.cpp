/** @file terrain_masks.cpp The footprint masks and the cap grid.
 *
 * The caps keep the drawn ground down: at the table edge and beside track laid on the table top the
 * ground ramps up from 0 by four units a cell, over a tunnel it stays high enough to roof the track,
 * and in front of a portal it lies flat. Raised track (a viaduct) only lowers a ceiling on the
 * vertices under it, applied after every cap; the stored heights are never cut, so dragging a viaduct
 * across a hill leaves the hill as it was once the viaduct moves on.
 */
#include "railway/scenery/terrain_masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "railway/scenery/terrain_grid.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

TerrainMasks gTerrainMasks;

static constexpr int32_t kRampReach = 8;
static constexpr int32_t kFootprintMargin = 2; ///< track points this near the border are ignored

int32_t TerrainRampKernel(int32_t dx, int32_t dy)
{
    int32_t d = static_cast<int32_t>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    return std::min(d, kRampReach) * 256;
}

static int32_t OnGrid(int32_t i, int32_t j) { return i >= 0 && i < kTerrainCells && j >= 0 && j < kTerrainCells; }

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

int32_t TerrainFootprintHeight(int32_t i, int32_t j)
{
    int32_t h = TerrainWord(i, j).height;
    return std::min<int32_t>(h, gTerrainMasks.ceiling[i * kTerrainCells + j]);
}

void MarkTrackFootprint()
{
    TerrainMasks &m = gTerrainMasks;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        const TrackPiece &piece = gTrackLayout.pieces[p];
        for (uint32_t r = 0; r < 4; r += 2) {
            if (r == 2 && piece.routeCount != 4) break;
            const TrackRoute &route = piece.routes[r];
            for (float t = 0.0f; t < route.length; t += 1.0f) {
                Vector4 pos, frame[3];
                EvaluateRoute(route, t, pos, frame);
                int32_t ci, cj;
                if (!TrackCell(pos, ci, cj)) continue;
                int32_t ceiling = 0;
                if (pos.z < 0.0f) ceiling = static_cast<int32_t>(std::min(-pos.z * 64.0f, 32767.0f));
                for (int32_t di = -2; di <= 2; di++)
                    for (int32_t dj = -2; dj <= 2; dj++) {
                        int32_t k = (ci + di) * kTerrainCells + cj + dj;
                        if (pos.z < 0.0f) m.ceiling[k] = static_cast<int16_t>(std::min<int32_t>(m.ceiling[k], ceiling));
                        else m.groundTrack[k] = 1;
                    }
            }
        }
    }
}

/** @return 1 when a piece may pass through a tunnel: it and both neighbours are plain track. */
static int32_t PlainTrack(const TrackPiece &piece)
{
    if (piece.routeCount >= 3) return 0;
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
            if (!(fx >= 0.0f && fx < kTerrainCells && fy >= 0.0f && fy < kTerrainCells)) return 0;
            int32_t i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
            if (TerrainFootprintHeight(i, j) < kTunnelCoverHeight) return 0;
            cells[n][0] = i, cells[n][1] = j;
            n++;
        }
    return 1;
}

void MarkTunnelCover()
{
    TerrainMasks &m = gTerrainMasks;
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++) {
        const TrackPiece &piece = gTrackLayout.pieces[p];
        if (!PlainTrack(piece)) continue;
        const TrackRoute &route = piece.routes[0];
        for (float t = 0.0f; t < route.length; t += 1.0f) {
            Vector4 pos, frame[3];
            EvaluateRoute(route, t, pos, frame);
            int32_t ci, cj;
            if (!(pos.z > -0.1f && pos.z < 0.1f) || !TrackCell(pos, ci, cj)) continue;
            int32_t high = 1;
            for (int32_t di = -2; di <= 2 && high; di++)
                for (int32_t dj = -2; dj <= 2 && high; dj++)
                    if (TerrainFootprintHeight(ci + di, cj + dj) < kTunnelCoverHeight) high = 0;
            int32_t cells[49][2];
            if (!high || !SampleTunnelCover(pos, frame, cells)) continue;
            for (const auto &cell : cells)
                for (int32_t di = -1; di <= 1; di++)
                    for (int32_t dj = -1; dj <= 1; dj++) {
                        int32_t i = cell[0] + di, j = cell[1] + dj;
                        if (!OnGrid(i, j)) continue;
                        uint16_t &count = m.tunnelCover[i * kTerrainCells + j];
                        if (count < 65535) count++;
                    }
        }
    }
}

void TerrainBuildMasks()
{
    TerrainMasks &m = gTerrainMasks;
    std::memset(m.apron, 0, sizeof m.apron);
    std::memset(m.tunnelCover, 0, sizeof m.tunnelCover);
    std::memset(m.groundTrack, 0, sizeof m.groundTrack);
    std::memset(m.mouth, 0, sizeof m.mouth);
    for (int16_t &c : m.ceiling) c = kTerrainNoCeiling;
    GetTerrainServices().tunnelClearItems();
    for (int32_t k = 0; k < kTerrainMaskCells; k++) m.cap[k] = static_cast<int16_t>(gTerrainTableMasks.cover[k]);
    MarkTrackFootprint();
    MarkTunnelCover();
    for (int32_t k = 0; k < kTerrainMaskCells; k++) {
        if (m.tunnelCover[k] != 0) m.groundTrack[k] = 0;
        if (m.groundTrack[k] != 0 && m.tunnelCover[k] == 0) m.cap[k] = 0;
    }
    for (int32_t i = 0; i < kTerrainCells - 1; i++)
        for (int32_t j = 0; j < kTerrainCells - 1; j++) {
            if (!m.groundTrack[i * kTerrainCells + j]) continue;
            for (int32_t di = -1; di <= 1; di++)
                for (int32_t dj = -1; dj <= 1; dj++)
                    if (OnGrid(i + di, j + dj) && m.tunnelCover[(i + di) * kTerrainCells + j + dj] != 0)
                        m.mouth[i * kTerrainCells + j] = 1;
        }
    GetTerrainServices().tunnelPlaceItems();
    // A ramp source whose neighbours are all sources adds nothing: a neighbour one step nearer any
    // cell it reaches reaches that cell too, no farther off. Skipping them leaves only the rims.
    static uint8_t source[kTerrainMaskCells];
    static int16_t kernelTable[2 * kRampReach][2 * kRampReach];
    for (int32_t dx = -kRampReach; dx < kRampReach; dx++)
        for (int32_t dy = -kRampReach; dy < kRampReach; dy++)
            kernelTable[dx + kRampReach][dy + kRampReach] = static_cast<int16_t>(TerrainRampKernel(dx, dy));
    for (int32_t k = 0; k < kTerrainMaskCells; k++) source[k] = m.cap[k] == 0 && gTerrainTableMasks.near[k];
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++) {
            int32_t k = i * kTerrainCells + j;
            if (!source[k]) continue;
            int32_t rim = 0;
            for (int32_t di = -1; di <= 1 && !rim; di++)
                for (int32_t dj = -1; dj <= 1 && !rim; dj++)
                    if (OnGrid(i + di, j + dj) && !source[(i + di) * kTerrainCells + j + dj]) rim = 1;
            if (!rim) continue;
            int32_t dx0 = std::max(-kRampReach, -i), dx1 = std::min(kRampReach, kTerrainCells - i);
            int32_t dy0 = std::max(-kRampReach, -j), dy1 = std::min(kRampReach, kTerrainCells - j);
            for (int32_t dx = dx0; dx < dx1; dx++) {
                int16_t *row = &m.cap[(i + dx) * kTerrainCells + j];
                const int16_t *kernel = kernelTable[dx + kRampReach] + kRampReach;
                for (int32_t dy = dy0; dy < dy1; dy++) row[dy] = std::min(row[dy], kernel[dy]);
            }
        }
    for (int32_t k = 0; k < kTerrainMaskCells; k++) {
        if (m.tunnelCover[k] != 0 && m.groundTrack[k] == 0 && m.cap[k] < kTunnelHillCap) m.cap[k] = kTunnelHillCap;
        if (m.apron[k] == kApronCell) m.cap[k] = 0;
        m.cap[k] = std::min(m.cap[k], m.ceiling[k]); // raised track: the ground stays below it
    }
}
