/** @file table_geometry.h The table top as triangles and as a quadtree of covered squares, and the legs. */
#pragma once

#include <cstdint>

#include "railway/scenery/table/table_polygon.h"

constexpr int32_t kTableGridSize =
    512; ///< the table grid: 2-cm units, table point (x, y) at (x / 2 + 255, y / 2 + 255)
constexpr int32_t kTableMaxContours = 16; ///< one per closed outline
/** Gathered vertices of ten outlines with every edge curved. */
constexpr int32_t kTableOutlineVertices = kMaxTablePolygons * kTableMaxExpandedPoints;
/** Gathered vertices with room for the tessellator's combined ones (crossing outlines). */
constexpr int32_t kTableMaxVertices = 4096;
constexpr int32_t kTableMaxTriangles = 2 * kTableMaxVertices; ///< a triangulation of v points has fewer than 2v
/** Quadtree nodes of a tree split down to single grid units everywhere: 1 + 4 + ... + 4^9. */
constexpr int32_t kTableMaxNodes = (1 << 20) / 3 + 1;
constexpr int32_t kTableMaxLegs = 64;    ///< one under each outer corner, and a frame of up to eight
constexpr float kTableLegHeight = 10.0f; ///< z of a leg's top

/** One contour: a closed outline's expanded points, the last repeating the first. */
struct TableContour {
    int32_t first; ///< index of its first gathered vertex
    int32_t last;  ///< index of its last (the closing copy)
};

/** The outlines gathered for the tessellator and its triangles, in table-grid units. */
struct TableOutlineMesh {
    float x[kTableMaxVertices];               ///< vertex x, grid units
    float y[kTableMaxVertices];               ///< vertex y, grid units
    int32_t vertexCount;                      ///< outline vertices, then combined ones
    TableContour contours[kTableMaxContours]; ///< one per closed outline
    int32_t contourCount;                     ///< contours in use
    int32_t triangles[kTableMaxTriangles][3]; ///< vertex indices of each triangle
    int32_t triangleCount;                    ///< triangles in use
};
extern TableOutlineMesh gTableMesh;

/** A square of the table grid classed by how much of it the table covers. */
struct TableAreaNode {
    int32_t children[4]; ///< (x, y), (x + half, y), (x, y + half), (x + half, y + half); 0 none
    uint16_t x, y;       ///< grid position of the square
    uint16_t size;       ///< side length, 512 at the root
    uint8_t leaf;        ///< no children are looked at
    uint8_t full;        ///< the table covers the square
    int32_t parent;      ///< parent node, 0 for the root
};

/** The quadtree over the table grid; node 0 is the root. */
struct TableAreaTree {
    TableAreaNode nodes[kTableMaxNodes]; ///< the pool
    int32_t nodeCount;                   ///< nodes in use
};
extern TableAreaTree gTableTree;
/** Builds of the area tree so far: what was learnt from the tree holds while this stays the same. */
extern uint32_t gTableTreeBuilds;

/** One leg of the table. */
struct TableLeg {
    Vector4 position; ///< top of the leg in table units, z = 10
    int32_t active;   ///< the leg is drawn
};

/** The legs placed for the current geometry. */
struct TableLegs {
    TableLeg legs[kTableMaxLegs]; ///< one under each outer corner, then those of the frame round the table
    int32_t count;                ///< legs placed, every one active
};
extern TableLegs gTableLegs;

/** Gathers the closed outlines, tessellates them and builds the quadtree. */
void BuildTableGeometry();
/**
 * Gathers the closed ones of count outlines into a mesh as its contours, one each, coincident vertices nudged
 * apart: what the tessellator is handed, and what the footprint rule reads. The mesh is left with no triangles.
 */
void GatherTableContours(const TablePolygon *outlines, int32_t count, TableOutlineMesh &mesh);
/** Triangulates the gathered outlines with the GLU tessellator into gTableMesh. */
void TessellateTableOutline();
/** @return the area of a triangle clipped to the square [x, x + size] x [y, y + size]. */
double TableTriangleClippedArea(const float tx[3], const float ty[3], float x, float y, float size);
/**
 * Classes a square of the table grid.
 * @return 0 not covered at all, 1 covered whole, 2 partly covered
 */
int32_t TableAreaQuery(int32_t x, int32_t y, int32_t size);
/** @return the world coordinate of a table-grid coordinate, as every mesh made from the grid stands. */
float GridToTable(float g);
/** Places a leg under every outer corner of every outline, and legs along the table's frame where none stands
 *  near: each as near the edge as it stands wholly under the top. */
void PlaceTableLegs();

/** @return 1 when a world point (x, y) lies on the table top as it is drawn; 0 off it or with no table */
int32_t TableTopContains(float x, float y);
/**
 * Moves a world point that lies off the table top onto it: to the nearest point of its edge, then inset by up
 * to margin units along the way it came, as far as the inset point is still on the table.
 * @return 1 when the point was moved; 0 when it was on the table already or there is no table
 */
int32_t MoveOntoTableTop(float &x, float &y, float margin);
