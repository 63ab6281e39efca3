/** @file world_fakes.h Recording fakes as the World's neighbours, answering from a script. */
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
#include "railway/world/world_ui.h"

/** The calls the fakes saw, in order. */
inline std::vector<std::string> &Calls()
{
    // One list serves the whole test process, since a static inside an inline function is shared
    // by all the sources that include this header. It outlives each test, so InstallFakes has to
    // clear it.
    static std::vector<std::string> calls;
    return calls;
}

// Entries are the name alone or the name, a space and the arguments. CallsAmong relies on that
// space to tell where the name ends, so a new note has to keep the form.
inline void Note(const std::string &call)
{
    Calls().push_back(call);
}

/** What the fakes answer this frame; the frame's pointer and pick are gApp.input's. */
struct Script {
    bool hudHolds = false;
    bool typing = false; ///< a text entry takes the keys
    // Both script and record: SetPanelVisible writes here and PanelVisible reads back. The index
    // is masked with 31, so panel 33 shares entry 1.
    bool panels[32] = {};
    // Answers both CanDecoupleAt and DecoupleRakeAt, so the check and the act agree unless a test
    // changes it between the two.
    DecoupleResult decoupleResult = DECOUPLE_DONE;
    AddTrainResult addTrainResult = ADD_TRAIN_PLACED;
    Vector4 cameraMove{0, 0, 0, 0}; ///< what the last camera update was given
    Vector4 cameraTurn{0, 0, 0, 0};
    // Only InstallFakes sets the sum back to zero; a test that wants one frame's drag has to
    // compare the values before and after it.
    Vector4 padSteered{0, 0, 0, 0}; ///< the pad drags the camera was steered by, added up (x, y)
    // For example 0x5 makes RakeInUse answer false for slots 0 and 2, and true for the rest below
    // 32.
    uint32_t goneRakes = 0;         ///< a bit for each slot whose train coupled away before the frame
};

// Returned by reference so that a test can change an answer in the middle of a run and the next
// call to a fake sees it.
inline Script &Scripted()
{
    static Script script;
    return script;
}

/** Object stand-ins: the fakes never look inside them. */
inline Pointer *FakePointer()
{
    return reinterpret_cast<Pointer *>(0x10);
}
inline Picker *FakePicker()
{
    return reinterpret_cast<Picker *>(0x20);
}
inline Hud *FakeHud()
{
    return reinterpret_cast<Hud *>(0x30);
}
inline UserCamera *FakeCamera()
{
    return reinterpret_cast<UserCamera *>(0x40);
}
inline TunnelSet *FakeTunnels()
{
    return reinterpret_cast<TunnelSet *>(0x50);
}
inline TerraformTool *FakeTool()
{
    return reinterpret_cast<TerraformTool *>(0x60);
}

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
    // Leaves no note, as with CanAddTrainAt: asking whether something is possible doesn't appear
    // among the calls, only doing it does.
    DecoupleResult CanDecoupleAt(uint32_t, uint32_t) override { return Scripted().decoupleResult; }
    // The note comes before the answer, so a scripted refusal is still recorded as an attempt.
    DecoupleResult DecoupleRakeAt(uint32_t r, uint32_t v) override
    {
        Note("DecoupleRakeAt " + std::to_string(r) + " " + std::to_string(v));
        return Scripted().decoupleResult;
    }
    // Reports 1 for any slot and leaves goneRakes alone, so RakeInUse goes on answering true for
    // the removed slot until a test sets its bit.
    uint32_t RemoveRake(uint32_t r) override
    {
        Note("RemoveRake " + std::to_string(r));
        return 1;
    }
    void FreeRakeStock(uint32_t r) override { Note("FreeRakeStock " + std::to_string(r)); }
    AddTrainResult CanAddTrainAt(uint32_t) override { return Scripted().addTrainResult; }
    // The range test must come first, because shifting a 32-bit value by 32 or more is undefined.
    // With goneRakes 0x4, slot 2 gives (4 >> 2) & 1 = 1 and so false, slot 3 gives 0 and so true,
    // and slot 32 is false without a shift.
    bool RakeInUse(uint32_t r) override { return r < 32 && ((Scripted().goneRakes >> r) & 1u) == 0; }
    AddTrainResult AddTrainAt(uint32_t p) override
    {
        Note("AddTrainAt " + std::to_string(p));
        return Scripted().addTrainResult;
    }
};

// The fakes hold no state of their own; what they record and answer lives in Calls and Scripted.
// One object can therefore serve every test.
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
        // std::to_string takes the uint8_t as an integer, so a value of 1 is written as the digit
        // 1 and not as a character.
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
        // The float is written with six decimals: a size of 40 reads "40.000000", and an expected
        // string must spell it so.
        Note("TerrainInit " + std::to_string(c) + " " + std::to_string(r) + " " + std::to_string(size));
    }
    TunnelSet *CreateTunnelSet() override
    {
        // Creation notes the bare name and release the same name after a tilde, so a test can
        // check that the two pair up and in which order.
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
    // Passes a null tool on as a null cursor, so a test can tell whether the tool exists when its
    // cursor is asked for.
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
        // The casts drop the fraction towards zero: x 12.9, y 7.2, size 40 and d -1 give
        // "TerrainHeightBrush 12 7 40 -1".
        Note("TerrainHeightBrush " + std::to_string((int)x) + " " + std::to_string((int)y) + " " +
             std::to_string((int)size) + " " + std::to_string(d));
    }
    // Only the last argument is recorded; a test can't see from the note where the brush was or
    // how large.
    void TerrainPaintBrush(float, float, float, uint8_t m) override { Note("TerrainPaintBrush " + std::to_string(m)); }
};

