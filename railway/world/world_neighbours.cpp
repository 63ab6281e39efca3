/** @file world_neighbours.cpp Points the World's records at the trains, terrain, table and scenery code
 *  that exists, and the track's hooks at the World and the terrain. */
#include "railway/scenery/scenic.h"
#include "railway/scenery/table_masks.h"
#include "railway/scenery/table_render.h"
#include "railway/scenery/table_services.h"
#include "railway/scenery/terrain_edit.h"
#include "railway/scenery/terrain_grid.h"
#include "railway/scenery/terrain_hooks.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/world.h"
#include "railway/world/world_scenery_record.h"
#include "railway/world/world_trains_record.h"

/** Frees what is left of a removed rake's vehicle copies, once: each is nulled and the count zeroed. */
static void FreeRakeStock(uint32_t index)
{
    if (index >= kMaxRakes)
        return;
    Rake &rake = gRakes.rakes[index];
    for (uint32_t v = 0; v < rake.vehicleCount && v < kMaxRakeVehicles; v++) {
        if (rake.vehicles[v].kind)
            FreeStockKindCopy(rake.vehicles[v].kind);
        rake.vehicles[v].kind = nullptr;
    }
    rake.vehicleCount = 0;
}

static uint32_t StockKindCount()
{
    return gStockCatalogue.count;
}

static void ClearRakes()
{
    ClearAllRakes();
}

static uint32_t CellCovered(float x, float y)
{
    return IsCellCovered(x, y) ? 1u : 0u;
}

static int32_t TableBuffersReleased()
{
    return ReleaseTableBuffers();
}

static void ApplyDefaultStates()
{
    SetDefaultRenderStates();
}

void InstallWorldNeighbours()
{
    WorldTrainsRecord &t = GetWorldTrainsRecord();
    t.loadStockCatalogue = LoadStockCatalogue;
    t.clearAllRakes = ClearRakes;
    t.updateRakes = UpdateRakes;
    t.decoupleRakeAt = DecoupleRakeAt;
    t.canCoupleAt = CanCoupleAt;
    t.removeRake = RemoveRake;
    t.freeRakeStock = FreeRakeStock;
    t.addTrainAt = AddTrainAt;
    t.stockKindCount = StockKindCount;

    WorldSceneryRecord &s = GetWorldSceneryRecord();
    s.initScenics = InitScenics;
    s.terrainInit = TerrainInit;
    s.terrainReleaseBuffers = TerrainReleaseBuffers;
    s.releaseTableBuffers = TableBuffersReleased;
    s.terrainCreateBuffers = TerrainCreateBuffers;
    s.createTableBuffers = CreateTableBuffers;
    s.terrainRebuildWithTable = TerrainRebuildWithTable;
    s.terrainRebuild = TerrainRebuild;
    s.runRequestedRebuild = TerrainRunRequestedRebuild;
    s.terrainReset = TerrainReset;
    s.clearScenicInstances = ClearScenicInstances;
    s.terrainHeightBrush = TerrainHeightBrush;
    s.terrainPaintBrush = TerrainPaintBrush;
    s.getScenicCategory = GetScenicCategory;
    s.selectScenicInstance = SelectScenicInstance;
    s.getScenicInstancePosition = GetScenicInstancePosition;
    s.placeScenicInstance = PlaceScenicInstance;
    s.deleteScenicInstance = DeleteScenicInstance;
    s.moveScenicInstance = MoveScenicInstance;
    s.rotateScenicInstance = RotateScenicInstance;
    s.isCellCovered = CellCovered;
    // The terrain and table draw stay at their defaults for now: after it, the next frame's room
    // models come out wrong (states it leaves at the device), so the room is shown without them.
    s.terrainRayPick = TerrainRayPick;
    s.pickScenicInstance = PickScenicInstance;
    s.terrainHeightAt = TerrainHeightAt;
    s.scenicKindCount = GetScenicKindCount;
    s.scenicInstanceCount = GetScenicInstanceCount;

    GetTableServices().applyDefaultRenderStates = ApplyDefaultStates;
    TerrainInstallTrackHooks();
    InstallTrainsTrackHooks();
    InstallWorldTrackHooks();
}
