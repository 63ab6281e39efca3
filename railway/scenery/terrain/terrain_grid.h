/** @file terrain_grid.h The landscape height field, its mesh and its vertex buffers. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class GfxVertexBuffer;
class GfxTexture;

constexpr int32_t kTerrainVertices = 257; ///< vertices per side
constexpr int32_t kTerrainGridWords = kTerrainVertices * kTerrainVertices;
constexpr int32_t kTerrainLodLevels = 8; ///< block sizes 256 down to 2
constexpr int32_t kTerrainMaxLeaves = 65536;
constexpr int32_t kTerrainMaxTriangles = 524288;
constexpr int32_t kTerrainChunks = 33;          ///< chunk 0 the main terrain, 1 to 32 tunnel portals
constexpr int32_t kTerrainPoolBuffers = 32;     ///< buffers per pool
constexpr int32_t kTerrainMainCapacity = 32700; ///< vertices per buffer of pool 0
constexpr int32_t kTerrainChunkCapacity = 512;  ///< vertices per buffer of pools 1 to 32
constexpr int32_t kTerrainMaterials = 16;
constexpr int32_t kTerrainTextures = 18; ///< 16 materials, the environment map, the Track Laying ground
constexpr int32_t kTerrainEnvironmentTexture = 16;
constexpr int32_t kTerrainTrackLayingTexture = 17;
constexpr uint32_t kTerrainVertexFvf = 0x142; ///< position, diffuse, one texture coordinate
constexpr uint8_t kTerrainFlagUsed = 0x80;    ///< the vertex is used by the current mesh
constexpr uint8_t kTerrainFlagPainted = 0x40; ///< the user painted the vertex's material
constexpr float kTerrainTableTopZ = 0.2f;     ///< z of flat ground and of cut points on the outline

/** One vertex word of the grid. */
struct TerrainVertexWord {
    int16_t height;   ///< 1/64 units, positive up
    uint8_t material; ///< 0 to 15
    uint8_t flags;    ///< kTerrainFlagUsed, kTerrainFlagPainted
};

/** The height field, i the outer index (word i x 257 + j). */
struct TerrainGrid {
    TerrainVertexWord v[kTerrainGridWords]; ///< the vertex words
};
extern TerrainGrid gTerrainGrid;

/** One quadtree leaf: bits 0-8 x, 9-17 y, 18-26 size, 27-30 split neighbours, 31 on the table edge. */
typedef uint32_t TerrainLeaf;
constexpr uint32_t kLeafStitchLowY = 1u << 27;
constexpr uint32_t kLeafStitchHighX = 1u << 28;
constexpr uint32_t kLeafStitchHighY = 1u << 29;
constexpr uint32_t kLeafStitchLowX = 1u << 30;
constexpr uint32_t kLeafEdge = 1u << 31;

/** One mesh triangle in vertex indices. */
struct TerrainTriangle {
    uint16_t x[3]; ///< vertex i of each corner
    uint16_t y[3]; ///< vertex j of each corner
    uint8_t edge;  ///< the leaf lies on the table edge
    uint8_t chunk; ///< tunnel chunk, 0 for the main terrain
};

/** One vertex as written to a pool buffer (24 bytes). */
struct TerrainVertex {
    float x, y, z;    ///< position
    uint32_t diffuse; ///< ARGB: shading grey, alpha = this material's weight
    float u, v;       ///< ground texture coordinates
};

/** The vertex buffers of one chunk. */
struct TerrainPool {
    GfxVertexBuffer *buffers[kTerrainPoolBuffers]; ///< buffer 0 exists while the device does
    int32_t current;                               ///< buffer being filled
    int32_t capacity;                              ///< vertices per buffer
};

/** Vertex numbers [first, end) of whole triangles in a pool. */
struct TerrainRange {
    int32_t first; ///< first vertex number
    int32_t end;   ///< one past the last, skipped slots included
};

/** The ranges of one chunk and material. */
struct TerrainDrawRange {
    TerrainRange inside; ///< triangles inside the table
    TerrainRange edge;   ///< triangles clipped to the table outline
};

/** One record of the tile table (nothing creates tiles; the operations keep it consistent). */
struct TerrainTile {
    uint32_t words[3]; ///< tile data
    uint32_t flags;    ///< bit 1 dirty
};

/** The mesh and everything the build derives from the grid. */
struct TerrainMesh {
    uint16_t heightRange[kTerrainLodLevels][128 * 128];         ///< per level and block: relief of the drawn heights
    uint16_t materialRange[kTerrainLodLevels][128 * 128];       ///< per level and block: spread of materials
    int32_t dirty[3];                                           ///< dirty square x0, y0, size in vertices
    TerrainLeaf leaves[kTerrainMaxLeaves];                      ///< the quadtree's recorded leaves
    int32_t leafCount;                                          ///< leaves in use
    TerrainTriangle triangles[kTerrainMaxTriangles];            ///< the mesh
    int32_t triangleCount;                                      ///< triangles in use
    Vector4 normals[kTerrainGridWords];                         ///< vertex normals, pointing up (negative z)
    TerrainPool pools[kTerrainChunks];                          ///< vertex buffers per chunk
    TerrainDrawRange ranges[kTerrainChunks][kTerrainMaterials]; ///< what to draw per chunk and material
    int32_t emitted[kTerrainChunks];                            ///< vertex numbers used by each chunk's last fill
    GfxTexture *textures[kTerrainTextures]; ///< material textures, the environment map, the Track Laying ground
    uint32_t backdropModel;                 ///< the terrain scene's first model
    int32_t firstBuild;                     ///< the range tables still have to be set up
    int32_t tableFlag;                      ///< drawing chunk 0 also draws the table
    int32_t tableMasksPending;              ///< the first table draw builds the masks and mesh
    int32_t rebuildCount;                   ///< mesh builds so far (for tests and the benchmark)
    int32_t partialCount;                   ///< of those, builds that kept what no change reached
    TerrainTile *tiles;                     ///< the tile table; never allocated
    int32_t tileRows, tileColumns;          ///< both 0
};
extern TerrainMesh gTerrainMesh;

