/** @file terrain_mesh_parts.h What the terrain mesh's build shares with its fill and its table clipping:
 *  the mesh files' own header, included by nothing else. */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_masks.h"

/** A vertex while it is being clipped. */
struct ClipVertex {
    float x, y, z;
    float colour[4]; ///< a, r, g, b in [0, 1]
    float u, v;
};

/** Clips a terrain triangle to the table; the output grows as far as a curved table needs. */
void TerrainClipTriangleToTable(const ClipVertex in[3], std::vector<ClipVertex> &out);

/** Each leaf's first triangle, [leafCount] the triangle count: a leaf's triangles lie together. */
extern int32_t gTerrainLeafFirst[kTerrainMaxLeaves + 1];
/** @return 1 when the last normals pass reshaded the vertex (i, j) */
int32_t TerrainVertexReshaded(int32_t i, int32_t j);
/** Sets the shading grey of every vertex the last normals pass reshaded (every vertex after a whole pass). */
void TerrainComputeGreys(uint8_t *grey);
/** A leaf's place in the quadtree's order, the order the fill's buckets keep. */
uint32_t TerrainLeafOrder(uint32_t leaf);

/**
 * Whether a leaf's triangles must be written again: it meets the cells whose leaves may have changed,
 * or one of the vertices its triangles can use (corners, sides' midpoints, centre) changed its height,
 * shading or material.
 */
struct RefillTest {
    TerrainCellRect leaves;    ///< cells whose leaves may have changed
    TerrainCellRect vertices;  ///< round every changed vertex, far edges included
    TerrainCellRect materials; ///< vertices [i0, i1) x [j0, j1) whose material may have changed

    /** @return 1 when a vertex's shading (its normal pass) or material changed. */
    int32_t Changed(int32_t i, int32_t j) const
    {
        return TerrainVertexReshaded(i, j) ||
               (i >= materials.i0 && i < materials.i1 && j >= materials.j0 && j < materials.j1);
    }

    int32_t Dirty(uint32_t leaf) const
    {
        const int32_t x = leaf & 511, y = (leaf >> 9) & 511, s = (leaf >> 18) & 511;
        if (x < leaves.i1 && x + s > leaves.i0 && y < leaves.j1 && y + s > leaves.j0)
            return 1;
        if (x > vertices.i1 || x + s < vertices.i0 || y > vertices.j1 || y + s < vertices.j0)
            return 0;
        const int32_t h = std::max(1, s / 2);
        for (int32_t i = x; i <= x + s; i += h)
            for (int32_t j = y; j <= y + s; j += h)
                if (Changed(i, j))
                    return 1;
        return 0;
    }
};

/** Writes again the triangles of the leaves the test finds dirty, splicing them into the kept buckets. */
void TerrainRefillBuffers(const RefillTest &test);
