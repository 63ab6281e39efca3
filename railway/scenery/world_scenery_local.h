/** @file world_scenery_local.h The program's table, landscape and scenery as the World calls them. */
#pragma once

#include "railway/scenery/world_scenery.h"

/**
 * Each call reaches the table, the terrain, the tunnels or the scenic items; the bench derives from it to time
 * the draws. The terraforming tool it makes carries the World's cursor beside itself, and its draw copies the
 * cursor into the tool.
 */
class WorldSceneryLocal : public WorldScenery {
public:
    void InitScenics() override;
    void TerrainInit(int32_t columns, int32_t rows, float cellSize) override;
    TunnelSet *CreateTunnelSet() override;
    void ReleaseTunnelSet(TunnelSet *tunnels) override;
    TerraformTool *CreateTerraformTool() override;
    void ReleaseTerraformTool(TerraformTool *tool) override;
    TerraformCursor *ToolCursor(TerraformTool *tool) override;
    void TerrainReleaseBuffers() override;
    void ReleaseTableBuffers() override;
    void TerrainCreateBuffers() override;
    void CreateTableBuffers() override;
    void TerrainRebuildWithTable() override;
    void TerrainRebuild() override;
    void RunRequestedRebuild() override;
    void TerrainReset() override;
    void ClearScenicInstances() override;
    void TerrainHeightBrush(float x, float y, float size, int32_t direction) override;
    void TerrainPaintBrush(float x, float y, float size, uint8_t material) override;
    void SetRoomShown(bool shown) override;
    void TerrainRenderWithTable() override;
    void TerrainRenderWithoutTable() override;
    void RenderScenics() override;
    void DrawScenicFootprints() override;
    void DrawScenicPreview(const Vector4 &position, bool refused) override;
    void DrawNoRoomBackdrop() override;
    void ToolDraw(TerraformTool *tool) override;
    void TunnelDrawPieces(TunnelSet *tunnels) override;
    void TunnelDrawSorted(TunnelSet *tunnels) override;
    bool TerrainRayPick(const Vector4 &origin, const Vector4 &direction, Vector4 &outPoint) override;
    float TerrainHeightAt(float x, float y) override;
};
