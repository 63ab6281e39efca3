/** @file terrain_edit.h Changing the terrain (height and paint brushes, flatten, reset), sampling its height
 *  and picking it with a ray. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr float kTerraformMinRadius = 2.0f;
constexpr float kTerraformMaxRadius = 100.0f;
constexpr float kTerraformStartRadius = 40.0f;
constexpr int32_t kTerrainBrushRaise = 1; ///< height brush amounts
constexpr int32_t kTerrainBrushLower = -1;
constexpr int32_t kTerrainBrushFlatten = -2;
constexpr int16_t kTerrainLowest = -256;  ///< four units below the table top
constexpr float kTerrainPickMiss = 1e20f; ///< ray parameter of a miss

/** The brush settings: tool, radius, paint material and the cursor the brush is applied at. */
struct TerraformSettings {
    uint8_t tool = 0;                   ///< 0 raise, 1 lower, 2 flatten, 3 paint
    float size = kTerraformStartRadius; ///< brush radius in world units, [2, 100]
    uint32_t paintMaterial = 0;         ///< 0 to 14 from the screen
    Vector4 cursor{0, 0, 0, 0};         ///< where the brush is applied
};
extern TerraformSettings gTerraform;

struct TerrainCellRect;

/** Picking bounds (pick z = -drawn / 64) of the grid, its 2 x 2 blocks and its 4 x 4 blocks. */
struct TerrainPickBounds {
    float lo[1 + 4 + 16]; ///< lowest pick z: whole grid, then 2 x 2, then 4 x 4, each row by row
    float hi[1 + 4 + 16]; ///< highest pick z
};
extern TerrainPickBounds gTerrainPickBounds;

/** Raises (1), lowers (-1) or flattens (-2) inside a circle; 0 only rebuilds. Then masks, bounds and mesh. */
void TerrainHeightBrush(float x, float y, float radius, int32_t amount);
/** Paints inside a circle, then rebuilds the mesh. */
void TerrainPaintBrush(float x, float y, float radius, uint8_t material);
/** The same as TerrainPaintBrush. */
void TerrainPaint(float x, float y, float radius, uint8_t material);
/** Clears rows and columns 0 to 255 and rebuilds the mesh. */
void TerrainFlatten();
/** TerrainFlatten, then clears and marks every tile. */
void TerrainReset();
/** @return the smooth drawn height (world units, positive up) at a world point; 0 outside the grid. */
float TerrainHeightAt(float x, float y);
/** The same as TerrainHeightAt. */
float TerrainSampleHeight(float x, float y);
/** @return 1 with the nearest hit (w = 0) when the ray meets the terrain. */
int32_t TerrainRayPick(const Vector4 &origin, const Vector4 &direction, Vector4 &hit);
/** Recomputes the picking bounds. */
void TerrainBuildPickBounds();
/** Recomputes the picking bounds after the drawn heights changed in the given cells alone. */
void TerrainUpdatePickBounds(const TerrainCellRect &cells);
/** @return the ray parameter where the ray meets a cell's triangles, kTerrainPickMiss when it does not. */
float TerrainCellRayTest(int32_t i, int32_t j, const Vector4 &origin, const Vector4 &direction);
/** @return the entry parameter of a ray into the slabs of a triangle, or kTerrainPickMiss. */
float RayTriangleSlabTest(const Vector4 p[3], const Vector4 &origin, const Vector4 &direction);
/** @return the entry parameter of a ray into a box (three half axes and a centre), or kTerrainPickMiss. */
float RayBoxSlabTest(const Vector4 axes[3], const Vector4 &centre, const Vector4 &origin, const Vector4 &direction);

/** Stores the tool word. */
void SetTerraformTool(uint8_t tool);
/** Cursor to the origin; the radius grows by 1 below 100. */
void IncreaseToolSize();
/** Cursor to the origin; the radius shrinks by 1 above 2. */
void DecreaseToolSize();
/** The paint material becomes n - 1, or 0 for 0. */
void SetPaintMaterial(uint32_t n);
/** Applies the current tool at the cursor (one frame of the held button). */
void ApplyTerraformTool();
