/** @file terrain_fixture.h A terrain over a table on a recording device, for the terrain tests and benchmark. */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/mk_device.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/table/table_masks.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_masks.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/track/track_fixture.h"

/** The table, track, terrain and brush back to the program's start; no device is touched. */
inline void ResetTerrainState()
{
    ResetTableOutlines();
    BuildTableGeometry();
    std::memset(&gTerrainTableMasks, 0, sizeof gTerrainTableMasks);
    ResetTrackTables();
    ResetTerrainServices();
    TerrainResetAll();
    gTerraform = TerraformSettings{};
}

/** Everything back to the program's start, with a recording device and the pools created. */
inline GfxRecordingDevice *StartTerrain()
{
    ResetTerrainState();
    GfxRecordingDevice *device = new GfxRecordingDevice(640, 480);
    g_pD3DDevice = device;
    TerrainCreateBuffers();
    return device;
}

/** Releases the terrain's pools and the table's buffers. */
inline void ReleaseTerrainAndTableBuffers()
{
    TerrainReleaseBuffers();
    ReleaseTableBuffers();
    gTableRender = TableRenderState{};
}

/** Releases the pools and the device. */
inline void StopTerrain(GfxRecordingDevice *device)
{
    ReleaseTerrainAndTableBuffers();
    g_pD3DDevice = nullptr;
    device->Release();
}

/** Stored height of every vertex with i, j <= 255 inside a world rectangle. */
inline void SetHeights(float x0, float y0, float x1, float y1, int16_t height)
{
    for (int32_t i = 0; i < kTerrainCells; i++)
        for (int32_t j = 0; j < kTerrainCells; j++) {
            float x = static_cast<float>((i - 128) * 4), y = static_cast<float>((j - 128) * 4);
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                TerrainWord(i, j).height = height;
        }
}

/** Lays n straights from (x, y, z) heading along -x. */
inline void LayStraightsFrom(float x, float y, float z, int32_t n)
{
    ResetTrackTables(Vector4(x, y, z), Vector4(-1, 0, 0), Vector4(0, -1, 0));
    for (int32_t k = 0; k < n; k++) {
        LayTrackType(TRACK_STRAIGHT);
    }
}
