/** @file world_terrain_tools.cpp The World's terraforming cursor and tunnel set.
 *
 * The World reads and writes the cursor through its own small record (position, radius, shown);
 * the tool it creates carries that record beside itself, and the draw copies it into the tool.
 */
#include "railway/world/world_terrain_tools.h"

#include <new>

#include "railway/scenery/terrain/terrain_tool.h"
#include "railway/scenery/terrain/tunnels.h"
#include "railway/world/world_scenery_record.h"

namespace {

/** A terraforming tool with the World's view of its cursor. */
struct WorldTerraformTool : TerraformTool {
    TerraformCursor cursor; ///< what the World's input writes
};

TerraformTool *CreateTool()
{
    WorldTerraformTool *tool = new (std::nothrow) WorldTerraformTool();
    if (tool == nullptr) return nullptr;
    tool->cursor = TerraformCursor{tool->cursorX, tool->cursorY, tool->radius, tool->visible};
    return tool;
}

void ReleaseTool(TerraformTool *tool) { delete static_cast<WorldTerraformTool *>(tool); }

TerraformCursor *ToolCursor(TerraformTool *tool)
{
    return tool ? &static_cast<WorldTerraformTool *>(tool)->cursor : nullptr;
}

void DrawTool(TerraformTool *tool)
{
    if (tool == nullptr) return;
    WorldTerraformTool &t = *static_cast<WorldTerraformTool *>(tool);
    t.cursorX = t.cursor.x;
    t.cursorY = t.cursor.y;
    t.radius = t.cursor.size;
    t.visible = t.cursor.draw;
    t.Draw();
}

TunnelSet *CreateTunnels()
{
    TunnelSet *set = new (std::nothrow) TunnelSet();
    if (set != nullptr) InstallTunnelSet(set);
    return set;
}

void ReleaseTunnels(TunnelSet *set)
{
    if (set != nullptr && CurrentTunnelSet() == set) InstallTunnelSet(nullptr);
    delete set;
}

void DrawTunnelPieces(TunnelSet *set)
{
    if (set != nullptr) set->DrawPieces();
}

void DrawTunnelsSorted(TunnelSet *set)
{
    if (set != nullptr) set->DrawSorted();
}

} // namespace

void InstallWorldTerrainTools()
{
    WorldSceneryRecord &s = GetWorldSceneryRecord();
    s.createTerraformTool = CreateTool;
    s.releaseTerraformTool = ReleaseTool;
    s.toolCursor = ToolCursor;
    s.toolDraw = DrawTool;
    s.createTunnelSet = CreateTunnels;
    s.releaseTunnelSet = ReleaseTunnels;
    s.tunnelDrawPieces = DrawTunnelPieces;
    s.tunnelDrawSorted = DrawTunnelsSorted;
}