inline FakeScenery &TheFakeScenery()
{
    static FakeScenery scenery;
    return scenery;
}

/** A user interface that notes the World's calls and answers from the script; its objects are stand-ins. */
class FakeUi : public NoWorldUi {
public:
    Pointer *CreatePointer() override
    {
        Note("Pointer");
        return FakePointer();
    }
    void ReleasePointer(Pointer *) override { Note("~Pointer"); }
    void PointerSetVisible(Pointer *, bool v) override { Note("Pointer::SetVisible " + std::to_string(v)); }
    bool TextBeingTyped() override { return Scripted().typing; }
    Picker *CreatePicker() override
    {
        Note("Picker");
        return FakePicker();
    }
    void ReleasePicker(Picker *) override { Note("~Picker"); }
    Hud *CreateHud() override
    {
        Note("Hud");
        return FakeHud();
    }
    void ReleaseHud(Hud *) override { Note("~Hud"); }
    void HudBuild(Hud *) override { Note("HudBuild"); }
    bool HudHoldsPointer(Hud *) override { return Scripted().hudHolds; }
    void SetPanelVisible(Hud *, uint32_t p, bool v) override { Scripted().panels[p & 31] = v; }
    bool PanelVisible(Hud *, uint32_t p) override { return Scripted().panels[p & 31]; }
    UserCamera *CreateCamera() override
    {
        Note("UserCamera");
        return FakeCamera();
    }
    void ReleaseCamera(UserCamera *) override { Note("~UserCamera"); }
    void CameraSetMode(UserCamera *, uint32_t m) override { Note("UserCamera::SetMode " + std::to_string(m)); }
    // The note carries no numbers, which keeps comparisons of call order free of float text. The
    // vectors are copied into the script, since the references need not outlive the call.
    void CameraUpdate(UserCamera *, const Vector4 &move, const Vector4 &turn) override
    {
        Note("UserCamera::Update");
        Scripted().cameraMove = move;
        Scripted().cameraTurn = turn;
    }
    // Adds to the script without a note, and ignores both the pad and the flag.
    void CameraSteer(UserCamera *, CameraPad, float dx, float dy, bool) override
    {
        Scripted().padSteered.x += dx;
        Scripted().padSteered.y += dy;
    }
    void CameraHome(UserCamera *) override { Note("UserCamera::Home"); }
    void CameraZoomAt(UserCamera *, float factor, float x, float y) override
    {
        char text[80];
        // Rounds where the height brush truncates: factor 1.1 at 319.6, 240 gives
        // "UserCamera::ZoomAt 1.10 320 240". Text beyond the buffer would be cut off, still
        // terminated.
        std::snprintf(text, sizeof text, "UserCamera::ZoomAt %.2f %.0f %.0f", factor, x, y);
        Note(text);
    }
    void CameraFollow(UserCamera *, uint32_t r, uint32_t v) override
    {
        Note("UserCamera::SetFollowMode " + std::to_string(r) + " " + std::to_string(v));
    }
    // The recorded name differs from the method's, as in CameraFollow, so a filter must name
    // "UserCamera::SetMode3".
    void CameraWatch(UserCamera *, uint32_t r, uint32_t v) override
    {
        Note("UserCamera::SetMode3 " + std::to_string(r) + " " + std::to_string(v));
    }
    void TrainManagerEditRake(uint32_t r) override { Note("TrainManagerEditRake " + std::to_string(r)); }
    void TrainManagerClearBuilder() override { Note("TrainManagerClearBuilder"); }
    // The text must not be null, as it is appended to a std::string.
    void TrainManagerStatus(const char *text) override { Note(std::string("TrainManagerStatus ") + text); }
    void ControlCoupleDone() override { Note("ControlCoupleDone"); }
    void ControlDecoupleDone() override { Note("ControlDecoupleDone"); }
    void CreateReflectionTargets() override { Note("CreateReflectionTargets"); }
    void ReleaseReflectionTargets() override { Note("ReleaseReflectionTargets"); }
};

inline FakeUi &TheFakeUi()
{
    static FakeUi ui;
    return ui;
}

/** Puts fakes that note their calls and answer from the script in place of every neighbour of the World. */
inline void InstallFakes()
{
    // Record, script and cursor are reset before the fakes go in, so nothing from an earlier test
    // is left to be seen or answered.
    Calls().clear();
    Scripted() = Script();
    FakeCursor() = TerraformCursor{0.0f, 0.0f, 40.0f, 0};

    // These are addresses of statics, so they stay valid however long the World keeps them.
    SetWorldTrack(&TheFakeTrack());

    SetWorldTrains(&TheFakeTrains());

    SetWorldScenery(&TheFakeScenery());

    SetWorldUi(&TheFakeUi());
}

/** Puts every neighbour of the World back to its do-nothing one. */
inline void RemoveFakes()
{
    // Calls and Scripted are left as they are, so a test can still read them after this.
    SetWorldTrack(nullptr);
    SetWorldTrains(nullptr);
    SetWorldScenery(nullptr);
    SetWorldUi(nullptr);
}

/** @return the calls seen, keeping only those named in the filter (all when empty). */
inline std::vector<std::string> CallsAmong(std::initializer_list<const char *> names)
{
    std::vector<std::string> out;
    // The calls form the outer loop, so the result keeps the order of the calls and not that of
    // the filter. A name matches a whole entry or the part before a space: "TerrainRebuild" does
    // not pick up "TerrainRebuildWithTable".
    for (const std::string &c : Calls())
        for (const char *n : names)
            if (c == n || c.rfind(std::string(n) + " ", 0) == 0) {
                out.push_back(c);
                // Without this a call would be listed twice when the filter repeats its name.
                break;
            }
    return out;
}
