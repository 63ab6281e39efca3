/** @file world_fakes.h Recording fakes in the World's records, and a scripted pointer and picker. */
#pragma once

#include <string>
#include <vector>

#include "railway/scenery/world_scenery.h"
#include "railway/track/track_world_hooks.h"
#include "railway/track/world_track.h"
#include "railway/trains/world_trains.h"
#include "railway/world/app_hooks.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_seam.h"

/** The calls the fakes saw, in order. */
inline std::vector<std::string> &Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline void Note(const std::string &call)
{
    Calls().push_back(call);
}

/** What the scripted pointer and picker answer this frame. */
struct Script {
    uint32_t held[2] = {0, 0};
    uint32_t pressed[2] = {0, 0};
    uint32_t doubleClick = 0;
    int64_t x = 320, y = 240, moveX = 0, moveY = 0;
    uint32_t onGround = 0;
    Vector4 ground{0, 0, 0, 0};
    int32_t piece = -1, openEnd = -1, scenic = -1;
    int32_t rake = -1, vehicle = -1;
    int32_t decoupleRake = -1, decoupleVehicle = -1;
    uint32_t hudHolds = 0;
    uint32_t panels[32] = {};
    DecoupleResult decoupleResult = DECOUPLE_DONE;
    AddTrainResult addTrainResult = ADD_TRAIN_PLACED;
};

inline Script &Scripted()
{
    static Script script;
    return script;
}

/** Object stand-ins: the fakes never look inside them. */
inline Pointer *FakePointer() { return reinterpret_cast<Pointer *>(0x10); }
inline Picker *FakePicker() { return reinterpret_cast<Picker *>(0x20); }
inline Hud *FakeHud() { return reinterpret_cast<Hud *>(0x30); }
inline UserCamera *FakeCamera() { return reinterpret_cast<UserCamera *>(0x40); }
inline TunnelSet *FakeTunnels() { return reinterpret_cast<TunnelSet *>(0x50); }
inline TerraformTool *FakeTool() { return reinterpret_cast<TerraformTool *>(0x60); }

inline TerraformCursor &FakeCursor()
{
    static TerraformCursor cursor;
    return cursor;
}

/** Trains that note the World's calls and answer from the script. */
class FakeTrains : public NoWorldTrains {
public:
    uint32_t LoadStockCatalogue(uint32_t m) override
    {
        Note("LoadStockCatalogue " + std::to_string(m));
        return 0;
    }
    void ClearAllRakes() override { Note("ClearAllRakes"); }
    void ReleaseTrainSounds() override { Note("ReleaseTrainSounds"); }
    void StopAllTrainSounds() override { Note("StopAllTrainSounds"); }
    void UpdateRakes() override { Note("UpdateRakes"); }
    void DrawAllRakes() override { Note("DrawAllRakes"); }
    void DrawRakesWithoutSounds() override { Note("DrawRakesWithoutSounds"); }
    DecoupleResult DecoupleRakeAt(uint32_t r, uint32_t v) override
    {
        Note("DecoupleRakeAt " + std::to_string(r) + " " + std::to_string(v));
        return Scripted().decoupleResult;
    }
    uint32_t RemoveRake(uint32_t r) override
    {
        Note("RemoveRake " + std::to_string(r));
        return 1;
    }
    void FreeRakeStock(uint32_t r) override { Note("FreeRakeStock " + std::to_string(r)); }
    AddTrainResult AddTrainAt(uint32_t p) override
    {
        Note("AddTrainAt " + std::to_string(p));
        return Scripted().addTrainResult;
    }
};

inline FakeTrains &TheFakeTrains()
{
    static FakeTrains trains;
    return trains;
}

/** Track that notes the World's calls. */
class FakeTrack : public NoWorldTrack {
public:
    void LoadTrackAssets() override { Note("LoadTrackAssets"); }
    void ReleaseTrackMeshes() override { Note("ReleaseTrackMeshes"); }
    void ReleaseAllFlexBuffers() override { Note("ReleaseAllFlexBuffers"); }
    void DrawTrackLayout(uint32_t h, uint32_t s, uint8_t v) override
    {
        Note("DrawTrackLayout " + std::to_string(h) + " " + std::to_string(s) + " " + std::to_string(v));
    }
};

inline FakeTrack &TheFakeTrack()
{
    static FakeTrack track;
    return track;
}

/** Scenery that notes the World's calls; its tunnel set and tool are stand-ins with the fake cursor. */
class FakeScenery : public NoWorldScenery {
public:
    void InitScenics() override { Note("InitScenics"); }
    void TerrainInit(int32_t c, int32_t r, float size) override
    {
        Note("TerrainInit " + std::to_string(c) + " " + std::to_string(r) + " " + std::to_string(size));
    }
    TunnelSet *CreateTunnelSet() override
    {
        Note("TunnelSet");
        return FakeTunnels();
    }
    void ReleaseTunnelSet(TunnelSet *) override { Note("~TunnelSet"); }
    TerraformTool *CreateTerraformTool() override
    {
        Note("TerraformTool");
        return FakeTool();
    }
    void ReleaseTerraformTool(TerraformTool *) override { Note("~TerraformTool"); }
    TerraformCursor *ToolCursor(TerraformTool *tool) override { return tool ? &FakeCursor() : nullptr; }
    void TerrainReleaseBuffers() override { Note("TerrainReleaseBuffers"); }
    void ReleaseTableBuffers() override { Note("ReleaseTableBuffers"); }
    void TerrainCreateBuffers() override { Note("TerrainCreateBuffers"); }
    void CreateTableBuffers() override { Note("CreateTableBuffers"); }
    void TerrainRebuildWithTable() override { Note("TerrainRebuildWithTable"); }
    void TerrainRebuild() override { Note("TerrainRebuild"); }
    void TerrainReset() override { Note("TerrainReset"); }
    void ClearScenicInstances() override { Note("ClearScenicInstances"); }
    void TerrainHeightBrush(float x, float y, float size, int32_t d) override
    {
        Note("TerrainHeightBrush " + std::to_string((int)x) + " " + std::to_string((int)y) + " " +
             std::to_string((int)size) + " " + std::to_string(d));
    }
    void TerrainPaintBrush(float, float, float, uint8_t m) override { Note("TerrainPaintBrush " + std::to_string(m)); }
};

