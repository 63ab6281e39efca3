/** @file world_scenery.h What the World asks of the table, the landscape and the scenery: one interface, its
 *  do-nothing base and the one in use. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class TunnelSet;
class TerraformTool;

/** The fields of the terraforming cursor the World reads and writes. */
struct TerraformCursor {
    float x;       ///< cursor x; cleared by a mode change
    float y;       ///< cursor y; cleared by a mode change
    float size;    ///< brush radius, 40 at first, kept at least 1
    uint32_t draw; ///< set each frame
};

/**
 * The table, terrain and scenery as the World, its picker, its cameras and its screens call them; the placed
 * items' editing is called directly. The program's scenery is WorldSceneryLocal (world_scenery_local.h); tests
 * derive from NoWorldScenery and replace what they watch.
 */
class WorldScenery {
public:
    virtual ~WorldScenery() = default;

    virtual void InitScenics() = 0; ///< zeroes the scenery and loads its catalogue
    virtual void TerrainInit(int32_t columns, int32_t rows, float cellSize) = 0;
    virtual TunnelSet *CreateTunnelSet() = 0; ///< loads "scenes\tunnels2.msf"; null when none
    virtual void ReleaseTunnelSet(TunnelSet *tunnels) = 0;
    virtual TerraformTool *CreateTerraformTool() = 0; ///< null when none
    virtual void ReleaseTerraformTool(TerraformTool *tool) = 0;
    virtual TerraformCursor *ToolCursor(TerraformTool *tool) = 0; ///< the tool's cursor fields; null for no tool

    virtual void TerrainReleaseBuffers() = 0;
    virtual void ReleaseTableBuffers() = 0;
    virtual void TerrainCreateBuffers() = 0;
    virtual void CreateTableBuffers() = 0;
    virtual void TerrainRebuildWithTable() = 0;
    virtual void TerrainRebuild() = 0;
    virtual void RunRequestedRebuild() = 0; ///< runs a rebuild asked for since the last call
    virtual void TerrainReset() = 0;        ///< flat terrain, empty tile lists
    virtual void ClearScenicInstances() = 0;

    /** DIRECTION 1 raises, -1 lowers, -2 flattens. */
    virtual void TerrainHeightBrush(float x, float y, float size, int32_t direction) = 0;
    virtual void TerrainPaintBrush(float x, float y, float size, uint8_t material) = 0;
    virtual void SetRoomShown(bool shown) = 0; ///< written by the room draw, read by the table draw

    virtual void TerrainRenderWithTable() = 0;
    virtual void TerrainRenderWithoutTable() = 0;
    virtual void RenderScenics() = 0;
    virtual void DrawScenicFootprints() = 0; ///< the placed items as the plan view shows them
    /** The chosen kind where a click would place it, in the refusal colour when it would be refused. */
    virtual void DrawScenicPreview(const Vector4 &position, bool refused) = 0;
    virtual void DrawNoRoomBackdrop() = 0;
    virtual void ToolDraw(TerraformTool *tool) = 0;
    virtual void TunnelDrawPieces(TunnelSet *tunnels) = 0;
    virtual void TunnelDrawSorted(TunnelSet *tunnels) = 0;

    /** True when the ray hits the terrain; the hit point is written also on a miss. */
    virtual bool TerrainRayPick(const Vector4 &origin, const Vector4 &direction, Vector4 &outPoint) = 0;
    virtual float TerrainHeightAt(float x, float y) = 0;
};

/** An empty, flat table: height 0, picks that miss, draws and releases that do nothing, no tunnel set and no
 *  terraforming tool (the World then skips their fields). The World uses it until the program sets its own
 *  scenery; tests derive from it. */
class NoWorldScenery : public WorldScenery {
public:
    void InitScenics() override {}
    void TerrainInit(int32_t, int32_t, float) override {}
    TunnelSet *CreateTunnelSet() override { return nullptr; }
    void ReleaseTunnelSet(TunnelSet *) override {}
    TerraformTool *CreateTerraformTool() override { return nullptr; }
    void ReleaseTerraformTool(TerraformTool *) override {}
    TerraformCursor *ToolCursor(TerraformTool *) override { return nullptr; }
    void TerrainReleaseBuffers() override {}
    void ReleaseTableBuffers() override {}
    void TerrainCreateBuffers() override {}
    void CreateTableBuffers() override {}
    void TerrainRebuildWithTable() override {}
    void TerrainRebuild() override {}
    void RunRequestedRebuild() override {}
    void TerrainReset() override {}
    void ClearScenicInstances() override {}
    void TerrainHeightBrush(float, float, float, int32_t) override {}
    void TerrainPaintBrush(float, float, float, uint8_t) override {}
    void SetRoomShown(bool) override {}
    void TerrainRenderWithTable() override {}
    void TerrainRenderWithoutTable() override {}
    void RenderScenics() override {}
    void DrawScenicFootprints() override {}
    void DrawScenicPreview(const Vector4 &, bool) override {}
    void DrawNoRoomBackdrop() override {}
    void ToolDraw(TerraformTool *) override {}
    void TunnelDrawPieces(TunnelSet *) override {}
    void TunnelDrawSorted(TunnelSet *) override {}
    bool TerrainRayPick(const Vector4 &, const Vector4 &, Vector4 &outPoint) override
    {
        outPoint = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    float TerrainHeightAt(float, float) override { return 0.0f; }
};

/** @return the scenery the World calls; a NoWorldScenery until SetWorldScenery names another. */
WorldScenery &GetWorldScenery();

/** The World calls SCENERY from now on; null puts the do-nothing one back. SCENERY outlives its use. */
void SetWorldScenery(WorldScenery *scenery);

/** @return the program's scenery. */
WorldScenery &LocalWorldScenery();