/** Hooks the terrain uses of subsystems built after it; each starts as a do-nothing default. */
struct TerrainServices {
    /** Loads "scenes\terrain.msf" at scale 0.005: 18 textures of folder 1 and the backdrop model. @return 1 when loaded
     */
    int32_t (*loadScene)(GfxTexture *textures[kTerrainTextures], uint32_t &backdropModel);
    int32_t (*tunnelListCount)();                   ///< items of the tunnel set's first list; -1 when there is none
    void (*tunnelNumberChunks)();                   ///< the tunnel set numbers its portal chunks
    uint8_t (*tunnelChunkAt)(int32_t x, int32_t y); ///< chunk of a leaf near a portal, 0 elsewhere
    void (*tunnelClearItems)();                     ///< both item counts of the tunnel set to 0
    void (*tunnelPlaceItems)();                     ///< portals and segments; writes the apron mask
    int32_t (*trackLayingGround)();                 ///< 1 while the World is in Track Laying mode (mode and history 6)
    void (*setTrackLayingLight)();                  ///< lighting for Track Laying ground
    GfxTexture *(*reflectionTexture)();             ///< the table top's reflection while reflections are on, else null
};

/** @return the hooks; never null, every pointer set. */
TerrainServices &GetTerrainServices();
/** Puts every hook back to its default. */
void ResetTerrainServices();

/** @return the drawn height of vertex (i, j): the cap where the stored height reaches it, else the stored height. */
int16_t TerrainDrawnHeight(int32_t i, int32_t j);
/** @return the grid word of vertex (i, j). */
inline TerrainVertexWord &TerrainWord(int32_t i, int32_t j)
{
    return gTerrainGrid.v[i * kTerrainVertices + j];
}

/** @return a hash of the bits of every grid word that mask keeps (height in bits 0-15, material 16-23, flags 24-31). */
uint64_t TerrainGridHash(uint32_t mask);

/** Zeroes the grid, the mesh and the flags (the program's start). */
void TerrainResetAll();
/** The first full build. @return 1 */
int32_t TerrainInit(int32_t, int32_t, float);
/** Sets up the tables, creates the buffers, loads the scene, builds the mesh. */
void TerrainBuildAll();
/** Masks, picking bounds and mesh after the track changed. */
void TerrainRebuild();
/** The table geometry and masks, then all of TerrainRebuild. */
void TerrainRebuildWithTable();
/** The mesh steps alone. */
void TerrainRebuildMesh();
/** Sets the capacities and creates buffer 0 of every pool. */
void TerrainCreateBuffers();
/** Releases every buffer of every pool. */
void TerrainReleaseBuffers();
/** Draws one chunk (chunk 0 with the table flag also draws the table). */
void TerrainRender(uint8_t chunk);
/** Sets the table flag and draws chunk 0. @return 1 */
int32_t TerrainRenderWithTable();
/** Clears the table flag and draws chunk 0. @return 1 */
int32_t TerrainRenderWithoutTable();
/** The terrain's own draw states for the table-top overlay. */
void TerrainSetDrawStates();
/** Draws the table-top overlay: environment map, reflection or plain colour. */
void DrawTableOverlay();
/** Sets the dirty bit of every tile. */
void TerrainMarkAllDirty();
/** Clears the tiles around a block and marks them dirty. */
void TerrainClearTilesAroundCell(int32_t cx, int32_t cy);

// The mesh steps, public for tests and the benchmark.
/** Wires the range tables and marks the whole grid dirty. */
void TerrainLodReset();
/** Recomputes every block's ranges from the drawn heights. */
void TerrainLodRanges();
/** @return 1 when block (x, y, s) splits; tableClass receives the table's class of it. */
int32_t TerrainBlockNeedsSplit(int32_t x, int32_t y, int32_t s, int32_t &tableClass);
/** Records the leaves of the restricted quadtree under block (x, y, s). */
void TerrainBuildQuadtree(int32_t x, int32_t y, int32_t s);
/** Turns the leaves into triangles, stitching split neighbours. */
void TerrainTriangulateLeaves();
/** Vertex normals from the triangles' faces. */
void TerrainComputeNormals();
/** Rock and snow on unpainted covered vertices. */
void TerrainAutoMaterials();
/** Fills the pools and the draw ranges. */
void TerrainFillBuffers();

/** CPU copy of the last fill of each chunk, vertex number = index (skipped slots zero). */
const TerrainVertex *TerrainFilledVertices(int32_t chunk, int32_t &count);

/** @return 1 when table vertices a and b are consecutive points of one outline contour. */
int32_t TableIsOutlineEdge(int32_t a, int32_t b);