inline FakeScenery &TheFakeScenery()
{
    static FakeScenery scenery;
    return scenery;
}

/** Fills every record with fakes that note their calls and answer from the script. */
inline void InstallFakes()
{
    Calls().clear();
    Scripted() = Script();
    FakeCursor() = TerraformCursor{0.0f, 0.0f, 40.0f, 0};

    SetWorldTrack(&TheFakeTrack());

    SetWorldTrains(&TheFakeTrains());

    SetWorldScenery(&TheFakeScenery());

    WorldUiSeam &u = GetWorldUiSeam();
    u.createPointer = [] { Note("Pointer"); return FakePointer(); };
    u.releasePointer = [](Pointer *) { Note("~Pointer"); };
    u.pointerSetVisible = [](Pointer *, uint32_t v) { Note("Pointer::SetVisible " + std::to_string(v)); };
    u.buttonHeld = [](Pointer *, uint32_t b) { return Scripted().held[b & 1]; };
    u.buttonPressed = [](Pointer *, uint32_t b) { return Scripted().pressed[b & 1]; };
    u.doubleClicked = [](Pointer *) { return Scripted().doubleClick; };
    u.pointerX = [](Pointer *) { return Scripted().x; };
    u.pointerY = [](Pointer *) { return Scripted().y; };
    u.moveX = [](Pointer *) { return Scripted().moveX; };
    u.moveY = [](Pointer *) { return Scripted().moveY; };
    u.pointerMoved = [](Pointer *) { return (uint32_t)(Scripted().moveX || Scripted().moveY); };
    u.createPicker = [] { Note("Picker"); return FakePicker(); };
    u.releasePicker = [](Picker *) { Note("~Picker"); };
    u.terrainPoint = [](Picker *, Vector4 &out) {
        out = Scripted().ground;
        return Scripted().onGround;
    };
    u.trackPiece = [](Picker *) { return Scripted().piece; };
    u.openEnd = [](Picker *) { return Scripted().openEnd; };
    u.scenic = [](Picker *) { return Scripted().scenic; };
    u.rake = [](Picker *, int32_t &r, int32_t &v) {
        r = Scripted().rake;
        v = Scripted().vehicle;
        return (uint32_t)(r >= 0);
    };
    u.decouple = [](Picker *, int32_t &r, int32_t &v) {
        r = Scripted().decoupleRake;
        v = Scripted().decoupleVehicle;
        return (uint32_t)(r >= 0);
    };
    u.createHud = [] { Note("Hud"); return FakeHud(); };
    u.releaseHud = [](Hud *) { Note("~Hud"); };
    u.hudBuild = [](Hud *) { Note("HudBuild"); };
    u.hudHoldsPointer = [](Hud *) { return Scripted().hudHolds; };
    u.setPanelVisible = [](Hud *, uint32_t p, uint32_t v) { Scripted().panels[p & 31] = v; };
    u.panelVisible = [](Hud *, uint32_t p) { return Scripted().panels[p & 31]; };
    u.createCamera = [] { Note("UserCamera"); return FakeCamera(); };
    u.releaseCamera = [](UserCamera *) { Note("~UserCamera"); };
    u.cameraSetMode = [](UserCamera *, uint32_t m) { Note("UserCamera::SetMode " + std::to_string(m)); };
    u.cameraUpdate = [](UserCamera *, const Vector4 &, const Vector4 &) { Note("UserCamera::Update"); };
    u.cameraFollow = [](UserCamera *, uint32_t r, uint32_t v) {
        Note("UserCamera::SetFollowMode " + std::to_string(r) + " " + std::to_string(v));
    };
    u.cameraWatch = [](UserCamera *, uint32_t r, uint32_t v) {
        Note("UserCamera::SetMode3 " + std::to_string(r) + " " + std::to_string(v));
    };
    u.trainManagerEditRake = [](uint32_t r) { Note("TrainManagerEditRake " + std::to_string(r)); };
    u.trainManagerClearBuilder = [] { Note("TrainManagerClearBuilder"); };
    u.controlCoupleDone = [] { Note("ControlCoupleDone"); };
    u.controlDecoupleDone = [] { Note("ControlDecoupleDone"); };
    u.createReflectionTargets = [] { Note("CreateReflectionTargets"); };
    u.releaseReflectionTargets = [] { Note("ReleaseReflectionTargets"); };
}

/** Puts every record back to its defaults. */
inline void RemoveFakes()
{
    SetWorldTrack(nullptr);
    SetWorldTrains(nullptr);
    SetWorldScenery(nullptr);
    ResetWorldUiSeam();
}

/** @return the calls seen, keeping only those named in the filter (all when empty). */
inline std::vector<std::string> CallsAmong(std::initializer_list<const char *> names)
{
    std::vector<std::string> out;
    for (const std::string &c : Calls())
        for (const char *n : names)
            if (c == n || c.rfind(std::string(n) + " ", 0) == 0) {
                out.push_back(c);
                break;
            }
    return out;
}
