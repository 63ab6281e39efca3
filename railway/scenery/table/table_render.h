/** @file table_render.h The table's device buffers: the top overlay, the side skirt with the legs,
 *  and the backdrop ring. */
#pragma once

#include <cstdint>

#include "railway/scenery/table/table_geometry.h"

class GfxVertexBuffer;
class GfxIndexBuffer;
class GfxTexture;

constexpr uint32_t kTableOverlayFvf = 0x152;  ///< position, normal, diffuse, one texture coordinate
constexpr uint32_t kTableSideFvf = 0x112;     ///< position, normal, one texture coordinate
constexpr uint32_t kTableBackdropFvf = 0x142; ///< position, diffuse, one texture coordinate
constexpr int32_t kTableOverlayVertices = 3 * kTableMaxTriangles;
constexpr int32_t kTableLegVertices = 24; ///< four faces of six strip vertices
/** Lead and closing copies of every contour, a top and a bottom per vertex, and the legs. */
constexpr int32_t kTableSideVertices = 2 * kTableOutlineVertices + 2 * kTableMaxContours +
                                       kTableMaxLegs * kTableLegVertices;
constexpr int32_t kTableBackdropVertices = 10;
constexpr float kTableOverlayZ = 1.09f;
constexpr uint32_t kTableOverlayColour = 0x60FFFFFF;
constexpr float kTableSideDepth = 10.0f;  ///< the skirt hangs this far below the top
constexpr float kTableLegLength = 250.0f; ///< from the leg's top to the floor

/** One vertex of the table-top overlay. */
struct TableOverlayVertex {
    float x, y, z;    ///< position
    float nx, ny, nz; ///< normal (0, 0, -1)
    uint32_t diffuse; ///< 0x60FFFFFF
    float u, v;       ///< table-plane texture coordinates
};

/** One vertex of the side skirt or a leg. */
struct TableSideVertex {
    float x, y, z;    ///< position
    float nx, ny, nz; ///< normal
    float u, v;       ///< texture coordinates
};

/** The side strip as written to its buffer, kept in memory. */
struct TableSides {
    TableSideVertex vertices[kTableSideVertices]; ///< the skirt, then the legs
    int32_t sideCount;                            ///< skirt vertices
    int32_t totalCount;                           ///< skirt and leg vertices
};
extern TableSides gTableSides;

/** The table's device objects and flags. */
struct TableRenderState {
    GfxVertexBuffer *overlayVertices = nullptr;  ///< the top overlay, drawn by the terrain
    GfxIndexBuffer *overlayIndices = nullptr;    ///< 0 to 3 x triangles - 1
    GfxVertexBuffer *sideVertices = nullptr;     ///< the skirt and the legs
    GfxIndexBuffer *sideIndices = nullptr;       ///< 0, 1, 2, ...
    GfxVertexBuffer *backdropVertices = nullptr; ///< the ring of walls round the scene
    GfxIndexBuffer *backdropIndices = nullptr;   ///< 0 to 9
    GfxTexture *texture = nullptr;               ///< "terrain\table1"
    int32_t textureTried = 0;                    ///< the texture was asked for since the last release
    int32_t changed = 1;                         ///< the geometry must be rebuilt
    int32_t overlayNeeded = 1;                   ///< the overlay buffers were never made
    int32_t sidesNeeded = 1;                     ///< the side buffers were never made
    int32_t legsVisible = 1;                     ///< the legs are drawn (cleared when there is no room)
    int32_t overlayVertexCount = 0;              ///< vertices written to the overlay
};
extern TableRenderState gTableRender;

/** Marks the table changed, so that the next draw rebuilds its geometry. */
void SetTableChanged();
/** Shows or hides the legs (the World's room choice). */
void SetTableLegsVisible(int32_t visible);
/** The table's draw step of the 3-D view: buffers on first use, overlay refill on change, then the sides. */
void RenderTable();
/** Rebuilds the skirt and the legs when the table changed, and draws them. */
void RenderTableSides();
/** Writes the skirt and the legs of the current geometry into gTableSides. */
void BuildTableSideVertices();
/** Releases every device object of the table; a second call finds nothing. @return 1 */
int32_t ReleaseTableBuffers();
/** Recreates the buffers after a device reset and marks the table changed. @return 1 */
int32_t CreateTableBuffers();
/**
 * The overlay for the terrain to draw.
 * @return 1 with the buffers and the vertex count, 0 while the overlay does not exist
 */
int32_t GetTableOverlay(GfxVertexBuffer *&vertices, GfxIndexBuffer *&indices, int32_t &vertexCount);
