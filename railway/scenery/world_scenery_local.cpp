/** @file world_scenery_local.cpp The program's table, landscape and scenery as the World calls them, and the
 *  scenery the World uses. */
#include "railway/scenery/world_scenery_local.h"

#include <new>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_plan.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_hooks.h"
#include "railway/scenery/terrain/terrain_scene.h"
#include "railway/scenery/terrain/terrain_tool.h"
#include "railway/scenery/terrain/tunnels.h"
#include "railway/track/track_edit.h"

namespace {

/** A terraforming tool with the World's view of its cursor. */
struct WorldTerraformTool : TerraformTool {
    // A copy held apart from the tool's own cursor fields: a write here reaches them only at the
    // next ToolDraw.
    TerraformCursor cursor; ///< what the World's input writes
};

} // namespace

/** The scenic state emptied and the catalogue read from its scene files. */
void WorldSceneryLocal::InitScenics()
{
    ::InitScenics();
    // Comes after the emptying, which would otherwise wipe out what the catalogue load had just
    // filled in.
    LoadScenicCatalogue();
}

// The leading :: here and in the forwarders below picks the free function of the same name;
// without it the method would call itself without end.
void WorldSceneryLocal::TerrainInit(int32_t columns, int32_t rows, float cellSize)
{
    ::TerrainInit(columns, rows, cellSize);
}

TunnelSet *WorldSceneryLocal::CreateTunnelSet()
{
    // A failed allocation gives null instead of throwing, and the caller gets that null as "no
    // tunnel set".
    TunnelSet *set = new (std::nothrow) TunnelSet();
    if (set != nullptr)
        InstallTunnelSet(set);
    return set;
}

void WorldSceneryLocal::ReleaseTunnelSet(TunnelSet *set)
{
    // The set is uninstalled before it is deleted, so the current set never points at freed
    // memory. Releasing a set that is not the current one leaves the installed one in place.
    if (set != nullptr && CurrentTunnelSet() == set)
        InstallTunnelSet(nullptr);
    delete set;
}

TerraformTool *WorldSceneryLocal::CreateTerraformTool()
{
    WorldTerraformTool *tool = new (std::nothrow) WorldTerraformTool();
    if (tool == nullptr)
        return nullptr;
    // Starts the World's cursor from the tool's own values; ToolDraw copies all four fields back,
    // so an unset cursor would overwrite them with rubbish at the first draw.
    tool->cursor = TerraformCursor{tool->cursorX, tool->cursorY, tool->radius, tool->visible};
    return tool;
}

void WorldSceneryLocal::ReleaseTerraformTool(TerraformTool *tool)
{
    // The cast names the type that CreateTerraformTool allocated, so only tools made there may be
    // passed in; null is harmless.
    delete static_cast<WorldTerraformTool *>(tool);
}

TerraformCursor *WorldSceneryLocal::ToolCursor(TerraformTool *tool)
{
    // The pointer leads into the tool itself and is dead once the tool is released.
    return tool ? &static_cast<WorldTerraformTool *>(tool)->cursor : nullptr;
}

void WorldSceneryLocal::TerrainReleaseBuffers()
{
    ::TerrainReleaseBuffers();
}
void WorldSceneryLocal::ReleaseTableBuffers()
{
    ::ReleaseTableBuffers();
}
void WorldSceneryLocal::TerrainCreateBuffers()
{
    ::TerrainCreateBuffers();
}
void WorldSceneryLocal::CreateTableBuffers()
{
    ::CreateTableBuffers();
}

/** The table and the terrain rebuilt after the table changed; an empty layout's start marker stays on it. */
void WorldSceneryLocal::TerrainRebuildWithTable()
{
    ::TerrainRebuildWithTable();
    KeepStartMarkerOnTable();
}

void WorldSceneryLocal::TerrainRebuild()
{
    ::TerrainRebuild();
}
void WorldSceneryLocal::RunRequestedRebuild()
{
    TerrainRunRequestedRebuild();
}
void WorldSceneryLocal::TerrainReset()
{
    ::TerrainReset();
}
void WorldSceneryLocal::ClearScenicInstances()
{
    ::ClearScenicInstances();
}

void WorldSceneryLocal::TerrainHeightBrush(float x, float y, float size, int32_t direction)
{
    ::TerrainHeightBrush(x, y, size, direction);
}

void WorldSceneryLocal::TerrainPaintBrush(float x, float y, float size, uint8_t material)
{
    ::TerrainPaintBrush(x, y, size, material);
}

/** The table stands on its legs in a room; with no room it floats over the backdrop without them. */
void WorldSceneryLocal::SetRoomShown(bool shown)
{
    SetTableLegsVisible(shown ? 1 : 0);
}

void WorldSceneryLocal::TerrainRenderWithTable()
{
    ::TerrainRenderWithTable();
}
void WorldSceneryLocal::TerrainRenderWithoutTable()
{
    ::TerrainRenderWithoutTable();
}
void WorldSceneryLocal::RenderScenics()
{
    ::RenderScenics();
}
void WorldSceneryLocal::DrawScenicPreview(const Vector4 &position, bool refused)
{
    ::DrawScenicPreview(position, refused);
}
void WorldSceneryLocal::DrawScenicFootprints()
{
    ::DrawScenicFootprints();
}
void WorldSceneryLocal::DrawNoRoomBackdrop()
{
    ::DrawNoRoomBackdrop();
}

void WorldSceneryLocal::ToolDraw(TerraformTool *tool)
{
    if (tool == nullptr)
        return;
    // The copy goes one way, from cursor to tool, on every draw: with cursor.size at 55 the radius
    // becomes 55, whatever the tool held before.
    WorldTerraformTool &t = *static_cast<WorldTerraformTool *>(tool);
    t.cursorX = t.cursor.x;
    t.cursorY = t.cursor.y;
    t.radius = t.cursor.size;
    t.visible = t.cursor.draw;
    t.Draw();
}

void WorldSceneryLocal::TunnelDrawPieces(TunnelSet *set)
{
    if (set != nullptr)
        set->DrawPieces();
}

void WorldSceneryLocal::TunnelDrawSorted(TunnelSet *set)
{
    if (set != nullptr)
        set->DrawSorted();
}

bool WorldSceneryLocal::TerrainRayPick(const Vector4 &origin, const Vector4 &direction, Vector4 &outPoint)
{
    // The terrain's pick answers with a number; any value but 0 counts as a hit.
    return ::TerrainRayPick(origin, direction, outPoint) != 0;
}

float WorldSceneryLocal::TerrainHeightAt(float x, float y)
{
    return ::TerrainHeightAt(x, y);
}

namespace {
NoWorldScenery sNoScenery;
WorldSceneryLocal sLocalScenery;
// Set to a constant address, so it is valid even for calls made during static initialisation, and
// it is never null.
WorldScenery *sScenery = &sNoScenery;
} // namespace

WorldScenery &GetWorldScenery()
{
    return *sScenery;
}

void SetWorldScenery(WorldScenery *scenery)
{
    // Only the pointer changes: the scenery replaced is neither released nor told, and the new one
    // stays its owner's to destroy.
    sScenery = scenery != nullptr ? scenery : &sNoScenery;
}

WorldScenery &LocalWorldScenery()
{
    // Handing it out does not put it in use; that takes a call to SetWorldScenery.
    return sLocalScenery;
}
