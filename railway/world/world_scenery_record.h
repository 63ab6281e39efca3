/** @file world_scenery_record.h What the World and its screens ask of the table, the landscape and the scenery. */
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
 * The calls of the World, the HUD's screens and the shopping list into the table, terrain and
 * scenery that tests stand in for, or that must do nothing while a test runs the World without
 * them, go through these pointers; the rest (the placed items' editing among them) are plain calls.
 * Each starts at a default that gives an empty, flat table: height 0, picks that miss, draws and
 * releases that do nothing, no tunnel set and no terraforming tool (the World then skips their
 * fields). The scenery fills the pointers in at start-up (InstallWorldNeighbours); tests fill them
 * with recording fakes.
 */
struct WorldSceneryRecord {
    void (*initScenics)();                        ///< zeroes the scenery and loads its catalogue
    int32_t (*terrainInit)(int32_t columns, int32_t rows, float cellSize); ///< 1
    TunnelSet *(*createTunnelSet)();              ///< loads "scenes\tunnels2.msf"; null when none
    void (*releaseTunnelSet)(TunnelSet *tunnels);
    TerraformTool *(*createTerraformTool)();      ///< null when none
    void (*releaseTerraformTool)(TerraformTool *tool);
    TerraformCursor *(*toolCursor)(TerraformTool *tool); ///< the tool's cursor fields; null for no tool

    void (*terrainReleaseBuffers)();
    int32_t (*releaseTableBuffers)();
    void (*terrainCreateBuffers)();
    int32_t (*createTableBuffers)();
    void (*terrainRebuildWithTable)();
    void (*terrainRebuild)();
    int32_t (*runRequestedRebuild)();             ///< runs a rebuild asked for since the last call; 1 when it ran
    void (*terrainReset)();                       ///< flat terrain, empty tile lists
    void (*clearScenicInstances)();

    void (*terrainHeightBrush)(float x, float y, float size, int32_t direction); ///< 1 raise, -1 lower, -2 flatten
    void (*terrainPaintBrush)(float x, float y, float size, uint8_t material);
    uint32_t (*isCellCovered)(float x, float y);
    uint32_t (*furnitureOverhead)();              ///< the furniture screen's overhead view
    void (*setRoomShown)(uint32_t shown);         ///< written by the room draw, read by the table draw

    void (*leaveTableScreen)();                   ///< applies the designed table to the terrain

    int32_t (*terrainRenderWithTable)();
    int32_t (*terrainRenderWithoutTable)();
    void (*renderScenics)();
    void (*drawNoRoomBackdrop)();
    void (*toolDraw)(TerraformTool *tool);
    void (*tunnelDrawPieces)(TunnelSet *tunnels);
    void (*tunnelDrawSorted)(TunnelSet *tunnels);

    /** 1 when the ray hits the terrain, the hit point written (also on a miss). */
    int32_t (*terrainRayPick)(const Vector4 &origin, const Vector4 &direction, Vector4 &outPoint);
    float (*terrainHeightAt)(float x, float y);

    uint32_t (*scenicKindCount)();
};

/** @return the record; never null, every pointer set. */
WorldSceneryRecord &GetWorldSceneryRecord();

/** Puts every pointer back to its do-nothing default. */
void ResetWorldSceneryRecord();
